// Replay of an event file in a document window: the wait entries, single
// step, stop, snapshots, the playback report, recording after the replay and
// exporting the events with and without the guard.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "docwindow/draw_window_replay.h"
#include "raster/mtc.h"
#include "raster/ttc.h"
#include "recording/event_file.h"
#include "recording/play_report.h"
#include "shell/event_commands.h"
#include "shell/play_report_dialog.h"
#include "tests/recording/ev11_builder.h"
#include "tests/recording/event_player_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace playertest;

TEST(EventCommands, WaitEntriesCoverEveryValue)
{
    const struct {
        int32_t wait;
        int entry;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {8, 3},
                 {9, 4},  {16, 4}, {17, 5}, {32, 5}, {100, 5}};
    for (const auto& c : cases) EXPECT_EQ(eventCmd::waitEntryOf(c.wait), c.entry) << c.wait;
    EXPECT_EQ(eventCmd::waitCaption(eventCmd::waitEntryOf(3)), "&2");
    EXPECT_EQ(eventCmd::waitCaption(eventCmd::waitEntryOf(100)), "&5");
    EXPECT_EQ(eventCmd::waitCaption(0), "ウェイトなし(&N)");
    // The value an entry sets ticks that entry.
    for (int e = 0; e < eventCmd::kWaitEntries; ++e) EXPECT_EQ(eventCmd::waitEntryOf(eventCmd::waitValueOf(e)), e);
}

TEST(EventReplaySlots, SnapshotSlotsFollowTheTenths)
{
    const struct {
        uint32_t played, units;
        int slot;
    } cases[] = {{1, 30, -1}, {2, 30, 0}, {5, 30, 1}, {0, 3, 2}, {1, 3, 5}, {2, 3, 9}, {50, 3, 9}, {0, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(drawReplay::snapshotSlot(c.played, c.units), c.slot) << c.played << "/" << c.units;
}

TEST(PlayReport, Texts)
{
    EXPECT_EQ(playReport::timeText(3723004), "1 時間 2 分 3 秒 004");
    EXPECT_EQ(playReport::timeText(3603004), "1 時間 3 秒 004");
    EXPECT_EQ(playReport::timeText(999), "0 秒 999");
    EXPECT_EQ(playReport::timeText(62050), "1 分 2 秒 050");
    EXPECT_EQ(playReport::fileNameText("a", false), "a : 追記不可");
    EXPECT_EQ(playReport::fileNameText("a", true), "a : 追記可");
    EXPECT_EQ(playReport::stateText(rrStop), "イベントの再生を中断しました");
    EXPECT_EQ(playReport::stateText(rrEnd), "イベントの再生が終了しました");
    EXPECT_EQ(playReport::stepText(12), "12 ステップ");
}

TEST(PlayReport, StripCentresFramesAndClips)
{
    TMTC small, big;
    ASSERT_TRUE(small.Resize(96, 48));
    small.fillBox(0, 0, 96, 48, 0x80102030);
    ASSERT_TRUE(big.Resize(120, 10));
    big.fillBox(0, 0, 120, 10, 0xFF405060);
    std::array<const TMTC*, 10> imgs{};
    imgs[0] = &small;
    imgs[6] = &big;  // row 1, column 1
    TMTC strip;
    playReport::drawStrip(strip, imgs, 0xFFC0C0C0, 0xFF000000);
    auto px = [&](int x, int y) { return reinterpret_cast<const sBGRA*>(strip.seek(x, y))->all; };
    // Cell 0 at (4, 4): left (97-96)/2 = 0, top (97-48)/2 = 24; colour copied, alpha kept.
    EXPECT_EQ(px(4, 28), 0xFF102030u);
    EXPECT_EQ(px(4, 27), 0xFF4D4D4Du) << "frame: 0xC0 blended toward black at 153/255";
    EXPECT_EQ(px(4, 27 - 1), 0xFFC0C0C0u);
    // Cell 6 at (106, 106): left (97-120)/2 = -11, so the image starts at 95.
    EXPECT_EQ(px(95, 106 + 43), 0xFF405060u);
    EXPECT_EQ(px(94, 106 + 43), 0xFF4D4D4Du);
    // Empty cells keep the face colour.
    EXPECT_EQ(px(4 + 2 * 102 + 48, 4 + 48), 0xFFC0C0C0u);
}

class WindowReplay : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        dir = testsupport::makeTempDir("window_replay");
        path = dir + "/r.le5";
        PaperUnderTest rec;
        ASSERT_TRUE(rec.create(40, 30));
        TPaper& p = *rec.paper;
        TStroke& st = main.stroke;
        for (int s = 0; s < 4; ++s) {
            st.m_drawLayer = p.ActiveLayer();
            st.m_drawColor = 0x203040u + uint32_t(s) * 0x301000u;
            st.m_penWidth = 3;
            ASSERT_TRUE(p.strokeBegin(rec.flow.get(), &st, 2.0f + s * 8, 3, 0.5f, true));
            for (int k = 1; k <= 6; ++k)
                p.strokeAdd(rec.flow.get(), &st, 2.0f + s * 8 + k, 3.0f + k * 4, 0.8f, nullptr, true);
            sBox b{};
            p.strokeEnd(rec.flow.get(), &st, nullptr, b, true);
        }
        p.EventEditPC(0x336699, true);
        live = paperhistory::snapshot(p, false, true);
        ASSERT_TRUE(eventFile::SaveEventFile(path, p, true, true, -1, -1));
    }

    // Plays to the end through the window's step; answers the steps taken.
    int playToEnd(TEventReplay& r, uint32_t& now)
    {
        int n = 0;
        eEvPlayStat s = epsContinue;
        while (s != epsEnd && s != epsError && n < 10000) {
            s = r.playEventLES(now++, 0, nullptr);
            ++n;
        }
        return n;
    }

    std::string dir, path;
    paperhistory::Snapshot live;
};

