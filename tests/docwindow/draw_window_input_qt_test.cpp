// Pointer input of the document window: the input records, strokes painted
// from real mouse and tablet events, thinning and the sample cap, button
// ownership, modifier refusal and the main timer held by a press.
#include <QFocusEvent>
#include <QPointingDevice>
#include <QTabletEvent>

#include "brush/stroke.h"
#include "brush/tablet.h"
#include "platform/virtual_keys.h"
#include "recording/event_mngr.h"
#include "tests/docwindow/draw_window_fixture.h"
#include "tests/support/raster_fixtures.h"

namespace {

using dwtest::DrawWindowTest;

std::vector<uint32_t> layerPixels(TDrawWindow* w) { return testsupport::pixelsOf(*w->paper()->getLayerData(0)->imageTC); }
int32_t units(TDrawWindow* w) { return w->paper()->eventMngr->getUndoCnt(); }

TEST(EventProcs, RecordsFollowTheInputSetsOfTheSubKinds)
{
    // (sub-kind, set, variant) as the window dispatches them.
    const struct {
        TToolSubKind tsk;
        uint8_t set;
        int32_t variant;
    } rows[] = {
        {tskDrawLocus, 0, 0},       {tskDrawLine, 6, 3},        {tskDrawCurve, 6, 5},
        // Set 6's variant is the figure kind (ellipse 2, polygon 1).
        {tskDrawMultiLine, 6, 4},   {tskDrawRectangle, 6, 0},   {tskDrawEllipse, 6, 2},
        {tskDrawPolygon, 6, 1},     {tskChangePenSize, 3, 2},   {tskGradient, 5, 3},
        {tskFillRectangle, 7, 0},   {tskFillEllipse, 7, 2},     {tskFillPolygon, 7, 1},
        {tskFillLasso, 7, 3},       {tskSeedFill, 4, 2},        {tskSeedErase, 4, 4},
        {tskSelectRectangle, 8, 0}, {tskSelectEllipse, 8, 2},   {tskSelectPolygon, 8, 1},
        {tskSelectLasso, 8, 3},     {tskSelectDragMove, 5, 1},  {tskSelectKeyMove, 5, 7},
        {tskTransformSelection, 5, 9}, {tskTransformLayer, 5, 10}, {tskTransformSelectionWithLayer, 5, 11},
        {tskMagicWand, 4, 3},       {tskLayerDragMove, 5, 0},   {tskLayerKeyMove, 5, 6},
        {tskLayerDragMoveWithSelection, 5, 2}, {tskLayerKeyMoveWithSelection, 5, 8}, {tskFillText, 9, 0},
        {tskSelectText, 9, 1},      {tskTrim, 5, 4},            {tskSpuitForeground, 2, 0},
        {tskGrabberPosition, 3, 0}, {tskGrabberRotation, 3, 1}, {tskZoomIn, 1, 0},
        {tskZoomOut, 1, 1},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(mode::subKindToEventSet(r.tsk), r.set) << int(r.tsk);
        EXPECT_EQ(mode::subKindToVariant(r.tsk), r.variant) << int(r.tsk);
    }
    // Only sets 1, 2 and 3 leave the document unchanged.
    for (uint8_t s = 0; s < 10; ++s) EXPECT_EQ(mode::isDocumentEditSet(s), s > 3 || s == 0) << int(s);

    using namespace drawProcs;
    // The records built here; no slot of any record is null.
    const PSEventProcs f = eventProcsOfSet(0), z = eventProcsOfSet(1), v = eventProcsOfSet(3);
    EXPECT_EQ(f->onLDown, locusLDown);
    EXPECT_EQ(f->onLHold, locusDrag);
    EXPECT_EQ(f->onLUp, locusLUp);
    EXPECT_EQ(f->onRDown, pickerRDown);
    EXPECT_EQ(f->onMouseMove, trackMouseMove);
    EXPECT_EQ(z->onLDown, zoomLDown);
    EXPECT_EQ(z->onRDown, zoomLDown);
    EXPECT_EQ(v->onLDown, viewDragDown);
    EXPECT_EQ(v->onRHold, viewDragHold);
    EXPECT_EQ(v->onRUp, viewDragUp);
    EXPECT_EQ(v->onKeyDown, viewDragKeyDown);
    for (uint8_t s = 0; s < 10; ++s) {
        const SEventProcs& r = *eventProcsOfSet(s);
        const void* all[] = {(void*)r.onLDown, (void*)r.onLHold, (void*)r.onLUp,      (void*)r.onLDblClk,
                               (void*)r.onRDown, (void*)r.onRHold, (void*)r.onRUp,      (void*)r.onRDblClk,
                               (void*)r.onMouseMove, (void*)r.onKeyDown, (void*)r.showProc, (void*)r.exeProc,
                               (void*)r.forceEnd};
        for (const void* p : all) EXPECT_NE(p, nullptr) << int(s);
        EXPECT_EQ(r.forceEnd, s == 5 ? r.forceEnd : commonForceEnd);
    }
}

TEST_F(DrawWindowTest, MouseDragPaintsRecordsAndRepaintsOnlyTheStroke)
{
    TDrawWindow* w = open(200, 150);
    ASSERT_NE(w, nullptr);
    const std::vector<uint32_t> before = layerPixels(w);
    const int32_t u0 = units(w);
    shown(w);
    w->takeRepaintedRect();
    const TPoint o{w->paper()->m_dx, w->paper()->m_dy};
    press(w, QPoint(o.x + 20, o.y + 30));
    for (int i = 1; i <= 10; ++i) move(w, QPoint(o.x + 20 + i * 6, o.y + 30 + i));
    release(w, QPoint(o.x + 80, o.y + 40));
    EXPECT_FALSE(w->isStrokingNow());
    EXPECT_TRUE(w->m_bModified);
    EXPECT_EQ(units(w), u0 + 1);
    const std::vector<uint32_t> after = layerPixels(w);
    ASSERT_NE(before, after);
    // The stroke's colour reached the layer along the drag, not far from it.
    const CBlockVMTC& img = *w->paper()->getLayerData(0)->imageTC;
    EXPECT_NE(img.getColor(50, 35) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.getColor(150, 120) & 0xFFFFFF, 0xFFFFFFu);
    // Only the stroke's neighbourhood was repainted, and the screen shows it.
    const QRect r = w->takeRepaintedRect();
    EXPECT_FALSE(r.isEmpty());
    EXPECT_LT(r.width(), 100);
    EXPECT_LT(r.height(), 40);
    EXPECT_TRUE(r.contains(QPoint(o.x + 50, o.y + 35)));
    const QImage img2 = shown(w);
    EXPECT_EQ(img2.pixel(o.x + 50, o.y + 35) & 0xFFFFFF, img.getColor(50, 35) & 0xFFFFFF);
    img2.save("screenshots/draw_window_stroke.png");
    // And it is undone and redone through the window.
    EXPECT_TRUE(w->canUndo());
    EXPECT_TRUE(w->Undo());
    EXPECT_EQ(layerPixels(w), before);
    EXPECT_TRUE(w->Redo());
    EXPECT_EQ(layerPixels(w), after);
}

TEST_F(DrawWindowTest, TabletPacketsPaintWithPressureAndEndAtPressureZero)
{
    TDrawWindow* w = open(200, 150);
    ASSERT_NE(w, nullptr);
    const int32_t u0 = units(w);
    QWidget* c = w->canvas();
    const TPoint o{w->paper()->m_dx, w->paper()->m_dy};
    auto tablet = [&](QEvent::Type t, QPoint p, qreal pressure, Qt::MouseButtons b) {
        const QPointF g = c->mapToGlobal(QPointF(p));
        QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), QPointF(p), g, pressure, 10, 20, 0, 0, 0,
                       Qt::NoModifier, Qt::LeftButton, b);
        QApplication::sendEvent(c, &e);
        return e.isAccepted();
    };
    EXPECT_TRUE(tablet(QEvent::TabletPress, QPoint(o.x + 30, o.y + 30), 0.8, Qt::LeftButton));
    EXPECT_TRUE(w->isStrokingNow());
    EXPECT_TRUE(w->nowTabletPaint);
    for (int i = 1; i <= 8; ++i) tablet(QEvent::TabletMove, QPoint(o.x + 30 + 8 * i, o.y + 30), 0.2 + 0.1 * i, Qt::LeftButton);
    // A mouse move while the pen paints adds nothing.
    const uint32_t n = w->getStrokingCount();
    move(w, QPoint(o.x + 150, o.y + 100));
    EXPECT_EQ(w->getStrokingCount(), n);
    tablet(QEvent::TabletRelease, QPoint(o.x + 100, o.y + 30), 0, Qt::NoButton);
    EXPECT_FALSE(w->isStrokingNow());
    EXPECT_FALSE(w->nowTabletPaint);
    EXPECT_EQ(units(w), u0 + 1);
    EXPECT_NE(w->paper()->getLayerData(0)->imageTC->getColor(70, 30) & 0xFFFFFF, 0xFFFFFFu);
    // A packet outside the client area does not begin a stroke.
    tablet(QEvent::TabletPress, QPoint(-20, -20), 0.5, Qt::LeftButton);
    EXPECT_FALSE(w->isStrokingNow());
}

