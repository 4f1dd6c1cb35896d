/*
 * Reads and writes a brush set as a chain of tagged chunks. writePenMethodStream writes a header
 * chunk holding the count, current index, sub-index and shortcut slots, then calls
 * writePenMethodChunk per preset. Each preset is its fixed record and name, followed by its icon
 * image chunk and nib chunk, which lie outside the record's own length. readPenMethodStream walks
 * the chunks until the announced count is read or the stream ends, and hands each "PMTD" chunk to
 * readMethodRecord. That reader reports how many bytes past the record it consumed, so the walk
 * resumes after them. Presets are gathered in a vector and reach the manager only after the walk,
 * and after any partial-load question has been answered.
 */
#include "brush/brush_set_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "brush/set_load_warning.h"
#include "brush/pen_file.h"
#include "brush/pen_method.h"
#include "platform/zb_config.h"
#include "raster/file_stream.h"
#include "raster/mtc.h"
#include "raster/vcl_util.h"
#include "recording/chunk_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace penFile2 {

using namespace penFile;
using zbFile::get16;
using zbFile::get32;
using zbFile::put16;
using zbFile::put32;
using zbFile::rollback;

namespace {

// Four-byte chunk tags compared with checkChunkTag, and written as the first four bytes of each
// chunk head.
constexpr char kTagSet[4] = {'P', 'M', 'S', 'T'};
constexpr char kTagMethod[4] = {'P', 'M', 'T', 'D'};
constexpr char kTagShape[4] = {'P', 'S', 'H', 'P'};
// Length of the "PMST" header body after its 8-byte head; checkChunkHeader requires exactly this
// value on read.
constexpr uint32_t kSetHeaderLen = 24;
// Readers refuse a set header or record whose version is above these; record versions below 3
// store the name as an ANSI string.
constexpr uint16_t kSetVersion = 1;
constexpr uint16_t kRecordVersion = 3;
constexpr uint16_t kIconKind = 2;
constexpr uint16_t kIconFormat = 3;

// Flag bits of a "PMTD" record.
enum : uint32_t {
    // Only bits 0 and 4 of renderType travel through the file, in kfFlowAlpha and kfLevel5; its
    // other bits are zero after a load.
    kfNib = 1u << 0,
    kfIcon = 1u << 1,
    kfFlowAlpha = 1u << 4,  // render type bit 0
    kfGrad = 1u << 8,
    kfTone = 1u << 9,
    kfPrsRadius = 1u << 16,
    kfPrsOpaque = 1u << 17,
    kfLevel5 = 1u << 20,  // render type bit 4
};

// Header flag bits.
enum : uint32_t { khTail = 1u << 0, khShortcut = 1u << 1 };

// A preset with a shape gets the kfNib bit and a "PSHP" chunk after its record.
bool hasNib(const CPenMethodObj& o) { return o.hasShape(); }

// One "PMTD" record after its chunk head: the preset, or an error code.
int readMethodRecord(TStream& s, uint32_t length, std::unique_ptr<CPenMethodObj>& out, int64_t& extraBytes)
{
    // Both outputs are cleared first, so a failed read leaves no preset and no extra bytes.
    out.reset();
    extraBytes = 0;
    // The "length - kPmtdFixedBytes" below cannot wrap, because a length below the fixed part is
    // refused here.
    if (length < kPmtdFixedBytes) return PF_ERR_RECORD_SHORT;
    const int64_t start = s.Position();
    uint8_t f[kPmtdFixedBytes];
    if (!s.ReadBuffer(f, kPmtdFixedBytes)) return PF_ERR_READ;
    // Offsets into f are 8 less than the writer's offsets into b, because b also carries the chunk
    // head.
    const uint32_t nameLen = get16(f + 2);
    const uint32_t version = get16(f + 4);
    if (nameLen > length - kPmtdFixedBytes) return PF_ERR_RECORD_SHORT;
    std::u16string name;
    // Records below version 3 hold an ANSI name; version 3 holds UTF-16 code units, nameLen bytes
    // in all.
    const int nrc = version < 3 ? zbFile::readChunkAnsiString(s, nameLen, name)
                                : zbFile::readChunkWideString(s, nameLen, name);
    if (nrc != PF_OK) return nrc;
    // Jumps to the record's end, past the name's padding and any bytes a later writer appends to
    // the fixed part.
    if (!s.SetPosition(start + int64_t(length))) return PF_ERR_READ;
    // The version is checked only after the seek, so a too-new record is already passed over, with
    // extraBytes still 0.
    if (version > kRecordVersion) return PF_ERR_VERSION;

    const uint32_t flags = get32(f + 8);
    SPenMethodData d;
    initPenMethodData(d);
    d.renderAttr.renderMode = f[16];
    d.renderAttr.subRenderMode = f[17];
    d.renderAttr.shapeMode = f[18];
    // renderType is rebuilt from two flag bits: kfFlowAlpha gives 1 and kfLevel5 gives 16, so both
    // set give 17.
    d.renderAttr.renderType = uint8_t(((flags & kfFlowAlpha) ? 1 : 0) | ((flags & kfLevel5) ? 16 : 0));
    d.renderAttr.param1.all = int32_t(get32(f + 20));
    d.renderAttr.param2.all = int32_t(get32(f + 24));
    d.renderAttr.param3.all = int32_t(get32(f + 28));
    d.renderOpt.enbGrad = (flags & kfGrad) ? 1 : 0;
    d.renderOpt.enbTone = (flags & kfTone) ? 1 : 0;
    d.strokeParam.enbPrsRadius = (flags & kfPrsRadius) ? 1 : 0;
    d.strokeParam.enbPrsOpaque = (flags & kfPrsOpaque) ? 1 : 0;
    d.strokeParam.opaque = int32_t(get16(f + 40));
    d.strokeParam.prsGamma = int32_t(get16(f + 42));
    d.strokeParam.spacing = int32_t(get16(f + 44));
    d.strokeParam.everyFreqR = int32_t(get16(f + 46));
    d.strokeParam.highDensityR = int32_t(get16(f + 48));
    d.strokeParam.smooth = f[50];
    d.strokeParam.interpolateType = f[51];
    // The engines index tables by these: a value past them is no brush of ours.
    if (d.renderAttr.renderMode >= PRMODE_MAX_NUM || d.renderAttr.shapeMode >= PSMODE_MAX_NUM ||
        d.strokeParam.interpolateType > 1)
        return PF_ERR_UNSUPPORTED;

    // The icon and nib chunks follow the record outside its length, and each byte read from them
    // is added to extraBytes.
    std::unique_ptr<TMTC> icon;
    if (flags & kfIcon) {
        const int64_t iconStart = s.Position();
        zbFile3::SImageDesc desc;
        int64_t used = 0;
        // The image reader may use at most the rest of the stream.
        const int rc = zbFile3::readImageChunk32(s, s.Size() - iconStart, desc, icon, used);
        if (rc != PF_OK) {
            // No icon; the nib head, if any, is then not where it is expected.
            icon.reset();
            s.SetPosition(iconStart);
        } else {
            // Only a decoded icon counts towards extraBytes; a failed one leaves the stream at
            // iconStart for the nib read.
            extraBytes += s.Position() - iconStart;
        }
    }
    std::unique_ptr<CPenShapeObj> nib;
    if (flags & kfNib) {
        uint8_t head[8];
        // With kfNib set, exactly one "PSHP" chunk head is expected next.
        if (!s.ReadBuffer(head, 8)) return PF_ERR_READ;
        // Another chunk here is left for the loop to skip on its own.
        if (zbFile::checkChunkTag(head, kTagShape) != PF_OK) return PF_ERR_TAG;
        extraBytes += 8;
        const uint32_t len = get32(head + 4);
        // A nib length reaching past the stream's end is refused before any of it is read.
        if (int64_t(len) > s.Size() - s.Position()) return PF_ERR_CHUNK_LONG;
        int64_t imageBytes = 0;
        const int rc = penFile::readPenShapeChunk(s, len, nib, imageBytes);
        // Counted even when the nib read fails, so the caller can seek past the whole nib chunk
        // and go on with the next chunk.
        extraBytes += int64_t(len) + imageBytes;
        if (rc != PF_OK) return rc;
    }
    // The preset is built only after every part has been read, so a failure above leaves out stays
    // empty.
    auto obj = std::make_unique<CPenMethodObj>(&d);
    if (!obj->isEnable()) return PF_ERR_MEMORY;
    obj->setName(name);
    if (icon && !obj->setIcon(icon.get())) return PF_ERR_MEMORY;
    if (nib) obj->attachShape(std::move(nib));
    out = std::move(obj);
    return PF_OK;
}

}  // namespace

