#include "brush/cubic.h"

#include <gtest/gtest.h>

namespace {

TEST(Cubic, HermiteSegmentMeetsItsEndsAndSlopes)
{
    float a, b, c, d;
    Paper::hermiteCoefficients(1.0f, 2.0f, 3.0f, -1.0f, a, b, c, d);
    EXPECT_EQ(a, 2 - 6 + 2 - 1);
    EXPECT_EQ(b, -3 + 9 - 4 + 1);
    EXPECT_EQ(c, 2.0f);
    EXPECT_EQ(d, 1.0f);
    EXPECT_EQ(Paper::evalCubic(0.0f, d, c, b, a), 1.0f);
    EXPECT_EQ(Paper::evalCubic(1.0f, d, c, b, a), 3.0f);
    // Slope at the end from the derivative 3a + 2b + c.
    EXPECT_EQ(3 * a + 2 * b + c, -1.0f);
    // Argument order is t, d, c, b, a: the constant term comes first.
    EXPECT_EQ(Paper::evalCubic(0.5f, 1, 0, 0, 8), 2.0f);
    EXPECT_EQ(Paper::evalCubic(2.0f, 0, 1, 0, 0), 2.0f);
}

}  // namespace
