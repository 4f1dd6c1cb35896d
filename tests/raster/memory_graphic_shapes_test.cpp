// Anti-aliased shapes, lines and area colour sums of the drawing surface.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "raster/memory_graphic.h"
#include "tests/support/test_support.h"

using namespace Appearance;
using testsupport::gridsEqual;

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr TColor32 kWhite = 0xFFFFFFFFu;

std::vector<uint32_t> pixels(const TMemoryGraphic& g)
{
    std::vector<uint32_t> v;
    for (int y = 0; y < g.FHeight; ++y)
        for (int x = 0; x < g.FWidth; ++x) v.push_back(*g.Seek(x, y));
    return v;
}

// White painted with blendLinear on transparent black: every byte of a
// pixel becomes Trunc(255 x coverage).
uint8_t cover(const TMemoryGraphic& g, int x, int y) { return uint8_t(*g.Seek(x, y) >> 24); }
uint8_t coverOf(float w) { return uint8_t(std::trunc(255 * std::min(w, 1.0f))); }

TEST(MemoryGraphicShapes, DiscsByRealCentreAndInSquares)
{
    TMemoryGraphic g(12, 12, 0);
    ASSERT_TRUE(g.FillCircle(TPointSingle{5, 5}, 2, kWhite, blendLinear, blendLinear));
    EXPECT_EQ(*g.Seek(5, 7), kWhite);  // dist 2: fully covered
    EXPECT_EQ(*g.Seek(5, 8), 0u);      // dist 3: not written
    EXPECT_EQ(cover(g, 6, 7), coverOf(2 - std::sqrt(5.0f) + 1));  // w 0.76
    EXPECT_EQ(*g.Seek(6, 7), 0xC2C2C2C2u);

    // The square's disc: the left column's middle pixel lies at distance c.
    TMemoryGraphic s(11, 11, 0);
    ASSERT_TRUE(s.FillCircle(TPoint{0, 0}, 11, kWhite, blendLinear, blendLinear));
    EXPECT_EQ(*s.Seek(0, 5), kWhite);
    EXPECT_EQ(*s.Seek(0, 0), 0u);
    // Hanging over the left edge, the disc shrinks into the visible 8 x 8 part.
    TMemoryGraphic cut(11, 11, 0);
    ASSERT_TRUE(cut.FillCircle(TPoint{-3, 0}, 11, kWhite, blendLinear, blendLinear));
    TMemoryGraphic small(11, 11, 0);
    ASSERT_TRUE(small.FillCircle(TPoint{0, 0}, 8, kWhite, blendLinear, blendLinear));
    EXPECT_TRUE(gridsEqual(pixels(small), pixels(cut), 11));
    EXPECT_FALSE(cut.FillCircle(TPoint{11, 0}, 5, kWhite, blendLinear, blendLinear));

    // A ring whose band reaches the centre is a disc.
    TMemoryGraphic ring(5, 5, 0), disc(5, 5, 0);
    ASSERT_TRUE(ring.DrawCircle(TPoint{0, 0}, 5, 2, kWhite, blendLinear, blendLinear));
    ASSERT_TRUE(disc.FillCircle(TPoint{0, 0}, 5, kWhite, blendLinear, blendLinear));
    EXPECT_TRUE(gridsEqual(pixels(disc), pixels(ring), 5));
}

TEST(MemoryGraphicShapes, RingHasTwoSoftEdges)
{
    TMemoryGraphic g(11, 11, 0);
    ASSERT_TRUE(g.DrawCircle(TPoint{0, 0}, 11, 2, kWhite, blendLinear, blendLinear));
    // c = 5, inner radius 3.
    EXPECT_EQ(*g.Seek(5, 5), 0u);  // inside the inner radius: untouched
    EXPECT_EQ(*g.Seek(5, 3), 0u);  // dist 2
    EXPECT_EQ(cover(g, 5, 2), 0u);  // dist 3 = inner: weight 0
    EXPECT_EQ(*g.Seek(5, 1), kWhite);  // dist 4: full
    EXPECT_EQ(*g.Seek(5, 0), kWhite);  // dist 5 = c
    const float d = std::hypot(3.0f, 2.0f);  // (2, 3): on the inner edge
    EXPECT_EQ(cover(g, 2, 3), coverOf(d - 3));
    const float e = std::hypot(4.0f, 4.0f);  // (1, 1): on the outer edge
    EXPECT_EQ(cover(g, 1, 1), coverOf(5 - e + 1));
}

