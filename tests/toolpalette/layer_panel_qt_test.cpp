// The palette's layer and mask panels driven by real mouse and key events:
// each change lands on the paper as recorded events, undoes, and the stream
// replays to the same document; thumbnails follow strokes; the opacity
// edit records one event however many previews it showed.
#include <QDir>
#include <QMenu>
#include <QPaintEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "brush/mode_tables.h"
#include "controls/glyph_manager.h"
#include "controls/item_pickers.h"
#include "controls/layer_list_view.h"
#include "controls/mask_list_view.h"
#include "controls/num_controls.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "platform/fakes.h"
#include "platform/virtual_keys.h"
#include "shell/app_profile.h"
#include "tests/support/raster_fixtures.h"
#include "tests/toolpalette/panel_fixture.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/layer_panel.h"
#include "toolpalette/mask_panel.h"

namespace {

using paneltest::PanelTest;
using paneltest::units;

// The point at x (control coordinates) in the middle of item i's row.
QPoint rowPoint(TzBListView* l, int32_t i, int32_t x)
{
    // GetItemRect gives the row in the list's content coordinates. Adding FInnerRect.top turns the
    // row's vertical middle into a control coordinate, while x is passed through unchanged.
    TRectL r;
    l->GetItemRect(i, r);
    return QPoint(x, l->FInnerRect.top + (r.top + r.bottom) / 2);
}

void saveShot(QWidget* w, const char* name)
{
    // mkpath works relative to the working directory and succeeds when the folder already exists,
    // so repeated runs simply overwrite the image.
    QDir().mkpath(QStringLiteral("screenshots"));
    w->grab().save(QStringLiteral("screenshots/") + QLatin1String(name));
}

class LayerPanel : public PanelTest {
protected:
    // Opens a bound document through the fixture and shows the layer view at 240 x 330 before
    // caching the panel and its list; the tests below count on the three layers laid out at that
    // size.
    TDrawWindow* bind()
    {
        TDrawWindow* w = openBound();
        showView(pvLayer, 240, 330);
        panel = tool->FLayerPanel;
        list = panel->FLstLyr;
        return w;
    }
    // Bound, with the panel's clock held in now.
    TDrawWindow* bindTimed()
    {
        TDrawWindow* w = bind();
        // The panel's clock now reads now, so a test moves time by adding to now and calls
        // TimerLyrDensTimer itself instead of waiting for a real timer.
        if (w) panel->Clock = [this] { return now; };
        return w;
    }
    // Joins the titles from index 0, the bottom, upward, each followed by ';', so one string
    // compares the whole stack order; layers A, B and C give "A;B;C;".
    std::string titles(TDrawWindow* w)
    {
        std::string s;
        for (int32_t i = 0; i < w->paper()->getLayerCount(); ++i) s += w->paper()->getLayerData(i)->title + ";";
        return s;
    }
    TLayerPanel* panel = nullptr;
    TLayerListView* list = nullptr;
    uint32_t now = 1000;
};

TEST_F(LayerPanel, ShowsTheStackTopFirstAndSelectsByClick)
{
    TDrawWindow* w = bind();
    ASSERT_TRUE(w);
    TPaper* p = w->paper();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(p->ActiveLayer(), 2);
    // The top row is the top layer.
    EXPECT_EQ(list->GetItemIndexAt(60, rowPoint(list, 2, 60).y()), 2);
    // Index 2's row lies above index 0's, so y grows toward the bottom layer.
    EXPECT_LT(rowPoint(list, 2, 60).y(), rowPoint(list, 0, 60).y());
    const int32_t before = units(w);
    // x = 120 lies past the eye column at x = 8, so this click selects the row and does not toggle
    // its visibility.
    click(list, rowPoint(list, 0, 120));
    EXPECT_EQ(p->ActiveLayer(), 0);
    // The active layer is the document's state, not an event: each event
    // carries its own layer.
    EXPECT_EQ(units(w), before);
    // With three layers left, both the delete and the new buttons stay enabled after the
    // selection.
    EXPECT_TRUE(panel->FBtnLyrDel->isEnabled());
    EXPECT_TRUE(panel->FBtnLyrNew->isEnabled());
    // While the window refuses edits (a modal loop) a click selects nothing.
    host.modal = true;
    click(list, rowPoint(list, 2, 120));
    EXPECT_EQ(p->ActiveLayer(), 0);
    // Modal is cleared so later steps and the fixture's teardown meet a window that accepts edits
    // again.
    host.modal = false;
}

TEST_F(LayerPanel, EyeHidesAndAltEyeShowsOnlyOne)
{
    TDrawWindow* w = bind();
    ASSERT_TRUE(w);
    TPaper* p = w->paper();
    const int32_t before = units(w);
    // x = 8 falls on the row's eye: one click records one event and leaves layer 2 active.
    click(list, rowPoint(list, 1, 8));
    EXPECT_FALSE(p->getLayerData(1)->visible);
    EXPECT_EQ(p->ActiveLayer(), 2) << "the eye does not select";
    EXPECT_EQ(units(w), before + 1);
    // Undo and Redo flip only layer 1's visibility, so the event names layer 1 and not the active
    // layer.
    ASSERT_TRUE(w->Undo());
    EXPECT_TRUE(p->getLayerData(1)->visible);
    ASSERT_TRUE(w->Redo());
    EXPECT_FALSE(p->getLayerData(1)->visible);

    // Alt on a visible layer among others: only it stays visible.
    click(list, rowPoint(list, 2, 8), Qt::AltModifier);
    // Layer 1 is already hidden from above, so the Alt click had only layer 0 left to hide for
    // layer 2 to stand alone.
    EXPECT_FALSE(p->getLayerData(0)->visible);
    EXPECT_TRUE(p->getLayerData(2)->visible);
    // Alt on the only visible one: all come back.
    click(list, rowPoint(list, 2, 8), Qt::AltModifier);
    for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(p->getLayerData(i)->visible) << i;
    // expectReplays then checks that the recorded stream, replayed, rebuilds the same document.
    expectReplays(w);
}

TEST_F(LayerPanel, DragReordersAndUndoes)
{
    TDrawWindow* w = bind();
    ASSERT_TRUE(w);
    TPaper* p = w->paper();
    // start holds the order as "bottom;middle;top;" before the drag.
    const std::string start = titles(w);
    const int32_t before = units(w);
    // The bottom layer dragged above the top one.
    const QPoint from = rowPoint(list, 0, 120);
    TRectL top;
    list->GetItemRect(2, top);
    // Two pixels below the top row's upper edge, above its middle, so the dragged layer lands
    // above the top layer and not below it.
    const QPoint to(120, list->FInnerRect.top + top.top + 2);
    mouse(list, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A short move precedes the jump to the target, as a real drag would.
    mouse(list, QEvent::MouseMove, from + QPoint(0, -10), Qt::NoButton, Qt::LeftButton);
    mouse(list, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(list, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_NE(titles(w), start);
    // start up to its first ';' is the old bottom layer's title with its separator, and that layer
    // must now sit at index 2, the top.
    EXPECT_EQ(p->getLayerData(2)->title + ";", start.substr(0, start.find(';') + 1));
    EXPECT_GT(units(w), before);
    // A reorder may record more than one unit, so undo repeats until the count is back to before
    // or Undo fails; the original order must then be restored.
    while (units(w) > before && w->Undo()) {
    }
    EXPECT_EQ(titles(w), start);
    ASSERT_TRUE(w->Redo());
    expectReplays(w);
}

TEST_F(LayerPanel, BlendModeFromTheDropDown)
{
    TDrawWindow* w = bind();
    ASSERT_TRUE(w);
    TPaper* p = w->paper();
    const int32_t before = units(w);
    // The pop-up lists the modes in their five families; Multiply is picked.
    std::vector<int> separatorsBefore;
    // menuRunner runs the pop-up in place of the real menu: it walks the actions, notes for each
    // separator how many modes came before it, and triggers the action whose position among the
    // modes equals bmMultiple.
    itemPickers::menuRunner = [&](QMenu& m) {
        int modes = 0;
        for (QAction* a : m.actions()) {
            if (a->isSeparator()) separatorsBefore.push_back(modes);
            else if (modes++ == bmMultiple) a->trigger();
        }
    };
    click(panel->FDrpLyrMode, QPoint(panel->FDrpLyrMode->width() - 6, 10));
    // Cleared at once, so nothing after this click reaches the hook.
    itemPickers::menuRunner = nullptr;
    // The separators fall at bmLighten, bmDarken, bmOverlay, bmDifference and bmHue, so each
    // family after the first starts at that enum value and the menu lists the modes in enum order.
    EXPECT_EQ(separatorsBefore, (std::vector<int>{bmLighten, bmDarken, bmOverlay, bmDifference, bmHue}));
    // The pick is stored as a layer mode, converted through blendModeToLayerMode.
    EXPECT_EQ(p->getActiveLayerData()->mode, modedef2::blendModeToLayerMode(bmMultiple));
    EXPECT_EQ(units(w), before + 1);
    ASSERT_TRUE(w->Undo());
    EXPECT_EQ(p->getActiveLayerData()->mode, LM_STD);
    EXPECT_EQ(panel->FDrpLyrMode->BlendMode(), bmStandard) << "the panel follows the undo";
    EXPECT_EQ(units(w), before) << "showing the undone mode records nothing";
    ASSERT_TRUE(w->Redo());
    expectReplays(w);
}

TEST_F(LayerPanel, OpacityDragRecordsOneEvent)
{
    TDrawWindow* w = bindTimed();
    ASSERT_TRUE(w);
    TPaper* p = w->paper();
    const int32_t before = units(w);
    TNumLabelEditPopup* e = panel->EdtLyrDens;
    // OnPopupOpen starts the edit session: values set until OnPopupClose are at most previews.
    e->OnPopupOpen(e);
    // Each new value comes 100 ms after the last tick, so it never counts as rested and the layer
    // keeps full alpha, 255.
    for (float v : {90.0f, 70.0f, 40.0f}) {
        panel->NumLyrDens.SetValue(v);
        now += 100;
        panel->TimerLyrDensTimer(nullptr);
        EXPECT_EQ(p->getActiveLayerData()->trans, 255) << "a moving value is not previewed";
    }
    // After 500 ms with no change the value counts as rested: 40 % is applied as alpha 102 (40 *
    // 255 / 100 = 102), and the timer stops.
    now += 500;
    panel->TimerLyrDensTimer(nullptr);
    EXPECT_EQ(p->getActiveLayerData()->trans, 102) << "previewed once it rested";
    EXPECT_FALSE(panel->TimerLyrDens->isActive());
    EXPECT_EQ(units(w), before) << "a preview records nothing";
    // Closing records one event for the final 40 %, however many previews came before.
    e->OnPopupClose(e);
    EXPECT_EQ(p->getActiveLayerData()->trans, 102);
    EXPECT_EQ(units(w), before + 1);
    ASSERT_TRUE(w->Undo());
    EXPECT_EQ(p->getActiveLayerData()->trans, 255);
    ASSERT_TRUE(w->Redo());
    EXPECT_EQ(p->getActiveLayerData()->trans, 102);
    expectReplays(w);

    // Released where it started: nothing recorded.
    const int32_t mid = units(w);
    // Here 20 % is previewed after a 600 ms rest, then the value goes back to 40 % before closing.
    // Since the closing value equals the opening one, nothing is recorded and alpha is 102 again.
    e->OnPopupOpen(e);
    panel->NumLyrDens.SetValue(20);
    now += 600;
    panel->TimerLyrDensTimer(nullptr);
    panel->NumLyrDens.SetValue(40);
    e->OnPopupClose(e);
    EXPECT_EQ(units(w), mid);
    EXPECT_EQ(p->getActiveLayerData()->trans, 102);
}

TEST_F(LayerPanel, OpacityLabelDragRecordsOneEvent)
{
    TDrawWindow* w = bindTimed();
    ASSERT_TRUE(w);
    TPaper* p = w->paper();
    const int32_t before = units(w);
    TzBGlyphLabel* l = panel->FLblLyrDens;
    // The label drag depends on the profile's EnbLblDrag, so it is switched on here and the old
    // value is put back after the release.
    const bool wasDrag = appProfile().EnbLblDrag;
    appProfile().EnbLblDrag = true;
    // 100 px of drag are the whole range: 60 px to the left is 40 %.
    mouse(l, QEvent::MouseButtonPress, QPoint(8, 8), Qt::LeftButton, Qt::LeftButton);
    // Moves to dx = -20, -40 and -60, each 100 ms apart, walk the value through 80, 60 and 40 with
    // no rest long enough to preview.
    for (int dx = -20; dx >= -60; dx -= 20) {
        mouse(l, QEvent::MouseMove, QPoint(8 + dx, 8), Qt::NoButton, Qt::LeftButton);
        now += 100;
        panel->TimerLyrDensTimer(nullptr);
    }
    EXPECT_NEAR(panel->NumLyrDens.Value(), 40, 1e-3);
    EXPECT_EQ(p->getActiveLayerData()->trans, 255) << "still moving: no preview";
    now += 500;
    panel->TimerLyrDensTimer(nullptr);
    EXPECT_EQ(p->getActiveLayerData()->trans, 102);
    EXPECT_EQ(units(w), before);
    // Released at 8 - 60 = -52, where the last move ended, so the value stays 40 and exactly one
    // event is recorded.
    mouse(l, QEvent::MouseButtonRelease, QPoint(-52, 8), Qt::LeftButton, Qt::NoButton);
    appProfile().EnbLblDrag = wasDrag;
    EXPECT_EQ(units(w), before + 1);
    // The density-update flag is cleared once the drag has ended.
    EXPECT_FALSE(tool->FPalStat.test(psLayerDensityUpdate));
    ASSERT_TRUE(w->Undo());
    EXPECT_EQ(p->getActiveLayerData()->trans, 255);
    ASSERT_TRUE(w->Redo());
    expectReplays(w);
}

TEST(LayerPanelUnits, PercentAndLayerAlpha)
{
    // Percent maps onto 0..255 with rounding and clamping: 50 % is 127.5 and gives 128, 40 % gives
    // 102, and 130 % and -5 % clamp to 255 and 0.
    EXPECT_EQ(layerPanel::percentToLayerAlpha(50), 128);
    EXPECT_EQ(layerPanel::percentToLayerAlpha(40), 102);
    EXPECT_EQ(layerPanel::percentToLayerAlpha(100), 255);
    EXPECT_EQ(layerPanel::percentToLayerAlpha(130), 255);
    EXPECT_EQ(layerPanel::percentToLayerAlpha(-5), 0);
    // The way back rounds as well: 128 is 50.2 and gives 50, and 1 is 0.4 and gives 0.
    EXPECT_EQ(layerPanel::layerAlphaToPercent(128), 50);
    EXPECT_EQ(layerPanel::layerAlphaToPercent(1), 0);
    EXPECT_EQ(layerPanel::layerAlphaToPercent(255), 100);
}

// Names are changed in the layer's properties, never in place: a click on
// the selected layer's name, typing, Esc and a click on another layer leave
// the name as it was, and no line editor opens (nor on a double click).
TEST_F(LayerPanel, ANameIsNeverEditedInPlace)
{
    TDrawWindow* w = bind();
    ASSERT_TRUE(w);
    TPaper* p = w->paper();
    const int32_t before = units(w);
    const std::string old = p->getLayerData(2)->title;
    ASSERT_EQ(list->GetSelectIndex(), 2);
    const QPoint at = rowPoint(list, 2, 120);
    TRectL text;
    list->GetItemTextRect(2, text);
    // The click point must lie at or right of the name's text rectangle, both measured from the
    // inner rect's left, or the test would not be clicking on the name.
    ASSERT_GE(at.x() - list->FInnerRect.left, text.left) << "on the name";
    click(list, at);
    EXPECT_FALSE(list->findChild<QLineEdit*>()) << "a click opens no editor";
    // Keys go to whatever took focus after the click, falling back on the list, so an editor
    // opened anywhere would receive them.
    QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : list;
    QTest::keyClicks(keys, QStringLiteral("x"));
    QTest::keyClick(keys, Qt::Key_Escape);
    click(list, rowPoint(list, 0, 120));
    EXPECT_EQ(p->getLayerData(2)->title, old);
    // A double click on another row must not open an editor either, and none of these steps
    // records an event.
    mouse(list, QEvent::MouseButtonDblClick, rowPoint(list, 0, 120), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(list->findChild<QLineEdit*>()) << "nor a double click";
    EXPECT_EQ(units(w), before);
}

// Gathers the region of every paint event a widget gets.
class PaintSpy : public QObject {
public:
    // The spy filters w's events from construction on, so it must exist before the paint it is
    // meant to see.
    explicit PaintSpy(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        // Returning false lets the widget paint as usual; the spy only watches.
        return false;
    }
    // The union of every region painted since the spy was installed.
    QRegion painted;
};

TEST_F(LayerPanel, ThumbnailFollowsAStrokeInItsRowAlone)
{
    TDrawWindow* w = bind();
    ASSERT_TRUE(w);
    CLayerData* ld = w->paper()->getActiveLayerData();
    const int32_t active = w->paper()->ActiveLayer();
    ASSERT_TRUE(ld->previewTC);
    // The active layer's thumbnail width equals the list's GetPreviewSize.
    EXPECT_EQ(ld->previewTC->m_dwWidth, list->GetPreviewSize()) << "the list sizes the thumbnails";
    const std::vector<uint32_t> blank = testsupport::pixelsOf(*ld->previewTC);
    // m_dx and m_dy offset the paper within the window, so stroke points are given from the
    // paper's origin.
    const QPoint o(w->paper()->m_dx, w->paper()->m_dy);
    press(w, o + QPoint(10, 10));
    for (int i = 1; i <= 10; ++i) move(w, o + QPoint(10 + 10 * i, 10 + 7 * i));
    // Updates pending from the moves are flushed before the list's image is copied, so the
    // comparisons below see only what the release changed.
    QApplication::processEvents();
    const std::vector<TColor32> before(list->FImage.FImage,
                                       list->FImage.FImage + list->FImage.FWidth * list->FImage.FHeight);
    // Installed after that copy, so only paints that follow the release are gathered.
    PaintSpy spy(list);
    release(w, o + QPoint(110, 80));
    QApplication::processEvents();
    const std::vector<uint32_t> after = testsupport::pixelsOf(*ld->previewTC);
    EXPECT_NE(after, blank);
    // The same as the whole layer shrunk afresh.
    TMTC fresh;
    // fresh gets the thumbnail's size and is filled by shrinking the layer's viewed area, viewPos
    // and viewSize, in one pass; the updated thumbnail must match it pixel for pixel.
    ASSERT_TRUE(fresh.Resize(ld->previewTC->m_dwWidth, ld->previewTC->m_dwHeight));
    ld->imageTC->FilterSmallenPart(&fresh, 0, 0, fresh.m_dwWidth, fresh.m_dwHeight, ld->viewPos.x, ld->viewPos.y,
                                   ld->viewSize.x, ld->viewSize.y);
    EXPECT_EQ(after, testsupport::pixelsOf(fresh));
    // Only the stroke layer's row changed and was repainted.
    TRectL r;
    list->GetItemRect(active, r);
    // cell is the active row in control coordinates, the rectangle the repaint must stay inside.
    const QRect cell(list->FInnerRect.left + r.left, list->FInnerRect.top + r.top, r.right - r.left,
                     r.bottom - r.top);
    EXPECT_FALSE(spy.painted.isEmpty());
    EXPECT_EQ(spy.painted.subtracted(cell), QRegion()) << "painted beyond the row: " << spy.painted.boundingRect().height();
    // The list's image is Ratio() times the control's scale, so row r covers image lines r.top * k
    // up to r.bottom * k.
    const int k = list->Ratio(), iw = list->FImage.FWidth;
    int changedInRow = 0;
    for (int y = 0; y < list->FImage.FHeight; ++y) {
        const bool inRow = y >= r.top * k && y < r.bottom * k;
        // Each image line is compared with the copy taken before the release, and every line
        // outside the row must be unchanged.
        const bool same = std::equal(before.begin() + y * iw, before.begin() + (y + 1) * iw, list->FImage.Seek(0, y));
        if (inRow) changedInRow += same ? 0 : 1;
        else ASSERT_TRUE(same) << "image line " << y << " outside the row";
    }
    EXPECT_GT(changedInRow, 0);
    // The row shows the stroke: a thumbnail pixel it darkened is on screen.
    const QImage shot = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Scans the first 80 pixels of the row on the grabbed picture for any pixel with a grey level
    // under 40.
    bool dark = false;
    for (int y = cell.top(); y <= cell.bottom() && !dark; ++y)
        for (int x = 0; x < 80 && !dark; ++x) dark = qGray(shot.pixel(x, y)) < 40;
    EXPECT_TRUE(dark);
    // And the list holds exactly what a whole redraw makes.
    const std::vector<TColor32> shown(list->FImage.FImage, list->FImage.FImage + iw * list->FImage.FHeight);
    // DrawItems redraws every row; the image must stay the same, so the partial update left
    // nothing stale.
    list->DrawItems();
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), list->FImage.FImage));
}

TEST_F(LayerPanel, DeleteButtonAsksAndAltSkipsTheQuestion)
{
    TDrawWindow* w = bind();
    ASSERT_TRUE(w);
    // The fake dialog is installed for this test's scope: a question is recorded and answered with
    // the set answer instead of being shown.
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    std::vector<std::string> ran;
    // runAction records which command the button starts and does not run it.
    tool->Host.runAction = [&](const char* name) {
        ran.push_back(name);
        return true;
    };
    boxes->answer = platform::mrNo;
    // Answered with mrNo, the question is shown once and no command runs.
    panel->FBtnLyrDel->click();
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_NE(boxes->shown[0].text.find("レイヤ"), std::string::npos);
    EXPECT_TRUE(ran.empty());
    // VK_MENU, the Alt key, is held in the fake key state during the click: no further question
    // appears and ActLyrDel runs.
    keys->down.insert(VK_MENU);
    panel->FBtnLyrDel->click();
    keys->down.erase(VK_MENU);
    EXPECT_EQ(boxes->shown.size(), 1u);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], "ActLyrDel");
}

