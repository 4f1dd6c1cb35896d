#include "raster/view_resample.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/raster/scale_fixtures.h"
#include "tests/support/test_support.h"

using namespace scalefix;
using testsupport::gridsEqual;

namespace {

const float kPi = 3.14159265358979f;
const uint32_t kBg = 0xFF00FF00;

// An opaque grey image whose value is f(x, y).
template <class F>
void fill(TMTC& tc, int w, int h, F f)
{
    Pixels px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(grey(static_cast<uint32_t>(f(x, y))));
    load(tc, w, h, px);
}

template <class F>
Pixels expect(int w, int h, F f)
{
    Pixels px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(f(x, y));
    return px;
}

}  // namespace

TEST(StretchZoomRotate, UnitViewOfAnOddSourceIsACopy)
{
    TMTC src, dst(5, 5);
    fill(src, 5, 5, [](int x, int y) { return 7 * x + 40 * y + 1; });
    CScaleImageTMTC scaler(nullptr);
    ASSERT_TRUE(gutil::stretchZoomRotate(&dst, &src, &scaler, TPoint{2, 2}, box(0, 0, 5, 5), 0.0f, 1.0f, kBg));
    EXPECT_TRUE(gridsEqual(grid(src), grid(dst), 5));
    EXPECT_EQ(scaler.srcSize.x, 5);  // rebound to the images
    EXPECT_EQ(scaler.dstSize.y, 5);

    // Mirrored: the left-right mirror about the centre column.
    ASSERT_TRUE(gutil::stretchZoomRotateMirror(&dst, &src, &scaler, TPoint{2, 2}, box(0, 0, 5, 5), 0.0f, 1.0f, kBg));
    EXPECT_TRUE(gridsEqual(expect(5, 5, [](int x, int y) { return grey(7 * (4 - x) + 40 * y + 1); }), grid(dst), 5));
}

TEST(StretchZoomRotate, EvenSourceIsShiftedByHalfAPixel)
{
    // Each destination pixel averages a one-pixel square over four source
    // pixels; at the right and bottom edges only the inside half counts.
    TMTC src, dst(4, 4);
    fill(src, 4, 4, [](int x, int y) { return 40 * x + 4 * y; });
    CScaleImageTMTC scaler(nullptr);
    ASSERT_TRUE(gutil::stretchZoomRotate(&dst, &src, &scaler, TPoint{2, 2}, box(0, 0, 4, 4), 0.0f, 1.0f, kBg));
    EXPECT_TRUE(gridsEqual(expect(4, 4,
                                  [](int x, int y) {
                                      const int vx = x < 3 ? 40 * x + 20 : 120;
                                      const int vy = y < 3 ? 4 * y + 2 : 12;
                                      return grey(vx + vy);
                                  }),
                           grid(dst), 4));
}

TEST(StretchZoomRotate, HalfZoomAveragesSquaresOfSideTwo)
{
    // Squares start half a pixel in, so their edge pixels weigh half; the last
    // row and column are cut by the source edge.
    TMTC src, dst(4, 4);
    fill(src, 8, 8, [](int x, int y) { return 3 * x + 30 * y; });
    CScaleImageTMTC scaler(nullptr);
    ASSERT_TRUE(gutil::stretchZoomRotate(&dst, &src, &scaler, TPoint{4, 4}, box(0, 0, 4, 4), 0.0f, 0.5f, kBg));
    EXPECT_TRUE(gridsEqual(expect(4, 4,
                                  [](int x, int y) {
                                      const int vx = x < 3 ? 3 * (2 * x + 1) : 20;
                                      const int vy = y < 3 ? 30 * (2 * y + 1) : 200;
                                      return grey(vx + vy);
                                  }),
                           grid(dst), 4));
}

