/*
 * Tests the exUtils helpers for rectangles (half-open corners x0, y0, x1, y1), boxes (origin plus
 * width and height) and sizes: clipping, union, subtraction, gaps, clamping and fitting a source
 * into a frame. It also covers a seeded random sequence, fractions, 16.16 fixed-point arithmetic,
 * byte fills and compares, and quickSort in both its untyped and typed forms. The local helpers R,
 * B, sameRect and sameBox build inputs and compare results field for field, so a failure prints
 * both sides.
 */
#include "raster/ex_utils.h"
#include "raster/draw_trunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace exUtils;

namespace {

// Builds a rectangle from its corners; the rest of the struct is zeroed first, so byte comparison
// stays exact.
sRect R(int x0, int y0, int x1, int y1)
{
    sRect r{};
    r.x0 = x0, r.y0 = y0, r.x1 = x1, r.y1 = y1;
    return r;
}

// Builds a box from its origin and extent, zeroing the rest of the struct first.
sBox B(int x, int y, int w, int h)
{
    sBox b{};
    b.x = x, b.y = y, b.w = w, b.h = h;
    return b;
}

::testing::AssertionResult sameRect(const sRect& e, const sRect& a)
{
    // memcmp over the whole struct, so every field must match exactly.
    if (std::memcmp(&e, &a, sizeof e) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << e.x0 << "," << e.y0 << "," << e.x1 << "," << e.y1
                                         << ") got (" << a.x0 << "," << a.y0 << "," << a.x1 << "," << a.y1 << ")";
}

::testing::AssertionResult sameBox(const sBox& e, const sBox& a)
{
    if (std::memcmp(&e, &a, sizeof e) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << e.x << "," << e.y << "," << e.w << "," << e.h
                                         << ") got (" << a.x << "," << a.y << "," << a.w << "," << a.h << ")";
}

}  // namespace

TEST(ExUtilsRand, FollowsTheLinearCongruentialFormula)
{
    // Reference values computed by hand from val = val * 134775813 + 1 and
    // min + (((max - min) * val) >> 32) in unsigned 64-bit arithmetic.
    struct Case {
        uint32_t seed;
        int32_t min, max;
        std::vector<int32_t> values;
        uint32_t lastVal;
    };
    // With seed 1, val becomes 1 x 134775813 + 1 = 134775814, and (100 x 134775814) >> 32 = 3, the
    // first value; with seed 0 over the full span, val becomes 1, (2^32 - 1) >> 32 is 0, and the
    // first value is INT32_MIN.
    const Case cases[] = {
        {1, 0, 100, {3, 86, 20, 27, 67, 31}, 1368768587u},
        {12345, -10, 10, {-3, -5, -9, 1, 2, -4}, 1467157059u},
        {0, INT32_MIN, INT32_MAX, {INT32_MIN, -2012707835, 1550691358, -1277405029}, 870078620u},
        {7, 5, 5, {5, 5, 5}, 1081369482u},
    };
    for (const Case& c : cases) {
        SRand r;
        // 0xCD in every byte, so initRand must set seed, val and cnt itself rather than rely on
        // zeroed memory.
        std::memset(&r, 0xCD, sizeof r);
        initRand(r, c.seed, c.min, c.max);
        EXPECT_EQ(r.seed, c.seed);
        EXPECT_EQ(r.val, c.seed);
        EXPECT_EQ(r.cnt, 0u);
        for (int32_t want : c.values) EXPECT_EQ(nextRand(r), want) << "seed " << c.seed;
        // cnt counts the calls to nextRand, while seed keeps the starting value.
        EXPECT_EQ(r.cnt, c.values.size());
        EXPECT_EQ(r.val, c.lastVal);
        EXPECT_EQ(r.seed, c.seed);
    }
}

// Since val is below 2^32, ((max - min) x val) >> 32 stays below max - min, so the range [-3, 4)
// never yields 4; all seven values from -3 to 3 must appear in 2000 draws.
TEST(ExUtilsRand, SameSeedSameSequenceAndMaxNeverComes)
{
    SRand a, b;
    initRand(a, 0xDEADBEEF, -3, 4);
    initRand(b, 0xDEADBEEF, -3, 4);
    bool seen[7] = {};
    for (int i = 0; i < 2000; ++i) {
        const int32_t v = nextRand(a);
        ASSERT_EQ(v, nextRand(b));
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        seen[v + 3] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
}

TEST(ExUtilsFit, KeepAspectTable)
{
    struct Case {
        sSize frame, source;
        sBox want;
    };
    // For a 100 x 50 source in a 40 x 40 frame the scale is set by the width: 40 x 20 at y = (40 -
    // 20) / 2 = 10; 1 x 1000 scaled to height 100 gives width 0.1, raised to 1, at x = (100 - 1) /
    // 2 = 49; a 1 x 1 source in 7 x 100 gives 7 x 7 at y = 93 / 2 = 46.
    const Case cases[] = {
        {{40, 40}, {100, 50}, B(0, 10, 40, 20)},     // wider: full width, centred vertically
        {{100, 100}, {1, 1000}, B(49, 0, 1, 100)},   // width 0 becomes 1
        {{100, 100}, {1000, 1}, B(0, 49, 100, 1)},   // height 0 becomes 1
        {{40, 40}, {50, 100}, B(10, 0, 20, 40)},     // taller
        {{30, 20}, {300, 200}, B(0, 0, 30, 20)},     // equal aspect: the whole frame
        {{10, 10}, {3, 10}, B(3, 0, 3, 10)},         // (10 - 3) / 2 truncated
        {{7, 100}, {1, 1}, B(0, 46, 7, 7)},
        {{40, 40}, {0, 50}, B(0, 0, 40, 40)},        // no aspect: no division by zero
    };
    for (const Case& c : cases) {
        // Every field is preset to -9 so that each one must be written.
        sBox out = B(-9, -9, -9, -9);
        EXPECT_TRUE(fitSizeKeepAspect(out, c.frame, c.source));
        EXPECT_TRUE(sameBox(c.want, out)) << "source " << c.source.x << "x" << c.source.y;
    }
}

TEST(ExUtilsFit, CentredShowsAFittingSourceUnscaled)
{
    sBox out{};
    // 11 x 40 fits as it is and is centred at x = (40 - 11) / 2 = 14; 100 x 50 does not fit and is
    // scaled as in the aspect table.
    EXPECT_TRUE(fitSizeCentred(out, sSize{40, 40}, sSize{11, 40}));
    EXPECT_TRUE(sameBox(B(14, 0, 11, 40), out));
    EXPECT_TRUE(fitSizeCentred(out, sSize{40, 40}, sSize{100, 50}));
    EXPECT_TRUE(sameBox(B(0, 10, 40, 20), out));
}

TEST(ExUtilsClip, ClipRectTable)
{
    struct Case {
        sRect r, clip;
        bool ok;
        sRect want;  // checked only when ok
    };
    // The result keeps x0 < x1 and y0 < y1 or the call fails; in the second case x0 is raised to
    // 10, which equals x1, so nothing remains.
    const Case cases[] = {
        {R(5, 5, 10, 10), R(0, 0, 8, 8), true, R(5, 5, 8, 8)},
        {R(5, 5, 10, 10), R(10, 0, 20, 20), false, {}},      // x0 moved to 10, not below x1
        {R(-5, -5, 30, 30), R(0, 0, 8, 8), true, R(0, 0, 8, 8)},
        {R(2, 3, 4, 5), R(0, 0, 8, 8), true, R(2, 3, 4, 5)},
        {R(-9, 0, -1, 4), R(0, 0, 8, 8), false, {}},         // wholly left
        {R(9, 0, 12, 4), R(0, 0, 8, 8), false, {}},          // wholly right
        {R(0, 8, 4, 12), R(0, 0, 8, 8), false, {}},          // touching the bottom edge only
        {R(3, 3, 3, 6), R(0, 0, 8, 8), false, {}},           // empty
    };
    for (const Case& c : cases) {
        sRect r = c.r;
        EXPECT_EQ(clipRect(r, c.clip), c.ok) << c.r.x0 << "," << c.r.y0 << "," << c.r.x1 << "," << c.r.y1;
        if (c.ok) {
            EXPECT_TRUE(sameRect(c.want, r));
        }
    }

    // The float clip raises x0 from -0.5 to 0 and lowers x1 from 9 to 8.5, leaving y0 untouched
    // because it is already inside.
    sFRect f{};
    f.x0 = -0.5f, f.y0 = 1.25f, f.x1 = 9.0f, f.y1 = 2.0f;
    sFRect fc{};
    fc.x0 = 0, fc.y0 = 0, fc.x1 = 8.5f, fc.y1 = 8.5f;
    EXPECT_TRUE(clipFRect(f, fc));
    EXPECT_EQ(f.x0, 0.0f);
    EXPECT_EQ(f.x1, 8.5f);
    EXPECT_EQ(f.y0, 1.25f);
}

TEST(ExUtilsClip, HostileBoxesSaturateInsteadOfWrapping)
{
    sBox b{};
    // x + w = INT32_MAX + 95 and y + h would overflow, so the far corner saturates at INT32_MAX;
    // likewise 10 - INT32_MIN saturates the width.
    b.x = INT32_MAX - 5; b.y = 10; b.w = 100; b.h = INT32_MAX;
    sRect r = exUtils::boxToRect(b);
    EXPECT_EQ(r.x1, INT32_MAX);
    EXPECT_EQ(r.y1, INT32_MAX);
    sRect clip{};
    clip.x1 = 64; clip.y1 = 64;
    EXPECT_FALSE(exUtils::clipBox(b, clip));
    sRect wide{};
    wide.x0 = INT32_MIN; wide.x1 = 10; wide.y1 = 1;
    EXPECT_EQ(exUtils::rectToBox(wide).w, INT32_MAX);
}

TEST(ExUtilsClip, ClipBoxWritesBackAndClipsBySizeAndBox)
{
    // The box spans -2..8 and 3..13; clipped to 6 x 6 it becomes 0..6 and 3..6, that is B(0, 3, 6,
    // 3).
    sBox b = B(-2, 3, 10, 10);
    EXPECT_TRUE(clipBoxBySize(b, sSize{6, 6}));
    EXPECT_TRUE(sameBox(B(0, 3, 6, 3), b));
    b = B(4, 4, 4, 4);
    // 4..8 meets 5..7 horizontally, giving x 5 with width 2, and the tall clip leaves the rows
    // 4..8 whole.
    EXPECT_TRUE(clipBoxByBox(b, B(5, 0, 2, 100)));
    EXPECT_TRUE(sameBox(B(5, 4, 2, 4), b));
    b = B(5, 5, 5, 5);
    EXPECT_FALSE(clipBox(b, R(10, 0, 20, 20)));
    EXPECT_TRUE(sameBox(B(10, 5, 0, 5), b));  // written back even on false
}

TEST(ExUtilsRects, IncludeAndUnion)
{
    sRect r = R(2, 2, 3, 3);
    // The point (5, 1) pushes x1 to 6, one past it because the edge is exclusive, and y0 down to
    // 1.
    includePoint(r, TPoint{5, 1});
    EXPECT_TRUE(sameRect(R(2, 1, 6, 3), r));
    includePoint(r, TPoint{3, 2});  // inside already
    EXPECT_TRUE(sameRect(R(2, 1, 6, 3), r));

    r = R(0, 0, 2, 2);
    // The union takes the smaller low corner and the larger high corner: (-1, 0) to (5, 3).
    unionRect(r, R(-1, 1, 5, 3));
    EXPECT_TRUE(sameRect(R(-1, 0, 5, 3), r));

    sBox b = B(0, 0, 2, 2);
    // Boxes 0..2 and 5..6 join into 0..6 on both axes.
    unionBox(b, B(5, 5, 1, 1));
    EXPECT_TRUE(sameBox(B(0, 0, 6, 6), b));

    sRect cleared = R(1, 2, 3, 4);
    clearRect(cleared);
    EXPECT_TRUE(sameRect(R(0, 0, 0, 0), cleared));
}

TEST(ExUtilsRects, SubtractRectCoversOuterExactlyOnce)
{
    struct Case {
        sRect inner, outer;
        int count;
    };
    // Cases cover an inner rectangle in the middle, flush with a corner, equal to the outer,
    // spanning its full width, empty, and reaching past it, each with the number of strips
    // expected.
    const Case cases[] = {
        {R(3, 2, 6, 5), R(0, 0, 10, 8), 4},
        {R(0, 0, 4, 4), R(0, 0, 10, 8), 2},   // flush with top-left: right and below
        {R(0, 0, 10, 8), R(0, 0, 10, 8), 0},
        {R(0, 3, 10, 5), R(0, 0, 10, 8), 2},  // full-width band: above and below only
        {R(5, 5, 5, 5), R(0, 0, 10, 8), 2},   // empty inner
        {R(-4, -4, 3, 20), R(0, 0, 10, 8), 1},  // reaching beyond outer
    };
    for (const Case& c : cases) {
        sRect out[4];
        // Writes up to four strips into out and returns how many.
        const int n = subtractRect(c.inner, c.outer, out);
        ASSERT_EQ(n, c.count);
        // Every pixel of outer is in inner or in exactly one strip.
        for (int y = c.outer.y0; y < c.outer.y1; ++y)
            for (int x = c.outer.x0; x < c.outer.x1; ++x) {
                int hits = pointInRect(c.inner, TPoint{x, y}) ? 1 : 0;
                for (int i = 0; i < n; ++i) hits += pointInRect(out[i], TPoint{x, y}) ? 1 : 0;
                ASSERT_EQ(hits, 1) << "pixel " << x << "," << y;
            }
        for (int i = 0; i < n; ++i) {
            sRect s = out[i];
            EXPECT_TRUE(clipRect(s, c.outer));
            EXPECT_TRUE(sameRect(out[i], s)) << "strip outside outer";
        }
    }
    sRect out[4];
    // The order is above, left, right, below; above and below take the full outer width, while
    // left and right take only the inner rectangle's rows 2..5.
    ASSERT_EQ(subtractRect(R(3, 2, 6, 5), R(0, 0, 10, 8), out), 4);
    EXPECT_TRUE(sameRect(R(0, 0, 10, 2), out[0]));  // above, full width
    EXPECT_TRUE(sameRect(R(0, 2, 3, 5), out[1]));   // left
    EXPECT_TRUE(sameRect(R(6, 2, 10, 5), out[2]));  // right
    EXPECT_TRUE(sameRect(R(0, 5, 10, 8), out[3]));  // below, full width
}

TEST(ExUtilsRects, GapAndArea)
{
    // rectGap2 gives the squared gap: from (10, 10) to (13, 14) that is 3^2 + 4^2 = 25, zero when
    // touching or overlapping, and 100000^2 needs 64 bits.
    EXPECT_EQ(rectGap2(R(0, 0, 10, 10), R(10, 0, 20, 10)), 0);   // touching
    EXPECT_EQ(rectGap2(R(0, 0, 10, 10), R(5, 5, 6, 6)), 0);      // overlapping
    EXPECT_EQ(rectGap2(R(0, 0, 10, 10), R(13, 14, 20, 20)), 25);
    EXPECT_EQ(rectGap2(R(13, 14, 20, 20), R(0, 0, 10, 10)), 25);
    EXPECT_EQ(rectGap2(R(0, 0, 1, 1), R(0, 100001, 1, 100002)), int64_t(100000) * 100000);
    EXPECT_EQ(rectArea(R(1, 2, 4, 7)), 15);
    // 65536 x 65536 = 2^32, so the area is 64-bit.
    EXPECT_EQ(rectArea(R(0, 0, 65536, 65536)), int64_t(1) << 32);
}

TEST(ExUtilsTests, PointInsideRules)
{
    // Corners are half-open: x1 and y1 are outside.
    EXPECT_TRUE(pointInRect(R(0, 0, 4, 4), TPoint{3, 0}));
    EXPECT_FALSE(pointInRect(R(0, 0, 4, 4), TPoint{4, 0}));
    EXPECT_FALSE(pointInRect(R(0, 0, 4, 4), TPoint{0, 4}));
    EXPECT_TRUE(pointInBox(B(2, 2, 2, 2), TPoint{3, 3}));
    EXPECT_FALSE(pointInBox(B(2, 2, 2, 2), TPoint{4, 3}));
    // A box of zero width contains no point, not even its origin.
    EXPECT_FALSE(pointInBox(B(2, 2, 0, 2), TPoint{2, 2}));
    EXPECT_TRUE(pointInSize(0, 0, 1, 1));
    EXPECT_FALSE(pointInSize(-1, 0, 10, 10));
    // Coordinates must lie in [0, w) and [0, h), so INT32_MIN and 10 are both refused.
    EXPECT_FALSE(pointInSize(0, INT32_MIN, 10, 10));
    EXPECT_FALSE(pointInSize(10, 0, 10, 10));
    EXPECT_TRUE(boxInSize(B(0, 0, 4, 4), sSize{4, 4}));
    EXPECT_FALSE(boxInSize(B(1, 0, 4, 4), sSize{4, 4}));
    // INT32_MAX + 4 would wrap negative; it is still refused.
    EXPECT_FALSE(boxInSize(B(INT32_MAX, 0, 4, 4), sSize{4, 4}));  // no wrap-around
    // True when the second size is no larger than the first on both axes.
    EXPECT_TRUE(sizeFits(sSize{4, 4}, sSize{4, 3}));
    EXPECT_FALSE(sizeFits(sSize{4, 4}, sSize{5, 3}));
}

TEST(ExUtilsTests, ClampPointsAndBoxes)
{
    TPoint p{-5, 50};
    // Each coordinate is clamped into [0, extent - 1]: -5 becomes 0 and 50 becomes 19.
    clampPointToSize(p, sSize{10, 20});
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 19);
    p = TPoint{7, 7};
    // With a zero size the upper bound is -1, and the result is 0 on both axes.
    clampPointToSize(p, sSize{0, 0});  // negative coordinate becomes 0
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    p = TPoint{100, -100};
    // Box x spans 10..15, so 100 becomes 14; with zero height y goes to the box's y.
    clampPointToBox(p, B(10, 10, 5, 0));
    EXPECT_EQ(p.x, 14);
    EXPECT_EQ(p.y, 10);  // no extent: the origin

    sBox b = B(-7, 3, 10, 4);
    // A box that fits is moved inside the frame: 50,50 of size 4 into 10 x 20 lands at 6,16; one
    // wider than the frame fails and is left unchanged.
    EXPECT_TRUE(clampBoxIntoBox(b, B(0, 0, 10, 20)));  // as wide as the frame: at frame x
    EXPECT_TRUE(sameBox(B(0, 3, 10, 4), b));
    b = B(50, 50, 4, 4);
    EXPECT_TRUE(clampBoxIntoBox(b, B(0, 0, 10, 20)));
    EXPECT_TRUE(sameBox(B(6, 16, 4, 4), b));
    b = B(1, 1, 11, 4);
    EXPECT_FALSE(clampBoxIntoBox(b, B(0, 0, 10, 20)));
    EXPECT_TRUE(sameBox(B(1, 1, 11, 4), b));
}

TEST(ExUtilsConvert, PointsBoxesAndFloatRects)
{
    // Neither truncation nor rounding to nearest: -0.5 gives -1, 2.98 gives 2 and -0.02 gives -1,
    // while 2.995 gives 3.
    const TPoint q = fposToPoint(sFPos{-0.5f, 2.995f});
    EXPECT_EQ(q.x, -1);
    EXPECT_EQ(q.y, 3);
    const TPoint q2 = fposToPoint(sFPos{2.98f, -0.02f});
    EXPECT_EQ(q2.x, 2);
    EXPECT_EQ(q2.y, -1);

    sBox b{};
    // The corners are ordered: (5, 5) and (2, 1) give origin (2, 1) and size 3 x 4, and boxToRect
    // places the far corner at (5, 5).
    boxFromPoints(b, TPoint{5, 5}, TPoint{2, 1});
    EXPECT_TRUE(sameBox(B(2, 1, 3, 4), b));
    EXPECT_TRUE(sameRect(R(2, 1, 5, 5), boxToRect(b)));
    EXPECT_TRUE(sameBox(b, rectToBox(boxToRect2(b))));
    sBox b2{};
    // rectToBox2 writes through its second argument: 1..4 and 1..9 give size 3 x 8.
    rectToBox2(R(1, 1, 4, 9), b2);
    EXPECT_TRUE(sameBox(B(1, 1, 3, 8), b2));
    const sSize s{3, 4};
    EXPECT_TRUE(sameBox(B(0, 0, 3, 4), sizePtrToBox(&s)));

    sFRect f{};
    f.x0 = -0.5f, f.y0 = 0.2f, f.x1 = 2.1f, f.y1 = 3.0f;
    // The float rectangle is widened outward to whole pixels: -0.5 goes to -1, 0.2 to 0, 2.1 to 3
    // and 3.0 stays 3; the box is then 4 wide.
    EXPECT_TRUE(sameRect(R(-1, 0, 3, 3), fRectToRect(f)));
    EXPECT_TRUE(sameBox(B(-1, 0, 4, 3), fRectToBox(f)));
    // The smaller coordinates become x0 and y0, and the larger ones plus 1.0 become x1 and y1: 4.5
    // + 1 = 5.5 and 3.25 + 1 = 4.25.
    fRectFromFPos(f, sFPos{4.5f, 1.0f}, sFPos{2.0f, 3.25f});
    EXPECT_EQ(f.x0, 2.0f);
    EXPECT_EQ(f.x1, 5.5f);
    EXPECT_EQ(f.y0, 1.0f);
    EXPECT_EQ(f.y1, 4.25f);
}

TEST(ExUtilsScalars, FractionsRangesAndRounding)
{
    // A zero denominator gives 32767.0 instead of dividing.
    EXPECT_EQ(fractionToFloat(TFraction{3, 0}), 32767.0f);
    EXPECT_EQ(fractionToFloat(TFraction{1, 3}), 1.0f / 3.0f);
    // The gcd works on magnitudes, so signs drop, and gcd(0, 0) is 0.
    EXPECT_EQ(gcd(12, -18), 6);
    EXPECT_EQ(gcd(-7, 0), 7);
    EXPECT_EQ(gcd(0, 0), 0);
    // Fractions compare by value: 2/4 and 3/6 are the same.
    EXPECT_TRUE(sameFraction(TFraction{2, 4}, TFraction{3, 6}));
    EXPECT_FALSE(sameFraction(TFraction{2, 4}, TFraction{2, 3}));
    EXPECT_TRUE(isWholeFraction(TFraction{6, 3}));
    EXPECT_FALSE(isWholeFraction(TFraction{3, 6}));
    EXPECT_TRUE(isUnitFraction(TFraction{4, 4}));
    EXPECT_TRUE(isFractionAtLeastOne(TFraction{4, 4}));
    EXPECT_FALSE(isFractionAtLeastOne(TFraction{1, 2}));

    sRange r{};
    // makeRange orders its ends, and extendRange widens only the side the value lies past.
    makeRange(r, 9, -2);
    EXPECT_EQ(r.min, -2);
    EXPECT_EQ(r.max, 9);
    extendRange(r, 12);
    EXPECT_EQ(r.max, 12);
    EXPECT_TRUE(inRange(r, -2));
    EXPECT_FALSE(inRange(r, 13));

    EXPECT_EQ(clamp(5, 0, 3), 3);
    EXPECT_EQ(clamp(-1, 0, 3), 0);
    // lo is checked first, then the smaller of v and hi is taken, so when lo > hi, 5 gives 7 and 9
    // gives 3.
    EXPECT_EQ(clamp(5, 7, 3), 7);  // below lo: lo
    EXPECT_EQ(clamp(9, 7, 3), 3);  // otherwise the smaller of v and hi
    int lo = 4, hi = 2;
    // lo and hi come back as the minimum and maximum of all three values: 2 and 4.
    minMax3(lo, hi, 3);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 4);
    uint16_t w = 0x1234;
    swapWordBytes(w);
    EXPECT_EQ(w, 0x3412);

    const struct {
        float v;
        int32_t want;
    } rounds[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {2.4999998f, 2}, {1e10f, INT32_MAX},
                  {-1e10f, INT32_MIN}};
    for (const auto& c : rounds) EXPECT_EQ(roundF(c.v), c.want) << c.v;
}

TEST(ExUtilsFixed, FixedPointTable)
{
    // 16.16 values: 65536 is 1.0, so 65537 rounds up to 2, -65535 to 0, and INT32_MAX (almost
    // 32768.0) to 32768.
    EXPECT_EQ(fixCeil(65536), 1);
    EXPECT_EQ(fixCeil(65537), 2);
    EXPECT_EQ(fixCeil(-65535), 0);
    EXPECT_EQ(fixCeil(INT32_MAX), 32768);
    EXPECT_EQ(fixCeilFix(65537), 131072);
    // The fraction is the low 16 bits (0xFFFF for -1); floor goes toward minus infinity, so -1
    // gives -1.
    EXPECT_EQ(fixFrac(-1), 0xFFFF);
    EXPECT_EQ(fixFloor(-1), -1);
    EXPECT_EQ(fixTrunc(-65536), -1);
    EXPECT_EQ(fixMul(3 << 16, -(1 << 15)), -(3 << 15));
    // 0x7FFF0000 x 0x20000 shifted right by 16 is 0xFFFE0000, which read as int32 is -131072.
    EXPECT_EQ(fixMul(0x7FFF0000, 0x20000), -131072);  // 64-bit product, low 32 bits kept
    // fixDiv(a, b) is a x 65536 / b rounded half to even: 65536 / 3 = 21845.33 gives 21845, and 1
    // x 65536 / 131072 = 0.5 gives 0.
    EXPECT_EQ(fixDiv(1, 3), 21845);
    EXPECT_EQ(fixDiv(1, 131072), 0);   // 0.5: to even
    EXPECT_EQ(fixDiv(3, 131072), 2);   // 1.5: to even
    EXPECT_EQ(fixDiv(-3, 131072), -2);
    // Dividing by zero gives INT32_MAX.
    EXPECT_EQ(fixDiv(5, 0), INT32_MAX);
    EXPECT_EQ(fixSqrt(4 << 16), 2 << 16);
    EXPECT_EQ(fixSqrt(2 << 16), 92682);  // sqrt(2) * 65536 = 92681.9
    EXPECT_EQ(fixSqrt(-5), 0);
    EXPECT_EQ(fixHypot(3 << 16, -(4 << 16)), 5 << 16);
    // floatToFix multiplies by 65536 and rounds half to even: 0.5 gives 0, 1.5 gives 2, and -1.25
    // gives -81920.
    EXPECT_EQ(floatToFix(0.5f / 65536.0f), 0);
    EXPECT_EQ(floatToFix(1.5f / 65536.0f), 2);
    EXPECT_EQ(floatToFix(-1.25f), -81920);
    // The double rounding against the extended one: ties, saturation, NaN.
    for (float f : {2.5f / 65536.0f, -2.5f / 65536.0f, 32767.99998f, 32768.0f, -32768.0f, -32768.00001f, 1e30f,
                    -1e30f, std::numeric_limits<float>::quiet_NaN(), 12345.678f, -0.0f})
        EXPECT_EQ(floatToFix(f), drawTrunc::round32(static_cast<long double>(f) * 65536.0L)) << f;
    EXPECT_EQ(fixToFloat(-98304), -1.5f);
    const sFPos p = fixPosToFPos(sFXPos{32768, -65536 * 3});
    EXPECT_EQ(p.x, 0.5f);
    EXPECT_EQ(p.y, -3.0f);
}

TEST(ExUtilsMemory, FillsCopiesAndCompares)
{
    uint8_t buf[7];
    // Seven bytes: one whole word, stored as 44 33 22 11, then three tail bytes that each take the
    // low byte 0x44.
    fillDWord(buf, 0x11223344, 7);
    const uint8_t want[7] = {0x44, 0x33, 0x22, 0x11, 0x44, 0x44, 0x44};
    EXPECT_EQ(std::memcmp(buf, want, 7), 0);
    // Only the six bytes asked for are written; byte 6 keeps 0x44.
    fillByteDWord(buf, 0xAB, 6);
    EXPECT_EQ(buf[5], 0xAB);
    EXPECT_EQ(buf[6], 0x44);
    // A count of zero writes nothing and still returns the buffer.
    EXPECT_EQ(fillBytes(buf, 1, 0), buf);

    uint8_t a[3] = {1, 0x80, 3}, b[3] = {1, 0x7F, 9};
    // Bytes compare unsigned, so 0x80 is above 0x7F; a count of 0 or an equal prefix gives 0.
    EXPECT_EQ(compareMem(a, b, 3), 1);  // unsigned bytes
    EXPECT_EQ(compareMem(b, a, 3), -1);
    EXPECT_EQ(compareMem(a, b, 1), 0);
    EXPECT_EQ(compareMem(a, b, 0), 0);

    uint8_t r[5] = {1, 2, 3, 4, 5};
    reverseBytes(r, 5);
    const uint8_t rw[5] = {5, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(r, rw, 5), 0);

    uint8_t m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Overlapping ranges with the destination after the source copy as if through a buffer: bytes
    // 1..6 land at positions 2..7.
    EXPECT_EQ(copyMem(m + 2, m, 6), m + 2);  // overlapping, destination after source
    const uint8_t mw[9] = {1, 2, 1, 2, 3, 4, 5, 6, 9};
    EXPECT_EQ(std::memcmp(m, mw, 9), 0);
}

namespace {

// A three-way comparison for ints; the context pointer goes unused.
int cmpInt(const void* a, const void* b, void*)
{
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

TEST(ExUtilsSort, SortsLikeTheStandardSort)
{
    std::mt19937 gen(42);
    // The sizes include 8, 9 and 10, and range 3 makes many duplicates while range 1000000 makes
    // few; each result must equal std::sort's.
    for (int n : {0, 1, 2, 8, 9, 10, 33, 1000, 20000}) {
        for (int range : {3, 1000000}) {
            std::vector<int> v(n);
            for (int& x : v) x = int(gen() % range);
            std::vector<int> want = v;
            std::sort(want.begin(), want.end());
            quickSort(v.data(), n, sizeof(int), cmpInt);
            ASSERT_EQ(v, want) << "n " << n << " range " << range;
        }
    }
    // Already sorted and reversed inputs.
    std::vector<int> up(5000), down(5000);
    for (int i = 0; i < 5000; ++i) up[i] = i, down[i] = 5000 - i;
    std::vector<int> want = up;
    quickSort(up.data(), 5000, sizeof(int), cmpInt);
    EXPECT_EQ(up, want);
    quickSort(down.data(), 5000, sizeof(int), cmpInt);
    // The reversed input 5000..1 must come out as 1..5000.
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(down[i], i + 1);
}

TEST(ExUtilsSort, EqualElementsOddSizesAndCapturingCompare)
{
    std::vector<int> same(50, 7);
    quickSort(same.data(), 50, sizeof(int), cmpInt);
    EXPECT_EQ(same, std::vector<int>(50, 7));

#pragma pack(push, 1)
    struct Rec3 {
        uint8_t key, a, b;
    };
#pragma pack(pop)
    // Packed 3-byte records, an element size that is not a power of two; the key is (i x 37) %
    // 251, with i kept in a and b.
    std::vector<Rec3> recs(300);
    for (int i = 0; i < 300; ++i) recs[i] = Rec3{uint8_t((i * 37) % 251), uint8_t(i), uint8_t(i >> 8)};
    int calls = 0;
    // The typed form takes a lambda comparing record pointers, here one that captures a call
    // counter.
    quickSort(recs.data(), 300, [&calls](const Rec3* x, const Rec3* y) {
        ++calls;
        return int(x->key) - int(y->key);
    });
    EXPECT_GT(calls, 0);
    for (int i = 1; i < 300; ++i) ASSERT_LE(recs[i - 1].key, recs[i].key);
    // Records moved whole: every payload still matches its key.
    for (const Rec3& r : recs) EXPECT_EQ(r.key, uint8_t(((r.a | (r.b << 8)) * 37) % 251));

    int untouched[2] = {2, 1};
    // With an element size of zero the array is left as it is.
    quickSort(untouched, 2, 0, cmpInt);  // no element size: nothing done
    EXPECT_EQ(untouched[0], 2);
}
