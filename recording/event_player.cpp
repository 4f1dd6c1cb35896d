// The playback half of the event manager: loading raw stream bytes, starting
// a playback, stepping through it unit by unit (strokes point by point when
// paced), the guard scan, and resuming recording at the play position.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "brush/color_slot_group.h"
#include "brush/grade_map.h"
#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "brush/tone_mngr.h"
#include "document/paper.h"
#include "document/paper_services.h"
#include "platform/zb_config.h"
#include "raster/channel.h"
#include "raster/mtc.h"
#include "raster/stream.h"
#include "recording/event_mngr.h"
#include "recording/imaging/map_dd.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

// ---- raw loading

bool CEventMngr::restart()
{
    // Everything is reset to an empty stream with no play position. The top table is restarted
    // before a fresh first segment is appended, and a failure in either step returns false.
    if (!isInitOK() || !evTopTable.isValid()) return false;
    freeSegments();
    curLength = topEventPos = eventCnt = 0;
    playTopPos = playEventTop = playEventCnt = 0;
    evEnbStat.clear();
    playErrorLatched = false;
    curStatus = esNothing;
    if (!evTopTable.restart()) return false;
    return appendSegment();
}

// Marks the loaded bytes as one finished recording, with the end and the top both at len, and puts
// the playback cursors back at the start.
void CEventMngr::setupPlayPos(uint32_t len, uint32_t cnt)
{
    curLength = len;
    topEventPos = len;
    eventCnt = cnt;
    playTopPos = playEventTop = playEventCnt = 0;
    playErrorLatched = false;
}

uint32_t CEventMngr::loadData(TStream& fio, int32_t len, int32_t cnt)
{
    // Any earlier stream is dropped first, even when the file turns out to be empty or short.
    if (!restart()) return 0;
    uint32_t total = 0;
    if (len > 0) {
        // At most one segment's worth of transfer buffer: memory follows the
        // bytes that really arrive, never the length the file claims.
        std::vector<uint8_t> buf;
        try {
            // For example, with a unitLen of 4096 a claimed length of 10000 is read in pieces of
            // 4096, 4096 and 1808 through this one buffer.
            buf.resize(std::min(uint32_t(len), unitLen));
        } catch (const std::bad_alloc&) {
            return 0;
        }
        uint32_t left = uint32_t(len);
        while (left > 0) {
            const uint32_t piece = std::min(left, unitLen);
            const int64_t got = fio.Read(buf.data(), piece);
            if (got <= 0) break;
            // The sum is taken in 64 bits so that curLength plus got cannot wrap before it is
            // compared with maxLength.
            if (uint64_t(curLength) + uint64_t(got) > maxLength) break;
            const uint32_t put = writeAt(curLength, buf.data(), uint32_t(got));
            packFilled(curLength, uint64_t(curLength) + put);
            curLength += put;
            total += put;
            left -= put;
            // A short write or a short read means the space or the source is spent, so the loop
            // ends.
            if (put != uint32_t(got) || uint32_t(got) < piece) break;
        }
        // When fewer than len bytes arrived, the stored bytes are kept but setupPlayPos is
        // skipped, so topEventPos and eventCnt stay at the zero that restart set.
        if (left > 0) return total;
    }
    // A count of zero or less is stored as 0 units, and getPlayProgress then reports 0.
    setupPlayPos(total, cnt > 0 ? uint32_t(cnt) : 0);
    return total;
}

bool CEventMngr::shrinkBuffer()
{
    if (!isInitOK()) return false;
    // The segments that hold curLength, plus the one where the next byte goes, are kept. For
    // example, with a unitLen of 4096, a length of 5000 keeps 2 segments and a length of 8192
    // keeps 3.
    const size_t need = size_t(curLength / unitLen) + 1;
    if (segs.size() <= need) return false;
    while (segs.size() > need) segs.pop_back();
    // limitLen follows the segment count down. The function returns false when no segment was
    // dropped.
    limitLen = uint32_t(unitLen * segs.size());
    return true;
}

// ---- start-result messages

void startStatMessage(eEvStartStat stat, std::string& text)
{
    // The table is indexed by the status value itself, so its order must follow eEvStartStat from
    // ersOK to ersErrProtected. Any value past that range yields an empty text.
    static const int kText[] = {zbStr::S_PLAY_START_OK, zbStr::S_PLAY_START_ERR_OTHER,
                                      zbStr::S_PLAY_START_ERR_FILE, zbStr::S_PLAY_START_ERR_QUERY,
                                      zbStr::S_PLAY_START_ERR_VERSION, zbStr::S_PLAY_START_ERR_PROTECTED};
    text = stat <= ersErrProtected ? zbRes::loadString(kText[stat]) : std::string();
}

