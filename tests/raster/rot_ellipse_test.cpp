// Three-point ellipses: the conic of worked examples, row crossings at the
// extreme rows, degenerate definitions, and the flattened polygon staying
// within a quarter pixel of the curve.
#include "raster/rot_ellipse.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The first two points are the ends of a horizontal diameter and the third lies on the circle
// above its middle, so the result is a circle of radius 5 centred at (5, 5), spanning rows 0 to
// 10.
TEST(RotEllipse, CircleThroughThreeSideMiddles)
{
    elps::SRotEllipse re;
    ASSERT_TRUE(elps::setRotEllipse(re, {0, 5}, {10, 5}, {5, 0}));
    EXPECT_FLOAT_EQ(re.k1, 5);
    EXPECT_EQ(re.rngY.min, 0);
    EXPECT_EQ(re.rngY.max, 10);
    struct SRowCase {
        int32_t y;
        int32_t n;
        float x0, x1;
    };
    // Rows 0 and 10 only touch the circle, giving one crossing at x 5. Row 5 passes through the
    // centre and crosses at 0 and 10. Rows -1 and 11 fall outside rngY and give no crossings, so p
    // is not checked for them.
    for (const SRowCase& c : {SRowCase{0, 1, 5, 5}, SRowCase{10, 1, 5, 5}, SRowCase{5, 2, 0, 10},
                              SRowCase{-1, 0, 0, 0}, SRowCase{11, 0, 0, 0}}) {
        SCOPED_TRACE(c.y);
        sFPos p[2];
        ASSERT_EQ(elps::crossRotEllipseRow(re, c.y, p), c.n);
        if (c.n) EXPECT_FLOAT_EQ(p[0].x, c.x0);
        if (c.n == 2) EXPECT_FLOAT_EQ(p[1].x, c.x1);
    }
    // Row 1: dy = -4, half width 3.
    sFPos p[2];
    // The half width is sqrt(25 - 16) = 3, so the crossings are 5 - 3 and 5 + 3, with the left one
    // first.
    ASSERT_EQ(elps::crossRotEllipseRow(re, 1, p), 2);
    EXPECT_FLOAT_EQ(p[0].x, 2);
    EXPECT_FLOAT_EQ(p[1].x, 8);
}

TEST(RotEllipse, WideEllipseConic)
{
    elps::SRotEllipse re;
    // The axis runs from -4 to 4 on row 0 and the third point lies 2 below its middle. This gives
    // an unrotated ellipse centred at the origin, whose rows run from -2 to 2.
    ASSERT_TRUE(elps::setRotEllipse(re, {-4, 0}, {4, 0}, {0, -2}));
    EXPECT_FLOAT_EQ(re.L, 4);
    EXPECT_FLOAT_EQ(re.M, 0);
    EXPECT_FLOAT_EQ(re.N, 16);
    EXPECT_FLOAT_EQ(re.k1, 2);
    EXPECT_EQ(re.rngY.min, -2);
    EXPECT_EQ(re.rngY.max, 2);
    sFPos p[2];
    ASSERT_EQ(elps::crossRotEllipseRow(re, 0, p), 2);
    EXPECT_FLOAT_EQ(p[0].x, -4);
    EXPECT_FLOAT_EQ(p[1].x, 4);
    EXPECT_FLOAT_EQ(elps::halfWidth(re), 4);
}

