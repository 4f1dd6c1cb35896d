// Rectangle painters and colour fields of the drawing surface.
#include <vector>

#include <gtest/gtest.h>

#include "raster/memory_graphic.h"
#include "tests/support/test_support.h"

using namespace Appearance;
using testsupport::gridsEqual;

namespace {

constexpr float kPi = 3.14159265358979323846f;

std::vector<uint32_t> pixels(const TMemoryGraphic& g)
{
    std::vector<uint32_t> v;
    for (int y = 0; y < g.FHeight; ++y)
        for (int x = 0; x < g.FWidth; ++x) v.push_back(*g.Seek(x, y));
    return v;
}

// Alpha callback that counts how often each pixel is written.
uint8_t countWrites(uint8_t bg, uint8_t, float) { return uint8_t(bg + 1); }

std::vector<uint8_t> alphas(const TMemoryGraphic& g)
{
    std::vector<uint8_t> v;
    for (uint32_t p : pixels(g)) v.push_back(uint8_t(p >> 24));
    return v;
}

TColor32 hsv(float h, float s, float v, uint8_t a = 255)
{
    uint8_t r, g, b;
    hsvToRGB(r, g, b, h, s, v);
    return color32(b, g, r, a);
}

TEST(MemoryGraphicFill, OutlineWritesEachBorderPixelOnce)
{
    TMemoryGraphic g(7, 6, 0);
    ASSERT_TRUE(g.DrawRectangle(TRectL{1, 1, 6, 5}, 1, 0, 0, 0, 0, blendKeep, countWrites));
    const std::vector<uint8_t> once = {
        0, 0, 0, 0, 0, 0, 0,  //
        0, 1, 1, 1, 1, 1, 0,  //
        0, 1, 0, 0, 0, 1, 0,  //
        0, 1, 0, 0, 0, 1, 0,  //
        0, 1, 1, 1, 1, 1, 0,  //
        0, 0, 0, 0, 0, 0, 0,  //
    };
    EXPECT_TRUE(gridsEqual(once, alphas(g), 7));  // 14 pixels of a 5 x 4 block
    // A band as wide as the block is refused; so is one of no width.
    EXPECT_FALSE(g.DrawRectangle(TRectL{1, 1, 6, 5}, 5, 0, blendKeep, countWrites));
    EXPECT_FALSE(g.DrawRectangle(TRectL{1, 1, 6, 5}, 0, 0, blendKeep, countWrites));

    // Each corner takes the band that reaches it clockwise.
    const TColor32 L = 0xFF000001u, T = 0xFF000002u, R = 0xFF000003u, B = 0xFF000004u, o = 0;
    TMemoryGraphic c(4, 3, 0);
    ASSERT_TRUE(c.DrawRectangle(TRectL{0, 0, 4, 3}, 1, L, T, R, B, blendCopy, blendCopy));
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>{T, T, T, R,  //
                                                 L, o, o, R,  //
                                                 L, B, B, B},
                           pixels(c), 4));
    // Two colours: top and left in the first, bottom and right in the second.
    ASSERT_TRUE(c.DrawRectangle(TRectL{0, 0, 4, 3}, 1, T, B, blendCopy, blendCopy));
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>{T, T, T, B,  //
                                                 T, o, o, B,  //
                                                 T, B, B, B},
                           pixels(c), 4));

    // Thicker bands overlap near the corners.
    TMemoryGraphic t(4, 4, 0);
    ASSERT_TRUE(t.DrawRectangle(TRectL{0, 0, 4, 4}, 2, 0, blendKeep, countWrites));
    EXPECT_TRUE(gridsEqual(std::vector<uint8_t>{1, 1, 2, 1,  //
                                                2, 2, 2, 1,  //
                                                1, 2, 2, 2,  //
                                                1, 2, 1, 1},
                           alphas(t), 4));
}

TEST(MemoryGraphicFill, RoundOutlineCutsAndSoftensItsCorners)
{
    TMemoryGraphic g(6, 5, 0xFF000000u);
    ASSERT_TRUE(g.DrawRoundRectangle(TRectL{0, 0, 6, 5}, 1, 0x80FFFFFFu, blendLinear, blendCopy));
    // Bands at weight 128/255 (128), corner pixels at exactly 0.5 (127).
    const uint32_t o = 0xFF000000u, b = 0x80808080u, h = 0x807F7F7Fu;
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>{o, h, b, b, h, o,  //
                                                 h, h, o, o, h, h,  //
                                                 b, o, o, o, o, b,  //
                                                 h, h, o, o, h, h,  //
                                                 o, h, b, b, h, o},
                           pixels(g), 6));
}

