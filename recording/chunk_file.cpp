/*
 * Implements the shared chunk helpers, the text conversions between the Japanese code page, UTF-16
 * and UTF-8, and the "LTNL" image chunk. The writer packs the pixels with the imaging library; for
 * kind 2 it scrambles each 16 KB piece and appends a tail, then writes head, descriptor, data and
 * padding. The reader checks tag, length, descriptor and sizes before allocating anything, reads
 * the stored data, skips the padding, drops the tail, unscrambles and bounds the unpacked count
 * before unpacking into a zeroed image. unscramblePiece undoes scramblePiece's two steps in
 * reverse order, so the two must change together.
 */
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

// The position is set first and the size cut second, so everything written from pos on is dropped.
void rollback(TStream& s, int64_t pos)
{
    s.SetPosition(pos);
    s.SetSize(pos);
}

namespace {

bool ansiToUtf16(const std::vector<uint8_t>& in, std::u16string& out)
{
    out.clear();
    if (in.empty()) return true;
    // A converter that cannot be opened answers false, and the caller then keeps the raw bytes.
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == iconv_t(-1)) return false;
    // The buffer allows two output bytes for every input byte, plus four spare.
    std::vector<char> dst(in.size() * 2 + 4);
    char* ip = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
    size_t il = in.size();
    char* op = dst.data();
    size_t ol = dst.size();
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // A conversion error or unconverted input fails the whole string rather than keeping a partial
    // result.
    if (r == size_t(-1) || il != 0) return false;
    const size_t bytes = dst.size() - ol;
    // The little-endian output is assembled by hand, two bytes for each unit.
    out.resize(bytes / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char16_t(uint8_t(dst[i * 2]) | uint8_t(dst[i * 2 + 1]) << 8);
    return true;
}

// n bytes from the stream; 0, 1 or 9.
int readBytes(TStream& s, uint32_t n, std::vector<uint8_t>& b)
{
    try {
        // A huge n from the file may throw here, and that is answered as the memory code.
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
    // The length word at head + 4 must match exactly; a longer or shorter chunk gives 17.
    return get32(head + 4) == length ? CF_OK : CF_ERR_HEADER_LEN;
}

int readChunkAnsiString(TStream& s, uint32_t n, std::u16string& out)
{
    std::vector<uint8_t> b;
    if (const int rc = readBytes(s, n, b); rc != CF_OK) return rc;
    // Fallback: each byte becomes the char16_t of the same value, so 0x82 becomes U+0082.
    if (!ansiToUtf16(b, out)) out.assign(b.begin(), b.end());
    return CF_OK;
}

int readChunkWideString(TStream& s, uint32_t n, std::u16string& out)
{
    std::vector<uint8_t> b;
    if (const int rc = readBytes(s, n, b); rc != CF_OK) return rc;
    // n / 2 units: n = 5 gives 2 units, and the fifth byte is read but unused.
    out.resize(n / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = char16_t(get16(&b[i * 2]));
    return CF_OK;
}

std::u16string utf8ToUtf16(const std::string& s)
{
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        uint8_t c = uint8_t(s[i]);
        // A lead byte that fits no form, or a sequence cut off by the string's end, advances one
        // byte and yields U+FFFD.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (uint8_t(s[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((uint8_t(s[i + 1]) & 0x3Fu) << 6) | (uint8_t(s[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp = ((c & 0x07u) << 18) | ((uint8_t(s[i + 1]) & 0x3Fu) << 12) | ((uint8_t(s[i + 2]) & 0x3Fu) << 6) |
                 (uint8_t(s[i + 3]) & 0x3Fu);
            len = 4;
        }
        i += len;
        // Supplementary code points become a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D
        // and 0xDE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            // A four-byte form can reach up to 0x1FFFFF; anything above 0xFFFF that is not in the
            // pair range becomes U+FFFD.
            out.push_back(char16_t(cp > 0xFFFF ? 0xFFFD : cp));
        }
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // A high surrogate is joined only when a low one follows: D83D DE00 gives 0x10000 + 0xF400
        // + 0x200 = U+1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace zbFile

namespace zbFile3 {

using namespace zbFile;

namespace {

constexpr char kTagImage[4] = {'L', 'T', 'N', 'L'};
// Scrambling works in pieces of this many packed bytes, the last piece shorter.
constexpr size_t kPiece = 16384;
// The largest output the reader accepts for every four stored bytes.
constexpr uint64_t kMaxBlockOut = 131072;

// One piece: reverse every whole group, then invert the first byte and every
// (stride + 1)-th byte after it.
void scramblePiece(uint8_t* p, size_t n, const uint8_t* prm)
{
    // Groups of length 0 or 1 are left alone, and so is a partial group at the end: with n = 10
    // and g = 4, bytes 8 and 9 stay put.
    const size_t g = prm[0];
    if (g >= 2 && g <= n)
        for (size_t i = 0; i + g <= n; i += g) std::reverse(p + i, p + i + g);
    // A zero key skips the XOR; stride 2 touches bytes 0, 3, 6 and so on.
    if (prm[1])
        for (size_t i = 0; i < n; i += size_t(prm[2]) + 1) p[i] ^= uint8_t(~prm[1]);
}

void unscramblePiece(uint8_t* p, size_t n, const uint8_t* prm)
{
    // Both steps are their own inverse, so undoing them in reverse order restores the piece.
    if (prm[1])
        for (size_t i = 0; i < n; i += size_t(prm[2]) + 1) p[i] ^= uint8_t(~prm[1]);
    const size_t g = prm[0];
    if (g >= 2 && g <= n)
        for (size_t i = 0; i + g <= n; i += g) std::reverse(p + i, p + i + g);
}

void descToBytes(const SImageDesc& d, uint8_t* b)
{
    // Bytes 32 to 39 of the descriptor are always written as zero.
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

// Bytes 32 to 39 are not read.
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

// Both bounds are exclusive: 0 and kMaxSide are refused.
bool sideOk(int32_t v) { return v > 0 && v < CDibCore::kMaxSide; }

}  // namespace

int writeImageChunk(TStream& s, SImageDesc desc, const uint8_t* pixels, size_t bytes)
{
    if (desc.kind != 1 && desc.kind != 2) return CF_ERR_IMAGE_KIND;
    // A plain chunk carries no scramble parameters, so none can be applied or tail bytes added.
    if (desc.kind == 1) std::memset(desc.param, 0, 4);
    // The unpacked word is 32-bit.
    if (bytes > UINT32_MAX) return CF_ERR_WRITE;
    desc.unpacked = uint32_t(bytes);

    void* buf = nullptr;
    size_t bufSize = 0;
    // The library allocates buf and answers the packed size; hold frees it on every return. No
    // pixels pack to no data.
    const size_t packed = bytes ? gdll::compressToMemory(pixels, bytes, buf, bufSize) : 0;
    std::unique_ptr<void, decltype(&std::free)> hold(buf, &std::free);
    // Pixels that packed to nothing are a packing failure.
    if (bytes && !packed) return CF_ERR_MEMORY;
    std::vector<uint8_t> data(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + packed);
    if (desc.kind == 2) {
        size_t lastStart = 0;
        // lastStart ends at the start of the final, possibly short, piece.
        for (size_t at = 0; at < packed; at += kPiece) {
            scramblePiece(data.data() + at, std::min(kPiece, packed - at), desc.param);
            lastStart = at;
        }
        // The tail repeats the start of the piece work buffer: the last piece,
        // and past its end what the piece before it left there.
        const size_t lastLen = packed - lastStart;
        // Example: packed = 20000 puts the last piece at 16384 with 3616 bytes; tail bytes below
        // 3616 repeat it, and later ones come from the scrambled first piece. With a single piece,
        // tail bytes beyond it are zero.
        for (size_t i = 0; i < desc.param[3]; ++i) {
            uint8_t v = 0;
            if (i < lastLen)
                v = data[lastStart + i];
            else if (lastStart >= kPiece)
                v = data[lastStart - kPiece + i];
            data.push_back(v);
        }
    }
    // Keeps the length word, which also counts the descriptor and up to three padding bytes,
    // within 32 bits.
    if (data.size() > UINT32_MAX - kImageDescBytes - 3) return CF_ERR_WRITE;
    desc.stored = uint32_t(data.size());
    // Pads to a multiple of four: 10 data bytes take 2.
    const size_t pad = (4 - data.size() % 4) % 4;
    uint8_t head[8 + kImageDescBytes];
    std::memcpy(head, kTagImage, 4);
    // The length counts descriptor, data and padding, but not the 8-byte head.
    put32(head + 4, uint32_t(kImageDescBytes + data.size() + pad));
    descToBytes(desc, head + 8);
    static const uint8_t zeros[4] = {};
    // A short write answers 8 and leaves the partial chunk in the stream; saveImageChunk cuts it
    // off.
    if (!s.WriteBuffer(head, sizeof head) || !s.WriteBuffer(data.data(), int64_t(data.size())) ||
        !s.WriteBuffer(zeros, int64_t(pad)))
        return CF_ERR_WRITE;
    return CF_OK;
}

int saveImageChunk(TStream& s, const SImageDesc& desc, const uint8_t* pixels, size_t bytes)
{
    const int64_t start = s.Position();
    const int rc = writeImageChunk(s, desc, pixels, bytes);
    if (rc != CF_OK) {
        s.SetPosition(start);
        s.SetSize(start);
    }
    return rc;
}

namespace {

// Unpacks the frame (whose stated length was checked) into dst, taking at
// most dstLen of its unpacked bytes.
// A frame longer than dst is decoded only as far as dst reaches, with a small
// window, so that its stated size allocates nothing.
bool unpackInto(const uint8_t* packed, size_t len, uint32_t unpacked, uint8_t* dst, size_t dstLen)
{
    // Nothing to unpack: dst keeps the caller's zeros.
    if (unpacked == 0) return true;
    // When the whole frame fits, it is decoded in one call.
    if (unpacked <= dstLen) return gdll::decompressToMemory(packed, len, dst, unpacked);
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> dc(ZSTD_createDCtx(), &ZSTD_freeDCtx);
    // The window is capped at 2^23 bytes, so a frame that needs a larger one fails instead of
    // allocating it.
    if (!dc || ZSTD_isError(ZSTD_DCtx_setParameter(dc.get(), ZSTD_d_windowLogMax, 23))) return false;
    ZSTD_inBuffer in{packed, len, 0};
    ZSTD_outBuffer out{dst, dstLen, 0};
    // Decoding stops once dst is full; if the frame ends first, only an exactly filled dst counts
    // as success.
    while (out.pos < out.size) {
        const size_t inPos = in.pos, outPos = out.pos;
        const size_t r = ZSTD_decompressStream(dc.get(), &out, &in);
        if (ZSTD_isError(r) || r == 0) return !ZSTD_isError(r) && out.pos == out.size;
        // No progress on either side means the input ran out.
        if (in.pos == inPos && out.pos == outPos) return false;  // cut short
    }
    return true;
}

// Reads and checks the chunk and unpacks its image into a new image of the
// descriptor's size (bpp bytes a pixel). The 8-bit images come in pixel
// formats 2 and 4 only.
template <class Image>
int readImage(TStream& s, int64_t limit, SImageDesc& desc, int64_t& used, uint32_t bpp, std::unique_ptr<Image>& out)
{
    // Cleared first, so any failure leaves no image and reports no bytes used.
    out.reset();
    used = 0;
    uint8_t head[8];
    // Fewer than 8 bytes allowed counts as a short read.
    if (limit < 8 || !s.ReadBuffer(head, 8)) return CF_ERR_READ;
    if (checkChunkTag(head, kTagImage) != CF_OK) return CF_ERR_TAG;
    const uint32_t len = get32(head + 4);
    // Example: with limit 30 and len 40 the descriptor cannot be read, giving 9; with limit 100
    // and len 200 the answer is 10.
    if (int64_t(len) > limit - 8) {
        // Cut inside the descriptor: it cannot even be read.
        return limit - 8 < int64_t(kImageDescBytes) && len >= kImageDescBytes ? CF_ERR_READ : CF_ERR_CHUNK_LONG;
    }
    // From here on, used is set even if a later check fails.
    used = 8 + int64_t(len);
    if (len < kImageDescBytes) return CF_ERR_CHUNK_SHORT;
    uint8_t d[kImageDescBytes];
    if (!s.ReadBuffer(d, kImageDescBytes)) return CF_ERR_READ;
    bytesToDesc(d, desc);
    if (desc.kind != 1 && desc.kind != 2) return CF_ERR_IMAGE_KIND;
    if (bpp == 1 && desc.format != 2 && desc.format != 4) return CF_ERR_UNSUPPORTED;
    // The bytes after the descriptor: the stored data plus the padding.
    const uint32_t room = len - kImageDescBytes;
    if (desc.stored > room) return CF_ERR_CHUNK_SHORT;
    // Sizes are the file's word: bound them before anything is allocated.
    if (!sideOk(desc.srcW) || !sideOk(desc.srcH) || !sideOk(desc.width) || !sideOk(desc.height))
        return CF_ERR_UNSUPPORTED;
    // The pixel buffer's size must stay below kMaxBytes.
    if (int64_t(desc.width) * desc.height * bpp >= CDibCore::kMaxBytes) return CF_ERR_UNSUPPORTED;

    std::vector<uint8_t> stored;
    try {
        stored.resize(desc.stored);
    } catch (const std::bad_alloc&) {
        return CF_ERR_MEMORY;
    }
    if (!s.ReadBuffer(stored.data(), desc.stored)) return CF_ERR_READ;
    // Skips the padding to the chunk's end; a seek landing anywhere else is a read failure.
    const int64_t end = s.Position() + int64_t(room - desc.stored);
    if (s.Seek(end, soBeginning) != end) return CF_ERR_READ;
    size_t body = stored.size();
    if (desc.kind == 2) {
        // The tail is dropped before unscrambling; a tail longer than the data leaves nothing to
        // unpack.
        body = body >= desc.param[3] ? body - desc.param[3] : 0;
        // The tail was appended after scrambling, so these pieces line up with the writer's.
        for (size_t at = 0; at < body; at += kPiece)
            unscramblePiece(stored.data() + at, std::min(kPiece, body - at), desc.param);
    }
    // No packed block yields more than 128 KB for every 4 bytes it takes: an
    // unpacked count or an image larger than that cannot be what the data
    // holds, and is refused before the image is allocated. The frame states
    // its length too.
    const uint64_t most = body / 4 * kMaxBlockOut;
    const uint64_t total = uint64_t(desc.width) * uint64_t(desc.height) * bpp;
    if (desc.unpacked > most || total > most) return CF_ERR_READ;
    // An unknown or unreadable frame size never equals a nonzero count, so it also gives 9.
    if (desc.unpacked && ZSTD_getFrameContentSize(stored.data(), body) != desc.unpacked) return CF_ERR_READ;
    auto img = std::make_unique<Image>(desc.width, desc.height);
    if (!img->isEnable()) return CF_ERR_MEMORY;
    // Zeroed so that pixels the frame does not reach stay 0.
    std::memset(img->m_pBuffer, 0, size_t(total));
    if (!unpackInto(stored.data(), body, desc.unpacked, img->m_pBuffer, size_t(total))) return CF_ERR_READ;
    out = std::move(img);
    return CF_OK;
}

}  // namespace

int readImageChunk8(TStream& s, int64_t limit, SImageDesc& desc, std::unique_ptr<TChannel>& out, int64_t& used)
{
    // One byte a pixel, so only formats 2 and 4 pass.
    return readImage(s, limit, desc, used, 1, out);
}

int readImageChunk32(TStream& s, int64_t limit, SImageDesc& desc, std::unique_ptr<TMTC>& out, int64_t& used)
{
    return readImage(s, limit, desc, used, 4, out);
}

}  // namespace zbFile3