TEST_F(WindowReplay, ReplaysWithSnapshotsThenRecordsOn)
{
    TDrawWindow w;
    TEventReplay r(w);
    ASSERT_EQ(r.openLES(path, false), ersOK);
    EXPECT_TRUE(w.m_eventPlaying);
    r.eventPlayStartTime = 1000;
    uint32_t now = 1000;
    bool endCalled = false;
    r.onEnd = [&](TEventReplay&) { endCalled = true; };
    playToEnd(r, now);
    ASSERT_TRUE(r.ended);
    EXPECT_TRUE(endCalled);
    EXPECT_FALSE(w.m_eventPlaying);
    EXPECT_EQ(paperhistory::snapshot(*w.paper(), false, true), live);

    EXPECT_EQ(r.report.Reason, rrEnd);
    EXPECT_EQ(r.report.FileName, "r");
    EXPECT_TRUE(r.report.Continue);
    // The step that reached the end counts; the recording that goes on
    // begins with a unit of its own.
    EXPECT_EQ(r.report.Step, w.paper()->eventMngr->eventCnt);
    EXPECT_TRUE(r.FIndexImages[9]) << "the last tenth is always reached";
    EXPECT_EQ(r.FIndexImages[9]->m_dwWidth, 96);
    EXPECT_EQ(r.FIndexImages[9]->m_dwHeight, 30 * 96 / 40);
    EXPECT_EQ(r.m_info[ecLayer_Draw_Stroke], 4);
    EXPECT_TRUE(w.paper()->eventMngr->isRecording()) << "drawing goes on in the replayed document";

    TFormEventReport dlg(r.report);
    EXPECT_EQ(dlg.LblTime->text().toStdString(), playReport::timeText(r.report.Time));
    EXPECT_EQ(dlg.LblFileName->text().toStdString(), "r : 追記可");
    dlg.grab().save(QString::fromStdString(dir + "/report.png"));

    // One button, "閉じる(&C)"; Esc closes the report through it.
    int visibleButtons = 0;
    for (const QPushButton* b : dlg.findChildren<QPushButton*>()) visibleButtons += b->isVisibleTo(&dlg);
    EXPECT_EQ(visibleButtons, 1);
    QTimer::singleShot(0, &dlg, [&dlg] { QTest::keyClick(&dlg, Qt::Key_Escape); });
    EXPECT_EQ(dlg.exec(), mrOK);
}

