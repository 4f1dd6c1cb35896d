#include "brush/area_map.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

using testsupport::gridsEqual;

namespace {

constexpr int32_t kOne = 65536;

int32_t fx(double v) { return static_cast<int32_t>(v * kOne); }

// Maps hold non-negative cells; the grid printer takes unsigned values.
::testing::AssertionResult cellsEqual(const std::vector<int32_t>& expected, const std::vector<int32_t>& actual, int w)
{
    return gridsEqual(std::vector<uint32_t>(expected.begin(), expected.end()),
                      std::vector<uint32_t>(actual.begin(), actual.end()), w);
}

double sumOf(const std::vector<int32_t>& m)
{
    double s = 0;
    for (int32_t v : m) s += v / double(kOne);
    return s;
}

}  // namespace

TEST(AreaMap, TinyCircleCoversOnePixelAtHalfWeight)
{
    for (bool dirX : {true, false}) {
        std::vector<int32_t> m(9, 0);
        TPoint cp{};
        ASSERT_TRUE(exPaint5::makeCircleAreaMap(m.data(), {3, 3}, fx(1.5), fx(1.5), fx(0.3), dirX, cp));
        // 0.6 pixel wide run at weight 0.5.
        EXPECT_TRUE(cellsEqual({0, 0, 0, 0, 19660, 0, 0, 0, 0}, m, 3));
        EXPECT_EQ(cp.x, 1);
        EXPECT_EQ(cp.y, 1);
    }
}

// An upright ellipse 0.6 px wide and 6 px high: the rows meet it in one
// half-weight run through the centre; the columns draw it whole.
TEST(AreaMap, AnEllipseNarrowAlongItsRunsIsOneHalfWeightRun)
{
    SEllipseParam e;
    exPaint5::makeEllipseParam(e, 3.0f, 10, 90);
    ASSERT_NEAR(e.w, 0.3f, 1e-4);
    ASSERT_NEAR(e.h, 3.0f, 1e-4);
    for (bool dirX : {true, false}) {
        SCOPED_TRACE(dirX);
        std::vector<int32_t> m(81, 0);
        TPoint cp{};
        ASSERT_TRUE(exPaint5::makeEllipseAreaMap(m.data(), {9, 9}, fx(4.5), fx(4.5), e, dirX, cp));
        int cells = 0;
        for (int32_t v : m) cells += v != 0;
        if (dirX) {
            EXPECT_EQ(cells, 1);
            EXPECT_NEAR(m[4 * 9 + 4], 19660, 2);
        } else {
            // One column 0.6 px wide, 1.5 .. 7.5 along it.
            EXPECT_EQ(cells, 7);
            EXPECT_NEAR(m[1 * 9 + 4], 19660, 2);
            EXPECT_NEAR(m[4 * 9 + 4], 39321, 2);
        }
    }
}

TEST(AreaMap, UnitCircleOnACornerCoversFourPixels)
{
    // Rows 1 and 2 are at |dy| = 0.5: half chord sqrt(0.75), run 1.134 .. 2.866.
    const int32_t c = 56755;
    for (bool dirX : {true, false}) {
        std::vector<int32_t> m(16, 0);
        TPoint cp{};
        exPaint5::makeCircleAreaMap(m.data(), {4, 4}, fx(2), fx(2), fx(1), dirX, cp);
        EXPECT_TRUE(cellsEqual({0, 0, 0, 0, 0, c, c, 0, 0, c, c, 0, 0, 0, 0, 0}, m, 4));
    }
}

