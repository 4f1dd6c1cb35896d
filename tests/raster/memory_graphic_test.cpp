#include "raster/memory_graphic.h"

#include <vector>

#include <gtest/gtest.h>

using namespace Appearance;

namespace {

float zeroCurve(float) { return 0.0f; }
float halfCurve(float t) { return t / 2; }
float bigCurve(float) { return 2.0f; }
float fallCurve(float t) { return 1.0f - t; }

TEST(Appearance, BlendLinearTruncatesTheDifference)
{
    struct Case {
        uint8_t bg, fg;
        float a;
        uint8_t want;
    };
    const Case cases[] = {{0, 255, 0.5f, 127}, {255, 0, 0.5f, 128}, {10, 200, 1.0f, 200}, {10, 200, 0.0f, 10}};
    for (const Case& c : cases) EXPECT_EQ(blendLinear(c.bg, c.fg, c.a), c.want) << int(c.bg) << " " << int(c.fg);
    EXPECT_EQ(blendCopy(1, 2, 0.0f), 2);
    EXPECT_EQ(blendKeep(1, 2, 1.0f), 1);
}

TEST(Appearance, MapFalloff)
{
    struct Case {
        TMapProc map;
        float x, flat, add, want;
    };
    const Case cases[] = {
        {zeroCurve, 0.0f, 0.0f, 0.0f, 1.0f},    // the centre whatever the curve
        {zeroCurve, 0.5f, 1.0f, 0.0f, 1.0f},    // all flat
        {zeroCurve, 0.5f, 0.0f, 1.0f, 1.0f},    // all lifted
        {zeroCurve, 0.5f, 0.0f, 0.25f, 0.25f},  // the floor
        {halfCurve, 0.6f, 0.0f, 0.0f, 0.3f},    // at x when flat is 0
        {halfCurve, 0.75f, 0.5f, 0.0f, 0.25f},  // at (x - flat) / (1 - flat)
        {halfCurve, 0.25f, 0.5f, 0.0f, 0.0f},   // inside the flat top the curve starts
        {bigCurve, 0.5f, 0.0f, 0.0f, 1.0f},     // clamped
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(mapFalloff(c.map, c.x, c.flat, c.add), c.want) << c.x << " " << c.flat;
}

std::vector<uint32_t> pixels(const TMemoryGraphic& g)
{
    std::vector<uint32_t> v;
    for (int y = 0; y < g.FHeight; ++y)
        for (int x = 0; x < g.FWidth; ++x) v.push_back(*g.Seek(x, y));
    return v;
}

TEST(MemoryGraphic, SizeClearAndCopy)
{
    TMemoryGraphic empty;
    EXPECT_FALSE(empty.GetPrepared());
    EXPECT_FALSE(empty.Clear());
    EXPECT_FALSE(empty.FillRectangle(TRectL{0, 0, 4, 4}, 0xFF000000u, blendCopy, blendCopy));

    TMemoryGraphic g(3, 2, 0x80102030u);
    ASSERT_TRUE(g.GetPrepared());
    EXPECT_EQ(pixels(g), std::vector<uint32_t>(6, 0x80102030u));
    *g.Seek(2, 1) = 7;
    EXPECT_EQ(g.FImage[5], 7u);  // rows top-down, no padding
    EXPECT_TRUE(g.SetSize(3, 2));
    EXPECT_EQ(*g.Seek(2, 1), 7u);  // the same size keeps the picture
    EXPECT_TRUE(g.SetSize(0, -4));
    EXPECT_EQ(g.FWidth, 1);
    EXPECT_EQ(g.FHeight, 1);
    TMemoryGraphic huge(40000, 40000);
    EXPECT_FALSE(huge.GetPrepared());

    // Clipped on both sides: the source block starts outside its buffer and
    // the destination hangs over the left edge.
    TMemoryGraphic d(3, 3, 0);
    const uint32_t src[4] = {1, 2, 3, 4};  // 2 x 2
    EXPECT_TRUE(d.Copy(-1, 0, 3, 3, src, -1, 0, 2, 2));
    EXPECT_EQ(pixels(d), (std::vector<uint32_t>{1, 2, 0, 3, 4, 0, 0, 0, 0}));
    EXPECT_FALSE(d.Copy(3, 0, 1, 1, src, 0, 0, 2, 2));
}

TEST(MemoryGraphic, FillRectangleWeighsColourByAlpha)
{
    TMemoryGraphic g(4, 1, 0xFF000000u);
    EXPECT_TRUE(g.FillRectangle(TRectL{-5, 0, 2, 9}, 0x80FF00FFu, blendLinear, blendKeep));
    EXPECT_EQ(pixels(g), (std::vector<uint32_t>{0xFF800080u, 0xFF800080u, 0xFF000000u, 0xFF000000u}));
    // Transparent through blendLinear: colour stays, alpha goes to 0.
    EXPECT_TRUE(g.FillRectangle(TRectL{0, 0, 4, 1}, 0x00000000u, blendLinear, blendLinear));
    EXPECT_EQ(pixels(g), (std::vector<uint32_t>{0x00800080u, 0x00800080u, 0, 0}));
    EXPECT_FALSE(g.FillRectangle(TRectL{4, 0, 9, 1}, 0xFF000000u, blendCopy, blendCopy));
}

TEST(MemoryGraphic, EllipsesHaveAOnePixelSoftEdge)
{
    TMemoryGraphic g(12, 12, 0);
    EXPECT_TRUE(g.FillEllipse(TPointSingle{5, 5}, TPointSingle{3, 3}, 0.0f, 0xFFFFFFFFu, blendLinear, blendLinear));
    EXPECT_EQ(*g.Seek(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(*g.Seek(8, 5), 0xFFFFFFFFu);  // on the radius
    EXPECT_EQ(*g.Seek(9, 5), 0u);           // a pixel beyond it
    EXPECT_EQ(*g.Seek(7, 7), 0xFFFFFFFFu);  // distance 2.83: inside
    EXPECT_EQ(*g.Seek(8, 7), 0x64646464u);  // distance 3.61: coverage 0.39 on every channel

    // Rotated a quarter turn, the long axis runs down.
    TMemoryGraphic r(12, 12, 0);
    EXPECT_TRUE(r.FillEllipse(TPointSingle{5, 5}, TPointSingle{4, 1}, 3.14159265f / 2, 0xFF0000FFu, blendCopy,
                              blendCopy));
    EXPECT_EQ(*r.Seek(5, 8), 0xFF0000FFu);
    EXPECT_EQ(*r.Seek(8, 5), 0u);

    // Two colours: the core of half the radius in col1.
    TMemoryGraphic t(12, 12, 0);
    EXPECT_TRUE(t.FillEllipse(TPointSingle{5, 5}, TPointSingle{4, 4}, 0.5f, 0.0f, 0xFFFF0000u, 0xFF00FF00u,
                              blendCopy, blendCopy));
    EXPECT_EQ(*t.Seek(5, 5), 0xFFFF0000u);
    EXPECT_EQ(*t.Seek(8, 5), 0xFF00FF00u);
    EXPECT_EQ(*t.Seek(11, 11), 0u);
    // Without a core the whole ellipse takes col2.
    EXPECT_TRUE(t.FillEllipse(TPointSingle{5, 5}, TPointSingle{4, 0}, 0.5f, 0.0f, 0xFFFF0000u, 0xFF0000FFu,
                              blendCopy, blendCopy));
    EXPECT_EQ(*t.Seek(5, 5), 0xFF0000FFu);
}

TEST(MemoryGraphic, GradientEllipseFollowsTheMap)
{
    TMemoryGraphic g(16, 16, 0);
    EXPECT_TRUE(g.GradientEllipse(TPointSingle{7, 7}, TPointSingle{6, 6}, 0.0f, 0xFFFFFFFFu, fallCurve, 0.0f, 0.0f,
                                  blendLinear, blendKeep));
    EXPECT_EQ(*g.Seek(7, 7), 0x00FFFFFFu);  // weight 1 at the centre; alpha kept
    const uint32_t near = *g.Seek(9, 7) & 255, far = *g.Seek(12, 7) & 255;
    EXPECT_GT(near, far);
    EXPECT_GT(far, 0u);
    EXPECT_EQ(*g.Seek(0, 0), 0u);
    // A flat top of 1 paints the whole ellipse at full weight.
    TMemoryGraphic f(16, 16, 0);
    EXPECT_TRUE(f.GradientEllipse(TPointSingle{7, 7}, TPointSingle{6, 6}, 0.0f, 0xFFFFFFFFu, fallCurve, 1.0f, 0.0f,
                                  blendLinear, blendKeep));
    EXPECT_EQ(*f.Seek(12, 7), 0x00FFFFFFu);
    EXPECT_FALSE(f.GradientEllipse(TPointSingle{7, 7}, TPointSingle{0, 6}, 0.0f, 0xFFFFFFFFu, fallCurve, 0.0f, 0.0f,
                                   blendLinear, blendKeep));
}

}  // namespace
