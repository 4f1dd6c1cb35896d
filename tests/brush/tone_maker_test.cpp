/*
 * Exercises CToneMaker, which turns a halftone kind, cell size, angle and ink percent into an
 * integer lattice (n, A, B, k), a threshold array valAry and a tile channel tileCH; getTone then
 * samples the tone at any point and fill copies it into a channel. The tests check which lattice
 * is chosen, which sizes are refused and that a refusal leaves the tile unchanged, the 0 and 100
 * percent extremes, ink that never shrinks as percent rises, reuse of values when only the percent
 * changes, periodicity, and the pattern names and attribute reset.
 */
#include "brush/tone_maker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/raster_fixtures.h"

namespace {

TEST(ToneMaker, LatticeOfWholeAndHalfCells)
{
    // Each row gives a cell size and angle with the expected lattice and tile size; at 7.5 pixels
    // and 0 degrees two cells are needed to span 15 whole pixels, so n is 2, B is 15 and the tile
    // is 15 x 15.
    struct Case {
        double d, deg;
        int32_t n, A, B, w, h;
    };
    const Case cases[] = {
        {8, 0, 1, 0, 8, 8, 8},
        {7.5, 0, 2, 0, 15, 15, 15},
        {10, 90, 1, 10, 0, 10, 10},
    };
    for (const Case& c : cases) {
        CToneMaker m;
        ASSERT_TRUE(m.buildTone(tptRound, c.d, c.deg, 50, 0)) << c.d;
        EXPECT_EQ(m.n, c.n) << c.d;
        EXPECT_EQ(m.A, c.A) << c.d;
        EXPECT_EQ(m.B, c.B) << c.d;
        EXPECT_EQ(m.tileCH.m_dwWidth, c.w) << c.d;
        EXPECT_EQ(m.tileCH.m_dwHeight, c.h) << c.d;
    }
}

TEST(ToneMaker, FortyFiveDegreesFindsAnIntegerLattice)
{
    CToneMaker m;
    ASSERT_TRUE(m.buildTone(tptRound, 600.0 / 60.0, 45, 30, 0));
    // 10 x sin 45 = 7.07..: five cells make 35.35, seven make 49.5; the search
    // takes the first error below 0.05.
    EXPECT_EQ(m.A, m.B);
    // Because A equals B, the angle actually used comes out at exactly 45 degrees.
    EXPECT_NEAR(m.trueDeg, 45, 1e-9);
    EXPECT_NEAR(m.d, 10, 0.1);
    EXPECT_EQ(m.k, 0);
}

TEST(ToneMaker, RefusesCellsOutsideThreeTo128AndNonNumbers)
{
    // Each value is refused: below 3 or above 128, zero, negative, infinite, not a number, or
    // tiny.
    for (double d : {2.5, 129.0, 0.0, -5.0, double(INFINITY), double(NAN), 1e-9}) {
        CToneMaker m;
        EXPECT_FALSE(m.buildTone(tptRound, d, 0, 50, 0)) << d;
        // A maker whose only build was refused returns 0 at every point.
        EXPECT_EQ(m.getTone(3, 3), 0) << d;
    }
    // A refused size leaves the built tile alone.
    CToneMaker m;
    ASSERT_TRUE(m.buildTone(tptRound, 8, 0, 50, 0));
    std::vector<uint8_t> before = testsupport::pixelsOf(m.tileCH);
    EXPECT_FALSE(m.buildTone(tptRound, 200, 0, 50, 0));
    EXPECT_EQ(testsupport::pixelsOf(m.tileCH), before);
}

TEST(ToneMaker, PercentExtremes)
{
    for (int pat = 0; pat < tptMaxNum; ++pat) {
        CToneMaker m;
        ASSERT_TRUE(m.buildTone(pat, 8, 0, 100, 0));
        int inked = 0;
        // At 0 degrees an 8-pixel cell tiles every 8 pixels, so this 16 x 16 area covers the tile
        // four times.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) inked += m.getTone(x, y) == 255;
        EXPECT_EQ(inked, 256) << "percent 100, kind " << pat;

        ASSERT_TRUE(m.buildTone(pat, 8, 0, 0, 0));
        // Only pixels at the smallest threshold are inked.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // In the tile, colour 0 marks ink.
                bool inkedHere = m.tileCH.getColor(x, y) == 0;
                EXPECT_EQ(inkedHere, m.valAry[size_t(y) * 8 + x] == m.mapTbl[0].value) << pat;
            }
    }
}

