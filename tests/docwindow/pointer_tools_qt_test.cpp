// The pointer tools on the canvas with real mouse and key events: colour
// pick, click fill and wand, layer and selection moves (dragged, snapped and
// by the arrow keys) and crop. Each action is checked in pixels, in the
// recorded stream (one unit, replayed byte for byte) and by its undo.
#include "brush/stroke.h"
#include "docwindow/grid_snap.h"
#include "docwindow/pointer_tools.h"
#include "platform/virtual_keys.h"
#include "tests/docwindow/pointer_tools_fixture.h"

namespace {

using tooltest::ToolWindowTest;

constexpr uint32_t kBase = 0xFF646464u;

// The picker is checked three ways on one two-layer picture: the composed view, the active layer
// alone with Ctrl, and the background colour with the right button.
TEST_F(ToolWindowTest, ColourPickTakesTheComposedOrTheLayerPixel)
{
    // The window opens on a 40 x 30 paper with the foreground picker as its tool.
    TDrawWindow* w = openTools(40, 30, tskSpuitForeground);
    ASSERT_NE(w, nullptr);
    TPaper* p = w->paper();
    // The corners are inclusive, so 39 and 29 cover the whole 40 x 30 layer 0.
    fillRect(w, 0, 0, 0, 39, 29, 0x204080);
    ASSERT_TRUE(p->eventLayerAdd(w->flowImage(), 1, 40, 30, LM_STD, 128, true, true));
    p->EventLayerActive(w->flowImage(), 1);
    fillRect(w, 1, 0, 0, 9, 9, 0xFF0000);
    // The unit count taken before any pick is compared at the end, since no pick may record
    // anything.
    const uint32_t before = units(w);
    // The view's colour gets full alpha so it compares as opaque ARGB with th.fg.
    const uint32_t composed = p->m_vram->getColor(5, 5) | 0xFF000000u;
    ASSERT_NE(composed, 0xFFFF0000u);
    ASSERT_NE(composed, 0xFF204080u);
    // A pick changes the palette only for a colour the stroke does not have.
    main.stroke.m_drawColor = 0x000001;

    // A plain left click picks from the composed view.
    press(w, at(w, 5, 5));
    release(w, at(w, 5, 5));
    EXPECT_EQ(th.fg, composed);
    // Ctrl takes the active layer's own pixel.
    mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, at(w, 5, 5), Qt::LeftButton, Qt::ControlModifier);
    // This is the release of the Ctrl press above; it leaves the active layer's own opaque red in
    // th.fg.
    release(w, at(w, 5, 5));
    EXPECT_EQ(th.fg, 0xFFFF0000u);
    // The right button sets the background colour.
    press(w, at(w, 20, 20), Qt::RightButton);
    // (20, 20) lies outside layer 1's red block, so the background gets layer 0's colour.
    release(w, at(w, 20, 20), Qt::RightButton);
    EXPECT_EQ(th.bg, 0xFF204080u);

    // Alt with the brush lends the pick for one click and gives the brush back.
    useTool(w, tskDrawLocus);
    // Clearing th.fg first makes the Alt pick visible even if it took the same colour again.
    th.fg = 0;
    // The fake key state reports Alt (VK_MENU) as held during the click.
    keys->down = {VK_MENU};
    press(w, at(w, 30, 25));
    release(w, at(w, 30, 25));
    keys->down.clear();
    EXPECT_EQ(th.fg, 0xFF204080u);
    // The brush stays the tool after the borrowed pick.
    EXPECT_EQ(th.tool, tskDrawLocus);
    EXPECT_EQ(units(w), before) << "a pick records nothing";
}

