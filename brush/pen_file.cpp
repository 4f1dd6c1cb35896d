/*
 * Reads and writes nib presets as "PSHP" chunks, and nib sets as a "PSST" header chunk followed by
 * those chunks. The writer lays out the fixed part, then the UTF-16 name padded to four bytes,
 * then an image nib's picture, and rolls the stream back on any failure. The reader checks each
 * length against its record and the file before reading, and reports the image bytes it consumed
 * so its caller can step past a nib it rejects. loadPenShapeFile gathers the readable nibs before
 * it touches the manager, and asks the user before a damaged file replaces a set.
 */
#include "brush/pen_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "brush/set_load_warning.h"
#include "brush/pen_shape_mngr.h"
#include "brush/pen_shape_obj.h"
#include "platform/zb_config.h"
#include "raster/channel.h"
#include "raster/file_stream.h"
#include "raster/vcl_util.h"
#include "recording/chunk_file.h"
#include "recording/image_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace penFile {

using zbFile::checkChunkHeader;
using zbFile::checkChunkTag;
using zbFile::readChunkAnsiString;
using zbFile::readChunkWideString;
using zbFile::get16;
using zbFile::get32;
using zbFile::put16;
using zbFile::put32;
using zbFile::rollback;

namespace {

constexpr char kTagShape[4] = {'P', 'S', 'H', 'P'};
constexpr char kTagSet[4] = {'P', 'S', 'S', 'T'};
constexpr uint32_t kSetHeaderLen = 24;
constexpr uint16_t kShapeRecordVersion = 2;
constexpr uint16_t kSetVersion = 1;
constexpr uint16_t kNibImageFormat = 4;
constexpr uint16_t kImageKindScrambled = 2;

std::string nibSetName() { return zbRes::loadString(zbStr::S_NIBSET_NAME); }

}  // namespace