TEST(StretchZoomRotate, QuarterTurnAndBackground)
{
    TMTC src, dst(3, 3);
    fill(src, 3, 3, [](int x, int y) { return 10 * x + 100 * y; });
    CScaleImageTMTC scaler(nullptr);
    ASSERT_TRUE(gutil::stretchZoomRotate(&dst, &src, &scaler, TPoint{1, 1}, box(0, 0, 3, 3), kPi / 2, 1.0f, kBg));
    EXPECT_TRUE(gridsEqual(expect(3, 3, [](int x, int y) { return grey(10 * (2 - y) + 100 * x); }), grid(dst), 3));

    // Centred one pixel off the corner: the first column and row miss the source.
    ASSERT_TRUE(gutil::stretchZoomRotate(&dst, &src, &scaler, TPoint{0, 0}, box(0, 0, 3, 3), 0.0f, 1.0f, kBg));
    EXPECT_TRUE(gridsEqual<uint32_t>({kBg, kBg, kBg, kBg, grey(0), grey(10), kBg, grey(100), grey(110)}, grid(dst), 3));
}

TEST(StretchZoomRotate, OnlyTheBoxIsDrawnAndBadArgumentsDrawNothing)
{
    TMTC src, dst(3, 3);
    fill(src, 3, 3, [](int, int) { return 50; });
    CScaleImageTMTC scaler(nullptr);
    dst.fillAll(0);
    ASSERT_TRUE(gutil::stretchZoomRotate(&dst, &src, &scaler, TPoint{1, 1}, box(2, -5, 9, 6), 0.0f, 1.0f, kBg));
    EXPECT_TRUE(gridsEqual<uint32_t>({0, 0, grey(50), 0, 0, 0, 0, 0, 0}, grid(dst), 3));

    dst.fillAll(0);
    EXPECT_FALSE(gutil::stretchZoomRotate(&dst, &src, &scaler, TPoint{1, 1}, box(3, 0, 2, 2), 0.0f, 1.0f, kBg));
    for (float zoom : {0.0f, -1.0f, NAN, INFINITY, 1e-9f})
        EXPECT_FALSE(gutil::stretchZoomRotate(&dst, &src, &scaler, TPoint{1, 1}, box(0, 0, 3, 3), 0.0f, zoom, kBg))
            << zoom;
    EXPECT_TRUE(gridsEqual(Pixels(9, 0), grid(dst), 3));
}

TEST(StretchZoomRotate, FarCentresAndStrongZoomsStayInRange)
{
    // 64-bit positions: a huge zoom-out over a far centre neither overflows
    // nor reads outside; every square misses the source or averages inside it.
    TMTC src, dst(8, 8);
    fill(src, 4, 4, [](int, int) { return 90; });
    CScaleImageTMTC scaler(nullptr);
    ASSERT_TRUE(gutil::stretchZoomRotate(&dst, &src, &scaler, TPoint{30000, -30000}, box(0, 0, 8, 8), 1.0f,
                                         1.0f / 20000, kBg));
    for (uint32_t c : grid(dst)) EXPECT_TRUE(c == kBg || c == grey(90)) << std::hex << c;
    // The square of the pixel left of and above the middle reaches the centre.
    ASSERT_TRUE(gutil::stretchZoomRotate(&dst, &src, &scaler, TPoint{2, 2}, box(0, 0, 8, 8), 0.0f, 1.0f / 20000, kBg));
    EXPECT_EQ(dst.getColor(3, 3), grey(90));
    EXPECT_EQ(dst.getColor(5, 5), kBg);
}

TEST(ScaleRotateBytes, SeparateZoomPerAxis)
{
    const Bytes src = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Bytes dst(16, 0);
    // No half-pixel offset on the source centre: a unit view of 4 x 4 about (2, 2) is a copy.
    ASSERT_TRUE(gutil::scaleRotateBytes(dst.data(), src.data(), sSize{4, 4}, sSize{4, 4}, TPoint{2, 2}, 0.0f, 1.0f,
                                        1.0f, 0));
    EXPECT_TRUE(gridsEqual(src, dst, 4));

    // Twice as wide, same height.
    const Bytes two = {10, 20, 30, 40};
    Bytes wide(8, 0);
    ASSERT_TRUE(gutil::scaleRotateBytes(wide.data(), two.data(), sSize{4, 2}, sSize{2, 2}, TPoint{1, 1}, 0.0f, 2.0f,
                                        1.0f, 0));
    EXPECT_TRUE(gridsEqual<uint8_t>({10, 10, 20, 20, 30, 30, 40, 40}, wide, 4));

    // Shifted out of the source: the background.
    ASSERT_TRUE(gutil::scaleRotateBytes(wide.data(), two.data(), sSize{4, 2}, sSize{2, 2}, TPoint{9, 9}, 0.0f, 1.0f,
                                        1.0f, 77));
    EXPECT_TRUE(gridsEqual(Bytes(8, 77), wide, 4));

    EXPECT_FALSE(gutil::scaleRotateBytes(wide.data(), two.data(), sSize{4, 2}, sSize{2, 2}, TPoint{1, 1}, 0.0f, 0.0f,
                                         1.0f, 0));
    EXPECT_FALSE(gutil::scaleRotateBytes(wide.data(), nullptr, sSize{4, 2}, sSize{2, 2}, TPoint{1, 1}, 0.0f, 1.0f,
                                         1.0f, 0));
}