// Each of the three seed tools runs on the same picture, and each result is checked in pixels, in
// the recorded stream and by undo.
TEST_F(ToolWindowTest, SeedFillWandAndEraseStopAtTheToleranceEdge)
{
    // Columns 0..2 lie within the default limit of the seed's colour
    // (28 * 28 <= 2 * 20 * 20), column 3 just outside, and column 4 beyond
    // it is not reached although it has the seed's colour.
    const struct {
        TToolSubKind tool;
        const char* name;
    } rows[] = {{tskSeedFill, "seed fill"}, {tskMagicWand, "magic wand"}, {tskSeedErase, "seed erase"}};
    // Each tool gets a fresh window, so no tool sees another's result.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TDrawWindow* w = openTools(16, 8, tskDrawLocus);
        ASSERT_NE(w, nullptr);
        // fillRect takes RGB, so kBase's alpha is masked off; columns 0..5 of rows 0..3 get the
        // base colour.
        fillRect(w, 0, 0, 0, 5, 3, kBase & 0xFFFFFF);
        // Column 2 differs from the base by 28 in red alone, which lies inside the limit.
        fillRect(w, 0, 2, 0, 2, 3, 0x806464);
        // Column 3 differs by 29 in red; 29 * 29 = 841 exceeds 2 * 20 * 20 = 800, so it blocks the
        // fill.
        fillRect(w, 0, 3, 0, 3, 3, 0x816464);
        const auto before = paperhistory::snapshot(*w->paper());
        const uint32_t u = units(w);
        // Green is the stroke colour, so a filled pixel reads 0xFF00FF00.
        main.stroke.m_drawColor = 0x00FF00;
        useTool(w, r.tool);
        // The seed is column 0, row 1.
        press(w, at(w, 0, 1));
        release(w, at(w, 0, 1));
        // One click records exactly one unit, for every tool.
        EXPECT_EQ(units(w), u + 1);
        for (int32_t x = 0; x < 6; ++x) {
            // Only columns 0..2 are in; columns 4 and 5 share the seed's colour but lie behind
            // column 3.
            const bool in = x <= 2;
            if (r.tool == tskMagicWand) {
                EXPECT_EQ(maskAt(w, x, 1), in ? 255 : 0) << "column " << x;
                // The wand only selects, so every layer pixel stays opaque.
                EXPECT_EQ(pixel(w, 0, x, 1) >> 24, 255u);
            } else if (r.tool == tskSeedFill) {
                EXPECT_EQ(pixel(w, 0, x, 1) == 0xFF00FF00u, in) << "column " << x;
            } else {
                // Erase clears alpha where it reaches and nothing else.
                EXPECT_EQ(pixel(w, 0, x, 1) >> 24 == 0, in) << "column " << x;
            }
        }
        expectReplays(w);
        EXPECT_TRUE(w->Undo());
        // Undo must bring back the exact snapshot taken before the click.
        EXPECT_EQ(paperhistory::snapshot(*w->paper()), before);
        w->close();
    }
}

TEST_F(ToolWindowTest, SeedToolsOutsideTheLayerDoNothing)
{
    TDrawWindow* w = openTools(16, 8, tskSeedFill);
    ASSERT_NE(w, nullptr);
    const uint32_t u = units(w);
    // x = 20 lies right of the 16-wide layer, so the click records nothing.
    press(w, at(w, 20, 4));
    release(w, at(w, 20, 4));
    EXPECT_EQ(units(w), u);
}

// One row of the move test, chosen by whether a selection moves along and whether grid snapping is
// on.
struct MoveCase {
    const char* name;
    bool selection;
    bool snap;
    // The drag is added to the press point in canvas pixels.
    QPoint drag;      // canvas pixels
    // The recorded move equals the drag, since snapping never changes a move.
    TPoint expected;  // the recorded move
};

