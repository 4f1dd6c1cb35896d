#include "brush/pen_bitmap_shape5.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "brush/density_profile5.h"
#include "brush/pen_shape_obj.h"
#include "raster/channel.h"
#include "tests/support/test_support.h"

namespace {

constexpr int32_t kOne = 65536;
int32_t fx(double v) { return static_cast<int32_t>(v * kOne); }

// A 4 x 4 nib image whose every row is the given four bytes (0 = full ink).
void attachRows(CPenShapeObj& obj, const uint8_t (&row)[4])
{
    auto ch = std::make_unique<TChannel>(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) *ch->seek(x, y) = row[x];
    ASSERT_TRUE(obj.attachImage(std::move(ch), true));
}

// A profile that keeps full alpha everywhere inside the rim.
struct FullProfile {
    CGradeMapObj5 map{1024};
    FullProfile()
    {
        const SGradeMapParam p{GMAP_LINEAR, 1000, 0};
        map.setParam(&p);
    }
};

// The cells at the centres of the box pixels of one row (dy pixels from the nib centre).
std::vector<uint32_t> pixelRow(const CPenBitmapShape5& s, double dy)
{
    std::vector<uint32_t> out;
    for (int32_t p = 0; p < s.FRotateSize.x; ++p) {
        const int32_t dx = ((p << 16) + 0x8000) - s.FCenter.x;
        out.push_back(static_cast<uint32_t>(s.getCenterValue(dx, fx(dy))));
    }
    return out;
}

}  // namespace

TEST(PenBitmapShape5, RateFollowsTheBoxSide)
{
    struct Case {
        int32_t m, rate;
    } cases[] = {{0, 2}, {2, 2}, {3, 3}, {4, 5}, {6, 5}, {7, 4}, {8, 2}, {15, 2}, {16, 1}, {29, 1}, {30, 1}, {500, 1}};
    for (const Case& c : cases) EXPECT_EQ(CPenBitmapShape5::rateForSide(c.m), c.rate) << c.m;
}

TEST(PenBitmapShape5, UnrotatedImageMapsPixelForPixel)
{
    FullProfile prof;
    CPenBitmapShape5 s(&prof.map);
    CPenShapeObj obj;
    attachRows(obj, {0, 255, 51, 204});
    ASSERT_TRUE(s.buildImage(&obj, true));
    EXPECT_TRUE(s.FEnable);
    EXPECT_EQ(s.FRadius, 100 << 16);
    EXPECT_EQ(s.FRotateSize.x, 5);
    EXPECT_EQ(s.FRate, 5);
    EXPECT_EQ(s.FCenter.x, fx(2.5));
    // Box pixel p shows source pixel p; ink = 1 - byte / 255 (16.16).
    const std::vector<uint32_t> row = pixelRow(s, -1.0);
    const std::vector<uint32_t> expected{65536, 0, 52429, 13107, 0};
    ASSERT_EQ(row.size(), expected.size());
    for (size_t i = 0; i < row.size(); ++i) EXPECT_NEAR(row[i], expected[i], 8) << i;
    EXPECT_EQ(s.getCenterValue(fx(3), 0), 0);
    EXPECT_EQ(s.getCenterValue(fx(-3), 0), 0);
    EXPECT_EQ(s.getCenterValue(INT32_MAX, INT32_MIN), 0);
}

TEST(PenBitmapShape5, AngleFlatnessAndCaching)
{
    FullProfile prof;
    CPenBitmapShape5 s(&prof.map);
    CPenShapeObj obj;
    attachRows(obj, {0, 255, 255, 255});  // ink in the left column
    SPenParam pp = obj.getPenParam();
    pp.degree = 900;
    obj.__PenParam(pp);
    ASSERT_TRUE(s.buildImage(&obj, true));
    EXPECT_EQ(s.FDegree, -90);
    // Turned a quarter: the inked column lies along the top row.
    EXPECT_NEAR(s.getCenterValue(0, fx(-2)), kOne, 8);
    EXPECT_NEAR(s.getCenterValue(fx(1), fx(-2)), kOne, 8);
    EXPECT_EQ(s.getCenterValue(fx(-2), 0), 0);

    pp.degree = 300;
    obj.__PenParam(pp);
    ASSERT_TRUE(s.buildImage(&obj, false));
    EXPECT_EQ(s.FDegree, -30);
    const std::vector<uint32_t> before(s.cells(), s.cells() + s.FShapeSize.x * s.FShapeSize.y);
    // Unchanged settings: an unforced build keeps the cells even though the
    // image was repainted; a forced one resamples.
    obj.Image()->PixelFill(255);
    ASSERT_TRUE(s.buildImage(&obj, false));
    EXPECT_EQ(std::vector<uint32_t>(s.cells(), s.cells() + before.size()), before);
    ASSERT_TRUE(s.buildImage(&obj, true));
    for (int32_t k = 0; k < s.FShapeSize.x * s.FShapeSize.y; ++k) ASSERT_EQ(s.cells()[k], 0);

    // Flatness 50 halves the image across the minor axis; flatness 0 from a
    // stream is taken as the flattest nib instead of dividing by zero.
    CPenShapeObj full;
    attachRows(full, {0, 0, 0, 0});
    ASSERT_TRUE(s.buildImage(&full, true));
    EXPECT_NEAR(s.getCenterValue(0, fx(-2)), kOne, 8);
    SPenParam fp = full.getPenParam();
    fp.flatRate = 500;
    full.__PenParam(fp);
    ASSERT_TRUE(s.buildImage(&full, false));
    EXPECT_EQ(s.getCenterValue(0, fx(-2)), 0);
    EXPECT_NEAR(s.getCenterValue(0, 0), kOne, 8);
    fp.flatRate = 0;
    full.__PenParam(fp);
    ASSERT_TRUE(s.buildImage(&full, false));
    EXPECT_EQ(s.FFlatRate, 1);
}

