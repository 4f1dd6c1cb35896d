#include "raster/scale_image.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/raster/scale_fixtures.h"
#include "tests/support/test_support.h"

using namespace scalefix;
using testsupport::gridsEqual;

namespace {

const sBox kNoBox = box(0, 0, 0, 0);

// A 4 x 4 image of four 2 x 2 blocks; the top-left block holds 0, 100, 200, 255.
Pixels fourBlocks()
{
    return {all(0),   all(100), grey(10), grey(10),  //
            all(200), all(255), grey(10), grey(30),  //
            grey(7),  grey(7),  0x80402010, 0x80402010,  //
            grey(7),  grey(7),  0x80402010, 0x80402010};
}

}  // namespace

TEST(ScaleImage, CreateStartsEmptyWithUnitRate)
{
    CScaleImageTMTC s(nullptr);
    EXPECT_EQ(s.srcSize.x, 0);
    EXPECT_EQ(s.dstSize.y, 0);
    EXPECT_EQ(s.rate.x, 65536);
    EXPECT_EQ(s.rate.y, 65536);
    EXPECT_FALSE(s.scale(box(0, 0, 1, 1), box(0, 0, 1, 1)));
}

TEST(ScaleImage, HalvingAveragesWholeBlocksWithTheSmallBias)
{
    TMTC src, dst(2, 2);
    load(src, 4, 4, fourBlocks());
    CScaleImageTMTC s(&src, &dst);
    ASSERT_TRUE(s.scale(box(0, 0, 4, 4), box(0, 0, 2, 2)));
    EXPECT_EQ(s.rate.x, 2 * 65536);
    // trunc(555 / 4 + 0.01) = 138 on every byte; (10 + 10 + 10 + 30) / 4 = 15.
    EXPECT_TRUE(gridsEqual<uint32_t>({all(138), grey(15), grey(7), 0x80402010}, grid(dst), 2));
}

TEST(ScaleImage, DoublingCopiesEachPixelIntoABlock)
{
    TMTC src, dst(4, 4);
    load(src, 2, 2, {grey(1), 0x11223344, 0x00FFFFFF, grey(250)});
    CScaleImageTMTC s(&src, &dst);
    ASSERT_TRUE(s.scale(box(0, 0, 2, 2), box(0, 0, 4, 4)));
    EXPECT_EQ(s.rate.x, 32768);
    EXPECT_TRUE(gridsEqual<uint32_t>({grey(1), grey(1), 0x11223344, 0x11223344,      //
                                      grey(1), grey(1), 0x11223344, 0x11223344,      //
                                      0x00FFFFFF, 0x00FFFFFF, grey(250), grey(250),  //
                                      0x00FFFFFF, 0x00FFFFFF, grey(250), grey(250)},
                                     grid(dst), 4));
}

TEST(ScaleImage, ThreeToTwoWeighsTheSharedMiddlePixelHalf)
{
    TMTC src, dst(2, 1);
    load(src, 3, 1, {grey(0), grey(90), grey(180)});
    CScaleImageTMTC s(&src, &dst);
    ASSERT_TRUE(s.scale(box(0, 0, 3, 1), box(0, 0, 2, 1)));
    EXPECT_EQ(s.rate.x, 98304);
    // (0 + 45) / 1.5 and (45 + 180) / 1.5.
    EXPECT_TRUE(gridsEqual<uint32_t>({grey(30), grey(150)}, grid(dst), 2));
}

