// The document window's accelerators: which keys it takes, under which
// conditions, and what they do to the view, the layer and the replay.
#include <QLineEdit>

#include "brush/stroke.h"
#include "docwindow/cursors.h"
#include "docwindow/draw_window_keys.h"
#include "platform/virtual_keys.h"
#include "tests/docwindow/draw_window_fixture.h"
#include "tests/support/raster_fixtures.h"

namespace {

using dwtest::DrawWindowTest;
using drawKeys::checkKeyboardAccelarator;

// F4, F5 and F6 are counted on from F1 (VK_F5 is VK_F1 + 4), so the function keys' codes must be
// consecutive.
constexpr int VK_F4 = VK_F1 + 3, VK_F5 = VK_F1 + 4, VK_F6 = VK_F1 + 5;

// Stands in for the window operations the accelerator check calls: each call is counted or its
// argument recorded, and the tests read the counts afterwards. `transform` sets what
// isFreeTransform answers, so a test can put the window in or out of a free transform.
struct KeyOpsLog {
    int pauses = 0, filters = 0, closes = 0;
    std::vector<bool> transformEnds, switches;
    bool transform = false;
    // Each call builds a new SDrawKeyOps whose lambdas capture `this`, so the log must outlive the
    // call it is passed to; as a fixture member it does.
    drawKeys::SDrawKeyOps ops()
    {
        drawKeys::SDrawKeyOps o;
        o.isFreeTransform = [this](TDrawWindow&) { return transform; };
        // One entry per call, holding the apply flag: Enter then Esc in a transform records {true,
        // false}.
        o.transformEnd = [this](TDrawWindow&, bool apply) { transformEnds.push_back(apply); };
        o.togglePause = [this](TDrawWindow&) { ++pauses; };
        o.filterRepeat = [this] { ++filters; };
        // Records the direction flag: Ctrl+F6 records false, Ctrl+Shift+F6 records true.
        o.switchWindow = [this](bool previous) { switches.push_back(previous); };
        o.closeMain = [this] { ++closes; };
        return o;
    }
};

// Adds the recording log and two helpers to the document-window fixture.
struct DrawWindowKeys : DrawWindowTest {
    KeyOpsLog log;
    // Sets the held keys only for this one check and clears them afterwards, so a later call never
    // sees modifiers left over from an earlier one; `data` carries flags such as the repeat bit.
    bool key(TDrawWindow* w, int vk, std::set<int> held = {}, std::uint32_t data = 0)
    {
        keys->down = std::move(held);
        const bool r = checkKeyboardAccelarator(*w, vk, data, log.ops());
        keys->down.clear();
        return r;
    }
    // Copies layer `i`'s pixels out by value, so a snapshot taken before a key can be compared
    // with one taken after.
    std::vector<uint32_t> layer(TDrawWindow* w, int i = 0)
    {
        return testsupport::pixelsOf(*w->paper()->getLayerData(i)->imageTC);
    }
};

// Each row gives a key, its held modifiers, its flags and whether the window is minimised, with
// the expected zoom direction.
TEST_F(DrawWindowKeys, ZoomKeysStepTheViewOnlyOnTheirFirstPressAndModifiers)
{
    TDrawWindow* w = open(400, 300);
    ASSERT_NE(w, nullptr);
    const struct {
        int vk;
        std::set<int> held;
        std::uint32_t data;
        bool minimised;
        int direction;  // +1 zoomed in, -1 out, 0 not taken
    } rows[] = {
        {VK_F5, {}, 0, false, +1},
        {VK_F6, {}, 0, false, -1},
        {VK_ADD, {VK_CONTROL}, 0, false, +1},
        {VK_OEM_PLUS, {VK_CONTROL, VK_SHIFT}, 0, false, +1},
        {VK_SUBTRACT, {VK_CONTROL}, 0, false, -1},
        {VK_OEM_MINUS, {VK_CONTROL}, 0, false, -1},
        {VK_ADD, {}, 0, false, 0},                                 // plus alone is no accelerator
        {VK_F5, {}, drawKeys::kKeyRepeatBit, false, 0},            // a held key does not repeat
        {VK_ADD, {VK_CONTROL}, 0, true, 0},                        // not while minimised
        {VK_F5, {}, 0, true, +1},                                  // F5 asks no window state
    };
    // Every row starts from zoom 1, so each direction is measured from the same start and rows do
    // not add up.
    for (const auto& r : rows) {
        w->changeZoom(1, 1, false);
        // The window is minimised before the key and restored after it, so the next row runs on a
        // normal window.
        if (r.minimised) w->showMinimized();
        const float z0 = w->zoom();
        keys->down = r.held;
        const bool taken = checkKeyboardAccelarator(*w, r.vk, r.data, log.ops());
        keys->down.clear();
        if (r.minimised) w->showNormal();
        EXPECT_EQ(taken, r.direction != 0) << "key " << r.vk;
        if (r.direction > 0) EXPECT_GT(w->zoom(), z0) << "key " << r.vk;
        if (r.direction < 0) EXPECT_LT(w->zoom(), z0) << "key " << r.vk;
        // A minimised row that is not taken only checks the return value; its zoom is not
        // compared.
        if (r.direction == 0 && !r.minimised) EXPECT_EQ(w->zoom(), z0) << "key " << r.vk;
    }
}

// With a selection, Delete takes the selected part's opacity away (and
// leaves the rest), as one undoable step.
TEST_F(DrawWindowKeys, DeleteWithASelectionDeletesTheSelectedPart)
{
    TDrawWindow* w = open(120, 90);
    ASSERT_NE(w, nullptr);
    TPaper& p = *w->paper();
    // The fill makes every pixel differ from blank, so the cleared part shows up as alpha 0
    // against an opaque rest.
    ASSERT_TRUE(p.eventFillAll(w->flowImage(), 0, 0x336699, true, true));
    ASSERT_TRUE(p.eventSelectRect(w->flowImage(), 0, sFPos{10, 10}, sFPos{39, 29}, 0, true));
    const std::vector<uint32_t> filled = layer(w);
    EXPECT_TRUE(key(w, VK_DELETE));
    const std::vector<uint32_t> after = layer(w);
    const int32_t width = p.getLayerData(0)->imageTC->imageSize.x;
    for (size_t i = 0; i < after.size(); ++i) {
        // Pixels are stored row by row: with width 120, index 1210 gives x 10, y 10, the
        // selection's first corner.
        const int32_t x = int32_t(i) % width, y = int32_t(i) / width;
        const bool in = x >= 10 && x <= 39 && y >= 10 && y <= 29;  // the far corner included
        // Only the alpha byte (bits 24 to 31) is checked inside; outside, the whole pixel must be
        // unchanged.
        if (in)
            EXPECT_EQ(after[i] >> 24, 0u) << x << "," << y;
        else
            EXPECT_EQ(after[i], filled[i]) << x << "," << y;
    }
    // A single undo restores every pixel, so the delete was recorded as one step.
    EXPECT_TRUE(w->Undo());
    EXPECT_EQ(layer(w), filled);
}

TEST_F(DrawWindowKeys, CtrlF6SwitchesWindowsShiftBackwards)
{
    TDrawWindow* w = open(100, 80);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(key(w, VK_F6, {VK_CONTROL}));
    EXPECT_TRUE(key(w, VK_F6, {VK_CONTROL, VK_SHIFT}));
    EXPECT_EQ(log.switches, (std::vector<bool>{false, true}));
}

TEST_F(DrawWindowKeys, DeleteClearsTheActiveLayerThroughTheEditGate)
{
    TDrawWindow* w = open(120, 90);
    ASSERT_NE(w, nullptr);
    const std::vector<uint32_t> blank = layer(w);
    // Pointer positions are offset by the paper's m_dx and m_dy, and the stroke's coordinates are
    // added to that offset.
    const TPoint o{w->paper()->m_dx, w->paper()->m_dy};
    press(w, QPoint(o.x + 20, o.y + 30));
    // Eight moves, each 6 pixels right and 1 down, so the stroke covers more than a single dot.
    for (int i = 1; i <= 8; ++i) move(w, QPoint(o.x + 20 + i * 6, o.y + 30 + i));
    release(w, QPoint(o.x + 70, o.y + 40));
    const std::vector<uint32_t> painted = layer(w);
    ASSERT_NE(painted, blank);

    // During a replay the gate refuses: nothing taken, nothing cleared.
    w->m_eventPlaying = true;
    EXPECT_FALSE(key(w, VK_DELETE));
    w->m_eventPlaying = false;
    EXPECT_EQ(layer(w), painted);
    // A free transform leaves Delete to others.
    log.transform = true;
    EXPECT_FALSE(key(w, VK_BACK));
    log.transform = false;
    EXPECT_EQ(layer(w), painted);

    EXPECT_TRUE(key(w, VK_BACK));
    const std::vector<uint32_t> cleared = layer(w);
    EXPECT_NE(cleared, painted);
    // Compares every pixel with the first, so a partly cleared layer fails.
    EXPECT_TRUE(std::all_of(cleared.begin(), cleared.end(), [&](uint32_t p) { return p == cleared[0]; }))
        << "the whole layer is one value again";
    // The clear is one undoable step.
    EXPECT_TRUE(w->Undo());
    EXPECT_EQ(layer(w), painted);
}

TEST_F(DrawWindowKeys, EnterAndEscPauseAReplayOrEndATransform)
{
    TDrawWindow* w = open(100, 80);
    ASSERT_NE(w, nullptr);
    // In a replay, Enter and Esc both go to togglePause; two presses give two pauses.
    w->m_eventPlaying = true;
    EXPECT_TRUE(key(w, VK_RETURN));
    EXPECT_TRUE(key(w, VK_ESCAPE));
    EXPECT_EQ(log.pauses, 2);
    // Ctrl+Enter during a replay does not pause it.
    key(w, VK_RETURN, {VK_CONTROL});
    EXPECT_EQ(log.pauses, 2);
    // A repeated Enter (repeat bit set) is not taken and does not pause.
    EXPECT_FALSE(key(w, VK_RETURN, {}, drawKeys::kKeyRepeatBit));
    EXPECT_EQ(log.pauses, 2);
    w->m_eventPlaying = false;

    // Enter applies, Esc discards a free transform; the key goes on (false).
    log.transform = true;
    // The transform is ended, but false is returned so the key still reaches other handlers.
    EXPECT_FALSE(key(w, VK_RETURN));
    EXPECT_FALSE(key(w, VK_ESCAPE));
    EXPECT_EQ(log.transformEnds, (std::vector<bool>{true, false}));
    log.transform = false;

    // Otherwise only a key-move tool takes them, and only while the window
    // itself lacks the focus (it then has the keys through its own handler).
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    elsewhere.setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(key(w, VK_RETURN));
    host.tool = tskLayerKeyMove;
    // The host's tool is changed first; updateEventProcs then makes the window follow that tool.
    w->updateEventProcs(false);
    EXPECT_TRUE(key(w, VK_RETURN));
    area->activateWindow();
    w->canvas()->setFocus();
    QApplication::processEvents();
    // Checks that the canvas really has the focus, so the false that follows is due to focus and
    // not to a failed activation.
    ASSERT_EQ(QApplication::focusWidget(), w->canvas());
    EXPECT_FALSE(key(w, VK_RETURN));
}

TEST_F(DrawWindowKeys, ArrowsGoToTheToolUnlessTheWindowHasTheFocus)
{
    TDrawWindow* w = open(100, 80);
    ASSERT_NE(w, nullptr);
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    elsewhere.setFocus();
    QApplication::processEvents();
    // With the focus elsewhere, each of the four arrows is taken.
    for (int vk : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) EXPECT_TRUE(key(w, vk)) << vk;
    // While stForceEnd is set, arrows are refused; the flag is cleared again so later code is not
    // affected.
    w->setState(stForceEnd, true);
    EXPECT_FALSE(key(w, VK_LEFT)) << "not while an operation is being forced to end";
    w->setState(stForceEnd, false);
}

TEST_F(DrawWindowKeys, InsertFillsWithTheDrawOrBackgroundColour)
{
    TDrawWindow* w = open(60, 40);
    ASSERT_NE(w, nullptr);
    TStroke* s = w->currentStroke();
    ASSERT_NE(s, nullptr);
    // Different foreground and background values, so the test can tell which one Insert used.
    s->setFgCol(0x102030);
    s->setBgCol(0x405060);
    EXPECT_TRUE(key(w, VK_INSERT));
    const CBlockVMTC& img = *w->paper()->getLayerData(0)->imageTC;
    // The alpha is masked off and only the RGB is compared, at one pixel inside the 60 × 40 layer.
    EXPECT_EQ(img.getColor(30, 20) & 0xFFFFFF, 0x102030u);
    EXPECT_TRUE(key(w, VK_INSERT, {VK_SHIFT}));
    EXPECT_EQ(img.getColor(5, 5) & 0xFFFFFF, 0x405060u);
    // Not during a replay (the gate), nor in a free transform.
    w->m_eventPlaying = true;
    EXPECT_FALSE(key(w, VK_INSERT));
    w->m_eventPlaying = false;
    // The transform flag stays set until the end of the test; only this last key depends on it.
    log.transform = true;
    EXPECT_FALSE(key(w, VK_INSERT));
}

TEST_F(DrawWindowKeys, LayerFilterAndCloseKeysNeedAllTheirModifiers)
{
    TDrawWindow* w = open(60, 40);
    ASSERT_NE(w, nullptr);
    const int32_t n = w->paper()->getLayerCount();
    // Without Shift, Ctrl+Alt+N is not taken and the layer count stays the same.
    EXPECT_FALSE(key(w, 'N', {VK_CONTROL, VK_MENU}));
    EXPECT_EQ(w->paper()->getLayerCount(), n);
    EXPECT_TRUE(key(w, 'N', {VK_CONTROL, VK_SHIFT, VK_MENU}));
    EXPECT_EQ(w->paper()->getLayerCount(), n + 1);

    // Ctrl+F alone is refused; only Ctrl+Alt+F calls filterRepeat, once.
    EXPECT_FALSE(key(w, 'F', {VK_CONTROL}));
    EXPECT_TRUE(key(w, 'F', {VK_CONTROL, VK_MENU}));
    EXPECT_EQ(log.filters, 1);
    EXPECT_FALSE(key(w, 'Q', {VK_CONTROL, VK_MENU}));

    // Alt+F4 on a document window closes the application; no other system key.
    EXPECT_TRUE(drawKeys::checkSysKeyAccelarator(*w, VK_F4, 0, log.ops()));
    EXPECT_FALSE(drawKeys::checkSysKeyAccelarator(*w, VK_F5, 0, log.ops()));
    EXPECT_EQ(log.closes, 1);
}

// ---- temporary tools ----

// A host whose palette follows the window's tool changes.
struct PaletteHost : dwtest::RecordingHost {
    // Both sets `tool`, so the window reads the new tool back, and records the change, so tests
    // can check each lend and return in order.
    void changeToolSubMode(TToolSubKind t) override
    {
        tool = t;
        changes.push_back(t);
    }
    std::vector<TToolSubKind> changes;
};

// Opens its windows with the palette host, so tool changes go through PaletteHost.
struct TempTools : DrawWindowTest {
    PaletteHost pal;
    ~TempTools() override
    {
        zBCursor::setCursorSource(nullptr);
    }
    // The canvas is fixed at 200 × 150; events are processed before FormResize so the layout has
    // settled first.
    TDrawWindow* openWith(int32_t w, int32_t h)
    {
        TDrawWindow* win = TDrawWindow::createNew(area.get(), w, h, 72, &pal);
        if (!win) return nullptr;
        win->showNormal();
        win->canvas()->setFixedSize(200, 150);
        win->adjustSize();
        QApplication::processEvents();
        win->FormResize();
        return win;
    }
    // (set, variant), or (255, -1) when the keys ask for nothing.
    std::pair<int, int> choose(TDrawWindow* w, std::set<int> held)
    {
        keys->down = std::move(held);
        std::uint8_t set = 0;
        std::int32_t variant = 0;
        // chooseModifierTool fills `set` and `variant` only when it returns true; the initial
        // zeros are not used otherwise.
        const bool r = drawKeys::chooseModifierTool(*w, set, variant, false);
        keys->down.clear();
        return r ? std::pair<int, int>{set, variant} : std::pair<int, int>{255, -1};
    }
};

TEST_F(TempTools, HeldKeysChooseTheToolByTheShortcutMode)
{
    TDrawWindow* w = openWith(100, 80);
    ASSERT_NE(w, nullptr);
    using P = std::pair<int, int>;
    const P none{255, -1};
    const struct {
        bool old;
        TToolSubKind current;
        std::set<int> held;
        P expect;
    } rows[] = {
        {false, tskDrawLocus, {}, none},
        {false, tskDrawLocus, {VK_SPACE}, {3, 0}},                          // hand
        {false, tskDrawLocus, {VK_SPACE, VK_MENU}, {3, 1}},                 // rotation
        {false, tskDrawLocus, {VK_CONTROL, VK_SPACE}, {1, 0}},              // zoom in
        {false, tskDrawLocus, {VK_CONTROL, VK_MENU, VK_SPACE}, {1, 1}},     // zoom out
        {false, tskDrawLocus, {VK_MENU}, {2, 0}},                           // colour pick
        {false, tskDrawLocus, {VK_CONTROL, VK_MENU}, {3, 2}},               // pen size
        {false, tskDrawLocus, {VK_SHIFT}, none},
        {false, tskZoomIn, {VK_MENU}, {1, 1}},                              // zoom out, not a pick
        {false, tskSelectRectangle, {VK_CONTROL, VK_MENU}, none},           // no pen size on a selection
        {false, tskSelectRectangle, {VK_MENU}, none},
        {true, tskDrawLocus, {VK_SHIFT}, {2, 0}},
        {true, tskDrawLocus, {VK_MENU}, {3, 1}},
        {true, tskDrawLocus, {VK_SPACE}, {3, 0}},
        {true, tskGrabberPosition, {VK_SHIFT}, none},                        // no pick over a view drag
        {true, tskZoomIn, {VK_CONTROL}, {1, 1}},
    };
    // Before each row, the shortcut mode and the current tool are set on the host, because the
    // choice depends on both.
    for (const auto& r : rows) {
        pal.prof().UseOldShortCut = r.old;
        pal.tool = r.current;
        EXPECT_EQ(choose(w, r.held), r.expect) << r.old << " " << int(r.current) << " " << r.held.size();
    }
}

TEST_F(TempTools, APressWithSpaceDragsTheViewAndTheToolComesBack)
{
    // In the new mode, Space alone gives set 3, variant 0 (the hand), as in the table above.
    pal.prof().UseOldShortCut = false;
    TDrawWindow* w = openWith(100, 80);
    ASSERT_NE(w, nullptr);
    const std::vector<uint32_t> blank = testsupport::pixelsOf(*w->paper()->getLayerData(0)->imageTC);
    const TPoint o{w->paper()->m_dx, w->paper()->m_dy};
    // Space is held at the press, so the press lends the hand and sets the window's hook mode.
    keys->down = {VK_SPACE};
    press(w, QPoint(o.x + 20, o.y + 20));
    EXPECT_EQ(pal.tool, tskGrabberPosition);
    EXPECT_TRUE(w->isHookSysMode());
    // Letting the key go during the drag does not end the tool.
    keys->down.clear();
    move(w, QPoint(o.x + 40, o.y + 30));
    EXPECT_EQ(pal.tool, tskGrabberPosition);
    release(w, QPoint(o.x + 40, o.y + 30));
    // Exactly two changes: the lend at the press and the return to the drawing tool at the
    // release.
    EXPECT_EQ(pal.changes, (std::vector<TToolSubKind>{tskGrabberPosition, tskDrawLocus}));
    EXPECT_FALSE(w->isHookSysMode());
    EXPECT_EQ(testsupport::pixelsOf(*w->paper()->getLayerData(0)->imageTC), blank) << "nothing painted";

    // A right press lends the view, zoom and colour-pick tools.
    keys->down = {VK_MENU};
    // With Alt held, a right press lends the foreground colour pick.
    EXPECT_TRUE(drawKeys::enterTempToolOnPress(*w, true));
    EXPECT_EQ(pal.tool, tskSpuitForeground);
    // While one tool is lent, a second request is refused.
    EXPECT_FALSE(drawKeys::enterTempTool(*w, 3, 0)) << "one temporary tool at a time";
    keys->down.clear();
}

TEST_F(TempTools, DuringAReplayOnlyToolsThatLeaveTheDocumentAreLent)
{
    TDrawWindow* w = openWith(100, 80);
    ASSERT_NE(w, nullptr);
    w->m_eventPlaying = true;
    // During a replay, set 5, variant 1 is refused, while the hand is lent.
    EXPECT_FALSE(drawKeys::enterTempTool(*w, 5, 1)) << "the selection move edits";
    EXPECT_TRUE(drawKeys::enterTempTool(*w, 3, 0));
    EXPECT_EQ(pal.tool, tskGrabberPosition);
    // The window keeps the tool that was active before the lend, so it can return to it.
    EXPECT_EQ(w->FOldToolSubKind, tskDrawLocus);
}

TEST_F(TempTools, TheHeldKeysChangeTheCursorBeforeAnyPress)
{
    pal.prof().UseOldShortCut = false;
    zBCursor::loadCursors();
    // Cursor 31 for the hand and 12 for any other tool, so the two are told apart by their images.
    zBCursor::setCursorSource([](TToolSubKind t) { return t == tskGrabberPosition ? 31 : 12; });
    TDrawWindow* w = openWith(100, 80);
    ASSERT_NE(w, nullptr);
    auto shows = [&](int n) {
        return w->canvas()->cursor().pixmap().toImage() == zBCursor::screenCursor(n).pixmap().toImage();
    };
    // UpdateControls works out the cursor from the keys held at the time of the call; no press is
    // needed.
    w->UpdateControls(10, 10);
    EXPECT_TRUE(shows(12));
    keys->down = {VK_SPACE};
    w->UpdateControls(10, 10);
    EXPECT_TRUE(shows(31));
    keys->down.clear();
    w->UpdateControls(10, 10);
    EXPECT_TRUE(shows(12));
    // The cursor changed, but changeToolSubMode was never called.
    EXPECT_TRUE(pal.changes.empty()) << "showing the cursor lends no tool";
}

}  // namespace