// Feeds samples at canvas steps of dx from (40, 40) through doPaint and answers
// how many reached the engine after the beginning one.
uint32_t added(TDrawWindow* w, const std::vector<float>& xs)
{
    TStroke* st = w->currentStroke();
    const float z = w->zoom();
    // Client positions of the canvas points at the current view.
    auto client = [&](float cx) { return (cx - w->paper()->m_vx) * z + w->paper()->m_dx; };
    const float y = (40 - w->paper()->m_vy) * z + w->paper()->m_dy;
    EXPECT_EQ(w->doPaint(client(xs[0]), y, 1.0f, st, false), -1);
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(w->doPaint(client(xs[i]), y, 1.0f, st, false), 1);
    const uint32_t n = w->getStrokingCount();
    w->chkStrokeEnd(client(xs.back()), y, st, false, false);
    return n;
}

TEST_F(DrawWindowTest, ThinningFollowsTheEngineAndTheZoom)
{
    TDrawWindow* w = open(400, 300);
    ASSERT_NE(w, nullptr);
    std::vector<float> ones, quarters;
    for (int i = 0; i <= 12; ++i) ones.push_back(40.0f + i);
    for (int i = 0; i <= 12; ++i) quarters.push_back(40.0f + i * 0.25f);
    const struct {
        ePaintLevel level;
        int32_t n, d;
        const std::vector<float>* xs;
        uint32_t expect;
    } rows[] = {
        // Levels 1 and 2 keep 2 canvas pixels (3 at one half): the two samples
        // after the beginning one always, then those farther than d.
        {PAINT_LEVEL_zB2, 1, 1, &ones, 2 + 3},  // 41 42 | 45 48 51
        {PAINT_LEVEL_zB2, 1, 2, &ones, 2 + 2},  // 41 42 | 46 50
        // Level 4 keeps 1 canvas pixel at 100 %, 4 screen pixels at 400 %.
        {PAINT_LEVEL_zB4, 1, 1, &ones, 2 + 5},  // 41 42 | 44 46 48 50 52
        {PAINT_LEVEL_zB4, 4, 1, &quarters, 2 + 2},
        // Level 5 takes every sample.
        {PAINT_LEVEL_zB5, 4, 1, &quarters, 12},
        {PAINT_LEVEL_zB5, 1, 2, &ones, 12},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(w->switchPaintLevel(r.level));
        w->changeZoom(r.n, r.d, false, TPoint{40, 40});
        EXPECT_EQ(added(w, *r.xs), r.expect) << int(r.level) << " at " << r.n << "/" << r.d;
    }
}

