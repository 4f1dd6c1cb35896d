#include "recording/chunk_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <new>
#include <vector>

#include <zstd.h>

#include "raster/channel.h"
#include "raster/dib_core.h"
#include "raster/mtc.h"
#include "raster/file_stream.h"
#include "recording/image_file.h"

namespace zbFile {

namespace {

uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

bool ansiToUtf16(const std::vector<uint8_t>& in, std::u16string& out)
{
    out.clear();
    if (in.empty()) return true;
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == iconv_t(-1)) return false;
    std::vector<char> dst(in.size() * 2 + 4);
    char* ip = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
    size_t il = in.size();
    char* op = dst.data();
    size_t ol = dst.size();
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1) || il != 0) return false;
    const size_t bytes = dst.size() - ol;
    out.resize(bytes / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char16_t(uint8_t(dst[i * 2]) | uint8_t(dst[i * 2 + 1]) << 8);
    return true;
}

// n bytes from the stream; 0, 1 or 9.
int readBytes(TStream& s, uint32_t n, std::vector<uint8_t>& b)
{
    try {
        b.resize(n);
    } catch (const std::bad_alloc&) {
        return CF_ERR_MEMORY;
    }
    return s.ReadBuffer(b.data(), n) ? CF_OK : CF_ERR_READ;
}

}  // namespace

int checkChunkTag(const uint8_t head[8], const char tag[4])
{
    return std::memcmp(head, tag, 4) == 0 ? CF_OK : CF_ERR_TAG;
}

int checkChunkHeader(const uint8_t head[8], const char tag[4], uint32_t length)
{
    if (checkChunkTag(head, tag) != CF_OK) return CF_ERR_TAG;
    return get32(head + 4) == length ? CF_OK : CF_ERR_HEADER_LEN;
}

int readChunkAnsiString(TStream& s, uint32_t n, std::u16string& out)
{
    std::vector<uint8_t> b;
    if (const int rc = readBytes(s, n, b); rc != CF_OK) return rc;
    if (!ansiToUtf16(b, out)) out.assign(b.begin(), b.end());
    return CF_OK;
}

int readChunkWideString(TStream& s, uint32_t n, std::u16string& out)
{
    std::vector<uint8_t> b;
    if (const int rc = readBytes(s, n, b); rc != CF_OK) return rc;
    out.resize(n / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = char16_t(get16(&b[i * 2]));
    return CF_OK;
}

}  // namespace zbFile

namespace zbFile3 {

using namespace zbFile;

namespace {

constexpr char kTagImage[4] = {'L', 'T', 'N', 'L'};
constexpr size_t kPiece = 16384;

void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}
uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

void xorKey(uint8_t* p, size_t n, const uint8_t key[4])
{
    for (size_t i = 0; i < n; ++i) p[i] ^= key[i & 3];
}

// One piece: reverse every whole group, then invert the first byte and every
// (stride + 1)-th byte after it.
void scramblePiece(uint8_t* p, size_t n, const uint8_t* prm)
{
    const size_t g = prm[0];
    if (g >= 2 && g <= n)
        for (size_t i = 0; i + g <= n; i += g) std::reverse(p + i, p + i + g);
    if (prm[1])
        for (size_t i = 0; i < n; i += size_t(prm[2]) + 1) p[i] ^= uint8_t(~prm[1]);
}

void unscramblePiece(uint8_t* p, size_t n, const uint8_t* prm)
{
    if (prm[1])
        for (size_t i = 0; i < n; i += size_t(prm[2]) + 1) p[i] ^= uint8_t(~prm[1]);
    const size_t g = prm[0];
    if (g >= 2 && g <= n)
        for (size_t i = 0; i + g <= n; i += g) std::reverse(p + i, p + i + g);
}

void descToBytes(const SImageDesc& d, uint8_t* b)
{
    std::memset(b, 0, kImageDescBytes);
    put16(b + 0, d.kind);
    put16(b + 2, d.format);
    std::memcpy(b + 4, d.param, 4);
    put32(b + 8, uint32_t(d.srcW));
    put32(b + 12, uint32_t(d.srcH));
    put32(b + 16, uint32_t(d.width));
    put32(b + 20, uint32_t(d.height));
    put32(b + 24, d.stored);
    put32(b + 28, d.unpacked);
}

void bytesToDesc(const uint8_t* b, SImageDesc& d)
{
    d.kind = uint16_t(get16(b + 0));
    d.format = uint16_t(get16(b + 2));
    std::memcpy(d.param, b + 4, 4);
    d.srcW = int32_t(get32(b + 8));
    d.srcH = int32_t(get32(b + 12));
    d.width = int32_t(get32(b + 16));
    d.height = int32_t(get32(b + 20));
    d.stored = get32(b + 24);
    d.unpacked = get32(b + 28);
}

bool sideOk(int32_t v) { return v > 0 && v < CDibCore::kMaxSide; }

}  // namespace

