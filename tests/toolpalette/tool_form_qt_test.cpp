// The palette's tool selection: buttons, Alt cycling, menus, the pen's two
// ends, the free-transform lock and the engine-generation limits.
#include "toolpalette/tool_form.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <cstring>

#include <gtest/gtest.h>

#include "controls/color_cell.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "platform/virtual_keys.h"
#include "brush/stroke.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/app_profile.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/playback_panel.h"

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

// Under the tool buttons: the colour cell, the density edit with its "%",
// and the gradient and tone lists, each in its place.
TEST_F(ToolFormTest, TheCellTheDensityAndTheListsLieUnderTheButtons)
{
    QLabel* percent = nullptr;
    for (QLabel* l : form.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->text() == QString::fromUtf8(zbRes::loadStr(zbStr::S_TP_PERCENT))) percent = l;
    ASSERT_TRUE(form.FColorPanel && form.EdtToolDens && percent);
    const std::pair<QWidget*, QRect> places[] = {
        {form.FColorPanel->FToolCell, QRect(QPoint(9, 190), QPoint(48, 229))},
        {form.EdtToolDens, QRect(QPoint(3, 236), QPoint(39, 251))},
        {percent, QRect(QPoint(41, 238), QPoint(55, 251))},
        {form.FChkGrad, QRect(QPoint(1, 260), QPoint(54, 291))},
        {form.FChkTone, QRect(QPoint(1, 296), QPoint(54, 327))},
    };
    for (const auto& [w, r] : places) EXPECT_EQ(w->geometry(), r) << w->metaObject()->className();
}

// A replay begun while the tail is in use remembers the nib's group, and
// that group comes back when the replay ends.
TEST_F(ToolFormTest, AReplayRemembersTheNibsGroupWhileTheTailIsInUse)
{
    form.MenuClick(form.menuItemOf(tdWaterColor4));
    form.SetStylus(ssTail);
    ASSERT_EQ(form.FToolMode, tdEraser5);
    form.SetPlayMode(true);
    EXPECT_EQ(form.FLastPlayTool[0], 2);
    form.SetPlayMode(false);
    EXPECT_EQ(form.FToolMode, tdWaterColor4);
}

// What a palette hands the renderers and leaves on its stroke for a tool.
struct SHanded {
    TPaintPush push;
    uint32_t fore = 0, back = 0;
    bool tone = false, gradation = false;
};

std::vector<SHanded> handedFor(bool headless, std::initializer_list<TToolDetail> tools)
{
    TToolForm form(nullptr, headless);
    SHanded h;
    form.Host.applyPaintParam = [&h](const TPaintPush& p) { h.push = p; };
    form.SetPlayMode(false);
    std::vector<SHanded> out;
    for (TToolDetail td : tools) {
        form.selectToolDetail(td);
        form.DispatchPaintParam();
        const TStroke& s = *form.stroke();
        h.fore = s.m_drawColor;
        h.back = s.m_bgCol;
        h.tone = s.m_bUseTone;
        h.gradation = s.m_bUseGradation;
        out.push_back(h);
    }
    return out;
}

template <class T>
bool sameBytes(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A render's palette has no panels, views or edits, yet hands the renderers
// and the stroke what the full palette hands them: the brush of each engine
// and the gradient and tone checks under the buttons.
TEST(ToolFormHeadless, HandsTheStrokeWhatTheFullPaletteHands)
{
    const auto tools = {tdPencil5, tdAirBrush5, tdWaterColor5, tdEraser4, tdPencil1};
    const std::vector<SHanded> full = handedFor(false, tools), render = handedFor(true, tools);
    ASSERT_EQ(full.size(), render.size());
    for (size_t i = 0; i < full.size(); ++i) {
        SCOPED_TRACE(i);
        const TPaintPush &a = full[i].push, &b = render[i].push;
        EXPECT_EQ(a.level, b.level);
        EXPECT_TRUE(sameBytes(a.stroke, b.stroke));
        EXPECT_TRUE(sameBytes(a.pen, b.pen));
        EXPECT_TRUE(sameBytes(a.attr, b.attr));
        EXPECT_TRUE(sameBytes(a.grade, b.grade));
        EXPECT_TRUE(sameBytes(a.render, b.render));
        EXPECT_EQ(full[i].fore, render[i].fore);
        EXPECT_EQ(full[i].back, render[i].back);
        EXPECT_EQ(full[i].tone, render[i].tone);
        EXPECT_EQ(full[i].gradation, render[i].gradation);
    }

    TToolForm form(nullptr, true);
    EXPECT_EQ(form.FOptions, nullptr);
    EXPECT_EQ(form.FLayerPanel, nullptr);
    EXPECT_EQ(form.FPlayback, nullptr);
    EXPECT_EQ(form.EdtToolDens, nullptr);
    EXPECT_NE(form.FChkGrad, nullptr);
    EXPECT_NE(form.FChkTone, nullptr);
    // Without the playback panel the palette still leaves play mode when it
    // takes a window that replays nothing.
    EXPECT_TRUE(form.FIsPlay);
    form.SetWindow(nullptr);
    EXPECT_FALSE(form.FIsPlay);
}

}  // namespace
