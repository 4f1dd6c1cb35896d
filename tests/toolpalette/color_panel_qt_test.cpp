// The palette's colour panel: a colour chosen in it is the colour the next
// stroke paints with, the stroke's event carries it (the replay paints the
// same), the edits follow the sampler's space, and the sampler kinds keep
// their spaces.
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "controls/color_cell.h"
#include "controls/color_dialog.h"
#include "brush/swatch_item.h"
#include "controls/color_pickers.h"
#include "controls/dock_view.h"
#include "controls/preset_lists.h"
#include "document/layer_data.h"
#include "platform/virtual_keys.h"
#include "tests/toolpalette/panel_fixture.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/swatch_panel.h"
#include "toolpalette/glyph_button.h"

namespace {

using paneltest::PanelTest;

// The main window of the program: documents paint with the palette's stroke.
class ToolMain : public IMainWindow {
public:
    explicit ToolMain(TStroke* s) : stroke(s), render(s), render5(s)
    {
        SPenParam p{400, 1000, 0, 1000};
        render.changePenParam(&p);
        render5.changePenParam(&p);
    }
    TStroke* GetStroke() override { return stroke; }
    IPenRender* FpenRender() override { return &render; }
    IPenRender5* FPenRender5() override { return &render5; }
    uint8_t paintLevel() const override { return PAINT_LEVEL_zB5; }
    IToneMngr* getToneMngr() override { return nullptr; }
    IGradMngr* getGradMngr() override { return nullptr; }
    TStroke* stroke;
    CPenRender render;
    CPenRender5 render5;
};

class ColorPanel : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        toolMain = std::make_unique<ToolMain>(tool->stroke());
        paperServices::paperEnv().main = toolMain.get();
        panel = tool->FColorPanel;
    }
    void TearDown() override
    {
        paperServices::paperEnv().main = &main;
        PanelTest::TearDown();
        toolMain.reset();
    }
    std::unique_ptr<ToolMain> toolMain;
    TColorPanel* panel = nullptr;
};

TEST_F(ColorPanel, ChosenColourPaintsTheNextStrokeAndReplays)
{
    TDrawWindow* w = openBound(120, 90, 1);
    ASSERT_TRUE(w);
    showView(pvColor, 220, 260);
    panel->ColSpaceChange(cpRGB);
    // Typed into the three edits: a pure green.
    panel->NumCol[0].SetValue(0);
    panel->NumCol[1].SetValue(255);
    panel->NumCol[2].SetValue(0);
    EXPECT_EQ(tool->stroke()->m_drawColor, 0x0000FF00u);
    EXPECT_EQ(paletteProfile::get().colorFG().all, 0xFF00FF00u) << "the profile's colour is opaque";
    const QPoint o(w->paper()->m_dx, w->paper()->m_dy);
    press(w, o + QPoint(20, 40));
    for (int i = 1; i <= 8; ++i) move(w, o + QPoint(20 + 10 * i, 40));
    release(w, o + QPoint(100, 40));
    const uint32_t px = w->paper()->getLayerData(0)->imageTC->getColor(60, 40);
    EXPECT_EQ(px & 0x00FFFFFFu, 0x0000FF00u);

    // From the sampler: a red stroke below the green one.
    TColorPickerValue red = ColPicks::pickerColorFromRGB(1, 0, 0);
    panel->FColSamp->SetValue(red);
    panel->FColSamp->DoChange();
    EXPECT_EQ(tool->stroke()->m_drawColor, 0x00FF0000u);
    press(w, o + QPoint(20, 70));
    for (int i = 1; i <= 8; ++i) move(w, o + QPoint(20 + 10 * i, 70));
    release(w, o + QPoint(100, 70));
    EXPECT_EQ(w->paper()->getLayerData(0)->imageTC->getColor(60, 70) & 0x00FFFFFFu, 0x00FF0000u);
    expectReplays(w);
}

TEST_F(ColorPanel, EditsFollowTheSpace)
{
    showView(pvColor, 220, 260);
    panel->ColSpaceChange(cpRGB);
    panel->NumCol[0].SetValue(255);
    panel->NumCol[1].SetValue(0);
    panel->NumCol[2].SetValue(0);
    panel->ColSpaceChange(cpHSV);
    EXPECT_EQ(panel->NumCol[0].Value(), 0);
    EXPECT_EQ(panel->NumCol[1].Value(), 100);
    EXPECT_EQ(panel->NumCol[2].Value(), 100);
    // A hue typed past the turn wraps.
    panel->NumCol[0].SetValue(370);
    EXPECT_EQ(panel->NumCol[0].Value(), 10);
    EXPECT_EQ(tool->stroke()->m_drawColor >> 24, 0u) << "the stroke's colour has no alpha byte";
    QDir().mkpath(QStringLiteral("screenshots"));
    tool->view(pvColor)->grab().save(QStringLiteral("screenshots/color_panel.png"));
}

