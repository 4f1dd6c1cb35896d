// The bilinear samplers' integer arithmetic, the box samplers at the edges,
// fmodPositive and the gaussian weight tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "filters/filter_core.h"
#include "filters/filters4.h"
#include "document/mask_data.h"
#include "filters/samplers.h"
#include "filters/scale_image_filter.h"
#include "raster/block_vmtc.h"
#include "raster/channel.h"
#include "raster/mtc.h"
#include "raster/scale_image.h"
#include "tests/support/raster_fixtures.h"

using testsupport::loadPixels;

TEST(Bilinear, FractionsWeightsAndEmptyReads)
{
    TMTC img;
    loadPixels(img, 2, 2, {0xFF112233u, 0xFF445566u, 0x00000000u, 0x00000000u});
    EXPECT_EQ(Filters4::bilinearEdge(img, 0, 0), 0xFF112233u) << "on a pixel: that pixel alone";
    EXPECT_EQ(Filters4::bilinearEdge(img, 0xFFFF, 0), 0xFF445566u) << "0xFFFF is the whole step";
    EXPECT_EQ(Filters4::bilinearEdge(img, 0x10000, 0), 0xFF445566u) << "edge rule reads the last column twice";
    EXPECT_EQ(Filters4::bilinearWrap(img, 0x1FFFF, 0), 0xFF112233u) << "wrap reads column 0 as the far neighbour";
    EXPECT_EQ(Filters4::bilinearWrapPow2(img, 0x1FFFF, 0), 0xFF112233u);
    EXPECT_EQ(Filters4::bilinearEdge(img, 0, 0x10000), 0x00FFFFFFu) << "only transparent neighbours";
    // Half a step down: the transparent row adds no colour, half the alpha.
    EXPECT_EQ(Filters4::bilinearEdgeSat(img, 0, 0x7FF0) >> 24, 128u);
    EXPECT_EQ(Filters4::bilinearEdgeSat(img, 0, 0x7FF0) & 0xFFFFFF, 0x112233u);
}

TEST(Bilinear, LowWeightOpaqueNeighbourWrapsUnlessSaturating)
{
    // One point on an opaque white pixel, the other on a transparent one:
    // each weight halved to 2^23, S = 0x7FFFFF, alpha 128, colour 255 + 1.
    TMTC img;
    loadPixels(img, 2, 1, {0xFFFFFFFFu, 0x00000000u});
    const sFXPos p{0, 0}, q{0x10000, 0};
    EXPECT_EQ(Filters4::bilinear2Edge(img, p, q), 0x80000000u);
    EXPECT_EQ(Filters4::bilinear2EdgeSat(img, p, q), 0x80FFFFFFu);
    loadPixels(img, 2, 1, {0xFF102030u, 0x00000000u});
    EXPECT_EQ(Filters4::bilinear2Edge(img, p, q), 0x80112131u);
}

TEST(Bilinear, FloatMemberGivesAPremultipliedColour)
{
    TMTC img;
    loadPixels(img, 2, 2, std::vector<uint32_t>(4, 0x80C8C8C8u));
    const uint32_t c = Filters4::bilinearWrapPow2Float(img, 0, 0);
    EXPECT_EQ(c >> 24, 128u);
    EXPECT_NEAR(double(c & 0xFF), 200.0 * 128 / 255, 1.0);
}

TEST(Bilinear, FmodPositive)
{
    EXPECT_EQ(Filters4::fmodPositive(-1, 360), 359);
    EXPECT_EQ(Filters4::fmodPositive(720, 360), 0);
    EXPECT_EQ(Filters4::fmodPositive(360, 360), 0);
    EXPECT_EQ(Filters4::fmodPositive(-720.5, 360), 359.5);
}

TEST(BoxSamplers, ClippedFallsBackOutsideAndInsideNeverEmpties)
{
    TMTC img;
    loadPixels(img, 2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu});
    CScaleImageTMTC sc(&img);
    const sRect bounds{.x0 = 0, .y0 = 0, .x1 = 2 << 16, .y1 = 2 << 16};
    sBGRA fb;
    fb.all = 0x80123456u;
    sBGRA out;
    const sRect far{.x0 = 10 << 16, .y0 = 0, .x1 = 11 << 16, .y1 = 1 << 16};
    FilterUtil4::sampleBoxClipped(&out, &fb, sc, far, bounds, FilterUtil4::mixColor);
    EXPECT_EQ(+out.all, fb.all);
    FilterUtil4::sampleBoxClipped(&out, &fb, sc, far, bounds, FilterUtil4::scaleAlpha);
    EXPECT_EQ(+out.all, 0x00123456u);
    // Inside: a box far right shrinks to the half pixel at the edge.
    FilterUtil4::sampleBoxInside(&out, sc, far, bounds, FilterUtil4::mixColor);
    EXPECT_EQ(+out.all, 0xFF00FF00u);
    FilterUtil4::samplePixelInside(&out, sc, sFXPos{0x8000, 0x8000}, bounds, FilterUtil4::mixColor);
    EXPECT_EQ(+out.all, 0xFF0000FFu);
}