TEST(MemoryGraphicShapes, HueDiscsTurnAroundTheSquaresMiddle)
{
    TMemoryGraphic g(10, 10, 0);
    ASSERT_TRUE(g.FillHueCircle(TPoint{0, 0}, 10, 0, 1, 1, 1, blendCopy, blendCopy, true));
    EXPECT_EQ(*g.Seek(9, 5), 0xFFFF0000u);  // angle 0 from (5, 5)
    uint8_t r, gr, b;
    hsvToRGB(r, gr, b, kPi / 2, 1, 1);
    EXPECT_EQ(*g.Seek(5, 0), color32(b, gr, r, 255));  // a quarter turn on
    EXPECT_EQ(*g.Seek(0, 0), 0u);
    // Saturation by distance: grey-white in the middle, full at the rim.
    TMemoryGraphic s(9, 9, 0);
    ASSERT_TRUE(s.FillHueSaturationCircle(TPoint{0, 0}, 9, 0, 1, 1, blendCopy, blendCopy, true));
    EXPECT_EQ(*s.Seek(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(red32(*s.Seek(8, 4)), 255);  // saturation 1 at the rim
    EXPECT_EQ(blue32(*s.Seek(8, 4)), 0);
    TMemoryGraphic v(9, 9, 0);
    ASSERT_TRUE(v.FillHueValueCircle(TPoint{0, 0}, 9, 0, 1, 1, blendCopy, blendCopy, true));
    EXPECT_EQ(*v.Seek(4, 4), 0xFF000000u);
    // Below 2 x 2 visible pixels they refuse; the plain hue disc does not.
    EXPECT_FALSE(v.FillHueValueCircle(TPoint{8, 0}, 9, 0, 1, 1, blendCopy, blendCopy, true));
    EXPECT_FALSE(v.FillHueSaturationCircle(TPoint{0, 8}, 9, 0, 1, 1, blendCopy, blendCopy, true));
    EXPECT_TRUE(v.FillHueCircle(TPoint{8, 0}, 9, 0, 1, 1, 1, blendCopy, blendCopy, true));
    // The hue ring leaves its middle alone.
    TMemoryGraphic ring(11, 11, 0);
    ASSERT_TRUE(ring.DrawHueCircle(TPoint{0, 0}, 11, 2, 0, 1, 1, 0.5f, blendLinear, blendCopy, true));
    EXPECT_EQ(*ring.Seek(5, 5), 0u);
    EXPECT_EQ(alpha32(*ring.Seek(10, 5)), 0x80);  // opacity 0.5
    EXPECT_EQ(red32(*ring.Seek(10, 5)), 0x7F);
}

TEST(MemoryGraphicShapes, EllipseFollowsItsAngleNotItsLargerComponent)
{
    // Radius (3, 8) at angle 0: 8 along x, 3 along y.
    TMemoryGraphic g(21, 21, 0);
    ASSERT_TRUE(g.FillEllipse(TPointSingle{10, 10}, TPointSingle{3, 8}, 0, kWhite, blendLinear, blendLinear));
    EXPECT_EQ(*g.Seek(17, 10), kWhite);
    EXPECT_EQ(*g.Seek(19, 10), 0u);
    EXPECT_EQ(*g.Seek(10, 12), kWhite);
    EXPECT_EQ(*g.Seek(10, 14), 0u);
    EXPECT_EQ(*g.Seek(10, 17), 0u);

    // Two colours: a core of 1 is the first colour, of 0 the second.
    const TPointSingle c{10, 10}, r{6, 4};
    const TColor32 c1 = 0xFFFF0000u, c2 = 0x800000FFu;
    TMemoryGraphic one(21, 21, 0), two(21, 21, 0);
    ASSERT_TRUE(one.FillEllipse(c, r, 0.3f, c1, blendLinear, blendLinear));
    ASSERT_TRUE(two.FillEllipse(c, r, 1.0f, 0.3f, c1, c2, blendLinear, blendLinear));
    EXPECT_TRUE(gridsEqual(pixels(one), pixels(two), 21));
    TMemoryGraphic one2(21, 21, 0), two2(21, 21, 0);
    ASSERT_TRUE(one2.FillEllipse(c, r, 0.3f, c2, blendLinear, blendLinear));
    ASSERT_TRUE(two2.FillEllipse(c, r, 0.0f, 0.3f, c1, c2, blendLinear, blendLinear));
    EXPECT_TRUE(gridsEqual(pixels(one2), pixels(two2), 21));

    // With a map and a flat top of 1: the plain soft-edged ellipse.
    TMemoryGraphic mapped(21, 21, 0);
    ASSERT_TRUE(mapped.GradientEllipse(c, r, 0.3f, c1, [](float t) { return 1 - t; }, 1.0f, 0.0f, blendLinear,
                                       blendLinear));
    EXPECT_TRUE(gridsEqual(pixels(one), pixels(mapped), 21));

    // Without a map the weight falls linearly to the rim.
    TMemoryGraphic lin(17, 17, 0);
    ASSERT_TRUE(lin.GradientEllipse(TPointSingle{8, 8}, TPointSingle{4, 4}, 0, kWhite, blendLinear, blendLinear));
    EXPECT_EQ(*lin.Seek(8, 8), kWhite);
    EXPECT_EQ(cover(lin, 10, 8), coverOf(0.5f));
    EXPECT_EQ(*lin.Seek(12, 8), 0u);
}

TEST(MemoryGraphicShapes, IsoscelesTriangleCoverage)
{
    // A 9 x 5 block pointing down.
    TMemoryGraphic g(9, 5, 0);
    ASSERT_TRUE(g.FillIsoscelesTriangle(TRectL{0, 0, 9, 5}, kWhite, adTopBottom, blendLinear, blendLinear));
    EXPECT_EQ(cover(g, 4, 4), coverOf(0.725f));
    EXPECT_EQ(cover(g, 3, 4), coverOf(0.225f));
    EXPECT_EQ(cover(g, 5, 4), coverOf(0.225f));
    EXPECT_EQ(*g.Seek(2, 4), 0u);
    EXPECT_EQ(cover(g, 0, 0), coverOf(0.525f));
    EXPECT_EQ(cover(g, 8, 0), coverOf(0.525f));
    for (int x = 1; x < 8; ++x) EXPECT_EQ(*g.Seek(x, 0), kWhite) << x;

    // Pointing right in the turned block gives the turned picture; up
    // and left mirror them.
    TMemoryGraphic right(5, 9, 0), up(9, 5, 0), left(5, 9, 0);
    ASSERT_TRUE(right.FillIsoscelesTriangle(TRectL{0, 0, 5, 9}, kWhite, adLeftRight, blendLinear, blendLinear));
    ASSERT_TRUE(up.FillIsoscelesTriangle(TRectL{0, 0, 9, 5}, kWhite, adBottomTop, blendLinear, blendLinear));
    ASSERT_TRUE(left.FillIsoscelesTriangle(TRectL{0, 0, 5, 9}, kWhite, adRightLeft, blendLinear, blendLinear));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(*right.Seek(y, x), *g.Seek(x, y)) << x << "," << y;
            EXPECT_EQ(*up.Seek(x, 4 - y), *g.Seek(x, y)) << x << "," << y;
            EXPECT_EQ(*left.Seek(4 - y, x), *g.Seek(x, y)) << x << "," << y;
        }
}

TEST(MemoryGraphicShapes, ShadedIsoscelesTriangle)
{
    const TColor32 c0 = 0xFFFF0000u, c1 = 0xFF00FF00u, c2 = 0xFF0000FFu;
    TMemoryGraphic down(9, 5, 0);
    ASSERT_TRUE(down.FillIsoscelesTriangle(TRectL{0, 0, 9, 5}, c0, c1, c2, adTopBottom, blendCopy, blendCopy));
    EXPECT_EQ(*down.Seek(0, 0), c0);  // base corners
    EXPECT_EQ(*down.Seek(8, 0), c2);
    EXPECT_EQ(*down.Seek(4, 4), c1);  // apex
    // The middle of the base leans from the base's middle colour towards its side.
    EXPECT_EQ(green32(*down.Seek(4, 0)), 0);
    EXPECT_GT(red32(*down.Seek(4, 0)), blue32(*down.Seek(4, 0)));
    TMemoryGraphic right(5, 9, 0);
    ASSERT_TRUE(right.FillIsoscelesTriangle(TRectL{0, 0, 5, 9}, c0, c1, c2, adLeftRight, blendCopy, blendCopy));
    EXPECT_EQ(*right.Seek(0, 0), c0);
    EXPECT_EQ(*right.Seek(0, 8), c2);
    EXPECT_EQ(*right.Seek(4, 4), c1);
    EXPECT_EQ(*right.Seek(0, 4), mixColor32(c0, c2, 0.5f));
    TMemoryGraphic left(5, 9, 0);
    ASSERT_TRUE(left.FillIsoscelesTriangle(TRectL{0, 0, 5, 9}, c0, c1, c2, adRightLeft, blendCopy, blendCopy));
    EXPECT_EQ(*left.Seek(4, 0), c0);
    EXPECT_EQ(*left.Seek(0, 4), c1);
}

TEST(MemoryGraphicShapes, RightTriangleHasItsRightAngleOnTheRightHandSide)
{
    // From (0, 0) down-right to (4, 4): the right angle at the bottom left.
    TMemoryGraphic g(4, 4, 0);
    ASSERT_TRUE(g.FillRightTriangle(TPoint{0, 0}, TPoint{4, 4}, kWhite, blendLinear, blendLinear));
    const std::vector<uint32_t> want = {0x7F7F7F7Fu, 0,           0,           0,            //
                                        kWhite,      0x7F7F7F7Fu, 0,           0,            //
                                        kWhite,      kWhite,      0x7F7F7F7Fu, 0,            //
                                        kWhite,      kWhite,      kWhite,      0x7F7F7F7Fu};
    EXPECT_TRUE(gridsEqual(want, pixels(g), 4));
    // The other way round the right angle is at the top right.
    TMemoryGraphic back(4, 4, 0);
    ASSERT_TRUE(back.FillRightTriangle(TPoint{4, 4}, TPoint{0, 0}, kWhite, blendLinear, blendLinear));
    EXPECT_EQ(*back.Seek(3, 0), kWhite);
    EXPECT_EQ(*back.Seek(0, 3), 0u);
    // Up-right from the bottom left: the right angle at the bottom right.
    TMemoryGraphic ur(4, 4, 0);
    ASSERT_TRUE(ur.FillRightTriangle(TPoint{0, 4}, TPoint{4, 0}, kWhite, blendLinear, blendLinear));
    EXPECT_EQ(*ur.Seek(3, 3), kWhite);
    EXPECT_EQ(*ur.Seek(0, 0), 0u);
    EXPECT_FALSE(ur.FillRightTriangle(TPoint{0, 0}, TPoint{0, 4}, kWhite, blendLinear, blendLinear));
}

TEST(MemoryGraphicShapes, LineWeightsAndEnds)
{
    TMemoryGraphic g(10, 6, 0);
    ASSERT_TRUE(g.DrawLine(TPointSingle{2, 3}, TPointSingle{6, 3}, kWhite, blendLinear, blendLinear));
    for (int x = 2; x <= 5; ++x) EXPECT_EQ(*g.Seek(x, 3), kWhite) << x;
    EXPECT_EQ(*g.Seek(6, 3), 0x3F3F3F3Fu);  // the end pixel: a quarter
    for (int x = 0; x < 10; ++x) EXPECT_EQ(*g.Seek(x, 4), 0u) << x;  // weight 0 below
    EXPECT_EQ(*g.Seek(1, 3), 0u);

    // Half-way between two rows: both get half.
    TMemoryGraphic h(10, 6, 0);
    ASSERT_TRUE(h.DrawLine(TPointSingle{2, 2.5f}, TPointSingle{5, 2.5f}, kWhite, blendLinear, blendLinear));
    EXPECT_EQ(cover(h, 3, 2), 127);
    EXPECT_EQ(cover(h, 3, 3), 127);

    // A diagonal steps along y (a tie) with whole minor positions.
    TMemoryGraphic d(6, 6, 0);
    ASSERT_TRUE(d.DrawLine(TPointSingle{4, 4}, TPointSingle{0, 0}, kWhite, blendLinear, blendLinear));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(*d.Seek(k, k), kWhite) << k;
    EXPECT_EQ(*d.Seek(4, 4), 0x3F3F3F3Fu);
    EXPECT_EQ(*d.Seek(1, 0), 0u);

    // A line ending on the image's far edge writes nothing outside it.
    TMemoryGraphic e(10, 4, 0);
    ASSERT_TRUE(e.DrawLine(TPointSingle{2, 3}, TPointSingle{10, 3}, kWhite, blendLinear, blendLinear));
    EXPECT_EQ(*e.Seek(9, 3), kWhite);
    ASSERT_TRUE(e.DrawLine(TPointSingle{9.5f, -3}, TPointSingle{9.5f, 8}, kWhite, blendLinear, blendLinear));
    // Outside, or a single point: nothing.
    EXPECT_FALSE(e.DrawLine(TPointSingle{20, 1}, TPointSingle{30, 1}, kWhite, blendLinear, blendLinear));
    EXPECT_FALSE(e.DrawLine(TPointSingle{1, 1}, TPointSingle{1, 1}, kWhite, blendLinear, blendLinear));
}

TEST(MemoryGraphicShapes, PolyLineJoinsSegments)
{
    TMemoryGraphic g(8, 8, 0);
    const TPointSingle one[1] = {{1, 1}};
    EXPECT_FALSE(g.DrawPolyLine(one, 1, kWhite, blendLinear, blendLinear));
    EXPECT_EQ(pixels(g), std::vector<uint32_t>(64, 0u));
    const TPointSingle pts[3] = {{1, 1}, {5, 1}, {5, 5}};
    ASSERT_TRUE(g.DrawPolyLine(pts, 3, kWhite, blendLinear, blendLinear));
    EXPECT_EQ(*g.Seek(3, 1), kWhite);
    EXPECT_EQ(*g.Seek(5, 3), kWhite);
    EXPECT_EQ(*g.Seek(5, 1), kWhite);  // the joint: a quarter, then full
    EXPECT_EQ(*g.Seek(5, 5), 0x3F3F3F3Fu);
    const TPointSingle away[3] = {{1, 1}, {20, 20}, {30, 30}};
    EXPECT_FALSE(g.DrawPolyLine(away, 3, kWhite, blendLinear, blendLinear));
}

TEST(MemoryGraphicSums, AreasAddTheirCoveredPixels)
{
    TMemoryGraphic g(10, 10, kWhite);
    TColorSingle sum{0, 0, 0, 0};
    EXPECT_FLOAT_EQ(g.GetSumColor(sum, rectSingle(2, 2, 5, 5)), 9.0f);
    EXPECT_FLOAT_EQ(sum.r, 9.0f);
    EXPECT_FLOAT_EQ(sum.a, 9.0f);
    // Added to, not cleared; outside gives 0 and leaves the sum alone.
    EXPECT_FLOAT_EQ(g.GetSumColor(sum, rectSingle(0.5f, 0, 1, 1)), 0.5f);
    EXPECT_FLOAT_EQ(sum.b, 9.5f);
    EXPECT_EQ(g.GetSumColor(sum, rectSingle(20, 20, 30, 30)), 0.0f);
    EXPECT_FLOAT_EQ(sum.g, 9.5f);
    // Cut by the image's edge: only the part inside counts.
    TColorSingle edge{0, 0, 0, 0};
    EXPECT_FLOAT_EQ(g.GetSumColor(edge, rectSingle(-2, 0, 2, 1)), 2.0f);

    // The triangle between the diagonal and the named corner: half the box.
    *g.Seek(0, 0) = 0xFF000000u;  // black in the top-left corner
    const TSumColorDirection dirs[4] = {scTopLeft, scTopRight, scBottomLeft, scBottomRight};
    for (TSumColorDirection d : dirs) {
        TColorSingle c{0, 0, 0, 0};
        EXPECT_FLOAT_EQ(g.GetSumColor(c, rectSingle(0, 0, 4, 4), d), 8.0f) << int(d);
        EXPECT_FLOAT_EQ(c.a, 8.0f);
        // Only the top-left triangle holds the black pixel (half of it lies in
        // the two triangles that share the diagonal through it).
        const float black = d == scTopLeft ? 1.0f : d == scBottomRight ? 0.0f : 0.5f;
        EXPECT_FLOAT_EQ(c.r, 8.0f - black) << int(d);
    }
    // A quadrilateral: a diamond over whole pixels covers half of its box.
    TColorSingle q{0, 0, 0, 0};
    EXPECT_FLOAT_EQ(g.GetSumColor(q, TPointSingle{6, 4}, TPointSingle{8, 6}, TPointSingle{6, 8}, TPointSingle{4, 6}),
                    8.0f);
    TMemoryGraphic empty;
    EXPECT_EQ(empty.GetSumColor(q, rectSingle(0, 0, 1, 1)), 0.0f);
}

uint8_t keepByPointer(uint8_t bg, uint8_t fg, float a) { return blendKeep(bg, fg, a); }
uint8_t copyByPointer(uint8_t bg, uint8_t fg, float a) { return blendCopy(bg, fg, a); }
uint8_t linearByPointer(uint8_t bg, uint8_t fg, float a) { return blendLinear(bg, fg, a); }

TEST(MemoryGraphicShapes, InlineCallbacksGiveThePointerPathsBytes)
{
    using Painter = bool (*)(TMemoryGraphic&, TBlendProc, TBlendProc);
    const Painter painters[] = {
        [](TMemoryGraphic& g, TBlendProc r, TBlendProc a) {
            return g.FillCircle(TPointSingle{7.3f, 6.6f}, 4.2f, 0x80FF8040u, r, a);
        },
        [](TMemoryGraphic& g, TBlendProc r, TBlendProc a) {
            return g.DrawHueCircle(TPoint{1, 0}, 14, 3, 0.4f, 0.8f, 0.9f, 0.7f, r, a, false);
        },
        [](TMemoryGraphic& g, TBlendProc r, TBlendProc a) {
            return g.FillEllipse(TPointSingle{8, 8}, TPointSingle{6, 3}, 0.5f, 0.7f, 0xFF20C040u, 0x60FF0000u, r, a);
        },
        [](TMemoryGraphic& g, TBlendProc r, TBlendProc a) {
            return g.GradientEllipse(TPointSingle{8, 7}, TPointSingle{5, 7}, 1.1f, 0xC0FFFFFFu, r, a);
        },
        [](TMemoryGraphic& g, TBlendProc r, TBlendProc a) {
            return g.FillIsoscelesTriangle(TRectL{2, 1, 13, 9}, 0xFF0000FFu, 0x80FF0000u, 0xFF00FF00u, adRightLeft, r,
                                           a);
        },
        [](TMemoryGraphic& g, TBlendProc r, TBlendProc a) {
            return g.FillRightTriangle(TPoint{14, 2}, TPoint{3, 12}, 0x90406080u, r, a);
        },
        [](TMemoryGraphic& g, TBlendProc r, TBlendProc a) {
            return g.DrawLine(TPointSingle{1.2f, 13.7f}, TPointSingle{14.6f, 2.1f}, 0xE0FFFF00u, r, a);
        },
        [](TMemoryGraphic& g, TBlendProc r, TBlendProc a) {
            return g.FillSaturationValueRectangle(TRectL{0, 0, 16, 16}, 2.0f, 0.6f, adRightLeft, adTopBottom, r, a,
                                                  true);
        },
        [](TMemoryGraphic& g, TBlendProc r, TBlendProc a) {
            return g.FillCheckBoard(TRectL{-1, 2, 15, 16}, tagSIZE{3, 2}, 0x80FFFFFFu, 0xFF000000u, r, a);
        },
    };
    const TBlendProc known[3] = {blendKeep, blendCopy, blendLinear};
    const TBlendProc pointers[3] = {keepByPointer, copyByPointer, linearByPointer};
    for (size_t k = 0; k < std::size(painters); ++k)
        for (int r = 0; r < 3; ++r)
            for (int a = 0; a < 3; ++a) {
                TMemoryGraphic fast(16, 16, 0x7F204060u), plain(16, 16, 0x7F204060u);
                ASSERT_TRUE(painters[k](fast, known[r], known[a]));
                ASSERT_TRUE(painters[k](plain, pointers[r], pointers[a]));
                EXPECT_EQ(pixels(fast), pixels(plain)) << k << ": " << r << "," << a;
            }
}

}  // namespace