TEST_F(DrawWindowTest, AStrokeEndsAfterSixtyThousandAndOneSamples)
{
    TDrawWindow* w = open(64, 48);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->switchPaintLevel(PAINT_LEVEL_zB5));
    TStroke* st = w->currentStroke();
    const float x = float(w->paper()->m_dx + 10), y = float(w->paper()->m_dy + 10);
    const int32_t u0 = units(w);
    EXPECT_EQ(w->doPaint(x, y, 1, st, false), -1);
    for (int i = 0; i < 60001; ++i) ASSERT_EQ(w->doPaint(x, y, 1, st, false), 1) << i;
    EXPECT_EQ(w->getStrokingCount(), 60001u);
    // The next sample ends the stroke instead of painting; the one after begins anew.
    EXPECT_EQ(w->doPaint(x, y, 1, st, false), -1);
    EXPECT_FALSE(w->isStrokingNow());
    EXPECT_EQ(units(w), u0 + 1);
    EXPECT_EQ(w->doPaint(x, y, 1, st, false), -1);
    EXPECT_TRUE(w->isStrokingNow());
    w->chkStrokeEnd(x, y, st, false, true);
    EXPECT_EQ(units(w), u0 + 2);
}

TEST_F(DrawWindowTest, ModifierKeysAndReplayRefuseFreehandButNotShapeStrokes)
{
    TDrawWindow* w = open(100, 80);
    ASSERT_NE(w, nullptr);
    const std::vector<uint32_t> before = layerPixels(w);
    const int32_t u0 = units(w);
    const TPoint o{w->paper()->m_dx, w->paper()->m_dy};
    for (int vk : {VK_SHIFT, VK_SPACE, VK_CONTROL, VK_MENU}) {
        keys->down = {vk};
        press(w, QPoint(o.x + 10, o.y + 10));
        move(w, QPoint(o.x + 40, o.y + 20));
        release(w, QPoint(o.x + 50, o.y + 30));
        EXPECT_EQ(layerPixels(w), before) << vk;
        EXPECT_EQ(units(w), u0) << vk;
        EXPECT_EQ(w->drawState & stLBtn, 0) << vk;
    }
    keys->down = {};
    w->m_eventPlaying = true;
    TStroke* st = w->currentStroke();
    EXPECT_EQ(w->doPaint(float(o.x + 10), float(o.y + 10), 1, st, false), -1);
    EXPECT_FALSE(w->isStrokingNow());
    // A shape stroke paints during a replay and with a modifier held.
    keys->down = {VK_SHIFT};
    st->m_bDrawShape = true;
    w->doPaint(float(o.x + 10), float(o.y + 10), 1, st, false);
    EXPECT_TRUE(w->isStrokingNow());
    w->doPaint(float(o.x + 60), float(o.y + 40), 1, st, false);
    w->chkStrokeEnd(float(o.x + 60), float(o.y + 40), st, false, true);
    st->m_bDrawShape = false;
    EXPECT_NE(layerPixels(w), before);
    EXPECT_EQ(units(w), u0 + 1);
}

