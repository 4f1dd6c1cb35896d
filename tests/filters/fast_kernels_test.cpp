// The faster forms of the slow kernels keep the bytes the plain forms wrote:
// each case's output digest was taken from the plain per-pixel code, on
// fixtures with a soft selection, transparency protection and edges.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "filter_fixture.h"
#include "filters/geometry_filters.h"
#include "raster/row_bands.h"
#include "raster/row_put.h"

using namespace filtertest;

namespace {

uint64_t digest(const Grid& g)
{
    uint64_t h = 1469598103934665603ull;
    for (uint32_t v : g)
        for (int k = 0; k < 4; ++k) h = (h ^ ((v >> (8 * k)) & 0xFF)) * 1099511628211ull;
    return h;
}

struct SCase {
    const char* name;
    fptrFilter4 fn;
    sFltObj6 rec;
    int32_t len;
    int32_t protectAt = -1;  // the record's byte that must tell transparency protection, if any
};

// A shorter record in the case's storage.
template <class T> sFltObj6 rec6(const T& r)
{
    static_assert(sizeof(T) <= sizeof(sFltObj6));
    sFltObj6 o{};
    std::memcpy(&o, &r, sizeof r);
    return o;
}

sFltObj4 motion(int dist, int sampler, int angle)
{
    sFltObj4 r{};
    r.data0.b0 = uint8_t(dist);
    r.data0.b1 = uint8_t(sampler);
    r.data0.s1 = int16_t(angle);
    return r;
}

sFltObj2 polarRec(int direction)
{
    sFltObj2 r{};
    r.data0.b0 = uint8_t(direction);
    return r;
}

sFltObj4 hueSat(int h, int s, int l, bool mono, bool linear)
{
    sFltObj4 r{};
    r.data0.all = h;
    r.data1.all = s;
    r.data2.all = l;
    r.data3.b0 = mono;
    r.data3.b1 = linear;
    return r;
}

sFltObj4 radial(int dist, int sampler, int cx, int cy)
{
    sFltObj4 r{};
    r.data0.s0 = int16_t(cx);
    r.data0.s1 = int16_t(cy);
    r.data1.b0 = uint8_t(dist);
    r.data1.b2 = uint8_t(sampler);
    return r;
}

sFltObj4 gauss(float sigma)
{
    sFltObj4 r{};
    r.data0._float = sigma;
    return r;
}

sFltObj4 median(int radius, bool keepAlpha)
{
    sFltObj4 r{};
    r.data0.b0 = uint8_t(radius);
    r.data0.b1 = keepAlpha;
    return r;
}

// Input black, middle, white and output black, white per channel (master, R,
// G, B), and the linear middle-tone flag.
sFltObj6 levels(int inLo, int mid, int inHi, int outLo, int outHi, bool linear)
{
    sFltObj6 r{};
    uint8_t* b = reinterpret_cast<uint8_t*>(&r);
    for (int k = 0; k < 4; ++k)
        b[k] = uint8_t(inLo + 7 * k), b[4 + k] = uint8_t(mid + 11 * k), b[8 + k] = uint8_t(inHi - 5 * k),
        b[12 + k] = uint8_t(outLo), b[16 + k] = uint8_t(outHi);
    b[20] = linear;
    return r;
}

}  // namespace

// Every case on one thread, and in small bands on 2 and 8 workers.
class FastKernels : public FilterTest, public ::testing::WithParamInterface<rowBands::SConfig> {
protected:
    void SetUp() override
    {
        FilterTest::SetUp();
        kept = rowBands::config();
        rowBands::config() = GetParam();
    }
    void TearDown() override
    {
        rowBands::config() = kept;
        FilterTest::TearDown();
    }
    rowBands::SConfig kept;

    // Each case's digests on a W x H pattern: plain, under a soft selection
    // with an unselected edge strip, and with transparency protection.
    // With a view, each run is cut to it as a preview cuts it, and leaves the
    // work image as it found it.
    template <size_t N, size_t M>
    void expectDigests(int32_t W, int32_t H, const SCase (&cases)[N], const uint64_t (&want)[M][3],
                       const sRect* view = nullptr)
    {
        const Grid in = pattern(W, H);
        std::vector<uint8_t> sel(size_t(W * H));
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) sel[size_t(y * W + x)] = uint8_t(x < 3 ? 0 : std::min(255, (x + y) * 9));
        for (size_t i = 0; i < N; ++i) {
            const SCase& c = cases[i];
            uint64_t got[3];
            for (int fixture = 0; fixture < 3; ++fixture) {
                auto r = rig(W, H, in, fixture == 2);
                if (fixture == 1) select(r, W, H, sel);
                sFltObj6 rec = c.rec;
                if (c.protectAt >= 0) reinterpret_cast<uint8_t*>(&rec)[c.protectAt] = fixture == 2;
                const Grid before = layerOf(r);
                ASSERT_TRUE(run(r, c.fn, &rec, c.len, view)) << c.name;
                got[fixture] = digest(layerOf(r));
                if (view) {
                    const TMTC& work = r.flow->image();
                    int32_t changed = 0;
                    for (int32_t y = 0; y < H; ++y)
                        for (int32_t x = 0; x < W; ++x) changed += work.seekBGRA(x, y)->all != before[size_t(y * W + x)];
                    EXPECT_EQ(changed, 0) << c.name << " fixture " << fixture << ": work image changed";
                }
            }
                for (int fixture = 0; fixture < 3; ++fixture)
                EXPECT_EQ(got[fixture], i < M ? want[i][fixture] : 0) << c.name << " fixture " << fixture;
        }
        EXPECT_EQ(N, M);
    }
};