TEST(ScaleImage, BoxesAreClippedAndEmptyOnesRefused)
{
    TMTC src, dst(2, 2);
    load(src, 2, 2, {grey(10), grey(20), grey(30), grey(40)});
    dst.fillAll(0x12345678);
    CScaleImageTMTC s(&src, &dst);
    EXPECT_FALSE(s.scale(box(0, 0, 2, 2), kNoBox));
    EXPECT_FALSE(s.scale(box(0, 0, 2, 2), box(5, 5, 2, 2)));
    EXPECT_FALSE(s.scale(box(-3, 0, 2, 2), box(0, 0, 2, 2)));
    EXPECT_TRUE(gridsEqual<uint32_t>(Pixels(4, 0x12345678), grid(dst), 2));

    // A source box reaching past the image keeps only its inside part.
    ASSERT_TRUE(s.scale(box(1, 0, 5, 2), box(0, 0, 1, 2)));
    EXPECT_EQ(s.srcBox.w, 1);
    EXPECT_TRUE(gridsEqual<uint32_t>({grey(20), 0x12345678, grey(40), 0x12345678}, grid(dst), 2));
}

TEST(ScaleImage, StrongEnlargementKeepsValuesAndStaysInsideTheSource)
{
    // 2 / 3000 x 65536 rounds up, so the last rectangles start beyond the
    // source; and each covers 44/65536 of a pixel, which must not inflate the
    // rounding bias.
    TMTC src, dst(3000, 1);
    load(src, 2, 1, {grey(10), grey(200)});
    CScaleImageTMTC s(&src, &dst);
    ASSERT_TRUE(s.scale(box(0, 0, 2, 1), box(0, 0, 3000, 1)));
    EXPECT_EQ(s.rate.x, 44);
    int between = 0;
    for (int x = 0; x < 3000; ++x) {
        const uint32_t c = dst.getColor(x, 0);
        if (c != grey(10) && c != grey(200)) ++between;
    }
    EXPECT_LE(between, 1);  // only the pixel on the seam mixes the two
    EXPECT_EQ(dst.getColor(0, 0), grey(10));
    EXPECT_EQ(dst.getColor(2999, 0), grey(200));
}

TEST(ScaleImage, AlphaWeightedAverage)
{
    const uint32_t red = 0xFFFF0000, clearWhite = 0x00FFFFFF;
    TMTC src, dst(2, 1);
    load(src, 4, 2, {red, clearWhite, 0x00000000, 0x00123456,  //
                     clearWhite, red, 0x00FFFFFF, 0x00000000});
    CScaleImageTMTC s(&src, &dst);
    ASSERT_TRUE(s.scale2(box(0, 0, 4, 2), box(0, 0, 2, 1)));
    // Colour of the opaque pixels only, alpha trunc(510 / 4 + 0.01); no coverage gives transparent white.
    EXPECT_TRUE(gridsEqual<uint32_t>({0x7FFF0000, 0x00FFFFFF}, grid(dst), 2));

    // The straight average mixes in the transparent white.
    ASSERT_TRUE(s.scale(box(0, 0, 4, 2), box(0, 0, 2, 1)));
    EXPECT_EQ(dst.getColor(0, 0), 0x7FFF7F7Fu);
}

TEST(ScaleImage, SourceRectangles)
{
    TMTC src;
    load(src, 2, 2, {grey(40), grey(80), grey(120), grey(200)});
    CScaleImageTMTC s(&src);
    struct Case {
        sRect r;
        bool clip;
        bool ok;
        uint32_t expected;
    };
    const uint32_t untouched = 0xDEADBEEF;
    const Case cases[] = {
        {quarters(-8, 0, -1, 4), true, false, untouched},  // wholly left
        {quarters(8, 0, 12, 4), true, false, untouched},   // wholly right
        {quarters(-4, 0, 4, 4), true, true, grey(40)},     // half outside: the inside half
        {quarters(1, 1, 2, 2), true, true, grey(40)},      // inside one pixel
        {quarters(0, 0, 8, 8), true, true, grey(110)},     // the whole image
        {quarters(2, 0, 6, 4), true, true, grey(60)},      // half of 40 and half of 80
        {quarters(4, 0, 5, 8), true, true, grey(140)},     // a quarter column, two rows
        {quarters(5, 0, 6, 8), true, true, grey(140)},     // inside one column
        {quarters(0, 1, 8, 2), true, true, grey(60)},      // inside one row
        {quarters(0, 0, 8, 8), false, true, grey(110)},
        {quarters(4, 4, 12, 12), false, true, grey(200)},  // far edges limited without clipping
    };
    for (const Case& c : cases) {
        sBGRA out;
        out.all = untouched;
        EXPECT_EQ(c.clip ? s.calcSrcRect(&out, c.r) : s.calcSrcRectNC(&out, c.r), c.ok) << c.r.x0 << "," << c.r.y0;
        EXPECT_EQ(out.all, c.expected) << std::hex << c.r.x0 << "," << c.r.y0;
    }

    sBGRA out;
    load(src, 2, 1, {0xFFFF0000, 0x00FFFFFF});
    s.reset(&src);
    ASSERT_TRUE(s.calcSrcRect2(&out, quarters(0, 0, 8, 4)));
    EXPECT_EQ(out.all, 0x7FFF0000u);
    ASSERT_TRUE(s.calcSrcRectNC2(&out, quarters(4, 0, 8, 4)));
    EXPECT_EQ(out.all, 0x00FFFFFFu);
    out.all = untouched;
    EXPECT_FALSE(s.calcSrcRect2(&out, quarters(0, 4, 8, 8)));
    EXPECT_EQ(out.all, untouched);
}