TEST_F(ColorPanel, SamplerKindsKeepTheirSpaces)
{
    showView(pvColor, 220, 260);
    EXPECT_EQ(panel->FColSamp->ColorSpace(), cpHSV);
    panel->SetColSampKind(1, nullptr);
    EXPECT_EQ(ColPicks::getPickerKind(panel->FColSamp), 1);
    EXPECT_EQ(panel->FColSamp->ColorSpace(), cpRGB);
    EXPECT_TRUE(panel->FBtnColSamp[1]->isChecked());
    panel->SetColSampKind(0, nullptr);
    EXPECT_EQ(panel->FColSamp->ColorSpace(), cpHSV) << "the area sampler's space comes back";
    // Alt+click on the shown kind's button steps the space; a plain click does not.
    panel->SetColSampKind(0, panel->FBtnColSamp[0]);
    EXPECT_EQ(panel->FColSamp->ColorSpace(), cpHSV);
    keys->down.insert(VK_MENU);
    panel->SetColSampKind(0, panel->FBtnColSamp[0]);
    keys->down.erase(VK_MENU);
    EXPECT_EQ(panel->FColSamp->ColorSpace(), cpSHV);
}

// The colour (0x00RRGGBB) of a cell's foreground or background.
TColor32 rgbOf(const TTwinColorCell* c, bool fg)
{
    TColorPickerValue v;
    if (fg) c->GetForegroundColor(v);
    else c->GetBackgroundColor(v);
    return ColPicks::pickerColorAsColor32(v, 255) & 0x00FFFFFFu;
}

TEST_F(ColorPanel, TheTwoCellsStayInStepAndTheBackgroundSquareTakesPicks)
{
    showView(pvColor, 220, 260);
    TTwinColorCell* tc = panel->FToolCell;
    ASSERT_EQ(tc->parentWidget(), tool.get()) << "the cell sits under the tool buttons";
    tool->show();
    // A click on the background square: later picks go to the background.
    click(tc, QPoint(38, 38));
    EXPECT_EQ(tc->ActivePart(), tccBackgroundColor);
    EXPECT_EQ(panel->FColorCell->ActivePart(), tccBackgroundColor);
    panel->FColSamp->SetValue(ColPicks::pickerColorFromRGB(0, 0, 1));
    panel->FColSamp->DoChange();
    EXPECT_EQ(tool->stroke()->m_bgCol, 0x000000FFu);
    EXPECT_EQ(rgbOf(panel->FColorCell, false), 0x000000FFu);
    // With the exchange rule a click on the panel cell's background swaps.
    click(panel->FColorCell, QPoint(8, 8));
    const TColor32 fg = tool->stroke()->m_drawColor;
    panel->FCellExchange = true;
    click(panel->FColorCell, QPoint(38, 38));
    EXPECT_EQ(tc->ActivePart(), tccForegroundColor);
    EXPECT_EQ(tool->stroke()->m_drawColor, 0x000000FFu);
    EXPECT_EQ(tool->stroke()->m_bgCol, fg);
    QDir().mkpath(QStringLiteral("screenshots"));
    tool->grab().save(QStringLiteral("screenshots/tool_palette_cell.png"));
}

TEST_F(ColorPanel, SamplerMenusListTheKindsSpaces)
{
    showView(pvColor, 220, 260);
    auto items = [](QMenu* m) {
        QStringList t;
        for (QAction* a : m->actions()) t << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return t;
    };
    panel->PopColSampPopup();
    EXPECT_EQ(items(panel->PopColSamp).join(' '), QStringLiteral("H/SV S/HV V/HS - H/SL S/HL L/HS - R/GB G/RB B/RG"));
    // The sliders: three spaces named by their axes, no separators.
    panel->SetColSampKind(1, nullptr);
    panel->PopColSampPopup();
    EXPECT_EQ(items(panel->PopColSamp).join(' '), QStringLiteral("HSV HSL RGB"));
    panel->PopColorPopup();
    const QStringList all = items(panel->PopColor);
    EXPECT_TRUE(all.contains(QStringLiteral("HSL(&E)"))) << all.join(' ').toStdString();
    // Picking from the panel's menu changes the space; the edits follow.
    for (QAction* a : panel->PopColor->actions())
        if (a->text() == QStringLiteral("HSL(&E)")) a->trigger();
    EXPECT_EQ(panel->FColSamp->ColorSpace(), cpHSL);
    EXPECT_EQ(panel->LblCol[2]->text(), QStringLiteral("L"));
}

