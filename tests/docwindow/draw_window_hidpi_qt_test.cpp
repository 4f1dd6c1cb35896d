// The document window on a screen of two device pixels per logical pixel:
// the view is drawn in device pixels, so at 100 % one picture pixel is one
// screen pixel, overlays are drawn at the screen's resolution, and the
// pointer lands on the picture pixel shown under it.
#include <cmath>

#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QPointingDevice>
#include <QTabletEvent>

#include "document/layer_data.h"
#include "docwindow/text_tool.h"
#include "tests/docwindow/draw_window_fixture.h"
#include "tests/docwindow/main_window_fixture.h"

namespace {

// Read when the application starts, which is after static initialisation.
const bool kScaled = qputenv("QT_SCALE_FACTOR", "2");

using dwtest::DrawWindowTest;
using mwtest::MainWindowTest;

uint32_t patternAt(int x, int y) { return 0xFF000000u | uint32_t(x * 3) << 16 | uint32_t(y * 5) << 8 | ((x ^ y) & 1) * 0xFFu; }

TEST_F(DrawWindowTest, AtRatioTwoThePictureIsShownPixelForDevicePixel)
{
    ASSERT_TRUE(kScaled);
    TDrawWindow* w = open(64, 48, 160, 120);
    ASSERT_NE(w, nullptr);
    TDrawCanvas* c = w->canvas();
    ASSERT_EQ(c->viewRatio(), 2.0);
    EXPECT_EQ(w->clnSize.x, 320);
    EXPECT_EQ(w->clnSize.y, 240);
    EXPECT_EQ(c->backBuffer.m_dwWidth, 320);
    EXPECT_EQ(c->backBuffer.m_dwHeight, 240);
    EXPECT_EQ(w->zoom(), 1.0f);

    CLayerData* ld = w->paper()->getLayerData(0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ld->imageTC->setPixel(x, y, patternAt(x, y));
    w->UpdateAll();
    const QImage img = shown(w);
    QDir().mkpath("screenshots");
    img.save("screenshots/draw_window_hidpi.png");
    ASSERT_EQ(img.size(), QSize(320, 240));
    const TPoint o{w->paper()->m_dx, w->paper()->m_dy};
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t want = patternAt(x, y) & 0xFFFFFFu;
            wrong += (img.pixel(o.x + x, o.y + y) & 0xFFFFFFu) != want;
            wrong += (c->backBuffer.getColor(o.x + x, o.y + y) & 0xFFFFFFu) != want;
        }
    EXPECT_EQ(wrong, 0);
    // The margin beside the picture is the workspace grey.
    EXPECT_EQ(img.pixel(o.x - 1, o.y) & 0xFFFFFFu, TDrawCanvas::kBackground);
    EXPECT_EQ(img.pixel(o.x + 64, o.y + 47) & 0xFFFFFFu, TDrawCanvas::kBackground);

    // A grid line is one device pixel wide, not a doubled logical one.
    host.prof().GridColor = 0xFF000000u;
    w->paper()->SetGrid(true, 10, 10, false);
    const QImage grid = shown(w);
    grid.save("screenshots/draw_window_hidpi_grid.png");
    EXPECT_EQ(grid.pixel(o.x + 10, o.y + 5) & 0xFFFFFFu, 0u);
    EXPECT_EQ(grid.pixel(o.x + 11, o.y + 5) & 0xFFFFFFu, patternAt(11, 5) & 0xFFFFFFu);
    EXPECT_EQ(grid.pixel(o.x + 9, o.y + 5) & 0xFFFFFFu, patternAt(9, 5) & 0xFFFFFFu);
}

TEST_F(DrawWindowTest, AtRatioTwoThePointerMapsToThePixelShownUnderIt)
{
    TDrawWindow* w = open(200, 150, 160, 120);
    ASSERT_NE(w, nullptr);
    TDrawCanvas* c = w->canvas();
    const TPoint o{w->paper()->m_dx, w->paper()->m_dy};
    // A logical point covers device pixels (2x, 2y) to (2x + 1, 2y + 1).
    for (const QPoint lp : {QPoint(40, 30), QPoint(77, 61), QPoint(121, 90)}) {
        SCOPED_TRACE(lp.x());
        const TPoint d = c->toView(QPointF(lp));
        EXPECT_EQ(d.x, 2 * lp.x());
        EXPECT_EQ(d.y, 2 * lp.y());
        move(w, lp, Qt::NoButton);
        EXPECT_EQ(w->clientPos.x, d.x);
        EXPECT_EQ(w->clientPos.y, d.y);
        EXPECT_EQ(int(std::floor(w->vramPos.x)), d.x - o.x);
        EXPECT_EQ(int(std::floor(w->vramPos.y)), d.y - o.y);
    }
    // A drag of 10 logical pixels paints 20 picture pixels along the
    // picture pixels shown under the pointer.
    const QPoint lp(60, 45);
    const TPoint at{2 * lp.x() - o.x, 2 * lp.y() - o.y};
    shown(w);
    w->takeRepaintedRect();
    press(w, lp);
    for (int i = 1; i <= 10; ++i) move(w, lp + QPoint(i, 0));
    release(w, lp + QPoint(10, 0));
    const CBlockVMTC& img = *w->paper()->getLayerData(0)->imageTC;
    for (int dx : {0, 10, 18}) EXPECT_NE(img.getColor(at.x + dx, at.y) & 0xFFFFFFu, 0xFFFFFFu) << dx;
    for (const TPoint off : {TPoint{-8, 0}, TPoint{28, 0}, TPoint{10, 8}, TPoint{10, -8}})
        EXPECT_EQ(img.getColor(at.x + off.x, at.y + off.y) & 0xFFFFFFu, 0xFFFFFFu) << off.x << "," << off.y;
    // So does a pen: its screen positions are logical too.
    const QPoint tp(60, 75);
    const TPoint tat{2 * tp.x() - o.x, 2 * tp.y() - o.y};
    auto tablet = [&](QEvent::Type t, QPoint p, qreal pressure, Qt::MouseButtons b) {
        QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), QPointF(p), c->mapToGlobal(QPointF(p)), pressure,
                       0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton, b);
        QApplication::sendEvent(c, &e);
    };
    tablet(QEvent::TabletPress, tp, 1.0, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i) tablet(QEvent::TabletMove, tp + QPoint(i, 0), 1.0, Qt::LeftButton);
    tablet(QEvent::TabletRelease, tp + QPoint(10, 0), 0, Qt::NoButton);
    EXPECT_FALSE(w->isStrokingNow());
    for (int dx : {0, 10, 18}) EXPECT_NE(img.getColor(tat.x + dx, tat.y) & 0xFFFFFFu, 0xFFFFFFu) << dx;
    for (const TPoint off : {TPoint{-8, 0}, TPoint{28, 0}, TPoint{10, 8}, TPoint{10, -8}})
        EXPECT_EQ(img.getColor(tat.x + off.x, tat.y + off.y) & 0xFFFFFFu, 0xFFFFFFu) << off.x << "," << off.y;
    const QImage shownImg = shown(w);
    EXPECT_EQ(shownImg.pixel(o.x + at.x, o.y + at.y) & 0xFFFFFFu, img.getColor(at.x, at.y) & 0xFFFFFFu);
    // The repainted rectangle is in device pixels, around the stroke.
    const QRect r = w->takeRepaintedRect();
    EXPECT_TRUE(r.contains(QPoint(o.x + at.x, o.y + at.y)));
    EXPECT_TRUE(r.contains(QPoint(o.x + at.x + 18, o.y + at.y)));
    EXPECT_LT(r.width(), 60);

    // The scroll bars are logical widgets: the corner between them is
    // counted in device pixels.
    host.prof().showScrollBar = true;
    w->setupScrollBars();
    int32_t cw = 0, ch = 0;
    ASSERT_EQ(w->getTrueClientSize(cw, ch), 3);
    const QImage bars = shown(w);
    EXPECT_EQ(QColor(bars.pixel(cw + 1, ch + 1)), c->palette().color(QPalette::Button));
    EXPECT_NE(QColor(bars.pixel(cw - 2, ch - 2)), c->palette().color(QPalette::Button));
}

// With the text window open, a click in the document moves the text to the
// picture pixel under the pointer, in device pixels like every other click.
TEST_F(MainWindowTest, AtRatioTwoAClickMovesTheTextToThePixelUnderIt)
{
    ASSERT_EQ(doc->canvas()->viewRatio(), 2.0);
    tool().selectToolDetail(tdFillText);
    const QPoint first = at(40, 30), second = at(120, 70);
    const TPoint want = canvasAt(second);
    ASSERT_NEAR(want.x, 120, 1);
    ASSERT_NEAR(want.y, 70, 1);
    TPoint moved{-1, -1};
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFontWindow*>(w); d && d->isVisible()) {
                click(second);
                moved = d->destination();
                d->ButtonCancel->click();
            }
    });
    click(first);
    EXPECT_EQ(moved.x, want.x);
    EXPECT_EQ(moved.y, want.y);
}

}  // namespace