TEST(HalveImage, OddSourceTakesTheEdgeColour)
{
    TMTC src, dst(3, 3);
    fill(src, 5, 5, [](int x, int y) { return 4 * (x + 5 * y); });
    const uint32_t edge = 0x40404040;
    dst.fillAll(0);
    gutil::halveImage(&dst, &src, box(0, 0, 3, 3), false, edge);
    // (0, 0): 0, 4, 20, 24; the last column pairs column 4 with the edge;
    // (2, 2) is source (4, 4) with three edge samples.
    const uint32_t a = (255 + 3 * 0x40) >> 2, e2 = (2 * 255 + 2 * 0x40) >> 2;
    auto mix = [](uint32_t al, uint32_t v) { return al << 24 | v << 16 | v << 8 | v; };
    EXPECT_TRUE(gridsEqual<uint32_t>({grey(12), grey(20), mix(e2, (16 + 36 + 128) >> 2),     //
                                      grey(52), grey(60), mix(e2, (56 + 76 + 128) >> 2),     //
                                      mix(e2, (80 + 84 + 128) >> 2), mix(e2, (88 + 92 + 128) >> 2),
                                      mix(a, (96 + 192) >> 2)},
                                     grid(dst), 3));

    // Only the rectangle is rebuilt.
    dst.fillAll(0);
    gutil::halveImage(&dst, &src, box(1, 1, 5, 5), false, edge);
    EXPECT_EQ(dst.getColor(0, 0), 0u);
    EXPECT_EQ(dst.getColor(1, 0), 0u);
    EXPECT_EQ(dst.getColor(1, 1), grey(60));

    // A cache larger than the reduction reads nothing outside the source.
    TMTC tiny;
    load(tiny, 2, 2, {grey(4), grey(8), grey(12), grey(16)});
    gutil::halveImage(&dst, &tiny, box(0, 0, 3, 3), false, edge);
    gutil::twoThirdsImage(&dst, &tiny, box(0, 0, 3, 3), false, edge);
    EXPECT_EQ(dst.getColor(2, 2), edge);
}

TEST(HalveImage, AlphaWeighted)
{
    TMTC src, dst(2, 1);
    load(src, 4, 2, {0xFFFF0000, 0x00FFFFFF, 0x00000000, 0x00102030,  //
                     0x800000FF, 0x00FFFFFF, 0x00000000, 0x00000000});
    dst.fillAll(0xAB123456);
    gutil::halveImage(&dst, &src, box(0, 0, 2, 1), true, 0);
    // Colour weighted by alpha: red 255 x 255 / 383 = 169, blue 255 x 128 / 383 = 85; alpha 383 / 4.
    // Four transparent pixels keep the old colour and set alpha 0.
    EXPECT_TRUE(gridsEqual<uint32_t>({0x5FA90055, 0x00123456}, grid(dst), 2));

    gutil::halveImage(&dst, &src, box(0, 0, 1, 1), false, 0);
    EXPECT_EQ(dst.getColor(0, 0), 0x5FBF7FBFu);  // plain: (255 + 255 + 255 + 0) / 4 = 191 red
}

