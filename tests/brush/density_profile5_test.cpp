/*
 * Checks CGradeMapObj5, whose table of alpha levels falls from the centre entry 0 to the rim at
 * maxIndex and is reshaped by setParam from a curve type, a flat rate and an add rate. getAlpha
 * maps a distance, 1.0 being the rim, to a table index and reads that entry. The static curve()
 * gives each type's 254-value curve, which the tests require to rise while the resulting table
 * falls.
 */
#include "brush/density_profile5.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Builds a parameter record from curve type, flat rate and add rate, in that order.
SGradeMapParam param(uint8_t type, int32_t flat, int32_t add) { return SGradeMapParam{type, flat, add}; }

// True when no entry up to maxIndex exceeds the one before it, so alpha never rises towards the
// rim.
bool nonIncreasing(const CGradeMapObj5& m)
{
    for (int32_t i = 1; i <= m.maxIndex(); ++i)
        if (m.table()[i] > m.table()[i - 1]) return false;
    return true;
}

}  // namespace

TEST(GradeMapObj5, LinearTableFromCentreToRim)
{
    CGradeMapObj5 m(1024);
    ASSERT_EQ(m.maxIndex(), 1023);
    const int32_t* t = m.table();
    // Level k ends at trunc(k / 253 * 1023); each level starts on the last
    // entry of the one before, so level 1 also takes entry 0.
    struct Case {
        int32_t i, v;
    } cases[] = {{0, 254}, {3, 254}, {4, 253}, {7, 253}, {8, 252}, {1022, 2}, {1023, 2}};
    for (const Case& c : cases) EXPECT_EQ(t[c.i], c.v) << c.i;
    EXPECT_TRUE(nonIncreasing(m));
    int32_t a = -1;
    // A distance of 1.0 reads the rim entry 1023.
    m.getAlpha(a, 1.0f);
    EXPECT_EQ(a, 2);
    m.getAlpha(a, 0.5f);  // index round(511.5) = 512
    EXPECT_EQ(a, t[512]);
    m.getAlpha(a, 7.0f);  // beyond the rim reads the rim
    EXPECT_EQ(a, 2);
    // NaN reads entry 0, the centre.
    m.getAlpha(a, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(a, t[0]);
}

TEST(GradeMapObj5, FlatAndAddRatesAtTheirExtremes)
{
    CGradeMapObj5 m(1024);
    const SGradeMapParam flat = param(GMAP_CIRCLE, 1000, 0);
    EXPECT_TRUE(m.setParam(&flat));
    // A repeated identical setParam answers false.
    EXPECT_FALSE(m.setParam(&flat));
    // Flat 1000 makes every entry but the last 255.
    for (int32_t i = 0; i < 1023; ++i) ASSERT_EQ(m.table()[i], 255) << i;
    EXPECT_EQ(m.table()[1023], 2);

    // Add 1000: every level is 254, the flat core stays 255 (its last entry
    // may be shared with the first level).
    for (uint8_t type : {GMAP_LINEAR, GMAP_SQUARE, GMAP_PINTOP}) {
        const SGradeMapParam add = param(type, 500, 1000);
        m.setParam(&add);
        EXPECT_EQ(m.table()[0], 255);
        EXPECT_EQ(m.table()[510], 255);
        EXPECT_EQ(m.table()[512], 254) << int(type);
        EXPECT_EQ(m.table()[1023], 254) << int(type);
        // Rates read back on a 0..100 scale, 500 and 1000 becoming 50 and 100.
        EXPECT_EQ(m.getFlatRate(), 50);
        EXPECT_EQ(m.getAddRate(), 100);
    }
    // Half floor: rim 2 * 127 / 254 + 127.
    const SGradeMapParam half = param(GMAP_ROUNDTOP, 0, 500);
    m.setParam(&half);
    EXPECT_EQ(m.table()[1023], 128);
    EXPECT_TRUE(nonIncreasing(m));
    // Rates beyond 0..1000 from a stream are limited.
    const SGradeMapParam wild = param(GMAP_LINEAR, 99999, -5);
    // 99999 acts as flat 1000 and -5 as add 0, giving the same table as the flat case above.
    m.setParam(&wild);
    EXPECT_EQ(m.table()[1022], 255);
    EXPECT_EQ(m.table()[1023], 2);
}

TEST(GradeMapObj5, CurveKinds)
{
    const auto gamma = CGradeMapObj5::curve(GMAP_GAMMA);
    // Types 6 and 0x7F share the gamma curve, and setting bit 0x80 on linear leaves its curve
    // unchanged.
    EXPECT_EQ(CGradeMapObj5::curve(6), gamma);
    EXPECT_EQ(CGradeMapObj5::curve(0x7F), gamma);
    EXPECT_EQ(CGradeMapObj5::curve(GMAP_LINEAR | 0x80), CGradeMapObj5::curve(GMAP_LINEAR));
    EXPECT_NEAR(gamma[253], 2.0f, 1e-6);
    EXPECT_FLOAT_EQ(CGradeMapObj5::curve(GMAP_CIRCLE)[253], std::sqrt(254.0f * 254.0f - 1.0f));
    EXPECT_FLOAT_EQ(CGradeMapObj5::curve(GMAP_PINTOP)[0], 1.0f);
    // Square: s grows by 100 / (1 + 99 * (506 - k) / 506) from 1.
    const auto sq = CGradeMapObj5::curve(GMAP_SQUARE);
    EXPECT_FLOAT_EQ(sq[0], 1.0f);
    EXPECT_FLOAT_EQ(sq[1], std::sqrt(1.0f + 100.0f / (1.0f + 99.0f * 505.0f / 506.0f)));
    for (uint8_t type = 0; type < 8; ++type) {
        const auto c = CGradeMapObj5::curve(type);
        // Every curve of types 0..7 rises, and each with zero rates yields a falling table whose
        // rim entry is 2.
        for (int32_t k = 1; k < 254; ++k) ASSERT_GE(c[k], c[k - 1]) << int(type) << " " << k;
        CGradeMapObj5 m(1024);
        const SGradeMapParam p = param(type, 0, 0);
        m.setParam(&p);
        EXPECT_TRUE(nonIncreasing(m)) << int(type);
        EXPECT_EQ(m.table()[1023], 2) << int(type);
    }
}
