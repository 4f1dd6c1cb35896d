#include "docwindow/draw_window_replay.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "controls/graphic_progress_bar.h"

#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "document/flow_image.h"
#include "document/paper.h"
#include "document/paper_services.h"
#include "brush/pen_render_types.h"
#include "brush/stroke_param.h"
#include "platform/zb_config.h"
#include "raster/memory_stream.h"
#include "raster/mtc.h"
#include "raster/mtc_transform.h"
#include "raster/ttc.h"
#include "raster/file_stream.h"
#include "raster/vcl_util.h"
#include "recording/mask_image_chunks.h"
#include "recording/event_enb_stat.h"
#include "recording/event_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// Never freed: replays held by other statics go at exit, after these would.
std::vector<IReplayWatch*>& watches()
{
    static auto* v = new std::vector<IReplayWatch*>;
    return *v;
}

std::vector<TEventReplay*>& liveReplays()
{
    static auto* v = new std::vector<TEventReplay*>;
    return *v;
}

// Over a copy, so that a watch may come or go while the others are told.
template <class F>
void tellWatches(F f)
{
    const std::vector<IReplayWatch*> now = watches();
    for (IReplayWatch* w : now)
        if (std::find(watches().begin(), watches().end(), w) != watches().end()) f(*w);
}

}  // namespace

namespace drawReplay {

int snapshotSlot(uint32_t played, uint32_t units)
{
    if (units == 0) return -1;
    const uint64_t k = (uint64_t(played) + 1) * 100 / (uint64_t(units) * 10);
    return k == 0 ? -1 : int(std::min<uint64_t>(k - 1, 9));
}

std::unique_ptr<TMTC> makeSnapshot(TPaper& paper)
{
    const bool grid = paper.isVramDirty();
    paper.UpdateVRAM(false, true);
    TTC* v = paper.m_vram.get();
    if (!v || !v->isEnable()) return nullptr;
    const int32_t w = v->m_dwWidth, h = v->m_dwHeight;
    int32_t sw = 96, sh = 96;
    if (w > h) sh = std::max(1, h * 96 / w);
    else if (h > w) sw = std::max(1, w * 96 / h);
    auto s = std::make_unique<TMTC>();
    if (!s->Resize(sw, sh) || !mtcTransform::FilterSmallenHQ(*v, *s)) return nullptr;
    if (!paper.bVisCanvasCol) s->convert32to24(paper.m_canvascolor);
    if (grid) paper.UpdateVRAM(true, true);
    return s;
}

int waitEntryOf(int32_t w)
{
    if (w <= 0) return 0;
    if (w == 1) return 1;
    if (w <= 4) return 2;
    if (w <= 8) return 3;
    if (w <= 16) return 4;
    return 5;
}

int32_t waitValueOf(int entry)
{
    static constexpr int32_t kValues[kWaitEntries] = {0, 1, 4, 8, 16, 32};
    return entry >= 0 && entry < kWaitEntries ? kValues[entry] : 0;
}

void addWatch(IReplayWatch* w)
{
    if (w && std::find(watches().begin(), watches().end(), w) == watches().end()) watches().push_back(w);
}

void removeWatch(IReplayWatch* w) { std::erase(watches(), w); }

TEventReplay* replayOf(const TDrawWindow* w)
{
    for (TEventReplay* r : liveReplays())
        if (&r->window() == w) return r;
    return nullptr;
}

}  // namespace drawReplay

namespace {

// Marks a step under way for as long as it runs, however it ends.
struct InsideStep {
    explicit InsideStep(bool& f) : flag(f) { flag = true; }
    ~InsideStep() { flag = false; }
    InsideStep(const InsideStep&) = delete;
    InsideStep& operator=(const InsideStep&) = delete;
    bool& flag;
};

}  // namespace

TEventReplay::TEventReplay(TDrawWindow& w) : m_win(w) { liveReplays().push_back(this); }

TEventReplay::~TEventReplay() { std::erase(liveReplays(), this); }

void TEventReplay::playProgress(int32_t& position, int32_t& max) const
{
    position = max = 0;
    if (m_legacy) {
        position = FQzeCount;
        max = int32_t(eventPacket.EventNum());
        return;
    }
    const TPaper* p = m_win.paper();
    if (!p || !p->eventMngr) return;
    position = int32_t(std::min<uint32_t>(p->eventMngr->playEventCnt, INT32_MAX));
    max = int32_t(std::min<uint32_t>(p->eventMngr->eventCnt, INT32_MAX));
}

