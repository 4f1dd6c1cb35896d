// The palette during a replay: entering and leaving playback (tools, hand
// and zoom), the step, pause and stop controls, the event log following the
// replay step by step, the progress bar and the event and log menus.
#include <QDir>
#include <QMenu>

#include "controls/event_list_view.h"
#include "controls/graphic_progress_bar.h"
#include "docwindow/draw_window_replay.h"
#include "recording/event_file.h"
#include "tests/recording/ev11_builder.h"
#include "tests/support/test_support.h"
#include "tests/toolpalette/panel_fixture.h"
#include "tests/toolpalette/playback_fixture.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/playback_panel.h"

namespace {

using namespace paneltest;

class PlaybackPanel : public PanelTest {
protected:
    // A stream of two strokes, a new layer and a third stroke.
    std::string recordStream()
    {
        TDrawWindow* w = openBound(80, 60, 1);
        if (!w) return {};
        tool->selectToolDetail(tdPencil5);
        auto stroke = [&](int y) {
            press(w, {10, y});
            for (int x = 14; x <= 40; x += 4) move(w, {x, y + x / 8});
            release(w, {40, y + 5});
        };
        stroke(10);
        stroke(20);
        drawKeys::createLayer(*w, LM_STD);
        stroke(30);
        const std::string path = testsupport::makeTempDir("playback_panel") + "/p.le5";
        if (!eventFile::SaveEventFile(path, *w->paper(), true, true, -1, -1)) return {};
        tool->SetWindow(nullptr);
        return path;
    }
    TPlaybackPanel& panel() { return *tool->FPlayback; }
};

TEST_F(PlaybackPanel, FollowsTheReplayStepByStepAndGivesTheToolsBack)
{
    const std::string path = recordStream();
    ASSERT_FALSE(path.empty());
    tool->selectToolDetail(tdSelectRectangle);
    TDrawWindow rw;
    TEventReplay r(rw);
    ASSERT_TRUE(playbacktest::startPausedReplay(*tool, rw, r, path));

    // Playback: the hand is the tool, the editing tools rest, the strip shows.
    TPlaybackPanel& pb = panel();
    ASSERT_TRUE(tool->FIsPlay);
    EXPECT_EQ(tool->FToolMode, tdGrabberPosition);
    EXPECT_FALSE(tool->toolGroupButton(0)->isEnabled());
    EXPECT_FALSE(tool->toolGroupButton(13)->isEnabled());
    EXPECT_TRUE(tool->toolGroupButton(14)->isEnabled());
    EXPECT_TRUE(tool->toolGroupButton(15)->isEnabled());
    EXPECT_TRUE(pb.isVisibleTo(tool->FOptionView));
    EXPECT_TRUE(pb.FBtnPlay->isEnabled());
    EXPECT_TRUE(pb.FBtnStep->isEnabled());
    EXPECT_FALSE(pb.FLblLock->isEnabled());
    EXPECT_EQ(tool->FOptionView->PopupMenu(), pb.PopEvent);

    // Each click on step plays one unit; the log shows every kind as it starts.
    TEventListView& log = *pb.FLstEvent;
    log.Clear();
    std::vector<TEventCode> seen;
    struct Watch : IReplayWatch {
        std::vector<TEventCode>& out;
        explicit Watch(std::vector<TEventCode>& o) : out(o) {}
        void replayEvent(TEventReplay&, TEventCode ec) override { out.push_back(ec); }
        void replayStepped(TEventReplay&) override {}
        void replayEnded(TEventReplay&) override {}
    } watch(seen);
    drawReplay::addWatch(&watch);
    bool shot = false;
    for (int i = 0; i < 400 && rw.m_eventPlaying; ++i) {
        const size_t before = seen.size();
        click(pb.FBtnStep, {12, 11});
        if (!rw.m_eventPlaying) break;
        EXPECT_TRUE(r.isEventPlayPaused());
        if (seen.size() > before && seen.back() != ecNop && seen.back() != ecLayer_Property_Activate) {
            ASSERT_GT(log.GetItemCount(), 0);
            EXPECT_EQ(log.Item(log.GetItemCount() - 1)->FCode, seen.back()) << i;
            EXPECT_EQ(log.GetSelectIndex(), log.GetItemCount() - 1);
        }
        int32_t pos = 0, max = 0;
        r.playProgress(pos, max);
        if (!shot && seen.size() > 3) {
            // Progress at this step, for the picture.
            pb.SetPlayProgress(pos, max, r.startClock);
            EXPECT_EQ(pb.FPlayProgress->Position(), pos);
            QDir().mkpath(QStringLiteral("screenshots"));
            tool->FOptionView->setParent(nullptr);
            tool->FOptionView->resize(212, 300);
            tool->FOptionView->show();
            tool->FEventView->setParent(nullptr);
            tool->FEventView->resize(212, 140);
            tool->FEventView->show();
            QApplication::processEvents();
            tool->FOptionView->grab().save(QStringLiteral("screenshots/playback_panel.png"));
            tool->FEventView->grab().save(QStringLiteral("screenshots/playback_event_list.png"));
            shot = true;
        }
    }
    drawReplay::removeWatch(&watch);
    EXPECT_TRUE(shot);
    // Strokes, the new layer, a stroke: in the order played, repeats folded.
    std::vector<TEventCode> rows;
    for (int32_t i = 0; i < log.GetItemCount(); ++i) rows.push_back(log.Item(i)->FCode);
    const std::vector<TEventCode> want = {ecLayer_Draw_Stroke, ecLayer_Create_New, ecLayer_Draw_Stroke};
    ASSERT_GE(rows.size(), want.size());
    EXPECT_TRUE(std::search(rows.begin(), rows.end(), want.begin(), want.end()) != rows.end());
    for (int32_t i = 0; i < log.GetItemCount(); ++i) {
        if (log.Item(i)->FCode == ecLayer_Draw_Stroke && log.Item(i + 1) &&
            log.Item(i + 1)->FCode == ecLayer_Create_New)
            EXPECT_EQ(log.Item(i)->FCount, 2);
    }

    // The end gives the editing tool and its buttons back.
    ASSERT_FALSE(rw.m_eventPlaying);
    EXPECT_FALSE(tool->FIsPlay);
    EXPECT_EQ(tool->FToolMode, tdSelectRectangle);
    EXPECT_TRUE(tool->toolGroupButton(0)->isEnabled());
    EXPECT_FALSE(pb.isVisibleTo(tool->FOptionView));
    tool->SetWindow(nullptr);
}

TEST_F(PlaybackPanel, ZoomChosenDuringAReplayIsTheNextReplaysTool)
{
    const std::string path = recordStream();
    ASSERT_FALSE(path.empty());
    tool->selectToolDetail(tdSelectRectangle);
    for (int run = 0; run < 2; ++run) {
        TDrawWindow rw;
        TEventReplay r(rw);
        ASSERT_EQ(r.openLES(path, false), ersOK);
        tool->SetWindow(&rw);
        EXPECT_EQ(tool->FToolMode, run == 0 ? tdGrabberPosition : tdZoom) << run;
        if (run == 0) click(tool->toolGroupButton(15), {10, 10});
        EXPECT_EQ(tool->FToolMode, tdZoom);
        // Stop: the replay ends at its next step.
        click(panel().FBtnStop, {12, 11});
        EXPECT_TRUE(r.m_eventStop);
        r.stop();
        tool->SetWindow(nullptr);
        EXPECT_EQ(tool->FToolMode, tdSelectRectangle);
    }
}

// The option view's tab menu: the brush and gradient set commands, given
// back when a replay ends; none for a tool whose sets it cannot work on.
TEST_F(PlaybackPanel, AfterAReplayTheOptionViewHasItsSetMenuBack)
{
    const std::string path = recordStream();
    ASSERT_FALSE(path.empty());
    tool->selectToolDetail(tdPencil5);
    ASSERT_EQ(tool->FOptionView->PopupMenu(), tool->PopOption);
    {
        TDrawWindow rw;
        TEventReplay r(rw);
        ASSERT_TRUE(playbacktest::startPausedReplay(*tool, rw, r, path));
        EXPECT_EQ(tool->FOptionView->PopupMenu(), panel().PopEvent);
        click(panel().FBtnStop, {12, 11});
        r.stop();
        tool->SetWindow(nullptr);
    }
    EXPECT_FALSE(tool->FIsPlay);
    EXPECT_EQ(tool->FToolMode, tdPencil5);
    EXPECT_EQ(tool->FOptionView->PopupMenu(), tool->PopOption);

    const struct {
        TToolDetail td;
        bool menu;
    } rows[] = {{tdGradient, true}, {tdPencil1, false}, {tdSelectRectangle, false}, {tdEraser4, true}, {tdZoom, false}};
    for (const auto& row : rows) {
        tool->selectToolDetail(row.td);
        EXPECT_EQ(tool->FOptionView->PopupMenu(), row.menu ? tool->PopOption : nullptr) << int(row.td);
    }
}

TEST_F(PlaybackPanel, MenusAndProgressClicks)
{
    const std::string path = recordStream();
    ASSERT_FALSE(path.empty());
    TDrawWindow rw;
    TEventReplay r(rw);
    ASSERT_EQ(r.openLES(path, false), ersOK);
    tool->SetWindow(&rw);
    TPlaybackPanel& pb = panel();

    // The wait entries tick by range.
    struct Wait { int32_t wait; int entry; };
    for (const Wait& c : {Wait{0, 0}, Wait{1, 1}, Wait{3, 2}, Wait{8, 3}, Wait{9, 4}, Wait{100, 5}}) {
        paletteProfile::get().eventWait() = c.wait;
        pb.PopEventPopup();
        for (int i = 0; i < 6; ++i) EXPECT_EQ(pb.MenuWait[size_t(i)]->isChecked(), i == c.entry) << c.wait;
    }
    pb.MenuWait[3]->trigger();
    EXPECT_EQ(paletteProfile::get().eventWait(), 8);
    pb.PopEventPopup();
    EXPECT_TRUE(pb.MenuPause->isEnabled());
    EXPECT_FALSE(pb.MenuPause->isChecked());
    pb.MenuPause->trigger();
    EXPECT_TRUE(r.isEventPlayPaused());
    pb.PopEventPopup();
    EXPECT_TRUE(pb.MenuPause->isChecked());
    click(pb.FBtnPlay, {12, 11});
    EXPECT_FALSE(r.isEventPlayPaused());

    // A click on the bar cycles its text; from the remaining time it gives per cent.
    TGraphicProgressBar& bar = *pb.FPlayProgress;
    std::vector<TGraphicProgressBarType> types;
    for (int i = 0; i < 4; ++i) {
        click(&bar, {20, 8});
        types.push_back(bar.TextType());
    }
    EXPECT_EQ(types, (std::vector<TGraphicProgressBarType>{gpbPosition, gpbPastTime, gpbPercent, gpbPosition}));
    bar.SetTextType(gpbRestTime);
    click(&bar, {20, 8});
    EXPECT_EQ(bar.TextType(), gpbPercent);

    // The palette's log menu reaches the log through its hooks: the count,
    // the capacity (clamped and stored) and clearing.
    EXPECT_EQ(tool->FLstEvent, pb.FLstEvent);
    pb.FLstEvent->Clear();
    EXPECT_EQ(tool->EventLog.count(), 0);
    pb.FLstEvent->AppendItem(ecLayer_Create_New);
    EXPECT_EQ(tool->EventLog.count(), 1);
    int32_t stored = -1;
    pb.StoreLogCapacity = [&](int32_t n) { stored = n; };
    EXPECT_EQ(tool->EventLog.setCapacity(80), TEventListView::kMaxDisplayCount);
    EXPECT_EQ(stored, TEventListView::kMaxDisplayCount);
    tool->EventLog.clear();
    EXPECT_EQ(pb.FLstEvent->GetItemCount(), 0);
    r.stop();
    tool->SetWindow(nullptr);
}

TEST_F(PlaybackPanel, LegacyStreamPlaysOnItsOwnUnderTheLock)
{
    ev11test::Stream s;
    s.create(20, 10).op(256).u8(LM_STD).op(293).u8(1).bytes({0xFF, 0, 0});
    for (int i = 0; i < 5; ++i) s.op(275).u8(1).u8(200 + i);
    s.end();
    const std::string q = testsupport::makeTempDir("playback_legacy") + "/l.qze";
    testsupport::writeFile(q, s.b);
    TDrawWindow rw;
    TEventReplay r(rw);
    ASSERT_EQ(r.openQZE(q, false), ersOK);
    tool->SetWindow(&rw);
    TPlaybackPanel& pb = panel();
    ASSERT_TRUE(tool->FIsPlay);
    // No pause and no single steps for a version-1.1 stream; the lock is lit.
    EXPECT_FALSE(pb.FBtnPlay->isEnabled());
    EXPECT_FALSE(pb.FBtnStep->isEnabled());
    EXPECT_TRUE(pb.FBtnStop->isEnabled());
    EXPECT_TRUE(pb.FLblLock->isEnabled());
    pb.PopEventPopup();
    EXPECT_FALSE(pb.MenuPause->isEnabled());
    // Its commands reach the log as they play; its end leaves playback.
    pb.FLstEvent->Clear();
    uint32_t now = 0;
    eEvPlayStat st = epsContinue;
    for (int n = 0; st == epsContinue && n < 100; ++n) st = r.playEventQZE(now++, 0);
    EXPECT_EQ(st, epsEnd);
    EXPECT_GT(pb.FLstEvent->GetItemCount(), 0);
    EXPECT_FALSE(tool->FIsPlay);
    tool->SetWindow(nullptr);
}

}  // namespace