TEST(AreaMap, CoverageAddsUpToTheShapeArea)
{
    const sSize sz{24, 24};
    for (bool dirX : {true, false}) {
        std::vector<int32_t> m(24 * 24, 0);
        TPoint cp{};
        exPaint5::makeCircleAreaMap(m.data(), sz, fx(11.2), fx(12.7), fx(5.3), dirX, cp);
        EXPECT_NEAR(sumOf(m), std::numbers::pi * 5.3 * 5.3, 2.0) << dirX;
        EXPECT_EQ(cp.x, 11);
        EXPECT_EQ(cp.y, 12);

        SEllipseParam e;
        exPaint5::makeEllipseParam(e, 8.0f, 50, 30);
        std::vector<int32_t> em(24 * 24, 0);
        exPaint5::makeEllipseAreaMap(em.data(), sz, fx(12.3), fx(11.6), e, dirX, cp);
        EXPECT_NEAR(sumOf(em), std::numbers::pi * 8.0 * 4.0, 2.5) << dirX;
    }
}

TEST(AreaMap, EllipseTermsAndFlatnessZero)
{
    SEllipseParam e;
    exPaint5::makeEllipseParam(e, 10.0f, 50, 0);
    EXPECT_FLOAT_EQ(e.b, 5.0f);
    EXPECT_FLOAT_EQ(e.w, 10.0f);
    EXPECT_FLOAT_EQ(e.h, 5.0f);
    exPaint5::makeEllipseParam(e, 10.0f, 50, 90);
    EXPECT_NEAR(e.w, 5.0f, 1e-4);
    EXPECT_NEAR(e.h, 10.0f, 1e-4);
    // Flatness 0 from a stream draws the thinnest ellipse, never a division by zero.
    exPaint5::makeEllipseParam(e, 10.0f, 0, 45);
    EXPECT_FLOAT_EQ(e.IFlat, 100.0f);
    EXPECT_TRUE(std::isfinite(e.w) && std::isfinite(e.h) && e.w > 0 && e.h > 0);
    std::vector<int32_t> m(30 * 30, 0);
    TPoint cp{};
    EXPECT_TRUE(exPaint5::makeEllipseAreaMap(m.data(), {30, 30}, fx(15), fx(15), e, true, cp));
    EXPECT_GT(sumOf(m), 0.0);
}

TEST(AreaMap, RadiusMapsMeasureAlongTheAxes)
{
    // Angle 90: the major axis is vertical (a = 8), the minor horizontal (b = 4).
    SEllipseParam e;
    exPaint5::makeEllipseParam(e, 8.0f, 50, 90);
    std::vector<int32_t> m(20 * 20, -1);
    TPoint cp{};
    exPaint5::makeEllipseRadiusMap(m.data(), {20, 20}, fx(10.5), fx(10.5), e, true, cp);
    EXPECT_EQ(m[10 * 20 + 10], 0);
    EXPECT_NEAR(m[6 * 20 + 10], kOne / 2, 8);   // 4 up on the major axis
    EXPECT_NEAR(m[10 * 20 + 12], kOne / 2, 8);  // 2 right on the minor axis
    EXPECT_EQ(m[0], -1);                        // outside every run: left alone

    std::vector<int32_t> c(10 * 10, -1);
    exPaint5::makeCircleRadiusMap(c.data(), {10, 10}, fx(5.5), fx(5.5), fx(4), false, cp);
    EXPECT_EQ(c[5 * 10 + 5], 0);
    EXPECT_EQ(c[5 * 10 + 7], kOne / 2);
}

TEST(AreaMap, RunsStartingOutsideTheMapAreSkipped)
{
    std::vector<int32_t> m(6 * 6, 0);
    TPoint cp{};
    // Centre near the left edge: every row's run starts left of the map.
    exPaint5::makeCircleAreaMap(m.data(), {6, 6}, fx(0.2), fx(3), fx(2), true, cp);
    EXPECT_EQ(sumOf(m), 0.0);
    // Near the right edge the runs are cut at the far end instead.
    exPaint5::makeCircleAreaMap(m.data(), {6, 6}, fx(5.8), fx(3), fx(2), true, cp);
    EXPECT_GT(sumOf(m), 2.0);
    EXPECT_FALSE(exPaint5::makeCircleAreaMap(nullptr, {6, 6}, 0, 0, kOne, true, cp));
}