INSTANTIATE_TEST_SUITE_P(Workers, FastKernels,
                         ::testing::Values(rowBands::SConfig{.rows = 0, .threads = 1, .minPixelsForThreads = 0},
                                           rowBands::SConfig{.rows = 4, .threads = 2, .minPixelsForThreads = 0},
                                           rowBands::SConfig{.rows = 3, .threads = 8, .minPixelsForThreads = 0}));

TEST_P(FastKernels, OutputsMatchThePlainForms)
{
    const SCase cases[] = {
        {"motion 0 deg", Filters4::motionBlur, rec6(motion(20, 1, 0)), 8},
        {"motion 30 deg", Filters4::motionBlur, rec6(motion(20, 1, 30)), 8},
        {"motion sat -135 deg", Filters4::motionBlur, rec6(motion(13, 2, -135)), 8},
        {"motion sat 90 deg", Filters4::motionBlur, rec6(motion(7, 2, 90)), 8},
        {"hue/sat +40 +20 0", Filters4::hueSaturation, rec6(hueSat(40, 20, 0, false, false)), 16},
        {"hue/sat -170 -60 +30 linear", Filters4::hueSaturation, rec6(hueSat(-170, -60, 30, false, true)), 16},
        {"hue/sat mono 120 80 -40", Filters4::hueSaturation, rec6(hueSat(120, 80, -40, true, false)), 16},
        {"gaussian 2", Filters4::gaussianBlur, rec6(gauss(2.0f)), 8},
        {"gaussian 0.7", Filters4::gaussianBlur, rec6(gauss(0.7f)), 8},
        {"radial", Filters4::radialBlur, rec6(radial(9, 0, 0, 0)), 8},
        {"radial sat off-centre", Filters4::radialBlur, rec6(radial(14, 1, -5, 3)), 8},
        {"median 7 x 7", Filters4::median, rec6(median(3, false)), 8},
        {"median 3 x 3 alpha kept", Filters4::median, rec6(median(1, true)), 8},
        {"levels", Filters4::levels, levels(10, 80, 240, 0, 255, false), 24},
        {"levels linear", Filters4::levels, levels(30, 120, 200, 20, 230, true), 24},
        {"gaussian 9 (window wider than the layer)", Filters4::gaussianBlur, rec6(gauss(9.0f)), 8},
    };
    static const uint64_t want[][3] = {
#include "fast_kernels_digests.inc"
    };
    expectDigests(23, 17, cases, want);
}

// Layers wide enough for the vector sweeps of the sampling and gaussian kernels, at each
// SIMD level: the same digests everywhere.
TEST_P(FastKernels, WideLayersMatchThePlainFormsAtEverySimdLevel)
{
    const SCase cases[] = {
        {"motion 0 deg", Filters4::motionBlur, rec6(motion(20, 1, 0)), 8},
        {"motion 30 deg", Filters4::motionBlur, rec6(motion(20, 1, 30)), 8},
        {"motion sat 200 deg", Filters4::motionBlur, rec6(motion(17, 2, 200)), 8},
        {"motion sat 90 deg", Filters4::motionBlur, rec6(motion(7, 2, 90)), 8},
        {"motion 3 -60 deg", Filters4::motionBlur, rec6(motion(3, 1, -60)), 8},
        {"polar to polar", Filters4::polar, rec6(polarRec(0)), 8, 1},
        {"polar to rectangular", Filters4::polar, rec6(polarRec(1)), 8, 1},
        {"polar old to polar", Filters4::polarOld, rec6(polarRec(0)), 8, 1},
        {"polar old to rectangular", Filters4::polarOld, rec6(polarRec(1)), 8, 1},
        {"gaussian 1.6", Filters4::gaussianBlur, rec6(gauss(1.6f)), 8},
        {"gaussian 4.5", Filters4::gaussianBlur, rec6(gauss(4.5f)), 8},
        {"gaussian 22 (window wider than the layer's height)", Filters4::gaussianBlur, rec6(gauss(22.0f)), 8},
    };
    static const uint64_t want[][3] = {
#include "fast_kernels_wide_digests.inc"
    };
    const int keep = rowPut::simdLevel();
    for (int level = rowPut::kSimdPlain; level <= rowPut::maxSimdLevel(); ++level) {
        SCOPED_TRACE(level);
        rowPut::setSimdLevel(level);
        expectDigests(77, 29, cases, want);
    }
    rowPut::setSimdLevel(keep);
}

// The blurs cut to a view inside the layer, as their previews run: the same
// bytes as the plain forms gave for that view.
TEST_P(FastKernels, ViewCutsMatchThePlainForms)
{
    const SCase cases[] = {
        {"motion 30 deg", Filters4::motionBlur, rec6(motion(20, 1, 30)), 8},
        {"motion sat 200 deg", Filters4::motionBlur, rec6(motion(17, 2, 200)), 8},
        {"motion 3 -60 deg", Filters4::motionBlur, rec6(motion(3, 1, -60)), 8},
        {"motion 1 0 deg (one iteration)", Filters4::motionBlur, rec6(motion(1, 2, 0)), 8},
        {"radial off-centre", Filters4::radialBlur, rec6(radial(14, 1, -30, 9)), 8},
        {"gaussian 1.6", Filters4::gaussianBlur, rec6(gauss(1.6f)), 8},
        {"gaussian 22", Filters4::gaussianBlur, rec6(gauss(22.0f)), 8},
    };
    static const uint64_t want[][3] = {
#include "fast_kernels_view_digests.inc"
    };
    const sRect view{.x0 = 9, .y0 = 2, .x1 = 44, .y1 = 19};
    expectDigests(77, 29, cases, want, &view);
}