TPaper* TEventReplay::paper() const { return m_win.paper(); }

eEvStartStat TEventReplay::openLES(const std::string& path, bool renderMode)
{
    TDrawCanvas* c = m_win.canvas();
    if (!c || c->paper) return ersErrOther;
    Paper::initPixelProcs();
    eventFile::installPlayFileLoader();
    auto p = m_win.createPaper();
    if (!p) return ersErrOther;
    c->flow = std::make_unique<TFlowImage>(p.get());
    c->paper = std::move(p);
    eventPath = path;
    m_info.fill(0);
    m_win.m_eventPlaying = true;
    startClock = graphicProgress::nowMs();
    m_win.m_eventPaused = false;
    CEventMngr& m = *c->paper->eventMngr;
    m.playRenderMode = renderMode;
    const eEvStartStat r = m.startPlaying(path);
    if (r != ersOK) {
        m_win.m_eventPlaying = false;
        return r;
    }
    std::string ext;
    if (m.getPlayFileVersion(ext) >= 32) c->paper->startPaintModeZB5();
    c->paper->m_filename = std::filesystem::path(path).stem().string();
    m_win.filePath = path;
    m_win.m_bEnabled = true;
    if (m_win.host().profile().PlayAntiOff) m_win.switchSmoothZoom(false);
    // The first event made the paper: the view starts as a new document's.
    m_win.initView();
    return r;
}

eEvStartStat TEventReplay::openQZE(const std::string& path, bool renderMode)
{
    TDrawCanvas* c = m_win.canvas();
    if (!c || c->paper) return ersErrOther;
    TEventChecker check;
    bool protect = false;
    if (!eventPacket.LoadFromFile(path, check, protect)) return ersErrFile;
    if (protect && renderMode) return ersErrProtected;
    Paper::initPixelProcs();
    auto p = m_win.createPaper();
    if (!p) return ersErrOther;
    c->flow = std::make_unique<TFlowImage>(p.get());
    c->paper = std::move(p);
    TPaper& paper = *c->paper;
    eventPath = path;
    m_legacy = true;
    eventProtected = protect;
    FQzeCount = 0;
    m_info.fill(0);
    if (paper.eventMngr && paper.eventMngr->isRecording()) paper.eventMngr->stopRecording();
    m_win.m_eventPlaying = true;
    startClock = graphicProgress::nowMs();
    m_win.m_eventPaused = false;
    paper.setDrawProcOld();
    paper.m_filename = std::filesystem::path(path).stem().string();
    eventPacket.Event().First();
    // The first command makes the paper; a stream that cannot make it is refused.
    const int32_t before = eventPacket.Event().m_position;
    bool refresh = false;
    uint16_t inst = 0;
    if (!paper.EventAnalyze(c->flow.get(), eventPacket, m_win.currentStroke(), c, refresh, inst) ||
        eventPacket.Event().m_position == before || paper.getLayerCount() == 0) {
        m_win.m_eventPlaying = false;
        return ersErrFile;
    }
    ++FQzeCount;
    const TEventCode ec = evnt::getLegacyEventCode(inst);
    if (ec != ecNop && ec < zbEventCodeCount) ++m_info[ec];
    paper.m_lockedMode = protect;
    // A version-1.1 stream keeps no path: saving asks where, and never
    // writes over the stream.
    m_win.m_bEnabled = true;
    m_win.initView();
    return ersOK;
}

eEvPlayStat TEventReplay::stepQZE()
{
    TPaper* p = m_win.paper();
    if (!p || !m_win.m_eventPlaying) return epsError;
    const bool newCommand = !eventPacket.IfStroking();
    if (newCommand) ++FQzeCount;
    const int32_t before = eventPacket.Event().m_position;
    bool refresh = false;
    uint16_t inst = 0;
    const bool more =
        p->EventAnalyze(m_win.flowImage(), eventPacket, m_win.currentStroke(), m_win.canvas(), refresh, inst);
    lastStepUpdt = refresh ? uint8_t(updtRefresh) : uint8_t(0);
    m_lastInst = inst;
    // The points of a stroke are steps of one command: as in a current
    // stream, the list and the statistics take the stroke once, at its start
    // (counting every step would count one stroke as many strokes).
    if (newCommand) {
        const TEventCode ec = evnt::getLegacyEventCode(inst);
        if (ec != ecNop && ec < zbEventCodeCount) ++m_info[ec];
        tellWatches([&](IReplayWatch& w) { w.replayEvent(*this, ec); });
    }
    if (!more) {
        endLegacy(false);
        return epsEnd;
    }
    // A validated stream never waits for bytes: standing still means stuck.
    if (eventPacket.Event().m_position == before) return epsError;
    return epsContinue;
}

