#include "brush/pen_shape.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "brush/pen_shape_obj.h"
#include "raster/mtc.h"
#include "tests/support/test_support.h"

using testsupport::gridsEqual;

namespace {

constexpr int32_t kOne = 65536;
constexpr int32_t kFull = 255 * kOne;

int32_t fx(double v) { return static_cast<int32_t>(v * kOne); }

std::vector<uint32_t> cells(const int32_t* p, const sSize& sz)
{
    return std::vector<uint32_t>(p, p + static_cast<size_t>(sz.x) * sz.y);
}

double areaSum(const CPenShape& s)
{
    double sum = 0;
    for (int64_t k = 0; k < int64_t(s.zsize.x) * s.zsize.y; ++k) sum += s.areaCells()[k] / double(kOne);
    return sum / (s.rate * s.rate);
}

SGradeMapParam profile(uint8_t type, int32_t flat, int32_t add) { return SGradeMapParam{type, flat, add}; }

}  // namespace

TEST(PenShape, RadiusQuantisationAndRefusal)
{
    struct Case {
        double r, built;
    } cases[] = {{12.3, 12.0}, {10.74, 10.5}, {4.3, 4.25}, {3.0, 3.0}, {2.9, 2.875}, {0.01, 1.0 / 16}, {-5, 1.0 / 16}};
    CGradeMapObj map(2048);
    CPenShape s(&map);
    EXPECT_TRUE(s.enable);
    EXPECT_EQ(s.radius, kOne / 16);  // the constructor's tiny nib
    for (const Case& c : cases) {
        ASSERT_TRUE(s.buildRound(fx(c.r))) << c.r;
        EXPECT_EQ(s.radius, fx(c.built)) << c.r;
    }
    // Diameter above 1024 pixels: refused, the last nib kept.
    EXPECT_TRUE(s.buildRound(fx(512.4)));
    EXPECT_EQ(s.radius, fx(512));
    EXPECT_FALSE(s.buildRound(fx(512.5)));
    EXPECT_FALSE(s.buildEllipse(fx(600), 50, 10));
    EXPECT_FALSE(s.buildRound(INT32_MAX));
    EXPECT_TRUE(s.enable);
    EXPECT_EQ(s.radius, fx(512));
}

TEST(PenShape, RateFollowsTheBoxSide)
{
    struct Case {
        int32_t m, rate;
    } cases[] = {{1, 2}, {2, 2}, {3, 3}, {4, 5}, {5, 5}, {6, 5}, {7, 4}, {8, 2}, {25, 2}, {26, 1}, {49, 1}, {50, 1}};
    for (const Case& c : cases) EXPECT_EQ(CPenShape::calcRate(c.m), c.rate) << c.m;

    CGradeMapObj map(2048);
    CPenShape s(&map);
    s.buildRound(fx(2));  // box -1.5 .. 2.5: 5 pixels
    EXPECT_EQ(s.isize.x, 5);
    EXPECT_EQ(s.rate, 5);
    EXPECT_EQ(s.zsize.x, 25);
    EXPECT_EQ(s.center.x, fx(2.5));
}

TEST(PenShape, QuarterPixelNibCells)
{
    // Radius 0.25: one pixel, 2 x 2 cells at (+-0.25, +-0.25) from the centre,
    // each at distance sqrt(0.125) = 1.414 radii: beyond the rim.
    CGradeMapObj map(2048);
    const SGradeMapParam flatFull = profile(GMAP_LINEAR, 0, 1000);
    map.setParam(&flatFull);
    CPenShape s(&map);
    ASSERT_TRUE(s.buildRound(fx(0.25)));
    ASSERT_EQ(s.zsize.x, 2);
    ASSERT_EQ(s.zsize.y, 2);
    EXPECT_TRUE(gridsEqual<uint32_t>({92681, 92681, 92681, 92681}, cells(s.radiusCells(), s.zsize), 2));
    // Without the area map the cell centres are outside the circle: empty.
    EXPECT_TRUE(gridsEqual<uint32_t>({0, 0, 0, 0}, cells(s.dataCells(), s.zsize), 2));

    // With it, the tangent-line coverage of each one-pixel square:
    // (0.25 - sqrt(0.125) + sqrt(0.5))^2 = 0.36428 -> 23873.
    EXPECT_TRUE(s.switchAreaMap(true));
    EXPECT_FALSE(s.switchAreaMap(true));
    EXPECT_FALSE(s.enable);
    ASSERT_TRUE(s.buildRound(fx(0.25)));
    EXPECT_TRUE(gridsEqual<uint32_t>({23873, 23873, 23873, 23873}, cells(s.areaCells(), s.zsize), 2));
    // Rim density (add 1000 keeps it full) times coverage.
    const uint32_t v = 23873u * 255u;
    EXPECT_TRUE(gridsEqual<uint32_t>({v, v, v, v}, cells(s.dataCells(), s.zsize), 2));
    // Radius map off: 255 * coverage whatever the profile.
    s.switchRadiusMap(false);
    const SGradeMapParam lin = profile(GMAP_LINEAR, 0, 0);
    map.setParam(&lin);
    ASSERT_TRUE(s.buildRound(fx(0.25)));
    EXPECT_TRUE(gridsEqual<uint32_t>({v, v, v, v}, cells(s.dataCells(), s.zsize), 2));
}