TEST(RotEllipse, DegenerateDefinitionsGiveNoEllipse)
{
    // These two values feed the infinite and the not-a-number cases below.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct SCase {
        const char* what;
        sFPos a, b, c;
    };
    // The cases are: a repeated axis point, which leaves no axis; three points on one line; a
    // non-finite coordinate; and coordinates near the float maximum, whose differences of about
    // 6e38 overflow single precision.
    for (const SCase& c : {SCase{"a0 = b0", {3, 3}, {3, 3}, {5, 0}}, SCase{"c0 on the line", {0, 0}, {10, 0}, {20, 0}},
                           SCase{"infinite", {0, 0}, {inf, 0}, {5, 5}}, SCase{"not a number", {0, nan}, {10, 0}, {5, 5}},
                           SCase{"beyond single precision", {-3e38f, 0}, {3e38f, 0}, {0, -3e38f}}}) {
        SCOPED_TRACE(c.what);
        elps::SRotEllipse re;
        // The list starts with one point so the test can show that a failed call empties it rather
        // than leaving old contents.
        std::vector<sFPos> list{{1, 1}};
        EXPECT_FALSE(elps::makeEllipsePoints(re, list, c.a, c.b, c.c, false));
        EXPECT_FALSE(re.enable);
        EXPECT_TRUE(list.empty());
        sFPos p[2];
        // A disabled ellipse must still answer row queries, and it answers with no crossings.
        EXPECT_EQ(elps::crossRotEllipseRow(re, 0, p), 0);
    }
}

TEST(RotEllipse, RowModeListsEachRowLeftFirst)
{
    std::vector<sFPos> list;
    ASSERT_TRUE(elps::makeEllipsePolygon(list, {0, 5}, {10, 5}, {5, 0}, false));
    // Rows 0 and 10 one point each, rows 1..9 two.
    ASSERT_EQ(list.size(), 2u + 9u * 2u);
    EXPECT_FLOAT_EQ(list.front().y, 0);
    EXPECT_FLOAT_EQ(list.back().y, 10);
    // Pairs begin at index 1, after the single top point, and stop before the single bottom point.
    // Each pair shares its row and lists the left crossing first.
    for (size_t i = 1; i + 2 < list.size(); i += 2) {
        EXPECT_EQ(list[i].y, list[i + 1].y);
        EXPECT_LT(list[i].x, list[i + 1].x);
    }
    // Over all points, x spans the circle's full width, which is reached on row 5.
    const sFRange r = elps::getPointsXRange(list.data(), int32_t(list.size()));
    EXPECT_FLOAT_EQ(r.min, 0);
    EXPECT_FLOAT_EQ(r.max, 10);
}

TEST(RotEllipse, PolygonOfALargeCircleStaysWithinAQuarterPixel)
{
    std::vector<sFPos> list;
    const sFPos o{200, 150};
    ASSERT_TRUE(elps::makeEllipsePolygon(list, {o.x - 100, o.y}, {o.x + 100, o.y}, {o.x, o.y - 100}, true));
    ASSERT_EQ(list.size() % 4, 0u);
    ASSERT_GT(list.size(), 40u);
    // Starts on the axis; runs round in one direction, every vertex on the circle.
    EXPECT_FLOAT_EQ(list[0].x, o.x + 100);
    EXPECT_FLOAT_EQ(list[0].y, o.y);
    double turned = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const sFPos a = list[i], b = list[(i + 1) % list.size()];
        EXPECT_NEAR(std::hypot(a.x - o.x, a.y - o.y), 100, 1e-3);
        const double ta = std::atan2(a.y - o.y, a.x - o.x), tb = std::atan2(b.y - o.y, b.x - o.x);
        double d = tb - ta;
        // The step is wrapped into [-pi, pi] so that a step across the atan2 seam at pi counts as
        // small and keeps its true sign.
        if (d > M_PI) d -= 2 * M_PI;
        if (d < -M_PI) d += 2 * M_PI;
        // A zero step would mean two consecutive vertices at the same angle.
        EXPECT_GT(std::fabs(d), 0);
        turned += d;
        // The curve at the middle of the edge's arc against the chord's middle.
        const double tm = ta + d / 2;
        // Half-way along the arc, the distance between the curve and the chord's middle is r(1 -
        // cos(d/2)). Keeping it under 0.25 bounds the flattening error of every edge.
        const double dx = o.x + 100 * std::cos(tm) - (a.x + b.x) / 2.0, dy = o.y + 100 * std::sin(tm) - (a.y + b.y) / 2.0;
        EXPECT_LT(std::hypot(dx, dy), 0.25 + 1e-3) << "edge " << i;
    }
    // A total of one full turn proves the vertices go round exactly once without doubling back.
    EXPECT_NEAR(std::fabs(turned), 2 * M_PI, 1e-3);
}

}  // namespace
