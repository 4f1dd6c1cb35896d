// The figure tools driven by real mouse and key events: lines, curves and
// shapes drawn with the brush, fill shapes and selection shapes. Each
// figure is one recorded unit and one undo step, and the window's stream
// replays to the same document. Also the constraint key, the right button,
// Esc, the click that deselects, and the outline while a figure is entered.
#include <QCursor>
#include <QKeyEvent>

#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "docwindow/cursors.h"
#include "docwindow/figure_tools.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "platform/virtual_keys.h"
#include "recording/event_mngr.h"
#include "tests/docwindow/draw_window_fixture.h"
#include "tests/docwindow/replay_check.h"
#include "tests/recording/event_player_fixture.h"
#include "tests/support/raster_fixtures.h"

namespace {

using dwtest::DrawWindowTest;

int32_t units(TDrawWindow* w) { return w->paper()->eventMngr->getUndoCnt(); }
std::vector<uint32_t> layerPixels(TDrawWindow* w) { return testsupport::pixelsOf(*w->paper()->getLayerData(0)->imageTC); }
uint32_t rgb(TDrawWindow* w, int x, int y) { return w->paper()->getLayerData(0)->imageTC->getColor(x, y) & 0xFFFFFF; }
int32_t maskAt(TDrawWindow* w, int x, int y)
{
    const CMaskData* m = w->paper()->maskMngr->getActiveMask();
    return m && m->hasMask() ? m->getMaskValue(x, y) : -1;
}

using dwtest::expectReplays;

class FigureTools : public DrawWindowTest {
protected:
    TDrawWindow* openWith(TToolSubKind tsk)
    {
        host.tool = tsk;
        TDrawWindow* w = open(200, 150);
        if (w) {
            w->updateEventProcs(false);
            o = QPoint(w->paper()->m_dx, w->paper()->m_dy);
        }
        return w;
    }
    void use(TDrawWindow* w, TToolSubKind tsk)
    {
        host.tool = tsk;
        w->updateEventProcs(false);
    }
    // The pointer is where it presses: the temporary tools look at it.
    void press(TDrawWindow* w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QCursor::setPos(w->canvas()->mapToGlobal(p));
        DrawWindowTest::press(w, p, b);
    }
    // Canvas point (x, y) in client coordinates at 100 %.
    QPoint at(int x, int y) const { return o + QPoint(x, y); }
    void drag(TDrawWindow* w, QPoint a, QPoint b, int steps = 6)
    {
        press(w, a);
        for (int i = 1; i <= steps; ++i) move(w, a + (b - a) * i / steps);
        release(w, b);
    }
    void click(TDrawWindow* w, QPoint p)
    {
        press(w, p);
        release(w, p);
    }
    void doubleClick(TDrawWindow* w, QPoint p)
    {
        click(w, p);
        mouse(w, QEvent::MouseButtonDblClick, Qt::LeftButton, p, Qt::LeftButton);
        release(w, p);
    }
    void hover(TDrawWindow* w, QPoint p) { move(w, p, Qt::NoButton); }
    void key(TDrawWindow* w, int qtKey)
    {
        QKeyEvent e(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QApplication::sendEvent(w->canvas(), &e);
    }
    // One unit and one undo step: undone to before, redone to after.
    void expectOneUndoStep(TDrawWindow* w, int32_t u0, const std::vector<uint32_t>& before)
    {
        EXPECT_EQ(units(w), u0 + 1);
        const std::vector<uint32_t> after = layerPixels(w);
        EXPECT_NE(after, before);
        ASSERT_TRUE(w->Undo());
        EXPECT_EQ(layerPixels(w), before);
        ASSERT_TRUE(w->Redo());
        EXPECT_EQ(layerPixels(w), after);
    }

    QPoint o;
};

TEST(FigureGeometry, AngleSnapSquaresAndCurves)
{
    auto deg = [](double d) { return d * M_PI / 180; };
    struct SSnap {
        double drag, want;
    };
    for (const SSnap& c : {SSnap{50, 45}, SSnap{53, 60}, SSnap{7, 0}, SSnap{-50, 315}, SSnap{181, 180}}) {
        const sFPos p1{float(100 * std::cos(deg(c.drag))), float(100 * std::sin(deg(c.drag)))};
        const sFPos s = figureTools::snapAngle({0, 0}, p1);
        EXPECT_NEAR(std::hypot(s.x, s.y), 100, 1e-3) << c.drag;
        double a = std::atan2(s.y, s.x) * 180 / M_PI;
        if (a < -1e-3) a += 360;
        EXPECT_NEAR(a, c.want, 1e-3) << c.drag;
    }
    // 30 right and 10 down squares right and down; 10 left and 30 up, left and up.
    TPoint c[4];
    figureTools::boxCorners({10, 10}, {40, 20}, true, c);
    EXPECT_EQ(c[2].x, 40);
    EXPECT_EQ(c[2].y, 40);
    figureTools::boxCorners({50, 50}, {40, 20}, true, c);
    EXPECT_EQ(c[2].x, 20);
    EXPECT_EQ(c[2].y, 20);
    figureTools::boxCorners({50, 50}, {40, 20}, false, c);
    EXPECT_EQ(c[1].x, 40);
    EXPECT_EQ(c[1].y, 50);
    const sFPos q = figureTools::squareConstraint({10, 10}, {20, 14});
    EXPECT_FLOAT_EQ(q.x, 20);
    EXPECT_FLOAT_EQ(q.y, 20);
    // The curve runs from the chord's end to its start, bending toward the
    // control point, each chord within a quarter pixel of the curve.
    const std::vector<sFPos> k = figureTools::curvePoints({0, 0}, {50, 80}, {100, 0});
    ASSERT_GT(k.size(), 10u);
    EXPECT_FLOAT_EQ(k.front().x, 100);
    EXPECT_FLOAT_EQ(k.back().x, 0);
    float lowest = 0;
    for (const sFPos& p : k) lowest = std::max(lowest, p.y);
    EXPECT_NEAR(lowest, 40, 0.5);
}

TEST_F(FigureTools, SelectionRectangleHandsTheCornersAndCombines)
{
    TDrawWindow* w = openWith(tskSelectRectangle);
    ASSERT_NE(w, nullptr);
    const int32_t u0 = units(w);
    drag(w, at(10, 10), at(20, 20));
    EXPECT_EQ(units(w), u0 + 1);
    EXPECT_EQ(maskAt(w, 10, 10), 255);
    EXPECT_EQ(maskAt(w, 19, 19), 255);
    EXPECT_EQ(maskAt(w, 20, 19), 0);
    EXPECT_EQ(maskAt(w, 19, 20), 0);
    // A purely horizontal drag changes nothing.
    drag(w, at(40, 40), at(60, 40));
    EXPECT_EQ(units(w), u0 + 1);
    // With a selection, Shift adds a free rectangle (not a square).
    keys->down = {VK_SHIFT};
    drag(w, at(50, 50), at(80, 60));
    keys->down.clear();
    EXPECT_EQ(units(w), u0 + 2);
    EXPECT_EQ(maskAt(w, 15, 15), 255);
    EXPECT_EQ(maskAt(w, 79, 59), 255);
    EXPECT_EQ(maskAt(w, 79, 60), 0);
    // Alt subtracts.
    keys->down = {VK_MENU};
    drag(w, at(60, 50), at(70, 60));
    keys->down.clear();
    EXPECT_EQ(maskAt(w, 65, 55), 0);
    EXPECT_EQ(maskAt(w, 55, 55), 255);
    // Undone, the subtraction is back.
    ASSERT_TRUE(w->Undo());
    EXPECT_EQ(maskAt(w, 65, 55), 255);
    expectReplays(w);
}

TEST_F(FigureTools, SquareSelectionOnlyWithoutASelection)
{
    TDrawWindow* w = openWith(tskSelectEllipse);
    ASSERT_NE(w, nullptr);
    keys->down = {VK_SHIFT};
    drag(w, at(10, 10), at(40, 20));
    keys->down.clear();
    // Squared: the ellipse reaches down to row 39 at its middle.
    EXPECT_GT(maskAt(w, 25, 37), 0);
    EXPECT_EQ(maskAt(w, 25, 45), 0);
    // A purely horizontal ellipse drag still runs (and selects nothing new).
    const int32_t u = units(w);
    drag(w, at(100, 100), at(130, 100));
    EXPECT_EQ(units(w), u + 1);
}

TEST_F(FigureTools, ClickOutsideTheSelectionDeselectsUnlessAKeyIsHeld)
{
    TDrawWindow* w = openWith(tskSelectRectangle);
    ASSERT_NE(w, nullptr);
    drag(w, at(10, 10), at(30, 30));
    ASSERT_TRUE(w->paper()->hasActiveMaskImage());
    const int32_t u = units(w);
    keys->down = {VK_SHIFT};
    click(w, at(100, 100));
    keys->down = {VK_MENU};
    click(w, at(100, 100));
    keys->down.clear();
    EXPECT_TRUE(w->paper()->hasActiveMaskImage());
    EXPECT_EQ(units(w), u);
    // Inside the selection a click keeps it.
    click(w, at(20, 20));
    EXPECT_TRUE(w->paper()->hasActiveMaskImage());
    click(w, at(100, 100));
    EXPECT_FALSE(w->paper()->hasActiveMaskImage());
    EXPECT_EQ(units(w), u + 1);
}

TEST_F(FigureTools, PolygonAndLassoSelections)
{
    TDrawWindow* w = openWith(tskSelectPolygon);
    ASSERT_NE(w, nullptr);
    const int32_t u0 = units(w);
    click(w, at(10, 10));
    hover(w, at(50, 12));
    click(w, at(50, 10));
    hover(w, at(50, 40));
    doubleClick(w, at(50, 50));
    EXPECT_FALSE(w->isMultiSelect());
    EXPECT_EQ(units(w), u0 + 1);
    EXPECT_EQ(maskAt(w, 45, 20), 255);
    EXPECT_EQ(maskAt(w, 15, 40), 0);
    // A lasso along two distinct points selects nothing.
    use(w, tskSelectLasso);
    keys->down = {VK_SHIFT};
    press(w, at(100, 100));
    move(w, at(120, 100));
    release(w, at(120, 100));
    EXPECT_EQ(units(w), u0 + 1);
    // A real lasso adds its area; a screenshot of it under way.
    press(w, at(100, 100));
    for (QPoint p : {at(140, 100), at(140, 130), at(110, 135)}) move(w, p);
    shown(w).save("screenshots/figure_lasso_in_progress.png");
    EXPECT_TRUE(w->hasState(stShowGlyph));
    release(w, at(100, 120));
    keys->down.clear();
    EXPECT_EQ(units(w), u0 + 2);
    EXPECT_EQ(maskAt(w, 125, 115), 255);
    EXPECT_EQ(maskAt(w, 45, 20), 255);
    expectReplays(w);
}

TEST_F(FigureTools, FillShapesFillTheLayerAsOneUndoStep)
{
    TDrawWindow* w = openWith(tskFillRectangle);
    ASSERT_NE(w, nullptr);
    main.stroke.SetDrawColor(0x2040C0);
    std::vector<uint32_t> before = layerPixels(w);
    int32_t u0 = units(w);
    drag(w, at(10, 10), at(20, 20));
    EXPECT_EQ(rgb(w, 10, 10), 0x2040C0u);
    EXPECT_EQ(rgb(w, 19, 19), 0x2040C0u);
    EXPECT_EQ(rgb(w, 20, 20), 0xFFFFFFu);
    expectOneUndoStep(w, u0, before);
    // With the constraint key a drag to (20, 14) fills the same square.
    ASSERT_TRUE(w->Undo());
    keys->down = {VK_SHIFT};
    drag(w, at(10, 10), at(20, 14));
    keys->down.clear();
    EXPECT_EQ(rgb(w, 19, 19), 0x2040C0u);
    EXPECT_EQ(rgb(w, 20, 19), 0xFFFFFFu);

    use(w, tskFillEllipse);
    before = layerPixels(w), u0 = units(w);
    drag(w, at(40, 40), at(80, 70));
    EXPECT_EQ(rgb(w, 60, 55), 0x2040C0u);
    EXPECT_EQ(rgb(w, 41, 41), 0xFFFFFFu);
    expectOneUndoStep(w, u0, before);

    use(w, tskFillPolygon);
    before = layerPixels(w), u0 = units(w);
    click(w, at(100, 20));
    click(w, at(160, 20));
    doubleClick(w, at(130, 60));
    EXPECT_EQ(rgb(w, 130, 30), 0x2040C0u);
    EXPECT_EQ(rgb(w, 105, 55), 0xFFFFFFu);
    expectOneUndoStep(w, u0, before);

    use(w, tskFillLasso);
    before = layerPixels(w), u0 = units(w);
    press(w, at(100, 100));
    for (QPoint p : {at(150, 100), at(150, 140), at(100, 140)}) move(w, p);
    release(w, at(100, 139));
    EXPECT_EQ(rgb(w, 125, 120), 0x2040C0u);
    expectOneUndoStep(w, u0, before);
    expectReplays(w);
}

TEST_F(FigureTools, LinesAndShapesDrawnWithTheBrushAtEveryLevel)
{
    for (const uint8_t level : {PAINT_LEVEL_zB5, PAINT_LEVEL_zB4, PAINT_LEVEL_zB2}) {
        SCOPED_TRACE(int(level));
        TDrawWindow* w = openWith(tskDrawLine);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->switchPaintLevel(level));
        const SStrokeParam keepParam = [&] {
            SStrokeParam p{};
            if (level == PAINT_LEVEL_zB5)
                w->paper()->strokeMngr5->getParam(p);
            else
                w->paper()->strokeMngr4->getParam(p);
            return p;
        }();
        struct SFig {
            TToolSubKind tsk;
            QPoint a, b;
            QPoint onLine, off;
        };
        const SFig figs[] = {
            {tskDrawLine, at(10, 10), at(90, 10), at(50, 10), at(50, 20)},
            {tskDrawRectangle, at(10, 30), at(60, 60), at(10, 45), at(35, 45)},
            {tskDrawEllipse, at(80, 30), at(140, 90), at(110, 30), at(110, 60)},
        };
        for (const SFig& f : figs) {
            SCOPED_TRACE(int(f.tsk));
            use(w, f.tsk);
            const std::vector<uint32_t> before = layerPixels(w);
            const int32_t u0 = units(w);
            drag(w, f.a, f.b);
            EXPECT_NE(rgb(w, f.onLine.x() - o.x(), f.onLine.y() - o.y()), 0xFFFFFFu);
            EXPECT_EQ(rgb(w, f.off.x() - o.x(), f.off.y() - o.y()), 0xFFFFFFu);
            expectOneUndoStep(w, u0, before);
        }
        // The brush's settings are as before and nothing strokes on.
        SStrokeParam now{};
        if (level == PAINT_LEVEL_zB5)
            w->paper()->strokeMngr5->getParam(now);
        else
            w->paper()->strokeMngr4->getParam(now);
        // (A packed record: its fields are copied before they are compared.)
        EXPECT_EQ(int(now.enbPrsRadius), int(keepParam.enbPrsRadius));
        EXPECT_EQ(int32_t{now.smooth}, int32_t{keepParam.smooth});
        EXPECT_FALSE(main.stroke.m_bDrawShape);
        EXPECT_FALSE(w->isStrokingNow());
        expectReplays(w);
        w->setModified(false);
        w->close();
        delete w;
    }
}

TEST_F(FigureTools, TheCurveBendsTowardItsControlPoint)
{
    TDrawWindow* w = openWith(tskDrawCurve);
    ASSERT_NE(w, nullptr);
    const int32_t u0 = units(w);
    // Releasing where it was pressed cancels.
    click(w, at(20, 80));
    EXPECT_FALSE(w->isMultiSelect());
    EXPECT_EQ(units(w), u0);
    // Press at A, drag to B, release; the pointer shapes the curve; a press applies it.
    drag(w, at(20, 80), at(140, 80));
    EXPECT_TRUE(w->isMultiSelect());
    hover(w, at(80, 10));
    hover(w, at(80, 0));
    const QImage band = shown(w);
    band.save("screenshots/figure_curve_rubber_band.png");
    press(w, at(80, 0));
    release(w, at(80, 0));
    EXPECT_FALSE(w->isMultiSelect());
    EXPECT_EQ(units(w), u0 + 1);
    // The middle of the curve lies halfway to the control point.
    bool painted = false;
    for (int y = 36; y <= 44; ++y) painted |= rgb(w, 80, y) != 0xFFFFFFu;
    EXPECT_TRUE(painted);
    EXPECT_EQ(rgb(w, 80, 80), 0xFFFFFFu);
    expectReplays(w);
}

TEST_F(FigureTools, RightButtonTakesBackPointsAndEscCancels)
{
    TDrawWindow* w = openWith(tskDrawMultiLine);
    ASSERT_NE(w, nullptr);
    const int32_t u0 = units(w);
    click(w, at(10, 10));
    click(w, at(50, 10));
    click(w, at(50, 50));
    EXPECT_EQ(figureTools::state(w).posNum, 3);
    press(w, at(60, 60), Qt::RightButton);
    release(w, at(60, 60), Qt::RightButton);
    EXPECT_EQ(figureTools::state(w).posNum, 2);
    press(w, at(60, 60), Qt::RightButton);
    release(w, at(60, 60), Qt::RightButton);
    EXPECT_EQ(figureTools::state(w).posNum, 1);
    EXPECT_TRUE(w->isMultiSelect());
    press(w, at(60, 60), Qt::RightButton);
    release(w, at(60, 60), Qt::RightButton);
    EXPECT_FALSE(w->isMultiSelect());
    EXPECT_EQ(units(w), u0);
    // Esc cancels a polygon under way; Space applies one.
    use(w, tskDrawPolygon);
    click(w, at(10, 10));
    click(w, at(50, 10));
    key(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isMultiSelect());
    EXPECT_FALSE(w->hasState(stShowGlyph));
    EXPECT_EQ(units(w), u0);
    click(w, at(10, 10));
    click(w, at(60, 10));
    click(w, at(60, 60));
    key(w, Qt::Key_Space);
    EXPECT_FALSE(w->isMultiSelect());
    EXPECT_EQ(units(w), u0 + 1);
    EXPECT_NE(rgb(w, 35, 10), 0xFFFFFFu);
    EXPECT_NE(rgb(w, 35, 35), 0xFFFFFFu);  // the closing edge
}

}  // namespace