TEST_F(ColorPanel, SettingsRoundTrip)
{
    TPaletteProfileStore store;
    store.ColorSampler = (3 << 16) | cpLHS;
    store.RgbPalBarFixed = false;
    store.SwatchListType = lvIconL;
    panel->LoadSettings(store);
    EXPECT_EQ(ColPicks::getPickerKind(panel->FColSamp), 3);
    EXPECT_EQ(panel->FColSamp->ColorSpace(), cpLHS);
    EXPECT_TRUE(panel->FColSamp->SliderColorChange());
    EXPECT_EQ(panel->FSwatch->FLstSwt->FType, lvIconL);
    EXPECT_GT(panel->FSwatch->FLstSwt->GetItemCount(), 0) << "the default swatches";
    EXPECT_FALSE(panel->FSwatch->FLstSwt->GetModified());
    panel->SetColSampKind(0, nullptr);
    panel->SaveSettings(store);
    EXPECT_EQ(store.ColorSampler, int32_t(cpHSV));
    EXPECT_FALSE(store.RgbPalBarFixed);
}

class SwatchPanel : public ColorPanel {
protected:
    void SetUp() override
    {
        ColorPanel::SetUp();
        colour = showView(pvColor, 220, 260);
        colour->move(0, 0);
        swatches = showView(pvSwatch, 220, 120);
        swatches->move(300, 0);
        tool->move(600, 0);
        tool->show();
        QApplication::processEvents();
        sw = panel->FSwatch;
        list = sw->FLstSwt;
        // Three known swatches first, before the palette's default set.
        int32_t at = 0;
        for (TColor32 c : {0xFF0000u, 0x00FF00u, 0x0000FFu})
            list->InsertItem(at++, makeSwatchColor(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)), true);
    }
    QPoint swatchPoint(int32_t i)
    {
        TRectL r;
        list->GetItemRect(i, r);
        return QPoint(list->FInnerRect.left + (r.left + r.right) / 2, list->FInnerRect.top + (r.top + r.bottom) / 2);
    }
    // A left-button drag from a point of one widget to a point of another.
    void drag(QWidget* from, QPoint a, QWidget* to, QPoint b)
    {
        const QPoint at = from->mapFromGlobal(to->mapToGlobal(b));
        mouse(from, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        mouse(from, QEvent::MouseMove, a + QPoint(12, 0), Qt::NoButton, Qt::LeftButton);
        mouse(from, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        mouse(from, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }
    TCustomDockView* colour = nullptr;
    TCustomDockView* swatches = nullptr;
    TSwatchPanel* sw = nullptr;
    TSwatchListView* list = nullptr;
};

TEST_F(SwatchPanel, PickAndAddSwatches)
{
    click(list, swatchPoint(1));
    EXPECT_EQ(tool->stroke()->m_drawColor, 0x0000FF00u) << "the picked swatch is the drawing colour";
    const int32_t n = list->GetItemCount();
    panel->ColSpaceChange(cpRGB);
    panel->NumCol[0].SetValue(10);
    panel->NumCol[1].SetValue(20);
    panel->NumCol[2].SetValue(30);
    click(sw->FBtnSwtNew, QPoint(10, 10));
    ASSERT_EQ(list->GetItemCount(), n + 1);
    EXPECT_EQ(list->GetItemColor(n), makeSwatchColor(10, 20, 30));
    EXPECT_EQ(tool->stroke()->m_drawColor, 0x000A141Eu) << "adding changes no colour";
    EXPECT_TRUE(list->GetModified());
    // The set is asked about at exit and written like the other preset sets.
    const TPaletteSet& set = tool->FSets[2];
    ASSERT_TRUE(set.modified && set.write);
    EXPECT_TRUE(set.modified());
    const std::string path = QDir::temp().filePath(QStringLiteral("swatch_panel_test.lpl")).toStdString();
    ASSERT_TRUE(set.write(path));
    EXPECT_FALSE(set.modified());
    EXPECT_EQ(set.lastPath(), path);
    QFile::remove(QString::fromStdString(path));
}

// A double click on a swatch opens the program's colour picker dialog on
// that colour; the colour chosen there replaces the swatch.
TEST_F(SwatchPanel, ADoubleClickEditsTheSwatchInTheColourPicker)
{
    bool opened = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* form = qobject_cast<TColorPickerForm*>(modal);
        if (!form) {
            if (modal) modal->close();
            return;
        }
        opened = true;
        EXPECT_EQ(form->EditSharp->text(), QStringLiteral("ff0000")) << "opens on the swatch";
        const QPoint centre = form->screen()->availableGeometry().center();
        EXPECT_LE((form->frameGeometry().center() - centre).manhattanLength(), 2) << "centred on the screen";
        form->EditSharp->setFocus();
        form->EditSharp->selectAll();
        QTest::keyClicks(form->EditSharp, QStringLiteral("123456"));
        QTest::mouseClick(form->ButtonOK, Qt::LeftButton);
    });
    const QPoint at = swatchPoint(0);
    click(list, at);
    QTest::mouseDClick(list, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(opened);
    EXPECT_EQ(list->GetItemColor(0), makeSwatchColor(0x12, 0x34, 0x56));
}

TEST_F(SwatchPanel, ColoursMoveByDragAndDrop)
{
    // A swatch onto the palette cell's background square sets the background.
    drag(list, swatchPoint(2), panel->FToolCell, QPoint(38, 38));
    EXPECT_EQ(tool->stroke()->m_bgCol, 0x000000FFu);
    EXPECT_EQ(rgbOf(panel->FColorCell, false), 0x000000FFu);
    // Onto the panel cell's foreground square.
    drag(list, swatchPoint(0), panel->FColorCell, QPoint(8, 8));
    EXPECT_EQ(tool->stroke()->m_drawColor, 0x00FF0000u);
    // The background dragged out of a cell onto the list's first swatch is
    // inserted there.
    const int32_t n = list->GetItemCount();
    drag(panel->FColorCell, QPoint(38, 38), list, swatchPoint(0) - QPoint(4, 0));
    ASSERT_EQ(list->GetItemCount(), n + 1);
    EXPECT_EQ(list->GetItemColor(0), makeSwatchColor(0, 0, 255));
    EXPECT_EQ(list->GetItemColor(1), makeSwatchColor(255, 0, 0));
    // A cell's colour released over the cell itself does nothing.
    drag(panel->FColorCell, QPoint(8, 8), panel->FColorCell, QPoint(40, 20));
    EXPECT_EQ(list->GetItemCount(), n + 1);
    // A swatch dropped on the new button is copied to the end, on the delete
    // button deleted; the delete button is usable only during a drag.
    EXPECT_FALSE(sw->FBtnSwtDel->isEnabled());
    drag(list, swatchPoint(1), sw->FBtnSwtNew, QPoint(10, 10));
    ASSERT_EQ(list->GetItemCount(), n + 2);
    EXPECT_EQ(list->GetItemColor(n + 1), makeSwatchColor(255, 0, 0));
    list->SelectItem(0, true);  // the copy scrolled the list to its end
    drag(list, swatchPoint(0), sw->FBtnSwtDel, QPoint(10, 10));
    ASSERT_EQ(list->GetItemCount(), n + 1);
    EXPECT_EQ(list->GetItemColor(0), makeSwatchColor(255, 0, 0));
    EXPECT_FALSE(sw->FBtnSwtDel->isEnabled());
    QDir().mkpath(QStringLiteral("screenshots"));
    QImage shot(440, 260, QImage::Format_ARGB32);
    shot.fill(Qt::white);
    {
        QPainter g(&shot);
        colour->render(&g, QPoint(0, 0));
        swatches->render(&g, QPoint(220, 0));
    }
    shot.save(QStringLiteral("screenshots/color_swatch_panels.png"));
}

TEST(ColorPanelCycles, NextSpace)
{
    EXPECT_EQ(colorPanel::nextSpace(0, cpLHS), cpRGB);
    EXPECT_EQ(colorPanel::nextSpace(1, cpHSL), cpRGB);
    EXPECT_EQ(colorPanel::nextSpace(2, cpHSV), cpHSL);
    EXPECT_EQ(colorPanel::nextSpace(2, cpHSL), cpHSV);
    EXPECT_EQ(colorPanel::nextSpace(3, cpLHS), cpSHV);
    EXPECT_EQ(colorPanel::nextSpace(2, cpRGB), cpRGB) << "outside the cycle: kept";
}

}  // namespace