void TEventReplay::endLegacy(bool stopped)
{
    TPaper* p = m_win.paper();
    tellWatches([&](IReplayWatch& w) { w.replayFinishing(*this); });
    ended = true;
    if (stopped) eventPacket.Event().SetWrited(eventPacket.Event().m_position);
    else eventPacket.AddModeProcedure();
    if (p) {
        p->m_paperMode = PM_NORMAL;
        for (int32_t i = 0; i <= p->MaxLayer(); ++i) p->updatePreview(i);
        p->changePaintModeZB1toZB2();
    }
    report.Reason = stopped ? rrStop : rrEnd;
    report.FileName = p ? p->m_filename : std::string();
    report.Step = uint32_t(FQzeCount);
    stop();
    if (onEnd) onEnd(*this);
    tellWatches([&](IReplayWatch& w) { w.replayEnded(*this); });
}

eEvPlayStat TEventReplay::playEventQZE(uint32_t now, int32_t eventWait)
{
    if (_insideEventPlay || ended) return epsWait;
    const InsideStep inside{_insideEventPlay};
    if (checkEventPlayWait(now, eventWait)) return epsWait;
    const eEvPlayStat r = stepQZE();
    if (r == epsContinue || r == epsEnd) refreshAfterStep(lastStepUpdt);
    if (r == epsContinue) tellWatches([&](IReplayWatch& w) { w.replayStepped(*this); });
    if (r == epsContinue && m_eventStop && !eventPacket.IfStroking()) {
        m_eventStop = false;
        endLegacy(true);
        return epsEnd;
    }
    return r;
}

uint64_t TEventReplay::playMark() const
{
    if (m_legacy) return uint64_t(uint32_t(eventPacket.m_event.m_position)) | uint64_t(FQzeCount) << 32;
    const TPaper* p = m_win.paper();
    if (!p || !p->eventMngr) return 0;
    return uint64_t(p->eventMngr->playTopPos) << 32 | p->eventMngr->playStrokeCnt;
}

bool TEventReplay::active() const
{
    const TPaper* p = m_win.paper();
    if (m_legacy) return m_win.m_eventPlaying && p;
    return m_win.m_eventPlaying && p && p->eventMngr && p->eventMngr->isPlaying();
}

eEvPlayStat TEventReplay::step()
{
    if (m_legacy) return stepQZE();
    TPaper* p = m_win.paper();
    if (!p || !p->eventMngr) return epsError;
    CEventMngr& m = *p->eventMngr;
    // Inside a stroke a step plays points: the stroke was counted at its start.
    // The end packet is an event of its own, counted once when it is played.
    const bool newUnit = !m.evEnbStat.has(enbPlayStroke);
    const bool wasPlaying = m.isPlaying();
    const eEvPlayStat r = m.playEventSingle();
    lastStepUpdt = r == epsContinue || r == epsEnd ? m.playUpdt : 0;
    if ((r == epsContinue && newUnit) || (r == epsEnd && wasPlaying)) {
        const TEventCode ec = evnt::getEventCode(m.playEventHdr.group, m.playEventHdr.code);
        if (ec != ecNop && ec < zbEventCodeCount) ++m_info[ec];
        tellWatches([&](IReplayWatch& w) { w.replayEvent(*this, ec); });
    }
    return r;
}

