#include "shell/event_commands.h"

#include <QDateTime>
#include <QMdiArea>
#include <QObject>

#include <cstdio>
#include <map>
#include <memory>

#include "docwindow/draw_window.h"
#include "platform/zb_config.h"
#include "platform/zb_config_tables.h"
#include "shell/app_profile.h"
#include "shell/batch_render.h"
#include "shell/command_line.h"
#include "shell/play_report_dialog.h"

#include "docwindow/draw_window_replay.h"
#include "document/paper.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace eventCmd {

int waitEntryOf(int32_t w) { return drawReplay::waitEntryOf(w); }

int32_t waitValueOf(int entry) { return drawReplay::waitValueOf(entry); }

std::string waitCaption(int entry)
{
    if (entry < 0 || entry >= kWaitEntries) return {};
    return zbRes::loadString(zbStr::S_EVCMD_WAIT0 + entry);
}

eEvPlayStat eventStep(TEventReplay& r, uint32_t now, int32_t eventWait)
{
    r.pauseEventPlay(false);
    const eEvPlayStat s = r.playStepLES(now, eventWait);
    r.pauseEventPlay(true);
    return s;
}

std::string togglePause(TEventReplay& r)
{
    const bool pause = !r.isEventPlayPaused();
    r.pauseEventPlay(pause);
    char buf[256];
    std::snprintf(buf, sizeof buf, zbRes::loadString(zbStr::S_EVCMD_STATE_FMT).c_str(),
                  zbRes::loadString(zbStr::S_EVCMD_EVENT).c_str(),
                  zbRes::loadString(pause ? zbStr::S_EVCMD_PAUSED : zbStr::S_EVCMD_PLAYING).c_str());
    return buf;
}

bool eventStopRecording(TPaper& paper, bool msg, const std::function<bool()>& ok, const std::function<bool()>& save,
                        const std::function<bool()>& exportEvents)
{
    if (!paper.eventMngr || !paper.eventMngr->isRecording()) return true;
    if (msg) {
        if (!ok || !ok()) return false;
        if (save && save() && exportEvents) exportEvents();
    }
    return paper.eventMngr->stopRecording();
}

namespace {

std::map<const TDrawWindow*, std::unique_ptr<TEventReplay>>& replays()
{
    static std::map<const TDrawWindow*, std::unique_ptr<TEventReplay>> m;
    return m;
}

uint32_t nowMs() { return uint32_t(QDateTime::currentMSecsSinceEpoch()); }

}  // namespace

bool isLegacyEventFileName(const std::string& path) { return zbConfig::getFileTypeByExt(path) == zbConfig::ftQze; }

bool isEventFileName(const std::string& path)
{
    const int type = zbConfig::getFileTypeByExt(path);
    return type == zbConfig::ftQze || (type >= zbConfig::ftLes && type <= zbConfig::ftLe5);
}

namespace {

void writeAskedOutputs(TDrawWindow& w, TEventReplay& r);

// The end of a replay however it came (a tick, the step command): the asked
// outputs, then the report (a box for a legacy stream), before the window
// goes back to drawing.
void replayEnded(TDrawWindow& w, TEventReplay& r)
{
    if (r.legacy()) {
        if (r.report.Reason != rrStop) writeAskedOutputs(w, r);
        if (r.report.Reason == rrStop || !zbConfig::isBatchMode())
            zbConfig::showInformation(
                zbRes::loadString(r.report.Reason == rrStop ? zbStr::S_REPORT_STOP : zbStr::S_REPORT_END));
        return;
    }
    writeAskedOutputs(w, r);
    if (!zbConfig::isBatchMode()) showEventReport(r.report, &w);
}

}  // namespace

TDrawWindow* openEventWindow(QMdiArea* area, IDrawWindowHost* host, const std::string& path, bool paused)
{
    auto* w = new TDrawWindow(host);
    if (area) area->addSubWindow(w);
    auto r = std::make_unique<TEventReplay>(*w);
    const bool legacy = isLegacyEventFileName(path);
    const eEvStartStat s = legacy ? r->openQZE(path, false) : r->openLES(path, false);
    if (s != ersOK) {
        // A version-1.1 stream has no start statuses to tell: one text says it.
        std::string text = zbRes::loadString(zbStr::S_CMD_EVENT_OPEN_FAILED);
        if (!legacy) startStatMessage(s, text);
        delete w;
        zbConfig::showWarning(text);
        return nullptr;
    }
    r->eventPlayStartTime = r->m_eventThen = nowMs();
    r->onEnd = [w](TEventReplay& ended) { replayEnded(*w, ended); };
    if (paused) r->pauseEventPlay(true);
    replays()[w] = std::move(r);
    QObject::connect(w, &QObject::destroyed, [w] { replays().erase(w); });
    w->formSizeCorrect(true);
    w->showNew();
    w->UpdateAll();
    return w;
}

TEventReplay* replayOf(const TDrawWindow* w)
{
    const auto it = replays().find(w);
    return it == replays().end() ? nullptr : it->second.get();
}

namespace {

// The files the output switches ask for, also outside a batch run, before
// the report: the picture without the grid, then the view as it was.
void writeAskedOutputs(TDrawWindow& w, TEventReplay& r)
{
    const zbConfig::TStartVars& v = zbConfig::startVars();
    TPaper* p = w.paper();
    if (!p || !(v.renderBmp || v.renderJpg || v.renderPng || v.renderTxt)) return;
    batchRender::writeOutputs(*p, r.m_info, batchRender::outputBase(v.renderOutDir, r.eventPath));
    p->UpdateVRAM(true, true);
    w.UpdateView(true);
}

}  // namespace

void replayTick(TDrawWindow& w)
{
    TEventReplay* r = replayOf(&w);
    if (!r || r->ended || !w.m_eventPlaying) return;
    // The step redraws what it asked for; the end is the replay's own hook.
    // The progress shows on the palette's playback panel (a watch of the replay).
    if (r->legacy()) {
        r->playEventQZE(nowMs(), appProfile().eventWait);
        return;
    }
    r->playEventLES(nowMs(), appProfile().eventWait, [] {
        return zbConfig::confirmDlg(zbRes::loadString(zbStr::S_REPLAY_STOP_ASK), platform::mbYesNo) == platform::mrYes;
    });
}

}  // namespace eventCmd