TEST(TwoThirdsImage, WeightedSamplesAndEdges)
{
    TMTC src, dst(2, 2);
    fill(src, 3, 3, [](int x, int y) { return x == 0 && y == 0 ? 0 : 90; });
    gutil::twoThirdsImage(&dst, &src, box(0, 0, 2, 2), false, 0);
    // (0, 0): (4 x 0 + 2 x 90 + 2 x 90 + 1 x 90) / 9 = 50.
    EXPECT_TRUE(gridsEqual<uint32_t>({grey(50), grey(90), grey(90), grey(90)}, grid(dst), 2));

    // 4 x 4 into 3 x 3: the last column and row read one sample beyond the
    // source, which counts as the edge colour (here black) with its weight.
    TMTC src4, dst3(3, 3);
    fill(src4, 4, 4, [](int x, int y) { return 9 * x + 60 * y; });
    gutil::twoThirdsImage(&dst3, &src4, box(0, 0, 3, 3), false, 0xFF000000);
    struct Case {
        int x, y;
        uint32_t v;
    };
    const Case cases[] = {
        {0, 0, (4 * 0 + 2 * 9 + 2 * 60 + 1 * 69) / 9},      // even column, even row
        {1, 1, (1 * 69 + 2 * 78 + 2 * 129 + 4 * 138) / 9},  // odd: the second pixel weighs more
        {2, 0, (4 * 27 + 2 * 87) / 9},                      // edge column, weights 2 and 1
        {0, 2, (4 * 180 + 2 * 189) / 9},                    // edge row
        {2, 2, (4 * 207) / 9},                              // the corner: three edge samples
    };
    for (const Case& c : cases) EXPECT_EQ(dst3.getColor(c.x, c.y), grey(c.v)) << c.x << "," << c.y;
}

TEST(TwoThirdsImage, AlphaWeighted)
{
    TMTC src, dst(1, 1);
    load(src, 2, 2, {0xFFFF0000, 0x000000FF,  //
                     0x000000FF, 0x000000FF});
    dst.fillAll(0x00ABCDEF);
    gutil::twoThirdsImage(&dst, &src, box(0, 0, 1, 1), true, 0);
    EXPECT_EQ(dst.getColor(0, 0), 0x71FF0000u);  // only red counts; alpha 4 x 255 / 9

    load(src, 2, 2, {0x00FF0000, 0x000000FF, 0x000000FF, 0x000000FF});
    gutil::twoThirdsImage(&dst, &src, box(0, 0, 1, 1), true, 0);
    EXPECT_EQ(dst.getColor(0, 0), 0x00FF0000u);  // nothing visible: colour kept, alpha 0
}

TEST(Reducers, FastPairsGiveThePlainBytes)
{
    // Random pixels (every alpha), sources of odd and even sizes, boxes that
    // start on odd columns and rows and run past the source.
    for (const sSize sz : {sSize{41, 23}, sSize{40, 22}, sSize{3, 2}, sSize{7, 9}}) {
        TMTC src(sz.x, sz.y);
        fillRandom(src, 5u + uint32_t(sz.x));
        for (const sBox b : {box(0, 0, 40, 30), box(1, 1, 17, 9), box(3, 0, 2, 5), box(0, 2, 1, 3)})
            for (bool alpha : {false, true})
                for (bool third : {false, true}) {
                    TMTC plain(40, 30), fast(40, 30);
                    plain.fillAll(0x11223344);
                    fast.fillAll(0x11223344);
                    auto run = [&](TMTC& d) {
                        if (third)
                            gutil::twoThirdsImage(&d, &src, b, alpha, 0x80FF0000);
                        else
                            gutil::halveImage(&d, &src, b, alpha, 0x80FF0000);
                    };
                    gutil::s_fastReducers = false;
                    run(plain);
                    gutil::s_fastReducers = true;
                    run(fast);
                    EXPECT_TRUE(gridsEqual(grid(plain), grid(fast), 40))
                        << sz.x << "x" << sz.y << " box " << b.x << "," << b.y << " alpha " << alpha << " third " << third;
                }
    }
}