TEST(ScaleImage, ChannelIntoImageLandsAsOpaqueGrey)
{
    TChannel ch;
    load(ch, 2, 2, {0, 100, 201, 255});
    TMTC dst(1, 1);
    CScaleImageCH2TMTC s(&ch, &dst);
    ASSERT_TRUE(s.scale(box(0, 0, 2, 2), box(0, 0, 1, 1)));
    EXPECT_EQ(dst.getColor(0, 0), grey(139));  // trunc(556 / 4)
}

TEST(ScaleImage, ChannelToChannelAndByteBuffers)
{
    TChannel src, dst;
    load(src, 4, 2, {10, 20, 30, 40, 50, 60, 70, 81});
    ASSERT_TRUE(dst.Resize(2, 1));
    CScaleImageCH s(&src, &dst);
    ASSERT_TRUE(s.scale(box(0, 0, 4, 2), box(0, 0, 2, 1)));
    EXPECT_TRUE(gridsEqual<uint8_t>({35, 55}, grid(dst), 2));  // 140 / 4, 221 / 4 truncated
    EXPECT_FALSE(s.scale2(box(0, 0, 4, 2), box(0, 0, 2, 1)));

    // Byte buffers run top-down; upscaling by 4 on x and 1 on y.
    const Bytes in = {1, 2, 3, 4};
    Bytes out(16, 0);
    CScaleImageBYTE b(in.data(), out.data(), sSize{2, 2}, sSize{8, 2});
    ASSERT_TRUE(b.scale(box(0, 0, 2, 2), box(0, 0, 8, 2)));
    EXPECT_TRUE(gridsEqual<uint8_t>({1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4}, out, 8));

    // Without a destination there is nothing to scale into, but rectangles average.
    CScaleImageBYTE noDst(in.data(), nullptr, sSize{2, 2}, sSize{6, 2});
    EXPECT_EQ(noDst.dstSize.x, 0);
    EXPECT_FALSE(noDst.scale(box(0, 0, 2, 2), box(0, 0, 1, 1)));
    uint8_t v = 0;
    ASSERT_TRUE(noDst.calcSrcRect(&v, quarters(0, 0, 8, 8)));
    EXPECT_EQ(v, 2);  // 10 / 4
}

TEST(ScaleImage, ChannelCoverageIn16Point16)
{
    TChannel ch;
    load(ch, 4, 2, {255, 255, 255, 0,  //
                    255, 255, 0, 255});
    CScaleImageCH_fixp s(&ch);
    struct Case {
        sRect r;
        int32_t expected;
    };
    const Case cases[] = {
        {quarters(0, 0, 8, 8), 65536},   // fully set
        {quarters(8, 0, 16, 8), 32768},  // half set
        {quarters(8, 0, 12, 4), 65536},  // one set pixel
        {quarters(12, 0, 16, 4), 0},
        {quarters(10, 0, 14, 4), 32768},
    };
    for (const Case& c : cases) {
        int32_t cell = -1;
        ASSERT_TRUE(s.calcSrcRect(&cell, c.r));
        EXPECT_EQ(cell, c.expected) << c.r.x0;
    }
}