TEST(PenShape, RoundNibCoverageAndLookup)
{
    CGradeMapObj map(2048);
    CPenShape s(&map);
    s.switchAreaMap(true);
    ASSERT_TRUE(s.buildRound(fx(6)));
    EXPECT_NEAR(areaSum(s), std::numbers::pi * 36, 0.5);
    // Cells whose pixel square lies inside the circle are fully covered.
    // Rate 2: cell centres lie at 0.25 + n / 2 pixels from the nib centre.
    const int32_t* area = s.areaCells();
    const int32_t mid = s.center.y * s.rate / kOne * s.zsize.x + s.center.x * s.rate / kOne;
    EXPECT_EQ(s.rate, 2);
    EXPECT_EQ(area[mid], kOne);
    EXPECT_NEAR(s.getValueCenter(fx(0.25), fx(0.25)), kFull * (1 - std::hypot(0.25, 0.25) / 6), kFull / 200);
    EXPECT_NEAR(s.getValueCenter(fx(2.75), fx(0.25)), kFull * (1 - std::hypot(2.75, 0.25) / 6), kFull / 200);
    // Outside the grid, and just left of it.
    EXPECT_EQ(s.getValueCenter(fx(20), 0), 0);
    EXPECT_EQ(s.getValueCenter(-s.center.x - 1, 0), 0);
    // The same radius again is not rebuilt; a changed profile is applied by updateGradeMap.
    const SGradeMapParam add = profile(GMAP_LINEAR, 0, 1000);
    map.setParam(&add);
    const int32_t before = s.getValueCenter(fx(2.75), fx(0.25));
    EXPECT_TRUE(s.buildRound(fx(6.2)));
    EXPECT_EQ(s.getValueCenter(fx(2.75), fx(0.25)), before);
    EXPECT_TRUE(s.updateGradeMap());
    EXPECT_EQ(s.getValueCenter(fx(2.75), fx(0.25)), kFull);
}

TEST(PenShape, HardEdgeLeavesCornersEmptyWhateverTheFloor)
{
    // With a density floor the rim is not 0; cells beyond the rim must still
    // stay empty, or the nib would paint its square box.
    CGradeMapObj map(2048);
    const SGradeMapParam add = profile(GMAP_LINEAR, 0, 500);
    map.setParam(&add);
    CPenShape s(&map);
    ASSERT_TRUE(s.buildRound(fx(10)));
    EXPECT_EQ(s.dataCells()[0], 0);
    EXPECT_EQ(s.getValueCenter(fx(9.5), fx(9.5)), 0);
    EXPECT_GT(s.getValueCenter(fx(9.5), 0), fx(127));
}

TEST(PenShape, EllipseNib)
{
    CGradeMapObj map(2048);
    CPenShape s(&map);
    s.switchAreaMap(true);
    ASSERT_TRUE(s.buildEllipse(fx(10), 50, 0));
    EXPECT_EQ(s.rate, 2);  // half extents 12 x 7: 25 x 15 pixels
    EXPECT_EQ(s.isize.x, 25);
    EXPECT_EQ(s.isize.y, 15);
    EXPECT_NEAR(areaSum(s), std::numbers::pi * 10 * 5, 1.5);
    // Along the major axis the radius counts once, along the minor twice.
    EXPECT_NEAR(s.getValueCenter(fx(4.75), fx(0.25)), kFull * (1 - std::hypot(4.75, 0.5) / 10), kFull / 200);
    EXPECT_NEAR(s.getValueCenter(fx(0.25), fx(2.25)), kFull * (1 - std::hypot(0.25, 4.5) / 10), kFull / 200);
    EXPECT_EQ(s.getValueCenter(0, fx(6)), 0);

    // A quarter turn exchanges the axes.
    CPenShape t(&map);
    t.switchAreaMap(true);
    ASSERT_TRUE(t.buildEllipse(fx(10), 50, 90));
    EXPECT_EQ(t.isize.x, 15);
    EXPECT_EQ(t.isize.y, 25);
    // (Compared at cell centres, 0.25 + n / 2 pixels out, where both grids sample.)
    for (double dy : {-7.75, -2.75, 0.25, 4.25}) {
        for (double dx : {-3.75, -0.75, 0.25, 2.25}) {
            EXPECT_NEAR(t.getValueCenter(fx(dx), fx(dy)), s.getValueCenter(fx(-dy), fx(dx)), 256) << dx << "," << dy;
        }
    }

    // Flatness 0 (from a stream) builds the thinnest ellipse instead of dividing by zero.
    ASSERT_TRUE(s.buildEllipse(fx(10), 0, 30));
    EXPECT_EQ(s.flatrate, 1);
    EXPECT_GT(areaSum(s), 0.0);
    EXPECT_LT(areaSum(s), 4.0);
}

