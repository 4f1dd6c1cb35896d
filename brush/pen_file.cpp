#include "brush/pen_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iconv.h>
#include <vector>

#include "brush/pen_shape_mngr.h"
#include "brush/pen_shape_obj.h"
#include "platform/zb_config.h"
#include "raster/channel.h"
#include "raster/file_stream.h"
#include "raster/vcl_util.h"
#include "recording/image_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

#include <zstd.h>

namespace penFile {

namespace {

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

// Puts the stream back to pos and cuts it there.
void rollback(TStream& s, int64_t pos)
{
    s.SetPosition(pos);
    s.SetSize(pos);
}

constexpr char kTagImage[4] = {'L', 'T', 'N', 'L'};
constexpr char kTagShape[4] = {'P', 'S', 'H', 'P'};
constexpr char kTagSet[4] = {'P', 'S', 'S', 'T'};
constexpr uint32_t kSetHeaderLen = 24;
constexpr uint16_t kShapeRecordVersion = 2;
constexpr uint16_t kSetVersion = 1;
constexpr uint16_t kNibImageFormat = 4;
constexpr uint16_t kImageKindPlain = 1;
constexpr uint16_t kImageKindScrambled = 2;

void scramble(uint8_t* p, size_t n, const uint8_t key[4])
{
    for (size_t i = 0; i < n; ++i) p[i] ^= key[i & 3];
}

std::string nibSetName() { return zbRes::loadString(zbStr::S_NIBSET_NAME); }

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

}  // namespace

int checkChunkTag(const uint8_t head[8], const char tag[4])
{
    return std::memcmp(head, tag, 4) == 0 ? PF_OK : PF_ERR_TAG;
}

int checkChunkHeader(const uint8_t head[8], const char tag[4], uint32_t length)
{
    if (checkChunkTag(head, tag) != PF_OK) return PF_ERR_TAG;
    return get32(head + 4) == length ? PF_OK : PF_ERR_HEADER_LEN;
}

int readChunkAnsiString(TStream& s, uint32_t n, std::u16string& out)
{
    std::vector<uint8_t> b(n);
    if (!s.ReadBuffer(b.data(), n)) return PF_ERR_READ;
    // Old records hold the Japanese code page; bytes it cannot take stay as they are.
    if (!ansiToUtf16(b, out)) out.assign(b.begin(), b.end());
    return PF_OK;
}

int readChunkWideString(TStream& s, uint32_t n, std::u16string& out)
{
    std::vector<uint8_t> b(n);
    if (!s.ReadBuffer(b.data(), n)) return PF_ERR_READ;
    out.resize(n / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = char16_t(get16(&b[i * 2]));
    return PF_OK;
}

int writeImageChunk8(TStream& s, const TChannel& ch, uint16_t kind, uint16_t fmt, const uint8_t key[4])
{
    if (kind != kImageKindPlain && kind != kImageKindScrambled) return PF_ERR_IMAGE_KIND;
    if (!ch.isEnable()) return PF_ERR_WRITE;
    const size_t bytes = size_t(ch.getImageDataBytes());
    std::vector<uint8_t> pixels(ch.m_pBuffer, ch.m_pBuffer + bytes);
    if (kind == kImageKindScrambled) scramble(pixels.data(), bytes, key);

    void* buf = nullptr;
    size_t bufSize = 0;
    const size_t packed = gdll::compressToMemory(pixels.data(), bytes, buf, bufSize);
    if (packed == 0) {
        std::free(buf);
        return PF_ERR_MEMORY;
    }
    const uint32_t pad = uint32_t((4 - packed % 4) % 4);
    uint8_t head[8 + kImageDescBytes] = {};
    std::memcpy(head, kTagImage, 4);
    put32(head + 4, uint32_t(kImageDescBytes + packed + pad));
    uint8_t* d = head + 8;
    put16(d, kind);
    put16(d + 2, fmt);
    if (kind == kImageKindScrambled) std::memcpy(d + 4, key, 4);
    put32(d + 8, uint32_t(ch.m_dwWidth));
    put32(d + 12, uint32_t(ch.m_dwHeight));
    put32(d + 16, uint32_t(ch.m_dwWidth));
    put32(d + 20, uint32_t(ch.m_dwHeight));
    put32(d + 28, uint32_t(bytes));

    const int64_t start = s.Position();
    static const uint8_t zeros[4] = {};
    const bool ok = s.WriteBuffer(head, sizeof head) && s.WriteBuffer(buf, int64_t(packed)) && s.WriteBuffer(zeros, pad);
    std::free(buf);
    if (!ok) {
        rollback(s, start);
        return PF_ERR_WRITE;
    }
    return PF_OK;
}

int readImageChunk8(TStream& s, std::unique_ptr<TChannel>& out, int64_t& used)
{
    out.reset();
    used = 0;
    const int64_t start = s.Position();
    const int64_t rest = s.Size() - start;
    uint8_t head[8];
    if (!s.ReadBuffer(head, 8)) return PF_ERR_READ;
    if (checkChunkTag(head, kTagImage) != PF_OK) return PF_ERR_TAG;
    const uint32_t len = get32(head + 4);
    if (int64_t(len) > rest - 8) return PF_ERR_CHUNK_LONG;
    used = 8 + int64_t(len);
    if (len < kImageDescBytes) return PF_ERR_RECORD_SHORT;
    uint8_t d[kImageDescBytes];
    if (!s.ReadBuffer(d, kImageDescBytes)) return PF_ERR_READ;
    const uint32_t kind = get16(d), fmt = get16(d + 2);
    if (kind != kImageKindPlain && kind != kImageKindScrambled) return PF_ERR_IMAGE_KIND;
    if (fmt != 2 && fmt != 4) return PF_ERR_UNSUPPORTED;
    const uint32_t w = get32(d + 8), h = get32(d + 12), byteSize = get32(d + 28);
    // A nib image needs both sides; the limits come before any allocation.
    if (w < 1 || h < 1 || w >= uint32_t(CDibCore::kMaxSide) || h >= uint32_t(CDibCore::kMaxSide))
        return PF_ERR_UNSUPPORTED;
    const uint64_t pixels = uint64_t(w) * h;
    // Our writer stores every pixel; anything else is damaged.
    if (byteSize != pixels) return PF_ERR_READ;

    const uint32_t packedLen = len - kImageDescBytes;
    std::vector<uint8_t> packed;
    try {
        packed.resize(packedLen);
    } catch (const std::bad_alloc&) {
        return PF_ERR_MEMORY;
    }
    if (!s.ReadBuffer(packed.data(), packedLen)) return PF_ERR_READ;
    // The packed block states its length: check it before allocating the image.
    const unsigned long long stated = ZSTD_getFrameContentSize(packed.data(), packedLen);
    if (stated != byteSize) return PF_ERR_READ;

    auto ch = std::make_unique<TChannel>(int32_t(w), int32_t(h));
    if (!ch->isEnable()) return PF_ERR_MEMORY;
    if (!gdll::decompressToMemory(packed.data(), packedLen, ch->m_pBuffer, byteSize)) return PF_ERR_READ;
    if (kind == kImageKindScrambled) scramble(ch->m_pBuffer, byteSize, d + 4);
    out = std::move(ch);
    return PF_OK;
}

int writePenShapeChunk(TStream& s, const CPenShapeObj& obj)
{
    if (obj.shapeType != pstStd && obj.shapeType != pstImage) return PF_ERR_BAD_ITEM;
    // An image nib whose picture is gone is stored as the standard nib it acts as.
    const bool image = obj.hasImage();
    const std::u16string& name = obj.Fname;
    const size_t chars = std::min<size_t>(name.size(), 0xFFFF / 2);
    const uint32_t n = uint32_t(chars * 2);
    const uint32_t pad = (4 - n % 4) % 4;

    uint8_t b[8 + kPshpFixedBytes] = {};
    std::memcpy(b, kTagShape, 4);
    put32(b + 4, kPshpFixedBytes + n + pad);
    put16(b + 8, image ? 1 : 0);
    put16(b + 10, n);
    put16(b + 12, kShapeRecordVersion);
    put16(b + 24, obj.gradMap.mapType);
    put16(b + 28, uint32_t(obj.gradMap.flatRate));
    put16(b + 30, uint32_t(obj.gradMap.addRate));
    put16(b + 48, uint32_t(obj.penParam.radius));
    put16(b + 50, uint32_t(obj.penParam.radiusMin));
    put16(b + 52, uint32_t(obj.penParam.flatRate));
    put16(b + 54, uint32_t(obj.penParam.degree));
    put32(b + 72, uint32_t(obj.penAttr.antiOff));
    if (image) {
        put16(b + 96, uint32_t(obj.zoomRate));
        put16(b + 100, uint32_t(obj.zoomRng.min));
        put16(b + 102, uint32_t(obj.zoomRng.max));
    }
    std::vector<uint8_t> nameBytes(n + pad, 0);
    for (size_t i = 0; i < chars; ++i) put16(&nameBytes[i * 2], name[i]);

    const int64_t start = s.Position();
    if (!s.WriteBuffer(b, sizeof b) || !s.WriteBuffer(nameBytes.data(), int64_t(nameBytes.size()))) {
        rollback(s, start);
        return PF_ERR_WRITE;
    }
    if (image) {
        const int rc = writeImageChunk8(s, *obj.Image(), kImageKindScrambled, kNibImageFormat, kNibScramble);
        if (rc != PF_OK) {
            rollback(s, start);
            return rc;
        }
    }
    return PF_OK;
}

int readPenShapeChunk(TStream& s, uint32_t length, std::unique_ptr<CPenShapeObj>& out, int64_t& imageBytes)
{
    out.reset();
    imageBytes = 0;
    if (length < kPshpFixedBytes) return PF_ERR_RECORD_SHORT;
    const int64_t start = s.Position();
    uint8_t f[kPshpFixedBytes];
    if (!s.ReadBuffer(f, kPshpFixedBytes)) return PF_ERR_READ;
    // Offsets below are those of the chunk less its 8-byte head.
    const uint32_t nameLen = get16(f + 2);
    const uint32_t version = get16(f + 4);
    if (nameLen > length - kPshpFixedBytes) return PF_ERR_RECORD_SHORT;
    std::u16string name;
    const int nrc = version < 2 ? readChunkAnsiString(s, nameLen, name) : readChunkWideString(s, nameLen, name);
    if (nrc != PF_OK) return nrc;
    if (!s.SetPosition(start + int64_t(length))) return PF_ERR_READ;
    if (version > kShapeRecordVersion) return PF_ERR_VERSION;

    std::unique_ptr<TChannel> ch;
    const uint32_t type = f[0];
    if (type == pstImage) {
        const int rc = readImageChunk8(s, ch, imageBytes);
        if (rc != PF_OK) return rc;
    } else if (type != pstStd) {
        return PF_ERR_UNSUPPORTED;
    }

    SGradeMapParam map{};
    map.mapType = f[16];
    map.flatRate = int32_t(get16(f + 20));
    map.addRate = int32_t(get16(f + 22));
    // The curve code reads the low seven bits; anything past the known curves is refused.
    if ((map.mapType & 0x7F) >= GMAP_MAX_NUM) return PF_ERR_UNSUPPORTED;
    SPenParam prm{};
    // Unsigned: an image nib stores its zoom times 100, up to 50000.
    prm.radius = int32_t(get16(f + 40));
    prm.radiusMin = int32_t(get16(f + 42));
    prm.flatRate = int32_t(get16(f + 44));
    prm.degree = int32_t(get16(f + 46));
    SPenAttr atr{};
    atr.antiOff = int32_t(get32(f + 64));

    auto obj = std::make_unique<CPenShapeObj>();
    obj->setData(&map, &prm, &atr);
    if (type == pstImage) {
        if (!ch || !obj->attachImage(std::move(ch), false)) return PF_ERR_UNSUPPORTED;
        const int32_t stored = int32_t(get32(f + 88));
        if (stored != obj->zoomRate) obj->changeZoom(stored);
    }
    obj->setName(name);
    out = std::move(obj);
    return PF_OK;
}

int savePenShapeFile(const std::string& path, CPenShapeMngr& mngr)
{
    if (mngr.Count() == 0) return PF_ERR_EMPTY;
    auto f = vclUtil::tryCreateFileStream(path, fmCreate | fmShareExclusive);
    if (!f) return PF_ERR_CREATE;
    // The count field has 16 bits.
    const int32_t count = std::min<int32_t>(mngr.Count(), 0xFFFF);
    uint8_t h[8 + kSetHeaderLen] = {};
    std::memcpy(h, kTagSet, 4);
    put32(h + 4, kSetHeaderLen);
    put16(h + 8, kSetVersion);
    put16(h + 12, uint32_t(count));
    put16(h + 14, uint32_t(std::clamp(mngr.getCurIndex(), 0, count - 1)));
    int rc = f->WriteBuffer(h, sizeof h) ? PF_OK : PF_ERR_WRITE;
    for (int32_t i = 0; i < count && rc == PF_OK; ++i) rc = writePenShapeChunk(*f, *mngr.getObj(i));
    // A failed save keeps the previous file whole.
    if (rc != PF_OK) {
        f->Discard();
        return rc;
    }
    if (!f->Commit()) return PF_ERR_WRITE;
    mngr.setLastPath(path);
    mngr.setModified(false);
    return PF_OK;
}

int loadPenShapeFile(const std::string& path, CPenShapeMngr& mngr, bool append, int* missing)
{
    if (missing) *missing = 0;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return PF_ERR_MISSING;
    auto f = vclUtil::tryCreateFileStream(path, fmOpenRead | fmShareDenyWrite);
    if (!f) return PF_ERR_OPEN;
    const int64_t size = f->Size();
    uint8_t h[8 + kSetHeaderLen];
    if (!f->ReadBuffer(h, sizeof h)) return PF_ERR_READ;
    if (const int rc = checkChunkHeader(h, kTagSet, kSetHeaderLen); rc != PF_OK) return rc;
    if (get16(h + 8) > kSetVersion) return PF_ERR_VERSION;
    const int32_t count = int32_t(get16(h + 12));
    const int32_t cur = int32_t(get16(h + 14));
    if (count == 0) return PF_ERR_EMPTY;

    // The nibs are gathered first, so that a file of which nothing loads
    // leaves the set as it was.
    std::vector<std::unique_ptr<CPenShapeObj>> read;
    int code = PF_OK, itemErr = PF_OK;
    while (int32_t(read.size()) < count && f->Position() < size) {
        uint8_t head[8];
        if (!f->ReadBuffer(head, 8)) {
            code = PF_ERR_READ;
            break;
        }
        const int64_t recStart = f->Position();
        const uint32_t len = get32(head + 4);
        if (int64_t(len) > size - recStart) {
            code = PF_ERR_CHUNK_LONG;
            break;
        }
        if (checkChunkTag(head, kTagShape) != PF_OK) {
            f->SetPosition(recStart + len);
            continue;
        }
        std::unique_ptr<CPenShapeObj> obj;
        int64_t imageBytes = 0;
        const int rc = readPenShapeChunk(*f, len, obj, imageBytes);
        if (rc != PF_OK) {
            itemErr = rc;
            f->SetPosition(recStart + len + imageBytes);
            continue;
        }
        read.push_back(std::move(obj));
    }
    // Nothing read: the last record's own error (such as a too new version)
    // says more than "empty"; 37 when there was none.
    if (read.empty()) return itemErr != PF_OK ? itemErr : PF_ERR_EMPTY;
    if (!append) mngr.reset();
    int32_t loaded = 0;
    for (auto& obj : read) {
        if (mngr.appendShape(std::move(obj)) < 0) return PF_ERR_ADD;
        ++loaded;
    }
    if (!append) {
        mngr.setCurIndex(std::clamp(cur, 0, mngr.Count() - 1));
        mngr.setLastPath(path);
    }
    mngr.setModified(append);
    if (loaded < count) {
        if (missing) *missing = count - loaded;
        const std::string name = nibSetName();
        char buf[512];
        std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_NIBSET_PARTIAL_LOAD), int(count - loaded), name.c_str());
        zbConfig::showWarning(buf);
    }
    return code;
}

}  // namespace penFile