namespace {

// The client position of a canvas point in the view as it is now.
QPoint clientOf(TDrawWindow* w, int x, int y)
{
    TPoint p{x, y};
    w->paper()->convToViewPos(p);
    return QPoint(p.x, p.y);
}

TEST_F(FigureTools, ScrollingKeepsTheEnteredPointsOnTheDocument)
{
    host.tool = tskFillPolygon;
    TDrawWindow* w = open(600, 400);
    ASSERT_NE(w, nullptr);
    w->updateEventProcs(false);
    main.stroke.SetDrawColor(0x2040C0);
    click(w, clientOf(w, 100, 100));
    click(w, clientOf(w, 200, 100));
    const QPoint before = clientOf(w, 150, 180);
    w->scrollViewBy(-40, -20);
    ASSERT_NE(clientOf(w, 150, 180), before);
    doubleClick(w, clientOf(w, 150, 180));
    EXPECT_EQ(rgb(w, 150, 120), 0x2040C0u);
    EXPECT_EQ(rgb(w, 195, 102), 0x2040C0u);
    EXPECT_EQ(rgb(w, 105, 170), 0xFFFFFFu);
    EXPECT_EQ(rgb(w, 240, 102), 0xFFFFFFu);
}

TEST_F(FigureTools, AShortEllipseDragShowsNoOutlineButStillDraws)
{
    TDrawWindow* w = openWith(tskDrawEllipse);
    ASSERT_NE(w, nullptr);
    const int32_t u0 = units(w);
    press(w, at(50, 50));
    move(w, at(58, 56));
    move(w, at(60, 58));
    EXPECT_EQ(figureTools::state(w).posNum, 0);
    move(w, at(70, 66));
    EXPECT_GT(figureTools::state(w).posNum, 8);
    move(w, at(60, 58));
    EXPECT_EQ(figureTools::state(w).posNum, 0);
    release(w, at(60, 58));
    EXPECT_EQ(units(w), u0 + 1);
    bool painted = false;
    for (int x = 48; x <= 62; ++x) painted |= rgb(w, x, 54) != 0xFFFFFFu;
    EXPECT_TRUE(painted);
}

}  // namespace

