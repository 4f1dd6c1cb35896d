// What the document window draws over its view in the paint event: the
// marching ants inside the document's outline, the grid, the free-transform
// frame and the palette's grabber control. None of them goes into the back
// buffer, so a repaint shows each once.
#include <cmath>

#include <QDir>
#include <QPainter>

#include "document/mask_mngr.h"
#include "document/select_transform.h"
#include "tests/docwindow/draw_window_fixture.h"

namespace {

using dwtest::DrawWindowTest;

// Whether pixel (x, y) lies farther than d from the convex outline poly
// (corners in order) on its outer side.
bool outside(const QPolygon& poly, int x, int y, double d)
{
    const double px = x + 0.5, py = y + 0.5;
    double area = 0;
    for (int i = 0; i < poly.size(); ++i) {
        const QPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        area += double(a.x()) * b.y() - double(b.x()) * a.y();
    }
    for (int i = 0; i < poly.size(); ++i) {
        const QPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        const double ex = b.x() - a.x(), ey = b.y() - a.y();
        const double cross = ex * (py - a.y()) - ey * (px - a.x());
        const double dist = cross / std::hypot(ex, ey);
        if ((area > 0 ? -dist : dist) > d) return true;
    }
    return false;
}

TEST_F(DrawWindowTest, AntsShowOnlyInsideTheDocumentOutline)
{
    TDrawWindow* w = open(64, 48);
    ASSERT_NE(w, nullptr);
    TPaper* p = w->paper();
    ASSERT_TRUE(p->eventSelectAll(w->flowImage(), p->ActiveLayer(), false));
    ASSERT_TRUE(p->maskMngr->hasAnts());
    // The selection's outline moved half past the right edge, as during a
    // selection drag.
    p->maskMngr->setAntsOfs(TPoint{40, 10});
    for (float deg : {0.0f, 30.0f}) {
        SCOPED_TRACE(deg);
        if (deg != 0) w->dispatchRotate(deg, true);
        p->bVisMask = false;
        const QImage plain = shown(w);
        p->bVisMask = true;
        const QImage ants = shown(w);
        w->makeViewRgn();
        const QPolygon doc = w->viewRgn;
        int inside = 0, margin = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                if (plain.pixel(x, y) == ants.pixel(x, y)) continue;
                // Turned edges are rasterised: a pixel's width of leeway.
                if (outside(doc, x, y, deg == 0 ? 0.0 : 1.5))
                    ++margin;
                else
                    ++inside;
            }
        EXPECT_GT(inside, 10);
        EXPECT_EQ(margin, 0);
        if (deg != 0) ants.save("screenshots/draw_window_ants_turned.png");
    }
}