TEST(GaussWeights, SigmaOnePointFiveNineEntries)
{
    std::vector<int32_t> a(9), b(8);
    int32_t ra = 0, rb = 0;
    Filters2::makeGaussWeights(a.data(), b.data(), 9, 1.5, 8, ra, rb);
    EXPECT_EQ(ra, 4);
    // Each entry is rounded on its own: the table adds up to 65536 within one unit.
    EXPECT_NEAR(std::accumulate(a.begin(), a.end(), 0), 65536, 1);
    const double want[5] = {0.26656, 0.21345, 0.10958, 0.036077, 0.0076133};
    for (int d = 0; d < 5; ++d) {
        EXPECT_NEAR(a[size_t(4 + d)] / 65536.0, want[d], 2e-5) << d;
        EXPECT_EQ(a[size_t(4 + d)], a[size_t(4 - d)]);
    }
    // Eight entries: the centre is 4, one entry more to the left (distances -4 .. 3).
    EXPECT_EQ(*std::max_element(b.begin(), b.end()), b[4]);
    EXPECT_EQ(b[1], b[7]);
    EXPECT_LT(b[0], b[7]);
    EXPECT_EQ(rb, 4);
    std::vector<float> f(9), g(9);
    Filters2::makeGaussWeightsOld(f.data(), g.data(), 9, 1.5, 9, ra, rb);
    EXPECT_NEAR(f[4], 0.26656f, 1e-5f);
}

// Sigmas whose farthest weight lies between 0.01f and 0.01: the radius
// stops before it.
TEST(GaussWeights, RadiusComparesWithTheReal0Point01)
{
    const struct {
        float sigma;
        int32_t n, radius;
    } cases[] = {{3.0959239f, 51, 7}, {6.95529747f, 101, 13}, {7.72649431f, 101, 14}, {1.5f, 9, 4}};
    for (const auto& c : cases) {
        std::vector<int32_t> a(size_t(c.n)), b(size_t(c.n));
        std::vector<float> f(size_t(c.n)), g(size_t(c.n));
        int32_t ra = 0, rb = 0, fa = 0, fb = 0;
        Filters2::makeGaussWeights(a.data(), b.data(), c.n, c.sigma, c.n, ra, rb);
        Filters2::makeGaussWeightsOld(f.data(), g.data(), c.n, c.sigma, c.n, fa, fb);
        EXPECT_EQ(ra, c.radius) << c.sigma;
        EXPECT_EQ(rb, c.radius) << c.sigma;
        EXPECT_EQ(fa, c.radius) << c.sigma;
    }
}

TEST(ScaleImageFilter, SelectionSeenThroughTheSeekAndTheAreaAverages)
{
    CBlockVMTC layer(3, 2);
    TMTC flow;
    loadPixels(flow, 3, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF101010u, 0xFF202020u, 0xFF303030u});
    TChannel ch(3, 2);
    CMaskData mask(0);
    CBlockVMTC backup(3, 2);
    sFlt4Params p;
    p.layerTC = &layer;
    p.layerMode = LM_STD;
    p.maskData = &mask;
    p.maskRect = sRect{.x0 = 0, .y0 = 0, .x1 = 3, .y1 = 2};
    p.dstRect = p.maskRect;
    p.bkupTC = &backup;
    p.flowTC = &flow;
    p.flowCh = &ch;
    p.fnEffectMask = FilterUtil4::maskWeightFull;
    CScaleImageFilter f(&p, UndefOutside, false);
    EXPECT_EQ(+f.srcSize.x, 4);
    EXPECT_EQ(+f.FUndefCol.A, 0);
    // No selection: the work image's pixels as they are.
    EXPECT_EQ(reinterpret_cast<const sBGRA*>(f.seekSrc(1, 0))->all + 0u, 0xFF00FF00u);
    EXPECT_EQ(reinterpret_cast<const sBGRA*>(f.seekSrc(-1, 0))->all + 0u, +f.FUndefCol.all);
    // A pixel centre: that pixel and 1/65536 of its right and lower neighbours.
    sBGRA c;
    f.GetColorAA(&c, sFXPos{0x18000, 0x8000});
    EXPECT_EQ(+c.all, 0xFF00FF00u);
    // Entirely outside: FUndefCol straight, transparent white alpha-weighted.
    const sRect out{.x0 = 10 << 16, .y0 = 0, .x1 = 12 << 16, .y1 = 1 << 16};
    f.GetColorAA(&c, out);
    EXPECT_EQ(+c.all, +f.FUndefCol.all);
    f.GetColorAA2(&c, out);
    EXPECT_EQ(+c.all, 0x00FFFFFFu);
    // Half a pixel across the edge: the straight average takes in the neutral colour.
    f.GetColorAA(&c, sRect{.x0 = 0x28000, .y0 = 0, .x1 = 0x38000, .y1 = 0x10000});
    EXPECT_EQ(+c.A, 127);
    f.GetColorAA2(&c, sRect{.x0 = 0x28000, .y0 = 0, .x1 = 0x38000, .y1 = 0x10000});
    EXPECT_EQ(+c.all & 0xFFFFFF, 0xFF0000u) << "alpha-weighted: no bleeding of the transparent colour";
    // A protected layer reads outside points as the opaque neutral colour.
    p.layerPrt = true;
    CScaleImageFilter g(&p, UndefOutside, false);
    EXPECT_EQ(+g.FUndefCol.A, 255);
}