TEST_F(DrawWindowTest, ASecondButtonIsIgnoredAndTheMiddleButtonGivesWay)
{
    TDrawWindow* w = open(200, 150);
    ASSERT_NE(w, nullptr);
    const TPoint o{w->paper()->m_dx, w->paper()->m_dy};
    // A right press during a left drag does nothing; the drag goes on.
    press(w, QPoint(o.x + 10, o.y + 10));
    move(w, QPoint(o.x + 30, o.y + 10));
    mouse(w, QEvent::MouseButtonPress, Qt::RightButton, QPoint(o.x + 30, o.y + 10), Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(w->drawState & (stLBtn | stRBtn), stLBtn);
    EXPECT_EQ(host.beeps, 0);
    const uint32_t n = w->getStrokingCount();
    move(w, QPoint(o.x + 60, o.y + 10));
    EXPECT_GT(w->getStrokingCount(), n);
    release(w, QPoint(o.x + 60, o.y + 10));
    EXPECT_FALSE(w->isStrokingNow());

    // The middle button runs its hand tool; a left press then takes over with
    // a beep and drives the same hand tool until it is released.
    host.prof().mouseMBtnFunc = 0;
    const int32_t u0 = units(w);
    press(w, QPoint(100, 100), Qt::MiddleButton);
    EXPECT_EQ(w->currentSubKind(), tskGrabberPosition);
    EXPECT_TRUE(w->hasState(stMBtn));
    press(w, QPoint(100, 100), Qt::LeftButton);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_FALSE(w->hasState(stMBtn));
    EXPECT_TRUE(w->hasState(stLBtn));
    EXPECT_EQ(w->currentSubKind(), tskGrabberPosition);
    const int32_t h0 = w->ScrollBar1.pos;
    move(w, QPoint(90, 100));
    EXPECT_EQ(w->ScrollBar1.pos, h0 + 10);
    release(w, QPoint(90, 100), Qt::LeftButton);
    EXPECT_EQ(w->currentSubKind(), tskDrawLocus);
    EXPECT_EQ(w->eventProcs, drawProcs::eventProcsOfSet(0));
    EXPECT_EQ(units(w), u0);
}

TEST_F(DrawWindowTest, DuringAReplayOnlyViewToolsStart)
{
    TDrawWindow* w = open(200, 150);
    ASSERT_NE(w, nullptr);
    const std::vector<uint32_t> before = layerPixels(w);
    w->m_eventPlaying = true;
    press(w, QPoint(60, 60));
    EXPECT_EQ(host.beeps, 1);
    EXPECT_FALSE(w->hasState(stLBtn));
    move(w, QPoint(90, 70));
    release(w, QPoint(90, 70));
    EXPECT_FALSE(w->isStrokingNow());
    EXPECT_EQ(layerPixels(w), before);
    // The hand tool works.
    host.tool = tskGrabberPosition;
    w->updateEventProcs(false);
    const int32_t h0 = w->ScrollBar1.pos;
    press(w, QPoint(60, 60));
    move(w, QPoint(50, 60));
    release(w, QPoint(50, 60));
    EXPECT_EQ(w->ScrollBar1.pos, h0 + 10);
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(DrawWindowTest, DeactivationEndsTheStrokeUnderWay)
{
    TDrawWindow* a = open(200, 150);
    TDrawWindow* b = open(64, 48);
    ASSERT_TRUE(a && b);
    area->setActiveSubWindow(a);
    QApplication::processEvents();
    const int32_t u0 = units(a);
    TStroke* st = a->currentStroke();
    const float x = float(a->paper()->m_dx + 20), y = float(a->paper()->m_dy + 20);
    a->doPaint(x, y, 1, st, false);
    a->doPaint(x + 30, y + 5, 1, st, false);
    ASSERT_TRUE(a->isStrokingNow());
    area->setActiveSubWindow(b);
    QApplication::processEvents();
    EXPECT_FALSE(a->isStrokingNow());
    EXPECT_EQ(units(a), u0 + 1);
}

TEST_F(DrawWindowTest, APressHoldsTheMainTimerUntilItEndsHoweverItEnds)
{
    TDrawWindow* w = open(200, 150);
    ASSERT_NE(w, nullptr);
    const TPoint o{w->paper()->m_dx, w->paper()->m_dy};
    press(w, QPoint(o.x + 10, o.y + 10));
    ASSERT_FALSE(host.timer.empty());
    EXPECT_FALSE(host.timer.back());
    release(w, QPoint(o.x + 10, o.y + 10));
    EXPECT_TRUE(host.timer.back());

    // The focus goes to a dialog during a drag: the press ends, the stroke
    // with it, and the timer runs again.
    const int32_t u0 = units(w);
    press(w, QPoint(o.x + 10, o.y + 10));
    move(w, QPoint(o.x + 40, o.y + 20));
    EXPECT_TRUE(w->isStrokingNow());
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(w->canvas(), &out);
    EXPECT_TRUE(host.timer.back());
    EXPECT_FALSE(w->hasState(stLBtn));
    EXPECT_FALSE(w->isStrokingNow());
    EXPECT_EQ(units(w), u0 + 1);
    // The late release changes nothing.
    release(w, QPoint(o.x + 40, o.y + 20));
    EXPECT_EQ(units(w), u0 + 1);
}

}  // namespace

namespace {

using dwtest::DrawWindowTest;

// Every release puts the tablet's origin back at the virtual screen's
// corner, or at (0, 0) on systems before 4.10.
TEST_F(DrawWindowTest, ReleaseResetsTheTabletOrigin)
{
    auto desk = std::make_shared<platform::FakeScreen>();
    desk->virtualBox = sBox{.x = -1920, .y = -200, .w = 3840, .h = 1280};
    desk->primary = sSize{1920, 1080};
    platform::Scoped<platform::IScreen> useDesk{desk};
    auto queue = std::make_shared<wintab::CTabletQueue>(desk->virtualBox);
    platform::Scoped<wintab::ITabletDevice> useQueue{queue};
    TWinTab32 tab(true, 1);
    ASSERT_TRUE(tab.Open(nullptr));
    host.tab = &tab;
    TDrawWindow* w = open(64, 48);
    ASSERT_NE(w, nullptr);
    struct Case {
        int32_t osVer;
        alignas(4) TPoint org;
    };
    for (const Case& c : {Case{601, TPoint{-1920, -200}}, Case{400, TPoint{0, 0}}}) {
        SCOPED_TRACE(c.osVer);
        tab.m_osVer = c.osVer;
        ASSERT_TRUE(tab.setSysOrg(7, 9));
        press(w, QPoint(40, 40));
        release(w, QPoint(40, 40));
        EXPECT_EQ(tab.m_logcontext.sysOrgX, c.org.x);
        EXPECT_EQ(tab.m_logcontext.sysOrgY, c.org.y);
    }
    host.tab = nullptr;
}

}  // namespace