void TEventReplay::refreshAfterStep(uint8_t updt)
{
    TPaper* p = m_win.paper();
    if (!p) return;
    IToolPalette* tool = paperServices::paperEnv().tool;
    if (updt & updtRefresh) {
        if (updt & updtSize) m_win.formSizeCorrect(false);
        m_win.UpdateAll();
        if (tool) {
            tool->UpdateLayerView();
            tool->UpdateMaskView();
        }
    } else if (tool) {
        if (updt & updtLayerWin) tool->UpdateLayerView();
        if (updt & updtSelectWin) tool->UpdateMaskView();
    }
    if (m_legacy) {
        // The stroke commands paint with the window's stroke.
        if (m_lastInst <= 3) {
            TStroke& s = *m_win.currentStroke();
            showPlayStroke(s, true, s.m_drawColor, s.m_bgCol);
        }
        return;
    }
    if (!p->eventMngr) return;
    CEventMngr& m = *p->eventMngr;
    // The palette is shown the brush the replayed stroke paints with: the
    // older engines' from the stroke, the newer ones' from their records.
    if (TStroke* s = m.getPlayStroke()) {
        const bool v4 = p->actPaintLevel == evBrush::PAINT_LEVEL_zB4, v5 = p->actPaintLevel == evBrush::PAINT_LEVEL_zB5;
        // The newer engines' colours are their own records: the stroke has
        // its own back once a stroke ends.
        const SEvPen4Color& col = v5 ? m.pen5Color : m.pen4Color;
        if ((v4 || v5) && m.evEnbStat.has(v5 ? enbPen5Color : enbPen4Color))
            showPlayStroke(*s, false, col.fgCol.all, col.bgCol.all);
        else
            showPlayStroke(*s, !v4 && !v5, s->m_drawColor, s->m_bgCol);
    }
    if (updt & (updtPenMtdWin | updtPenShpWin)) {
        SPenRenderAttr attr{};
        SStrokeParam param{};
        m.GetPaintParam(attr, param);
    }
}

void TEventReplay::showPlayStroke(TStroke& s, bool brush, uint32_t fg, uint32_t bg)
{
    IToolPalette* tool = paperServices::paperEnv().tool;
    if (s.m_changed) {
        if (tool && brush) tool->SetPlayStroke(&s);
        s.SetChanged(false);
    }
    if (tool && m_thenColor != fg) {
        tool->SetPlayColor(fg, bg);
        m_thenColor = fg;
    }
}

bool TEventReplay::checkEventPlayWait(uint32_t time, int32_t eventWait)
{
    if (eventWait < 1) return false;
    // A legacy stream plays at a fixed pace whatever the wait entry.
    const uint32_t wait = m_legacy ? 8u : uint32_t(eventWait);
    if (int32_t(time - (m_eventThen + wait)) < 0) return true;
    m_eventThen = time;
    return false;
}

eEvPlayStat TEventReplay::playStepLES(uint32_t now, int32_t eventWait)
{
    // A step the user asks for is not a tick: the pace (which the paused
    // ticks keep restarting) does not hold it back.
    m_eventThen = now - uint32_t(std::max(eventWait, 0));
    return playEventLES(now, eventWait, nullptr);
}

void TEventReplay::pauseEventPlay(bool sw)
{
    TPaper* p = m_win.paper();
    // Only a current-format stream can pause.
    if (m_legacy || !m_win.m_eventPlaying || !p || !p->eventMngr) return;
    p->eventMngr->setPlayPause(sw);
    m_win.m_eventPaused = sw;
    // Whatever paused it (a key, a menu, the panel), the palette shows it.
    tellWatches([&](IReplayWatch& w) { w.replayPaused(*this, sw); });
}

bool TEventReplay::isEventPlayPaused() const
{
    const TPaper* p = m_win.paper();
    return m_win.m_eventPlaying && p && p->eventMngr && p->eventMngr->isPlayPaused();
}

float TEventReplay::getEventPlayProgress() const
{
    if (m_legacy) return eventPacket.EventNum() > 0 ? std::min(100.0f, 100.0f * float(FQzeCount) / float(eventPacket.EventNum())) : 0.0f;
    const TPaper* p = m_win.paper();
    return p && p->eventMngr ? p->eventMngr->getPlayProgress() : 0.0f;
}

eEvPlayStat TEventReplay::playEventLES(uint32_t now, int32_t eventWait, const std::function<bool()>& confirmStop)
{
    if (_insideEventPlay || ended) return epsWait;
    TPaper* p = m_win.paper();
    if (!p || !p->eventMngr) return epsError;
    const InsideStep inside{_insideEventPlay};

    if (checkEventPlayWait(now, eventWait)) return epsWait;
    CEventMngr& m = *p->eventMngr;
    const uint32_t played = m.playEventCnt;
    m.setPlayWait(eventWait > 0);
    eEvPlayStat r = step();
    if (r == epsWait && !m_eventStop) return epsWait;
    // A stop asked while paused plays nothing here: that call is no step.
    const bool stepped = r != epsWait;
    refreshAfterStep(lastStepUpdt);
    tellWatches([&](IReplayWatch& w) { w.replayStepped(*this); });
    if (r == epsContinue) {
        const int k = drawReplay::snapshotSlot(m.playEventCnt, m.eventCnt);
        if (k >= 0 && !FIndexImages[size_t(k)]) FIndexImages[size_t(k)] = drawReplay::makeSnapshot(*p);
    }
    bool stopped = false;
    if (m_eventStop) {
        m_eventStop = false;
        if (confirmStop && confirmStop()) {
            const eEvPlayStat s = m.playStrokeToEnd();
            stopped = s == epsContinue;
            r = stopped ? epsEnd : s;
        }
    }
    if (r == epsEnd) endReplay(now, played + uint32_t(stepped || m.playEventCnt != played), stopped);
    return r;
}

