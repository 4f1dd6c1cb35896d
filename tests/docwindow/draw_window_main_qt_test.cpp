// The document window's steps as a user reaches them through the main
// window: grid snapping of the tools, the information panel and the loupe
// following the pointer, the cursor following the keys, the zoom keys of
// any layout, the zoom tool in a mirrored view, the replay's pause shown on
// the palette, the text tool's first size and its clicks, the brush
// outline's size, the palette's button that ends a cursor-key move and the
// command keys pressed straight after a stroke.
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "controls/dock_view.h"
#include "controls/glyph_manager.h"
#include "docwindow/doc_commands.h"
#include "docwindow/draw_window_replay.h"
#include "brush/color_slot_group.h"
#include "brush/grad_mngr.h"
#include "brush/grad_obj.h"
#include "brush/stroke.h"
#include "docwindow/text_tool.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "platform/virtual_keys.h"
#include "shell/event_commands.h"
#include "shell/main_status.h"
#include "tests/docwindow/main_window_fixture.h"
#include "controls/color_cell.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/palette_views.h"
#include "toolpalette/playback_panel.h"
#include "toolpalette/tool_options.h"

namespace {

using mwtest::MainWindowTest;

int32_t maskAt(TDrawWindow* w, int32_t x, int32_t y)
{
    const CMaskData* md = w->paper()->hasActiveMaskImage() ? w->paper()->maskMngr->getActiveMask() : nullptr;
    return md ? md->getMaskValue(x, y) : 0;
}

// The box of the layer's pixels that are not white, as (x0, y0, x1, y1).
QRect painted(TDrawWindow* w)
{
    const TPaper& p = *w->paper();
    QRect r;
    for (int32_t y = 0; y < p.m_paperSize.y; ++y)
        for (int32_t x = 0; x < p.m_paperSize.x; ++x)
            if ((p.getLayerData(0)->imageTC->getColor(x, y) & 0xFFFFFFu) != 0xFFFFFFu) r |= QRect(x, y, 1, 1);
    return r;
}

// With View → Grid, View → Snap and Snap to → Grid on a 32-pixel grid, a
// tool pressed and released within a quarter cell of crossings lands on
// them: the press at (34, 35) on (32, 32), the release at (94, 93) on
// (96, 96), a line's end at (90, 70) on (96, 64).
TEST_F(MainWindowTest, GridSnappingLandsEveryFigureToolOnTheCrossings)
{
    appProfile().gridSize = {32, 32};
    pick("ActViewGrid");
    for (const bool snap : {false, true}) {
        SCOPED_TRACE(snap ? "snapping" : "free");
        if (snap) pick("ActViewSnap");
        ASSERT_EQ(doc->bSnap, snap);

        tool().selectToolDetail(tdSelectRectangle);
        dragFromTo(at(34, 35), at(94, 93));
        EXPECT_EQ(maskAt(doc, 32, 32) > 0, snap);
        EXPECT_EQ(maskAt(doc, 34, 35) > 0, true);
        EXPECT_EQ(maskAt(doc, 95, 95) > 0, snap);
        EXPECT_EQ(maskAt(doc, 93, 92) > 0, true);
        EXPECT_EQ(maskAt(doc, 96, 96), 0);
        pick("ActSelCancel");

        tool().selectToolDetail(tdFillRectangle);
        dragFromTo(at(34, 35), at(94, 93));
        EXPECT_EQ(painted(doc), snap ? QRect(QPoint(32, 32), QPoint(95, 95)) : QRect(QPoint(34, 35), QPoint(93, 92)));
        pick("ActEditUndo");
        ASSERT_TRUE(painted(doc).isEmpty());

        tool().selectToolDetail(tdPencil5);
        tool().FOptions->FDrpSubMode->SetSubPaintMode(spmDrawLine);
        ASSERT_EQ(doc->currentSubKind(), tskDrawLine);
        dragFromTo(at(33, 34), at(90, 70));
        // The pen's width aside, the line's box is centred on its middle.
        const QRect r = painted(doc);
        ASSERT_FALSE(r.isEmpty());
        const QPointF mid = QRectF(r).center();
        if (snap) {
            EXPECT_NEAR(mid.x(), 64, 1.0);
            EXPECT_NEAR(mid.y(), 48, 1.0);
        } else {
            EXPECT_NEAR(mid.x(), 61.5, 1.0);
            EXPECT_NEAR(mid.y(), 52, 1.0);
        }
        pick("ActEditUndo");
        tool().FOptions->FDrpSubMode->SetSubPaintMode(spmDrawLocus);
    }
}

// A pen stroke begun beside a grid line follows that line's x, as a mouse
// stroke does.
TEST_F(MainWindowTest, APenStrokeNearAGridLineFollowsIt)
{
    appProfile().gridSize = {16, 16};
    pick("ActViewGrid");
    pick("ActViewSnap");
    std::vector<QPoint> pts;
    for (int y = 20; y <= 100; y += 4) pts.push_back(at(33 + float(y) / 20, float(y)));
    penStroke(pts);
    const QRect r = painted(doc);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_NEAR(QRectF(r).center().x(), 32, 1.0) << "on the line x = 32, not drifting to x = 38";
}

// The layer moves snap to nothing: no part of the program asks them to.
TEST_F(MainWindowTest, ALayerDragIsNotCaughtByTheGrid)
{
    appProfile().gridSize = {10, 10};
    pick("ActViewGrid");
    pick("ActViewSnap");
    type(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    TPaper& p = *doc->paper();
    ASSERT_EQ(p.ActiveLayer(), 1);
    ASSERT_TRUE(p.eventFillRect(doc->flowImage(), 1, sFPos{20, 10}, sFPos{29, 19}, true, true));
    tool().selectToolDetail(tdLayerMove);
    dragFromTo(at(22, 12), at(29, 13));
    // Moved by the drag, (7, 1), not caught to the line x = 30.
    const auto shown = [&](int32_t x, int32_t y) { return doc->paper()->m_vram->getColor(x, y) & 0xFFFFFFu; };
    EXPECT_EQ(shown(27, 11), 0u);
    EXPECT_EQ(shown(36, 20), 0u);
    EXPECT_EQ(shown(37, 20), 0xFFFFFFu);
    EXPECT_EQ(shown(26, 11), 0xFFFFFFu);
}

// A curve whose chord was drawn waits for its bend; leaving the window and
// coming back drops that wait, so the next press bends nothing.
TEST_F(MainWindowTest, ACurveWaitingForItsBendIsDroppedWhenTheWindowIsLeft)
{
    tool().FOptions->FDrpSubMode->SetSubPaintMode(spmDrawCurve);
    ASSERT_EQ(doc->currentSubKind(), tskDrawCurve);
    dragFromTo(at(20, 20), at(120, 20));
    ASSERT_TRUE(painted(doc).isEmpty()) << "only the chord's outline shows";
    ASSERT_TRUE(m->newDocument(100, 80));
    m->mdiArea()->setActiveSubWindow(doc);
    QApplication::processEvents();
    click(at(70, 60));
    EXPECT_TRUE(painted(doc).isEmpty());
    // A right click ends the figure; without leaving, the press after a
    // chord bends it.
    mouse(QEvent::MouseButtonPress, at(70, 60), Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, at(70, 60), Qt::RightButton, Qt::NoButton);
    ASSERT_FALSE(doc->isMultiSelect());
    dragFromTo(at(20, 100), at(120, 100));
    click(at(70, 130));
    EXPECT_FALSE(painted(doc).isEmpty());
    tool().FOptions->FDrpSubMode->SetSubPaintMode(spmDrawLocus);
}

// The panel shows the pixel under the pointer, and nothing once the pointer
// has left the canvas or moves over the window's frame; the brush outline
// goes with it.
TEST_F(MainWindowTest, TheInformationPanelEmptiesWhenThePointerLeaves)
{
    appProfile().BrushGhost = true;
    TInfoPanel* info = tool().FInfoPanel;
    ASSERT_TRUE(info);
    hover(at(85, 65));
    QApplication::processEvents();
    EXPECT_EQ(info->LblInfX->text(), QStringLiteral("85.0"));
    EXPECT_EQ(info->LblInfY->text(), QStringLiteral("65.0"));
    EXPECT_TRUE(info->FInfColValid);
    EXPECT_TRUE(doc->FGhostVis);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(doc->canvas(), &leave);
    QApplication::processEvents();
    EXPECT_TRUE(info->LblInfX->text().isEmpty());
    EXPECT_TRUE(info->LblInfCol1->text().isEmpty());
    EXPECT_FALSE(info->FInfColValid);
    EXPECT_FALSE(doc->FGhostVis);

    hover(at(40, 30));
    QApplication::processEvents();
    EXPECT_EQ(info->LblInfX->text(), QStringLiteral("40.0"));
    ASSERT_TRUE(doc->FGhostVis);
    // Over the caption, outside the canvas.
    const QPoint frame = doc->canvas()->geometry().topLeft() + QPoint(20, -8);
    ASSERT_FALSE(doc->canvas()->geometry().contains(frame));
    QMouseEvent over(QEvent::MouseMove, QPointF(frame), doc->mapToGlobal(QPointF(frame)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(doc, &over);
    QApplication::processEvents();
    EXPECT_TRUE(info->LblInfX->text().isEmpty());
    EXPECT_FALSE(doc->FGhostVis);
}

// Another document bound to the palette empties the information panel: its
// values were of the window before.
TEST_F(MainWindowTest, TheInformationPanelEmptiesWhenAnotherDocumentIsBound)
{
    TInfoPanel* info = tool().FInfoPanel;
    ASSERT_TRUE(info);
    hover(at(85, 65));
    QApplication::processEvents();
    ASSERT_EQ(info->LblInfX->text(), QStringLiteral("85.0"));
    ASSERT_TRUE(m->newDocument(120, 90));
    QApplication::processEvents();
    ASSERT_NE(tool().FWindow, doc);
    EXPECT_TRUE(info->LblInfX->text().isEmpty());
    EXPECT_TRUE(info->LblInfCol1->text().isEmpty());
    EXPECT_FALSE(info->FInfColValid);
}

// The pen-size drag (Ctrl and Alt with the brush) shows the brush outline
// while dragging, and the release takes it away.
TEST_F(MainWindowTest, ThePenSizeOutlineGoesWithTheRelease)
{
    appProfile().BrushGhost = false;
    hold(Qt::Key_Control, Qt::ControlModifier);
    hold(Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    press(at(50, 50));
    ASSERT_EQ(doc->currentSubKind(), tskChangePenSize);
    drag(at(60, 50));
    EXPECT_TRUE(doc->FGhostVis);
    release(at(60, 50));
    EXPECT_FALSE(doc->FGhostVis);
    letGo(Qt::Key_Alt);
    letGo(Qt::Key_Control);
    EXPECT_TRUE(painted(doc).isEmpty());
}

// The brush outline is the brush on the screen: its half size is the radius
// typed in the palette, scaled by the zoom, and it follows a pen-size drag.
TEST_F(MainWindowTest, TheBrushOutlineIsAsLargeAsTheBrushOnTheScreen)
{
    appProfile().BrushGhost = true;
    const auto half = [this] {
        const sRect& r = doc->FGhostRect;
        EXPECT_EQ(r.x1 - r.x0, r.y1 - r.y0);
        return (r.x1 - r.x0 - 1) / 2;
    };
    // The radius as the palette's size field commits it.
    tool().NumNibRadius.SetValue(10.4f);
    hover(at(85, 65));
    ASSERT_TRUE(doc->FGhostVis);
    EXPECT_EQ(half(), 11) << "10.4 pixels rounded up";

    type(Qt::Key_Equal, Qt::ControlModifier);
    ASSERT_EQ(doc->zoom(), 1.5f);
    hover(at(60, 40));
    EXPECT_EQ(half(), 15) << "15.6 screen pixels, taken down after a zoom";
    type(Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_EQ(doc->zoom(), 1.0f);

    // Dragging right with Ctrl and Alt widens the pen and its outline.
    hold(Qt::Key_Control, Qt::ControlModifier);
    hold(Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    press(at(50, 50));
    ASSERT_EQ(doc->currentSubKind(), tskChangePenSize);
    drag(at(90, 50));
    const float grown = tool().NumNibRadius.Value();
    ASSERT_GT(grown, 10.4f);
    EXPECT_EQ(half(), int(std::ceil(grown)));
    release(at(90, 50));
    letGo(Qt::Key_Alt);
    letGo(Qt::Key_Control);
}

// The palette's "end the cursor-key move" button shows with the move and
// selection tools, is enabled while the arrow keys move the layer, and a
// click on it ends that move as Enter does: one recorded move.
TEST_F(MainWindowTest, ThePalettesMoveButtonEndsAKeyMove)
{
    QPushButton* ok = tool().FOptions->BtnMoveOK;
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->isVisibleTo(tool().FOptions));
    click(at(20, 20));
    const QRect dot = painted(doc);
    ASSERT_FALSE(dot.isEmpty());
    tool().selectToolDetail(tdLayerMove);
    QApplication::processEvents();
    ASSERT_EQ(doc->currentSubKind(), tskLayerDragMove);
    EXPECT_TRUE(ok->isVisibleTo(tool().FOptions));
    EXPECT_FALSE(ok->isEnabled());

    const uint32_t units = doc->paper()->eventMngr->eventCnt;
    type(Qt::Key_Right);
    type(Qt::Key_Right);
    type(Qt::Key_Down);
    ASSERT_TRUE(doc->isInKeyOnly());
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(doc->isInKeyOnly());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(doc->currentSubKind(), tskLayerDragMove);
    EXPECT_EQ(painted(doc), dot.translated(2, 1));
    EXPECT_EQ(doc->paper()->eventMngr->eventCnt, units + 1);

    tool().selectToolDetail(tdSelectRectangle);
    EXPECT_TRUE(ok->isVisibleTo(tool().FOptions));
    tool().selectToolDetail(tdPencil4);
    EXPECT_FALSE(ok->isVisibleTo(tool().FOptions));
}

// The arrow keys move the layer wherever a drag does, a network paper
// included; a replay keeps its paper to itself.
TEST_F(MainWindowTest, ArrowKeysMoveTheLayerOfANetworkPaperButNotOfAReplay)
{
    click(at(20, 20));
    const QRect dot = painted(doc);
    ASSERT_FALSE(dot.isEmpty());
    tool().selectToolDetail(tdLayerMove);
    QApplication::processEvents();
    const struct {
        const char* state;
        TPaperMode mode;
        bool playing;
        QPoint moved;
    } cases[] = {
        {"network paper", PM_NETWORK, false, QPoint(1, 0)},
        {"replay", PM_NORMAL, true, QPoint(1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        doc->paper()->m_paperMode = c.mode;
        doc->m_eventPlaying = c.playing;
        type(Qt::Key_Right);
        EXPECT_EQ(doc->isInKeyOnly(), !c.playing);
        type(Qt::Key_Return);
        doc->paper()->m_paperMode = PM_NORMAL;
        doc->m_eventPlaying = false;
        EXPECT_EQ(painted(doc), dot.translated(c.moved));
    }
}

// The move tool picked with a click on the palette leaves the keyboard
// there, not on the canvas: the arrows start a keyboard move, and Space
// commits it as Enter does (one recorded move by the sum of the steps).
TEST_F(MainWindowTest, SpaceCommitsAKeyMoveWhileThePaletteHasTheKeyboard)
{
    click(at(20, 20));
    const QRect dot = painted(doc);
    ASSERT_FALSE(dot.isEmpty());
    QWidget* moveButton = tool().FToolButtons[10];
    QTest::mouseClick(moveButton, Qt::LeftButton);
    // The window manager activates the clicked window.
    moveButton->window()->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(doc->currentSubKind(), tskLayerDragMove);
    ASSERT_NE(QApplication::focusWidget(), doc->canvas());
    const auto key = [](Qt::Key k) {
        QTest::keyClick(QGuiApplication::focusWindow(), k);
        QApplication::processEvents();
    };
    const uint32_t events = doc->paper()->eventMngr->eventCnt;
    doc->switchSmoothZoom(true);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    ASSERT_TRUE(doc->isInKeyOnly());
    key(Qt::Key_Space);
    EXPECT_FALSE(doc->isInKeyOnly()) << "Space ended the keyboard move";
    EXPECT_TRUE(doc->m_bSmoothZoom) << "the smoothed view came back with the move's end";
    EXPECT_EQ(painted(doc), dot.translated(2, 1));
    EXPECT_EQ(doc->paper()->eventMngr->eventCnt, events + 1);
    EXPECT_EQ(doc->currentSubKind(), tskLayerDragMove);
}

// The middle button's tool is the palette's for the press: the palette
// shows the rectangle selection while the button is down and the pencil
// again after the release. During a replay that editing tool is refused
// with a beep: the press does not fall back to the palette's hand.
TEST_F(MainWindowTest, TheMiddleButtonsToolShowsOnThePalette)
{
    appProfile().mouseMBtnFunc = 8;
    tool().selectToolDetail(tdPencil4);
    const TToolSubKind pen = tool().FToolSubMode;
    mouse(QEvent::MouseButtonPress, at(20, 20), Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(tool().FToolSubMode, tskSelectRectangle);
    mouse(QEvent::MouseMove, at(40, 30), Qt::NoButton, Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, at(40, 30), Qt::MiddleButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(tool().FToolSubMode, pen);
    EXPECT_GT(maskAt(doc, 30, 25), 0) << "the drag selected";
    EXPECT_TRUE(painted(doc).isEmpty());

    appProfile().mouseMBtnFunc = 5;  // the rectangle fill
    tool().selectToolDetail(tdGrabberPosition);
    const TToolSubKind hand = tool().FToolSubMode;
    doc->changeZoom(4, 1, false);
    const int32_t h0 = doc->ScrollBar1.pos, v0 = doc->ScrollBar2.pos;
    doc->m_eventPlaying = true;
    mouse(QEvent::MouseButtonPress, at(20, 20), Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(tool().FToolSubMode, hand);
    mouse(QEvent::MouseMove, at(10, 15), Qt::NoButton, Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, at(10, 15), Qt::MiddleButton, Qt::NoButton);
    doc->m_eventPlaying = false;
    EXPECT_EQ(doc->ScrollBar1.pos, h0) << "the hand did not take the refused press";
    EXPECT_EQ(doc->ScrollBar2.pos, v0);
    EXPECT_EQ(tool().FToolSubMode, hand);
    EXPECT_TRUE(painted(doc).isEmpty());
}

// The layer menu goes through the window's routines: Duplicate works on a
// document nothing was drawn in yet, and Flip mirrors the whole layer by
// the whole-layer event, also where a selection lies elsewhere.
TEST_F(MainWindowTest, TheLayerMenuGoesThroughTheWindowsRoutines)
{
    pick("ActLyrDup");
    EXPECT_EQ(doc->paper()->getLayerCount(), 2) << "a fresh document's layer is duplicated";
    click(at(20, 20));
    const int32_t a = doc->paper()->ActiveLayer();
    ASSERT_NE(layerPixel(20, 20, a), 0xFFFFFFu);
    ASSERT_TRUE(doc->paper()->eventSelectRect(doc->flowImage(), a, sFPos{100, 100}, sFPos{120, 120}, matNew, true));
    pick("actLyrFlipLR");
    EXPECT_NE(layerPixel(179, 20, a), 0xFFFFFFu) << "the dot went to the mirrored place";
    EXPECT_EQ(layerPixel(20, 20, a), 0xFFFFFFu);
    EXPECT_TRUE(doc->m_bModified);
}

// A canvas rotated at 200 % is centred at that zoom, the first pixel 32
// screen pixels inside the view's corner, not left off the screen.
TEST_F(MainWindowTest, ACanvasRotatedWhileZoomedStaysCentredAtItsZoom)
{
    type(Qt::Key_Equal, Qt::ControlModifier);
    type(Qt::Key_Equal, Qt::ControlModifier);
    ASSERT_EQ(doc->zoom(), 2.0f);
    pick("ActImgRot90");
    ASSERT_EQ(doc->paper()->m_paperSize.x, 150);
    EXPECT_EQ(doc->ScrollBar1.pos, doc->ScrollBar1.max / 2 - 300 / 2 - 32);
    EXPECT_EQ(doc->ScrollBar2.pos, doc->ScrollBar2.max / 2 - 400 / 2 - 32);
}

// A layer added from the keys is a change the close asks about.
TEST_F(MainWindowTest, AnAddedLayerMarksTheDocumentModified)
{
    ASSERT_FALSE(doc->m_bModified);
    type(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_EQ(doc->paper()->getLayerCount(), 2);
    EXPECT_TRUE(doc->m_bModified);
}

// The paper's ready state binds the palette: a paper that stops being ready
// lets the palette go, and when it is ready again the palette takes its window.
TEST_F(MainWindowTest, ThePapersReadyStateBindsThePalette)
{
    ASSERT_EQ(tool().FWindow, doc);
    doc->paper()->changeReadyState(false);
    EXPECT_EQ(tool().FWindow, nullptr);
    doc->paper()->changeReadyState(true);
    EXPECT_EQ(tool().FWindow, doc);
}

// Long work of the paper (undo, transforms, merges) shows the hourglass
// until its outermost part ends; an undo leaves the cursor as it was.
TEST_F(MainWindowTest, ThePapersLongWorkShowsTheHourglass)
{
    IDrawWindow* owner = doc->paper()->m_ownerDW;
    ASSERT_TRUE(owner);
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    owner->beginWait();
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    owner->beginWait();
    owner->endWait();
    ASSERT_TRUE(QApplication::overrideCursor()) << "the inner end keeps it";
    owner->endWait();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    click(at(20, 20));
    pick("ActEditUndo");
    EXPECT_EQ(layerPixel(20, 20), 0xFFFFFFu);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// While the window is dragged by its frame the pen paints nothing; after
// the release it paints again.
TEST_F(MainWindowTest, APenPaintsNothingWhileTheFrameIsDragged)
{
    const QPoint caption = doc->canvas()->geometry().topLeft() + QPoint(60, -8);
    const auto frame = [&](QEvent::Type t, Qt::MouseButtons held) {
        QMouseEvent e(t, QPointF(caption), doc->mapToGlobal(QPointF(caption)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(doc, &e);
    };
    const std::vector<QPoint> stroke = {at(20, 20), at(40, 25), at(60, 30), at(80, 35)};
    frame(QEvent::MouseButtonPress, Qt::LeftButton);
    ASSERT_TRUE(doc->m_bSizeMove);
    penStroke(stroke);
    EXPECT_TRUE(painted(doc).isEmpty());
    frame(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_FALSE(doc->m_bSizeMove);
    penStroke(stroke);
    EXPECT_FALSE(painted(doc).isEmpty());
}

// At 400 % the loupe centres the pixel shown under the pointer (its nearest
// canvas pixel, not the one below it), and holds still while Caps Lock is on.
TEST_F(MainWindowTest, TheLoupeCentresTheShownPixelAndCapsLockHoldsIt)
{
    appProfile().LoupeStroking = 1;
    doc->changeZoom(4, 1, false);
    // The first screen pixel of canvas pixel 86.
    sFPos edge{86.05f, 40.5f};
    doc->paper()->convToViewPos(edge);
    const QPoint first(int(std::floor(edge.x)), int(std::floor(edge.y)));
    ASSERT_EQ(canvasAt(first).x, 86);
    hover(first);
    QApplication::processEvents();
    EXPECT_EQ(tool().FLoupeCenter, QPoint(86, 40));

    type(Qt::Key_CapsLock);
    ASSERT_TRUE(exUtils::isKeyToggled(VK_CAPITAL));
    hover(at(60, 30));
    QApplication::processEvents();
    EXPECT_EQ(tool().FLoupeCenter, QPoint(86, 40)) << "held by Caps Lock";
    type(Qt::Key_CapsLock);
    hover(at(61, 30));
    QApplication::processEvents();
    EXPECT_EQ(tool().FLoupeCenter, QPoint(61, 30));
}

// Holding or letting go of a key changes the cursor at once, before the
// pointer moves: the selection's combination, the drag cursor over selected
// pixels, the wand's sign and a transform marker's Ctrl cursor.
TEST_F(MainWindowTest, TheCursorFollowsTheKeysBeforeAnyClick)
{
    TPaper& p = *doc->paper();
    ASSERT_TRUE(p.eventSelectRect(doc->flowImage(), 0, sFPos{20, 20}, sFPos{79, 59}, matNew, true));
    tool().selectToolDetail(tdSelectRectangle);
    const QPoint inside = at(40, 40);
    QCursor::setPos(doc->canvas()->mapToGlobal(inside));
    hover(inside);
    EXPECT_TRUE(showsCursor(9)) << "the drag cursor over the selection";
    struct Row {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int cursor;
    };
    for (const Row r : {Row{Qt::Key_Shift, Qt::ShiftModifier, 6}, Row{Qt::Key_Alt, Qt::AltModifier, 7}}) {
        SCOPED_TRACE(r.cursor);
        hold(r.key, r.mods);
        EXPECT_TRUE(showsCursor(r.cursor));
        letGo(r.key);
        EXPECT_TRUE(showsCursor(9)) << "the release keeps the drag cursor";
    }

    tool().selectToolDetail(tdMagicWand);
    hover(inside);
    EXPECT_TRUE(showsCursor(22));
    hold(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(showsCursor(23)) << "the wand adds";
    letGo(Qt::Key_Shift);
    EXPECT_TRUE(showsCursor(22));

    // A free transform of the selection: Ctrl over its right-edge marker.
    pick("ActSelTrans");
    ASSERT_TRUE(doc->paper()->FFreeTransformer);
    const QPoint marker = at(79.5f, 40);
    QCursor::setPos(doc->canvas()->mapToGlobal(marker));
    hover(marker);
    EXPECT_TRUE(showsCursor(40));
    hold(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(showsCursor(53));
    letGo(Qt::Key_Control);
    EXPECT_TRUE(showsCursor(40));
    type(Qt::Key_Escape);
}

// The key that carries "+" zooms in and the one that carries "-" zooms out,
// on a US layout ("=" unshifted, "+" shifted) as on a Japanese one (";"
// unshifted and "+" shifted; "-" unshifted and "=" shifted); the keypad's
// plus and minus as well.
TEST_F(MainWindowTest, ZoomKeysFollowTheKeysFacesOnAnyLayout)
{
    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool in;
    } rows[] = {
        {"US =", Qt::Key_Equal, Qt::ControlModifier, true},
        {"US +", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, true},
        {"US -", Qt::Key_Minus, Qt::ControlModifier, false},
        {"JP ;", Qt::Key_Semicolon, Qt::ControlModifier, true},
        {"JP =", Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"keypad +", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, true},
        {"keypad -", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        doc->changeZoom(1, 1, false);
        type(r.key, r.mods);
        if (r.in)
            EXPECT_GT(doc->zoom(), 1.0f);
        else
            EXPECT_LT(doc->zoom(), 1.0f);
    }
}

// In a mirrored view (and a turned one) the zoom tool keeps the clicked
// canvas point under the pointer, as in a plain view.
TEST_F(MainWindowTest, TheZoomToolKeepsTheClickedPointInAMirroredView)
{
    tool().selectToolDetail(tdZoom);
    ASSERT_EQ(doc->currentSubKind(), tskZoomIn);
    const QPoint c = at(150, 40);
    for (const char* view : {"plain", "mirrored", "turned"}) {
        SCOPED_TRACE(view);
        if (std::string(view) == "mirrored") pick("ActViewFlipHor");
        if (std::string(view) == "turned") doc->dispatchRotate(-30.0f, true);
        const TPoint before = canvasAt(c);
        const float z = doc->zoom();
        click(c);
        ASSERT_GT(doc->zoom(), z);
        const TPoint after = canvasAt(c);
        EXPECT_NEAR(after.x, before.x, 1);
        EXPECT_NEAR(after.y, before.y, 1);
    }
}

// Pausing a replay, by Enter, the main menu or the panel's button, and a
// replay opened paused, show on the palette: its option view reads
// "イベント - 一時停止" with the play glyph, and "イベント - 再生" with the
// pause glyph when it runs.
TEST_F(MainWindowTest, TheReplaysPauseShowsOnThePalette)
{
    TPaper& p = *doc->paper();
    for (uint32_t c : {0x336699u, 0x993366u, 0x669933u, 0x123456u}) ASSERT_TRUE(p.eventFillAll(doc->flowImage(), 0, c, true, true));
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/r.le5";
    ASSERT_TRUE(m->exportEvents(*doc, file, false));
    appProfile().eventWait = 1000000;  // no step plays while the test looks

    TPlaybackPanel* panel = tool().FPlayback;
    ASSERT_TRUE(panel);
    const auto caption = [&] { return tool().FOptionView->Caption().toStdString(); };
    const std::string playing = "イベント - 再生", paused = "イベント - 一時停止";
    const auto shows = [&](bool isPaused) {
        EXPECT_EQ(caption(), isPaused ? paused : playing);
        EXPECT_EQ(panel->FBtnPlay->GlyphType(), isPaused ? zgPlay : zgPause);
    };

    ASSERT_TRUE(m->openEventFile(file, false));
    TDrawWindow* rw = qobject_cast<TDrawWindow*>(m->mdiArea()->activeSubWindow());
    ASSERT_TRUE(rw && rw->m_eventPlaying);
    TEventReplay* r = eventCmd::replayOf(rw);
    ASSERT_TRUE(r);
    shows(false);
    type(Qt::Key_Return);
    ASSERT_TRUE(r->isEventPlayPaused());
    shows(true);
    // The progress goes to the palette only: the replay's ticks leave the
    // pause's text in the hint panel.
    const QString pauseText = m->statusText(stiHint);
    QTest::qWait(400);
    EXPECT_EQ(m->statusText(stiHint), pauseText);
    pick("ActEventPause");
    ASSERT_FALSE(r->isEventPlayPaused());
    shows(false);
    panel->FBtnEventClick(panel->FBtnPlay);
    ASSERT_TRUE(r->isEventPlayPaused());
    shows(true);
    type(Qt::Key_Escape);
    shows(false);
    rw->m_eventPlaying = false;
    rw->close();

    ASSERT_TRUE(m->openEventFile(file, true));
    rw = qobject_cast<TDrawWindow*>(m->mdiArea()->activeSubWindow());
    ASSERT_TRUE(rw && rw->m_eventPlaying);
    shows(true);
    rw->m_eventPlaying = false;
}

// The text tool on its first use takes the window font's size in points,
// not 1 point (the base forms size their font in pixels); it opens on the grid crossing near the click
// while snapping; and a click in the document moves the text there.
TEST_F(MainWindowTest, TheTextWindowStartsAtTheFontsSizeAndFollowsClicks)
{
    appProfile().fontPoint = 0;
    appProfile().fontText = "Ab";
    appProfile().gridSize = {32, 32};
    pick("ActViewGrid");
    pick("ActViewSnap");
    tool().selectToolDetail(tdFillText);
    ASSERT_EQ(doc->currentSubKind(), tskFillText);
    TPoint opened{-1, -1}, moved{-1, -1};
    int32_t size = 0;
    QTimer::singleShot(0, [&] {
        TFontWindow* d = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFontWindow*>(w); f && f->isVisible()) d = f;
        ASSERT_TRUE(d);
        size = int32_t(d->NumSize.Value());
        opened = d->destination();
        // A click in the document while the window is open.
        click(at(120, 70));
        moved = d->destination();
        d->ButtonCancel->click();
    });
    click(at(33, 34));
    EXPECT_GT(size, 1);
    EXPECT_EQ(size, QFontInfo(TFontWindow(doc).font()).pointSize()) << "the window font's size in points";
    EXPECT_EQ(opened.x, 32);
    EXPECT_EQ(opened.y, 32);
    EXPECT_EQ(moved.x, 120) << "a click while the window is open moves the text, unsnapped";
    EXPECT_EQ(moved.y, 70);
}

// The end of a move of the text window refreshes the preview as a change
// of its controls does: it shows the drawing colour of that moment.
TEST_F(MainWindowTest, MovingTheTextWindowRefreshesItsPreview)
{
    appProfile().fontFace = "Noto Sans CJK JP";
    appProfile().fontPoint = 36;
    appProfile().fontText = "AB";
    appProfile().fontPreview = true;
    tool().selectToolDetail(tdFillText);
    const auto reds = [&] {
        const QImage img = doc->canvas()->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return n;
    };
    int before = -1, after = -1;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFontWindow*>(w); d && d->isVisible()) {
                QTest::qWait(2 * TFontWindow::kSizeMoveRestMs);
                m->GetStroke()->SetDrawColor(0xFF0000);
                before = reds();
                d->move(d->pos() + QPoint(40, 10));
                QTest::qWait(2 * TFontWindow::kSizeMoveRestMs);
                after = reds();
                d->ButtonCancel->click();
            }
    });
    click(at(20, 60));
    EXPECT_EQ(before, 0) << "the preview still shows the colour it was drawn in";
    EXPECT_GT(after, 20) << "and after the move the new one";
}

// At 400 % the first screen pixel of a selected pixel is over the
// selection: a press there with the selection tool drags the selection.
TEST_F(MainWindowTest, AZoomedPressOnASelectedPixelsEdgeDragsTheSelection)
{
    TPaper& p = *doc->paper();
    ASSERT_TRUE(p.eventSelectRect(doc->flowImage(), 0, sFPos{20, 20}, sFPos{29, 29}, matNew, true));
    tool().selectToolDetail(tdSelectRectangle);
    doc->changeZoom(4, 1, false);
    sFPos edge{20.05f, 24.5f};
    doc->paper()->convToViewPos(edge);
    const QPoint first(int(std::floor(edge.x)), int(std::floor(edge.y)));
    ASSERT_EQ(canvasAt(first).x, 20);
    QCursor::setPos(doc->canvas()->mapToGlobal(first));
    dragFromTo(first, first + QPoint(20, 0));
    EXPECT_EQ(maskAt(doc, 20, 24), 0);
    EXPECT_EQ(maskAt(doc, 25, 24), 255);
    EXPECT_EQ(maskAt(doc, 34, 24), 255);
}

// A command's key asks the command's rule as it arrives, before any refresh
// of the states (the menus, the timer): Ctrl+Z straight after the first
// stroke undoes it, Ctrl+D straight after a selection drag drops it; so does
// a pop-up of the palette that shows the commands.
TEST_F(MainWindowTest, AKeyAsksItsCommandsRuleAsItArrives)
{
    tool().selectToolDetail(tdPencil5);
    dragFromTo(at(20, 20), at(80, 60));
    ASSERT_FALSE(painted(doc).isEmpty());
    type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(painted(doc).isEmpty()) << "the stroke was not undone";

    tool().selectToolDetail(tdSelectRectangle);
    dragFromTo(at(20, 20), at(80, 60));
    ASSERT_EQ(maskAt(doc, 40, 40), 255);
    type(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(maskAt(doc, 40, 40), 0) << "the selection was not dropped";

    // The palette's mask pop-up shares the commands: they stand as it opens.
    dragFromTo(at(30, 30), at(70, 50));
    tool().PopMask->popup(QPoint(0, 0));
    EXPECT_TRUE(act("ActMaskDup")->isEnabled()) << "the mask pop-up";
    tool().PopMask->hide();
}

// A change of the paper's size undone or redone by its key shows at once
// as a full refresh of the window shows it (a rotation keeps the window's
// size).
TEST_F(MainWindowTest, AnUndoneCanvasChangeShowsAtOnce)
{
    tool().selectToolDetail(tdFillRectangle);
    dragFromTo(at(20, 20), at(60, 50));
    struct SChange {
        const char* name;
        std::function<void()> run;
        bool refit;
    };
    const std::vector<SChange> changes = {
        {"size",
         [&] {
             drawCmds::resizePaper(*doc, [](SImageSizeValue& v) {
                 v.width = 300;
                 return true;
             });
         },
         true},
        {"resolution",
         [&] {
             drawCmds::changeReso(*doc, [](SResolutionValue& v) {
                 v.width = 100;
                 v.height = 75;
                 return true;
             });
         },
         true},
        {"rotation", [&] { pick("ActImgRot90"); }, false},
        {"crop",
         [&] {
             ASSERT_TRUE(doc->paper()->eventSelectRect(doc->flowImage(), 0, sFPos{10, 10}, sFPos{129, 89}, matNew,
                                                       true));
             pick("ActImgTrim");
         },
         true},
    };
    const auto size = [&] { return QSize(doc->paper()->getPaperSize().x, doc->paper()->getPaperSize().y); };
    for (const auto& [name, change, refit] : changes) {
        const QSize before = size();
        change();
        const QSize after = size();
        ASSERT_NE(after, before) << name;
        for (const Qt::Key key : {Qt::Key_Z, Qt::Key_Y}) {
            SCOPED_TRACE(std::string(name) + (key == Qt::Key_Z ? " undone" : " redone"));
            type(key, Qt::ControlModifier);
            ASSERT_EQ(size(), key == Qt::Key_Z ? before : after);
            const QImage shown = doc->canvas()->grab().toImage();
            drawCmds::refreshAfterEvent(*doc, refit, true, true);
            QApplication::processEvents();
            EXPECT_EQ(shown, doc->canvas()->grab().toImage());
        }
        type(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(size(), before) << name;
    }
}

// A crop, by the crop tool or by the menu, shows the new size in the status
// bar at once, not at the main window's next timer tick.
TEST_F(MainWindowTest, ACropShowsTheNewSizeAtOnce)
{
    m->Timer1->setInterval(1 << 30);
    m->Timer1->start();
    const struct {
        const char* name;
        std::function<void()> crop;
    } crops[] = {
        {"crop tool",
         [&] {
             tool().selectToolDetail(tdTrim);
             dragFromTo(at(10, 10), at(120, 90));
         }},
        {"menu",
         [&] {
             tool().selectToolDetail(tdSelectRectangle);
             dragFromTo(at(5, 5), at(45, 35));
             pick("ActImgTrim");
         }},
    };
    for (const auto& c : crops) {
        SCOPED_TRACE(c.name);
        const sSize before = doc->paper()->getPaperSize();
        c.crop();
        const sSize ps = doc->paper()->getPaperSize();
        ASSERT_TRUE(ps.x != before.x || ps.y != before.y);
        EXPECT_EQ(m->statusText(stiReso).toStdString(), mainStatus::resoText(ps.x, ps.y));
    }
}

// At a reduced zoom a layer move undone or redone by its key shows at once
// as a full refresh of the window shows it, dragged or moved by the keys.
TEST_F(MainWindowTest, AnUndoneLayerMoveShowsAtOnceAtAReducedZoom)
{
    type(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    TPaper& p = *doc->paper();
    ASSERT_EQ(p.ActiveLayer(), 1);
    ASSERT_TRUE(p.eventFillRect(doc->flowImage(), 1, sFPos{40, 30}, sFPos{99, 79}, true, true));
    type(Qt::Key_F6);
    ASSERT_NEAR(doc->zoom(), 2.0f / 3.0f, 0.01f);
    tool().selectToolDetail(tdLayerMove);
    QApplication::processEvents();
    const auto shown = [&] { return doc->canvas()->grab().toImage(); };
    const auto redrawn = [&] {
        drawCmds::refreshAfterEvent(*doc, false, true, true);
        QApplication::processEvents();
        return shown();
    };
    const struct {
        const char* name;
        std::function<void()> move;
    } moves[] = {
        {"drag", [&] { dragFromTo(at(50, 40), at(110, 70)); }},
        {"keys",
         [&] {
             keys->down = {VK_SHIFT};
             for (int i = 0; i < 6; ++i) type(Qt::Key_Right);
             keys->down.clear();
             type(Qt::Key_Return);
         }},
    };
    for (const auto& mv : moves) {
        SCOPED_TRACE(mv.name);
        const QImage still = shown();
        mv.move();
        const QImage moved = redrawn();
        ASSERT_NE(moved, still);
        type(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(shown(), still) << "undone";
        type(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(shown(), moved) << "redone";
        type(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(redrawn(), still);
    }
}

}  // namespace

// A foreground typed into the colour edits reaches the gradients that use
// the foreground: the gradient tool's drag paints from it, and the palette's
// use-gradient list shows it.
TEST_F(MainWindowTest, TheGradientToolPaintsFromTheForegroundTypedInTheColourEdits)
{
    TColorPanel* panel = tool().FColorPanel;
    ASSERT_TRUE(panel && tool().FChkGrad);
    ASSERT_EQ(panel->FToolCell->ActivePart(), tccForegroundColor);
    // A gradient from the foreground to the background, the one in use.
    auto g = std::make_unique<CGradObj>();
    sRGBA fore{}, back{};
    fore.A = 0;  // the slot tags: 0 the foreground, 1 the background
    back.A = 1;
    g->crsg->setColor(0, fore, 0x10000, 255);
    g->crsg->setColor(1, back, 0x10000, 255);
    g->crsg->refresh();
    const int32_t fb = tool().FGradMngr->appendGrad(std::move(g));
    ASSERT_GE(fb, 0);
    tool().FChkGrad->SelectItem(fb, true);

    // Red in the edits' space: R G B, H S V or H S L.
    const QString third = panel->LblCol[2]->text();
    const char* red[3] = {"255", "0", "0"};
    if (third == "V") red[0] = "0", red[1] = "100", red[2] = "100";
    if (third == "L") red[0] = "0", red[1] = "100", red[2] = "50";
    for (int i = 0; i < 3; ++i) {
        TNumEdit* e = panel->EdtCol[size_t(i)];
        QApplication::setActiveWindow(e->window());
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, QString::fromLatin1(red[i]));
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents();
    }
    QApplication::processEvents();
    ASSERT_EQ(appProfile().colorFG.all & 0xFFFFFFu, 0xFF0000u);

    const auto reddish = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    const QImage list = tool().FChkGrad->grab().toImage();
    bool shown = false;
    for (int y = 0; y < list.height() && !shown; ++y)
        for (int x = 0; x < list.width() && !shown; ++x) shown = reddish(list.pixel(x, y));
    EXPECT_TRUE(shown) << "the use-gradient list shows no red";

    tool().selectToolDetail(tdGradient);
    doc->canvas()->setFocus();
    dragFromTo(at(10, 75), at(190, 75));
    const uint32_t start = layerPixel(5, 75), end = layerPixel(195, 75);
    EXPECT_TRUE(reddish(QRgb(start))) << std::hex << start;
    EXPECT_EQ(end, 0xFFFFFFu);
}