// A replay window starts as a new document's window does: its paper in view,
// not the margin around it.
TEST_F(WindowReplay, TheReplayWindowShowsItsPaper)
{
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    TDrawWindow* w = eventCmd::openEventWindow(&area, nullptr, path, false);
    ASSERT_TRUE(w);
    TEventReplay* r = eventCmd::replayOf(w);
    ASSERT_TRUE(r);
    r->onEnd = nullptr;  // the report at the end is another test's
    uint32_t now = 1000;
    playToEnd(*r, now);
    QApplication::processEvents();
    const QImage shot = w->canvas()->grab().toImage();
    shot.save(QString::fromStdString(dir + "/replay_window.png"));
    TPaper& p = *w->paper();
    // The paper's middle lies inside the client area, and its colour shows.
    TPoint mid{p.m_paperSize.x / 2, p.m_paperSize.y / 2};
    p.convToViewPos(mid);
    EXPECT_TRUE(QRect(0, 0, w->clnSize.x, w->clnSize.y).contains(QPoint(mid.x, mid.y))) << mid.x << "," << mid.y;
    const TMTC& view = w->canvas()->backBuffer;
    int paperPixels = 0;
    for (int y = 0; y < view.m_dwHeight; ++y)
        for (int x = 0; x < view.m_dwWidth; ++x) paperPixels += (view.getColor(x, y) & 0xFFFFFFu) != TDrawCanvas::kBackground;
    EXPECT_GE(paperPixels, 40 * 30);
    delete w;
}

TEST_F(WindowReplay, StepPlaysOneUnitAndLeavesThePausedStateWaitHolds)
{
    TDrawWindow w;
    TEventReplay r(w);
    ASSERT_EQ(r.openLES(path, false), ersOK);
    CEventMngr& m = *w.paper()->eventMngr;
    uint32_t now = 5000;
    // Running: a step pauses afterwards.
    const uint32_t before = m.playEventCnt;
    EXPECT_EQ(eventCmd::eventStep(r, now, 0), epsContinue);
    EXPECT_EQ(m.playEventCnt, before + 1);
    EXPECT_TRUE(r.isEventPlayPaused());
    // Paused: the timer's step plays nothing.
    EXPECT_EQ(r.playEventLES(now, 0, nullptr), epsWait);
    EXPECT_EQ(m.playEventCnt, before + 1);
    // With a wait, the user's step is no tick: it plays at once, also right
    // after a tick restarted the wait.
    r.m_eventThen = now;
    const auto pos = [&m] { return std::make_pair(m.playTopPos, m.playStrokeCnt); };
    auto at = pos();
    eventCmd::eventStep(r, now + 3, 8);
    EXPECT_NE(pos(), at);
    at = pos();
    eventCmd::eventStep(r, now + 3, 8);
    EXPECT_NE(pos(), at);
    EXPECT_TRUE(r.isEventPlayPaused());
    EXPECT_EQ(eventCmd::togglePause(r), "イベント - 再生");
    EXPECT_FALSE(r.isEventPlayPaused());
    EXPECT_EQ(eventCmd::togglePause(r), "イベント - 一時停止");
}

TEST_F(WindowReplay, StopAskedEndsWithStopReportOnlyWhenConfirmed)
{
    TDrawWindow w;
    TEventReplay r(w);
    ASSERT_EQ(r.openLES(path, false), ersOK);
    uint32_t now = 0;
    r.playEventLES(now++, 0, nullptr);
    r.m_eventStop = true;
    EXPECT_EQ(r.playEventLES(now++, 0, [] { return false; }), epsContinue);
    EXPECT_FALSE(r.ended);
    EXPECT_FALSE(r.m_eventStop);
    r.m_eventStop = true;
    EXPECT_EQ(r.playEventLES(now++, 0, [] { return true; }), epsEnd);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.report.Reason, rrStop);
    EXPECT_TRUE(r.report.Continue);
    EXPECT_TRUE(w.paper()->eventMngr->isRecording());
}

