/*
 * Reads and writes the recorded event stream as one section of a file, in either of two layouts.
 * The writers fill a header with the paper size, version, flags, unit count and byte length, then
 * follow it with packed per-segment blocks (form A) or the raw stream plus padding (form B). The
 * readers find the section head, skipping one leading LTNL chunk, and pick a reader by its tag.
 * Each reader checks the stated sizes against the file end and the manager's limits before it
 * allocates anything. The file-level calls open the file, drive a progress dialog and turn
 * exceptions into ZE_EXCEPTION. SaveEventFile closes the stream with the end packet while it
 * writes and takes that packet off again afterwards.
 */
#include "recording/event_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "brush/pen_file.h"
#include "document/paper.h"
#include "document/progress_dlg.h"
#include "platform/cursor.h"
#include "platform/zb_config.h"
#include "raster/file_stream.h"
#include "raster/vcl_util.h"
#include "recording/block_run_chunk.h"
#include "recording/chunk_file.h"
#include "recording/image_file.h"
#include "recording/imaging/map_dd.h"
#include "recording/mask_image_chunks.h"
#include "recording/zbi_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace eventFile {

using namespace zbiFile;
using zbFile::get16;
using zbFile::get32;
using zbFile::put16;
using zbFile::put32;

namespace {

// Four-byte chunk tags, compared with memcmp and never treated as strings.
constexpr char kTagSection[4] = {'L', 'E', 'V', 'P'};
constexpr char kTagSequence[4] = {'L', 'E', 'V', 'S'};
constexpr char kTagBlock[4] = {'L', 'B', 'E', 'V'};

// A manager counts as ready only when it exists and isInitOK holds, that is when its unit length
// is nonzero, so a null pointer gives EF_NO_MANAGER.
bool managerReady(const CEventMngr* em) { return em && em->isInitOK(); }
bool managerReady(const TPaper& paper) { return managerReady(paper.eventMngr.get()); }


// ---- form A ----

int WriteEventBlocks(TStream& s, CEventMngr& em, progDlg::TProgressDlg& progress)
{
    // Only closed units are written: bytes past topEventPos, such as an open unit, are left out.
    const uint32_t total = em.topEventPos;
    if (total == 0 || em.getDataSegCount() == 0) return EF_NOTHING;
    std::vector<uint8_t> buf;
    // One segment's worth of scratch; every block reads at most unitLen bytes into it.
    try {
        buf.resize(em.unitLen);
    } catch (const std::bad_alloc&) {
        return ZE_MEMORY;
    }
    blockRun::SPackBuf pack;
    static const uint8_t zeros[4] = {};
    // Blocks follow segment size: with unitLen 65536 and total 150000 they hold 65536, 65536 and
    // 18928 bytes.
    for (uint32_t pos = 0; pos < total;) {
        const uint32_t n = std::min(em.unitLen, total - pos);
        if (em.readDataEx(pos, buf.data(), n) != n) return EF_SEGMENT_READ;
        // A zero packed size counts as failure and is reported as a memory error.
        const size_t packed = gdll::compressToMemory(buf.data(), n, pack.p, pack.size);
        if (!packed) return ZE_MEMORY;
        // Pads the payload to a multiple of four: 10 packed bytes get 2 zero bytes, 12 get none.
        const size_t pad = (4 - packed % 4) % 4;
        uint8_t h[kBlockHeadBytes] = {};
        std::memcpy(h, kTagBlock, 4);
        // The length field counts the header after its first 8 bytes plus payload and pad, so a
        // reader can skip the whole chunk; header bytes 20 to 27 stay zero.
        put32(h + 4, uint32_t(kBlockHeadBytes - 8 + packed + pad));
        put32(h + 8, pos);
        put32(h + 12, n);
        put32(h + 16, uint32_t(packed));
        if (!s.WriteBuffer(h, sizeof h) || !s.WriteBuffer(pack.p, int64_t(packed)) ||
            !s.WriteBuffer(zeros, int64_t(pad)))
            return ZE_WRITE;
        pos += n;
        progress.incStep(1);
    }
    return ZE_OK;
}

// One LBEV chunk appended to the stream; want: the bytes still stated.
int ReadEventBlock(TStream& s, int64_t end, CEventMngr& em, uint32_t want, uint32_t& got)
{
    // Cleared first so that every failure reports no bytes appended.
    got = 0;
    uint8_t h[kBlockHeadBytes];
    if (end - s.Position() < int64_t(kBlockHeadBytes) || !s.ReadBuffer(h, sizeof h)) return ZE_READ;
    if (std::memcmp(h, kTagBlock, 4) != 0) return ZE_TAG;
    const uint32_t len = get32(h + 4);
    const uint32_t n = get32(h + 12);
    const uint32_t packed = get32(h + 16);
    // The length must cover the rest of the header, and the packed size must fit inside what
    // follows it.
    if (len < kBlockHeadBytes - 8 || packed > len - (kBlockHeadBytes - 8)) return ZE_LENGTH;
    if (n == 0 || n > em.unitLen) return EF_SEGMENT_LEN;
    // A block may not hold more than the section still states, so the appended total never passes
    // the section's byte count.
    if (n > want) return EF_SHORT_APPEND;
    // The payload plus its pad, read whole so that the stream ends up at the next chunk.
    const uint32_t rest = len - (kBlockHeadBytes - 8);
    if (int64_t(rest) > end - s.Position()) return ZE_READ;
    std::vector<uint8_t> data, out;
    try {
        data.resize(rest);
        out.resize(n);
    } catch (const std::bad_alloc&) {
        return ZE_MEMORY;
    }
    if (!s.ReadBuffer(data.data(), rest)) return ZE_READ;
    // Damaged data is refused rather than appended as zeros.
    if (!gdll::decompressToMemory(data.data(), packed, out.data(), n)) return ZE_READ;
    // Appends at the manager's current end; the position stored at offset 8 is not read, so blocks
    // land in file order.
    if (em.writeDataEx(out.data(), int32_t(n)) != n) return EF_SHORT_APPEND;
    got = n;
    return ZE_OK;
}

// Reads a form A section: the LEVP head, then LBEV blocks until the stated byte count has been
// appended.
int ReadEventPackets(TStream& s, int64_t end, CEventMngr* manager, progDlg::TProgressDlg& progress)
{
    uint8_t h[kSectionHeadBytes];
    if (end - s.Position() < int64_t(kSectionHeadBytes) || !s.ReadBuffer(h, sizeof h)) return ZE_READ;
    if (const int rc = zbFile::checkChunkHeader(h, kTagSection, kSectionHeadBytes - 8); rc != ZE_OK) return rc;
    const uint32_t version = get16(h + 16);
    const uint16_t flags = uint16_t(get16(h + 18));
    const uint32_t units = get32(h + 24);
    const uint32_t bytes = get32(h + 28);
    // Newer streams are refused before the manager is touched.
    if (version > kStreamVersion) return ZE_VERSION;
    if (!managerReady(manager)) return EF_NO_MANAGER;
    CEventMngr& em = *manager;
    if (get32(h + 40) == 0) return EF_NOTHING;
    // The block size must equal this manager's segment size, or blocks would not fit the segment
    // checks in ReadEventBlock.
    if (get32(h + 44) != em.unitLen) return EF_SEGMENT_LEN;
    // The stated stream must fit the manager (and could never come from
    // fewer bytes of file than it has chunks).
    if (bytes > em.getMaxLength()) return EF_SHORT_APPEND;
    // Called before the first append; a false result is reported as a missing manager.
    if (!em.restart()) return EF_NO_MANAGER;
    // Progress counts the stated blocks, clamped to INT32_MAX.
    progress.reset(int32_t(std::min<uint32_t>(get32(h + 40), INT32_MAX)), 0);
    uint32_t appended = 0;
    int rc = ZE_OK;
    while (appended < bytes) {
        const int64_t at = s.Position();
        uint32_t got = 0;
        rc = ReadEventBlock(s, end, em, bytes - appended, got);
        if (rc != ZE_OK) {
            // A failed block puts the stream back at that chunk's start; bytes already appended
            // stay in the manager.
            s.SetPosition(at);
            break;
        }
        appended += got;
        progress.incStep(1);
    }
    // Version and flags are taken only from a section read in full.
    if (rc == ZE_OK) {
        em.fileVersion = uint8_t(version);
        em.fileExtFlags = flags;
    }
    // Even a partial read sets the play position, up to the appended byte count.
    if (appended > 0) em.setupPlayPos(appended, units);
    return rc;
}

// ---- form B ----

int ReadEventSequence(TStream& s, int64_t end, CEventMngr* manager)
{
    // Reads a form B section: one LEVS chunk whose payload is loaded into the manager unpacked.
    const int64_t start = s.Position();
    uint8_t h[kSequenceHeadBytes];
    if (end - start < int64_t(kSequenceHeadBytes) || !s.ReadBuffer(h, sizeof h)) return ZE_READ;
    if (zbFile::checkChunkTag(h, kTagSequence) != ZE_OK) return ZE_TAG;
    const uint32_t len = get32(h + 4);
    const uint32_t version = get16(h + 16);
    const uint32_t units = get32(h + 24);
    const uint32_t bytes = get32(h + 28);
    if (version > kStreamVersion) return ZE_VERSION;
    // Form B carries no flags; a nonzero value is refused.
    if (get16(h + 18) != 0) return EF_FORM_B_FLAGS;
    // Summed in 64 bits so a huge byte count cannot wrap and pass the check.
    if (uint64_t(len) < uint64_t(kSequenceHeadBytes - 8) + bytes) return ZE_LENGTH;
    if (!managerReady(manager)) return EF_NO_MANAGER;
    CEventMngr& em = *manager;
    if (int64_t(len) > end - start - 8 || bytes > em.getMaxLength() || bytes > uint32_t(INT32_MAX))
        return EF_SHORT_LOAD;
    // A short load counts as failure; no partial stream is reported as success here.
    if (em.loadData(s, int32_t(bytes), int32_t(units)) != bytes) return EF_SHORT_LOAD;
    em.fileVersion = uint8_t(version);
    em.fileExtFlags = 0;
    // Seeks by the chunk length so that the pad after the data is skipped as well.
    return s.SetPosition(start + 8 + int64_t(len)) ? ZE_OK : ZE_SEEK;
}

// Reads the section head (one leading thumbnail chunk skipped); the stream
// stands at the section's start afterwards. 9, 11, 16.
int seekSectionHead(TStream& s, int64_t end, uint8_t (&h)[kSequenceHeadBytes])
{
    // On success h holds the first kSequenceHeadBytes of the section, enough for its tag and paper
    // size.
    int64_t start = s.Position();
    if (end - start < int64_t(sizeof h) || !s.ReadBuffer(h, sizeof h)) return ZE_READ;
    if (std::memcmp(h, "LTNL", 4) == 0) {
        // Skips the thumbnail chunk by its stated length plus its 8-byte tag and length fields.
        start += 8 + int64_t(get32(h + 4));
        if (start > end || !s.SetPosition(start)) return ZE_PAST_END;
        if (end - start < int64_t(sizeof h) || !s.ReadBuffer(h, sizeof h)) return ZE_READ;
    }
    if (std::memcmp(h, kTagSection, 4) != 0 && std::memcmp(h, kTagSequence, 4) != 0) return ZE_TAG;
    // Back at the section start, so the chosen reader reads the head again itself.
    s.SetPosition(start);
    return ZE_OK;
}

int openRead(const std::string& fileName, std::unique_ptr<TFileStream>& f) { return penFile::openSetFile(fileName, f); }

}  // namespace

