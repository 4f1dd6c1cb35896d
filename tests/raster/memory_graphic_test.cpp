#include "raster/memory_graphic.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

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

TEST(MemoryGraphic, ConstructorsClearToTheirColour)
{
    TMemoryGraphic plain;
    EXPECT_EQ(plain.FColor, 0x00FFFFFFu);
    EXPECT_FALSE(plain.GetContains(0, 0));
    TMemoryGraphic tinted(clBlue32);
    EXPECT_EQ(tinted.FColor, clBlue32);
    EXPECT_EQ(tinted.FImage, nullptr);

    TMemoryGraphic white(10, 10);
    EXPECT_EQ(pixels(white), std::vector<uint32_t>(100, 0x00FFFFFFu));  // white, alpha 0
    TMemoryGraphic black(10, 10, clBlack32);
    EXPECT_EQ(pixels(black), std::vector<uint32_t>(100, clBlack32));
    // Another size replaces the picture by FColor everywhere.
    *black.Seek(0, 0) = 5;
    EXPECT_TRUE(black.SetSize(4, 3));
    EXPECT_EQ(pixels(black), std::vector<uint32_t>(12, clBlack32));
}

TEST(MemoryGraphic, CalcDrawRectForms)
{
    TMemoryGraphic g(10, 10);
    struct Case {
        int32_t sx, sy, sw, sh;
        bool ok;
        int32_t dx, dy, dw, dh;
    };
    const Case cases[] = {
        {-3, -3, 5, 5, true, 0, 0, 2, 2},
        {8, 9, 5, 5, true, 8, 9, 2, 1},
        {2, 3, 4, 5, true, 2, 3, 4, 5},
        {10, 0, 5, 5, false, 7, 7, 7, 7},    // wholly outside: outputs untouched
        {-5, 0, 5, 5, false, 7, 7, 7, 7},
        {0, 0, 0, 5, false, 7, 7, 7, 7},     // empty
        {-3, 0, -2, 5, false, 7, 7, 7, 7},
    };
    for (const Case& c : cases) {
        int32_t dx = 7, dy = 7, dw = 7, dh = 7;
        EXPECT_EQ(g.CalcDrawRect(dx, dy, dw, dh, c.sx, c.sy, c.sw, c.sh), c.ok) << c.sx << "," << c.sy;
        EXPECT_EQ((std::vector<int32_t>{dx, dy, dw, dh}), (std::vector<int32_t>{c.dx, c.dy, c.dw, c.dh}))
            << c.sx << "," << c.sy;
        // The rectangle forms agree; a failed one leaves its output alone.
        TRectL r{9, 9, 9, 9};
        EXPECT_EQ(g.CalcDrawRect(r, TRectL{c.sx, c.sy, c.sx + c.sw, c.sy + c.sh}), c.ok);
        if (c.ok) {
            EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}),
                      (std::vector<int32_t>{c.dx, c.dy, c.dx + c.dw, c.dy + c.dh}));
        } else {
            EXPECT_EQ(r.left, 9);
        }
    }
    // Two points: the far point lies outside the box, whatever their order.
    int32_t dx, dy, dw, dh;
    ASSERT_TRUE(g.CalcDrawRect(dx, dy, dw, dh, TPoint{5, 5}, TPoint{2, 8}));
    EXPECT_EQ((std::vector<int32_t>{dx, dy, dw, dh}), (std::vector<int32_t>{2, 5, 3, 3}));
    EXPECT_FALSE(g.CalcDrawRect(dx, dy, dw, dh, TPoint{5, 5}, TPoint{5, 8}));
    TMemoryGraphic empty;
    EXPECT_FALSE(empty.CalcDrawRect(dx, dy, dw, dh, 0, 0, 1, 1));
}

