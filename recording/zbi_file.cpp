/*
 * Saves and loads a layered image file made of a fixed paper header followed by chunks, each with
 * an 8-byte head (a four-byte tag and a 32-bit length) for layers, masks, a thumbnail and event
 * data. writeZBI writes the header and then each section the flags ask for; a layer chunk that
 * fails is rolled back to its start, and saveZBI commits the stream at the end. loadZBI reads the
 * header and rebuilds an empty paper of that size. readChunks then dispatches each chunk by tag
 * and skips any failed or unknown chunk by its length. Finally, missing layers, masks and active
 * indices are repaired and the collected warnings are shown in one box.
 */
#include "recording/zbi_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <exception>
#include <filesystem>

#include "brush/pen_file.h"
#include "document/paper.h"
#include "document/progress_dlg.h"
#include "platform/zb_config.h"
#include "raster/file_stream.h"
#include "raster/vcl_util.h"
#include "recording/block_run_chunk.h"
#include "recording/chunk_file.h"
#include "recording/event_file.h"
#include "recording/mask_image_chunks.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace zbiFile {

using zbFile::get16;
using zbFile::get32;
using zbFile::put16;
using zbFile::put32;

namespace {

constexpr char kTagPaper[4] = {'L', 'P', 'I', 'M'};
constexpr char kTagLayer[4] = {'L', 'L', 'Y', 'R'};
// A file with a higher header version is refused; versions above 1 store names as UTF-16, lower
// ones as ANSI.
constexpr uint32_t kHeaderVersion = 2;
// The block edge a layer image must have: in x when saving, in both directions when loading.
constexpr int32_t kLayerUnit = 32;

bool tagIs(const uint8_t* head, const char* tag) { return std::memcmp(head, tag, 4) == 0; }

}  // namespace

// Fills a resource format string with printf arguments into 1024 bytes. vsnprintf truncates longer
// results and still ends them with a NUL.
std::string formatMsg(int id, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, id);
    std::vsnprintf(buf, sizeof buf, zbRes::loadStr(id), ap);
    va_end(ap);
    return buf;
}

// Lets callers report progress with or without a dialog: a null pointer gets one shared static
// dialog whose incStep and setMsg2 do nothing.
progDlg::TProgressDlg& progressOr(progDlg::TProgressDlg* p)
{
    struct Silent : progDlg::TProgressDlg {
        void incStep(int32_t) override {}
        void setMsg2(const std::string&) override {}
    };
    static Silent silent;
    return p ? *p : silent;
}

std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// ---- names ----

std::vector<uint8_t> chunkNameBytes(const std::string& utf8, uint16_t& nameLength)
{
    // Names are stored as UTF-16 without a terminator and padded with zeros to a multiple of 4;
    // the length field is the byte count plus one. For example, "Ab" gives nameLength 5 and an
    // 8-byte buffer whose bytes 4..7 are zero, and 32767 units give 65535.
    std::u16string w = zbFile::utf8ToUtf16(utf8);
    if (w.size() > 32767) w.resize(32767);  // the byte count has 16 bits
    nameLength = uint16_t(w.size() * 2 + 1);
    std::vector<uint8_t> b((size_t(nameLength) + 3) & ~size_t(3), 0);
    for (size_t i = 0; i < w.size(); ++i) put16(&b[i * 2], w[i]);
    return b;
}

int readChunkName(TStream& s, uint32_t n, uint32_t headerVersion, std::string& utf8)
{
    std::u16string w;
    const int rc = headerVersion > 1 ? zbFile::readChunkWideString(s, n, w) : zbFile::readChunkAnsiString(s, n, w);
    if (rc != ZE_OK) return rc;
    // Cuts the name at the first NUL; find returns npos when there is none, so min keeps the whole
    // string.
    w.resize(std::min(w.size(), w.find(char16_t(0))));
    utf8 = zbFile::utf16ToUtf8(w);
    return ZE_OK;
}

// ---- paper header ----