TEST_F(LayerPanel, OneLayerCannotBeDeleted)
{
    // A document with a single layer.
    TDrawWindow* w = openBound(60, 40, 1);
    ASSERT_TRUE(w);
    showView(pvLayer, 240, 200);
    EXPECT_FALSE(tool->FLayerPanel->FBtnLyrDel->isEnabled());
    EXPECT_FALSE(tool->FLayerPanel->FLstLyr->CanDeleteItem(0));
    // Even when asked directly, the list refuses to delete the last layer, and the count stays 1.
    EXPECT_FALSE(tool->FLayerPanel->FLstLyr->DeleteItem(0, true));
    EXPECT_EQ(w->paper()->getLayerCount(), 1);
}

TEST_F(LayerPanel, NewButtonMakesALayerAndDragOnDeleteRunsTheCommand)
{
    TDrawWindow* w = bind();
    ASSERT_TRUE(w);
    const int32_t before = units(w);
    // The new layer makes four layers and one recorded event; it is the row at index 3 that the
    // drag below starts from.
    panel->FBtnLyrNew->click();
    EXPECT_EQ(w->paper()->getLayerCount(), 4);
    EXPECT_EQ(units(w), before + 1);
    std::vector<std::string> ran;
    tool->Host.runAction = [&](const char* name) {
        ran.push_back(name);
        return true;
    };
    // FBtnLyrDelDragOver accepts a drag only from the layer list, and the mask panel's new button
    // likewise refuses one from the layer list.
    EXPECT_TRUE(panel->FBtnLyrDelDragOver(list));
    EXPECT_FALSE(panel->FBtnLyrDelDragOver(tool->FMaskPanel->FLstMask)) << "a mask is no layer";
    EXPECT_FALSE(tool->FMaskPanel->FBtnMskNewDragOver(list)) << "a layer is no mask";
    // A real drag from the list onto the delete button.
    QWidget* top = panel->window();
    const QPoint from = rowPoint(list, 3, 120);
    // The button's centre is mapped into the window and then into the list, because the list keeps
    // the mouse during the drag and gets every event in its own coordinates.
    const QPoint btn = panel->FBtnLyrDel->mapTo(top, panel->FBtnLyrDel->rect().center());
    mouse(list, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The pointer goes 12 pixels down first, then straight onto the button.
    mouse(list, QEvent::MouseMove, from + QPoint(0, 12), Qt::NoButton, Qt::LeftButton);
    const QPoint inList = list->mapFrom(top, btn);
    mouse(list, QEvent::MouseMove, inList, Qt::NoButton, Qt::LeftButton);
    mouse(list, QEvent::MouseButtonRelease, inList, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], "ActLyrDel");
}

