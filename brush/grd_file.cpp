/*
 * Saves a gradient manager's gradients to a set file and loads them back. Saving writes the GRST
 * header, then one LGRD chunk per gradient other than the special one, and rewrites the header's
 * count when fewer chunks were written; the stream is committed only when at least one was.
 * Loading checks the header and walks the chunks by their 8-byte frame. It reads every LGRD it can
 * into a list and skips the rest. Only then does it reset or extend the manager, setting the
 * current gradient and the colours last.
 */
#include "brush/grd_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "brush/set_load_warning.h"
#include "brush/grad_mngr.h"
#include "brush/grad_profile.h"
#include "platform/zb_config.h"
#include "raster/file_stream.h"
#include "raster/vcl_util.h"
#include "recording/chunk_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace grdFile {

namespace {

#pragma pack(push, 1)
// Laid out byte for byte as the chunk. len counts what follows the tag and len, so the fixed part
// it covers is kGradFixed - 8 = 28 bytes, followed by the name, its padding and the stops.
struct SGradHead {
    char tag[4];
    uint32_t len;
    uint16_t flags;
    uint16_t version;
    uint16_t gradType;
    uint16_t gradMap;
    uint16_t gradRep;
    uint16_t gradRepCnt;
    uint8_t reserved[10];
    uint16_t stopCount;
    uint16_t stopSize;
    uint16_t nameLen;
};
#pragma pack(pop)
static_assert(sizeof(SGradHead) == kGradFixed);

// Little-endian UTF-16 bytes of a UTF-8 name, cut to kMaxNameBytes.
std::vector<uint8_t> nameBytes(const std::string& name)
{
    std::vector<uint8_t> out;
    char16_t* w = vclUtil::allocWideString(name);
    if (!w) return out;
    // The loop stops when two more bytes would pass kMaxNameBytes, so nameLen always fits 16 bits;
    // each unit is written low byte first.
    for (const char16_t* p = w; *p && out.size() + 2 <= size_t(kMaxNameBytes); ++p) {
        // Keep surrogate pairs whole at the cut.
        if (*p >= 0xD800 && *p < 0xDC00 && out.size() + 4 > size_t(kMaxNameBytes)) break;
        out.push_back(uint8_t(*p & 0xFF));
        out.push_back(uint8_t(*p >> 8));
    }
    vclUtil::freeMem(w);
    return out;
}

int writeGradBody(TStream& stream, const CColorSlotGroup& crsg, const SGradAttr& attr)
{
    // The group must be packed and hold at least two stops (endIdx 1 or more).
    if (!crsg.isPacked() || crsg.endIdx < 1) return errBadGrad;
    const std::vector<uint8_t> name = nameBytes(crsg.name);
    const uint32_t n = uint32_t(name.size());
    // The name is padded to a multiple of four bytes: 6 bytes get 2.
    const uint32_t pad = (4 - n % 4) % 4;
    const uint32_t stops = uint32_t(crsg.endIdx) + 1;
    SGradHead h{};
    std::memcpy(h.tag, "LGRD", 4);
    // A 6-byte name and 3 stops give 28 + 6 + 2 + 72 = 108.
    h.len = 28 + n + pad + uint32_t(kStopSize) * stops;
    h.flags = attr.enbAttr ? 1 : 0;
    h.version = kGradVersion;
    h.gradType = attr.gradType;
    h.gradMap = attr.gradMap;
    h.gradRep = attr.gradRep;
    h.gradRepCnt = uint16_t(attr.gradRepCnt);
    h.stopCount = uint16_t(stops);
    h.stopSize = kStopSize;
    h.nameLen = uint16_t(n);
    if (!stream.WriteBuffer(&h, sizeof h)) return errWrite;
    if (n && !stream.WriteBuffer(name.data(), n)) return errWrite;
    const uint8_t zeros[4] = {};
    if (pad && !stream.WriteBuffer(zeros, pad)) return errWrite;
    for (int32_t i = 0; i <= crsg.endIdx; ++i) {
        const sCRSlot* s = crsg.getSlot(i);
        if (!s) return errBadGrad;
        if (!stream.WriteBuffer(s, sizeof *s)) return errWrite;
    }
    return errNone;
}

int readGradBody(TStream& stream, int64_t start, CColorSlotGroup& crsg, SGradAttr& attr)
{
    SGradHead h;
    if (!stream.ReadBuffer(&h, sizeof h)) return errRead;
    if (std::memcmp(h.tag, "LGRD", 4) != 0) return errTag;
    if (h.version > kGradVersion) return errVersion;
    if (h.len < uint32_t(kGradFixed - 8)) return errRead;  // shorter than its own fixed part
    // rest is what the chunk holds after its fixed part: name, padding and stops.
    const int64_t rest = int64_t(h.len) - (kGradFixed - 8);
    const uint32_t n = h.nameLen;
    const uint32_t pad = (4 - n % 4) % 4;
    // The name and its padding must fit both in the chunk and in what is left of the stream; a
    // nameLen too large for either is refused before any text is read.
    if (rest < int64_t(n) + pad) return errNameLong;
    if (int64_t(n) + pad > stream.Size() - stream.Position()) return errRead;
    // Old records hold 8-bit text in the Japanese code page.
    std::u16string wide;
    const int nrc = h.version < 2 ? zbFile::readChunkAnsiString(stream, n, wide)
                                  : zbFile::readChunkWideString(stream, n, wide);
    if (nrc != errNone) return nrc;
    const std::string name = zbFile::utf16ToUtf8(wide);
    if (pad && stream.Seek(pad, soCurrent) < 0) return errRead;

    SGradAttr a;
    a.enbAttr = h.flags & 1;
    // Held to the enumerations' real values so that no renderer table is
    // indexed past its end.
    a.gradType = eGradType(std::min<uint16_t>(h.gradType, gtMaxNum - 1));
    a.gradMap = eGradMap(std::min<uint16_t>(h.gradMap, gmMaxNum - 1));
    a.gradRep = eGradRep(std::min<uint16_t>(h.gradRep, grMaxNum - 1));
    a.gradRepCnt = std::max<int32_t>(h.gradRepCnt, 1);  // a count of 0 repeats nothing

    // The group is reset before any stop is read, so a failure after this point can leave part of
    // the chunk in crsg.
    crsg.reset(16);
    crsg.setName(name);
    // Only whole stops count: a rest of 80 with an empty name holds 3 stops and 8 spare bytes.
    const int64_t stops = (rest - n - pad) / kStopSize;
    for (int64_t i = 0; i < stops; ++i) {
        sCRSlot s;
        if (!stream.ReadBuffer(&s, sizeof s)) return errRead;
        if (!crsg.setColor(int32_t(i), s)) return errStore;
    }
    // This is checked after the loop, so a one-stop chunk has already been stored in crsg when it
    // is refused.
    if (stops < 2) return errBadGrad;
    // Whatever the chunk holds beyond its whole stops is skipped.
    if (!stream.SetPosition(start + 8 + int64_t(h.len))) return errRead;
    crsg.refresh();
    // attr changes only here, after everything has been read.
    attr = a;
    return errNone;
}

}  // namespace