// ---- playback objects

namespace {

CEventMngr::TPlayFileLoader& playFileLoader()
{
    // The loader set by setPlayFileLoader is kept here. startPlaying treats an empty loader as a
    // file error.
    static CEventMngr::TPlayFileLoader fn;
    return fn;
}


bool isBeginGroup(uint8_t g)
{
    switch (g) {
    // These are the same groups that the size table lists as stroke begins, each with code 0 and a
    // 4-byte payload.
    case 16: case 20: case 21: case 22: case 23: case 24: case 48: case 49: case 80: case 81: return true;
    default: return false;
    }
}

}  // namespace

void CEventMngr::setPlayFileLoader(TPlayFileLoader fn) { playFileLoader() = std::move(fn); }

// This is null when the owner is not a paper, and every playback step then fails.
TPaper* CEventMngr::playPaper() const { return dynamic_cast<TPaper*>(ownerPaper); }

TFlowImage* CEventMngr::playFlow() const
{
    TPaper* p = playPaper();
    return p ? p->getActiveFlow() : nullptr;
}

void CEventMngr::SPlayObjFree::operator()(CToneMngr* t) const { delete t; }
void CEventMngr::SPlayObjFree::operator()(CGradeMapObj* m) const { delete m; }

IPenRender* CEventMngr::getPlayPenRender() const { return playPenRender.get(); }
IPenRender5* CEventMngr::getPlayPenRender5() const { return playPenRender5.get(); }

bool CEventMngr::createPlayObjects()
{
    try {
        // Any objects from an earlier playback are dropped before new ones are made.
        freePlayObjects();
        playStroke = std::make_unique<TStroke>();
        playPenShapeObj = std::make_unique<CPenShapeObj>();
        // Both renderers are given the one play stroke, which is why freePlayObjects resets them
        // before it resets the stroke.
        playPenRender = std::make_unique<CPenRender>(playStroke.get());
        playPenRender5 = std::make_unique<CPenRender5>(playStroke.get());
        playToneMngr.reset(new CToneMngr());
        playGradeMapView.reset(new CGradeMapObj(2048));
        // The engine-4 renderer starts with a computed round nib of 10.
        evBrush::SPenParam prm{};
        playPenRender->getPenParam(prm);
        prm.radius = 1000;
        playPenRender->changePenParam(&prm);
    } catch (const std::bad_alloc&) {
        // Objects made before the failed allocation are freed, so a failed call leaves no play
        // objects at all.
        freePlayObjects();
        return false;
    }
    return true;
}

void CEventMngr::clearPlayObjectMaps()
{
    // The nib and tone maps are filled by the stream's records, and they are emptied so that the
    // next playback or recording starts without them.
    mapPenShapeObj->removeAll();
    mapToneObj->removeAll();
    playPenShapeList.clear();
}

void CEventMngr::freePlayObjects()
{
    // The renderers go first because they were built on playStroke, which is reset only further
    // down.
    playPenRender.reset();
    playPenRender5.reset();
    playToneMngr.reset();
    playGradeMapView.reset();
    playPenShapeImg.reset();
    playPenShapeObj.reset();
    playPenShapeList.clear();
    playStroke.reset();
    playTC0.reset();
    playTC1.reset();
    playColorRange.clear();
}

IPenShapeObj* CEventMngr::getPlayPenShapeObj()
{
    const TPaper* p = playPaper();
    // Without a paper the level counts as zB2, so the computed nib is chosen.
    const evBrush::ePaintLevel lv = p ? p->actPaintLevel : evBrush::PAINT_LEVEL_zB2;
    if (lv == evBrush::PAINT_LEVEL_zB4 || lv == evBrush::PAINT_LEVEL_zB5) {
        // The image nib is used only on engine 4 or 5, when the matching pen record has been seen
        // with a nonzero shapeType and the image nib is enabled and holds an image. In every other
        // case the computed nib is returned.
        const bool img = lv == evBrush::PAINT_LEVEL_zB4 ? evEnbStat.has(enbPen4Param) && pen4Param.shapeType != 0
                                                        : evEnbStat.has(enbPen5Param) && pen5Param.shapeType != 0;
        if (img && playPenShapeImg && playPenShapeImg->isEnable() && playPenShapeImg->hasImage())
            return playPenShapeImg.get();
    }
    return playPenShapeObj.get();
}