int writeImageChunk(TStream& s, SImageDesc desc, const uint8_t* pixels, size_t bytes, eScramble style)
{
    if (desc.kind != 1 && desc.kind != 2) return CF_ERR_IMAGE_KIND;
    if (desc.kind == 1) std::memset(desc.param, 0, 4);
    if (bytes > UINT32_MAX) return CF_ERR_WRITE;
    desc.unpacked = uint32_t(bytes);

    std::vector<uint8_t> src;
    const uint8_t* from = pixels;
    if (desc.kind == 2 && style == eScramble::pixelKey) {
        src.assign(pixels, pixels + bytes);
        xorKey(src.data(), bytes, desc.param);
        from = src.data();
    }
    void* buf = nullptr;
    size_t bufSize = 0;
    const size_t packed = bytes ? gdll::compressToMemory(from, bytes, buf, bufSize) : 0;
    std::unique_ptr<void, decltype(&std::free)> hold(buf, &std::free);
    if (bytes && !packed) return CF_ERR_MEMORY;
    std::vector<uint8_t> data(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + packed);
    if (style == eScramble::packedPieces) {
        if (desc.kind == 2) {
            size_t lastStart = 0;
            for (size_t at = 0; at < data.size(); at += kPiece) {
                scramblePiece(data.data() + at, std::min(kPiece, data.size() - at), desc.param);
                lastStart = at;
            }
            // The tail repeats the first bytes of the last piece.
            for (size_t i = 0; i < desc.param[3]; ++i)
                data.push_back(lastStart + i < packed ? data[lastStart + i] : 0);
        }
        desc.stored = uint32_t(data.size());
    } else {
        desc.stored = 0;
    }
    const size_t pad = (4 - data.size() % 4) % 4;
    uint8_t head[8 + kImageDescBytes];
    std::memcpy(head, kTagImage, 4);
    put32(head + 4, uint32_t(kImageDescBytes + data.size() + pad));
    descToBytes(desc, head + 8);
    static const uint8_t zeros[4] = {};
    if (!s.WriteBuffer(head, sizeof head) || !s.WriteBuffer(data.data(), int64_t(data.size())) ||
        !s.WriteBuffer(zeros, int64_t(pad)))
        return CF_ERR_WRITE;
    return CF_OK;
}

int saveImageChunk(TStream& s, const SImageDesc& desc, const uint8_t* pixels, size_t bytes, eScramble style)
{
    const int64_t start = s.Position();
    const int rc = writeImageChunk(s, desc, pixels, bytes, style);
    if (rc != CF_OK) {
        s.SetPosition(start);
        s.SetSize(start);
    }
    return rc;
}