TEST_F(ToolWindowTest, MoveDragsTheLayerWithOrWithoutTheSelection)
{
    // With snapping on a 10-pixel grid the moves still go where dragged:
    // the grid catches the figure tools, not the moves.
    const MoveCase rows[] = {
        {"layer", false, false, {8, 2}, {8, 2}},
        {"layer, snapping on", false, true, {8, 2}, {8, 2}},
        {"layer and selection", true, false, {8, 2}, {8, 2}},
        {"layer and selection, snapping on", true, true, {-9, 1}, {-9, 1}},
    };
    for (const MoveCase& c : rows) {
        SCOPED_TRACE(c.name);
        TDrawWindow* w = openTools(60, 40, tskDrawLocus);
        ASSERT_NE(w, nullptr);
        TPaper* p = w->paper();
        // Layer 1 is fully opaque, so its moved red block shows unblended in shownAt.
        ASSERT_TRUE(p->eventLayerAdd(w->flowImage(), 1, 60, 40, LM_STD, 255, true, true));
        p->EventLayerActive(w->flowImage(), 1);
        // The block spans (20, 10)..(29, 19) inclusive; the press at (22, 12) lands on it.
        fillRect(w, 1, 20, 10, 29, 19, 0xFF0000);
        if (c.selection)
            ASSERT_TRUE(p->eventSelectRect(w->flowImage(), 1, sFPos{20, 10}, sFPos{29, 19}, matNew, true));
        if (c.snap) {
            // The grid is 10 pixels on both axes; changeSnap toggles snapping, so one call turns
            // it on.
            p->SetGrid(true, 10, 10, true);
            gridSnap::changeSnap(*w);
        }
        const auto before = paperhistory::snapshot(*p);
        const uint32_t u = units(w);
        useTool(w, c.selection ? tskLayerDragMoveWithSelection : tskLayerDragMove);
        // at takes floats; the target is the press point plus the drag, for example (30, 14) for a
        // drag of (8, 2).
        const QPoint from = at(w, 22, 12), to = at(w, 22 + float(c.drag.x()), 12 + float(c.drag.y()));
        press(w, from);
        // The midpoint adds an intermediate motion event, so the move is tracked over several
        // steps.
        move(w, (from + to) / 2);
        move(w, to);
        // While dragged the layer shows moved and nothing is recorded yet.
        EXPECT_EQ(p->getLayerOfs(1).x, -c.expected.x);
        EXPECT_EQ(p->getLayerOfs(1).y, -c.expected.y);
        // Nothing is recorded until the release.
        EXPECT_EQ(units(w), u);
        if (!c.selection && !c.snap) saveShot(w, "pointer_tools_move_in_progress");
        release(w, to);
        // The release records the whole drag as one unit.
        EXPECT_EQ(units(w), u + 1);
        // A layer moved off the paper's edge grows: the picture says where it went.
        EXPECT_EQ(shownAt(w, 21 + c.expected.x, 11 + c.expected.y), 0xFFFF0000u);
        // For either drag direction, (21, 11) falls outside the moved block, so it is no longer
        // red.
        EXPECT_NE(shownAt(w, 21, 11), 0xFFFF0000u);
        if (c.selection) {
            EXPECT_GT(maskAt(w, 20 + c.expected.x, 10 + c.expected.y), 0);
            EXPECT_GT(maskAt(w, 29 + c.expected.x, 19 + c.expected.y), 0);
            // The pixel just past the block's far corner stays unselected after the move.
            EXPECT_EQ(maskAt(w, 30 + c.expected.x, 20 + c.expected.y), 0);
        }
        expectReplays(w);
        EXPECT_TRUE(w->Undo());
        EXPECT_EQ(paperhistory::snapshot(*p), before);
        w->close();
    }
}

TEST_F(ToolWindowTest, SelectionDragAtZoom400MovesInWholeCanvasPixels)
{
    TDrawWindow* w = openTools(40, 30, tskSelectDragMove);
    ASSERT_NE(w, nullptr);
    TPaper* p = w->paper();
    // The selection covers (4, 4)..(7, 7) on layer 0.
    ASSERT_TRUE(p->eventSelectRect(w->flowImage(), 0, sFPos{4, 4}, sFPos{7, 7}, matNew, true));
    // The zoom is 4:1, so each canvas pixel spans 4 client pixels.
    w->changeZoom(4, 1, false);
    w->UpdateAll();
    const uint32_t u = units(w);
    // A press one client pixel into a canvas pixel, moved by 9 and 6 client
    // pixels, moves by the canvas pixels under the pointer: 2 and 1.
    QPoint from = at(w, 5, 5);
    from -= QPoint(1, 1);
    const QPoint to = from + QPoint(9, 6);
    // drag sends press, motion and release, so the move is recorded as one unit.
    drag(w, from, to);
    ASSERT_EQ(units(w), u + 1);
    // The selection's corner (4, 4) moves to (6, 5) and (7, 7) to (9, 8), a shift of whole pixels
    // only.
    EXPECT_EQ(maskAt(w, 4 + 2, 4 + 1), 255);
    // The old far edge (8, 8) moves to (10, 9), which stays unselected.
    EXPECT_EQ(maskAt(w, 8 + 2, 8 + 1), 0);
    EXPECT_EQ(maskAt(w, 7 + 2, 7 + 1), 255);
    expectReplays(w);
}