CColorSlotGroup* CEventMngr::getPlayGradGroup()
{
    const int32_t v = getRecorderVersion();
    // For example, recorder 2.81 (281) or 2.98 (298) has its group rebuilt on each call, with the
    // background colour in slot 0 and the draw colour in slot 1. Recorder 2.82 gets the group back
    // unchanged.
    if (v < 282 || v == 298 || v == 299) {
        curGradGroup->reset(16);
        if (playStroke) {
            sRGBA bg, fg;
            bg.all = playStroke->m_bgCol;
            fg.all = playStroke->m_drawColor;
            curGradGroup->setColor(0, bg, 65536, 255);
            curGradGroup->setColor(1, fg, 65536, 255);
        }
        curGradGroup->refresh();
    }
    return curGradGroup.get();
}

bool CEventMngr::GetPaintParam(evBrush::SPenRenderAttr& attr, evBrush::SStrokeParam& param)
{
    const TPaper* p = playPaper();
    // The function fails unless a paper and all three play objects exist. It also fails when the
    // paint level is neither zB4 nor zB5.
    if (!p || !playPenRender || !playPenRender5 || !playStroke) return false;
    const CGradeMapObj* map = nullptr;
    evBrush::SPenParam pen{};
    if (p->actPaintLevel == evBrush::PAINT_LEVEL_zB4 && p->strokeMngr4) {
        playPenRender->getRenderAttr(attr);
        playPenRender->getPenParam(pen);
        p->strokeMngr4->getParam(param);
        map = playPenRender->mapObj.get();
    } else if (p->actPaintLevel == evBrush::PAINT_LEVEL_zB5 && p->strokeMngr5) {
        playPenRender5->getRenderAttr(attr);
        playPenRender5->getPenParam(pen);
        p->strokeMngr5->getParam(param);
        // The engine-5 grade map view is refreshed from the renderer's grade settings on every
        // call before it is handed out.
        if (playGradeMapView) {
            evBrush::SGradeMapParam g{};
            playPenRender5->getGradeParam(g);
            playGradeMapView->setParam(&g);
        }
        map = playGradeMapView.get();
    } else {
        return false;
    }
    IToolPalette* t = paperServices::paperEnv().tool;
    // With no tool palette, attr and param are still filled in and the call succeeds.
    if (!t) return true;
    // The size records reach the renderer, not the nib: the palette is shown
    // the nib with the renderer's size, which the nib then gets back.
    IPenShapeObj* shown = getPlayPenShapeObj();
    auto* nib = dynamic_cast<CPenShapeObj*>(shown);
    const evBrush::SPenParam kept = nib ? nib->getPenParam() : evBrush::SPenParam{};
    if (nib) nib->__PenParam(pen);
    t->SetPlayPenMtd(map, shown, attr, param, playStroke->m_bUseGradation, playStroke->m_bUseTone);
    if (nib) nib->__PenParam(kept);
    return true;
}

int32_t CEventMngr::getRecorderVersion() const
{
    // For example, version 2.23 gives 223. A stream with no app record counts as 200.
    return evEnbStat.has(enbAppStat) ? int32_t(appStat.verMajor) * 100 + appStat.verMinor : 200;
}

bool CEventMngr::isStrokeChanged() const { return playStroke && playStroke->m_changed; }

bool CEventMngr::setStrokeChanged(bool sw)
{
    if (!playStroke) return false;
    // The previous flag is returned. Without a stroke the result is false and nothing is set.
    const bool old = playStroke->m_changed;
    playStroke->SetChanged(sw);
    return old;
}

float CEventMngr::getPlayProgress() const
{
    // A file may state no units at all; the progress then stays at 0.
    if (eventCnt == 0) return 0.0f;
    // For example, 30 of 120 units gives 25. The value is capped at 100 when playback passes the
    // stated count.
    return std::min(float(double(playEventCnt) * 100.0 / double(eventCnt)), 100.0f);
}

int32_t CEventMngr::getPlayFileVersion(std::string& ext) const
{
    // 48 and above gives .le5, 32 to 47 gives .le4, 16 to 31 gives .le3, and anything lower gives
    // .les.
    ext = fileVersion >= 48 ? ".le5" : fileVersion >= 32 ? ".le4" : fileVersion >= 16 ? ".le3" : ".les";
    return fileVersion;
}