// Writes the form A head, then the blocks through WriteEventBlocks.
int writeEventPackets(TStream& s, TPaper& paper, int32_t version, int32_t flags, progDlg::TProgressDlg* progress)
{
    if (!managerReady(paper)) return EF_NO_MANAGER;
    CEventMngr& em = *paper.eventMngr;
    if (em.topEventPos == 0) return EF_NOTHING;
    uint8_t h[kSectionHeadBytes] = {};
    std::memcpy(h, kTagSection, 4);
    put32(h + 4, kSectionHeadBytes - 8);
    put32(h + 8, uint32_t(paper.m_paperSize.x));
    put32(h + 12, uint32_t(paper.m_paperSize.y));
    // An out-of-range version falls back to the current one: -1 gives 0x31, while 0x20 is written
    // as is.
    put16(h + 16, version >= 0 && version <= int32_t(kStreamVersion) ? uint32_t(version) : kStreamVersion);
    put16(h + 18, flags == -1 ? 0 : uint32_t(flags) & 0xFFFF);
    put16(h + 20, 5);
    put16(h + 22, 5);
    put32(h + 24, em.eventCnt);
    put32(h + 28, em.topEventPos);
    // Rounds the block count up: topEventPos 150000 with unitLen 65536 states 3 blocks, matching
    // the loop in WriteEventBlocks.
    put32(h + 40, uint32_t((uint64_t(em.topEventPos) + em.unitLen - 1) / em.unitLen));
    // A reader refuses the section unless its manager has this same unit length.
    put32(h + 44, em.unitLen);
    if (!s.WriteBuffer(h, sizeof h)) return ZE_WRITE;
    return WriteEventBlocks(s, em, progressOr(progress));
}