int writePaperHeader(TStream& s, const TPaper& paper, uint32_t sections)
{
    // The header is zero-filled, so the fields of a section that is not written stay 0. The length
    // at offset 4 excludes the 8-byte tag and length.
    uint8_t h[kPaperHeaderBytes] = {};
    std::memcpy(h, kTagPaper, 4);
    put32(h + 4, kPaperHeaderBytes - 8);
    put32(h + 8, uint32_t(paper.m_paperSize.x));
    put32(h + 12, uint32_t(paper.m_paperSize.y));
    put32(h + 16, kHeaderVersion);
    put16(h + 20, 5);
    put16(h + 22, 5);
    // The low four bits repeat the requested sections, and loadZBI reads them back to size its
    // progress bar.
    uint32_t flags = sections & 0x0F;
    if (!paper.bVisCanvasCol) flags |= kFlagCanvasHidden;
    if (paper.bVisBGPat) flags |= kFlagBGPattern;
    // Layer and mask fields are filled only for sections that are included, with a flag saying so;
    // loadZBI takes the totals only when that flag is set.
    if (sections & kSecLayers) {
        flags |= kFlagLayerFields;
        put16(h + 32, uint32_t(paper.layerMngr->curIndex));
        put16(h + 40, uint32_t(paper.getLayerCount()));
        put16(h + 42, uint32_t(paper.layerMngr->totalNum));
    }
    if (sections & kSecMasks) {
        flags |= kFlagMaskFields;
        if (paper.bVisMask) flags |= kFlagVisMask;
        if (paper.bEnbMask) flags |= kFlagEnbMask;
        put16(h + 34, uint32_t(paper.maskMngr->curIndex));
        put16(h + 44, uint32_t(paper.maskMngr->getMaskCount()));
        put16(h + 46, uint32_t(paper.maskMngr->totalNum));
    }
    put32(h + 24, flags);
    put32(h + 28, paper.m_canvascolor);
    put16(h + 36, uint32_t(paper.m_paperDPI));
    return s.WriteBuffer(h, sizeof h) ? ZE_OK : ZE_WRITE;
}

int readPaperHeader(TStream& s, SPaperHeader& ph)
{
    uint8_t h[kPaperHeaderBytes];
    if (!s.ReadBuffer(h, sizeof h)) return ZE_READ;
    // Checks the tag and that the stored length matches the header size.
    if (const int rc = zbFile::checkChunkHeader(h, kTagPaper, kPaperHeaderBytes - 8); rc != ZE_OK) return rc;
    ph.width = int32_t(get32(h + 8));
    ph.height = int32_t(get32(h + 12));
    ph.version = get32(h + 16);
    if (ph.version > kHeaderVersion) return ZE_VERSION;
    // Sides must lie in 1..kMaxPaperSide. The indices and counts are read as signed 16-bit values
    // and are checked later by loadZBI.
    if (ph.width < 1 || ph.width > kMaxPaperSide || ph.height < 1 || ph.height > kMaxPaperSide) return ZE_PAPER_SIZE;
    ph.flags = get32(h + 24);
    ph.canvasColor = get32(h + 28);
    ph.activeLayer = int16_t(get16(h + 32));
    ph.activeMask = int16_t(get16(h + 34));
    ph.dpi = uint16_t(get16(h + 36));
    ph.layerCount = int16_t(get16(h + 40));
    ph.layerTotal = int16_t(get16(h + 42));
    ph.maskCount = int16_t(get16(h + 44));
    ph.maskTotal = int16_t(get16(h + 46));
    return ZE_OK;
}

// ---- layers ----

