// The float and double forms of the rounding helper give what the long
// double form gives: half to even, saturated, NaN as 0.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "raster/draw_trunc.h"

TEST(DrawTrunc, EveryFormOfRound32Agrees)
{
    // The edges sit on ties such as 0.5, 2.5 and 511.5, just below a tie, at and beyond both ends
    // of the 32-bit range, and at infinities and NaN; each value is checked as a double and again
    // after narrowing to float, which moves some of them, for example 2147483647.4 becomes
    // 2147483648.
    const double edges[] = {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 511.5, 512.5, 0.49999997, 1e-300,
                            2147483646.5, 2147483647.4, 2147483647.5, 2147483648.0, -2147483647.5,
                            -2147483648.4, -2147483648.5, -2147483649.0, 1e30, -1e30,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (double v : edges) {
        EXPECT_EQ(drawTrunc::round32(v), drawTrunc::round32(static_cast<long double>(v))) << v;
        const float f = static_cast<float>(v);
        EXPECT_EQ(drawTrunc::round32(f), drawTrunc::round32(static_cast<long double>(f))) << f;
    }
    EXPECT_EQ(drawTrunc::round32(2.5), 2);
    EXPECT_EQ(drawTrunc::round32(-3.5f), -4);
    EXPECT_EQ(drawTrunc::round32(std::nan("")), 0);
    uint32_t x = 12345;
    for (int i = 0; i < 100000; ++i) {
        // A linear congruential step; dividing the signed word by 64 gives values with six
        // fraction bits, so exact halves such as 160 / 64 = 2.5 come up often and the tie rule is
        // exercised throughout.
        x = x * 1664525u + 1013904223u;
        const double v = (static_cast<int32_t>(x) / 64.0);
        ASSERT_EQ(drawTrunc::round32(v), drawTrunc::round32(static_cast<long double>(v))) << v;
    }
}