int writeGradSetHeader(TStream& stream, const CGradMngr& mngr)
{
    SGradSetHeader h{};
    std::memcpy(h.tag, "GRST", 4);
    h.len = kHeaderRest;
    h.version = kSetVersion;
    // The special gradient is left out of the count.
    const int32_t saved = mngr.Count() - (mngr.hasSpecialGrad() ? 1 : 0);
    h.count = uint16_t(std::clamp(saved, 0, 0xFFFF));
    // 0xFFFF marks a set without a special gradient.
    h.specialIdx = mngr.hasSpecialGrad() ? uint16_t(mngr.getSpecialIdx()) : 0xFFFF;
    if (mngr.isUsingSpecialGrad()) {
        h.flags = kFlagSpecialCur;
        h.curIdx = uint16_t(mngr.getSpecialIdx());
    } else {
        int32_t cur = mngr.getCurIndex();
        // The special gradient is not saved, so a current index after it moves down by one:
        // special at 2 and current at 5 is stored as 4.
        if (cur >= 0 && mngr.hasSpecialGrad() && cur > mngr.getSpecialIdx()) --cur;
        h.curIdx = uint16_t(std::clamp(cur, 0, 0xFFFF));
    }
    return stream.WriteBuffer(&h, sizeof h) ? errNone : errWrite;
}