// Writes form B; unlike form A, an empty stream still gives a head with no data rather than
// EF_NOTHING.
int WriteEventSequence(TStream& s, TPaper& paper)
{
    if (!managerReady(paper)) return EF_NO_MANAGER;
    const CEventMngr& em = *paper.eventMngr;
    const uint32_t bytes = em.topEventPos;
    const uint32_t pad = (4 - bytes % 4) % 4;
    uint8_t h[kSequenceHeadBytes] = {};
    std::memcpy(h, kTagSequence, 4);
    // Length counts header tail, data and pad, which ReadEventSequence uses to seek past the
    // chunk.
    put32(h + 4, kSequenceHeadBytes - 8 + bytes + pad);
    put32(h + 8, uint32_t(paper.m_paperSize.x));
    put32(h + 12, uint32_t(paper.m_paperSize.y));
    // Only the low byte of the version is set; the high byte stays zero from the initializer.
    h[16] = uint8_t(kStreamVersion);
    put16(h + 20, 5);
    put16(h + 22, 5);
    put32(h + 24, em.eventCnt);
    put32(h + 28, bytes);
    if (!s.WriteBuffer(h, sizeof h)) return ZE_WRITE;
    if (bytes && em.saveData(s, 0, int32_t(bytes)) != bytes) return ZE_WRITE;
    static const uint8_t zeros[4] = {};
    return s.WriteBuffer(zeros, pad) ? ZE_OK : ZE_WRITE;
}