TEST_F(LayerPanel, GroupsAndClippingOnScreen)
{
    // Five layers: 4 and 3 are renamed, 3 is grouped, 1 is clipped, 2 is multiplied at about half
    // alpha (128 of 255), and a mask is protected.
    TDrawWindow* w = openBound(160, 120, 5);
    ASSERT_TRUE(w);
    TPaper* p = w->paper();
    ASSERT_TRUE(p->eventLayerName(w->flowImage(), 4, u"グループ", true));
    ASSERT_TRUE(p->eventLayerName(w->flowImage(), 3, u"影", true));
    ASSERT_TRUE(p->eventLayerGroup(w->flowImage(), 3, true, true));
    ASSERT_TRUE(p->eventLayerClipping(1, true));
    ASSERT_TRUE(p->EventLayerMode(2, LM_MUL, true));
    p->SetLayerTrans(2, 128);
    ASSERT_TRUE(p->eventLayerMaskProtected(0, 1, true));
    TCustomDockView* v = showView(pvLayer, 240, 330);
    // UpdateLayerView and DrawItems bring the list in line with these events before the checks and
    // the screenshot.
    tool->UpdateLayerView();
    tool->FLayerPanel->FLstLyr->DrawItems();
    // After the grouping, layer 3 sits at group level 1.
    EXPECT_EQ(p->getLayerData(3)->groupLevel, 1);
    EXPECT_TRUE(p->getLayerData(1)->getUnderLyrClip());
    saveShot(v, "layer_panel.png");

    // In the text type a grouped name starts 8 pixels further per level,
    // where it is drawn.
    TLayerListView* l = tool->FLayerPanel->FLstLyr;
    // Only the text display type is measured here.
    l->SetDisplayType(lvText);
    int32_t left[2] = {-1, -1};
    for (int32_t i = 0; i < l->GetItemCount(); ++i) {
        const CLayerData* ld = l->GetItemRef(i);
        TRectL r{};
        l->GetItemTextRect(i, r);
        // Clipped layers and levels above 1 are skipped; for levels 0 and 1, the last unclipped
        // layer seen gives its text's left edge.
        if (ld && !ld->getUnderLyrClip() && ld->groupLevel < 2) left[ld->groupLevel] = r.left;
    }
    ASSERT_GE(left[0], 0);
    ASSERT_GE(left[1], 0);
    // One level of grouping adds 8 pixels.
    EXPECT_EQ(left[1] - left[0], 8);
}