TEST(PenBitmapShape5, ZoomPerDab)
{
    FullProfile prof;
    CPenBitmapShape5 s(&prof.map);
    CPenShapeObj obj;
    auto ch = std::make_unique<TChannel>(8, 8);
    ch->PixelFill(0);
    ASSERT_TRUE(obj.attachImage(std::move(ch), true));  // zoom range 50 .. 500
    ASSERT_TRUE(s.buildImage(&obj, true));
    const sSize built = s.FRotateSize;
    EXPECT_EQ(built.x, 9);
    // A smaller dab fits in the box: the image spans 4 pixels.
    ASSERT_TRUE(obj.changeZoom(50));
    ASSERT_TRUE(s.makeShape());
    EXPECT_EQ(s.FRotateSize.x, built.x);
    EXPECT_NEAR(s.getCenterValue(0, 0), kOne, 8);
    EXPECT_EQ(s.getCenterValue(fx(-3), 0), 0);
    // A larger one keeps the box and is cut off at its edge: the image would
    // span 24 pixels, the box holds 9, all of them ink.
    ASSERT_TRUE(obj.changeZoom(300));
    ASSERT_TRUE(s.makeShape());
    EXPECT_EQ(s.FRotateSize.x, built.x);
    EXPECT_EQ(s.FRotateSize.y, built.y);
    EXPECT_NEAR(s.getCenterValue(0, 0), kOne, 8);
    EXPECT_NEAR(s.getCenterValue(fx(-4), fx(-4)), kOne, 8);
    EXPECT_NEAR(s.getCenterValue(fx(4), fx(4)), kOne, 8);
    EXPECT_EQ(s.getCenterValue(fx(-10), 0), 0);
    EXPECT_EQ(s.getCenterValue(fx(10), fx(10)), 0);
    // A zoom of 0 (a corrupt preset) samples nothing.
    obj.zoomRate = 0;
    ASSERT_TRUE(s.makeShape());
    for (int32_t k = 0; k < s.FShapeSize.x * s.FShapeSize.y; ++k) ASSERT_EQ(s.cells()[k], 0);
}

TEST(PenBitmapShape5, ProfileAndRefusals)
{
    CGradeMapObj5 lin(1024);
    CPenBitmapShape5 s(&lin);
    CPenShapeObj obj;
    attachRows(obj, {0, 0, 0, 0});
    ASSERT_TRUE(s.buildImage(&obj, true));
    // Coverage times the profile alpha by the distance from the grid centre.
    const int32_t mid = s.getCenterValue(0, 0), edge = s.getCenterValue(fx(-2), fx(-2));
    EXPECT_GT(mid, edge);
    EXPECT_GT(edge, 0);
    EXPECT_LT(mid, kOne);

    CPenShapeObj plain;
    EXPECT_FALSE(s.buildImage(&plain, true));
    EXPECT_FALSE(s.FEnable);
    EXPECT_FALSE(s.buildImage(nullptr, false));

    // 2 x 30000 pixels: the inverted zoom range forces 200 per cent, a box of
    // 60000 pixels; refused instead of allocating it.
    CPenShapeObj needle;
    auto ch = std::make_unique<TChannel>(2, 30000);
    ch->PixelFill(0);
    ASSERT_TRUE(needle.attachImage(std::move(ch), true));
    EXPECT_EQ(needle.getZoomRate(), 200);
    EXPECT_FALSE(s.buildImage(&needle, true));
    EXPECT_FALSE(s.FEnable);
}