int SaveEventSection(TStream& s, TPaper& paper, progDlg::TProgressDlg* progress)
{
    // Version and flags of -1 select the defaults.
    return writeRollingBack(s, [&] { return writeEventPackets(s, paper, -1, -1, progress); });
}

bool continueEventRecording(TPaper& paper, bool fromFile)
{
    if (!paper.eventMngr) return false;
    CEventMngr& m = *paper.eventMngr;
    // Only a played stream was scanned for the guard; a loaded one is asked here.
    if (fromFile) {
        // When the guard query fails, fileProtected keeps its earlier value; an empty stream is
        // not asked.
        bool guarded = true;
        if (m.curLength > 0 && m.setEventProtect(false, guarded)) m.fileProtected = guarded;
    }
    // A guarded stream stops recording without any message.
    if (m.fileProtected) {
        m.stopRecording();
        return false;
    }
    if (!m.startRecordingContinue(fromFile)) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_REPLAY_CONT_FAIL));
        m.stopRecording();
        return false;
    }
    return true;
}

void dropEvents(TPaper& paper)
{
    if (!paper.eventMngr) return;
    // The stream is cleared before recording is stopped.
    paper.eventMngr->restart();
    paper.eventMngr->stopRecording();
}

int ReadEventSection(TStream& s, int64_t end, CEventMngr* em, progDlg::TProgressDlg* progress)
{
    uint8_t h[kSequenceHeadBytes];
    if (const int rc = seekSectionHead(s, end, h); rc != ZE_OK) return rc;
    // The tag left in h by seekSectionHead chooses the reader; anything else was already refused
    // there.
    return std::memcmp(h, kTagSection, 4) == 0 ? ReadEventPackets(s, end, em, progressOr(progress))
                                               : ReadEventSequence(s, end, em);
}

int ReadEventSection(TStream& s, int64_t end, TPaper& paper, progDlg::TProgressDlg* progress)
{
    return ReadEventSection(s, end, paper.eventMngr.get(), progress);
}

int LoadEventSection(TStream& s, int64_t end, TPaper& paper, progDlg::TProgressDlg* progress)
{
    // On failure only the stream position goes back; bytes a form A read appended to the manager
    // stay.
    const int64_t start = s.Position();
    int rc;
    try {
        rc = ReadEventSection(s, end, paper, progress);
    } catch (const std::exception&) {
        rc = ZE_EXCEPTION;
    }
    if (rc != ZE_OK) s.SetPosition(start);
    return rc;
}