TEST_F(ToolWindowTest, ReleasingAtThePressOrEscPutsTheLayerBackUnrecorded)
{
    TDrawWindow* w = openTools(40, 30, tskLayerDragMove);
    ASSERT_NE(w, nullptr);
    TPaper* p = w->paper();
    const uint32_t u = units(w);
    // Clearing the flag shows that the release itself sets it again.
    w->setModified(false);
    press(w, at(w, 5, 5));
    move(w, at(w, 9, 9));
    move(w, at(w, 5, 5));
    // The pointer comes back to the press point before the release, so there is no net move and
    // nothing is recorded.
    release(w, at(w, 5, 5));
    EXPECT_EQ(units(w), u);
    EXPECT_TRUE(w->m_bModified) << "the release marks the document modified";

    press(w, at(w, 5, 5));
    move(w, at(w, 15, 12));
    // Moving by 10 to the right shows as an offset of -10 while dragging.
    EXPECT_EQ(p->getLayerOfs(0).x, -10);
    // Esc during the drag puts the layer back at once.
    key(w, Qt::Key_Escape);
    EXPECT_EQ(p->getLayerOfs(0).x, 0);
    EXPECT_EQ(p->getLayerOfs(0).y, 0);
    // The release after Esc neither moves nor records.
    release(w, at(w, 15, 12));
    EXPECT_EQ(units(w), u);
    EXPECT_EQ(p->getLayerOfs(0).x, 0);

    // A press abandoned without its release (the grab or the focus went)
    // leaves no moved layer behind either.
    press(w, at(w, 5, 5));
    move(w, at(w, 12, 9));
    ASSERT_EQ(p->getLayerOfs(0).x, -7);
    // The press ends with no release, as when the grab or the focus is lost.
    w->pressAbandoned();
    EXPECT_EQ(p->getLayerOfs(0).x, 0);
    EXPECT_EQ(p->getLayerOfs(0).y, 0);
    EXPECT_EQ(units(w), u);
}