class MaskPanel : public PanelTest {};

TEST_F(MaskPanel, CombinesByModifierClickAndRefusesTheLastDelete)
{
    TDrawWindow* w = openBound(80, 60, 1);
    ASSERT_TRUE(w);
    TPaper* p = w->paper();
    TCustomDockView* v = showView(pvMask, 220, 200);
    TMaskListView* list = tool->FMaskPanel->FLstMask;
    // With one mask slot the delete button is off, and the list refuses to delete item 0.
    EXPECT_FALSE(tool->FMaskPanel->FBtnMskDel->isEnabled()) << "one mask";
    EXPECT_FALSE(list->CanDeleteItem(0));
    // Two masks made from layer 0 with matNew bring the list to three items.
    ASSERT_TRUE(p->eventSelectFromLayer(w->flowImage(), 0, -1, mlcMask, matNew, true));
    ASSERT_TRUE(p->eventSelectFromLayer(w->flowImage(), 0, -1, mlcMask, matNew, true));
    tool->UpdateMaskView();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_TRUE(tool->FMaskPanel->FBtnMskDel->isEnabled());
    const int32_t active = p->getActiveMaskIndex();
    // Slot 0 is the empty first slot; the two masks made from the layer hold pixels.
    const int32_t other = active == 1 ? 2 : 1;
    const int32_t before = units(w);
    // A click with Ctrl combines the other mask into the selection: one event is recorded and the
    // active mask stays.
    click(list, rowPoint(list, other, 100), Qt::ControlModifier);
    EXPECT_EQ(p->getActiveMaskIndex(), active) << "a modifier click does not select";
    EXPECT_EQ(units(w), before + 1);
    // The right button offers the combinations, never over the active mask.
    int menus = 0;
    // FChooseCombination runs in place of the right-button menu; it counts its calls and answers
    // matAdd.
    list->FChooseCombination = [&](const QPoint&) {
        ++menus;
        return int32_t(matAdd);
    };
    // Over the active mask no menu is offered. Over the other mask it is offered once, and the add
    // records a second event.
    click(list, rowPoint(list, active, 100), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(menus, 0);
    click(list, rowPoint(list, other, 100), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(units(w), before + 2);
    // A plain click selects.
    click(list, rowPoint(list, other, 100));
    EXPECT_EQ(p->getActiveMaskIndex(), other);
    saveShot(v, "mask_panel.png");
    expectReplays(w);
}

}  // namespace
