// The older wave and twirl: the plain bilinear sampler's edge values, the
// wave's wrap-around shift, the twirl's centre and circle, and their replay
// from the event cells.
#include <gtest/gtest.h>

#include <limits>

#include "filter_fixture.h"
#include "filters/wave_old.h"
#include "raster/mtc.h"

using namespace filtertest;

namespace {

sFltObj6 oldWave(float strX, float strY, float nX, float nY, float phase)
{
    sFltObj6 r{};
    r.data0._float = strX, r.data1._float = strY, r.data2._float = nX, r.data3._float = nY;
    r.data4._float = phase;
    return r;
}

sFltObj4 oldTwist(float turns, bool circle, float fx, float fy)
{
    sFltObj4 r{};
    r.data0._float = turns;
    r.data1.b0 = circle ? 1 : 0;
    r.data2._float = fx, r.data3._float = fy;
    return r;
}

}  // namespace

class OldWave : public FilterTest {};

TEST_F(OldWave, PlainSamplerEdgeValues)
{
    TMTC img(4, 1);
    const uint8_t blue[4] = {0, 100, 200, 40};
    for (int32_t x = 0; x < 4; ++x) img.seekBGRA(x, 0)->all = 0xFF000000u | blue[x];
    struct SCase {
        const char* what;
        int64_t fx;
        bool wrap;
        uint32_t want;
    } cases[] = {
        {"whole number: the pixel", 2 * 65536, false, 0xFF0000C8u},
        {"last column without wrap: the edge pixel", 3 * 65536 + 32768, false, 0xFF000028u},
        {"all outside: 0", -5 * 65536, false, 0u},
        {"-1.5 wrapped: last column 127, column 0 128", -98304, true, 0xFF000013u},
        {"-0.5 wrapped: columns 0 and 1, not -1 and 0", -32768, true, 0xFF000032u},
    };
    for (const SCase& c : cases) EXPECT_EQ(FilterUtil::sampleBilinearTC(img, c.fx, 0, c.wrap), c.want) << c.what;
    EXPECT_EQ(FilterUtil::wrapMod(-1, 5), 4);
    EXPECT_EQ(FilterUtil::wrapMod(-5, 5), 0);
}

TEST_F(OldWave, WaveShiftWrapsAroundAndTwirlKeepsCentreAndOutside)
{
    const Grid in = pattern(9, 6, true);
    // Nearly no waves along x with strength 3: every pixel reads 3 columns on,
    // wrapping at the right edge; no displacement along y.
    auto r = rig(9, 6, in);
    const sFltObj6 shift = oldWave(3, 0, 1e-9f, 0, 0);
    ASSERT_TRUE(run(r, Filters2::wave, &shift, 24));
    Grid want;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 9; ++x) want.push_back(in[size_t(y * 9 + (x + 3) % 9)]);
    EXPECT_EQ(layerOf(r), want);
    // Nothing to do: layer kept.
    auto z = rig(9, 6, in);
    const sFltObj6 none = oldWave(0, 5, 0, 0, 1);
    EXPECT_TRUE(run(z, Filters2::wave, &none, 24));
    EXPECT_EQ(layerOf(z), in);

    // 12 x 12 centred: the circle's radius is 6, the full radius reaches the
    // corner (0, 0) exactly and the corner (11, 11) from inside.
    const Grid sq = pattern(12, 12, true);
    for (const bool circle : {true, false}) {
        auto t = rig(12, 12, sq);
        const sFltObj4 tw = oldTwist(0.3f, circle, 0.5f, 0.5f);
        ASSERT_TRUE(run(t, Filters2::twist, &tw, 16));
        const Grid out = layerOf(t);
        EXPECT_EQ(out[size_t(6 * 12 + 6)], sq[size_t(6 * 12 + 6)]) << "the centre stays";
        EXPECT_EQ(out[0], sq[0]) << "the corner at the radius stays";
        EXPECT_EQ(out[size_t(11 * 12 + 11)] == sq[size_t(11 * 12 + 11)], circle)
            << "only the twirl without circle reaches the far corner";
        EXPECT_NE(out, sq);
    }
}

TEST_F(OldWave, BothCodesReplayFromTheirCellsAndRefuseNonFiniteValues)
{
    const Grid in = pattern(12, 8);
    const sFltObj6 w = oldWave(2.5f, 1.5f, 2, 1, 0.7f);
    const sFltObj4 t = oldTwist(-0.4f, false, 0.3f, 0.6f);
    struct SCase {
        uint8_t group, code;
        fptrFilter4 kernel;
        const void* rec;
        int32_t len;
        std::vector<uint8_t> pkt;
        bool protect;
    };
    const SCase cases[] = {
        {35, 35, Filters2::wave, &w, 24,
         cellPacket(0, {w.data0.all, w.data1.all, w.data2.all, w.data3.all, w.data4.all, 0}), false},
        {35, 35, Filters2::wave, &w, 24,
         cellPacket(0, {w.data0.all, w.data1.all, w.data2.all, w.data3.all, w.data4.all, 0}), true},
        {34, 33, Filters2::twist, &t, 16, cellPacket(0, {t.data0.all, t.data1.all, t.data2.all, t.data3.all}),
         false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(int(c.code));
        expectReplayAsKernel(in, c.protect, c.kernel, c.rec, c.len, c.group, c.code, c.pkt);
    }
}

TEST_F(OldWave, TwirlRoundsOnlyTheRotatedCoordinatesToSingles)
{
    // The plain rotation of a Single vector: cos and sin at full width, each
    // rotated coordinate stored as a Single. Rounding cos and sin to Singles
    // first moves some samples by a step and changes their colour.
    const int32_t W = 160, H = 120;
    const Grid in = pattern(W, H, true);
    auto r = rig(W, H, in);
    const sFltObj4 tw = oldTwist(0.5f, false, 0.5f, 0.5f);
    ASSERT_TRUE(run(r, Filters2::twist, &tw, 16));

    TMTC src(W, H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) src.seekBGRA(x, y)->all = in[size_t(y * W + x)];
    const float rot = float(6.28318L * 0.5f);
    const int32_t cx = W / 2, cy = H / 2;
    const float R = float(std::sqrt((long double)cx * cx + (long double)cy * cy));
    Grid want = in;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const float vx = float(x - cx), vy = float(y - cy);
            const float size = float(std::sqrt((long double)vx * vx + (long double)vy * vy));
            if (!(size < R)) continue;
            const float a = rot * float(1 - size / R);
            const float nx = float(std::cos((long double)a) * vx - std::sin((long double)a) * vy) + cx;
            const float ny = float(std::sin((long double)a) * vx + std::cos((long double)a) * vy) + cy;
            want[size_t(y * W + x)] =
                FilterUtil::sampleBilinearTC(src, int64_t(nx * 65536.0L), int64_t(ny * 65536.0L), true);
        }
    EXPECT_EQ(layerOf(r), want);
}