// Arrow keys enter a key-only move mode, and only Return records it, as a single unit.
TEST_F(ToolWindowTest, ArrowKeysMoveTheLayerAsOneEventOnEnter)
{
    const struct {
        const char* name;
        bool shift;
        bool commit;
        TPoint expected;
    } rows[] = {
        {"steps of 1", false, true, {3, -1}},
        {"steps of 10 with Shift", true, true, {30, -10}},
        {"Esc puts it back", false, false, {0, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TDrawWindow* w = openTools(60, 40, tskLayerDragMove);
        ASSERT_NE(w, nullptr);
        TPaper* p = w->paper();
        // A single green pixel at (12, 15) marks where the layer ends up.
        fillRect(w, 0, 12, 15, 12, 15, 0x00FF00);
        const uint32_t u = units(w);
        // With Shift held each arrow steps 10 pixels instead of 1.
        if (r.shift) keys->down = {VK_SHIFT};
        // Three rights and one up give (3, -1), or (30, -10) with Shift.
        for (Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Up}) key(w, k);
        keys->down.clear();
        EXPECT_TRUE(w->isInKeyOnly());
        // The tool switches to the key move while the mode lasts.
        EXPECT_EQ(th.tool, tskLayerKeyMove);
        EXPECT_TRUE(th.moveOk);
        // The hint line carries the mode's entry message.
        EXPECT_EQ(th.hint, "カーソルキー移動モードに入りました");
        // Edit commands are refused while the key move holds the window.
        EXPECT_FALSE(w->canAcceptEditCmd(true, true, false)) << "the key move holds the window";
        // The bools act as 0 or 1, giving -30 with Shift and -3 without.
        EXPECT_EQ(p->getLayerOfs(0).x, -r.shift * 30 - !r.shift * 3);
        EXPECT_EQ(units(w), u);
        // Return commits the key move; Esc reverts it.
        key(w, r.commit ? Qt::Key_Return : Qt::Key_Escape);
        EXPECT_FALSE(w->isInKeyOnly());
        // Leaving the mode brings the drag-move tool back.
        EXPECT_EQ(th.tool, tskLayerDragMove);
        EXPECT_FALSE(th.moveOk);
        EXPECT_EQ(th.hint, "カーソルキー移動モードを終了しました");
        EXPECT_EQ(units(w), u + (r.commit ? 1u : 0u));
        // After Esc the expected move is (0, 0), so the pixel is still at its own place.
        EXPECT_EQ(shownAt(w, 12 + r.expected.x, 15 + r.expected.y), 0xFF00FF00u);
        expectReplays(w);
        w->close();
    }
}

TEST_F(ToolWindowTest, CropDragsAFrameCutToTheCanvas)
{
    const struct {
        const char* name;
        TPoint a, b;
        // The frame reaches outside the canvas only when Alt is held at the release.
        bool extend;  // Alt held: the frame may reach outside
        sSize size;   // the paper afterwards
    } rows[] = {
        {"inside", {5, 4}, {25, 14}, false, {20, 10}},
        {"reaching out is cut", {50, 30}, {70, 45}, false, {10, 10}},
        {"reaching out with Alt", {50, 30}, {70, 45}, true, {20, 15}},
        {"wholly outside", {70, 45}, {90, 55}, false, {60, 40}},
    };
    // The frame is clipped to the 60 x 40 canvas: 50..70 by 30..45 cuts to 10 x 10. With Alt it
    // stays 20 x 15. A frame wholly outside crops nothing.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TDrawWindow* w = openTools(60, 40, tskTrim);
        ASSERT_NE(w, nullptr);
        // The marker pixel is the first frame's top-left corner, so after that crop it must sit at
        // (0, 0).
        fillRect(w, 0, 5, 4, 5, 4, 0x123456);
        const uint32_t u = units(w);
        press(w, at(w, float(r.a.x), float(r.a.y)));
        move(w, at(w, float(r.b.x), float(r.b.y)));
        if (r.a.x == 5) saveShot(w, "pointer_tools_crop_frame");
        // Alt is set only before the release, which is when it takes effect.
        if (r.extend) keys->down = {VK_MENU};
        release(w, at(w, float(r.b.x), float(r.b.y)));
        keys->down.clear();
        TPaper* p = w->paper();
        EXPECT_EQ(p->m_paperSize.x, +r.size.x);
        EXPECT_EQ(p->m_paperSize.y, +r.size.y);
        // The paper width shows whether a crop happened, since every cropping row changes it.
        const bool cropped = r.size.x != 60;
        EXPECT_EQ(units(w), u + (cropped ? 1u : 0u));
        // Only the "inside" row checks that the crop moved the marker to the origin.
        if (r.a.x == 5) EXPECT_EQ(p->getLayerData(0)->imageTC->PixelGet(0, 0), 0xFF123456u);
        expectReplays(w);
        w->close();
    }
}

// The headless palette has no gradient colours, so the release's gradient
// event is refused here; the drag itself must leave nothing behind.
TEST_F(ToolWindowTest, GradientDragRecordsNothingBeforeItsRelease)
{
    TDrawWindow* w = openTools(40, 30, tskGradient);
    ASSERT_NE(w, nullptr);
    const uint32_t u = units(w);
    press(w, at(w, 2, 15));
    move(w, at(w, 20, 15));
    // Motion during the drag records nothing.
    EXPECT_EQ(units(w), u) << "nothing before the release";
    move(w, at(w, 37, 15));
    release(w, at(w, 37, 15));
    // After the refused release, no glyph state stays set on the window.
    EXPECT_FALSE(w->hasState(stShowGlyph));
    expectReplays(w);
}

TEST_F(ToolWindowTest, TheWandCursorFollowsTheKeysOverASelection)
{
    TDrawWindow* w = openTools(40, 30, tskMagicWand);
    ASSERT_NE(w, nullptr);
    // With no selection the wand uses cursor 22 whatever keys are down.
    EXPECT_EQ(drawProcs::wandCursorIndex(*w), 22) << "no selection: the plain wand";
    ASSERT_TRUE(w->paper()->eventSelectRect(w->flowImage(), 0, sFPos{2, 2}, sFPos{6, 6}, matNew, true));
    const struct {
        std::set<int> keys;
        int cursor;
    } rows[] = {{{}, 22},         {{VK_SHIFT}, 23},          {{VK_MENU}, 24},
                {{VK_SHIFT, VK_MENU}, 25}, {{VK_CONTROL}, 22}, {{VK_SHIFT, VK_CONTROL}, 23}};
    // With a selection, Shift adds 1 and Alt adds 2 to the cursor index; Ctrl changes nothing, so
    // Ctrl and Shift+Ctrl give 22 and 23.
    for (const auto& r : rows) {
        keys->down = r.keys;
        EXPECT_EQ(drawProcs::wandCursorIndex(*w), r.cursor);
    }
    keys->down.clear();
}