TEST(MemoryGraphicFill, CheckerboardCountsFromTheVisibleCorner)
{
    const TColor32 a = 0xFF0000AAu, b = 0xFF0000BBu;
    TMemoryGraphic g(10, 10, 0);
    ASSERT_TRUE(g.FillCheckBoard(TRectL{0, 0, 10, 10}, tagSIZE{4, 4}, a, b, blendCopy, blendCopy));
    EXPECT_EQ(*g.Seek(3, 3), a);
    EXPECT_EQ(*g.Seek(4, 3), b);
    EXPECT_EQ(*g.Seek(4, 4), a);
    EXPECT_EQ(*g.Seek(8, 0), a);
    // Hanging over the top-left corner: the first cell starts at the image's corner.
    TMemoryGraphic c(4, 2, 0);
    ASSERT_TRUE(c.FillCheckBoard(TRectL{-3, -3, 4, 2}, tagSIZE{2, 1}, a, b, blendCopy, blendCopy));
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>{a, a, b, b, b, b, a, a}, pixels(c), 4));
    EXPECT_FALSE(c.FillCheckBoard(TRectL{0, 0, 4, 2}, tagSIZE{0, 1}, a, b, blendCopy, blendCopy));
}

TEST(MemoryGraphicFill, Gradients)
{
    const TColor32 c0 = 0xFF000000u, c1 = 0xFFFEFEFEu;
    struct Case {
        TAppearanceDirection dir;
        int32_t w, h;
        std::vector<uint32_t> want;
    };
    const Case cases[] = {
        {adLeftRight, 3, 1, {c0, 0xFF7F7F7Fu, c1}},
        {adRightLeft, 3, 1, {c1, 0xFF7F7F7Fu, c0}},
        {adTopBottom, 1, 3, {c0, 0xFF7F7F7Fu, c1}},
        {adBottomTop, 2, 2, {c1, c1, c0, c0}},
        {adLeftRight, 1, 2, {c0, c0}},  // one pixel wide: the start colour only
        {adRightLeft, 1, 1, {c1}},
    };
    for (const Case& c : cases) {
        TMemoryGraphic g(c.w, c.h, 0);
        ASSERT_TRUE(g.FillRectangle(TRectL{0, 0, c.w, c.h}, c0, c1, c.dir, blendCopy, blendCopy));
        EXPECT_TRUE(gridsEqual(c.want, pixels(g), c.w)) << int(c.dir);
    }
    // Half outside the image: the ramp runs over the visible half only.
    TMemoryGraphic h(3, 1, 0);
    ASSERT_TRUE(h.FillRectangle(TRectL{-3, 0, 3, 1}, c0, c1, adLeftRight, blendCopy, blendCopy));
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>{c0, 0xFF7F7F7Fu, c1}, pixels(h), 3));

    // Four corners: top-left, top-right, bottom-right, bottom-left.
    const TColor32 tl = 0xFF000000u, tr = 0xFF0000FEu, br = 0xFFFE00FEu, bl = 0xFFFE0000u;
    TMemoryGraphic q(3, 3, 0);
    ASSERT_TRUE(q.FillRectangle(TRectL{0, 0, 3, 3}, tl, tr, br, bl, blendCopy, blendCopy));
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>{tl, 0xFF00007Fu, tr,           //
                                                 0xFF7F0000u, 0xFF7F007Fu, 0xFF7F00FEu,  //
                                                 bl, 0xFFFE007Fu, br},
                           pixels(q), 3));
    // A translucent colour covers by its own alpha; alpha takes its byte.
    TMemoryGraphic t(1, 1, 0xFF000000u);
    ASSERT_TRUE(t.FillRectangle(TRectL{0, 0, 1, 1}, 0x80FFFFFFu, 0x80FFFFFFu, adTopBottom, blendLinear, blendCopy));
    EXPECT_EQ(*t.Seek(0, 0), 0x80808080u);
}

TEST(MemoryGraphicFill, HueRampRunsOneTurnWithoutRepeatingItsStart)
{
    TMemoryGraphic g(10, 2, 0);
    ASSERT_TRUE(g.FillHueRectangle(TRectL{0, 0, 10, 2}, 0, 1, 1, 1, adLeftRight, blendCopy, blendCopy, true));
    EXPECT_EQ(*g.Seek(0, 1), 0xFFFF0000u);
    for (int i = 1; i < 10; ++i) EXPECT_NE(*g.Seek(i, 0) & 0xFFFFFFu, 0xFF0000u) << i;
    EXPECT_EQ(*g.Seek(1, 0), hsv(2 * kPi / 10, 1, 1));
    // The reversed direction turns the other way from the same start.
    ASSERT_TRUE(g.FillHueRectangle(TRectL{0, 0, 10, 2}, 0, 1, 1, 1, adRightLeft, blendCopy, blendCopy, true));
    EXPECT_EQ(*g.Seek(0, 0), 0xFFFF0000u);
    EXPECT_EQ(*g.Seek(1, 0), hsv(-2 * kPi / 10, 1, 1));
    // Vertical, from another start, at half opacity, in HSL.
    TMemoryGraphic v(1, 3, 0xFF000000u);
    ASSERT_TRUE(v.FillHueRectangle(TRectL{0, 0, 1, 3}, 2 * kPi / 3, 1, 0.5f, 0.5f, adTopBottom, blendLinear,
                                   blendCopy, false));
    EXPECT_EQ(*v.Seek(0, 0), 0x80007F00u);  // green at weight 0.5, alpha byte 128
    EXPECT_EQ(*v.Seek(0, 1), 0x8000007Fu);  // a third of a turn on: blue
    EXPECT_EQ(*v.Seek(0, 2), 0x807F0000u);  // red
}

