// The edit gate, the close question and the captions of the document window.
#include <QPainter>

#include "platform/fakes.h"
#include "platform/zb_config.h"
#include "tests/docwindow/draw_window_fixture.h"

namespace {

using dwtest::DrawWindowTest;

// Each row sets every flag the gate reads, then asks four argument combinations; the same row also
// checks that only a key-only operation blocks view changes.
TEST_F(DrawWindowTest, EditGateAnswersByStateAndFlags)
{
    TDrawWindow* w = open(64, 48);
    ASSERT_NE(w, nullptr);
    TPaper* p = w->paper();
    struct Row {
        const char* state;
        bool playing, paused, network, modal, keyOnly;
        bool tff, ttt, ttf, ftf;  // answers to (net, play, pause) = TFF, TTT, TTF, FTF
    };
    const Row rows[] = {
        {"idle", false, false, false, false, false, true, true, true, true},
        {"running replay", true, false, false, false, false, false, false, true, true},
        {"paused replay", true, true, false, false, false, false, true, true, true},
        {"network paper", false, false, true, false, false, true, true, true, false},
        {"modal loop", false, false, false, true, false, false, false, false, false},
        {"key-only operation", false, false, false, false, true, false, false, false, false},
    };
    // Every row overwrites all five flags, so no state from an earlier row leaks into the next.
    for (const Row& r : rows) {
        w->m_eventPlaying = r.playing;
        w->m_eventPaused = r.paused;
        p->m_paperMode = r.network ? PM_NETWORK : PM_NORMAL;
        host.modal = r.modal;
        w->setState(stKeyOnly, r.keyOnly);
        EXPECT_EQ(w->canAcceptEditCmd(true, false, false), r.tff) << r.state;
        EXPECT_EQ(w->canAcceptEditCmd(true, true, true), r.ttt) << r.state;
        EXPECT_EQ(w->canAcceptEditCmd(true, true, false), r.ttf) << r.state;
        EXPECT_EQ(w->canAcceptEditCmd(false, true, false), r.ftf) << r.state;
        EXPECT_EQ(w->canChangeView(), !r.keyOnly) << r.state;
    }
    // Back to the idle state, so the batch, stroke and procedure checks below each change one flag
    // only.
    w->m_eventPlaying = w->m_eventPaused = false;
    p->m_paperMode = PM_NORMAL;
    host.modal = false;
    w->setState(stKeyOnly, false);
    // Batch runs, strokes under way and the oldest drawing procedure refuse all.
    host.batch = true;
    EXPECT_FALSE(w->canAcceptEditCmd(true, true, false));
    host.batch = false;
    TStroke* st = w->currentStroke();
    // Starts a stroke 5 pixels inside the picture's offset (m_dx, m_dy) with the window's own
    // stroke object.
    w->doPaint(float(p->m_dx + 5), float(p->m_dy + 5), 1, st, false);
    ASSERT_TRUE(w->isStrokingNow());
    EXPECT_FALSE(w->canAcceptEditCmd(true, true, false));
    // While a stroke is under way, undo and a change of paint level are refused as well.
    EXPECT_FALSE(w->canUndo());
    EXPECT_FALSE(w->switchPaintLevel(PAINT_LEVEL_zB4));
    // Ends the stroke at the same point; the gate and undo open again once it is recorded.
    w->chkStrokeEnd(float(p->m_dx + 5), float(p->m_dy + 5), st, false, true);
    EXPECT_TRUE(w->canAcceptEditCmd(true, true, false));
    EXPECT_TRUE(w->canUndo());
    // Undo refuses during a replay.
    w->m_eventPlaying = true;
    EXPECT_FALSE(w->Undo());
    w->m_eventPlaying = false;
    EXPECT_TRUE(w->Undo());
    // Switching the paper to the oldest drawing procedure closes the gate even in the idle state.
    p->setDrawProcOld();
    EXPECT_FALSE(w->canAcceptEditCmd(true, true, false));
}

TEST_F(DrawWindowTest, CloseQuestionAsksOnlyForAModifiedDocument)
{
    // The fake records each question it is asked in shown and returns answer; it is installed only
    // for this test's scope.
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use(boxes);
    TDrawWindow* w = open(64, 48);
    ASSERT_NE(w, nullptr);
    // An unmodified document closes without any question.
    EXPECT_TRUE(w->FormCloseQuery());
    EXPECT_TRUE(boxes->shown.empty());
    w->setModified(true);
    boxes->answer = platform::mrCancel;
    EXPECT_FALSE(w->FormCloseQuery());
    ASSERT_EQ(boxes->shown.size(), 1u);
    // The question contains the paper's file name and the fixed prompt text.
    EXPECT_NE(boxes->shown[0].text.find(w->paper()->m_filename), std::string::npos);
    EXPECT_NE(boxes->shown[0].text.find("は変更されています。\r保存しますか？"), std::string::npos);
    boxes->answer = platform::mrYes;
    // Yes tries to save through the host; the window closes only when that save succeeds.
    host.saveOk = false;  // a failed save keeps the window
    EXPECT_FALSE(w->FormCloseQuery());
    EXPECT_EQ(host.saves, 1);
    host.saveOk = true;
    EXPECT_TRUE(w->FormCloseQuery());
    boxes->answer = platform::mrNo;
    EXPECT_TRUE(w->FormCloseQuery());
    // Questions so far, so the locked and batch cases can be checked to ask nothing.
    const size_t asked = boxes->shown.size();
    // Locked papers and batch runs close without a question; a key-only
    // operation keeps the window.
    w->paper()->m_lockedMode = true;
    EXPECT_TRUE(w->FormCloseQuery());
    w->paper()->m_lockedMode = false;
    host.batch = true;
    EXPECT_TRUE(w->FormCloseQuery());
    host.batch = false;
    EXPECT_EQ(boxes->shown.size(), asked);
    w->setState(stKeyOnly, true);
    // Key-only operation refuses to close without asking, even though the document is still
    // modified.
    EXPECT_FALSE(w->FormCloseQuery());
}

TEST_F(DrawWindowTest, CaptionsOfTheSameDocumentGetNumbers)
{
    TDrawWindow* a = open(32, 32);
    TDrawWindow* b = open(32, 32);
    TDrawWindow* c = open(32, 32);
    ASSERT_TRUE(a && b && c);
    // New papers are numbered "名称未設定 n".
    const std::string na = a->paper()->m_filename, nb = b->paper()->m_filename;
    // rfind with position 0 matches only at the start, so this is a prefix check.
    EXPECT_EQ(na.rfind("名称未設定 ", 0), 0u);
    EXPECT_NE(na, nb);
    EXPECT_EQ(a->windowTitle().toStdString(), na);
    b->paper()->m_filename = na;
    // Updating one caption renumbers every window of the same file: a becomes (1) and b (2).
    a->updateCaption(false);
    EXPECT_EQ(a->windowTitle().toStdString(), na + " (1)");
    EXPECT_EQ(b->windowTitle().toStdString(), na + " (2)");
    c->paper()->m_filename = na;
    // After b updates with c sharing the name too, b takes (1), a (2) and c (3).
    b->updateCaption(false);
    EXPECT_EQ(b->windowTitle().toStdString(), na + " (1)");
    EXPECT_EQ(a->windowTitle().toStdString(), na + " (2)");
    EXPECT_EQ(c->windowTitle().toStdString(), na + " (3)");
}

TEST_F(DrawWindowTest, PaintBeforeTheFirstResizeDrawsOnlyTheBackground)
{
    // Built directly rather than through open, so it is never shown, resized or placed in the MDI
    // area.
    TDrawWindow w(&host);
    ASSERT_TRUE(w.newDocument(64, 48, 72));
    // Never shown or resized: no back buffer yet, and painting must not read one.
    EXPECT_FALSE(w.canvas()->backBuffer.isEnable());
    QImage img(50, 40, QImage::Format_RGB32);
    QPainter dc(&img);
    w.paintView(dc, QRect(0, 0, 50, 40));
    dc.end();
    // The mask drops the alpha byte before comparing with the background colour.
    EXPECT_EQ(img.pixel(10, 10) & 0xFFFFFF, TDrawCanvas::kBackground);
}

// Deleted from outside while active, focused and mid-stroke: the window
// ends what it holds in its own destructor, and nothing of it runs after
// (the sanitizers check the calls).
TEST_F(DrawWindowTest, DeletingAnActiveFocusedWindowLeavesNothingBehind)
{
    TDrawWindow* other = open(32, 32);
    TDrawWindow* w = open(64, 48);
    ASSERT_TRUE(other && w);
    area->activateWindow();
    area->setActiveSubWindow(w);
    w->canvas()->setFocus();
    QApplication::processEvents();
    press(w, QPoint(40, 40));
    ASSERT_TRUE(w->mainTimerHeld());
    ASSERT_TRUE(w->isStrokingNow());
    // Clears earlier timer calls, so only what the destructor asks of the host is recorded.
    host.timer.clear();
    delete w;
    QApplication::processEvents();
    // The destructor releases the main timer held by the press exactly once.
    EXPECT_EQ(host.timer, std::vector<bool>{true});
    const Paper::IPaintWindow* act = Paper::activeDrawWindow();
    // After the deletion the active paint window is either none or the remaining window's paper,
    // never the deleted one.
    EXPECT_TRUE(act == nullptr || act == static_cast<const Paper::IPaintWindow*>(other->paper()));
    // The other window still paints.
    area->setActiveSubWindow(other);
    press(other, QPoint(40, 40));
    move(other, QPoint(42, 42));
    move(other, QPoint(44, 44));
    release(other, QPoint(44, 44));
    EXPECT_TRUE(other->m_bModified);
}

}  // namespace