void TEventReplay::endReplay(uint32_t now, uint32_t played, bool stopped)
{
    TPaper* p = m_win.paper();
    // The palette shows where it ended while the report is up.
    tellWatches([&](IReplayWatch& w) { w.replayFinishing(*this); });
    ended = true;
    report.Reason = stopped ? rrStop : rrEnd;
    report.FileName = p ? p->m_filename : std::string();
    report.Time = now - eventPlayStartTime;
    report.Step = played;
    report.Continue = continueEventRecording(false);
    for (size_t k = 0; k < FIndexImages.size(); ++k) report.Image[k] = FIndexImages[k].get();
    m_win.switchSmoothZoom(m_win.host().profile().useZoomAntialias);
    stop();
    if (onEnd) onEnd(*this);
    // The user draws on from here: with the newest engines whatever the
    // stream's last stroke used, the palette's pen, and a recording that
    // begins like any other.
    if (p) {
        p->startPaintModeZB5();
        p->eventBeginRecording();
        p->updatePreviewAll();
        if (TStroke* st = m_win.currentStroke(); st && p->hasLayers())
            st->switchMaskProtection(p->activeLayerProtected(), true);
        p->setActiveObject();
    }
    tellWatches([&](IReplayWatch& w) { w.replayEnded(*this); });
}

bool TEventReplay::continueEventRecording(bool fromFile)
{
    TPaper* p = m_win.paper();
    return p && eventFile::continueEventRecording(*p, fromFile);
}

bool TEventReplay::exportEvent(const std::string& path, bool lock, std::string* err)
{
    TPaper* p = m_win.paper();
    const auto fail = [err](int id) {
        if (err) *err = zbRes::loadString(id);
        return false;
    };
    if (!p || !p->eventMngr || !p->eventMngr->isRecording() || p->eventMngr->fileProtected) return false;
    if (!lock) return eventFile::SaveEventFile(path, *p, true, true, -1, -1);

    CEventMngr& live = *p->eventMngr;
    bool query = true;
    if (!live.setEventProtect(false, query)) return fail(zbStr::S_EXPORT_QUERY_FAIL);
    if (query) return fail(zbStr::S_EXPORT_ALREADY_GUARDED);
    // The guard goes into a copy of the closed stream, which is written in
    // place of the recording one; the recording stream is only read.
    p->disposeRedo();
    if (!live.pushEventFin()) return fail(zbStr::S_EXPORT_GUARD_FAIL);
    TMemoryStream ms;
    const bool whole = live.saveDataAll(ms) == live.topEventPos;
    const uint32_t units = live.eventCnt;
    if (!live.removeEventFin() || !whole) return fail(zbStr::S_EXPORT_GUARD_FAIL);
    const int64_t len = ms.Size();
    ms.SetPosition(0);
    auto copy = std::make_unique<CEventMngr>(p, live.getMaxLength(), live.unitLen);
    // A unit table of one entry: the copy is written, never undone.
    if (len <= 0 || !copy->start(nullptr, nullptr, 1, 0) ||
        copy->loadData(ms, int32_t(len), int32_t(units)) != uint32_t(len))
        return fail(zbStr::S_EXPORT_GUARD_FAIL);
    bool set = false;
    if (!copy->setEventProtect(true, set)) return fail(zbStr::S_EXPORT_GUARD_FAIL);
    bool ok = false;
    std::swap(p->eventMngr, copy);
    if (auto f = vclUtil::tryCreateFileStream(path, fmCreate | fmShareExclusive)) {
        try {
            ok = zbiFile::SaveThumbnail(*f, *p, false) == 0 &&
                 eventFile::writeEventPackets(*f, *p, -1, -1, nullptr) == 0;
        } catch (const std::exception&) {
            ok = false;
        }
        if (ok) ok = f->Commit();
        else f->Discard();
    }
    std::swap(p->eventMngr, copy);
    return ok;
}

void TEventReplay::stop()
{
    m_win.m_eventPlaying = false;
    m_win.m_eventPaused = false;
}
