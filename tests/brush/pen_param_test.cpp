/*
 * Tests the pen parameter helpers, which store the radius in hundredths, rates in thousandths and
 * the angle in tenths of a degree wrapped into 0..3599, covering their rounding, clamping,
 * saturation, previous-value results and equality checks.
 */
#include "brush/pen_param.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(PenParam, InitRoundsHalfToEven)
{
    SPenParam p;
    initPenParam(p, 0.125f);  // 12.5 hundredths
    // 12.5 rounds half to even, to 12.
    EXPECT_EQ(+p.radius, 12);
    EXPECT_EQ(+p.flatRate, 1000);
    EXPECT_EQ(+p.degree, 0);
    EXPECT_EQ(+p.radiusMin, 1000);
    initPenParam(p, 0.135f);
    EXPECT_EQ(+p.radius, 14);  // 13.5 (in single precision a little above)
}

TEST(PenParam, DegreeSetterWrapsIntoOneTurn)
{
    struct Case {
        float v;
        int32_t stored;
    } cases[] = {{-0.5f, 3596}, {360.0f, 0}, {359.9f, 3599}, {-360.0f, 1}, {725.0f, 50}, {12.34f, 123}};
    for (const Case& c : cases) {
        SPenParam p{};
        setDegreeSingle(p, c.v);
        EXPECT_EQ(+p.degree, c.stored) << c.v;
    }
}

TEST(PenParam, SettersClampOrSaturateAndAnswerThePreviousValue)
{
    SPenParam p;
    initPenParam(p, 10.0f);
    // 1.5 clamps to 1000 and the call answers the previous 1000.
    EXPECT_EQ(setFlatRateSingle(p, 1.5f), 1000);
    EXPECT_EQ(+p.flatRate, 1000);
    setFlatRateSingle(p, -1.0f);
    EXPECT_EQ(+p.flatRate, 0);
    // NaN stores 0.
    setFlatRateSingle(p, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(+p.flatRate, 0);

    // 2.345 is stored in hundredths as 235, and the integer radius truncates to 2.
    EXPECT_EQ(setRadiusSingle(p, 2.345f), 1000);
    EXPECT_EQ(+p.radius, 235);
    EXPECT_EQ(getRadiusInt(p), 2);
    setRadiusSingle(p, 1e30f);  // far beyond any nib: saturates, no overflow
    EXPECT_EQ(+p.radius, std::numeric_limits<int32_t>::max());

    setRadiusMinRate(p, 1.5f);  // not limited
    EXPECT_EQ(+p.radiusMin, 1500);
    EXPECT_EQ(getRadiusMinPercent(p), 150);
}

TEST(PenParam, AttrAndComparisons)
{
    SPenAttr a, b;
    initPenAttr(a);
    initPenAttr(b);
    EXPECT_TRUE(isSamePenAttr(a, b));
    b.antiOff = 7;
    EXPECT_TRUE(isAntiOff(b));
    // The previous raw value 7 is answered and the flag is stored as 1.
    EXPECT_EQ(setAntiOff(b, true), 7);
    EXPECT_EQ(+b.antiOff, 1);

    SPenParam p, q;
    initPenParam(p, 3.0f);
    q = p;
    EXPECT_TRUE(isSamePenParam(p, q));
    q.radiusMin = 999;
    EXPECT_FALSE(isSamePenParam(p, q));
}