TEST(MemoryGraphicFill, SaturationAndValueRamps)
{
    // Width 11 gives saturation 0, 0.1 .. 1 (HSV, red, full value).
    TMemoryGraphic g(11, 1, 0);
    ASSERT_TRUE(g.FillSaturationRectangle(TRectL{0, 0, 11, 1}, 0, 1, 1, adLeftRight, blendCopy, blendCopy, true));
    EXPECT_EQ(*g.Seek(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(*g.Seek(5, 0), 0xFFFF7F7Fu);
    EXPECT_EQ(*g.Seek(10, 0), 0xFFFF0000u);
    ASSERT_TRUE(g.FillSaturationRectangle(TRectL{0, 0, 11, 1}, 0, 1, 1, adRightLeft, blendCopy, blendCopy, true));
    EXPECT_EQ(*g.Seek(0, 0), 0xFFFF0000u);
    EXPECT_EQ(*g.Seek(10, 0), 0xFFFFFFFFu);
    // Value top to bottom; a single row takes the start (0, or 1 reversed).
    TMemoryGraphic v(2, 3, 0);
    ASSERT_TRUE(v.FillValueRectangle(TRectL{0, 0, 2, 3}, 0, 1, 1, adTopBottom, blendCopy, blendCopy, true));
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>{0xFF000000u, 0xFF000000u, 0xFF800000u, 0xFF800000u, 0xFFFF0000u,
                                                 0xFFFF0000u},
                           pixels(v), 2));
    TMemoryGraphic one(3, 1, 0);
    ASSERT_TRUE(one.FillValueRectangle(TRectL{0, 0, 3, 1}, 0, 1, 1, adBottomTop, blendCopy, blendCopy, true));
    EXPECT_EQ(pixels(one), std::vector<uint32_t>(3, 0xFFFF0000u));
    // Half outside: 0 at the first visible column, 1 at the last.
    TMemoryGraphic h(6, 1, 0);
    ASSERT_TRUE(h.FillValueRectangle(TRectL{-5, 0, 6, 1}, 0, 0, 1, adLeftRight, blendCopy, blendCopy, true));
    EXPECT_EQ(*h.Seek(0, 0), 0xFF000000u);
    EXPECT_EQ(*h.Seek(5, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(h.FillValueRectangle(TRectL{6, 0, 9, 1}, 0, 0, 1, adLeftRight, blendCopy, blendCopy, true));
}

TEST(MemoryGraphicFill, PlanesVaryAlongEachDirectionsAxis)
{
    // Saturation across, value down: black row on top, white to red at the bottom.
    TMemoryGraphic g(3, 3, 0);
    ASSERT_TRUE(
        g.FillSaturationValueRectangle(TRectL{0, 0, 3, 3}, 0, 1, adLeftRight, adTopBottom, blendCopy, blendCopy, true));
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>{0xFF000000u, 0xFF000000u, 0xFF000000u,  //
                                                 0xFF808080u, 0xFF804040u, 0xFF800000u,  //
                                                 0xFFFFFFFFu, 0xFFFF7F7Fu, 0xFFFF0000u},
                           pixels(g), 3));
    // Hue across, value up.
    TMemoryGraphic hv(3, 2, 0);
    ASSERT_TRUE(hv.FillHueValueRectangle(TRectL{0, 0, 3, 2}, 0, 1, 1, adLeftRight, adBottomTop, blendCopy, blendCopy,
                                         true));
    EXPECT_TRUE(gridsEqual(std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,  //
                                                 0xFF000000u, 0xFF000000u, 0xFF000000u},
                           pixels(hv), 3));
    // Both on one axis: hue and saturation vary together down the column.
    TMemoryGraphic hs(1, 3, 0);
    ASSERT_TRUE(hs.FillHueSaturationRectangle(TRectL{0, 0, 1, 3}, 0, 1, 1, adTopBottom, adTopBottom, blendCopy,
                                              blendCopy, true));
    EXPECT_EQ(*hs.Seek(0, 0), 0xFFFFFFFFu);  // saturation 0
    EXPECT_EQ(*hs.Seek(0, 2), 0xFF0000FFu);  // saturation 1, two thirds of a turn
}

}  // namespace