// The report counts the steps played: a stop asked while paused plays none.
TEST_F(WindowReplay, StopWhilePausedCountsThePlayedSteps)
{
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        TDrawWindow w;
        TEventReplay r(w);
        ASSERT_EQ(r.openLES(path, false), ersOK);
        uint32_t now = 0;
        ASSERT_EQ(r.playEventLES(now++, 0, nullptr), epsContinue);
        ASSERT_EQ(r.playEventLES(now++, 0, nullptr), epsContinue);
        const uint32_t played = w.paper()->eventMngr->playEventCnt;
        r.pauseEventPlay(paused);
        r.m_eventStop = true;
        ASSERT_EQ(r.playEventLES(now++, 0, [] { return true; }), epsEnd);
        EXPECT_EQ(r.report.Reason, rrStop);
        EXPECT_EQ(r.report.Step, paused ? played : played + 1);
    }
}

TEST_F(WindowReplay, ExportGuardsACopyOnly)
{
    TDrawWindow w;
    TEventReplay r(w);
    ASSERT_EQ(r.openLES(path, false), ersOK);
    uint32_t now = 0;
    playToEnd(r, now);
    ASSERT_TRUE(w.paper()->eventMngr->isRecording());

    std::string err;
    ASSERT_TRUE(r.exportEvent(dir + "/locked.le5", true, &err)) << err;
    ASSERT_TRUE(r.exportEvent(dir + "/open.le5", false));
    bool guarded = true;
    ASSERT_TRUE(w.paper()->eventMngr->setEventProtect(false, guarded));
    EXPECT_FALSE(guarded) << "the recording stream itself stays unguarded";
    EXPECT_TRUE(r.exportEvent(dir + "/locked2.le5", true)) << "a second guarded export works";

    struct {
        const char* file;
        eEvStartStat render;
    } cases[] = {{"locked.le5", ersErrProtected}, {"locked2.le5", ersErrProtected}, {"open.le5", ersOK}};
    for (const auto& c : cases) {
        TDrawWindow w2;
        TEventReplay r2(w2);
        EXPECT_EQ(r2.openLES(dir + "/" + c.file, true), c.render) << c.file;
    }
    // The viewer plays a guarded file, and its recording stays off.
    TDrawWindow w3;
    TEventReplay r3(w3);
    ASSERT_EQ(r3.openLES(dir + "/locked.le5", false), ersOK);
    playToEnd(r3, now);
    EXPECT_EQ(paperhistory::snapshot(*w3.paper(), false, true), live);
    EXPECT_FALSE(r3.report.Continue);
    EXPECT_FALSE(w3.paper()->eventMngr->isRecording());
    EXPECT_FALSE(r3.exportEvent(dir + "/again.le5", false));
}

}  // namespace

// A version-1.1 stream makes a new untitled document and keeps each layer's
// own history of eight steps: its undo command takes back the last fills,
// and no further than eight.
TEST_F(WindowReplay, LegacyStreamUndoesAFillInTheLayersOwnHistory)
{
    auto play = [&](int fills, int undos) {
        ev11test::Stream s;
        s.create(16, 8);
        for (int i = 0; i < fills; ++i) s.op(293).u8(0).bytes({uint8_t(10 + 20 * i), 0, 0});
        for (int i = 0; i < undos; ++i) s.op(272).u8(0);
        s.end();
        const std::string q = dir + "/u.qze";
        testsupport::writeFile(q, s.b);
        TDrawWindow w;
        TEventReplay r(w);
        EXPECT_EQ(r.openQZE(q, false), ersOK);
        EXPECT_TRUE(w.paper() && w.paper()->m_filename.starts_with("名称未設定 "))
            << "the created canvas is a new untitled document";
        uint32_t now = 0;
        eEvPlayStat st = epsContinue;
        for (int n = 0; st == epsContinue && n < 1000; ++n) st = r.playEventQZE(now++, 0);
        EXPECT_EQ(st, epsEnd);
        return w.paper() ? w.paper()->getLayerData(0)->imageTC->getColor2(5, 5) : 0u;
    };
    const uint32_t blank = play(0, 0);
    const struct {
        int fills, undos, like;  // like: the fills the result equals
    } cases[] = {{1, 1, 0}, {3, 2, 1}, {10, 8, 2}, {10, 10, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fills << " fills, " << c.undos << " undos");
        const uint32_t expected = c.like ? play(c.like, 0) : blank;
        EXPECT_EQ(play(c.fills, c.undos), expected);
    }
    EXPECT_NE(play(1, 0), blank);
}

