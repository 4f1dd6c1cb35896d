// The palette's colour panel: a colour chosen in it is the colour the next
// stroke paints with, the stroke's event carries it (the replay paints the
// same), the edits follow the sampler's space, and the sampler kinds keep
// their spaces.
#include <QDir>
#include <QToolButton>

#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "controls/color_cell.h"
#include "controls/color_pickers.h"
#include "document/layer_data.h"
#include "platform/virtual_keys.h"
#include "tests/toolpalette/panel_fixture.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/palette_profile.h"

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