std::vector<uint8_t> layerChunkBytes(const CLayerData& ld, uint16_t extraFlags)
{
    // Builds the whole layer chunk in memory: the 8-byte head, a record of kRecordBytes, then the
    // padded name. The chunk length excludes the 8 head bytes.
    uint16_t nameLength = 0;
    const std::vector<uint8_t> name = chunkNameBytes(ld.title, nameLength);
    std::vector<uint8_t> b(8 + kRecordBytes + name.size(), 0);
    std::memcpy(b.data(), kTagLayer, 4);
    put32(&b[4], uint32_t(kRecordBytes + name.size()));
    uint8_t* h = &b[8];
    // kOlyFlagDitherValid is always set, which tells readLayerChunk to take the dither fields.
    uint16_t flags = kOlyFlagDitherValid | extraFlags;
    if (ld.visible) flags |= kOlyFlagVisible;
    if (ld.maskProtected) flags |= kOlyFlagProtected;
    if (ld.ditherEnable) flags |= kOlyFlagDither;
    put32(h + 0, uint32_t(ld.index));
    put16(h + 4, flags);
    h[6] = uint8_t(ld.mode);
    h[7] = ld.trans;
    // Without an image the geometry and initial colour fields stay zero.
    if (const CBlockVMTC* img = ld.imageTC) {
        put32(h + 8, uint32_t(img->unitSize.x));
        put32(h + 12, uint32_t(img->unitSize.y));
        put32(h + 16, uint32_t(img->repSize.x));
        put32(h + 20, uint32_t(img->repSize.y));
        put32(h + 24, uint32_t(img->imageSize.x));
        put32(h + 28, uint32_t(img->imageSize.y));
        put32(h + 48, img->initColor.all);
    }
    put32(h + 32, uint32_t(ld.viewPos.x));
    put32(h + 36, uint32_t(ld.viewPos.y));
    put32(h + 40, uint32_t(ld.viewSize.x));
    put32(h + 44, uint32_t(ld.viewSize.y));
    put16(h + 52, nameLength);
    // Offset 54 holds the record version: 0 for modes up to LM_STD, 1 beyond that. readRecordChunk
    // refuses values above the caller's maximum.
    put16(h + 54, ld.mode <= LM_STD ? 0 : 1);
    h[56] = ld.dither;
    h[57] = uint8_t(ld.groupLevel);
    h[58] = ld.underLyrClip ? 1 : 0;
    put32(h + 60, ld.dizRand.val);
    std::memcpy(&b[8 + kRecordBytes], name.data(), name.size());
    return b;
}

int writeRollingBack(TStream& s, const std::function<int()>& write)
{
    // On an error code or a std::exception the start position is handed to zbFile::rollback. The
    // code is passed through, and an exception becomes ZE_EXCEPTION.
    const int64_t start = s.Position();
    int rc;
    try {
        rc = write();
    } catch (const std::exception&) {
        rc = ZE_EXCEPTION;
    }
    if (rc != ZE_OK) zbFile::rollback(s, start);
    return rc;
}

int saveLayerChunk(TStream& s, CLayerData& ld)
{
    return writeRollingBack(s, [&] {
        // The header and block image are written inside one rolled-back unit, so a failed image
        // write takes the header back as well.
        if (!ld.imageTC || ld.imageTC->unitSize.x != kLayerUnit) return int(ZE_BLOCK_SIZE);
        const std::vector<uint8_t> b = layerChunkBytes(ld);
        if (!s.WriteBuffer(b.data(), int64_t(b.size()))) return int(ZE_WRITE);
        return blockRun::writeBlockImage(s, *ld.imageTC);
    });
}

int readRecordChunk(TStream& s, const SReadCtx& ctx, uint32_t len, uint32_t maxVersion, uint8_t (&h)[kRecordBytes],
                    std::string& title)
{
    // The length is checked against the record size and the section end before anything is read.
    // The remaining len - kRecordBytes bytes are the name; for example, len = kRecordBytes + 8
    // leaves 8 name bytes.
    if (len < kRecordBytes) return ZE_LENGTH;
    if (int64_t(len) > ctx.end - s.Position()) return ZE_PAST_END;
    if (!s.ReadBuffer(h, kRecordBytes)) return ZE_READ;
    if (get16(h + 54) > maxVersion) return ZE_VERSION;
    return readChunkName(s, len - kRecordBytes, ctx.headerVersion, title);
}

