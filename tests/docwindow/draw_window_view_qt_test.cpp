// The document window's view: scroll range, zoom about a point, fit to the
// window with rotation, the wheel, automatic scrolling, rotation and
// mirroring, and the view-drag tools.
#include <QWheelEvent>

#include "document/layer_data.h"
#include "document/layer_mode.h"
#include "platform/virtual_keys.h"
#include "raster/block_vmtc.h"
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
    // The square between the two bars is the button face, not the picture.
    const QImage img = shown(w);
    int32_t cw = 0, ch = 0;
    EXPECT_EQ(w->getTrueClientSize(cw, ch), 3);
    EXPECT_LT(cw, 320);
    // (Its bottom-right holds the size grip's dots.)
    EXPECT_EQ(QColor(img.pixel(cw + 1, ch + 1)), w->canvas()->palette().color(QPalette::Button));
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
    // A tool's outline clips to the document's region: the scroll moves it
    // along, and so does a jump of the centre.
    w->makeViewRgn();
    const QRect before = w->viewRgn.boundingRect();
    EXPECT_TRUE(w->doAutoScroll(TPoint{-20, 100}));
    EXPECT_EQ(w->ScrollBar1.pos, h0 - 64);
    EXPECT_EQ(w->viewRgn.boundingRect(), before.translated(64, 0));
    w->SetDisplayCenter(0, 0);
    const QPolygon centred = w->viewRgn;
    w->makeViewRgn();
    EXPECT_EQ(centred, w->viewRgn);
    EXPECT_NE(centred.boundingRect(), before.translated(64, 0));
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

namespace {

using dwtest::DrawWindowTest;

std::vector<uint32_t> canvasBytes(const TPaper& p)
{
    const TMTC& v = *p.m_vram;
    const uint32_t* px = reinterpret_cast<const uint32_t*>(v.seek(0, 0));
    return std::vector<uint32_t>(px, px + size_t(v.m_dwWidth) * v.m_dwHeight);
}

// A layer dragged over a cache of the layers below it shows, in the canvas
// image and on the screen, what recomposing every layer shows.
TEST_F(DrawWindowTest, LayerDragThroughTheViewCacheShowsWhatAFullUpdateShows)
{
    for (bool canvasColour : {true, false}) {
        SCOPED_TRACE(canvasColour);
        TDrawWindow* w = open(64, 48);
        ASSERT_NE(w, nullptr);
        TPaper* p = w->paper();
        // 0 white, 1 multiply at half, 2 hidden, 3 the dragged one, 4
        // screen at 60 % clipped onto 3.
        const auto layer = [&](int32_t i, TLayerMode m, uint8_t t, bool vis, sBox b, uint32_t col) {
            ASSERT_EQ(p->CreateLayer(i, m, t, vis), i);
            p->getLayerData(i)->imageTC->maskImage(b, 0xFFFFFFFFu, col);
        };
        layer(1, LM_MUL, 128, true, sBox{.x = 4, .y = 4, .w = 40, .h = 30}, 0xC0FF2000u);
        layer(2, LM_STD, 255, false, sBox{.x = 0, .y = 0, .w = 64, .h = 48}, 0xFF000000u);
        layer(3, LM_STD, 200, true, sBox{.x = 20, .y = 10, .w = 24, .h = 20}, 0x900040FFu);
        layer(4, LM_SCR, 153, true, sBox{.x = 10, .y = 20, .w = 50, .h = 10}, 0xFF20FF20u);
        p->getLayerData(4)->underLyrClip = true;
        ASSERT_TRUE(p->setActiveLayer(w->flowImage(), 3));
        p->bVisCanvasCol = canvasColour;
        w->UpdateAll();
        const auto before = canvasBytes(*p);

        ASSERT_TRUE(w->beginLayerCache(false));
        EXPECT_EQ(w->vramCache.idx, 3);
        EXPECT_TRUE(w->vramCache.cached);
        EXPECT_EQ(canvasBytes(*p), before);  // making the cache changes nothing

        // Dragged 9 right and 6 down, the old and new places redrawn.
        p->getLayerData(3)->viewPos = TPoint{-9, -6};
        const sBox changed{.x = 20, .y = 10, .w = 33, .h = 26};
        w->UpdateAllPartWithVramCache(changed);
        const auto cachedBytes = canvasBytes(*p);
        const QImage cachedView = shown(w);
        EXPECT_NE(cachedBytes, before);

        w->freeViewCache();
        w->UpdateAllPart(sBox{.x = 0, .y = 0, .w = 64, .h = 48});
        EXPECT_EQ(cachedBytes, canvasBytes(*p));
        EXPECT_EQ(cachedView, shown(w));
        w->setModified(false);
        delete w;
    }
}

TEST_F(DrawWindowTest, ViewCacheIsRefusedWithNothingBelowOrAGroupAcrossIt)
{
    TDrawWindow* w = open(64, 48);
    ASSERT_NE(w, nullptr);
    TPaper* p = w->paper();
    // The bottom layer has nothing below it.
    EXPECT_FALSE(w->beginLayerCache(false));
    EXPECT_FALSE(w->vramCache.cached);
    EXPECT_EQ(w->vramCache.tc, nullptr);
    // Below the active layer only hidden layers.
    ASSERT_EQ(p->CreateLayer(1, LM_STD, 255, true), 1);
    p->getLayerData(0)->visible = false;
    ASSERT_TRUE(p->setActiveLayer(w->flowImage(), 1));
    EXPECT_FALSE(w->beginLayerCache(false));
    // Without a cache the update is the plain one.
    p->getLayerData(0)->visible = true;
    p->getLayerData(1)->imageTC->maskImage(sBox{.x = 0, .y = 0, .w = 8, .h = 8}, 0xFFFFFFFFu, 0xFF0000FFu);
    w->UpdateAllPartWithVramCache(sBox{.x = 0, .y = 0, .w = 8, .h = 8});
    EXPECT_EQ(p->m_vram->getColor(3, 3) & 0xFFFFFF, 0x0000FFu);
}

}  // namespace