int writePenMethodChunk(TStream& s, const CPenMethodObj& obj)
{
    const std::u16string& name = obj.Name();
    // The name is cut to 0x7FFF UTF-16 units, so its byte count fits the 16-bit field; 0x7FFF
    // units give 0xFFFE bytes.
    const size_t chars = std::min<size_t>(name.size(), 0xFFFF / 2);
    const uint32_t n = uint32_t(chars * 2);
    // Pads the name to a multiple of 4 bytes; a 3-unit name is 6 bytes, so 2 pad bytes follow it.
    const uint32_t pad = (4 - n % 4) % 4;
    const bool icon = obj.hasIcon();
    const bool nib = hasNib(obj);
    const SPenMethodData& d = obj.methodData;
    const SStrokeParam sp = d.strokeParam;

    uint32_t flags = 0;
    if (nib) flags |= kfNib;
    if (icon) flags |= kfIcon;
    if (d.renderAttr.renderType & 1) flags |= kfFlowAlpha;
    if (d.renderAttr.renderType & 16) flags |= kfLevel5;
    if (d.renderOpt.enbGrad) flags |= kfGrad;
    if (d.renderOpt.enbTone) flags |= kfTone;
    if (sp.enbPrsRadius) flags |= kfPrsRadius;
    if (sp.enbPrsOpaque) flags |= kfPrsOpaque;

    // Zero-initialised, so reserved bytes and unset fields are written as 0.
    uint8_t b[8 + kPmtdFixedBytes] = {};
    std::memcpy(b, kTagMethod, 4);
    // The chunk length counts the fixed part, the name and the padding, but not the icon and nib
    // chunks that follow.
    put32(b + 4, kPmtdFixedBytes + n + pad);
    put16(b + 10, n);
    put16(b + 12, kRecordVersion);
    put32(b + 16, flags);
    b[24] = d.renderAttr.renderMode;
    b[25] = d.renderAttr.subRenderMode;
    b[26] = d.renderAttr.shapeMode;
    put32(b + 28, uint32_t(d.renderAttr.param1.all));
    put32(b + 32, uint32_t(d.renderAttr.param2.all));
    put32(b + 36, uint32_t(d.renderAttr.param3.all));
    put16(b + 48, uint32_t(sp.opaque));
    put16(b + 50, uint32_t(sp.prsGamma));
    put16(b + 52, uint32_t(sp.spacing));
    put16(b + 54, uint32_t(sp.everyFreqR));
    put16(b + 56, uint32_t(sp.highDensityR));
    b[58] = uint8_t(sp.smooth);
    b[59] = sp.interpolateType;
    std::vector<uint8_t> nameBytes(n + pad, 0);
    // Each UTF-16 unit goes through put16, so the name has the same byte order as the other
    // fields.
    for (size_t i = 0; i < chars; ++i) put16(&nameBytes[i * 2], name[i]);

    // Every failure from here on rolls back to start, so a half-written preset never stays in the
    // stream.
    const int64_t start = s.Position();
    if (!s.WriteBuffer(b, sizeof b) || !s.WriteBuffer(nameBytes.data(), int64_t(nameBytes.size()))) {
        rollback(s, start);
        return PF_ERR_WRITE;
    }
    if (icon) {
        const TMTC& tc = *obj.getOrgIconTC();
        zbFile3::SImageDesc desc;
        desc.kind = kIconKind;
        desc.format = kIconFormat;
        // Every icon is written with the same scramble bytes in its descriptor.
        std::memcpy(desc.param, kIconScramble, 4);
        desc.srcW = desc.width = tc.m_dwWidth;
        desc.srcH = desc.height = tc.m_dwHeight;
        const int rc = zbFile3::saveImageChunk(s, desc, tc.m_pBuffer, size_t(tc.getImageDataBytes()));
        if (rc != PF_OK) {
            rollback(s, start);
            return rc;
        }
    }
    // The nib chunk comes after the icon, in the order the reader expects.
    if (nib) {
        const int rc = penFile::writePenShapeChunk(s, *obj.getShapeObj());
        if (rc != PF_OK) {
            rollback(s, start);
            return rc;
        }
    }
    return PF_OK;
}