int readLayerChunk(TStream& s, const SReadCtx& ctx, TPaper& paper, uint32_t len)
{
    try {
        uint8_t h[kRecordBytes];
        std::string title;
        if (const int rc = readRecordChunk(s, ctx, len, 1, h, title); rc != ZE_OK) return rc;
        const uint16_t flags = uint16_t(get16(h + 4));
        // The unit must be 32 in both directions, the only size saveLayerChunk writes.
        if (get32(h + 8) != uint32_t(kLayerUnit) || get32(h + 12) != uint32_t(kLayerUnit)) return ZE_BLOCK_SIZE;
        const int32_t w = int32_t(get32(h + 24)), hgt = int32_t(get32(h + 28));
        // Refused here, before the paper would warn of its own.
        if (!TPaper::isPaperSizeValid(w, hgt) || h[6] >= LM_MAX_NUM) return ZE_LAYER_CREATE;
        progressOr(ctx.progress).setMsg2(formatMsg(zbStr::S_ZBI_LOADING_ITEM, title.c_str()));

        const int32_t count = paper.getLayerCount();
        int32_t idx = int32_t(get32(h + 0));
        // An index outside 0..count appends the layer at the end; for example, 7 with three layers
        // gives 3.
        if (idx < 0 || idx > count) idx = count;
        const int32_t n = paper.CreateLayer(idx, w, hgt, h[6], h[7], (flags & kOlyFlagVisible) != 0);
        if (n < 0) return ZE_LAYER_CREATE;
        CLayerData* ld = paper.getLayerData(n);
        ld->title = title;
        ld->viewPos = TPoint{int32_t(get32(h + 32)), int32_t(get32(h + 36))};
        // The view size is clamped into the image, with a negative value becoming 0, and
        // checkViewPos then corrects the position.
        ld->viewSize = sSize{std::clamp(int32_t(get32(h + 40)), 0, w), std::clamp(int32_t(get32(h + 44)), 0, hgt)};
        ld->checkViewPos(true);
        ld->maskProtected = (flags & kOlyFlagProtected) != 0;
        // Without the valid flag the stored dither fields are not read, and the layer keeps what
        // CreateLayer gave it.
        if (flags & kOlyFlagDitherValid) {
            ld->ditherEnable = (flags & kOlyFlagDither) != 0;
            ld->dither = h[56];
            ld->setDitherState(get32(h + 60));
        }
        ld->setGroupLevel(h[57]);
        ld->ChangeUnderLyrClip(h[58] != 0);
        // The initial colour is set before the runs are read into the image.
        ld->imageTC->initColor.all = get32(h + 48);

        // A layer whose runs fail keeps the blocks read before the failure:
        // a damaged file opens with what could be read.
        const int rc = blockRun::readBlockRuns(s, ctx.end, *ld->imageTC, int32_t(get32(h + 16)),
                                               int32_t(get32(h + 20)));
        // These run even when the runs failed, and rc is then returned so that readChunks warns
        // and skips to the chunk end.
        ld->imageTC->shrinkMemory();
        ld->imageTC->setupTraceRect();
        ld->resizePreview();
        ld->updatePreview();
        progressOr(ctx.progress).incStep(1);
        return rc;
    } catch (const std::exception&) {
        return ZE_EXCEPTION;
    }
}

// ---- the whole file ----

int32_t saveEach(int32_t count, progDlg::TProgressDlg* progress, int kindId,
                 const std::function<const std::string&(int32_t)>& titleOf, const std::function<int(int32_t)>& save)
{
    // Saves the items in order and counts the successes. A failure is shown at once with its kind,
    // title and code, and the loop goes on; progress steps once per item either way.
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
        const std::string& title = titleOf(i);
        progressOr(progress).setMsg2(formatMsg(zbStr::S_ZBI_SAVING_ITEM, title.c_str()));
        const int rc = save(i);
        if (rc == ZE_OK)
            ++written;
        else
            zbConfig::showWarning(formatMsg(zbStr::S_ZBI_ITEM_SAVE_FAILED, zbRes::loadStr(kindId), title.c_str(), rc));
        progressOr(progress).incStep(1);
    }
    return written;
}