TEST(ToneMaker, InkGrowsWithPercent)
{
    CToneMaker m;
    // Starting at -1 lets the first sum pass the check whatever it is.
    int last = -1;
    for (int per : {0, 10, 30, 50, 70, 90, 100}) {
        ASSERT_TRUE(m.buildTone(tptRound, 8, 0, per, 0));
        int sum = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) sum += m.getTone(x, y);
        EXPECT_GE(sum, last) << per;
        last = sum;
    }
}

TEST(ToneMaker, KeepsLatticeAndValuesWhenTheyDoNotChange)
{
    CToneMaker m;
    ASSERT_TRUE(m.buildTone(tptRound, 8, 0, 40, 0));
    // The buffer address is kept so the test can show the array was neither rebuilt nor
    // reallocated.
    const float* values = m.valAry.data();
    std::vector<float> roundValues = m.valAry;
    // Another percent: only the tile changes.
    std::vector<uint8_t> tile40 = testsupport::pixelsOf(m.tileCH);
    ASSERT_TRUE(m.buildTone(tptRound, 8, 0, 60, 0));
    EXPECT_EQ(m.valAry, roundValues);
    EXPECT_EQ(m.valAry.data(), values);
    EXPECT_NE(testsupport::pixelsOf(m.tileCH), tile40);
    // Another kind: values recomputed on the same lattice.
    ASSERT_TRUE(m.buildTone(tptLine, 8, 0, 60, 0));
    EXPECT_EQ(m.B, 8);
    EXPECT_NE(m.valAry, roundValues);
    // An unknown kind falls back to the rhomboid.
    CToneMaker r1, r2;
    ASSERT_TRUE(r1.buildTone(tptRhomboid, 8, 0, 50, 0));
    // 42 is not a known kind, so its thresholds must equal the rhomboid's.
    ASSERT_TRUE(r2.buildTone(42, 8, 0, 50, 0));
    EXPECT_EQ(r1.valAry, r2.valAry);
}

TEST(ToneMaker, ToneRepeatsWithTheCellAndFillMatchesGetTone)
{
    CToneMaker m;
    ASSERT_TRUE(m.buildTone(tptRound, 600.0 / 60.0, 45, 35, 2));
    // The tone is periodic with the integer lattice vectors (A, B) and (B, -A).
    for (int y = -20; y < 20; y += 3)
        for (int x = -20; x < 20; x += 3) {
            EXPECT_EQ(m.getTone(x, y), m.getTone(x + m.B, y + m.A)) << x << "," << y;
            EXPECT_EQ(m.getTone(x, y), m.getTone(x + m.A, y - m.B)) << x << "," << y;
        }
    TChannel ch(9, 7);
    // Channel pixel (x, y) must equal getTone(x - 4, y + 5), as checked below.
    ASSERT_TRUE(m.fill(ch, -4, 5));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(ch.getColor(x, y), m.getTone(x - 4, y + 5));
}

TEST(ToneMaker, AngleZeroToneIsTheTileRepeated)
{
    CToneMaker m;
    ASSERT_TRUE(m.buildTone(tptSquare, 8, 0, 50, 0));
    // Tile row Y holds lattice row Y + k.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Adding 8 before the last modulo keeps the row non-negative when k is larger than y %
            // 8.
            int ty = ((y % 8) - m.k + 8) % 8;
            EXPECT_EQ(m.getTone(x, y), 255 - m.tileCH.getColor(x % 8, ty)) << x << "," << y;
        }
}

TEST(ToneMaker, PatternNames)
{
    EXPECT_EQ(tone::getTonePatternName(tptRound), "円(網)");
    EXPECT_EQ(tone::getTonePatternName(tptRhomboid), "菱形");
    EXPECT_EQ(tone::getTonePatternName(10), "???");
    EXPECT_EQ(tone::getTonePatternName(-1), "???");
    SToneAttr a;
    a.dpi = 3;
    a.name = "x";
    a.genName = false;
    tone::initToneAttr(a);
    EXPECT_EQ(a.dpi, 0);
    EXPECT_TRUE(a.name.empty());
    EXPECT_TRUE(a.genName);
}

}  // namespace