// ---- guard scan

bool CEventMngr::scanEventStream(bool sw, bool& query, uint16_t mask)
{
    // An empty stream never passes. With query true on entry the walk only reads and reports
    // whether any flag word has a mask bit set; otherwise it sets (sw) or clears the mask bits in
    // place.
    if (curLength == 0) return false;
    const bool asking = query;
    if (asking) query = false;
    uint32_t pos = 0;
    // The previous header is kept only so that the warning can name the packet before an unknown
    // one.
    SEventHdr last{0, 0};
    while (pos < curLength) {
        SEventHdr h;
        if (readAt(pos, &h, 2) != 2) return false;
        // The 2-byte payload of the (0, 12) record is the flag word. The step of 4 covers the
        // header plus that word, matching the table's fixed size of 2.
        if (h.group == 0 && h.code == 12) {
            uint16_t w = 0;
            if (readAt(pos + 2, &w, 2) != 2) return false;
            if (asking) {
                if (w & mask) query = true;
            } else {
                w = sw ? uint16_t(w | mask) : uint16_t(w & ~mask);
                if (writeAt(pos + 2, &w, 2) != 2) return false;
            }
            pos += 4;
        } else {
            const int32_t n = getPacketSize(h, pos + 2);
            // A known packet cut short by the stream's end is only a damaged
            // stream; the technical report names unknown (group, code) pairs.
            SEvPacketRule rule;
            if (n < 0 && !evPacket::getPacketRule(h.group, h.code, rule)) {
                char msg[160];
                std::snprintf(msg, sizeof msg, zbRes::loadString(zbStr::S_PLAY_UNKNOWN_PACKET).c_str(), pos + 2,
                              h.group, h.code, pos, last.group, last.code);
                zbConfig::showWarning(msg);
                return false;
            }
            // A known packet that runs past the end fails without a warning.
            if (n < 0) return false;
            pos += 2 + uint32_t(n);
        }
        last = h;
    }
    // The walk succeeds only when it lands exactly on the stream's end, with no partial packet
    // left over.
    return pos == curLength;
}

// The protection mark is the top bit of the (0, 12) flag word.
bool CEventMngr::setEventProtect(bool sw, bool& query) { return scanEventStream(sw, query, 0x8000); }

// ---- starting

eEvStartStat CEventMngr::startPlaying(const std::string& path)
{
    const auto& load = playFileLoader();
    // Without a loader the result is -1, which is reported as a file error.
    const int r = load ? load(*this, path) : -1;
    if (r == 12) return ersErrVersion;
    if (r != 0) return ersErrFile;
    return startPlayingLoaded();
}

eEvStartStat CEventMngr::startPlayingLoaded()
{
    TPaper* paper = playPaper();
    if (!paper || !isActive()) return ersErrOther;
    // Play objects are made and the record maps emptied before the scan, so even a refused start
    // leaves fresh, empty objects behind.
    if (!createPlayObjects()) return ersErrOther;
    clearPlayObjectMaps();
    bool guarded = true;
    // guarded is true on entry, so this scan only reads. It fails on an unknown packet, an
    // overrunning packet or trailing bytes, and the warning is skipped in batch mode.
    if (!scanEventStream(false, guarded, 0x8000)) {
        if (!zbConfig::isBatchMode()) zbConfig::showWarning(zbRes::loadString(zbStr::S_PLAY_BAD_PACKET));
        return ersErrQuery;
    }
    // Render mode refuses a protected stream before the paper or any playback state is touched.
    if (playRenderMode && guarded) return ersErrProtected;
    fileProtected = guarded;
    paper->m_lockedMode = guarded;
    curStatus = esPlaying;
    playTopPos = playEventTop = playEventCnt = 0;
    playErrorLatched = false;
    playUpdt = 0;
    evEnbStat.clear();
    // The gradient starts from the defaults, whatever the program's palette
    // gave the paper: a replay paints from what the stream records alone.
    paper->dispatchDefaultGradType();
    // For at-once or render playback the view is held, so steps are not shown one by one.
    // releasePlayView lets it go at the end or on an error.
    paper->holdView(playAtOnce || playRenderMode);
    SEventHdr hdr{};
    const eEvPlayStat r = playActionPacket(hdr);
    playEventHdr = hdr;
    // The first action must create the paper with (2, 0) or (2, 8). That action then becomes unit
    // 0 through closePlayUnit.
    const bool created = hdr.group == 2 && (hdr.code == 0 || hdr.code == 8);
    if (r != epsContinue || !created || !closePlayUnit()) {
        // Nothing after a refused start may play: later steps answer epsError.
        playErrorLatched = true;
        paper->holdView(false);
        return ersErrOther;
    }
    evEnbStat.include(enbPlaying);
    return ersOK;
}