namespace {

int saveLayers(TStream& s, TPaper& paper, progDlg::TProgressDlg* progress)
{
    return saveEach(
        paper.getLayerCount(), progress, zbStr::S_ZBI_LAYER,
        [&](int32_t i) -> const std::string& { return paper.getLayerData(i)->title; },
        [&](int32_t i) { return saveLayerChunk(s, *paper.getLayerData(i)); });
}

}  // namespace

bool writeZBI(TStream& s, TPaper& paper, uint32_t sections, const std::string& displayName)
{
    // One step for the thumbnail, one per layer, and one per mask only when a mask manager holding
    // masks exists.
    int32_t steps = 0;
    if (sections & kSecThumbnail) steps += 1;
    if (sections & kSecLayers) steps += paper.getLayerCount();
    if ((sections & kSecMasks) && paper.maskMngr && paper.maskMngr->hasMask())
        steps += paper.maskMngr->getMaskCount();
    auto progress = progDlg::openProgressDlg(
        steps, formatMsg(zbStr::S_ZBI_SAVING, zbRes::loadStr(zbStr::S_ZBI_IMAGE), displayName.c_str()), "");
    // Without a mask manager the masks section is dropped before the header, so its flags and
    // fields are not written.
    if (!paper.maskMngr) sections &= ~kSecMasks;
    if (writePaperHeader(s, paper, sections) != ZE_OK) return false;
    bool result = true;
    if (sections & kSecThumbnail) {
        progress->setMsg2(formatMsg(zbStr::S_ZBI_SAVING_ITEM, zbRes::loadStr(zbStr::S_ZBI_THUMBNAIL)));
        result = SaveThumbnail(s, paper, true) == ZE_OK;
        progress->incStep(1);
    }
    // Each section overwrites result, so the last section written decides the answer. A layer or
    // mask section counts as success when at least one item was saved; for example, 2 of 3 layers
    // saved is still success.
    if (sections & kSecLayers) result = saveLayers(s, paper, progress.get()) > 0;
    if (sections & kSecMasks) result = SaveMasks(s, paper, progress.get()) > 0;
    if (sections & kSecEvents) {
        // Event progress restarts with one step per data segment, or with one step when there is
        // no event manager.
        progress->reset(paper.eventMngr ? int32_t(paper.eventMngr->getDataSegCount()) : 1, 0);
        progress->setMsg2(formatMsg(zbStr::S_ZBI_SAVING_ITEM, zbRes::loadStr(zbStr::S_ZBI_EVENT_DATA)));
        result = eventFile::SaveEventSection(s, paper, progress.get()) == ZE_OK;
    }
    return result;
}

bool saveZBI(const std::string& fileName, TPaper& paper, uint32_t sections)
{
    auto f = vclUtil::tryCreateFileStream(fileName, fmCreate | fmShareExclusive);
    if (!f) return false;
    const bool ok = writeZBI(*f, paper, sections, baseName(fileName));
    // A section that failed has been cut back and reported; a failed write
    // anywhere keeps the old file.
    return f->Commit() && ok;
}

namespace {

void warn(const SReadCtx& ctx, const std::string& text)
{
    // With a warnings list the text is collected for one box at the end; otherwise it is shown at
    // once.
    if (ctx.warnings)
        ctx.warnings->push_back(text);
    else
        zbConfig::showWarning(text);
}

}  // namespace

