// The first generation's sharpens, grayscale and posterize, and the 3x3
// sharpen with an amount: worked values on small pictures, edges limited,
// transparent pixels left, and their replay from the event cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "filter_fixture.h"
#include "filters/legacy1.h"

using namespace filtertest;

namespace {

sFltObj2 one(LDATA v)
{
    sFltObj2 r{};
    r.data0 = v;
    return r;
}

LDATA cellF(float f)
{
    LDATA c{};
    c._float = f;
    return c;
}

LDATA cellI(int32_t v)
{
    LDATA c{};
    c.all = v;
    return c;
}

// Opaque greys whose blue, green and red are the same byte.
Grid greys(std::initializer_list<uint8_t> v)
{
    Grid g;
    for (uint8_t b : v) g.push_back(0xFF000000u | uint32_t(b) * 0x010101u);
    return g;
}

}  // namespace

class OldFirstKernels : public FilterTest {};

TEST_F(OldFirstKernels, ThreeTapSharpensWorkOnlyVertically)
{
    // Two rows of 100 over two of 50, columns alike: the edge sharpens, the
    // first and last rows repeat themselves beyond the edge.
    const Grid horizontal = greys({100, 100, 100, 100, 100, 100, 50, 50, 50, 50, 50, 50});
    // Columns of different greys, each column uniform: nothing changes.
    const Grid vertical = greys({10, 200, 90, 10, 200, 90, 10, 200, 90, 10, 200, 90});
    struct SCase {
        fptrFilter4 kernel;
        uint8_t rows[4];
    } cases[] = {
        {Filters::sharpen, {100, 107, 42, 50}},  // (9c - above - below) / 7, truncated
        {Filters::sharpenMore, {100, 150, 0, 50}},  // 3c - above - below, limited
    };
    for (const SCase& c : cases) {
        auto h = rig(3, 4, horizontal);
        ASSERT_TRUE(run(h, c.kernel, nullptr, 0));
        const Grid out = layerOf(h);
        for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(out[size_t(y * 3 + 1)], greys({c.rows[y]})[0]) << y;
        auto v = rig(3, 4, vertical);
        ASSERT_TRUE(run(v, c.kernel, nullptr, 0));
        EXPECT_EQ(layerOf(v), vertical);
    }
}

TEST_F(OldFirstKernels, PosterizeStepsOneIndexAfterEachThreshold)
{
    Grid ramp;
    for (uint32_t i = 0; i < 256; ++i) ramp.push_back(0xFF000000u | i);
    auto blueOf = [](uint32_t c) { return c & 255; };
    auto r4 = rig(256, 1, ramp);
    const sFltObj2 n4 = one(cellI(4));
    ASSERT_TRUE(run(r4, Filters::posterize, &n4, 8));
    const Grid o4 = layerOf(r4);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t want = i <= 64 ? 0 : i <= 128 ? 85 : i <= 192 ? 170 : 255;
        EXPECT_EQ(blueOf(o4[i]), want) << i;
    }
    auto r2 = rig(256, 1, ramp);
    const sFltObj2 n2 = one(cellI(2));
    ASSERT_TRUE(run(r2, Filters::posterize, &n2, 8));
    EXPECT_EQ(blueOf(layerOf(r2)[128]), 0u);
    EXPECT_EQ(blueOf(layerOf(r2)[129]), 255u);
    for (const int32_t bad : {1, 255}) {
        auto b = rig(256, 1, ramp);
        const sFltObj2 nb = one(cellI(bad));
        EXPECT_FALSE(run(b, Filters::posterize, &nb, 8)) << bad;
        EXPECT_EQ(layerOf(b), ramp);
    }
}