int writePenMethodStream(TStream& s, CPenMethodMngr& mngr)
{
    // An empty set writes nothing at all, not even a header.
    if (mngr.Count() == 0) return PF_ERR_EMPTY;
    // The count field is 16 bits wide, so at most 0xFFFF presets are written and any after that
    // are dropped.
    const int32_t count = std::min<int32_t>(mngr.Count(), 0xFFFF);
    uint8_t h[8 + kSetHeaderLen] = {};
    std::memcpy(h, kTagSet, 4);
    put32(h + 4, kSetHeaderLen);
    put16(h + 8, kSetVersion);
    put16(h + 12, uint32_t(count));
    // The current index is clamped into the written range, so it never points past the presets
    // that were saved.
    put16(h + 14, uint32_t(std::clamp(mngr.getCurIndex(), 0, count - 1)));
    uint32_t flags = 0;
    // Optional header values each set a flag bit; bytes left zero in h are written for the absent
    // ones.
    if (mngr.isSubIndexValid()) {
        flags |= khTail;
        put16(h + 20, uint32_t(mngr.getSubIndex()));
    }
    if (mngr.EnbShortcut()) {
        flags |= khShortcut;
        for (int i = 0; i < CPenMethodMngr::kShortcutCount; ++i) h[22 + i] = uint8_t(mngr.shortcuts()[size_t(i)]);
    }
    put32(h + 16, flags);
    if (!s.WriteBuffer(h, sizeof h)) return PF_ERR_WRITE;
    // Each chunk rolls itself back on failure, but the header and the presets already written stay
    // in the stream.
    for (int32_t i = 0; i < count; ++i)
        if (const int rc = writePenMethodChunk(s, *mngr.getObj(i)); rc != PF_OK) return rc;
    return PF_OK;
}