bool SaveEventFile(const std::string& fileName, TPaper& paper, bool thumbnail, bool formA, int32_t version,
                   int32_t flags)
{
    // Works only while recording, because the end packet is pushed onto a live stream.
    if (!paper.eventMngr || paper.eventMngr->curStatus != esRecording) return false;
    CEventMngr& em = *paper.eventMngr;
    paper.disposeRedo();
    // Closes the stream with the end unit, which moves the manager to esEnd.
    if (!em.pushEventFin()) return false;
    exUtils::setWaitCursor();
    bool ok = false;
    {
        // One progress step per block, plus one for the thumbnail.
        auto progress = progDlg::openProgressDlg(
            int32_t(em.getDataSegCount()) + (thumbnail ? 1 : 0),
            formatMsg(zbStr::S_ZBI_SAVING, zbRes::loadStr(zbStr::S_ZBI_EVENT), baseName(fileName).c_str()), "");
        // When the file cannot be created, ok stays false and the end packet is still removed
        // below.
        if (auto f = vclUtil::tryCreateFileStream(fileName, fmCreate | fmShareExclusive)) {
            try {
                int rc = ZE_OK;
                if (thumbnail) {
                    progress->setMsg2(formatMsg(zbStr::S_ZBI_SAVING_ITEM, zbRes::loadStr(zbStr::S_ZBI_THUMBNAIL)));
                    // Versions 16 and up ask SaveThumbnail for its newer form.
                    rc = SaveThumbnail(*f, paper, version >= 16);
                    progress->incStep(1);
                }
                progress->setMsg2(formatMsg(zbStr::S_ZBI_SAVING_ITEM, zbRes::loadStr(zbStr::S_ZBI_EVENT_DATA)));
                // A failed thumbnail skips the event data.
                if (rc == ZE_OK)
                    rc = formA ? writeEventPackets(*f, paper, version, flags, progress.get())
                               : WriteEventSequence(*f, paper);
                ok = rc == ZE_OK;
            } catch (const std::exception&) {
                ok = false;
            }
            // Commit decides the result; any failure discards the partly written file.
            if (ok)
                ok = f->Commit();
            else
                f->Discard();
        }
    }
    // The export never ends the recording.
    if (!em.removeEventFin()) zbConfig::showWarning(zbRes::loadString(zbStr::S_ZBI_EVENT_FIN_ALERT));
    return ok;
}

int LoadEventFile(const std::string& fileName, TPaper& paper) { return LoadEventFile(fileName, paper.eventMngr.get()); }

int LoadEventFile(const std::string& fileName, CEventMngr* em)
{
    std::unique_ptr<TFileStream> f;
    const int open = openRead(fileName, f);
    // A missing file is reported before the manager is checked; other open errors come after that
    // check.
    if (open == ZE_MISSING) return open;
    if (!managerReady(em)) return EF_NO_MANAGER;
    if (open != ZE_OK) return open;
    auto progress = progDlg::openProgressDlg(
        1, formatMsg(zbStr::S_ZBI_LOADING, zbRes::loadStr(zbStr::S_ZBI_EVENT), baseName(fileName).c_str()),
        formatMsg(zbStr::S_ZBI_LOADING_ITEM, zbRes::loadStr(zbStr::S_ZBI_EVENT_DATA)));
    try {
        // The whole file is read, so the section end is the file size.
        return ReadEventSection(*f, f->Size(), em, progress.get());
    } catch (const std::exception&) {
        return ZE_EXCEPTION;
    }
}

void installPlayFileLoader()
{
    // The player gets a loader that reads into the manager it passes in.
    CEventMngr::setPlayFileLoader([](CEventMngr& m, const std::string& path) { return LoadEventFile(path, &m); });
}

int ReadEventFileThumbnail(const std::string& fileName, std::unique_ptr<TMTC>& out, sSize* paperSize)
{
    // Emptied first, so that every failure leaves no thumbnail behind.
    out.reset();
    std::unique_ptr<TFileStream> f;
    if (const int rc = openRead(fileName, f); rc != ZE_OK) return rc;
    try {
        const int64_t end = f->Size();
        uint8_t h[kSequenceHeadBytes];
        if (const int rc = seekSectionHead(*f, end, h); rc != ZE_OK) return rc;
        // Paper width and height sit at offsets 8 and 12 in both head forms.
        if (paperSize) *paperSize = sSize{int32_t(get32(h + 8)), int32_t(get32(h + 12))};
        // Rewinds to the file start because the thumbnail chunk comes before the section.
        f->SetPosition(0);
        return FindThumbnailChunk(*f, end, out);
    } catch (const std::exception&) {
        return ZE_EXCEPTION;
    }
}

}  // namespace eventFile
