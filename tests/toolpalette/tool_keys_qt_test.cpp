// The palette's shortcuts: letters to tool groups, digits to opacity or,
// during a replay, to its speed, brackets to pen size, and the keys it
// must leave to others.
#include "toolpalette/tool_form.h"

#include <QMenu>

#include <gtest/gtest.h>

#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "toolpalette/slider_curves.h"
#include "shell/app_profile.h"

namespace {

using platform::ssAlt;
using platform::ssCtrl;
using platform::ssShift;

struct ToolKeys : ::testing::Test {
    TToolForm form;
    ToolKeys()
    {
        appProfile().AutoFreeHand = false;
        appProfile().ToolFindNext = false;
        form.SetPlayMode(false);
    }
};

TEST_F(ToolKeys, LettersSelectTheirGroupsRememberedVariant)
{
    const struct {
        int key;
        TToolDetail tool;
    } rows[] = {
        {'S', tdEraser5},    {'D', tdWaterColor5}, {'F', tdAirBrush5},     {'G', tdBlur4},
        {'H', tdBurn4},      {'P', tdFillRectangle}, {'J', tdSeedFill},    {'K', tdSeedFill},
        {'L', tdSelectRectangle}, {'M', tdSelectRectangle}, {'W', tdMagicWand}, {'V', tdLayerMove},
        {'T', tdFillText},   {'C', tdTrim},        {'I', tdSpuit},         {'A', tdPencil5},
    };
    for (const auto& r : rows) {
        EXPECT_TRUE(form.ProcessKey(r.key, 0)) << char(r.key);
        EXPECT_EQ(form.FToolMode, r.tool) << char(r.key);
    }
    // Keys without a shortcut, and Ctrl or Alt with a letter, are left to others.
    for (auto [key, shift] : {std::pair{'B', 0u}, {'Q', 0u}, {'A', ssCtrl}, {'S', ssAlt}, {'1', ssAlt}})
        EXPECT_FALSE(form.ProcessKey(key, shift)) << char(key) << " " << shift;
    EXPECT_EQ(form.FToolMode, tdPencil5);
}

TEST_F(ToolKeys, ShiftOrTheFindNextPreferenceCyclesTheCurrentGroup)
{
    EXPECT_TRUE(form.ProcessKey('A', ssShift));
    EXPECT_EQ(form.FToolMode, tdPencil4);
    appProfile().ToolFindNext = true;
    EXPECT_TRUE(form.ProcessKey('A', 0));
    EXPECT_EQ(form.FToolMode, tdPencil1);
    // Another group is selected at its remembered variant, not cycled.
    EXPECT_TRUE(form.ProcessKey('S', 0));
    EXPECT_EQ(form.FToolMode, tdEraser5);
    // With the group's menu open the remembered variant stays.
    QMenu* pop = form.popupOfGroup(1);
    pop->popup(QPoint(0, 0));
    ASSERT_TRUE(pop->isVisible());
    EXPECT_TRUE(form.ProcessKey('S', ssShift));
    EXPECT_EQ(form.FToolMode, tdEraser5);
    pop->hide();
    appProfile().ToolFindNext = false;
}

TEST_F(ToolKeys, DigitsSetTheOpacityAndBracketsStepThePenSize)
{
    EXPECT_TRUE(form.ProcessKey('3', 0));
    EXPECT_FLOAT_EQ(form.NumToolDens.Value(), 30.0f);
    EXPECT_TRUE(form.ProcessKey('0', 0));
    EXPECT_FLOAT_EQ(form.NumToolDens.Value(), 100.0f);
    EXPECT_FALSE(form.ProcessKey('5', ssShift));
    EXPECT_FALSE(form.ProcessKey('5', ssCtrl));
    EXPECT_FLOAT_EQ(form.NumToolDens.Value(), 100.0f);

    // A step is a twentieth of the radius slider along its curve; at its
    // ends the size stays put.
    const float p0 = form.NumNibRadius.GetPosition();
    EXPECT_TRUE(form.ProcessKey(VK_OEM_6, 0));
    const float q0 = sliderCurves::nibRadiusIn(p0);
    EXPECT_NEAR(form.NumNibRadius.GetPosition(), sliderCurves::nibRadiusOut(q0 + 0.05f), 1e-4f);
    EXPECT_GT(form.NumNibRadius.GetPosition() - p0, 0.0f);
    EXPECT_TRUE(form.ProcessKey(VK_OEM_4, 0));
    EXPECT_NEAR(form.NumNibRadius.GetPosition(), p0, 1e-4f);
    for (int i = 0; i < 30; ++i) form.ProcessKey(VK_OEM_6, 0);
    EXPECT_FLOAT_EQ(form.NumNibRadius.Value(), form.NumNibRadius.ValueMax());
    // Ctrl and Alt brackets move or pick layers of a bound document: without one they do nothing, taken.
    const float v = form.NumNibRadius.Value();
    EXPECT_TRUE(form.ProcessKey(VK_OEM_6, ssCtrl));
    EXPECT_TRUE(form.ProcessKey(VK_OEM_4, ssAlt));
    EXPECT_EQ(form.NumNibRadius.Value(), v);
}

TEST_F(ToolKeys, ShiftXExchangesTheColours)
{
    CAppProfile& p = appProfile();
    form.SetForegroundColor(0x112233);
    form.SetBackgroundColor(0xAABBCC);
    EXPECT_FALSE(form.ProcessKey('X', 0));
    EXPECT_EQ(p.colorFG.all, 0xFF112233u);
    EXPECT_TRUE(form.ProcessKey('X', ssShift));
    EXPECT_EQ(p.colorFG.all, 0xFFAABBCCu);
    EXPECT_EQ(p.colorBG.all, 0xFF112233u);
}

TEST_F(ToolKeys, DuringAReplayOnlyTheSpeedDigitsAndTabAreKnown)
{
    form.SetPlayMode(true);
    const struct {
        int key;
        bool taken;
        int32_t wait;
    } rows[] = {{'0', true, 0}, {'1', true, 1}, {'2', true, 4}, {'3', true, 8}, {'4', true, 16}, {'5', true, 32}};
    for (const auto& r : rows) {
        EXPECT_EQ(form.ProcessKey(r.key, 0), r.taken) << char(r.key);
        EXPECT_EQ(appProfile().eventWait, r.wait) << char(r.key);
    }
    EXPECT_TRUE(form.ProcessKey('7', 0));
    EXPECT_EQ(appProfile().eventWait, 32) << "6 to 9 are taken without effect";
    EXPECT_FALSE(form.ProcessKey('3', ssShift));
    const TToolDetail tool = form.FToolMode;
    EXPECT_FALSE(form.ProcessKey('A', 0));
    EXPECT_EQ(form.FToolMode, tool);
}

TEST_F(ToolKeys, TabTogglesThePaletteButNotWithCtrlOrInAFreeTransform)
{
    form.show();
    EXPECT_TRUE(form.ProcessKey(VK_TAB, 0));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.ProcessKey(VK_TAB, 0));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.ProcessKey(VK_TAB, ssCtrl));

    QObject window;
    form.SetWindow(&window);
    form.Host.isFreeTransform = [] { return true; };
    EXPECT_FALSE(form.ProcessKey(VK_TAB, 0));
    EXPECT_FALSE(form.ProcessKey('S', 0));
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
