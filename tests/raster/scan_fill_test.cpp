// Scan-line fillers: far edges one pixel beyond the larger corner, half-pixel
// and quarter-row edges, the edge ramps of flat edges, clipping that drops
// the cut edge's partial coverage, the even-odd rule, the inscribed ellipse
// and hostile figures (non-finite, huge, degenerate, many points).
#include "raster/scan_fill.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Row = std::vector<int>;

Row rowOf(const TChannel& ch, int y, int x0, int x1)
{
    Row r;
    for (int x = x0; x < x1; ++x) r.push_back(ch.getColor(x, y));
    return r;
}

// Rows and columns holding anything.
struct SExtent {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

SExtent extentOf(const TChannel& ch)
{
    SExtent e;
    for (int y = 0; y < ch.m_dwHeight; ++y)
        for (int x = 0; x < ch.m_dwWidth; ++x)
            if (ch.getColor(x, y)) e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x), e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
    return e;
}

TChannel blank(int w = 32, int h = 24)
{
    TChannel ch(w, h);
    ch.PixelFill(0);
    return ch;
}

TEST(ScanFillBox, EdgesAndRowsAsTheWorkedCases)
{
    struct SCase {
        const char* what;
        sFPos p0, p1;
        float opacity;
        bool alpha;
        int y;
        Row want;  // pixels 8..14 of row y
    };
    const SCase cases[] = {
        {"half-pixel left edge", {10.5f, 10}, {12, 11}, 1, false, 10, {0, 0, 127, 255, 255, 0, 0}},
        {"its second row", {10.5f, 10}, {12, 11}, 1, false, 11, {0, 0, 127, 255, 255, 0, 0}},
        {"nothing below the far edge", {10.5f, 10}, {12, 11}, 1, false, 12, {0, 0, 0, 0, 0, 0, 0}},
        {"corners given either way", {12, 11}, {10.5f, 10}, 1, false, 11, {0, 0, 127, 255, 255, 0, 0}},
        {"first row at a quarter down", {9, 10.25f}, {12, 13}, 1, false, 10, {0, 191, 191, 191, 191, 0, 0}},
        {"opacity in colour mode", {9, 10}, {12, 13}, 0.5f, false, 11, {0, 127, 127, 127, 127, 0, 0}},
        {"alpha mode truncates first", {9, 10.25f}, {12, 13}, 1, true, 10, {0, 191, 191, 191, 191, 0, 0}},
        {"one pixel", {11, 11}, {11, 11}, 1, true, 11, {0, 0, 0, 255, 0, 0, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        TChannel ch = blank();
        EXPECT_TRUE(scanFill::box(ch, {32, 24}, c.p0, c.p1, c.opacity, c.alpha));
        EXPECT_EQ(rowOf(ch, c.y, 8, 15), c.want);
    }
}

TEST(ScanFillBox, FarEdgeIsOneBeyondTheLargerCorner)
{
    TChannel ch = blank();
    ASSERT_TRUE(scanFill::box(ch, {32, 24}, {10, 10}, {19, 19}, 1, true));
    const SExtent e = extentOf(ch);
    EXPECT_EQ(e.x0, 10);
    EXPECT_EQ(e.x1, 19 + 0);  // columns 10..19: the far edge at 20
    EXPECT_EQ(e.y0, 10);
    EXPECT_EQ(e.y1, 19);
    EXPECT_EQ(ch.getColor(19, 19), 255);
}

TEST(ScanFillBox, ClippedEdgesLoseTheirPartialCoverage)
{
    TChannel ch = blank();
    // Left of and above the clip area, and beyond the clip size (a layer
    // smaller than the channel).
    ASSERT_TRUE(scanFill::box(ch, {20, 16}, {-3.5f, -2.5f}, {25.5f, 30}, 1, true));
    EXPECT_EQ(rowOf(ch, 0, 0, 3), (Row{255, 255, 255}));
    EXPECT_EQ(ch.getColor(19, 15), 255);
    EXPECT_EQ(ch.getColor(20, 15), 0);
    EXPECT_EQ(ch.getColor(19, 16), 0);
    TChannel none = blank();
    EXPECT_FALSE(scanFill::box(none, {20, 16}, {30, 2}, {40, 5}, 1, true));
    EXPECT_EQ(extentOf(none).x1, -1);
}

TEST(ScanFillRamp, SlopeFourFadesInOverFourPixels)
{
    const float want[] = {0.125f, 0.375f, 0.625f, 0.875f, 1, 1};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(CFillMngr::rampFactor(i, 20, 4, 0.01f), want[i]) << i;
    // From the right end: the last entry is one beyond the span's last pixel.
    EXPECT_FLOAT_EQ(CFillMngr::rampFactor(19, 20, 0.01f, -4), 0.125f);
    EXPECT_FLOAT_EQ(CFillMngr::rampFactor(18, 20, 0.01f, -4), 0.375f);
    // Steep edges and vertical ones get none.
    EXPECT_FLOAT_EQ(CFillMngr::rampFactor(0, 20, 0.5f, 0), 1);
    EXPECT_FLOAT_EQ(CFillMngr::rampFactor(0, 20, 0, 0), 1);
}

TEST(ScanFillPolygon, SquareCoversWholePixels)
{
    const sFPos sq[] = {{4, 4}, {12, 4}, {12, 10}, {4, 10}};
    TChannel ch = blank();
    ASSERT_TRUE(scanFill::polygon(ch, {32, 24}, sq, 4, 1, true));
    const SExtent e = extentOf(ch);
    EXPECT_EQ(e.x0, 4);
    EXPECT_EQ(e.x1, 11);
    EXPECT_EQ(e.y0, 4);
    EXPECT_EQ(e.y1, 9);
    for (int y = 4; y < 10; ++y) EXPECT_EQ(rowOf(ch, y, 4, 12), Row(8, 255)) << y;
}

TEST(ScanFillPolygon, SlantedEdgesGetPartialCoverage)
{
    // A steep left edge: x = 4 + (y - 4) / 4, at row centres 4.125, 4.375 ...
    const sFPos p[] = {{4, 4}, {20, 4}, {20, 20}, {8, 20}};
    TChannel ch = blank();
    ASSERT_TRUE(scanFill::polygon(ch, {32, 24}, p, 4, 1, true));
    EXPECT_EQ(ch.getColor(4, 4), int(0.875f * 255));
    EXPECT_EQ(ch.getColor(4, 5), int(0.625f * 255));
    EXPECT_EQ(ch.getColor(5, 5), 255);
    EXPECT_EQ(ch.getColor(3, 5), 0);
}

TEST(ScanFillPolygon, HorizontalEdgeOnARowCentreAndTheBowTie)
{
    // The top edge lies on the centre of row 2: it starts and ends nothing
    // of its own; the side edges start at that row.
    const sFPos flat[] = {{2, 2.5f}, {10, 2.5f}, {10, 8}, {2, 8}};
    TChannel ch = blank();
    ASSERT_TRUE(scanFill::polygon(ch, {32, 24}, flat, 4, 1, true));
    const SExtent fe = extentOf(ch);
    EXPECT_EQ(fe.y0, 2);
    EXPECT_EQ(fe.y1, 7);
    EXPECT_EQ(rowOf(ch, 2, 1, 11), (Row{0, 255, 255, 255, 255, 255, 255, 255, 255, 0}));
    // A bow tie: each half filled, nothing beyond its crossing.
    const sFPos bow[] = {{0, 0}, {16, 16}, {16, 0}, {0, 16}};
    TChannel b = blank();
    ASSERT_TRUE(scanFill::polygon(b, {32, 24}, bow, 4, 1, true));
    EXPECT_EQ(b.getColor(1, 8), 255);
    EXPECT_EQ(b.getColor(14, 8), 255);
    EXPECT_EQ(b.getColor(8, 2), 0);
    EXPECT_EQ(b.getColor(8, 14), 0);
    // At the crossing each half covers half of its pixel.
    EXPECT_EQ(b.getColor(7, 8), 127);
    EXPECT_EQ(b.getColor(8, 8), 127);
}

TEST(ScanFillEllipse, InscribedCircleRowsAndVersions)
{
    TChannel ch = blank();
    ASSERT_TRUE(scanFill::ellipse(ch, {32, 24}, 1, {0, 0}, {9, 9}, 1, true));
    const SExtent e = extentOf(ch);
    // Rows 1..9 hold pixels; rows 0 and 10 cross at x = 5 only (an empty span).
    EXPECT_EQ(e.y0, 1);
    EXPECT_EQ(e.y1, 9);
    EXPECT_EQ(e.x0, 0);
    EXPECT_EQ(e.x1, 9);
    EXPECT_EQ(ch.getColor(5, 5), 255);
    EXPECT_EQ(ch.getColor(0, 0), 0);
    // Partial coverage at the sides: row 3 starts at 5 - sqrt(21).
    EXPECT_EQ(ch.getColor(0, 3), int((1 - (5 - std::sqrt(21.0f))) * 255));
    // Version 0 takes its ramps from the clipped box: the same inside the
    // clip area, different where the ellipse is cut.
    TChannel v0 = blank(), v1 = blank();
    ASSERT_TRUE(scanFill::ellipse(v0, {32, 24}, 0, {-20, 2}, {19, 21}, 1, true));
    ASSERT_TRUE(scanFill::ellipse(v1, {32, 24}, 1, {-20, 2}, {19, 21}, 1, true));
    bool differ = false;
    for (int y = 0; y < 24; ++y) differ |= rowOf(v0, y, 0, 32) != rowOf(v1, y, 0, 32);
    EXPECT_TRUE(differ);
}

TEST(ScanFill, HostileFiguresFillNothingOrStayBounded)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    TChannel ch = blank();
    const sSize clip{32, 24};
    EXPECT_FALSE(scanFill::box(ch, clip, {nan, 0}, {4, 4}, 1, true));
    EXPECT_FALSE(scanFill::ellipse(ch, clip, 1, {0, 0}, {inf, 4}, 1, true));
    const sFPos badPoly[] = {{0, 0}, {nan, 5}, {5, 5}};
    EXPECT_FALSE(scanFill::polygon(ch, clip, badPoly, 3, 1, true));
    EXPECT_FALSE(scanFill::polygon(ch, clip, badPoly, 2, 1, true));
    const sFPos line[] = {{0, 0}, {10, 10}, {20, 20}};
    scanFill::polygon(ch, clip, line, 3, 1, true);
    EXPECT_EQ(extentOf(ch).x1, -1);
    // Zero-area ellipse: both corners on one row still make a one-row box.
    EXPECT_FALSE(scanFill::ellipse(ch, clip, 1, {5, 5}, {5, 5}, 1, true) && extentOf(ch).x1 < 0);
    // Huge figures cover the clip area and stop there.
    TChannel big = blank();
    EXPECT_TRUE(scanFill::box(big, clip, {-3e38f, -3e38f}, {3e38f, 3e38f}, 1, true));
    EXPECT_EQ(big.getColor(31, 23), 255);
    TChannel e = blank();
    EXPECT_TRUE(scanFill::ellipse(e, clip, 1, {-1e6f, -1e6f}, {1e6f, 1e6f}, 1, true));
    EXPECT_EQ(e.getColor(0, 0), 255);
    EXPECT_EQ(e.getColor(31, 23), 255);
    // Beyond single precision the conic is degenerate: nothing.
    TChannel e2 = blank();
    EXPECT_FALSE(scanFill::ellipse(e2, clip, 1, {-1e9f, -1e9f}, {1e9f, 1e9f}, 1, true));
    const sFPos tri[] = {{-1e30f, -1e30f}, {1e30f, 0}, {-1e30f, 1e30f}};
    TChannel t = blank();
    scanFill::polygon(t, clip, tri, 3, 1, true);
    // Many points: a 65535-point zigzag.
    std::vector<sFPos> many(65535);
    for (size_t i = 0; i < many.size(); ++i) many[i] = sFPos{float(i % 2 ? 30 : 2), float(i) * 20.0f / 65535};
    TChannel m = blank();
    scanFill::polygon(m, clip, many.data(), int32_t(many.size()), 1, true);
}

}  // namespace
