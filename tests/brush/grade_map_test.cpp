/*
 * Tests the grade-map record helpers and CGradeMapObj's falloff tables. Rates are kept in
 * per-mille, and each table runs from 255.0 in 16.16 at index 0 down to zero at the last index. A
 * flat core or an additive floor lifts entries to full, and the map type picks the curve shape,
 * checked at the table middle. A table built with one entry is refused until start rebuilds it
 * with two.
 */
#include "brush/grade_map.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr int32_t kFull = 16711680;  // 255.0 in 16.16

SGradeMapParam param(uint8_t type, int32_t flat, int32_t add) { return SGradeMapParam{type, flat, add}; }

}  // namespace

TEST(GradeMapParam, RecordRoutines)
{
    SGradeMapParam p;
    initGradeMapParam(p);
    EXPECT_EQ(+p.mapType, GMAP_LINEAR);
    EXPECT_EQ(+p.flatRate, 0);
    EXPECT_EQ(+p.addRate, 0);
    // The fraction is stored in per-mille rounded to nearest (456.7 gives 457), while
    // getFlatPercent truncates to whole percent (45).
    EXPECT_EQ(setFlatRateSingle(p, 0.4567f), 0);
    EXPECT_EQ(+p.flatRate, 457);
    EXPECT_EQ(getFlatPercent(p), 45);
    // The add rate is held to 0..1000, so 2.0 gives 1000 and -0.2 gives 0.
    setAddRateSingle(p, 2.0f);
    EXPECT_EQ(+p.addRate, 1000);
    setAddRateSingle(p, -0.2f);
    EXPECT_EQ(+p.addRate, 0);
}

TEST(GradeMapObj, LinearTableFallsFromFullToZero)
{
    CGradeMapObj m(1024);
    ASSERT_TRUE(m.enable);
    EXPECT_EQ(m.mapMaxIdx, 1023);
    EXPECT_EQ(m.table()[0], kFull);
    EXPECT_EQ(m.table()[1023], 0);
    // i = 341: 1 - 1/3 of full, truncated.
    EXPECT_EQ(m.table()[341], static_cast<int32_t>((1.0 - 341.0 / 1023.0) * 65536.0 * 255.0));
    // The squared table reads f(sqrt(x)).
    EXPECT_EQ(m.sqTable()[1023 / 4 + 1], static_cast<int32_t>((1.0 - std::sqrt(256.0 / 1023.0)) * 65536.0 * 255.0));
}

TEST(GradeMapObj, FlatCoreAndFloor)
{
    CGradeMapObj m(1024);
    SGradeMapParam flat = param(GMAP_LINEAR, 500, 0);
    // setParam returns true only when the record differs from the one in use, so passing the same
    // flat rate again gives false.
    EXPECT_TRUE(m.setParam(&flat));
    EXPECT_FALSE(m.setParam(&flat));
    // With flat 500 every entry whose position i / 1023 is at most 0.5 stays full: 511 / 1023 is
    // about 0.4995, while 512 / 1023 is about 0.5005 and already falls.
    EXPECT_EQ(m.table()[511], kFull);  // 511 / 1023 <= 0.5
    EXPECT_LT(m.table()[512], kFull);
    EXPECT_EQ(m.table()[1023], 0);

    // An add rate of 1000 raises every entry to full whatever the curve, so the start, a middle
    // entry and the last entry all read kFull.
    for (uint8_t t = 0; t < GMAP_MAX_NUM; ++t) {
        SGradeMapParam add = param(t, 0, 1000);
        m.setParam(&add);
        for (int32_t i : {0, 300, 1023}) EXPECT_EQ(m.table()[i], kFull) << int(t) << " " << i;
    }
    // Rates from a stream beyond 0..1000 are limited: flat 5000 is all core.
    SGradeMapParam wild = param(GMAP_CIRCLE, 5000, -20);
    m.setParam(&wild);
    EXPECT_EQ(m.table()[1023], kFull);
}

TEST(GradeMapObj, CurvesAtTheMiddle)
{
    // Middle of a 2049-entry table: x = 0.5.
    struct Case {
        uint8_t type;
        double expected;
    } cases[] = {
        {GMAP_CIRCLE, std::sqrt(0.75)},       {GMAP_SQUARE, 0.75},   {GMAP_ROUNDTOP, 0.5},
        {GMAP_LINEAR, 0.5},                   {GMAP_GAMMA, 0.3},     {GMAP_PINTOP, 1.0 - std::sqrt(0.75)},
        {6, 0.5},                             {7, 0.5},              {GMAP_CIRCLE | 0x80, std::sqrt(0.75)},
    };
    CGradeMapObj m(2049);
    for (const Case& c : cases) {
        SGradeMapParam p = param(c.type, 0, 0);
        m.setParam(&p);
        // Dividing by kFull turns the entry back into a 0..1 value; types 6 and 7 give the linear
        // 0.5, and the 0x80 bit leaves the circle curve unchanged.
        EXPECT_NEAR(m.table()[1024] / double(kFull), c.expected, 1e-6) << int(c.type);
        EXPECT_EQ(m.table()[0], kFull) << int(c.type);
    }
}

TEST(GradeMapObj, TooFewEntriesAreRefused)
{
    CGradeMapObj m(1);
    // A single entry leaves the object disabled and buildMap refuses it; start(2) then builds a
    // table whose two entries are full and zero.
    EXPECT_FALSE(m.enable);
    EXPECT_FALSE(m.buildMap());
    EXPECT_TRUE(m.start(2));
    EXPECT_EQ(m.table()[0], kFull);
    EXPECT_EQ(m.table()[1], 0);
}