namespace {

// Reads and checks the chunk, and unpacks its image into pix (the image's
// byte size, at most width * height * bpp). The 8-bit images of the preset
// files come in pixel formats 2 and 4 only.
int readImageData(TStream& s, int64_t limit, SImageDesc& desc, int64_t& used, eScramble style, uint32_t bpp,
                  std::vector<uint8_t>& pix)
{
    used = 0;
    uint8_t head[8];
    if (limit < 8 || !s.ReadBuffer(head, 8)) return CF_ERR_READ;
    if (checkChunkTag(head, kTagImage) != CF_OK) return CF_ERR_TAG;
    const uint32_t len = get32(head + 4);
    if (int64_t(len) > limit - 8) {
        // Cut inside the descriptor: it cannot even be read.
        return limit - 8 < int64_t(kImageDescBytes) && len >= kImageDescBytes ? CF_ERR_READ : CF_ERR_CHUNK_LONG;
    }
    used = 8 + int64_t(len);
    if (len < kImageDescBytes) return CF_ERR_CHUNK_SHORT;
    uint8_t d[kImageDescBytes];
    if (!s.ReadBuffer(d, kImageDescBytes)) return CF_ERR_READ;
    bytesToDesc(d, desc);
    if (desc.kind != 1 && desc.kind != 2) return CF_ERR_IMAGE_KIND;
    if (bpp == 1 && desc.format != 2 && desc.format != 4) return CF_ERR_UNSUPPORTED;
    const uint32_t room = len - kImageDescBytes;
    const bool pieces = style == eScramble::packedPieces;
    if (pieces && desc.stored > room) return CF_ERR_CHUNK_SHORT;
    // Sizes are the file's word: bound them before anything is allocated.
    if (!sideOk(desc.srcW) || !sideOk(desc.srcH) || !sideOk(desc.width) || !sideOk(desc.height))
        return CF_ERR_UNSUPPORTED;
    const uint64_t bytes = uint64_t(desc.width) * uint64_t(desc.height) * bpp;
    if (pieces) {
        if (desc.unpacked > bytes * (bpp == 1 ? 4 : 1)) return CF_ERR_UNSUPPORTED;
    } else if (desc.unpacked != bytes) {
        // The nib writer stores every pixel; anything else is damaged.
        return CF_ERR_READ;
    }

    const uint32_t storedLen = pieces ? desc.stored : room;
    std::vector<uint8_t> stored;
    try {
        stored.resize(storedLen);
    } catch (const std::bad_alloc&) {
        return CF_ERR_MEMORY;
    }
    if (!s.ReadBuffer(stored.data(), storedLen)) return CF_ERR_READ;
    const int64_t end = s.Position() + int64_t(room - storedLen);
    if (s.Seek(end, soBeginning) != end) return CF_ERR_READ;
    size_t body = stored.size();
    if (pieces && desc.kind == 2) {
        body = body >= desc.param[3] ? body - desc.param[3] : 0;
        for (size_t at = 0; at < body; at += kPiece)
            unscramblePiece(stored.data() + at, std::min(kPiece, body - at), desc.param);
    }
    // The packed block states its length: check it before allocating the image.
    if (desc.unpacked && ZSTD_getFrameContentSize(stored.data(), body) != desc.unpacked) return CF_ERR_READ;
    try {
        pix.assign(desc.unpacked, 0);
    } catch (const std::bad_alloc&) {
        return CF_ERR_MEMORY;
    }
    if (desc.unpacked && !gdll::decompressToMemory(stored.data(), body, pix.data(), pix.size())) return CF_ERR_READ;
    if (!pieces && desc.kind == 2) xorKey(pix.data(), pix.size(), desc.param);
    return CF_OK;
}

// Copies at most the image's byte size; what the chunk did not hold stays 0.
template <class Image>
int intoImage(const SImageDesc& desc, const std::vector<uint8_t>& pix, std::unique_ptr<Image>& out)
{
    auto img = std::make_unique<Image>(desc.width, desc.height);
    if (!img->isEnable()) return CF_ERR_MEMORY;
    const size_t total = size_t(img->getImageDataBytes());
    std::memset(img->m_pBuffer, 0, total);
    std::memcpy(img->m_pBuffer, pix.data(), std::min(pix.size(), total));
    out = std::move(img);
    return CF_OK;
}

}  // namespace

int readImageChunk8(TStream& s, int64_t limit, SImageDesc& desc, std::unique_ptr<TChannel>& out, int64_t& used,
                    eScramble style)
{
    out.reset();
    std::vector<uint8_t> pix;
    const int rc = readImageData(s, limit, desc, used, style, 1, pix);
    return rc != CF_OK ? rc : intoImage(desc, pix, out);
}

int readImageChunk32(TStream& s, int64_t limit, SImageDesc& desc, std::unique_ptr<TMTC>& out, int64_t& used,
                     eScramble style)
{
    out.reset();
    std::vector<uint8_t> pix;
    const int rc = readImageData(s, limit, desc, used, style, 4, pix);
    return rc != CF_OK ? rc : intoImage(desc, pix, out);
}

}  // namespace zbFile3