// A version-1.1 stream in a window: decoded command by command to its end,
// the paper upgraded and new events appending to the stream; a stop between
// strokes cuts the stream there; a guarded file locks the paper and is
// refused only by a render; a refused file makes no paper.
TEST_F(WindowReplay, LegacyStreamPlaysStopsAndLocks)
{
    ev11test::Stream s;
    s.create(20, 10).op(256).u8(LM_STD).op(293).u8(1).bytes({0xFF, 0, 0});
    for (int i = 0; i < 50; ++i) s.op(275).u8(1).u8(200 + i);
    s.end();
    const std::string q = dir + "/l.qze";
    testsupport::writeFile(q, s.b);
    {
        TDrawWindow w;
        TEventReplay r(w);
        ASSERT_EQ(r.openQZE(q, false), ersOK);
        EXPECT_TRUE(r.legacy());
        ASSERT_EQ(w.paper()->m_paperSize.x, 20) << "the first command made the paper";
        uint32_t now = 0;
        eEvPlayStat st = epsContinue;
        for (int n = 0; st == epsContinue && n < 1000; ++n) st = r.playEventQZE(now++, 0);
        ASSERT_EQ(st, epsEnd);
        EXPECT_TRUE(r.ended);
        EXPECT_FALSE(w.m_eventPlaying);
        EXPECT_EQ(r.report.Reason, rrEnd);
        EXPECT_EQ(w.paper()->getLayerCount(), 2);
        EXPECT_EQ(w.paper()->getLayerData(1)->trans, 249);
        EXPECT_TRUE(w.paper()->isDrawProcNew()) << "the finished replay draws with the newer procedure";
        EXPECT_EQ(r.eventPacket.Event().m_writed, int32_t(s.b.size()) - 2) << "the end command is taken back";
        EXPECT_EQ(r.FQzeCount, 54) << "the creation, 52 commands and the end";
    }
    {
        TDrawWindow w;
        TEventReplay r(w);
        ASSERT_EQ(r.openQZE(q, false), ersOK);
        uint32_t now = 0;
        r.playEventQZE(now++, 0);  // the layer
        r.m_eventStop = true;
        EXPECT_EQ(r.playEventQZE(now++, 0), epsEnd);  // the fill, then the cut
        EXPECT_EQ(r.report.Reason, rrStop);
        EXPECT_EQ(r.eventPacket.Event().m_writed, r.eventPacket.Event().m_position);
        EXPECT_EQ(w.paper()->getLayerData(1)->trans, 255) << "nothing after the cut was played";
    }
    {
        TEventPacket ev;
        TEventChecker check;
        bool protect = false;
        ASSERT_TRUE(ev.LoadFromFile(q, check, protect));
        ASSERT_TRUE(ev.SaveToFile(dir + "/g.qze", true));
        TDrawWindow w;
        TEventReplay r(w);
        EXPECT_EQ(r.openQZE(dir + "/g.qze", true), ersErrProtected);
        EXPECT_EQ(w.paper(), nullptr);
        TDrawWindow w2;
        TEventReplay r2(w2);
        ASSERT_EQ(r2.openQZE(dir + "/g.qze", false), ersOK);
        EXPECT_TRUE(w2.paper()->m_lockedMode);
    }
    TDrawWindow w;
    TEventReplay r(w);
    EXPECT_EQ(r.openQZE(testsupport::dataPath("bad/qze_payload_cut_short.qze"), false), ersErrFile);
    EXPECT_EQ(w.paper(), nullptr);
    EXPECT_FALSE(w.m_eventPlaying);
}