int readChunks(TStream& s, const SReadCtx& ctx, TPaper& paper)
{
    int code = ZE_OK;
    int unknown = 0;
    char lastTag[5] = {};
    bool shortHead = false;
    // Each known tag goes to its reader. On any code other than ZE_OK the stream jumps to start +
    // 8 + len, so a bad chunk is skipped instead of ending the load; a jump past the end or a
    // failed seek stops the loop.
    while (s.Position() < ctx.end) {
        const int64_t start = s.Position();
        uint8_t head[8];
        // Fewer than 8 bytes left ends the loop with ZE_READ, and the unknown-tag summary is then
        // not shown.
        if (ctx.end - start < 8 || !s.ReadBuffer(head, 8)) {
            code = ZE_READ;
            shortHead = true;
            break;
        }
        const uint32_t len = get32(head + 4);
        if (tagIs(head, "LLYR")) {
            code = readLayerChunk(s, ctx, paper, len);
            if (code != ZE_OK)
                warn(ctx, formatMsg(zbStr::S_ZBI_ITEM_LOAD_FAILED, zbRes::loadStr(zbStr::S_ZBI_LAYER), code));
        } else if (tagIs(head, "LMSK")) {
            code = ReadMaskChunk(s, ctx, paper, len);
            if (code != ZE_OK)
                warn(ctx, formatMsg(zbStr::S_ZBI_ITEM_LOAD_FAILED, zbRes::loadStr(zbStr::S_ZBI_MASK), code));
        } else if (tagIs(head, "LEVP") || tagIs(head, "LEVS")) {
            progressOr(ctx.progress).setMsg2(formatMsg(zbStr::S_ZBI_LOADING_ITEM, zbRes::loadStr(zbStr::S_ZBI_EVENT_DATA)));
            // The event reader starts at the chunk head and reads up to ctx.end. A failure drops
            // whatever events were loaded.
            s.SetPosition(start);
            code = eventFile::LoadEventSection(s, ctx.end, paper, ctx.progress);
            if (code == ZE_OK) {
                eventFile::continueEventRecording(paper, true);
            } else {
                warn(ctx, zbRes::loadString(zbStr::S_ZBI_EVENT_LOAD_FAILED));
                eventFile::dropEvents(paper);
            }
        } else if (tagIs(head, "LTNL")) {
            // A thumbnail is not read but skipped by its length, and ZE_THUMBNAIL is never counted
            // as a failure.
            code = ZE_THUMBNAIL;
        } else if (tagIs(head, "LBIM") || tagIs(head, "LBMK") || tagIs(head, "LBEV")) {
            code = ZE_OUTSIDE_SECTION;
        } else {
            code = ZE_TAG;
            ++unknown;
            std::memcpy(lastTag, head, 4);
        }
        // Only the first failure is stored.
        if (code != ZE_OK && code != ZE_THUMBNAIL && ctx.firstFailure && *ctx.firstFailure == ZE_OK)
            *ctx.firstFailure = code;
        if (code != ZE_OK) {
            const int64_t next = start + 8 + int64_t(len);
            if (next > ctx.end) {
                code = ZE_PAST_END;
                break;
            }
            if (!s.SetPosition(next)) {
                code = ZE_SEEK;
                break;
            }
        }
    }
    if (!shortHead && unknown) {
        // Non-printable tag bytes become '?' before the tag goes into the message; the fifth byte
        // stays NUL and ends the string.
        for (char& c : lastTag)
            if (c && (c < 0x20 || c > 0x7E)) c = '?';
        warn(ctx, formatMsg(zbStr::S_ZBI_UNKNOWN_CHUNKS, unknown, lastTag));
    }
    return code;
}

