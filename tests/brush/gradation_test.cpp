#include <gtest/gtest.h>

#include <vector>

#include "brush/color_slot_group.h"
#include "brush/grad_obj.h"
#include "brush/gradation.h"
#include "raster/mtc.h"
#include "tests/support/test_support.h"

namespace {

sRGBA rgb(uint8_t r, uint8_t g, uint8_t b)
{
    sRGBA c;
    c.R = r;
    c.G = g;
    c.B = b;
    c.A = 255;
    return c;
}

TPoint fx(int32_t x, int32_t y) { return TPoint{x * 65536, y * 65536}; }

// Black to white: the red byte at 16.16 position n is floor(255 n / 65536).
class GradationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bw.setColor(0, rgb(0, 0, 0), 1, 255));
        ASSERT_TRUE(bw.setColor(1, rgb(255, 255, 255), 0, 255));
        ASSERT_TRUE(bw.refresh());
    }
    CColorSlotGroup bw{16};
};

TEST_F(GradationTest, LinearRepetitionAndMapping)
{
    CGradation g(fx(0, 0), fx(100, 0), &bw);
    struct Case {
        int gm, gr, cnt, x, y;
        uint8_t v;
    } cases[] = {
        {gmNormal, grTimes, 1, 50, 0, 127},   {gmNormal, grTimes, 1, 50, 37, 127},  // constant across
        {gmNormal, grTimes, 1, 20, 0, 50},    {gmNormal, grTimes, 1, 100, 0, 255},
        {gmNormal, grTimes, 1, 150, 0, 255},  // beyond the last repetition: the end colour
        {gmNormal, grTimes, 2, 150, 0, 127},  {gmNormal, grTimes, 2, 100, 0, 0},
        {gmNormal, grTimes, 1, -30, 0, 0},    {gmNormal, grEndless, 1, 150, 0, 127},
        {gmNormal, grEndless, 1, -30, 0, 178},  // t = 0.7
        {gmReturn, grTimes, 1, 25, 0, 127},   {gmReturn, grTimes, 1, 75, 0, 127},
        {gmReturn, grTimes, 1, 50, 0, 255},   {gmReturn, grTimes, 1, 100, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(g.setGradType(gtLinear, c.gm, c.gr, c.cnt));
        EXPECT_EQ(g.getColor(TPoint{c.x, c.y}).R, c.v) << c.gm << " " << c.gr << " " << c.cnt << " x " << c.x;
    }
    ASSERT_TRUE(g.setGradType(gtLinear, gmNormal, grTimes, 1));
    EXPECT_EQ(g.getColor(sFPos{50.5f, 3.0f}).R, 128);  // between pixels
}

TEST_F(GradationTest, AroundTheStartPoint)
{
    CGradation g(fx(50, 50), fx(150, 50), &bw);
    struct Case {
        int cnt, x, y;
        uint8_t v;
    } cases[] = {
        {1, 50, 80, 63},  // straight below: a quarter turn
        {1, 80, 50, 0},   {1, 20, 50, 127}, {1, 50, 20, 191},
        {4, 50, 80, 0},   // four times round: a quarter turn is a whole round
        {4, 80, 80, 127},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(g.setGradType(gtRot, gmNormal, grTimes, c.cnt));
        EXPECT_EQ(g.getColor(TPoint{c.x, c.y}).R, c.v) << c.cnt << " " << c.x << "," << c.y;
    }
    // Endless repetition goes round the same way.
    ASSERT_TRUE(g.setGradType(gtRot, gmNormal, grEndless, 4));
    EXPECT_EQ(g.getColor(TPoint{80, 80}).R, 127);
    // The turn counts from the end point's direction.
    g.setPos(fx(50, 50), fx(50, 150));
    ASSERT_TRUE(g.setGradType(gtRot, gmNormal, grTimes, 1));
    EXPECT_EQ(g.getColor(TPoint{80, 50}).R, 191);
}

TEST_F(GradationTest, EllipseUnitSizeComesFromTheKindAtSetPos)
{
    CGradation g(&bw);
    ASSERT_TRUE(g.setGradType(gtGrade, gmNormal, grTimes, 1));
    g.setPos(fx(50, 50), fx(70, 60));  // unit size 20 by 10
    struct Case {
        int x, y;
        uint8_t v;
    } cases[] = {{50, 50, 0}, {60, 50, 127}, {50, 55, 127}, {56, 54, 127}, {70, 50, 255}, {50, 60, 255}};
    for (const Case& c : cases) EXPECT_EQ(g.getColor(TPoint{c.x, c.y}).R, c.v) << c.x << "," << c.y;

    // Created with the points, then switched: the round unit size 20 stays.
    CGradation r(fx(50, 50), fx(70, 60), &bw);
    ASSERT_TRUE(r.setGradType(gtGrade, gmNormal, grTimes, 1));
    EXPECT_EQ(r.getColor(TPoint{50, 60}).R, 127);
    r.setPos(fx(50, 50), fx(70, 60));
    EXPECT_EQ(r.getColor(TPoint{50, 60}).R, 255);
    // A zero component takes the other one.
    r.setPos(fx(50, 50), fx(70, 50));
    EXPECT_EQ(r.getColor(TPoint{50, 60}).R, 127);
}

// The ellipse and the turn repeat and map their distance as the line does.
TEST_F(GradationTest, EllipseAndTurnRepeatAndMapLikeTheLine)
{
    CGradation g(&bw);
    struct Case {
        int gt, gm, gr, cnt, x, y;
        uint8_t v;
    } cases[] = {
        // Around (50, 50), unit size 20 by 10.
        {gtGrade, gmNormal, grTimes, 1, 60, 50, 127},   {gtGrade, gmNormal, grTimes, 1, 80, 50, 255},
        {gtGrade, gmNormal, grTimes, 2, 80, 50, 127},   {gtGrade, gmNormal, grTimes, 2, 70, 50, 0},
        {gtGrade, gmNormal, grEndless, 1, 50, 65, 127}, {gtGrade, gmReturn, grTimes, 1, 55, 50, 127},
        {gtGrade, gmReturn, grTimes, 1, 60, 50, 255},   {gtGrade, gmReturn, grTimes, 1, 70, 50, 0},
        {gtGrade, gmReturn, grEndless, 1, 75, 50, 127},
        // Turns measured from the end point's direction, straight right.
        {gtRot, gmReturn, grTimes, 1, 50, 80, 127},     {gtRot, gmReturn, grTimes, 1, 20, 50, 255},
        {gtRot, gmReturn, grTimes, 1, 50, 20, 127},     {gtRot, gmNormal, grEndless, 2, 50, 80, 127},
        {gtRot, gmReturn, grEndless, 2, 50, 80, 255},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(g.setGradType(c.gt, c.gm, c.gr, c.cnt));
        if (c.gt == gtGrade)
            g.setPos(fx(50, 50), fx(70, 60));
        else
            g.setPos(fx(50, 50), fx(150, 50));
        EXPECT_EQ(g.getColor(TPoint{c.x, c.y}).R, c.v)
            << c.gt << " " << c.gm << " " << c.gr << " " << c.cnt << " at " << c.x << "," << c.y;
    }
}

TEST_F(GradationTest, RefusedAttributesAndDegeneratePoints)
{
    CGradation g(fx(0, 0), fx(100, 0), &bw);
    ASSERT_TRUE(g.setGradType(gtLinear, gmReturn, grEndless, 3));
    const int bad[][4] = {{3, 0, 0, 1}, {-1, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 2, 1}, {0, 0, 0, 0}, {0, 0, 0, -4}};
    for (const auto& b : bad) {
        EXPECT_FALSE(g.setGradType(b[0], b[1], b[2], b[3]));
        EXPECT_EQ(g.gradAttr.gradMap, gmReturn);
        EXPECT_EQ(g.gradAttr.gradRep, grEndless);
        EXPECT_EQ(g.gradAttr.gradRepCnt, 3);
    }
    TPoint a, b;
    g.getPosFX(a, b);
    EXPECT_EQ(b.x, 100 * 65536);

    // An end point on the start point gives the first stop everywhere.
    for (int gt : {gtLinear, gtGrade}) {
        ASSERT_TRUE(g.setGradType(gt, gmNormal, grTimes, 1));
        g.setPos(fx(10, 10), fx(10, 10));
        for (TPoint p : {TPoint{10, 10}, TPoint{-5, 40}, TPoint{INT32_MAX, INT32_MIN}})
            EXPECT_EQ(g.getColor(p).R, 0) << gt;
    }
    // Points far apart and far away stay finite.
    g.setPos(TPoint{INT32_MIN, INT32_MIN}, TPoint{INT32_MAX, INT32_MAX});
    ASSERT_TRUE(g.setGradType(gtLinear, gmNormal, grEndless, 1));
    (void)g.getColor(TPoint{INT32_MAX, 0});
    // No stops at all.
    g.setGradGroup(nullptr);
    EXPECT_EQ(g.getColor(TPoint{1, 1}).all, 0u);
}

std::vector<uint32_t> pixels(const TMTC& tc)
{
    std::vector<uint32_t> v;
    for (int y = 0; y < tc.m_dwHeight; ++y)
        for (int x = 0; x < tc.m_dwWidth; ++x) v.push_back(tc.getColor(x, y));
    return v;
}

TEST(Gradation, DrawWritesColourAndAlphaInPixelOrder)
{
    CColorSlotGroup g(16);
    ASSERT_TRUE(g.setColor(0, rgb(255, 0, 0), 1, 255));
    ASSERT_TRUE(g.setColor(1, rgb(0, 0, 255), 0, 128));
    ASSERT_TRUE(g.refresh());
    CGradation r(fx(0, 0), fx(3, 0), &g);
    TMTC tc(4, 2);
    tc.fillAll(0x01020304);
    sBox box{};
    box.w = 4;
    box.h = 1;
    ASSERT_TRUE(r.drawGradation(tc, box));
    box = sBox{};
    box.x = -2;
    box.y = 1;
    box.w = 3;
    box.h = 5;  // only pixel (0, 1) lies inside
    ASSERT_TRUE(r.drawGradation(tc, box));
    EXPECT_TRUE(testsupport::gridsEqual<uint32_t>({0xFFFF0000, 0xD4AA0054, 0xAA5400AA, 0x800000FF,  //
                                                   0xFFFF0000, 0x01020304, 0x01020304, 0x01020304},
                                                  pixels(tc), 4));
    box.x = 4;
    EXPECT_FALSE(r.drawGradation(tc, box));
}

// Drawing a gradient equals its colour asked pixel by pixel, for lines along
// x (whose rows are drawn alike, the start point above, on and below the
// rows), a line along y and a slanted one, under every repetition and map.
TEST_F(GradationTest, DrawEqualsTheColourOfEachPixel)
{
    const struct {
        TPoint p0, p1;
        int gt;
    } lines[] = {{fx(3, 2), fx(17, 2), gtLinear}, {{-40000, 0}, {900000, 0}, gtLinear},
                 {fx(20, 9), fx(-5, 9), gtLinear}, {fx(4, 0), fx(4, 9), gtLinear},
                 {fx(2, 1), fx(19, 7), gtLinear},  {fx(10, 4), fx(16, 4), gtGrade}};
    for (const auto& l : lines)
        for (int gm : {gmNormal, gmReturn})
            for (int gr : {grTimes, grEndless})
                for (int cnt : {1, 3}) {
                    CGradation g(l.p0, l.p1, &bw);
                    ASSERT_TRUE(g.setGradType(l.gt, gm, gr, cnt));
                    TMTC tc(23, 9);
                    sBox box{};
                    box.x = 1, box.y = -1, box.w = 21, box.h = 12;
                    ASSERT_TRUE(g.drawGradation(tc, box));
                    for (int y = 0; y < 9; ++y)
                        for (int x = 1; x < 22; ++x) {
                            const sRGBA c = g.getColor(TPoint{x, y});
                            const uint32_t want = uint32_t(c.A) << 24 | uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B;
                            ASSERT_EQ(tc.getColor(x, y), want) << gm << " " << gr << " " << cnt << " at " << x
                                                                    << "," << y;
                        }
                }
}

// Number of times the red byte falls back along row 0.
int wraps(const TMTC& tc)
{
    int n = 0;
    for (int x = 1; x < tc.m_dwWidth; ++x) n += (tc.getColor(x, 0) & 0xFF0000) < (tc.getColor(x - 1, 0) & 0xFF0000);
    return n;
}

TEST(Gradation, PresetPreviewShowsAtMostTenRepetitions)
{
    CGradObj grad(rgb(0, 0, 0), rgb(255, 255, 255), "bw");
    SGradAttr attr;
    gradate::initGradAttr(attr);
    TMTC tc(101, 3);
    struct Case {
        int gr, cnt, wraps;
    } cases[] = {{grTimes, 25, 10}, {grTimes, 3, 2}, {grEndless, 1, 10}, {grTimes, 1, 0}};
    for (const Case& c : cases) {
        attr.gradRep = eGradRep(c.gr);
        attr.gradRepCnt = c.cnt;
        ASSERT_TRUE(gradate::drawGradientPreview(tc, grad, attr));
        EXPECT_EQ(wraps(tc), c.wraps) << c.gr << " " << c.cnt;
        EXPECT_EQ(tc.getColor(50, 2), tc.getColor(50, 0));
    }

    // Elliptical: round, reaching the end colour at the nearer half size.
    TMTC sq(21, 21);
    attr.gradType = gtGrade;
    attr.gradRep = grTimes;
    attr.gradRepCnt = 1;
    ASSERT_TRUE(gradate::drawGradientPreview(sq, grad, attr));
    EXPECT_EQ(sq.getColor(10, 10), 0xFF000000u);
    EXPECT_EQ(sq.getColor(20, 10), 0xFFFFFFFFu);
    EXPECT_EQ(sq.getColor(10, 0), 0xFFFFFFFFu);
    EXPECT_EQ(sq.getColor(15, 10), 0xFF7F7F7Fu);

    // One pixel wide: the first stop, no division by a zero span.
    TMTC thin(1, 4);
    attr.gradType = gtLinear;
    ASSERT_TRUE(gradate::drawGradientPreview(thin, grad, attr));
    EXPECT_EQ(thin.getColor(0, 3), 0xFF000000u);

    // Refused attributes leave the image alone.
    thin.fillAll(0x12345678);
    for (SGradAttr bad : {SGradAttr{0, gtLinear, gmNormal, grTimes, 0}, SGradAttr{0, gtMaxNum, gmNormal, grTimes, 1},
                          SGradAttr{0, gtLinear, gmNormal, eGradRep(7), 1}}) {
        EXPECT_FALSE(gradate::drawGradientPreview(thin, grad, bad));
        EXPECT_EQ(thin.getColor(0, 0), 0x12345678u);
    }
}

TEST(Gradation, DirectionIsAFractionOfATurn)
{
    struct Case {
        float x, y, d;
    } cases[] = {{1, 0, 0}, {0, 1, 0.25f}, {-1, 0, 0.5f}, {0, -1, 0.75f}, {0, 0, 0.25f}, {1, 1, 0.125f}, {1, -1, 0.875f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(gradate::direction(c.x, c.y), c.d) << c.x << "," << c.y;
}

}  // namespace
