// The document window's view: scroll range, zoom about a point, fit to the
// window with rotation, the wheel, automatic scrolling, rotation and
// mirroring, and the view-drag tools.
#include <QWheelEvent>

#include "platform/virtual_keys.h"
#include "tests/docwindow/draw_window_fixture.h"

namespace {

using dwtest::DrawWindowTest;

TEST_F(DrawWindowTest, ScrollRangeAndPositionsFollowTheZoom)
{
    host.prof().showScrollBar = true;
    TDrawWindow* w = open(400, 300, 320, 240);
    ASSERT_NE(w, nullptr);
    w->marginSize = sSize{100, 100};
    w->changeZoom(2, 1, false, TPoint{200, 150});
    // 400 x 2 + 2 x 100 across, 300 x 2 + 200 down; a page is the client.
    EXPECT_EQ(w->ScrollBar1.max, 1000);
    EXPECT_EQ(w->ScrollBar2.max, 800);
    EXPECT_EQ(w->ScrollBar1.page, 320);
    EXPECT_EQ(w->ScrollBar1.smallChange, 20);
    EXPECT_EQ(w->ScrollBar1.largeChange, 152);
    EXPECT_TRUE(w->ScrollBar1.visible);
    // Centred on (200, 150): 400 - 160 + 100 plus half the other bar's thickness.
    const int32_t vb = w->ScrollBar1.pos - (400 - 160 + 100);
    EXPECT_GE(vb, 0);
    EXPECT_LE(vb, 12);
    // Scrolled past the right end: clamped to max - client width, and the right
    // margin is painted grey at 200 %.
    w->scrollToPos(5000, 0);
    EXPECT_EQ(w->ScrollBar1.pos, 1000 - 320);
    EXPECT_EQ(w->bgRects[1].x0, 320 - 100);
    EXPECT_EQ(w->bgRects[1].x1, 320);
    EXPECT_EQ(w->bgRects[2].y1, 100);  // the top margin at position 0
    EXPECT_EQ(w->paper()->m_dy, 100);
    EXPECT_EQ(w->paper()->m_vx, (680 - 100) / 2);
    // At 50 % no margin is filled: the view image covers the client.
    w->changeZoom(1, 2, false, TPoint{200, 150});
    w->scrollToPos(0, 0);
    for (const sRect& r : w->bgRects) EXPECT_EQ(r.x1 - r.x0, 0);
}

TEST_F(DrawWindowTest, ZoomKeepsTheAnchorPointAndTheWheelStepsBothWays)
{
    TDrawWindow* w = open(2000, 1500, 320, 240);
    ASSERT_NE(w, nullptr);
    w->SetDisplayCenter(1000, 750);
    const TPoint at{200, 150};
    const sFPos before = w->convToCanvasPos(at);
    w->doZoom(at, true);
    EXPECT_GT(w->zoom(), 1.0f);
    const sFPos after = w->convToCanvasPos(at);
    EXPECT_NEAR(after.x, before.x, 1.5);
    EXPECT_NEAR(after.y, before.y, 1.5);

    auto wheel = [&](int delta, Qt::MouseButtons b, Qt::KeyboardModifiers m) {
        const QPointF p(160, 120);
        QWheelEvent e(p, w->canvas()->mapToGlobal(p), QPoint(), QPoint(0, delta), b, m, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->canvas(), &e);
        return w->zoom();
    };
    w->changeZoom(1, 1, false);
    EXPECT_GT(wheel(-120, Qt::NoButton, Qt::NoModifier), 1.0f);  // toward the user: in
    w->changeZoom(1, 1, false);
    EXPECT_LT(wheel(120, Qt::NoButton, Qt::NoModifier), 1.0f);
    w->changeZoom(1, 1, false);
    EXPECT_GT(wheel(120, Qt::LeftButton, Qt::NoModifier), 1.0f);  // with the left button: reversed
    w->changeZoom(1, 1, false);
    EXPECT_EQ(wheel(120, Qt::NoButton, Qt::ControlModifier), 1.0f);  // other modifiers: ignored
}

TEST_F(DrawWindowTest, FitToWindowUsesTheRotatedExtents)
{
    TDrawWindow* w = open(400, 200, 320, 240);
    ASSERT_NE(w, nullptr);
    // Room 240 x 160: the width limits, 240 / 400.
    EXPECT_TRUE(w->ZoomAuto(false, false));
    EXPECT_FLOAT_EQ(w->zoom(), 0.6f);
    EXPECT_FLOAT_EQ(w->GetZoomAutoSingle(), 0.6f);
    EXPECT_FALSE(w->CanZoomAuto());
    // Turned by 90 degrees the paper is 200 x 400: the height limits, 160 / 400.
    w->dispatchRotate(90, true);
    EXPECT_TRUE(w->ZoomAuto(false, false));
    EXPECT_FLOAT_EQ(w->zoom(), 0.4f);

    // A small paper: 100 % without zin, enlarged with it (160 / 40).
    TDrawWindow* s = open(50, 40, 320, 240);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->ZoomAuto(false, false));
    EXPECT_FLOAT_EQ(s->zoom(), 1.0f);
    EXPECT_TRUE(s->ZoomAuto(false, true));
    EXPECT_FLOAT_EQ(s->zoom(), 4.0f);
}