namespace {

TEST_F(FigureTools, HoverCursorFollowsTheKeysAndTheSelection)
{
    zBCursor::loadCursors();
    TDrawWindow* w = openWith(tskSelectRectangle);
    ASSERT_NE(w, nullptr);
    auto shows = [&](int n) {
        return w->canvas()->cursor().pixmap().cacheKey() == zBCursor::screenCursor(n).pixmap().cacheKey();
    };
    hover(w, at(20, 20));
    EXPECT_TRUE(shows(5));  // no selection
    drag(w, at(10, 10), at(30, 30));
    hover(w, at(21, 20));
    EXPECT_TRUE(shows(9));  // over selected pixels
    keys->down = {VK_MENU};
    hover(w, at(22, 20));
    EXPECT_TRUE(shows(7));
    keys->down = {VK_MENU, VK_SHIFT};
    hover(w, at(23, 20));
    EXPECT_TRUE(shows(8));
    keys->down = {VK_SHIFT};
    hover(w, at(24, 20));
    EXPECT_TRUE(shows(6));
    keys->down.clear();
    hover(w, at(100, 100));
    EXPECT_TRUE(shows(5));
}

}  // namespace

namespace {

// At 400 % a selection takes the pixels under the pointer wherever in them
// it presses and releases, and a drag within one pixel is no figure.
TEST_F(FigureTools, ZoomedSelectionsTakeThePixelsUnderThePointer)
{
    host.tool = tskSelectRectangle;
    TDrawWindow* w = open(60, 40);
    ASSERT_NE(w, nullptr);
    w->updateEventProcs(false);
    w->changeZoom(4, 1, false);
    ASSERT_EQ(w->zoom(), 4.0f);
    const QPoint farPart(3, 3);
    drag(w, clientOf(w, 10, 10) + farPart, clientOf(w, 20, 20) + farPart);
    EXPECT_EQ(maskAt(w, 10, 10), 255);
    EXPECT_EQ(maskAt(w, 19, 19), 255);
    EXPECT_EQ(maskAt(w, 20, 20), 0);
    const int32_t u = units(w);
    for (const TToolSubKind tsk : {tskSelectRectangle, tskSelectEllipse}) {
        use(w, tsk);
        drag(w, clientOf(w, 40, 30), clientOf(w, 40, 30) + farPart);
        EXPECT_EQ(units(w), u) << int(tsk);
        EXPECT_EQ(maskAt(w, 10, 10), 255) << int(tsk);
    }
}

}  // namespace
