// The older gaussian blur and emboss: worked values on one-row pictures, the
// blur's fade at a selection's left edge only, the emboss on a flat area, and
// their replay from the event cells.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "filter_fixture.h"
#include "filters/legacy2.h"

using namespace filtertest;

namespace {

sFltObj2 two(float a, float b)
{
    sFltObj2 r{};
    r.data0._float = a, r.data1._float = b;
    return r;
}

}  // namespace

class OldGaussEmboss : public FilterTest {};

TEST_F(OldGaussEmboss, EmbossHalvesTheDifferenceTowardZeroAndWraps)
{
    // Angle a quarter turn, height 1: each pixel differences its right and left
    // neighbours, the row wrapping round at both ends.
    const uint8_t blue[6] = {0, 21, 40, 63, 80, 102};
    Grid in;
    for (uint8_t b : blue) in.push_back(0xFF323200u | b);
    const uint8_t want[6] = {88, 148, 149, 148, 147, 88};  // 21 - 102 = -81 halves to -40
    auto r = rig(6, 1, in);
    const sFltObj2 e = two(float(std::numbers::pi / 2), 1);
    ASSERT_TRUE(run(r, Filters2::emboss, &e, 8));
    const Grid out = layerOf(r);
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(out[size_t(x)], 0xFF808000u | want[x]) << x;

    // A flat area: grey 128 whatever the angle, alpha kept on either layer kind.
    for (const bool protect : {false, true}) {
        const Grid flat = uniform(7, 5, 0x9A205080u);
        auto f = rig(7, 5, flat, protect);
        const sFltObj2 fe = two(0.7f, 2.5f);
        ASSERT_TRUE(run(f, Filters2::emboss, &fe, 8));
        EXPECT_EQ(layerOf(f), uniform(7, 5, 0x9A808080u)) << protect;
    }
}

TEST_F(OldGaussEmboss, BlurFadesAtTheSelectionsLeftEdgeOnly)
{
    // Sigma 1 on 10 columns reaches 3 pixels. The column pass writes only the
    // selected columns 3 .. 6 of a temporary 7 wide; the row pass reads the
    // transparent columns left of them but nothing right of column 6.
    const Grid in = uniform(10, 1, 0xFF4080C0u);
    auto r = rig(10, 1, in);
    std::vector<uint8_t> m(10, 0);
    for (int32_t x = 3; x <= 6; ++x) m[size_t(x)] = 255;
    select(r, 10, 1, m);
    const sFltObj2 g = two(1, 0);
    ASSERT_TRUE(run(r, Filters2::gaussianBlur, &g, 8));
    const Grid out = layerOf(r);
    const uint32_t alpha[10] = {255, 255, 255, 4 * 255 / 7, 4 * 255 / 6, 4 * 255 / 5, 255, 255, 255, 255};
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(out[size_t(x)], alpha[x] << 24 | 0x4080C0u) << x;

    // Sigma 0 or below leaves the layer; a uniform opaque picture stays itself.
    for (const float s : {0.0f, -2.0f}) {
        auto z = rig(6, 4, pattern(6, 4));
        const sFltObj2 zg = two(s, 0);
        EXPECT_TRUE(run(z, Filters2::gaussianBlur, &zg, 8));
        EXPECT_EQ(layerOf(z), pattern(6, 4));
    }
    auto u = rig(9, 7, uniform(9, 7, 0xFF102030u));
    const sFltObj2 ug = two(1.5f, 0);
    ASSERT_TRUE(run(u, Filters2::gaussianBlur, &ug, 8));
    EXPECT_EQ(layerOf(u), uniform(9, 7, 0xFF102030u));
}

TEST_F(OldGaussEmboss, BothCodesReplayFromTheirCells)
{
    const Grid in = pattern(12, 8);
    const sFltObj2 g = two(1.3f, 0), e = two(-2.1f, 1.7f);
    struct SCase {
        uint8_t code;
        fptrFilter4 kernel;
        const sFltObj2* rec;
        bool protect;
    };
    for (const SCase& c : {SCase{32, Filters2::gaussianBlur, &g, false}, SCase{32, Filters2::gaussianBlur, &g, true},
                           SCase{34, Filters2::emboss, &e, false}}) {
        SCOPED_TRACE(int(c.code));
        expectReplayAsKernel(in, c.protect, c.kernel, c.rec, 8, 33, c.code,
                             cellPacket(0, {c.rec->data0.all, c.rec->data1.all}));
    }
}