int writePenShapeChunk(TStream& s, const CPenShapeObj& obj)
{
    // Only the standard and image kinds have a layout here.
    if (obj.shapeType != pstStd && obj.shapeType != pstImage) return PF_ERR_BAD_ITEM;
    // An image nib whose picture is gone is stored as the standard nib it acts as.
    const bool image = obj.hasImage();
    const std::u16string& name = obj.Fname;
    // The name is cut to 32767 characters so its byte count fits the 16-bit field; 3 characters
    // give n = 6 and pad = 2, an 8-byte name area.
    const size_t chars = std::min<size_t>(name.size(), 0xFFFF / 2);
    const uint32_t n = uint32_t(chars * 2);
    const uint32_t pad = (4 - n % 4) % 4;

    // Offsets in b count the 8-byte chunk head, so they run 8 above the reader's: b + 48 here is f
    // + 40 there.
    uint8_t b[8 + kPshpFixedBytes] = {};
    std::memcpy(b, kTagShape, 4);
    put32(b + 4, kPshpFixedBytes + n + pad);
    // The kind field holds 1 for an image nib and 0 otherwise.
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
    // A standard nib leaves its zoom fields zero.
    if (image) {
        put16(b + 96, uint32_t(obj.zoomRate));
        put16(b + 100, uint32_t(obj.zoomRng.min));
        put16(b + 102, uint32_t(obj.zoomRng.max));
    }
    std::vector<uint8_t> nameBytes(n + pad, 0);
    for (size_t i = 0; i < chars; ++i) put16(&nameBytes[i * 2], name[i]);

    // Kept so that any failure below, including one in the image chunk, can cut the stream back to
    // this nib's start.
    const int64_t start = s.Position();
    if (!s.WriteBuffer(b, sizeof b) || !s.WriteBuffer(nameBytes.data(), int64_t(nameBytes.size()))) {
        rollback(s, start);
        return PF_ERR_WRITE;
    }
    if (image) {
        const TChannel& ch = *obj.Image();
        // A channel without data cannot give its picture, so the whole nib is dropped.
        if (!ch.isEnable()) {
            rollback(s, start);
            return PF_ERR_WRITE;
        }
        zbFile3::SImageDesc d;
        d.kind = kImageKindScrambled;
        d.format = kNibImageFormat;
        std::memcpy(d.param, kNibScramble, 4);
        d.srcW = d.width = ch.m_dwWidth;
        d.srcH = d.height = ch.m_dwHeight;
        const int rc = zbFile3::saveImageChunk(s, d, ch.m_pBuffer, size_t(ch.getImageDataBytes()));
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
    // A record shorter than the fixed part is refused before anything is read.
    if (length < kPshpFixedBytes) return PF_ERR_RECORD_SHORT;
    const int64_t start = s.Position();
    uint8_t f[kPshpFixedBytes];
    if (!s.ReadBuffer(f, kPshpFixedBytes)) return PF_ERR_READ;
    // Offsets below are those of the chunk less its 8-byte head.
    const uint32_t nameLen = get16(f + 2);
    const uint32_t version = get16(f + 4);
    // The name must fit inside the record; the subtraction cannot wrap, since length was checked
    // above.
    if (nameLen > length - kPshpFixedBytes) return PF_ERR_RECORD_SHORT;
    std::u16string name;
    // Version 1 records hold the name as 8-bit text, later ones as UTF-16.
    const int nrc = version < 2 ? readChunkAnsiString(s, nameLen, name) : readChunkWideString(s, nameLen, name);
    if (nrc != PF_OK) return nrc;
    // Skips any bytes past the name, so the stream stands at the record's end even when the
    // version below is refused.
    if (!s.SetPosition(start + int64_t(length))) return PF_ERR_READ;
    // A refused version returns before the image chunk is read, so imageBytes stays 0 and the
    // caller's next read starts at that image chunk.
    if (version > kShapeRecordVersion) return PF_ERR_VERSION;

    std::unique_ptr<TChannel> ch;
    const uint32_t type = f[0];
    if (type == pstImage) {
        zbFile3::SImageDesc d;
        // The image chunk may run no further than the file end.
        const int rc = zbFile3::readImageChunk8(s, s.Size() - s.Position(), d, ch, imageBytes);
        if (rc != PF_OK) return rc;
    } else if (type != pstStd) {
        return PF_ERR_UNSUPPORTED;
    }

    SGradeMapParam map{};
    // The kind byte is kept as it stands, so that the nib saves back unchanged;
    // both engines' curve code draws a kind it does not know as a fixed curve.
    map.mapType = f[16];
    map.flatRate = int32_t(get16(f + 20));
    map.addRate = int32_t(get16(f + 22));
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
        // The stored zoom replaces the one set by attachImage only when they differ.
        if (stored != obj->zoomRate) obj->changeZoom(stored);
    }
    obj->setName(name);
    out = std::move(obj);
    return PF_OK;
}

int openSetFile(const std::string& path, std::unique_ptr<TFileStream>& out)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return PF_ERR_MISSING;
    // Opened for reading while other writers are kept out.
    out = vclUtil::tryCreateFileStream(path, fmOpenRead | fmShareDenyWrite);
    return out ? PF_OK : PF_ERR_OPEN;
}

int savePenShapeFile(const std::string& path, CPenShapeMngr& mngr)
{
    return saveSetFile(path, mngr, [&mngr](TStream& f) {
        // The count field has 16 bits.
        const int32_t count = std::min<int32_t>(mngr.Count(), 0xFFFF);
        uint8_t h[8 + kSetHeaderLen] = {};
        std::memcpy(h, kTagSet, 4);
        put32(h + 4, kSetHeaderLen);
        put16(h + 8, kSetVersion);
        put16(h + 12, uint32_t(count));
        // The current index is kept inside the written count; saveSetFile refuses an empty set, so
        // count is at least 1 here.
        put16(h + 14, uint32_t(std::clamp(mngr.getCurIndex(), 0, count - 1)));
        int rc = f.WriteBuffer(h, sizeof h) ? PF_OK : PF_ERR_WRITE;
        // The first failing nib ends the loop, and saveSetFile then discards the file.
        for (int32_t i = 0; i < count && rc == PF_OK; ++i) rc = writePenShapeChunk(f, *mngr.getObj(i));
        return rc;
    });
}