TEST_F(OldFirstKernels, GrayscaleUsesLumaAndLeavesTransparentPixels)
{
    const Grid in = {0xFF2080F0u, 0x00FF0000u, 0x8030C010u, 0xFFFFFFFFu};
    auto r = rig(2, 2, in);
    const CBlockVMTC* img = r.paper->getLayerData(0)->imageTC;
    Grid want = in;
    for (int32_t i : {0, 2, 3}) want[size_t(i)] = (in[size_t(i)] & 0xFF000000u) | img->PixelGetY(i % 2, i / 2) * 0x010101u;
    ASSERT_TRUE(run(r, Filters::grayscale, nullptr, 0));
    EXPECT_EQ(layerOf(r), want);
    EXPECT_EQ(want[3], 0xFFFFFFFFu);
}

TEST_F(OldFirstKernels, AmountSharpenFollowsTheNormalisedMatrix)
{
    // A literal form: the four edge neighbours weigh -1, the centre w, all
    // divided by w - 4; each channel limited to 0 .. 255 then truncated.
    const Grid in = pattern(5, 4, true);
    auto at = [&](int32_t x, int32_t y, int sh) {
        x = std::clamp(x, 0, 4), y = std::clamp(y, 0, 3);
        return double((in[size_t(y * 5 + x)] >> sh) & 255);
    };
    for (const float amount : {1.0f, 0.5f, 0.13f}) {
        SCOPED_TRACE(amount);
        const double w = std::pow(1.0 - amount, 3) * 15.9 + 4.1, s = w - 4;
        EXPECT_DOUBLE_EQ(Filters2::sharpenWeight(amount), w);
        Grid want;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                uint32_t c = in[size_t(y * 5 + x)] & 0xFF000000u;
                for (int sh = 0; sh < 24; sh += 8) {
                    // The sum runs in row order: above, left, centre, right, below.
                    const double row = at(x, y - 1, sh) * (-1 / s) + at(x - 1, y, sh) * (-1 / s) +
                                       at(x, y, sh) * (w / s) + at(x + 1, y, sh) * (-1 / s) +
                                       at(x, y + 1, sh) * (-1 / s);
                    c |= (row < 0 ? 0u : row >= 255 ? 255u : uint32_t(std::trunc(row))) << sh;
                }
                want.push_back(c);
            }
        auto r = rig(5, 4, in);
        const sFltObj2 a = one(cellF(amount));
        ASSERT_TRUE(run(r, Filters2::sharpenCustom, &a, 8));
        EXPECT_EQ(layerOf(r), want);
    }
    auto z = rig(5, 4, in);
    const sFltObj2 none = one(cellF(0));
    EXPECT_TRUE(run(z, Filters2::sharpenCustom, &none, 8));
    EXPECT_EQ(layerOf(z), in);
}

TEST_F(OldFirstKernels, EveryCodeReplaysFromItsCells)
{
    const Grid in = pattern(12, 8);
    const sFltObj2 amount = one(cellF(0.4f)), levels = one(cellI(5));
    struct SCase {
        uint8_t group, code;
        fptrFilter4 kernel;
        const sFltObj2* rec;
    } cases[] = {
        {32, 8, Filters::sharpen, nullptr},           {32, 9, Filters::sharpenMore, nullptr},
        {32, 20, Filters::grayscale, nullptr},        {33, 10, Filters2::sharpenCustom, &amount},
        {33, 21, Filters::posterize, &levels},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(int(c.code));
        auto a = rig(12, 8, in), b = rig(12, 8, in);
        std::vector<uint8_t> m(96, 0);
        for (size_t i = 20; i < 90; ++i) m[i] = uint8_t(i * 3);
        select(a, 12, 8, m);
        select(b, 12, 8, m);
        ASSERT_TRUE(run(a, c.kernel, c.rec, c.rec ? 8 : 0));
        const auto pkt = c.rec ? cellPacket(0, {c.rec->data0.all, c.rec->data1.all}) : cellPacket(0, {});
        std::string report;
        ASSERT_TRUE(flt4::playFilterPacket(*b.paper, b.flow.get(), {c.group, c.code, pkt.data(), uint32_t(pkt.size())},
                                           false, false, &report))
            << report;
        EXPECT_EQ(layerOf(b), layerOf(a));
        EXPECT_NE(layerOf(a), in);
        EXPECT_FALSE(b.paper->CanLayerUndo(0)) << "a replay records nothing";
    }
}