TEST(MemoryGraphic, BlocksClipOnBothSides)
{
    // A 3 x 2 source with alpha; blended partly outside both buffers.
    TMemoryGraphic src(3, 2, 0);
    const uint32_t s[6] = {0xFF0000FFu, 0x800000FFu, 0x000000FFu, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
    ASSERT_TRUE(src.Copy(0, 0, 3, 2, s, 0, 0, 3, 2));
    TMemoryGraphic dst(3, 3, 0xFFFF0000u);
    // Destination origin (-1, 1) and source origin (0, -1): both move by the same amount.
    ASSERT_TRUE(dst.BlendImage(-1, 1, 3, 3, src, 0, -1, blendLinear, blendKeep));
    EXPECT_TRUE(testsupport::gridsEqual(std::vector<uint32_t>{0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u,  //
                                                              0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u,  //
                                                              0xFF7F0080u, 0xFFFF0000u, 0xFFFF0000u},
                                        pixels(dst), 3));
    // blendCopy for alpha takes the source's.
    ASSERT_TRUE(dst.BlendImage(0, 0, 3, 1, s, 0, 0, 3, 2, blendCopy, blendCopy));
    EXPECT_EQ(*dst.Seek(2, 0), 0x000000FFu);
    EXPECT_FALSE(dst.BlendImage(0, 0, 3, 1, src, 3, 0, blendCopy, blendCopy));

    // Copy of a block wider than the source stops at the source's right edge.
    TMemoryGraphic c(4, 1, 0);
    const uint32_t row[2] = {1, 2};
    ASSERT_TRUE(c.Copy(0, 0, 4, 1, row, 0, 0, 2, 1));
    EXPECT_EQ(pixels(c), (std::vector<uint32_t>{1, 2, 0, 0}));

    // CopyTo: this surface into a buffer, clipped on both sides.
    std::vector<uint32_t> out(4, 9);  // 2 x 2
    EXPECT_TRUE(src.CopyTo(out.data(), 1, -1, 3, 3, 2, 2, 1, 0));
    EXPECT_EQ(out, (std::vector<uint32_t>{9, 0xFF00FF00u, 9, 9}));
    EXPECT_FALSE(src.CopyTo(out.data(), 2, 0, 1, 1, 2, 2, 0, 0));
    TMemoryGraphic empty;
    EXPECT_FALSE(empty.CopyTo(out.data(), 0, 0, 1, 1, 2, 2, 0, 0));
}

TEST(MemoryGraphic, SinglePixels)
{
    TMemoryGraphic g(4, 4, 0);
    setPixel32(g, 0, 3, 0x11223344u);
    setPixel32(g, 4, 0, 0x55u);  // outside: nothing
    EXPECT_FALSE(g.GetContains(-1, 0));
    EXPECT_EQ(getPixel32(g, -5, 3), 0x11223344u);  // the nearest edge pixel
    EXPECT_EQ(getPixel32(g, 0, 99), 0x11223344u);
    EXPECT_EQ(getPixel32(g, 9, 99), 0u);
    EXPECT_EQ(scanLine32(g, 3), g.Seek(0, 3));
    EXPECT_EQ(scanLine32(g, 4), nullptr);
    TMemoryGraphic empty;
    EXPECT_EQ(getPixel32(empty, 0, 0), 0u);
}

// The same callbacks reached through pointers the surface does not know.
uint8_t keepByPointer(uint8_t bg, uint8_t fg, float a) { return blendKeep(bg, fg, a); }
uint8_t copyByPointer(uint8_t bg, uint8_t fg, float a) { return blendCopy(bg, fg, a); }
uint8_t linearByPointer(uint8_t bg, uint8_t fg, float a) { return blendLinear(bg, fg, a); }

TEST(MemoryGraphic, InlineCallbacksGiveThePointerPathsBytes)
{
    // Pseudo-random pixels with every kind of alpha.
    std::vector<uint32_t> src(64), ground(64);
    uint32_t seed = 12345;
    for (size_t i = 0; i < 64; ++i) {
        seed = seed * 1103515245u + 12345u;
        src[i] = seed;
        seed = seed * 1103515245u + 12345u;
        ground[i] = seed;
    }
    const TBlendProc known[3] = {blendKeep, blendCopy, blendLinear};
    const TBlendProc pointers[3] = {keepByPointer, copyByPointer, linearByPointer};
    for (int r = 0; r < 3; ++r)
        for (int a = 0; a < 3; ++a) {
            TMemoryGraphic fast(8, 8), plain(8, 8);
            fast.Copy(0, 0, 8, 8, ground.data(), 0, 0, 8, 8);
            plain.Copy(0, 0, 8, 8, ground.data(), 0, 0, 8, 8);
            ASSERT_TRUE(fast.BlendImage(0, 0, 8, 8, src.data(), 0, 0, 8, 8, known[r], known[a]));
            ASSERT_TRUE(plain.BlendImage(0, 0, 8, 8, src.data(), 0, 0, 8, 8, pointers[r], pointers[a]));
            EXPECT_EQ(pixels(fast), pixels(plain)) << r << "," << a;
            ASSERT_TRUE(fast.FillRectangle(TRectL{1, 1, 7, 7}, src[r * 3 + a], known[r], known[a]));
            ASSERT_TRUE(plain.FillRectangle(TRectL{1, 1, 7, 7}, src[r * 3 + a], pointers[r], pointers[a]));
            EXPECT_EQ(pixels(fast), pixels(plain)) << r << "," << a;
        }
}

}  // namespace
