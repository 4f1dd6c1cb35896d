// The status bar's texts and panel geometry.
#include "shell/main_status.h"

#include <gtest/gtest.h>

namespace {

TEST(MainStatus, MemoryFiguresSwitchUnitsOnlyAboveEachThreshold)
{
    // Each pair sits on a threshold: a unit takes over only above 1024 of the one below, so 1024
    // stays Bytes and 1025 becomes 1.00 KB, while 1073741824 × 3 / 2 is 1.50 GB.
    const struct {
        std::uint64_t n;
        const char* text;
    } cases[] = {
        {0, "レイヤ : 0 Bytes"},
        {1024, "レイヤ : 1024 Bytes"},
        {1025, "レイヤ : 1.00 KB"},
        {1048576, "レイヤ : 1024.00 KB"},
        {1048577, "レイヤ : 1.00 MB"},
        {1073741824ull, "レイヤ : 1024.00 MB"},
        {1073741824ull * 3 / 2, "レイヤ : 1.50 GB"},
        // Beyond 32 bits the figure still reads right.
        {5ull << 32, "レイヤ : 20.00 GB"},
    };
    // The byte count follows any failure message; 5 << 32 is 21474836480 bytes, 20 GB, more than
    // 32 bits can hold.
    for (const auto& c : cases) EXPECT_EQ(mainStatus::memoryText("レイヤ", c.n), c.text) << c.n;
    EXPECT_EQ(mainStatus::memoryLabel(stAll), "使用メモリ");
    EXPECT_EQ(mainStatus::memoryLabel(stUndo), "アンドゥ");
}

TEST(MainStatus, PanelTexts)
{
    // The view angle shows negated, with the degree sign.
    EXPECT_EQ(mainStatus::rotText(90.0f), "-90.0 °");
    // Negating -45.5 gives 45.5, and 0.0 shows without a minus sign.
    EXPECT_EQ(mainStatus::rotText(-45.5f), "45.5 °");
    EXPECT_EQ(mainStatus::rotText(0.0f), "0.0 °");
    EXPECT_EQ(mainStatus::zoomText(66.6f), "66.6 %");
    EXPECT_EQ(mainStatus::resoText(640, 480), "640 × 480 px");
    EXPECT_EQ(mainStatus::tabletTypeText(0), "タブレット 1");
    EXPECT_EQ(mainStatus::tabletTypeText(1), "タブレット 2");
    EXPECT_EQ(mainStatus::tabletModeText(true), "タブレット座標");
    EXPECT_EQ(mainStatus::tabletModeText(false), "OS 座標");
    EXPECT_EQ(mainStatus::tabletEnabledText(true), "On");
    EXPECT_EQ(mainStatus::tabletEnabledText(false), "Off");
    EXPECT_EQ(mainStatus::makeVersionCaption(), "Lorvane5.05");
}

TEST(MainStatus, FindStatusPartWalksThePanels)
{
    // Bar 1000 wide: 64, 64, 128, hint 520, 32, 80, 112.
    EXPECT_EQ(mainStatus::panelWidth(stiHint, 1000), 520);
    // The six fixed panels take 480, leaving the hint 1000 − 480 = 520; a 300-wide bar leaves it
    // 0, not a negative width.
    EXPECT_EQ(mainStatus::panelWidth(stiHint, 300), 0);
    const struct {
        int x;
        std::uint8_t part;
    } cases[] = {{0, stiZoom},         {63, stiZoom},          {64, stiRot},         {255, stiReso},
                 {256, stiHint},       {775, stiHint},         {776, stiTabletEnabled}, {808, stiTabletType},
                 {888, stiTabletMode}, {999, stiTabletMode},   {1000, stiNone},      {-1, stiNone}};
    // Panels run from x 0: zoom to 63, rotation 64 to 127, resolution 128 to 255, hint 256 to 775,
    // then the tablet panels at 776, 808 and 888; x 1000 and -1 fall outside.
    for (const auto& c : cases) EXPECT_EQ(mainStatus::findStatusPart(c.x, 1000), c.part) << c.x;
}

}  // namespace