// ---- steps

bool CEventMngr::closePlayUnit()
{
    // The top table keeps the start offset of each unit: the first unit sets the value and later
    // units add to it. For example, after a unit read from offset 0 to 40, 0 is stored, the count
    // becomes 1 and the next unit starts at 40.
    const bool ok = playEventCnt == 0 ? evTopTable.setValue(playEventTop) : evTopTable.addValue(playEventTop);
    if (!ok) return false;
    ++playEventCnt;
    playEventTop = playTopPos;
    return true;
}

bool CEventMngr::playStatusRun(SEventHdr& hdr)
{
    if (!isActive() || curStatus != esPlaying) return false;
    for (;;) {
        // A stream that stops at a unit's boundary has simply ended. Status
        // records after the last command (a view toggle no command
        // followed) belong to that command's unit.
        if (playTopPos == curLength && !evEnbStat.has(enbPlayStroke)) {
            if (playEventCnt > 0) playEventTop = playTopPos;
            // This fails only when no unit has closed yet and bytes were read, that is, a stream
            // holding nothing but status records.
            if (playTopPos != playEventTop) return false;
            hdr = SEventHdr{2, 255};
            evEnbStat.include(enbPlayEnding);
            return true;
        }
        if (!playPacket(hdr)) return false;
        // Groups 0 and 1, the status and information records, are absorbed here. The loop returns
        // at the first action packet.
        if (hdr.group > 1) return true;
    }
}

eEvPlayStat CEventMngr::playActionPacket(SEventHdr& hdr)
{
    if (!playStatusRun(hdr)) return epsError;
    if (evEnbStat.has(enbPlayEnding)) {
        // The ending flag is cleared so that it is reported as epsEnd once.
        evEnbStat.exclude(enbPlayEnding);
        return epsEnd;
    }
    return epsContinue;
}

eEvPlayStat CEventMngr::playEventSingle()
{
    // A latched error is checked first, so nothing can play after a failure. A pause then returns
    // epsWait without reading anything.
    if (playErrorLatched) return epsError;
    if (curStatus == esEnd) return epsEnd;
    if (curStatus != esPlaying) return epsError;
    if (isPlayPaused()) return epsWait;
    eEvPlayStat r;
    if (evEnbStat.has(enbPlayStroke)) {
        playUpdt = 0;
        r = playStrokeStep();
    } else {
        evEnbStat.exclude(enbStroking);
        playUpdt = 0;
        SEventHdr hdr{};
        for (;;) {
            r = playActionPacket(hdr);
            // Reading goes on while a stroke is open. Begin packets and point lists are taken in
            // the same step, except that a paced stroke stops after its first point packet. Any
            // other action inside a stroke is an error.
            if (r != epsContinue || !evEnbStat.has(enbPlayStroke)) break;
            if (isBeginGroup(hdr.group)) continue;
            if (hdr.group == 17 || hdr.group == 18) {
                if (evEnbStat.has(enbPlayStrokeWait)) break;
                continue;
            }
            r = epsError;
            break;
        }
        playEventHdr = hdr;
        // A stream that ended at a unit's boundary leaves no unit to close.
        if (r != epsError && !evEnbStat.has(enbPlayStroke) && playTopPos > playEventTop && !closePlayUnit())
            r = epsError;
    }
    if (r == epsEnd) curStatus = esEnd;
    if (r == epsError) playErrorLatched = true;
    // What a window would redraw whole after this step is owed whole.
    if (TPaper* p = playPaper(); p && p->viewHeld() && (playUpdt & updtRefresh)) p->holdWholeView();
    // The view is let go at the end or on an error, so a held view is not left frozen.
    if (r == epsEnd || r == epsError) releasePlayView();
    // The view is redrawn only where a packet asked (playUpdt): a stroke
    // repaints what it touches through the window as it is drawn.
    return r;
}