TEST(PenShape, PerDabCircleMapAtExactPositions)
{
    CGradeMapObj map(2048);
    CPenShape s(&map);
    s.switchAreaMap(true);
    // Radius 0.3 at a pixel centre: one pixel at 0.3 coverage, centre density.
    ASSERT_TRUE(s.makeCircleMap(fx(5.5), fx(7.5), fx(0.3), true));
    EXPECT_EQ(s.rate, 1);
    EXPECT_EQ(s.getValueCenter(0, 0), static_cast<int32_t>((int64_t(kFull) * 19660) >> 16));
    EXPECT_EQ(s.getValueCenter(kOne, 0), 0);

    // Radius 1 on a pixel corner: the four pixels around it, sampled at their
    // centres (offsets of half a pixel from the position).
    ASSERT_TRUE(s.makeCircleMap(fx(5), fx(7), fx(1), false));
    const int32_t v = s.getValueCenter(kOne / 2, kOne / 2);
    EXPECT_GT(v, 0);
    for (int32_t dx : {-1, 1})
        for (int32_t dy : {-1, 1}) EXPECT_EQ(s.getValueCenter(dx * kOne / 2, dy * kOne / 2), v);
    EXPECT_EQ(s.getValueCenter(3 * kOne / 2, kOne / 2), 0);

    // Without the area map the pixels are in or out by their centres.
    s.switchAreaMap(false);
    ASSERT_TRUE(s.makeEllipseMap(fx(3.25), fx(4.5), fx(4), 50, 0, true));
    EXPECT_GT(s.getValueCenter(fx(3.25), 0), 0);
    EXPECT_EQ(s.getValueCenter(fx(4.75), 0), 0);
    EXPECT_GT(s.getValueCenter(fx(0.25), fx(1)), 0);
    EXPECT_EQ(s.getValueCenter(fx(0.25), fx(3)), 0);
    EXPECT_FALSE(s.makeCircleMap(0, 0, fx(600), true));
}

TEST(PenShape, ImageNib)
{
    CGradeMapObj map(2048);
    const SGradeMapParam add = profile(GMAP_LINEAR, 0, 1000);
    map.setParam(&add);
    CPenShape s(&map);
    s.switchAreaMap(true);
    CPenShapeObj obj;
    auto ch = std::make_unique<TChannel>(4, 4);
    ch->PixelFill(0);
    ch->fillBox(2, 0, 2, 4, 255);  // ink on the left half only
    ASSERT_TRUE(obj.attachImage(std::move(ch), true));
    ASSERT_TRUE(s.buildImage(&obj, true));
    EXPECT_EQ(s.radius, obj.getZoomRate() << 16);
    // The image lies centred on the nib: left half inked, right half not.
    EXPECT_EQ(s.getValueCenter(fx(-1), 0), kFull);
    EXPECT_EQ(s.getValueCenter(fx(1), 0), 0);
    // An unforced rebuild with the same settings keeps the cells; a new zoom rebuilds.
    EXPECT_TRUE(s.buildImage(&obj, false));
    ASSERT_TRUE(obj.changeZoom(200));
    ASSERT_TRUE(s.buildImage(&obj, false));
    EXPECT_EQ(s.getValueCenter(fx(-3), 0), kFull);
    EXPECT_EQ(s.getValueCenter(fx(3), 0), 0);

    CPenShapeObj plain;
    EXPECT_FALSE(s.buildImage(&plain, true));
    EXPECT_FALSE(s.buildImage(nullptr, true));

    // An image whose box would be tens of thousands of pixels is refused.
    CPenShapeObj needle;
    auto big = std::make_unique<TChannel>(2, 30000);
    big->PixelFill(0);
    ASSERT_TRUE(needle.attachImage(std::move(big), true));
    EXPECT_FALSE(s.buildImage(&needle, true));
    EXPECT_FALSE(s.enable);
    EXPECT_EQ(s.getValueCenter(0, 0), 0);
}

TEST(PenShape, DefaultIcons)
{
    for (int32_t i = 0; i < 9; ++i) {
        const TMTC* icon = penShp::getDefaultIcon(i);
        ASSERT_NE(icon, nullptr) << i;
        EXPECT_EQ(icon->m_dwWidth, 32);
        EXPECT_EQ(icon->m_dwHeight, 32);
    }
    EXPECT_EQ(penShp::getDefaultIcon(4), penShp::getDefaultIcon(2));
    EXPECT_NE(penShp::getDefaultIcon(3), penShp::getDefaultIcon(2));
    EXPECT_EQ(penShp::getDefaultIcon(9), nullptr);
    EXPECT_EQ(penShp::getDefaultIcon(-1), nullptr);
    ASSERT_NE(penShp::getDefaultSpreadIcon(0), nullptr);
    EXPECT_EQ(penShp::getDefaultSpreadIcon(1), nullptr);
}