TEST(AreaAverage, CompositesOverTheDestination)
{
    TMTC src;
    load(src, 3, 2, {0xFFFF0000, 0xFF0000FF, 0x80000000,  //
                     0x00FFFFFF, 0x00FFFFFF, 0x80000000});
    struct Case {
        sFRect r;
        uint32_t dst;
        uint32_t expected;
    };
    const Case cases[] = {
        // Over a transparent pixel: the covered colour and its average alpha.
        {{{{0.0f, 0.0f, 1.0f, 2.0f}}}, 0x00000000, 0x7FFF0000},
        {{{{0.5f, 0.0f, 1.5f, 1.0f}}}, 0x00000000, 0xFF7F007F},
        // Inside one pixel the pixel is taken whole.
        {{{{2.25f, 0.25f, 2.5f, 0.5f}}}, 0xFFFFFFFF, 0xFF7F7F7F},
        // Fully transparent coverage or nothing covered writes nothing.
        {{{{0.0f, 1.0f, 2.0f, 2.0f}}}, 0x12345678, 0x12345678},
        {{{{3.0f, 0.0f, 4.0f, 1.0f}}}, 0x12345678, 0x12345678},
        // Partly outside on the near side: only the inside counts.
        {{{{-1.0f, 0.0f, 1.0f, 1.0f}}}, 0x00000000, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        sBGRA d;
        d.all = c.dst;
        gutil::getAreaAverage(&d, &src, c.r);
        EXPECT_EQ(d.all, c.expected) << std::hex << c.r.x0 << "," << c.r.y0;
    }
}

TEST(ScaleToFit, FitCentresOrStretches)
{
    TMTC src, dst(4, 4);
    load(src, 2, 2, {grey(1), grey(2), grey(3), grey(4)});
    const uint32_t bg = 0xFF00FF00;
    ASSERT_TRUE(gutil::scaleImageToFit(&dst, &src, true, bg));
    EXPECT_TRUE(gridsEqual<uint32_t>({bg, bg, bg, bg,            //
                                      bg, grey(1), grey(2), bg,  //
                                      bg, grey(3), grey(4), bg,  //
                                      bg, bg, bg, bg},
                                     grid(dst), 4));
    ASSERT_TRUE(gutil::scaleImageToFit(&dst, &src, false, bg));
    EXPECT_EQ(dst.getColor(0, 0), grey(1));
    EXPECT_EQ(dst.getColor(3, 3), grey(4));

    TChannel ch;
    load(ch, 4, 2, {10, 10, 20, 20, 10, 10, 20, 20});
    ASSERT_TRUE(gutil::scaleChannelToFit(&dst, &ch, true, bg));  // shrunk to 4 x 2 at row 1
    EXPECT_TRUE(gridsEqual<uint32_t>({bg, bg, bg, bg,                        //
                                      grey(10), grey(10), grey(20), grey(20),  //
                                      grey(10), grey(10), grey(20), grey(20),  //
                                      bg, bg, bg, bg},
                                     grid(dst), 4));

    TMTC empty;
    EXPECT_FALSE(gutil::scaleImageToFit(&dst, &empty, true, bg));
}

TEST(ScaleToFit, ScaledImagesCroppedOrFramed)
{
    TMTC src;
    load(src, 4, 2, {grey(8), grey(8), grey(16), grey(16),  //
                     grey(8), grey(8), grey(16), grey(16)});
    const uint32_t bg = 0x00000000;

    auto framed = gutil::makeScaledImage(sSize{2, 2}, &src, false, bg, true);
    ASSERT_TRUE(framed);
    EXPECT_TRUE(gridsEqual<uint32_t>({grey(8), grey(16), bg, bg}, grid(*framed), 2));

    auto cropped = gutil::makeScaledImage(sSize{2, 2}, &src, true, bg, true);
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->m_dwWidth, 2);
    EXPECT_EQ(cropped->m_dwHeight, 1);
    EXPECT_TRUE(gridsEqual<uint32_t>({grey(8), grey(16)}, grid(*cropped), 2));

    // Without stretching a small source is not enlarged.
    auto small = gutil::makeScaledImage(sSize{8, 4}, &src, true, bg, false);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->m_dwWidth, 4);
    EXPECT_TRUE(gridsEqual<uint32_t>(grid(src), grid(*small), 4));
    auto stretched = gutil::makeScaledImage(sSize{8, 4}, &src, true, bg, true);
    ASSERT_TRUE(stretched);
    EXPECT_EQ(stretched->m_dwWidth, 8);

    TMTC empty;
    EXPECT_FALSE(gutil::makeScaledImage(sSize{2, 2}, &empty, false, bg, true));
    EXPECT_FALSE(gutil::makeScaledImage(sSize{0, 2}, &src, false, bg, true));
}