eEvPlayStat CEventMngr::playStrokeStep()
{
    // Points already buffered are drawn one per call. After the last point of a final packet, the
    // stroke ends and its unit closes.
    if (playStrokeCnt < playStrokeListCnt) {
        if (playStrokePoints(playStrokeCnt, 1) != 1) return epsError;
        if (playStrokeCnt >= playStrokeListCnt && evEnbStat.has(enbPlayStrokeEnd)) {
            if (!endPlayStroke() || !closePlayUnit()) return epsError;
        }
        return epsContinue;
    }
    SEventHdr hdr{};
    if (playTopPos >= curLength) {
        // The stream ended inside a stroke: finish it, and the playback.
        if (!endPlayStroke() || !closePlayUnit()) return epsError;
        playEventHdr = SEventHdr{2, 255};
        curStatus = esEnd;
        return epsEnd;
    }
    if (!playPacket(hdr)) return epsError;
    playEventHdr = hdr;
    // The end packet stops playback in the middle of a stroke without ending the stroke.
    if (hdr.group == 2 && hdr.code == 255) {
        evEnbStat.exclude(enbPlayEnding);
        curStatus = esEnd;
        return epsEnd;
    }
    // A group 17 packet never closes a unit here.
    if (hdr.group == 17) return epsContinue;
    // The unit closes only when the packet just played left no stroke open. Status records, groups
    // 0 and 1, never close one.
    if (hdr.group > 1 && !evEnbStat.has(enbPlayStroke) && !closePlayUnit()) return epsError;
    return epsContinue;
}

eEvPlayStat CEventMngr::playStrokeToEnd()
{
    eEvPlayStat r = epsContinue;
    // Stepping repeats until the stroke flag drops. The result is then epsContinue and the held
    // view is kept for the steps that follow.
    while (evEnbStat.has(enbPlayStroke)) {
        r = playStrokeStep();
        if (r != epsContinue) break;
    }
    if (r == epsError) playErrorLatched = true;
    if (r != epsContinue) releasePlayView();
    return r;
}

void CEventMngr::releasePlayView()
{
    if (TPaper* p = playPaper()) p->holdView(false);
}

// ---- strokes

bool CEventMngr::beginPlayStroke(uint8_t code, int32_t version)
{
    TPaper* paper = playPaper();
    if (!paper || !playStroke) return false;
    // Points left over from an earlier stroke are discarded.
    playStrokeListCnt = playStrokeCnt = 0;
    playStroke->m_versionID = version;
    int32_t layer;
    if (code == 0) {
        SEvStrokeTarget t{};
        if (!readPlay(&t, sizeof t)) return false;
        // A recorded layer of 65535 or more means the paper's active layer. Code 16 carries no
        // target and always uses the active layer.
        layer = t.layer >= 65535 ? paper->ActiveLayer() : int32_t(t.layer);
    } else if (code == 16) {
        layer = paper->ActiveLayer();
    } else {
        return false;
    }
    // The layer is checked before the stroke flag is set, so a bad layer leaves no stroke open.
    if (!paper->isIndexValid(layer)) return false;
    evEnbStat.include(enbPlayStroke);
    playStroke->SetDrawLayer(layer);
    // Pacing is fixed when the stroke begins, so changing enbPlayWait mid-stroke does not alter
    // the current stroke.
    if (evEnbStat.has(enbPlayWait))
        evEnbStat.include(enbPlayStrokeWait);
    else
        evEnbStat.exclude(enbPlayStrokeWait);
    return true;
}

bool CEventMngr::beginShapeStroke(uint8_t group)
{
    TPaper* paper = playPaper();
    if (!paper || !playStroke) return false;
    evEnbStat.include(enbPlayShape);
    playStroke->m_bRawPoint = playStroke->m_bDrawShape = true;
    // Group 49 selects zB4, group 81 selects zB5, and every other begin group selects zB2.
    const evBrush::ePaintLevel lv = group == 49 ? evBrush::PAINT_LEVEL_zB4
                                    : group == 81 ? evBrush::PAINT_LEVEL_zB5
                                                  : evBrush::PAINT_LEVEL_zB2;
    paper->switchPaintLevel(lv);
    // Shape strokes draw the raw points: engine 5 turns off interpolation and smoothing, and
    // engine 4 turns off correction. endPlayStroke brings back correction 1 for engine 4 only.
    if (paper->actPaintLevel == evBrush::PAINT_LEVEL_zB5 && paper->strokeMngr5) {
        paper->strokeMngr5->setInterpolateType(eInterpolateType(0));
        paper->strokeMngr5->setSmoothLevel(0);
    } else if (paper->strokeMngr4) {
        paper->strokeMngr4->setCorrection(eCorrectType(0));
    }
    return true;
}