int loadZBI(const std::string& fileName, TPaper& paper, int* chunkCode)
{
    // Cleared first, so an early return leaves no stale chunk code.
    if (chunkCode) *chunkCode = ZE_OK;
    std::unique_ptr<TFileStream> f;
    if (const int rc = penFile::openSetFile(fileName, f); rc != ZE_OK) return rc;
    try {
        SPaperHeader ph;
        if (const int rc = readPaperHeader(*f, ph); rc != ZE_OK) return rc;
        int32_t steps = 0;
        // Progress is sized from the header's counts, with negative counts treated as zero.
        if (ph.flags & kSecLayers) steps += std::max<int32_t>(ph.layerCount, 0);
        if (ph.flags & kSecMasks) steps += std::max<int32_t>(ph.maskCount, 0);
        auto progress = progDlg::openProgressDlg(
            steps, formatMsg(zbStr::S_ZBI_LOADING, zbRes::loadStr(zbStr::S_ZBI_IMAGE), baseName(fileName).c_str()),
            "");
        TFlowImage* flow = paper.m_ownerDW ? paper.m_ownerDW->flowImage() : nullptr;
        if (!paper.EventEditCreate(fileName, flow, ph.width, ph.height, ph.dpi, (ph.flags & kFlagCanvasHidden) != 0,
                                   true))
            return ZE_EXCEPTION;
        paper.bVisBGPat = (ph.flags & kFlagBGPattern) != 0;
        // Any layers and masks already in the paper are deleted, so only the file's items remain.
        paper.layerMngr->deleteAll();
        // The view is composed once, when everything is read.
        paper.m_canvascolor = ph.canvasColor & 0xFFFFFFu;
        if (paper.maskMngr) paper.maskMngr->deleteAll();

        SReadCtx ctx;
        ctx.headerVersion = ph.version;
        ctx.end = f->Size();
        ctx.progress = progress.get();
        // The loop answers its last chunk's code; the document's answer is the
        // first failure it met.
        int firstFailure = ZE_OK;
        ctx.firstFailure = &firstFailure;
        // Every warning of the chunks goes to the user in one box at the end.
        std::vector<std::string> warnings;
        ctx.warnings = &warnings;
        // readChunks returns the code of its last chunk, and a non-OK value is added to the
        // warnings.
        const int loop = readChunks(*f, ctx, paper);
        if (loop != ZE_OK) {
            warnings.push_back(formatMsg(zbStr::S_ZBI_LOAD_ERROR, loop));
            // A loop that ends on a thumbnail skip is still listed among the warnings but is not
            // taken as the failure.
            if (loop != ZE_THUMBNAIL && firstFailure == ZE_OK) firstFailure = loop;
        }
        if (chunkCode) *chunkCode = firstFailure;

        // Totals come from the header only when it flagged those fields as written.
        if (ph.flags & kFlagLayerFields) paper.layerMngr->totalNum = ph.layerTotal;
        if (paper.maskMngr && (ph.flags & kFlagMaskFields)) paper.maskMngr->totalNum = ph.maskTotal;
        // A file with no readable layer still opens with one standard layer.
        if (paper.getLayerCount() == 0) paper.CreateLayer(0, LM_STD, 255, true);
        if (paper.maskMngr) {
            if (paper.maskMngr->getMaskCount() == 0) {
                // With no mask read, the total is reset and one mask is inserted at index 0 and
                // made current.
                paper.maskMngr->resetTotalNum(0);
                paper.maskMngr->insertMask(0);
                paper.maskMngr->setCurIndex(0);
            } else {
                // An active mask index that chkIndex refuses falls back to 0.
                const int32_t m = paper.maskMngr->chkIndex(ph.activeMask) ? ph.activeMask : 0;
                paper.maskMngr->setCurIndex(m);
                paper.maskMngr->createAnts(paper.m_paperSize, m);
                if (ph.flags & kFlagVisMask) paper.eventMaskVisible(true, false);
                if (ph.flags & kFlagEnbMask) paper.eventMaskEnable(true, false);
            }
        }
        // An invalid active layer falls back to MaxLayer.
        const int32_t active = paper.isIndexValid(ph.activeLayer) ? ph.activeLayer : paper.MaxLayer();
        paper.EventLayerActive(flow, active);
        paper.UpdateVRAM(true, true);
        // Recording begins only after the paper is fully rebuilt and composed.
        paper.eventBeginRecording();
        if (!warnings.empty()) {
            std::string text;
            // The warnings are joined with newlines, without a leading one.
            for (const std::string& w : warnings) text += (text.empty() ? "" : "\n") + w;
            zbConfig::showWarning(text);
        }
        // A damaged file opens with what could be read: the answer is the header's.
        return ZE_OK;
    } catch (const std::exception&) {
        return ZE_EXCEPTION;
    }
}

}  // namespace zbiFile