int writeGradObj(TStream& stream, const CColorSlotGroup& crsg, const SGradAttr& attr)
{
    const int64_t start = stream.Position();
    const int err = writeGradBody(stream, crsg, attr);
    // On failure the stream is cut back to where this chunk began, keeping the earlier chunks
    // whole.
    if (err != errNone && start >= 0) {
        stream.SetPosition(start);
        stream.SetSize(start);
    }
    return err;
}

int readGradSetHeader(TStream& stream, SGradSetHeader& head)
{
    if (!stream.ReadBuffer(&head, sizeof head)) return errRead;
    if (std::memcmp(head.tag, "GRST", 4) != 0) return errTag;
    if (head.len != kHeaderRest) return errHeaderLen;
    if (head.version > kSetVersion) return errVersion;
    if (head.count == 0) return errEmpty;
    return errNone;
}

int readGradObj(TStream& stream, CColorSlotGroup& crsg, SGradAttr& attr)
{
    const int64_t start = stream.Position();
    if (start < 0) return errRead;
    const int err = readGradBody(stream, start, crsg, attr);
    // Rewinding lets the caller skip the chunk by its length.
    if (err != errNone) stream.SetPosition(start);
    return err;
}

int saveGradSetFile(const std::string& path, CGradMngr& mngr)
{
    const int32_t saved = mngr.Count() - (mngr.hasSpecialGrad() ? 1 : 0);
    if (saved <= 0) return errEmpty;
    auto fs = vclUtil::tryCreateFileStream(path, fmCreate | fmShareExclusive);
    if (!fs) return errCreate;
    if (writeGradSetHeader(*fs, mngr) != errNone) {
        fs->Discard();
        return errWrite;
    }
    int err = errNone;
    int32_t written = 0;
    // The count field is 16 bits, so writing stops at 0xFFFF gradients; the first gradient that
    // fails ends the loop.
    for (int32_t i = 0; i < mngr.Count() && written < 0xFFFF; ++i) {
        if (mngr.isSpecialIdx(i)) continue;
        const CGradObj* g = mngr.getGrad(i);
        err = writeGradObj(*fs, *g->crsg, g->attr);
        if (err != errNone) break;
        ++written;
    }
    // With nothing written, the file is discarded and the old one stays.
    if (written == 0) {
        fs->Discard();
        return err != errNone ? err : errEmpty;
    }
    if (written != saved) {
        // The header announces what was really kept.
        SGradSetHeader h;
        const int64_t end = fs->Position();
        // The header is read back from the start of the stream and written again with the new
        // count, then the position returns to the end.
        if (!fs->SetPosition(0) || !fs->ReadBuffer(&h, sizeof h)) {
            fs->Discard();
            return errWrite;
        }
        h.count = uint16_t(written);
        if (!fs->SetPosition(0) || !fs->WriteBuffer(&h, sizeof h) || !fs->SetPosition(end)) {
            fs->Discard();
            return errWrite;
        }
    }
    if (!fs->Commit()) return errWrite;
    mngr.setLastPath(path);
    mngr.setModified(false);
    // After the commit, the error of a gradient that ended the loop is still returned; the
    // gradients before it are saved.
    return err;
}