bool CEventMngr::playPointPacket(uint32_t count, bool final)
{
    // The count must be between 1 and the point buffer's size. readPlay then fills strokeList with
    // that many points.
    if (count < 1 || count > uint32_t(kStrokeBufLen)) return false;
    if (!readPlay(strokeList, count * sizeof(SStrokeData))) return false;
    playStrokeListCnt = count;
    playStrokeCnt = 0;
    if (evEnbStat.has(enbPlayStrokeWait)) {
        // A paced packet draws only its first point here, and playStrokeStep draws the rest. A
        // final packet of a single point ends the stroke at once; otherwise the end is flagged for
        // after its last point.
        if (playStrokePoints(0, 1) != 1) return false;
        if (final) {
            if (count == 1) return endPlayStroke();
            evEnbStat.include(enbPlayStrokeEnd);
        }
        return true;
    }
    // An unpaced packet draws every point at once and ends the stroke if the packet is final.
    if (playStrokePoints(0, count) != count) return false;
    return final ? endPlayStroke() : true;
}

uint32_t CEventMngr::playStrokePoints(uint32_t first, uint32_t n)
{
    TPaper* paper = playPaper();
    TFlowImage* flow = playFlow();
    TStroke* st = playStroke.get();
    if (!paper || !flow || !st) return 0;
    uint32_t done = 0;
    // At most n points are drawn from first, and never past the buffered list. A failed begin or
    // add stops the loop, and callers treat a shorter count as an error.
    for (uint32_t i = first; i < first + n && i < playStrokeListCnt; ++i) {
        const SStrokeData& sd = strokeList[i];
        const int32_t v = st->m_versionID;
        bool ok;
        // The first point that succeeds begins the stroke, and every later point adds to it.
        if (!evEnbStat.has(enbStroking)) {
            // The newer engines take the colours and opacity from their pen
            // records (the stroke manager copies them from the stroke at the
            // begin); the stroke gets its own back when the stroke ends.
            if (v >= 4 && !playStash.held) {
                playStash = {true, st->m_opaque, st->m_drawColor, st->m_bgCol};
                const SEvPen4Color& col = v >= 5 ? pen5Color : pen4Color;
                if (evEnbStat.has(v >= 5 ? enbPen5Color : enbPen4Color)) {
                    st->m_drawColor = col.fgCol.all;
                    st->m_bgCol = col.bgCol.all;
                }
                if (evEnbStat.has(v >= 5 ? enbPen5StrokeParam : enbPen4StrokeParam)) {
                    // Chosen so that the manager's per-mille truncation gives the recorded value back.
                    const uint16_t k = v >= 5 ? pen5StrokeParam.opaque : pen4StrokeParam.opaque;
                    // For example, a recorded 350 gives 0.3505, and 0.3505 * 1000 truncates back
                    // to 350.
                    st->m_opaque = float((double(k) + 0.5) / 1000.0);
                }
                // The nib as live: the image nib when the records name one,
                // else the computed one; chosen by this stroke's engine.
                paper->switchPaintLevel(v >= 5 ? evBrush::PAINT_LEVEL_zB5 : evBrush::PAINT_LEVEL_zB4);
                takePlayNibImage(v >= 5);
                if (auto* nib = dynamic_cast<CPenShapeObj*>(getPlayPenShapeObj())) {
                    if (v >= 5)
                        playPenRender5->setPenShapeObj(nib, false, false, false);
                    else
                        playPenRender->setPenShapeObj(nib, false, false, false);
                }
            }
            if (v >= 5) {
                paper->switchPaintLevel(evBrush::PAINT_LEVEL_zB5);
                ok = paper->eventStrokeBegin5(flow, st, sd.x, sd.y, sd.p, false);
            } else if (v == 4) {
                paper->switchPaintLevel(evBrush::PAINT_LEVEL_zB4);
                ok = paper->eventStrokeBegin4(flow, st, sd.x, sd.y, sd.p, false);
            } else {
                paper->switchPaintLevel(evBrush::PAINT_LEVEL_zB2);
                // Engines below 4 use the newer begin only for stroke version 2 or later recorded
                // by 2.23 or later; all others take the old begin.
                ok = v >= 2 && getRecorderVersion() >= 223 ? paper->eventStrokeBegin(flow, st, sd.x, sd.y, sd.p, false)
                                                           : paper->EventStrokeBeginOld(flow, st, sd.x, sd.y, sd.p, false);
            }
            if (ok) evEnbStat.include(enbStroking);
        } else if (v >= 5) {
            ok = paper->eventStrokeAdd5(flow, st, sd.x, sd.y, sd.p, paper->m_ownerDW, false);
        } else if (v == 4) {
            ok = paper->eventStrokeAdd4(flow, st, sd.x, sd.y, sd.p, paper->m_ownerDW, false);
        } else {
            ok = paper->EventStrokeAdd(flow, st, sd.x, sd.y, sd.p, paper->m_ownerDW, false);
        }
        if (!ok) break;
        ++playStrokeCnt;
        ++done;
    }
    return done;
}

