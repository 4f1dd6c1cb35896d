// The palette's tool selection: buttons, Alt cycling, menus, the pen's two
// ends, the free-transform lock and the engine-generation limits.
#include "toolpalette/tool_form.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "controls/num_controls.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "platform/virtual_keys.h"
#include "shell/app_profile.h"
#include "toolpalette/glyph_button.h"

namespace {

struct ToolFormTest : ::testing::Test {
    std::shared_ptr<platform::FakeKeyState> keys = std::make_shared<platform::FakeKeyState>();
    platform::Scoped<platform::IKeyState> scoped{keys};
    TToolForm form;
    std::vector<evBrush::ePaintLevel> levels;
    int rebuilds = 0;

    ToolFormTest()
    {
        appProfile().AutoFreeHand = false;
        form.Host.switchPaintLevel = [this](evBrush::ePaintLevel l) { levels.push_back(l); };
        form.Host.updateEventProcs = [this](bool) { ++rebuilds; };
        form.SetPlayMode(false);
    }
    void press(int group, bool alt = false)
    {
        if (alt) keys->down.insert(VK_MENU);
        form.BtnClick(form.toolGroupButton(uint8_t(group)));
        keys->down.erase(VK_MENU);
    }
};

TEST_F(ToolFormTest, LeavingReplayModeSelectsThePencil)
{
    EXPECT_FALSE(form.FIsPlay);
    EXPECT_EQ(form.FToolMode, tdPencil5);
    EXPECT_EQ(form.FToolSubMode, tskDrawLocus);
    EXPECT_TRUE(form.toolGroupButton(0)->isChecked());
    EXPECT_EQ(form.toolGroupButton(16), nullptr);
}

TEST_F(ToolFormTest, PlainPressKeepsTheToolAndAltCyclesTheVariants)
{
    press(0);
    EXPECT_EQ(form.FToolMode, tdPencil5);
    const TToolDetail pencil[] = {tdPencil4, tdPencil1, tdPencil5};
    for (TToolDetail td : pencil) {
        press(0, true);
        EXPECT_EQ(form.FToolMode, td);
    }
    // Another group first selects its remembered variant, then Alt cycles it.
    press(4);
    EXPECT_EQ(form.FToolMode, tdBlur4);
    const TToolDetail blur[] = {tdFingerTip4, tdSpread4, tdBlur1, tdFingerTip1, tdBlur4};
    for (TToolDetail td : blur) {
        press(4, true);
        EXPECT_EQ(form.FToolMode, td);
    }
    // Alt on another group's button selects that group's remembered variant.
    press(0, true);
    EXPECT_EQ(form.FToolMode, tdPencil5);
    // The pencil group remembers the variant last used in it.
    press(0, true);
    press(4);
    press(0);
    EXPECT_EQ(form.FToolMode, tdPencil4);
    EXPECT_EQ(form.toolGroupButton(0)->GlyphType(), zgPencil4);
}

TEST_F(ToolFormTest, HandGroupAltReturnsToThePosition)
{
    form.MenuClick(form.menuItemOf(tdGrabberRotation));
    EXPECT_EQ(form.FToolMode, tdGrabberRotation);
    EXPECT_EQ(form.FToolSubMode, tskGrabberRotation);
    press(14, true);
    EXPECT_EQ(form.FToolMode, tdGrabberPosition);
    press(14, true);
    EXPECT_EQ(form.FToolMode, tdGrabberPosition);
    // The menu checks the current variant only.
    form.MenuPopup(form.popupOfGroup(14));
    EXPECT_TRUE(form.menuItemOf(tdGrabberPosition)->isChecked());
    EXPECT_FALSE(form.menuItemOf(tdGrabberRotation)->isChecked());
}

TEST_F(ToolFormTest, FreeTransformAsksAndKeepsTheTool)
{
    QObject window;
    form.SetWindow(&window);
    int asked = 0;
    form.Host.isFreeTransform = [] { return true; };
    form.Host.askTransformEnd = [&] { ++asked; };
    press(8);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(form.FToolMode, tdPencil5);
    form.SetWindow(nullptr);
}

TEST_F(ToolFormTest, EngineGenerationSetsLevelAndRadiusLimits)
{
    levels.clear();
    form.MenuClick(form.menuItemOf(tdBurn4));
    EXPECT_EQ(levels.back(), evBrush::PAINT_LEVEL_zB4);
    EXPECT_EQ(form.NumNibRadius.ValueMax(), 200.0f);
    EXPECT_EQ(form.NumNibRadius.ValueCenter(), 20.0f);
    EXPECT_EQ(form.FAspMaxRadius, 200.0f);
    form.MenuClick(form.menuItemOf(tdAirBrush1));
    EXPECT_EQ(levels.back(), evBrush::PAINT_LEVEL_zB2);
    EXPECT_EQ(form.NumNibRadius.ValueMax(), 200.0f);
    EXPECT_EQ(form.FAspMaxRadius, 500.0f);
    form.MenuClick(form.menuItemOf(tdWaterColor5));
    EXPECT_EQ(levels.back(), evBrush::PAINT_LEVEL_zB5);
    EXPECT_EQ(form.NumNibRadius.ValueMax(), 500.0f);
    EXPECT_EQ(form.NumNibRadius.ValueCenter(), 50.0f);
    // A tool that does not paint leaves the level alone and disables the density edit.
    const size_t n = levels.size();
    form.MenuClick(form.menuItemOf(tdSelectEllipse));
    EXPECT_EQ(levels.size(), n);
    EXPECT_FALSE(form.EdtToolDens->isEnabled());
    EXPECT_EQ(form.FToolSubMode, tskSelectEllipse);
}

TEST_F(ToolFormTest, PaintingToolsFollowTheDrawingShapeUnlessAutoFreeHand)
{
    form.SetSubPaintMode(spmDrawLine);
    form.MenuClick(form.menuItemOf(tdEraser5));
    EXPECT_EQ(form.FToolSubMode, tskDrawLine);
    appProfile().AutoFreeHand = true;
    form.MenuClick(form.menuItemOf(tdPencil4));
    EXPECT_EQ(form.FToolSubMode, tskDrawLocus);
    EXPECT_EQ(form.FSubPaintMode, spmDrawLocus);
    appProfile().AutoFreeHand = false;
}

TEST_F(ToolFormTest, PenTailSelectsTheTailGroupAndRemembersTheNibTool)
{
    form.MenuClick(form.menuItemOf(tdWaterColor4));
    form.SetStylus(ssTail);
    EXPECT_EQ(form.FStylus, ssTail);
    EXPECT_EQ(form.FToolMode, tdEraser5);
    // Choosing another tool on the tail moves the tail's remembered group.
    form.MenuClick(form.menuItemOf(tdSeedEraser));
    form.SetStylus(ssNib);
    EXPECT_EQ(form.FToolMode, tdWaterColor4);
    EXPECT_EQ(form.FLastTools[2], tdWaterColor4);
    form.SetStylus(ssTail);
    EXPECT_EQ(form.FToolMode, tdSeedEraser);
    EXPECT_EQ(form.FLastTool[ssTail], 1);
    EXPECT_EQ(form.FLastTool[ssNib], 2);
}

}  // namespace