int loadGradSetFile(const std::string& path, CGradMngr& mngr, bool append)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return errMissing;
    auto fs = vclUtil::tryCreateFileStream(path, fmOpenRead | fmShareDenyWrite);
    if (!fs) return errOpen;
    SGradSetHeader head;
    int err = readGradSetHeader(*fs, head);
    if (err != errNone) return err;

    const SGradProfile& p = gradProfile::profile();
    sRGBA fore, back;
    // Both colours are taken from the profile before reading; for version 1 files, a gradient made
    // from them is put in front of the ones read.
    fore.R = p.colorFG.R, fore.G = p.colorFG.G, fore.B = p.colorFG.B, fore.A = 0;
    back.R = p.colorBG.R, back.G = p.colorBG.G, back.B = p.colorBG.B, back.A = 1;

    // Everything is read before the set changes, so a file that yields no
    // gradient leaves the set as it was.
    std::vector<std::unique_ptr<CGradObj>> read;
    int32_t count = 0, records = 0;  // records: whole ones met, read or passed over
    const int64_t size = fs->Size();
    std::unique_ptr<CGradObj> pending;
    try {
        while (count < head.count) {
            const int64_t start = fs->Position();
            // A count larger than the file holds ends the loop at the end of the stream.
            if (start < 0 || start >= size) break;
            char chunk[8];
            if (!fs->ReadBuffer(chunk, 8)) {
                err = errRead;
                break;
            }
            uint32_t len;
            std::memcpy(&len, chunk + 4, 4);
            // A frame longer than the rest of the file is not followed.
            if (int64_t(len) > size - (start + 8)) {
                err = errChunkLong;
                break;
            }
            ++records;
            bool ok = false;
            if (std::memcmp(chunk, "LGRD", 4) == 0) {
                // readGradObj expects the chunk's start, so the frame is read again.
                fs->SetPosition(start);
                // An object that fails to read is kept and reused for the next chunk, so only
                // successful reads allocate.
                if (!pending) pending = std::make_unique<CGradObj>();
                if (readGradObj(*fs, *pending->crsg, pending->attr) == errNone) {
                    read.push_back(std::move(pending));
                    ++count;
                    ok = true;
                }
            }
            // A chunk that is not LGRD, or that failed, is passed over by its frame length.
            if (!ok && !fs->SetPosition(start + 8 + int64_t(len))) {
                err = errRead;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        err = errNoMemory;
    }
    // The file is closed before the user may be asked anything.
    fs.reset();
    // errEmpty is also returned when chunks were present but none could be read.
    if (count == 0) return err != errNone && err != errEmpty ? err : errEmpty;
    // A file cut short or with a broken frame is damaged, not failed: the
    // user is told how many were read (and asked before they replace a set).
    const bool broken = err == errRead || err == errChunkLong;
    // Running out of memory counts as neither case: the gradients read so far are still added and
    // errNoMemory is returned.
    if (broken || (err == errNone && count < head.count)) {
        // If the user declines, the set is left alone and kKeptSet is returned.
        if (!setFiles::takePartialLoad(zbStr::S_GRADSET_PARTIAL, zbRes::loadString(zbStr::S_GRADSET_NAME), head.count,
                                       records, count, broken, !append && mngr.Count() > 0))
            return setFiles::kKeptSet;
        err = errNone;
    }

    if (!append) mngr.reset();
    if (head.version == 1) mngr.appendGrad(fore, back);
    for (auto& g : read) mngr.appendGrad(std::move(g));
    if (!append) {
        if (head.version <= 1 && !(head.flags & kFlagSpecialCur))
            mngr.setCurGrad(int32_t(head.curIdx) + 1);
        else
            mngr.setCurGrad(0);
        mngr.setLastPath(path);
    }
    // The common attributes reach the gradients read before the working copy
    // is made again (by setColors), so that it shows them too.
    mngr.setCommonAttr(mngr.getCommonAttr());
    mngr.setColors(fore, back);
    // An appended set is marked modified; a replaced one matches the file just read.
    mngr.setModified(append);
    return err;
}

}  // namespace grdFile