TEST(ScaleImage, VectorSumsGiveThePlainBytes)
{
    // Random pixels with every kind of alpha, scaled down, up and by odd
    // ratios, straight and alpha-weighted.
    TMTC src(37, 29);
    fillRandom(src, 7);
    const sSize sizes[] = {{5, 4}, {13, 11}, {37, 29}, {50, 31}, {111, 87}};
    for (const sSize& sz : sizes)
        for (bool premul : {false, true}) {
            TMTC plain(sz.x, sz.y), vec(sz.x, sz.y);
            CScaleImageTMTC a(&src, &plain), b(&src, &vec);
            CScaleImage::s_vectorSums = false;
            ASSERT_TRUE(premul ? a.scale2(box(0, 0, 37, 29), box(0, 0, sz.x, sz.y))
                               : a.scale(box(0, 0, 37, 29), box(0, 0, sz.x, sz.y)));
            CScaleImage::s_vectorSums = true;
            ASSERT_TRUE(premul ? b.scale2(box(0, 0, 37, 29), box(0, 0, sz.x, sz.y))
                               : b.scale(box(0, 0, 37, 29), box(0, 0, sz.x, sz.y)));
            EXPECT_TRUE(gridsEqual(grid(plain), grid(vec), sz.x)) << sz.x << " premul " << premul;
        }
}

namespace {

// A source reached pixel by pixel, as a tiled image would be.
class PerPixelScaler : public CScaleImage {
public:
    PerPixelScaler(const TMTC* src, TMTC* dst) : m_src(src), m_dst(dst)
    {
        srcSize = src->m_size;
        dstSize = dst->m_size;
        m_srcRowsContiguous = false;
    }
    const uint8_t* seekSrc(int32_t x, int32_t y) const override
    {
        ++calls;
        return m_src->seek(x, y);
    }
    uint8_t* seekDst(int32_t x, int32_t y) const override { return m_dst->seek(x, y); }
    mutable int calls = 0;

private:
    const TMTC* m_src;
    TMTC* m_dst;
};

}  // namespace

TEST(ScaleImage, SourcesWithoutContiguousRowsAreAskedPerPixel)
{
    TMTC src(7, 5), flat(3, 2), tiled(3, 2);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) src.seekBGRA(x, y)->all = grey(static_cast<uint32_t>(x * 30 + y * 5));
    CScaleImageTMTC a(&src, &flat);
    PerPixelScaler b(&src, &tiled);
    ASSERT_TRUE(a.scale2(box(0, 0, 7, 5), box(0, 0, 3, 2)));
    ASSERT_TRUE(b.scale2(box(0, 0, 7, 5), box(0, 0, 3, 2)));
    EXPECT_TRUE(gridsEqual(grid(flat), grid(tiled), 3));
    // Each of the 6 destination pixels covers parts of 3 or 4 columns and rows.
    EXPECT_GE(b.calls, 6 * 9);
}