TEST_F(DrawWindowTest, GridIsDrawnOverTheViewAndThinnedWhenCrowded)
{
    host.prof().GridColor = 0x80000000u;  // black at half opacity: 0x7F over white
    TDrawWindow* w = open(64, 48);
    ASSERT_NE(w, nullptr);
    TPaper* p = w->paper();
    p->SetGrid(true, 10, 10, false);
    const TPoint o{p->m_dx, p->m_dy};
    const QImage img = shown(w);
    QDir().mkpath("screenshots");
    img.save("screenshots/draw_window_grid.png");
    EXPECT_EQ(img.pixel(o.x + 10, o.y + 5) & 0xFFFFFF, 0x7F7F7Fu);
    EXPECT_EQ(img.pixel(o.x + 5, o.y + 20) & 0xFFFFFF, 0x7F7F7Fu);
    EXPECT_EQ(img.pixel(o.x + 5, o.y + 5) & 0xFFFFFF, 0xFFFFFFu);
    // The buffer keeps the bare picture.
    EXPECT_EQ(w->canvas()->backBuffer.getColor(o.x + 10, o.y + 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(w->FCroppingXCnt, 0);
    // Hidden again: nothing stays.
    p->SetGrid(false, 10, 10, false);
    EXPECT_EQ(shown(w).pixel(o.x + 10, o.y + 5) & 0xFFFFFF, 0xFFFFFFu);

    // A 16-pixel grid at one eighth: lines 2 view pixels apart are too
    // close, every other one is drawn.
    TDrawWindow* big = open(1280, 960);
    ASSERT_NE(big, nullptr);
    big->changeZoom(1, 8, false);
    big->paper()->SetGrid(true, 16, 16, false);
    shown(big);
    EXPECT_EQ(big->FCroppingXCnt, 2);
    EXPECT_EQ(big->FCroppingYCnt, 2);
}

// A transform that draws a square frame.
class FrameOnly : public TSelectTransform, public ITransformFrame {
public:
    bool setTransMask() override { return true; }
    bool setTransImage() override { return true; }
    void initOptionFormValue() override {}
    void initParam() override {}
    void setMarkerTypeInPos(const sFPos&) override {}
    void dragStart(const sFPos&) override {}
    void transform(const sFPos&, float, float) override {}
    void transformMask() override {}
    void transformImage(bool) override {}
    sBox getUpdateBox() const override { return sBox{}; }
    void dragEnd() override {}
    void saveTransStartPoints() override {}
    void setTransformOfs(const TPoint&) override {}
    void setOptionFormValue(int32_t, int32_t) override {}
    void transformApply(bool) override {}
    void transformCancel() override {}
    void setTransformPoints(const sFPos&, const sFPos&, const sFPos&, const sFPos&) override {}
    bool setLastUdtBox() override { return true; }
    void drawDc(QPainter& dc) const override { dc.drawRect(at); }
    QRect at{40, 40, 20, 20};
};

TEST_F(DrawWindowTest, TransformFrameIsDrawnInXorOnceAfterEachCopy)
{
    TDrawWindow* w = open(64, 48);
    ASSERT_NE(w, nullptr);
    FrameOnly frame;
    w->paper()->FFreeTransformer = &frame;
    // White XOR RGB(170, 170, 170), on every repaint, never doubled away.
    for (int i = 0; i < 2; ++i) {
        const QImage img = shown(w);
        EXPECT_EQ(img.pixel(40, 50) & 0xFFFFFF, 0x555555u);
        EXPECT_EQ(img.pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);
    }
    w->paper()->FFreeTransformer = nullptr;
    EXPECT_EQ(shown(w).pixel(40, 50) & 0xFFFFFF, 0xFFFFFFu);
}

// A grabber control: a solid square.
class Grabber : public IGrabberControl {
public:
    bool isVisible() const override { return visible; }
    void setVisible(bool on) override { visible = on; }
    sRect bounds() const override { return sRect{at.x, at.y, at.x + 40, at.y + 30}; }
    void moveTo(int32_t l, int32_t t) override { at = TPoint{l, t}; }
    void setScale(float s) override { scale = s; }
    bool isChildOf(const TDrawWindow*) const override { return child; }
    void PaintTo(QPainter& dc, int32_t x, int32_t y) override { dc.fillRect(x, y, 40, 30, QColor(0x20, 0x40, 0x60)); }
    bool visible = false;
    alignas(4) TPoint at{0, 0};
    float scale = 2.5f;
    bool child = false;
};

class GrabberHost : public dwtest::RecordingHost {
public:
    IGrabberControl* grabberControl() const override { return const_cast<Grabber*>(&grab); }
    Grabber grab;
};

class GrabberTest : public DrawWindowTest {
protected:
    TDrawWindow* openWithGrabber()
    {
        gh.prof().showScrollBar = false;
        gh.prof().useZoomAntialias = false;
        gh.prof().UseGrabCtrl = true;
        TDrawWindow* w = TDrawWindow::createNew(area.get(), 200, 150, 72, &gh);
        if (!w) return nullptr;
        w->showNormal();
        w->canvas()->setFixedSize(320, 240);
        w->adjustSize();
        QApplication::processEvents();
        w->FormResize();
        area->setActiveSubWindow(w);
        return w;
    }
    GrabberHost gh;
};

TEST_F(GrabberTest, ShowsForTheHandToolOverTheActiveWindowOnly)
{
    TDrawWindow* w = openWithGrabber();
    ASSERT_NE(w, nullptr);
    Grabber& g = gh.grab;
    // The palette's hand tool: centred in the client area.
    gh.tool = tskGrabberPosition;
    w->UpdateControls(10, 10);
    ASSERT_TRUE(g.visible);
    EXPECT_EQ(g.at.x, 140);
    EXPECT_EQ(g.at.y, 105);
    QImage img = shown(w);
    img.save("screenshots/draw_window_grabber.png");
    EXPECT_EQ(img.pixel(150, 110) & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(w->canvas()->backBuffer.getColor(150, 110) & 0xFFFFFF, 0xFFFFFFu);  // not in the buffer
    // No brush outline while it shows; a double click resets its scale.
    w->DrawBrushGhost(100, 100, true);
    EXPECT_FALSE(w->FGhostVis);
    mouse(w, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(20, 20), Qt::LeftButton);
    release(w, QPoint(20, 20));
    EXPECT_EQ(g.scale, 1.0f);
    // During a replay it is neither drawn nor wanted.
    w->m_eventPlaying = true;
    EXPECT_EQ(shown(w).pixel(150, 110) & 0xFFFFFF, 0xFFFFFFu);
    w->UpdateControls(10, 10);
    EXPECT_FALSE(g.visible);
    w->m_eventPlaying = false;

    // Another tool hides it; without the preference it never shows.
    struct Case {
        TToolSubKind tool;
        bool pref;
        bool shown;
    };
    for (const Case& c : {Case{tskDrawLocus, true, false}, Case{tskGrabberPosition, false, false},
                          Case{tskGrabberRotation, true, false}, Case{tskGrabberPosition, true, true}}) {
        gh.tool = c.tool;
        gh.prof().UseGrabCtrl = c.pref;
        w->UpdateControls(10, 10);
        EXPECT_EQ(g.visible, c.shown) << int(c.tool) << " " << c.pref;
    }
    // Over a window that is not the active one it is not drawn.
    TDrawWindow* second = openWithGrabber();
    ASSERT_NE(second, nullptr);
    area->setActiveSubWindow(second);
    EXPECT_EQ(shown(w).pixel(150, 110) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(GrabberTest, MiddleButtonHandShowsNoGrabberAndAChildIsCentredOnResize)
{
    gh.prof().mouseMBtnFunc = 0;  // the middle button's hand scroll
    TDrawWindow* w = openWithGrabber();
    ASSERT_NE(w, nullptr);
    press(w, QPoint(100, 80), Qt::MiddleButton);
    ASSERT_EQ(w->currentSubKind(), tskGrabberPosition);
    w->UpdateControls(100, 80);
    EXPECT_FALSE(gh.grab.visible);
    release(w, QPoint(100, 80), Qt::MiddleButton);

    gh.grab.child = true;
    w->canvas()->setFixedSize(400, 300);
    QApplication::processEvents();
    w->FormResize();
    EXPECT_EQ(gh.grab.at.x, 180);
    EXPECT_EQ(gh.grab.at.y, 135);
}

}  // namespace
