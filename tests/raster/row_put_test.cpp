// Every row form gives exactly the bytes of its put called pixel by pixel, at
// every SIMD level the processor has, for every weight and row length.
#include <gtest/gtest.h>

#include <vector>

#include "document/layer_mode.h"
#include "raster/block_vmtc.h"
#include "raster/mtc.h"
#include "raster/row_put.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

namespace {

struct Rng {
    uint32_t v;
    uint32_t next()
    {
        v = v * 1664525u + 1013904223u;
        return v ^ (v >> 15);
    }
};

// Pixels whose alphas are 0, 255 or between, colours anywhere.
std::vector<sBGRA> randomPixels(Rng& rng, int n)
{
    std::vector<sBGRA> px(n);
    for (auto& p : px) {
        p.all = rng.next();
        const uint32_t k = rng.next() % 4;
        if (k == 0) p.A = 0;
        if (k == 1) p.A = 255;
    }
    return px;
}

class SimdLevel {
public:
    explicit SimdLevel(int level) : saved_(rowPut::simdLevel()) { rowPut::setSimdLevel(level); }
    ~SimdLevel() { rowPut::setSimdLevel(saved_); }

private:
    int saved_;
};

TEST(RowPut, EveryFormEqualsItsPutPixelByPixel)
{
    ASSERT_GT(rowPut::registeredCount(), 40);
    // Weights 0..255 and some above (puts take them modulo 256); lengths
    // around the SIMD steps so that the tails run too.
    std::vector<uint32_t> weights;
    for (uint32_t a = 0; a < 256; ++a) weights.push_back(a);
    weights.insert(weights.end(), {256u, 300u, 511u, 0xFFFFFFFFu});
    const int lengths[] = {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 161};

    for (int level = rowPut::kSimdPlain; level <= rowPut::maxSimdLevel(); ++level) {
        SimdLevel scope(level);
        for (int k = 0; k < rowPut::registeredCount(); ++k) {
            const fptrPixelPut4core put = rowPut::registeredPut(k);
            const SRowPutForms f = rowPut::formsOf(put);
            ASSERT_TRUE(f.row && f.fill) << "put " << k;
            Rng rng{uint32_t(k * 7919 + level)};
            for (uint32_t a : weights) {
                const int n = lengths[rng.next() % std::size(lengths)];
                const auto src = randomPixels(rng, n);
                const auto dst = randomPixels(rng, n);
                auto want = dst, got = dst;
                for (int i = 0; i < n; ++i) put(&want[i], src[i].all, a);
                f.row(got.data(), src.data(), n, a);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(got[i].all, want[i].all)
                        << "row: level " << level << " put " << k << " weight " << a << " pixel " << i;

                const uint32_t col = src.empty() ? rng.next() : src[0].all;
                want = dst;
                got = dst;
                for (int i = 0; i < n; ++i) put(&want[i], col, a);
                f.fill(got.data(), col, n, a);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(got[i].all, want[i].all)
                        << "fill: level " << level << " put " << k << " weight " << a << " pixel " << i;
            }
        }
    }
}

// Every destination byte against every source byte, for the puts that have
// SIMD kernels (a form other than the plain one).
TEST(RowPut, SimdKernelsMatchOverEveryBytePair)
{
    for (int level = rowPut::kSimdSSE2; level <= rowPut::maxSimdLevel(); ++level) {
        SimdLevel scope(level);
        for (int k = 0; k < rowPut::registeredCount(); ++k) {
            const fptrPixelPut4core put = rowPut::registeredPut(k);
            const SRowPutForms f = rowPut::formsOf(put);
            if (f.row == rowPut::plainFormsOf(put).row) continue;
            for (uint32_t a : {1u, 128u, 254u}) {
                std::vector<sBGRA> src(256), want(256), got(256);
                for (int j = 0; j < 256; ++j) {
                    for (int i = 0; i < 256; ++i) {
                        src[i].all = uint32_t(j) | uint32_t(j ^ 0xA5) << 8 | uint32_t(255 - j) << 16 |
                                     uint32_t((i * 37 + j) & 255) << 24;
                        want[i].all = uint32_t(i) | uint32_t(255 - i) << 8 | uint32_t((i * 7) & 255) << 16 |
                                      uint32_t(i ^ j) << 24;
                    }
                    got = want;
                    for (int i = 0; i < 256; ++i) put(&want[i], src[i].all, a);
                    f.row(got.data(), src.data(), 256, a);
                    for (int i = 0; i < 256; ++i)
                        ASSERT_EQ(got[i].all, want[i].all)
                            << "level " << level << " put " << k << " weight " << a << " src " << j << " dst " << i;
                }
            }
        }
    }
}

// The modes whose kernels compute a blend colour (from a table, or through
// the hue and saturation steps in float lanes), over colours at the edges of
// that arithmetic: grey, channels at 0, 1, 2 and 253..255 (the small
// divisors and the clamps), and 127 / 128 (the halves). At full weight the
// put writes the blend colour itself, so a wrong one shows as it is.
TEST(RowPut, BlendColourKernelsMatchOverEdgeColours)
{
    const uint32_t levels[] = {0, 1, 2, 127, 128, 253, 254, 255};
    std::vector<sBGRA> colours;
    for (uint32_t r : levels)
        for (uint32_t g : levels)
            for (uint32_t b : levels) colours.push_back(sBGRA{{{uint8_t(b), uint8_t(g), uint8_t(r), 255}}});
    const int n = int(colours.size());
    const int modes[] = {LM_SOFTLIGHT, LM_BURN, LM_DODGE, LM_VIVIDLIGHT, LM_HUE, LM_SATURATION, LM_COLOR, LM_LUMINOSITY};
    for (int level = rowPut::kSimdSSE2; level <= rowPut::maxSimdLevel(); ++level) {
        SimdLevel scope(level);
        for (int mode : modes) {
            const SLayerParam* p = getLayerModeInfo(mode);
            for (fptrPixelPut4core put : {p->fnPut, p->fnPutA}) {
                const SRowPutForms f = rowPut::formsOf(put);
                ASSERT_NE(f.row, rowPut::plainFormsOf(put).row) << "mode " << mode;
                for (int j = 0; j < n; ++j) {
                    std::vector<sBGRA> src(n, colours[j]), want = colours, got = colours;
                    for (int i = 0; i < n; ++i) put(&want[i], src[i].all, 255);
                    f.row(got.data(), src.data(), n, 255);
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(got[i].all, want[i].all) << "level " << level << " mode " << mode << " src "
                                                           << std::hex << src[i].all << " dst " << colours[i].all;
                }
            }
        }
    }
}

// The rectangle form equals the row form row by row, with rows apart in
// either direction, narrow, a block wide and wide, with and without the
// next piece to ask for (which it must only read ahead of, never write).
TEST(RowPut, RectFormsEqualTheirRowsAtEveryLevel)
{
    constexpr int W = 70, H = 9;
    for (int level = rowPut::kSimdPlain; level <= rowPut::maxSimdLevel(); ++level) {
        SimdLevel scope(level);
        for (const int mode : {LM_STD, LM_ADD, LM_MUL, LM_SCR, LM_SOFTLIGHT, LM_HUE}) {
            const fptrPixelPut4core put = getLayerModeInfo(mode)->fnPutA;
            const SRowPutForms f = rowPut::formsOf(put);
            Rng rng{uint32_t(mode * 31 + level)};
            const auto src = randomPixels(rng, W * H), dst = randomPixels(rng, W * H);
            const auto next = randomPixels(rng, W * H);
            for (const int w : {1, 16, 17, 32, 48, 64}) {
                for (const bool upward : {false, true}) {
                    for (const bool ahead : {false, true}) {
                        auto want = dst, got = dst, nextGot = next;
                        // Rows from the bottom up when upward: a negative stride.
                        const int first = upward ? H - 1 : 0, stride = upward ? -W : W;
                        for (int y = 0; y < H; ++y)
                            for (int x = 0; x < w; ++x)
                                put(&want[size_t((first + y * (upward ? -1 : 1)) * W + x)],
                                    src[size_t(y * W + x)].all, 200);
                        rowPut::putRect(f, got.data() + first * W, stride, src.data(), W, w, H, 200,
                                        ahead ? nextGot.data() + first * W : nullptr, ahead ? src.data() : nullptr);
                        ASSERT_EQ(got.size(), want.size());
                        for (size_t i = 0; i < got.size(); ++i)
                            ASSERT_EQ(got[i].all, want[i].all) << "level " << level << " mode " << mode << " width "
                                                               << w << " pixel " << i;
                        for (size_t i = 0; i < next.size(); ++i) ASSERT_EQ(nextGot[i].all, next[i].all);
                    }
                }
            }
        }
    }
}

TEST(RowPut, SimdLevelsCannotExceedTheProcessor)
{
    SimdLevel scope(99);
    EXPECT_EQ(rowPut::simdLevel(), rowPut::maxSimdLevel());
    rowPut::setSimdLevel(-3);
    EXPECT_EQ(rowPut::simdLevel(), rowPut::kSimdPlain);
}

TEST(RowPut, UnregisteredPutRunsPixelByPixel)
{
    static int calls;
    calls = 0;
    const fptrPixelPut4core counting = [](psBGRA p, uint32_t c, uint32_t) {
        ++calls;
        p->all = c;
    };
    const SRowPutForms f = rowPut::formsOf(counting);
    EXPECT_EQ(f.row, nullptr);
    std::vector<sBGRA> d(5), s(5);
    for (int i = 0; i < 5; ++i) s[i].all = 0x01020304u * uint32_t(i + 1);
    rowPut::putRow(f, d.data(), s.data(), 5, 9);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(d[4].all, s[4].all);
}

// The layer blit of every blend mode, through the image's own loops, equals
// the put applied per pixel, off the block grid and at every SIMD level.
TEST(RowPut, LayerBlitsOfEveryModeMatchThePerPixelPut)
{
    Rng rng{42};
    constexpr int W = 45, H = 7;
    TMTC src(W, H), base(W, H);
    for (int y = 0; y < H; ++y) {
        const auto s = randomPixels(rng, W), d = randomPixels(rng, W);
        for (int x = 0; x < W; ++x) {
            src.seekBGRA(x, y)->all = s[x].all;
            base.seekBGRA(x, y)->all = d[x].all;
        }
    }
    const sBox box{{{3, 1, 37, 5}}};
    const TPoint at{5, 2};
    for (int mode = 0; mode < LM_MAX_NUM; ++mode) {
        const SLayerParam* p = getLayerModeInfo(mode);
        ASSERT_NE(p, nullptr);
        for (uint32_t op : {1u, 128u, 200u, 255u}) {
            TMTC want(W, H);
            want.copyArea(&base, TPoint{0, 0}, sBox{{{0, 0, W, H}}});
            for (int y = 0; y < box.h; ++y)
                for (int x = 0; x < box.w; ++x)
                    p->fnPutA(want.seekBGRA(at.x + x, at.y + y), src.seekBGRA(box.x + x, box.y + y)->all, op);
            for (int level = rowPut::kSimdPlain; level <= rowPut::maxSimdLevel(); ++level) {
                SimdLevel scope(level);
                TMTC got(W, H);
                got.copyArea(&base, TPoint{0, 0}, sBox{{{0, 0, W, H}}});
                ASSERT_TRUE(src.bltPartEx2(&got, at, box, op, p->fnPutA));
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                        ASSERT_EQ(got.seekBGRA(x, y)->all, want.seekBGRA(x, y)->all)
                            << "mode " << mode << " opacity " << op << " level " << level << " at " << x << ","
                            << y;
            }
        }
    }
}

// Rows go to a row form as one run only where they continue each other in
// both images: a destination whose rows follow on under a source whose rows
// do not, the reverse, and both.
TEST(RowPut, RowsJoinOnlyWhereBothImagesContinue)
{
    const fptrPixelPut4core put = getLayerModeInfo(LM_STD)->fnPutA;
    const struct {
        int sw, sh, dw, dh;
        TPoint at;
        sBox box;
    } cases[] = {
        {45, 7, 37, 5, {0, 0}, {{{3, 1, 37, 5}}}},
        {37, 5, 45, 7, {3, 1}, {{{0, 0, 37, 5}}}},
        {37, 5, 37, 5, {0, 0}, {{{0, 0, 37, 5}}}},
    };
    Rng rng{5};
    for (const auto& c : cases) {
        TMTC src(c.sw, c.sh), got(c.dw, c.dh), want(c.dw, c.dh);
        for (int y = 0; y < c.sh; ++y) {
            const auto px = randomPixels(rng, c.sw);
            for (int x = 0; x < c.sw; ++x) src.seekBGRA(x, y)->all = px[x].all;
        }
        for (int y = 0; y < c.dh; ++y) {
            const auto px = randomPixels(rng, c.dw);
            for (int x = 0; x < c.dw; ++x) got.seekBGRA(x, y)->all = want.seekBGRA(x, y)->all = px[x].all;
        }
        for (int y = 0; y < c.box.h; ++y)
            for (int x = 0; x < c.box.w; ++x)
                put(want.seekBGRA(c.at.x + x, c.at.y + y), src.seekBGRA(c.box.x + x, c.box.y + y)->all, 200);
        src.bltPartEx2NC(&got, c.at, c.box, 200, put);
        EXPECT_TRUE(testsupport::gridsEqual(testsupport::pixelsOf(want), testsupport::pixelsOf(got), c.dw))
            << "source " << c.sw << " wide, destination " << c.dw;
    }
}

// Tiled compositing of every mode, onto a tiled and onto a flat image, equals
// the put run pixel by pixel: committed blocks (whole ones run as one row),
// uniform ones with and without alpha, a box off the block grid, at every
// SIMD level and opacity.
TEST(RowPut, TiledLayerBlitsOfEveryModeMatchThePerPixelPut)
{
    using testsupport::box;
    using testsupport::pixelsOf;
    constexpr int W = 100, H = 70;
    Rng rng{7};
    auto painted = [&rng](CBlockVMTC& img) {
        TMTC pat(W, H);
        for (int y = 0; y < H; ++y) {
            const auto px = randomPixels(rng, W);
            for (int x = 0; x < W; ++x) pat.seekBGRA(x, y)->all = px[x].all;
        }
        img.bltFrom(&pat, TPoint{0, 0}, box(0, 0, W, H), 255);
        img.maskImage(box(32, 32, 32, 32), 0xFFFFFFFF, 0x9060A0C0 ^ rng.next());
        img.maskImage(box(0, 32, 32, 32), 0xFFFFFFFF, 0x00123456);
        img.shrinkMemory();
    };
    CBlockVMTC layer(W, H), base(W, H);
    painted(layer);
    painted(base);
    const auto basePx = pixelsOf(base), layerPx = pixelsOf(layer);
    // Off the grid (pieces of every size), on it (whole blocks), and over
    // the destination's right and bottom edges (cut to it).
    const struct {
        TPoint at;
        sBox sb;
    } placements[] = {{{5, 3}, box(3, 2, 90, 64)}, {{32, 32}, box(0, 0, 64, 38)}, {{41, 30}, box(2, 1, 90, 64)}};
    for (const auto& [at, sb] : placements)
        for (int mode = 0; mode < LM_MAX_NUM; ++mode) {
            const SLayerParam* p = getLayerModeInfo(mode);
            for (uint32_t op : {0u, 1u, 128u, 200u, 254u, 255u}) {
                std::vector<uint32_t> want = basePx;
                for (int y = 0; y < sb.h && at.y + y < H; ++y)
                    for (int x = 0; x < sb.w && at.x + x < W; ++x) {
                        sBGRA px;
                        px.all = want[size_t(at.y + y) * W + at.x + x];
                        p->fnPutA(&px, layerPx[size_t(sb.y + y) * W + sb.x + x], op);
                        want[size_t(at.y + y) * W + at.x + x] = px.all;
                    }
                for (int level = rowPut::kSimdPlain; level <= rowPut::maxSimdLevel(); ++level) {
                    SimdLevel scope(level);
                    SCOPED_TRACE(testing::Message() << "mode " << mode << " opacity " << op << " level " << level
                                                    << " at " << at.x << "," << at.y);
                    CBlockVMTC tiled(&base);
                    tiled.layerBlt(&layer, at, sb, op, p->fnPutA);
                    ASSERT_TRUE(testsupport::gridsEqual(want, pixelsOf(tiled), W));
                    TMTC flat(W, H);
                    testsupport::loadPixels(flat, W, H, basePx);
                    layer.layerBltTo(&flat, at, sb, op, p->fnPutA);
                    ASSERT_TRUE(testsupport::gridsEqual(want, pixelsOf(flat), W));
                }
            }
        }
}

}  // namespace