int loadPenShapeFile(const std::string& path, CPenShapeMngr& mngr, bool append, int* missing)
{
    if (missing) *missing = 0;
    std::unique_ptr<TFileStream> f;
    if (const int rc = openSetFile(path, f); rc != PF_OK) return rc;
    const int64_t size = f->Size();
    uint8_t h[8 + kSetHeaderLen];
    if (!f->ReadBuffer(h, sizeof h)) return PF_ERR_READ;
    if (const int rc = checkChunkHeader(h, kTagSet, kSetHeaderLen); rc != PF_OK) return rc;
    // Only the set version is checked here; each nib's version is checked by its own reader.
    if (get16(h + 8) > kSetVersion) return PF_ERR_VERSION;
    const int32_t count = int32_t(get16(h + 12));
    const int32_t cur = int32_t(get16(h + 14));
    if (count == 0) return PF_ERR_EMPTY;

    // The nibs are gathered first, so that a file of which nothing loads
    // leaves the set as it was.
    std::vector<std::unique_ptr<CPenShapeObj>> read;
    int code = PF_OK, itemErr = PF_OK;
    int32_t records = 0;  // whole records met, read or passed over
    // Stops after count nibs or at the file end, whichever comes first; chunks of other tags never
    // add to read.
    while (int32_t(read.size()) < count && f->Position() < size) {
        uint8_t head[8];
        if (!f->ReadBuffer(head, 8)) {
            code = PF_ERR_READ;
            break;
        }
        const int64_t recStart = f->Position();
        const uint32_t len = get32(head + 4);
        // A length running past the file end means the framing cannot be followed, so reading
        // stops with what was gathered.
        if (int64_t(len) > size - recStart) {
            code = PF_ERR_CHUNK_LONG;
            break;
        }
        ++records;
        if (checkChunkTag(head, kTagShape) != PF_OK) {
            // A chunk of another tag is passed over by its length.
            f->SetPosition(recStart + len);
            continue;
        }
        std::unique_ptr<CPenShapeObj> obj;
        int64_t imageBytes = 0;
        const int rc = readPenShapeChunk(*f, len, obj, imageBytes);
        if (rc != PF_OK) {
            itemErr = rc;
            // A rejected nib is passed over together with the image bytes its reader consumed.
            f->SetPosition(recStart + len + imageBytes);
            continue;
        }
        read.push_back(std::move(obj));
    }
    // Nothing read: the last record's own error (such as a too new version)
    // says more than "empty"; 37 when there was none.
    if (read.empty()) return itemErr != PF_OK ? itemErr : PF_ERR_EMPTY;
    // A file cut short or with a broken frame is damaged, not failed: the
    // user is told how many were read (and asked before they replace a set).
    const int32_t got = int32_t(read.size());
    const bool broken = code == PF_ERR_READ || code == PF_ERR_CHUNK_LONG;
    // A file announcing 5 nibs of which 3 load gives missing = 2.
    if (missing && got < count) *missing = count - got;
    // A clean file holding fewer nibs than announced is also put to the user; the last argument
    // tells whether replacing would drop a non-empty set.
    if (broken || (code == PF_OK && got < count)) {
        if (!setFiles::takePartialLoad(zbStr::S_NIBSET_PARTIAL_LOAD, nibSetName(), count, records, got, broken,
                                       !append && mngr.Count() > 0))
            return setFiles::kKeptSet;
        code = PF_OK;
    }
    if (!append) mngr.reset();
    // A failure here leaves a replaced set reset and only partly refilled.
    for (auto& obj : read)
        if (mngr.appendShape(std::move(obj)) < 0) return PF_ERR_ADD;
    if (!append) {
        // The stored current index is clamped into the loaded set.
        mngr.setCurIndex(std::clamp(cur, 0, mngr.Count() - 1));
        mngr.setLastPath(path);
    }
    // An appended set now differs from any file, while a replaced one matches the file just read.
    mngr.setModified(append);
    return code;
}

}  // namespace penFile