TEST(GridSnapFormulas, NearGridCatchesLinesAsTheTableSays)
{
    // The grid is 16 x 16; a quarter cell is 4 pixels.
    const sSize g{16, 16};
    const struct {
        const char* name;
        TPoint c;
        int32_t k;
        bool tool;
        SGridCatch expected;
    } rows[] = {
        {"halfway on both axes catches nothing", {8, 24}, 0, true, {}},
        {"tool near a crossing", {17, 31}, 0, true, {true, true, 16, 32}},
        {"tool beyond a quarter cell: nearer axis only", {21, 30}, 0, true, {false, true, 0, 32}},
        {"brush: the nearer axis only", {17, 31}, 0, false, {true, false, 16, 0}},
        {"equal distances take x", {18, 30}, 0, false, {true, false, 16, 0}},
        {"thinned by 2: lines 32 apart", {20, 20}, 2, true, {false, false, 0, 0}},
        {"thinned by 2: near line 32", {30, 2}, 2, true, {true, true, 32, 0}},
        {"the canvas edge line is caught", {1, 40}, 0, false, {true, false, 0, 0}},
        {"left of the canvas", {-15, 8}, 0, false, {true, false, -16, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The same thinning applies to both axes.
        const SGridCatch got = gridSnap::nearGrid(r.c, g, r.k, r.k, r.tool);
        EXPECT_EQ(got.hasX, r.expected.hasX);
        EXPECT_EQ(got.hasY, r.expected.hasY);
        if (got.hasX) EXPECT_EQ(got.x, r.expected.x);
        if (got.hasY) EXPECT_EQ(got.y, r.expected.y);
    }
    // The caught x of 16 replaces the pointer's 17.
    EXPECT_EQ(gridSnap::posNearGrid({true, true, 16, 32}, TPoint{17, 31}, true).x, 16);
    // With the last argument false the caught y is not applied, and y stays 31.
    EXPECT_EQ(gridSnap::posNearGrid({true, true, 16, 32}, TPoint{17, 31}, false).y, 31);
    // When x is not caught, the pointer's x stays.
    EXPECT_EQ(gridSnap::posNearGrid({false, true, 0, 32}, TPoint{17, 31}, true).x, 17);

    const struct {
        TPoint p0, p1, expected;
    } squares[] = {
        {{0, 0}, {10, 4}, {10, 10}},   {{0, 0}, {10, -4}, {10, -10}}, {{0, 0}, {-3, 8}, {-8, 8}},
        {{5, 5}, {1, -2}, {-2, -2}},   {{0, 0}, {6, 6}, {6, 6}},
    };
    for (const auto& s : squares) {
        TPoint p1 = s.p1;
        // p1 is pushed out to a square on the larger of |dx| and |dy|, keeping each sign. From (5,
        // 5) to (1, -2) the offsets are -4 and -7, which gives (-2, -2).
        gridSnap::squareConstrain(s.p0, p1);
        EXPECT_EQ(p1.x, s.expected.x);
        EXPECT_EQ(p1.y, s.expected.y);
    }

    int32_t zx = 0, zy = 0;
    bool gx = false, gy = false;
    // With no previous lines (-1, -1), 30 falls near line index 2 (32) and 20 near index 1 (16).
    EXPECT_TRUE(gridSnap::scaleNearGrid(TPoint{30, 20}, g, 0, 0, -1, -1, zx, zy, gx, gy));
    EXPECT_EQ(zx, 2);
    EXPECT_EQ(zy, 1);
    EXPECT_TRUE(gx);  // |30 - 32| <= |20 - 16|
    // The same indices 2 and 1 passed in as the previous ones report false.
    EXPECT_FALSE(gridSnap::scaleNearGrid(TPoint{31, 21}, g, 0, 0, 2, 1, zx, zy, gx, gy));
    // Thinned by 2, index 1 lies between drawn lines and keeps the old one.
    EXPECT_TRUE(gridSnap::scaleNearGrid(TPoint{14, 60}, g, 2, 2, 0, 0, zx, zy, gx, gy));
    EXPECT_EQ(zx, 0);
    EXPECT_EQ(zy, 4);
}

TEST_F(ToolWindowTest, ABrushStrokeNearAVerticalLineFollowsItsX)
{
    for (const bool snap : {true, false}) {
        SCOPED_TRACE(snap ? "snapped" : "free");
        TDrawWindow* w = openTools(64, 48, tskDrawLocus);
        ASSERT_NE(w, nullptr);
        TPaper* p = w->paper();
        // Lines lie every 16 pixels, so x = 16 is the nearest vertical line to the press.
        p->SetGrid(true, 16, 16, true);
        if (snap) gridSnap::changeSnap(*w);
        main.stroke.m_drawColor = 0x000000;
        // The press lands one pixel right of the line.
        press(w, at(w, 17, 5));
        // The pointer drifts right by y / 16, reaching 19.5 at y = 40.
        for (int y = 6; y <= 40; y += 2) move(w, at(w, 17 + float(y) / 16, float(y)));
        release(w, at(w, 19.5f, 40));
        // On the line x = 16 the pen leaves column 21 untouched; following
        // the pointer to x = 19 it reaches it.
        bool reaches21 = false, onLine = true;
        for (int32_t y = 10; y <= 36; ++y) {
            // The layer starts white, so any other value means the pen touched that pixel.
            reaches21 |= pixel(w, 0, 21, y) != 0xFFFFFFFFu;
            onLine &= pixel(w, 0, 16, y) != 0xFFFFFFFFu;
        }
        EXPECT_TRUE(onLine);
        // Only the free stroke drifts far enough to reach column 21.
        EXPECT_EQ(reaches21, !snap);
        EXPECT_FALSE(w->FSnap.hasX) << "the caught line lasts until the release";
        expectReplays(w);
        w->close();
    }
}

TEST_F(ToolWindowTest, GridIsDrawnAtEveryZoomAndItsNearestLineHighlighted)
{
    TDrawWindow* w = openTools(64, 48, tskDrawLine);
    ASSERT_NE(w, nullptr);
    TPaper* p = w->paper();
    // The grid is drawn in blue so it can be told apart from the white paper.
    th.prof().GridColor = 0xFF0000FFu;
    p->SetGrid(true, 8, 8, true);
    w->UpdateAll();
    saveShot(w, "pointer_tools_grid_zoom100");
    // The point lies one pixel left of line x = 16; the check reads the pixel just right of it, on
    // the line.
    const QPoint line = at(w, 16, 20) - QPoint(1, 0);  // beside the line x = 16
    EXPECT_EQ(ToolWindowTest::shown(w).pixel(line + QPoint(1, 0)) & 0xFFFFFFu, 0x0000FFu);

    gridSnap::changeSnap(*w);
    ASSERT_TRUE(w->bSnap);
    // A hover with no button at 15.6 catches line x = 16, index 2 on the 8-pixel grid.
    move(w, at(w, 15.6f, 20), Qt::NoButton);
    EXPECT_TRUE(w->FGridHiX);
    EXPECT_EQ(w->FOldGridX, 2);
    // The highlight is the complement over white: yellow.
    EXPECT_EQ(ToolWindowTest::shown(w).pixel(at(w, 16, 30)) & 0xFFFFFFu, 0xFFFF00u);
    // A second toggle turns snapping off and takes the highlight away.
    gridSnap::changeSnap(*w);
    EXPECT_FALSE(w->FGridHiX);
    EXPECT_EQ(ToolWindowTest::shown(w).pixel(at(w, 16, 30)) & 0xFFFFFFu, 0x0000FFu);

    // At one quarter the 8-pixel lines crowd: every other one is left out.
    w->changeZoom(1, 4, false);
    w->UpdateAll();
    // The call renders the window, which sets FCroppingXCnt.
    ToolWindowTest::shown(w);
    // A count of 2 means every other line is drawn.
    EXPECT_EQ(w->FCroppingXCnt, 2);
    saveShot(w, "pointer_tools_grid_zoom25");
    // Turned, the grid still follows the canvas.
    w->changeZoom(2, 1, false);
    // The canvas is turned by 30 degrees before the grid is drawn again.
    w->dispatchRotate(30.0f, true);
    w->UpdateAll();
    saveShot(w, "pointer_tools_grid_rotated");
}

}  // namespace