TEST(StretchZoomRotate, UnitSquaresGiveTheGeneralKernelsBytes)
{
    // Zoom 1 turned: squares of side one at every fraction, whole pixels
    // (fraction 0) and squares that stick out of the source on any side.
    TMTC src(23, 17);
    fillRandom(src, 77u);
    CScaleImageTMTC scaler(nullptr);
    for (const float angle : {0.0f, 0.26f, -1.1f, kPi / 2, 2.9f})
        for (const bool mirror : {false, true})
            for (const TPoint c : {TPoint{11, 8}, TPoint{0, 0}, TPoint{22, 3}}) {
                TMTC general(31, 27), unit(31, 27);
                CScaleImage::s_unitSquares = false;
                (mirror ? gutil::stretchZoomRotateMirror : gutil::stretchZoomRotate)(&general, &src, &scaler, c,
                                                                                     box(0, 0, 31, 27), angle, 1.0f, kBg);
                CScaleImage::s_unitSquares = true;
                (mirror ? gutil::stretchZoomRotateMirror : gutil::stretchZoomRotate)(&unit, &src, &scaler, c,
                                                                                     box(0, 0, 31, 27), angle, 1.0f, kBg);
                EXPECT_TRUE(gridsEqual(grid(general), grid(unit), 31))
                    << "angle " << angle << " mirror " << mirror << " centre " << c.x << "," << c.y;
            }
}

TEST(StretchZoomRotate, PartDrawAfterAChangeEqualsAWholeDraw)
{
    // A view drawn whole, the source changed inside a box, then only the part
    // drawn: every pixel must equal a whole draw of the changed source, and
    // nothing outside the box may be drawn at all.
    struct Case {
        float angle, zoom;
        bool mirror;
    };
    const Case cases[] = {{0.26f, 1.0f, false}, {0.26f, 1.0f, true}, {-0.79f, 1.0f, false}, {0.0f, 1.0f, false},
                          {1.3f, 0.5f, false},  {0.4f, 1.5f, true},  {3.0f, 3.0f, false},   {-2.2f, 0.33f, true}};
    const sBox changes[] = {box(10, 7, 5, 4), box(0, 0, 1, 1), box(28, 19, 4, 4), box(3, 12, 20, 1)};
    for (const Case& cs : cases)
        for (const sBox& ch : changes) {
            TMTC src(32, 23), before(40, 36), whole(40, 36);
            fillRandom(src, 9u);
            CScaleImageTMTC scaler(nullptr);
            auto draw = [&](TMTC& d) {
                d.fillAll(0x12345678);
                (cs.mirror ? gutil::stretchZoomRotateMirror : gutil::stretchZoomRotate)(
                    &d, &src, &scaler, TPoint{15, 11}, box(0, 0, 40, 36), cs.angle, cs.zoom, kBg);
            };
            draw(before);
            for (int y = ch.y; y < ch.y + ch.h; ++y)
                for (int x = ch.x; x < ch.x + ch.w; ++x) src.seekBGRA(x, y)->all = 0xFF000000u | uint32_t(x * 7 + y);
            draw(whole);
            TMTC part(40, 36);
            part.fillAll(0x12345678);
            gutil::SViewSpans drawn;
            ASSERT_TRUE(gutil::stretchZoomRotatePart(&part, &src, &scaler, TPoint{15, 11}, box(-3, -3, 50, 50),
                                                     cs.angle, cs.zoom, kBg, cs.mirror, ch, &drawn));
            ASSERT_EQ(drawn.rows.size(), size_t(drawn.box.h));
            for (int y = 0; y < 36; ++y)
                for (int x = 0; x < 40; ++x) {
                    const gutil::SRowSpan sp = drawn.rows[size_t(y - drawn.box.y)];
                    const bool in = x >= sp.x0 && x < sp.x1;
                    if (in) {
                        ASSERT_EQ(part.getColor(x, y), whole.getColor(x, y)) << x << "," << y;
                    } else {
                        ASSERT_EQ(part.getColor(x, y), 0x12345678u) << x << "," << y;
                        // Undrawn pixels are the ones the change cannot reach.
                        ASSERT_EQ(before.getColor(x, y), whole.getColor(x, y))
                            << x << "," << y << " angle " << cs.angle << " zoom " << cs.zoom << " change " << ch.x
                            << "," << ch.y;
                    }
                }
        }
}