TEST_F(DrawWindowTest, AutoScrollStepsByTheDistanceOutsideTheBorder)
{
    host.prof().useAutoScroll = true;
    TDrawWindow* w = open(400, 300, 320, 240);
    ASSERT_NE(w, nullptr);
    const struct {
        int32_t x, y;
        bool scrolls;
        int32_t dx, dy;
    } rows[] = {
        {-20, 100, true, 64, 0},   // 20 outside the left edge: the full 64
        {10, 100, true, 24, 0},    // 10 inside, within the 16-pixel border
        {100, 100, false, 0, 0},   // farther inside: nothing
        {330, 250, true, -64, -64},
        {310, 5, true, -24, 44},
    };
    for (const auto& r : rows) {
        TPoint d{0, 0};
        EXPECT_EQ(w->calcAutoScroll(TPoint{r.x, r.y}, d), r.scrolls) << r.x << "," << r.y;
        EXPECT_EQ(d.x, r.dx) << r.x << "," << r.y;
        EXPECT_EQ(d.y, r.dy) << r.x << "," << r.y;
    }
    const int32_t h0 = w->ScrollBar1.pos;
    EXPECT_TRUE(w->doAutoScroll(TPoint{-20, 100}));
    EXPECT_EQ(w->ScrollBar1.pos, h0 - 64);
    EXPECT_TRUE(w->m_bAutoScrolled);
    w->stopAutoScroll();
    EXPECT_FALSE(w->m_bAutoScrolled);
    host.prof().useAutoScroll = false;
    TPoint d{0, 0};
    EXPECT_FALSE(w->calcAutoScroll(TPoint{-20, 100}, d));
}

TEST_F(DrawWindowTest, RotationHidesTheBarsAndAWholeTurnBringsThemBack)
{
    host.prof().showScrollBar = true;
    TDrawWindow* w = open(400, 300, 320, 240);
    ASSERT_NE(w, nullptr);
    w->dispatchRotate(30, true);
    EXPECT_NE(w->paper()->m_vr, 0.0f);
    EXPECT_FALSE(w->ScrollBar1.visible);
    EXPECT_FALSE(w->ScrollBar2.visible);
    shown(w).save("screenshots/draw_window_rotated.png");
    w->dispatchRotate(360, false);
    EXPECT_EQ(w->paper()->m_vr, 0.0f);
    EXPECT_TRUE(w->ScrollBar1.visible);
    // Mirrored: bars hidden, and a hand drag to the right moves the centre
    // the other way than in a plain view.
    w->dispatchReverse(true);
    EXPECT_TRUE(w->paper()->bVisReverse);
    EXPECT_FALSE(w->ScrollBar1.visible);
    const float cx = w->paper()->m_vrX;
    w->scrollViewBy(10, 0);
    EXPECT_FLOAT_EQ(w->paper()->m_vrX, cx + 10);
    w->dispatchReverse(false);
    EXPECT_FALSE(w->paper()->bVisReverse);
    EXPECT_TRUE(w->ScrollBar1.visible);
}

TEST_F(DrawWindowTest, RotationToolClickResetsAndEscapeRestoresTheAngle)
{
    TDrawWindow* w = open(400, 300, 320, 240);
    ASSERT_NE(w, nullptr);
    host.tool = tskGrabberRotation;
    w->updateEventProcs(false);
    // A drag a quarter turn around the client centre (160, 120).
    press(w, QPoint(260, 120));
    move(w, QPoint(160, 220));
    EXPECT_NEAR(std::fabs(w->paper()->m_degree), 90.0f, 0.5f);
    release(w, QPoint(160, 220));
    const float turned = w->paper()->m_vr;
    EXPECT_NE(turned, 0.0f);
    // Esc during the next drag restores the angle of its press.
    press(w, QPoint(260, 120));
    move(w, QPoint(160, 20));
    EXPECT_NE(w->paper()->m_vr, turned);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w->canvas(), &esc);
    EXPECT_FLOAT_EQ(w->paper()->m_vr, turned);
    EXPECT_FALSE(w->hasState(stLBtn));
    release(w, QPoint(160, 20));
    // A click without a drag resets the view to angle 0.
    press(w, QPoint(200, 100));
    release(w, QPoint(200, 100));
    EXPECT_EQ(w->paper()->m_vr, 0.0f);
}

TEST_F(DrawWindowTest, PenSizeDragFollowsTheDistanceFromThePress)
{
    TDrawWindow* w = open(400, 300, 320, 240);
    ASSERT_NE(w, nullptr);
    host.tool = tskChangePenSize;
    w->updateEventProcs(false);
    w->changeZoom(2, 1, false);
    host.radius = 10;
    press(w, QPoint(100, 100));
    move(w, QPoint(104, 100));
    // 4 screen pixels at 200 % = 200 hundredths over a range of 100.
    EXPECT_FLOAT_EQ(host.radius, 12.0f);
    move(w, QPoint(110, 100));
    EXPECT_FLOAT_EQ(host.radius, 15.0f);
    release(w, QPoint(110, 100));
}

}  // namespace