int readPenMethodStream(TStream& s, CPenMethodMngr& mngr, bool append, const std::string& path, int* missing)
{
    // Zeroed first, so any early error return leaves missing at 0.
    if (missing) *missing = 0;
    const int64_t size = s.Size();
    uint8_t h[8 + kSetHeaderLen];
    if (!s.ReadBuffer(h, sizeof h)) return PF_ERR_READ;
    // Refuses a wrong tag, or a header length other than kSetHeaderLen.
    if (const int rc = zbFile::checkChunkHeader(h, kTagSet, kSetHeaderLen); rc != PF_OK) return rc;
    if (get16(h + 8) > kSetVersion) return PF_ERR_VERSION;
    const int32_t count = int32_t(get16(h + 12));
    const int32_t cur = int32_t(get16(h + 14));
    const uint32_t hflags = get32(h + 16);
    // An empty header fails here, before any chunk is read and before the set is changed.
    if (count == 0) return PF_ERR_EMPTY;

    std::vector<std::unique_ptr<CPenMethodObj>> read;
    int code = PF_OK, itemErr = PF_OK;
    int32_t records = 0;  // whole records met, read or passed over
    // Stops once the announced number of presets is read, so chunks after that are never read.
    while (int32_t(read.size()) < count && s.Position() < size) {
        uint8_t head[8];
        if (!s.ReadBuffer(head, 8)) {
            code = PF_ERR_READ;
            break;
        }
        const int64_t recStart = s.Position();
        const uint32_t len = get32(head + 4);
        // A length reaching past the stream's end means the chain cannot be followed any further,
        // so the walk stops.
        if (int64_t(len) > size - recStart) {
            code = PF_ERR_CHUNK_LONG;
            break;
        }
        // Counts every whole chunk whose length fits, whether it was read, skipped or failed;
        // takePartialLoad receives this number.
        ++records;
        // Chunks with other tags are stepped over by their length and not counted as presets.
        if (zbFile::checkChunkTag(head, kTagMethod) != PF_OK) {
            s.SetPosition(recStart + len);
            continue;
        }
        std::unique_ptr<CPenMethodObj> obj;
        int64_t extra = 0;
        const int rc = readMethodRecord(s, len, obj, extra);
        if (rc != PF_OK) {
            itemErr = rc;
            // Skips the failed record together with the icon and nib bytes it consumed, but not
            // past the stream's end.
            s.SetPosition(std::min<int64_t>(recStart + len + extra, size));
            continue;
        }
        read.push_back(std::move(obj));
    }
    // Nothing read: a damaged chunk, else the last record's own error (such as
    // a too new version), says more than "empty".
    if (read.empty()) return code != PF_OK ? code : itemErr != PF_OK ? itemErr : PF_ERR_EMPTY;
    // A file cut short or with a broken frame is damaged, not failed: the
    // user is told how many were read (and asked before they replace a set).
    const int32_t got = int32_t(read.size());
    // Only a broken chain counts as damage; a record refused for its own reasons only lowers got.
    const bool broken = code == PF_ERR_READ || code == PF_ERR_CHUNK_LONG;
    if (missing && got < count) *missing = count - got;
    // Whether or not the chain broke, a shortfall against the header's count goes to
    // takePartialLoad. The last argument says the load would replace a non-empty set.
    if (broken || (code == PF_OK && got < count)) {
        if (!setFiles::takePartialLoad(zbStr::S_BRUSHSET_PARTIAL_LOAD, zbRes::loadString(zbStr::S_BRUSHSET_NAME), count,
                                       records, got, broken, !append && mngr.Count() > 0))
            return setFiles::kKeptSet;
        // After the partial load is accepted, the caller gets success and learns the shortfall
        // through missing.
        code = PF_OK;
    }
    // The old set is cleared only now, after every preset that will load has been read.
    if (!append) mngr.reset();
    for (auto& obj : read)
        if (mngr.appendMethod(std::move(obj)) < 0) return PF_ERR_ADD;
    // Header positions apply only when the set is replaced; an append keeps the manager's own
    // positions and path.
    if (!append) {
        mngr.setCurIndex(std::clamp(cur, 0, mngr.Count() - 1));
        // The sub-index is passed as stored, with no clamping; the current index and the shortcuts
        // are clamped to the loaded count.
        if (hflags & khTail) mngr.setSubIndex(int32_t(get16(h + 20)), false);
        if (hflags & khShortcut) {
            // Each of the five shortcut bytes is limited to the last index; with 3 presets, a
            // stored 7 becomes 2.
            const int32_t hi = mngr.Count() - 1;
            mngr.setShortcutIdx(std::min<int32_t>(h[22], hi), std::min<int32_t>(h[23], hi),
                                std::min<int32_t>(h[24], hi), std::min<int32_t>(h[25], hi),
                                std::min<int32_t>(h[26], hi));
        }
        mngr.setLastPath(path);
    }
    // An appended set is marked modified; a freshly loaded one is not.
    mngr.setModified(append);
    return code;
}

int savePenMethodFile(const std::string& path, CPenMethodMngr& mngr)
{
    // saveSetFile runs the stream writer on the file it opens.
    return saveSetFile(path, mngr, [&mngr](TStream& f) { return writePenMethodStream(f, mngr); });
}

int loadPenMethodFile(const std::string& path, CPenMethodMngr& mngr, bool append, int* missing)
{
    // Zeroed before the open, so an open failure also leaves missing at 0.
    if (missing) *missing = 0;
    std::unique_ptr<TFileStream> f;
    if (const int rc = openSetFile(path, f); rc != PF_OK) return rc;
    return readPenMethodStream(*f, mngr, append, path, missing);
}

}  // namespace penFile2