bool CEventMngr::endPlayStroke()
{
    TPaper* paper = playPaper();
    TFlowImage* flow = playFlow();
    TStroke* st = playStroke.get();
    // Counters and flags are cleared before anything can fail, so the stroke is closed even when
    // the end call fails.
    playStrokeListCnt = playStrokeCnt = 0;
    if (!paper || !st) return false;
    if (evEnbStat.has(enbPlayShape)) {
        evEnbStat.exclude(enbPlayShape);
        st->m_bRawPoint = st->m_bDrawShape = false;
        if (paper->actPaintLevel != evBrush::PAINT_LEVEL_zB5 && paper->strokeMngr4)
            paper->strokeMngr4->setCorrection(eCorrectType(1));
    }
    const bool stroking = evEnbStat.has(enbStroking);
    evEnbStat.exclude(enbStroking);
    evEnbStat.exclude(enbPlayStroke);
    evEnbStat.exclude(enbPlayStrokeWait);
    evEnbStat.exclude(enbPlayStrokeEnd);
    auto giveBack = [&] {
        if (!playStash.held) return;
        st->m_opaque = playStash.opaque;
        st->m_drawColor = playStash.drawColor;
        st->m_bgCol = playStash.bgCol;
        playStash.held = false;
    };
    // When no point was ever drawn there is nothing to end on the paper, and the saved colours are
    // given back.
    if (!stroking) {
        giveBack();
        return true;
    }
    sBox box{};
    const int32_t v = st->m_versionID;
    const bool ok = v >= 5   ? paper->eventStrokeEnd5(flow, st, paper->m_ownerDW, box, false)
                    : v == 4 ? paper->eventStrokeEnd4(flow, st, paper->m_ownerDW, box, false)
                             : paper->EventStrokeEnd(flow, st, paper->m_ownerDW, box, false);
    // The preview is refreshed over the box the end call reported, whether or not that call
    // succeeded.
    paper->strokePreviewRefresh(st->m_drawLayer, box);
    giveBack();
    return ok;
}

// ---- continuing to record

bool CEventMngr::startRecordingContinue(bool load)
{
    // A load with nothing played counts as a finished playback.
    if (load && curStatus == esNothing) curStatus = esEnd;
    if (curStatus != esPlaying && curStatus != esEnd) return false;
    if (evEnbStat.has(enbPlaying)) {
        // The stream is cut at the play position, so unplayed bytes are dropped and recording
        // carries on from there.
        curLength = topEventPos = playTopPos;
        eventCnt = playEventCnt;
    }
    if (curStatus == esPlaying) {
        // While still playing, spare segments are freed and the stream is treated as loaded, which
        // skips the end-packet removal.
        shrinkBuffer();
        load = true;
    }
    evEnbStat.clear();
    fileLoaded = true;
    releasePlayView();
    // Stroke managers, record maps and play objects are all reset, so recording starts from no
    // playback state.
    if (TPaper* p = playPaper(); p && p->strokeMngr) p->resetStrokeManagers();
    clearPlayObjectMaps();
    freePlayObjects();
    playErrorLatched = false;
    if (!load) {
        // A stream may also end without its end packet.
        SEventHdr h{};
        // After a full playback, a trailing end packet (2, 255) is removed so that new records
        // follow the last unit. Failing to remove it refuses the switch to recording.
        if (peekLastUnitHeader(h) && h.group == 2 && h.code == 255 && !removeEventFin()) return false;
    }
    curStatus = esRecording;
    return true;
}
