// The free transform's frame as a user handles it in the main window: the
// cursor over each marker, drags with the modifier keys held, keys pressed
// and let go in the middle of a drag, and the palette's values after it.
#include "docwindow/select_transform.h"
#include "docwindow/transform_window.h"
#include "tests/docwindow/main_window_fixture.h"
#include "tests/toolpalette/popup_edit_input.h"
#include "toolpalette/transform_panel.h"

#include "document/mask_data.h"
#include "document/mask_mngr.h"

namespace {

int32_t maskAt(TDrawWindow* w, int32_t x, int32_t y)
{
    return w->paper()->maskMngr->getActiveMask()->getMaskValue(x, y);
}

struct TransformMain : mwtest::MainWindowTest {
    // A selection transform of the frame (20, 20)-(120, 70), 100 x 50.
    TFreeTransform* startFrame()
    {
        TPaper& p = *doc->paper();
        EXPECT_TRUE(p.eventSelectRect(doc->flowImage(), 0, sFPos{20, 20}, sFPos{119, 69}, matNew, true));
        pick("ActSelTrans");
        return drawTransform::transformOf(*doc);
    }
    // The canvas widget's point over paper position (x, y) (not a pixel centre).
    QPoint over(float x, float y) const { return at(x - 0.5f, y - 0.5f); }
    // The screen cursor, where the key handlers look (it stays there while
    // the events below drag: a move of it would be a hover of its own).
    void pointerAt(QPoint c)
    {
        QCursor::setPos(doc->canvas()->mapToGlobal(c));
        QApplication::processEvents();
    }
    static void expectCorners(const TFreeTransform& t, std::initializer_list<sFPos> want)
    {
        size_t i = 0;
        for (const sFPos& w : want) {
            EXPECT_NEAR(t.FViewPoints[i].x, w.x, 0.01f) << "corner " << i;
            EXPECT_NEAR(t.FViewPoints[i].y, w.y, 0.01f) << "corner " << i;
            ++i;
        }
    }
};

// Over the markers and around the frame the pointer shows the marker's
// double arrow, the turning arrows of its side, the anchor's and the move
// cursor.
TEST_F(TransformMain, TheCursorOverTheFrameFollowsTheMarkers)
{
    TFreeTransform* t = startFrame();
    ASSERT_TRUE(t);
    const struct {
        const char* what;
        float x, y;
        int cursor;
    } rows[] = {
        {"right edge", 120, 45, 40},     {"top-right corner", 120, 20, 41}, {"top edge", 70, 20, 42},
        {"top-left corner", 20, 20, 43}, {"anchor", 70, 45, 52},           {"inside", 40, 30, 39},
        {"above the top", 70, 5, 46},    {"right of the right", 140, 45, 44},
        {"below the bottom", 70, 90, 50}, {"left of the left", 2, 45, 48},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        hover(over(r.x, r.y));
        EXPECT_TRUE(showsCursor(r.cursor));
    }
    type(Qt::Key_Escape);
}

// Modifier keys held through a drag choose what the corner or edge does.
TEST_F(TransformMain, DragsWithTheModifierKeysHeld)
{
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        sFPos from, by;
        std::initializer_list<sFPos> corners;
    } rows[] = {
        {"corner", Qt::Key_unknown, {}, {120, 70}, {10, 20}, {{20, 20}, {130, 20}, {130, 90}, {20, 90}}},
        {"along the diagonal", Qt::Key_Shift, Qt::ShiftModifier, {120, 70}, {10, 20},
         {{20, 20}, {136, 20}, {136, 78}, {20, 78}}},
        {"about the anchor", Qt::Key_Alt, Qt::AltModifier, {120, 70}, {10, 20},
         {{10, 0}, {130, 0}, {130, 90}, {10, 90}}},
        {"edge shear", Qt::Key_Control, Qt::ControlModifier, {120, 45}, {0, 30},
         {{20, 20}, {120, 50}, {120, 100}, {20, 70}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TFreeTransform* t = startFrame();
        ASSERT_TRUE(t);
        const QPoint a = over(r.from.x, r.from.y), b = over(r.from.x + r.by.x, r.from.y + r.by.y);
        pointerAt(a);
        if (r.key != Qt::Key_unknown) hold(r.key, r.mods);
        press(a);
        drag((a + b) / 2);
        drag(b);
        release(b);
        if (r.key != Qt::Key_unknown) letGo(r.key);
        expectCorners(*t, r.corners);
        type(Qt::Key_Escape);
        ASSERT_FALSE(doc->paper()->FFreeTransformer);
    }
}

// In a mirrored or turned view the frame follows the pointer on the paper:
// a move by its centre, a corner by itself.
TEST_F(TransformMain, TheFrameFollowsThePointerInAMirroredOrTurnedView)
{
    const struct {
        const char* what;
        bool mirror;
        float degree;
    } rows[] = {{"mirrored", true, 0}, {"turned", false, -30}, {"turned and mirrored", true, 50}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.mirror) pick("ActViewFlipHor");
        if (r.degree != 0) doc->dispatchRotate(r.degree, true);
        QApplication::processEvents();
        TFreeTransform* t = startFrame();
        ASSERT_TRUE(t);
        const auto paperAt = [this](QPoint c) { return doc->convToCanvasPos(doc->canvas()->toView(QPointF(c))); };
        for (const int32_t marker : {9, 2}) {
            const sFPos from = t->FViewPoints[size_t(marker == 9 ? 9 : marker)];
            const QPoint a = over(marker == 9 ? from.x - 15 : from.x, from.y), b = a + QPoint(12, 5);
            const sFPos pa = paperAt(a), pb = paperAt(b);
            pointerAt(a);
            press(a);
            drag(a + QPoint(6, 2));
            drag(b);
            release(b);
            EXPECT_NEAR(t->FViewPoints[size_t(marker)].x, from.x + pb.x - pa.x, 0.05f) << marker;
            EXPECT_NEAR(t->FViewPoints[size_t(marker)].y, from.y + pb.y - pa.y, 0.05f) << marker;
        }
        type(Qt::Key_Escape);
        ASSERT_FALSE(doc->paper()->FFreeTransformer);
        if (r.mirror) pick("ActViewFlipHor");
        if (r.degree != 0) pick("ActViewRot0");
        QApplication::processEvents();
    }
}

// A key pressed or let go while a corner is dragged changes how it moves,
// never which marker is dragged nor its cursor, wherever the pointer is then.
TEST_F(TransformMain, KeysInTheMiddleOfADragKeepTheMarker)
{
    TFreeTransform* t = startFrame();
    ASSERT_TRUE(t);
    const QPoint a = over(120, 70);
    pointerAt(a);
    press(a);
    drag(a + QPoint(10, 20));
    hold(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(showsCursor(43)) << "the dragged corner's arrow";
    drag(a + QPoint(10, 21));
    expectCorners(*t, {{20, 20}, {136.4f, 20}, {136.4f, 78.2f}, {20, 78.2f}});
    // The corner now lies away from where the key handlers look.
    letGo(Qt::Key_Shift);
    drag(a + QPoint(10, 22));
    expectCorners(*t, {{20, 20}, {130, 20}, {130, 92}, {20, 92}});
    hold(Qt::Key_Control, Qt::ControlModifier);
    drag(a + QPoint(12, 22));
    letGo(Qt::Key_Control);
    release(a + QPoint(12, 22));
    expectCorners(*t, {{20, 20}, {100 + 20, 20}, {132, 92}, {20, 70}});
    type(Qt::Key_Escape);
}

// The arrow keys move the frame and the selection with it by one pixel, and
// the drop of the anchor on a marker makes it follow that marker.
TEST_F(TransformMain, ArrowKeysAndTheAnchorDroppedOnACorner)
{
    TFreeTransform* t = startFrame();
    ASSERT_TRUE(t);
    const CMaskData& mask = *doc->paper()->maskMngr->getActiveMask();
    type(Qt::Key_Right);
    type(Qt::Key_Down);
    type(Qt::Key_Down);
    expectCorners(*t, {{21, 22}, {121, 22}, {121, 72}, {21, 72}});
    EXPECT_EQ(mask.getMaskValue(20, 21), 0);
    EXPECT_EQ(mask.getMaskValue(21, 22), 255);
    EXPECT_EQ(mask.getMaskValue(120, 71), 255);
    // The anchor dragged to within reach of corner 0 lands on it.
    const QPoint a = over(71, 47), b = over(24, 26);
    pointerAt(a);
    press(a);
    drag(b);
    release(b);
    EXPECT_EQ(t->FMarkerTypeOnAnchor, 0);
    type(Qt::Key_Left);
    EXPECT_FLOAT_EQ(t->FViewPoints[8].x, 20);
    EXPECT_FLOAT_EQ(t->FViewPoints[8].y, 22);
    type(Qt::Key_Return);
    ASSERT_FALSE(doc->paper()->FFreeTransformer);
    EXPECT_EQ(maskAt(doc, 19, 21), 0);
    EXPECT_EQ(maskAt(doc, 20, 22), 255);
}

// A layer transform with its selection applied by Enter is one undo step
// that gives back both, and redo takes both again.
TEST_F(TransformMain, AnAppliedLayerTransformUndoesAndRedoesAsOneStep)
{
    TPaper& p = *doc->paper();
    ASSERT_TRUE(p.eventSelectRect(doc->flowImage(), 0, sFPos{20, 20}, sFPos{119, 69}, matNew, true));
    pick("ActLyrTrans");
    ASSERT_TRUE(drawTransform::transformOf(*doc));
    const QPoint a = over(50, 40), b = a + QPoint(30, 10);
    pointerAt(a);
    press(a);
    drag(b);
    release(b);
    type(Qt::Key_Return);
    ASSERT_FALSE(p.FFreeTransformer);
    const auto alpha = [&](int32_t x, int32_t y) { return p.getLayerData(0)->imageTC->getColor(x, y) >> 24; };
    const auto expectMoved = [&](bool moved) {
        EXPECT_EQ(alpha(25, 25), moved ? 0u : 255u);
        EXPECT_EQ(alpha(145, 75), 255u);
        EXPECT_EQ(maskAt(doc, 25, 25), moved ? 0 : 255);
        EXPECT_EQ(maskAt(doc, 145, 75), moved ? 255 : 0);
    };
    expectMoved(true);
    pick("ActEditUndo");
    expectMoved(false);
    pick("ActEditRedo");
    expectMoved(true);
}

// After a drag the palette shows the frame it left, not the step before; a
// drag back to the first size shows 100 %, and a width typed then scales
// from there (about the anchor, the centre) by exactly what was typed.
TEST_F(TransformMain, ThePaletteShowsTheFrameTheDragLeft)
{
    TFreeTransform* t = startFrame();
    ASSERT_TRUE(t);
    TTransformPanel* panel = tool().FTransformPanel;
    ASSERT_TRUE(panel);
    const auto dragBy = [&](QPoint a, QPoint half, QPoint whole) {
        pointerAt(a);
        press(a);
        drag(a + half);
        drag(a + whole);
        release(a + whole);
    };
    const auto expectScale = [&](float w, float h) {
        EXPECT_FLOAT_EQ(panel->NumOptScaleWRange.Value(), w);
        EXPECT_FLOAT_EQ(panel->NumOptScaleHRange.Value(), h);
    };
    dragBy(over(120, 70), QPoint(10, 15), QPoint(20, 30));
    expectScale(120, 160);
    // A move shows where the anchor went.
    dragBy(over(50, 50), QPoint(3, 2), QPoint(7, 5));
    EXPECT_FLOAT_EQ(t->FViewPoints[8].x, 87);
    EXPECT_FLOAT_EQ(panel->NumOptDatXRange.Value(), t->FViewPoints[8].x);
    EXPECT_FLOAT_EQ(panel->NumOptDatYRange.Value(), t->FViewPoints[8].y);
    dragBy(over(147, 105), QPoint(-10, -15), QPoint(-20, -30));
    expectScale(100, 100);
    ASSERT_TRUE(panel->isVisible());
    // Typed a digit at a time, 150 % is 150 % of that frame.
    popuptest::typeInto(panel->Edits[2], QStringLiteral("150"));
    expectCorners(*t, {{2, 25}, {152, 25}, {152, 75}, {2, 75}});
    type(Qt::Key_Escape);
}

// A turn typed into the palette is taken into the frame once: an arrow key
// after it and a drag inside the frame then move the frame at that turn, the
// palette still shows it, and Enter applies that frame.
TEST_F(TransformMain, ATypedTurnStaysAfterAnArrowKeyAndAMove)
{
    TFreeTransform* t = startFrame();
    ASSERT_TRUE(t);
    TTransformPanel* panel = tool().FTransformPanel;
    ASSERT_TRUE(panel);
    popuptest::typeInto(panel->Edits[4], QStringLiteral("30"));
    const auto turnOf = [&] {
        return std::atan2(t->FViewPoints[1].y - t->FViewPoints[0].y, t->FViewPoints[1].x - t->FViewPoints[0].x);
    };
    const float turned = turnOf();
    EXPECT_NEAR(std::abs(turned) * 180 / 3.14159265f, 30.0f, 0.01f);
    doc->canvas()->setFocus();
    type(Qt::Key_Right);
    EXPECT_NEAR(turnOf(), turned, 1e-4f);
    const QPoint a = over(71, 60), b = a + QPoint(5, 0);
    pointerAt(a);
    press(a);
    drag(b);
    release(b);
    EXPECT_NEAR(turnOf(), turned, 1e-4f);
    EXPECT_NEAR(panel->NumOptRotRange.Value(), 30.0f, 0.01f);
    // The first corner: (-50, -25) from the centre, turned, the centre moved
    // 1 right by the key and 5 by the drag.
    const float c = std::cos(turned), s = std::sin(turned);
    const sFPos centre{76, 45}, corner{centre.x - 50 * c + 25 * s, centre.y - 50 * s - 25 * c};
    EXPECT_NEAR(t->FViewPoints[0].x, corner.x, 0.01f);
    EXPECT_NEAR(t->FViewPoints[0].y, corner.y, 0.01f);
    // Enter applies that frame: just inside each corner on the paper is
    // selected, just outside it not.
    const auto frame = t->FViewPoints;
    type(Qt::Key_Return);
    ASSERT_FALSE(doc->paper()->FFreeTransformer);
    int checked = 0;
    for (size_t i = 0; i < 4; ++i) {
        const sFPos q = frame[i];
        const auto step = [&](float k) {
            return TPoint{int32_t(std::floor(q.x + (centre.x - q.x) * k)), int32_t(std::floor(q.y + (centre.y - q.y) * k))};
        };
        const TPoint in = step(0.1f), out = step(-0.1f);
        if (out.x < 0 || out.y < 0 || out.x >= 200 || out.y >= 150) continue;
        ++checked;
        EXPECT_EQ(maskAt(doc, in.x, in.y), 255) << "corner " << i;
        EXPECT_EQ(maskAt(doc, out.x, out.y), 0) << "corner " << i;
    }
    EXPECT_GE(checked, 2);
}

}  // namespace