namespace {

// The reference: the same flat source, its put reached through the virtual
// call (a subclass of ours is never given the direct put).
class VirtualPutScaler : public CScaleImageTMTC {
public:
    using CScaleImageTMTC::CScaleImageTMTC;
    void putPixel(void* dst, const float* acc, float total) override
    {
        ++puts;
        CScaleImageTMTC::putPixel(dst, acc, total);
    }
    int puts = 0;
};

}  // namespace

TEST(ScaleImage, RowOfSquaresGivesThePerPixelBytes)
{
    // Random pixels with every kind of alpha; squares larger and smaller than
    // a pixel, off the grid, across every edge and wholly outside.
    TMTC src(23, 17);
    fillRandom(src, 11);
    const int64_t sides[][2] = {{65536, 65536}, {40000, 90000}, {3 * 65536 + 7, 2 * 65536 - 5}, {1, 1}};
    const uint32_t bg = 0xFF00FF00;
    constexpr int kN = 40;
    for (const auto& k : sides)
        for (bool vec : {false, true}) {
            CScaleImage::s_vectorSums = vec;
            int64_t corners[2 * kN];
            for (int i = 0; i < kN; ++i) {
                corners[2 * i] = -3 * 65536 + int64_t(i) * 45000 + 123;
                corners[2 * i + 1] = -2 * 65536 + int64_t(i) * 33000 - 77;
            }
            TMTC row(kN, 1), ref(kN, 1);
            CScaleImageTMTC fast(&src, &row);
            VirtualPutScaler slow(&src, &ref);
            ASSERT_TRUE(fast.averageSquares(row.seek(0, 0), corners, kN, k[0], k[1], bg));
            for (int i = 0; i < kN; ++i) {
                const int64_t x0 = std::max<int64_t>(corners[2 * i], 0), y0 = std::max<int64_t>(corners[2 * i + 1], 0);
                const int64_t x1 = std::min<int64_t>(corners[2 * i] + k[0], 23 * 65536);
                const int64_t y1 = std::min<int64_t>(corners[2 * i + 1] + k[1], 17 * 65536);
                if (x0 >= x1 || y0 >= y1) {
                    ref.seekBGRA(i, 0)->all = bg;
                    continue;
                }
                const sRect r{{{int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)}}};
                ASSERT_TRUE(slow.calcSrcRectNC(ref.seek(i, 0), r));
            }
            EXPECT_TRUE(gridsEqual(grid(ref), grid(row), kN)) << k[0] << " x " << k[1] << " vec " << vec;
            EXPECT_GT(slow.puts, 0);
            EXPECT_LT(slow.puts, kN);  // some squares miss the source
            // The row form of a subclass still goes through its put.
            VirtualPutScaler sub(&src, &ref);
            ASSERT_TRUE(sub.averageSquares(ref.seek(0, 0), corners, kN, k[0], k[1], bg));
            EXPECT_EQ(sub.puts, slow.puts);
            EXPECT_TRUE(gridsEqual(grid(ref), grid(row), kN));
        }
    CScaleImage::s_vectorSums = true;

    // 8-bit rows: the background's low byte where nothing is left.
    const uint8_t bytes[6] = {0, 50, 100, 150, 200, 250};
    uint8_t out[3] = {1, 1, 1};
    CScaleImageBYTE b(bytes, out, sSize{3, 2}, sSize{3, 1});
    const int64_t cs[6] = {0, 0, 65536, 0, 5 * 65536, 0};
    ASSERT_TRUE(b.averageSquares(out, cs, 3, 2 * 65536, 2 * 65536, 0x1234));
    // (0 + 50 + 150 + 200) / 4, (50 + 100 + 200 + 250) / 4, outside.
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 150);
    EXPECT_EQ(out[2], 0x34);
}
