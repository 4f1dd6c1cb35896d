// The first generation's sharpens, grayscale and posterize, and the 3x3
// sharpen with an amount: worked values on small pictures, edges limited,
// transparent pixels left, and their replay from the event cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "filter_fixture.h"
#include "filters/legacy1.h"
#include "raster/color_h.h"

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

TEST_F(OldFirstKernels, BrightnessContrastZeroIsTheIdentityAndOldColourBalanceIsTheCurrent)
{
    Grid ramp;
    for (uint32_t i = 0; i < 256; ++i) ramp.push_back(0xFF000000u | i * 0x010101u);
    auto r = rig(256, 1, ramp);
    const sFltObj2 zero{cellI(0), cellI(0)};
    ASSERT_TRUE(run(r, Filters::brightnessContrast, &zero, 8));
    EXPECT_EQ(layerOf(r), ramp);
    // Brightness only: the curve lifts the middle and keeps both ends.
    auto b = rig(256, 1, ramp);
    const sFltObj2 bright{cellI(0), cellI(40)};
    ASSERT_TRUE(run(b, Filters::brightnessContrast, &bright, 8));
    const Grid bo = layerOf(b);
    EXPECT_EQ(bo[0], ramp[0]);
    EXPECT_EQ(bo[255], ramp[255]);
    EXPECT_GT(bo[128] & 255, 128u);

    // Codes 17 and 24 with the same three cells give the same layer.
    const Grid pic = pattern(6, 5);
    const auto pkt = cellPacket(0, {f2i(0.6f), f2i(1.0f), f2i(2.2f), 0});
    Grid out[2];
    for (const uint8_t code : {17, 24}) {
        auto g = rig(6, 5, pic);
        std::string report;
        ASSERT_TRUE(flt4::playFilterPacket(*g.paper, g.flow.get(), {34, code, pkt.data(), uint32_t(pkt.size())}, false,
                                           false, &report))
            << report;
        out[code == 24] = layerOf(g);
    }
    EXPECT_EQ(out[0], out[1]);
    EXPECT_NE(out[0], pic);
}

TEST_F(OldFirstKernels, HueSaturationZeroStillLosesALittleSaturation)
{
    // Saturation 0 scales S by 255 / 256 and drops the fractions of L and S,
    // so colours shift slightly; a grey has no saturation to lose and stays,
    // a transparent pixel is left.
    const Grid in = {0xFFC83C28u, 0xFF808080u, 0x00C83C28u, 0xFF10E0A0u};
    auto r = rig(2, 2, in);
    const sFltObj4 zero{};
    ASSERT_TRUE(run(r, Filters::hueSaturation, &zero, 16));
    Grid want = in;
    for (int i : {0, 3}) {
        const uint32_t c = in[size_t(i)];
        uint8_t rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        int32_t hls[3];
        colorH::rgbToHls(rgb, hls);
        hls[2] = int32_t(std::trunc((long double)(hls[2] >> 16) * 255 / 256 * 65536));
        hls[1] = (hls[1] >> 16) * 65536;  // the curve at 0 is the identity on whole levels
        colorH::hlsToRgb(hls, rgb);
        want[size_t(i)] = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    EXPECT_EQ(layerOf(r), want);
    EXPECT_NE(want[0], in[0]);
    // A half turn of hue swaps red for cyan.
    auto h = rig(1, 1, {0xFFFF0000u});
    sFltObj4 half{};
    half.data0.all = 180;
    ASSERT_TRUE(run(h, Filters::hueSaturation, &half, 16));
    const uint32_t cyan = layerOf(h)[0];
    EXPECT_EQ(cyan >> 16, 0xFF00u) << std::hex << cyan;
    EXPECT_EQ((cyan >> 8) & 255, cyan & 255);
    EXPECT_GE(cyan & 255, 250u);
}

TEST_F(OldFirstKernels, LevelsAndNoiseFollowTheirTablesAndDraws)
{
    Grid ramp;
    for (uint32_t i = 0; i < 256; ++i) ramp.push_back(0xFF000000u | i << 8);
    auto r = rig(256, 1, ramp);
    sFltObj6 lv{};
    lv.data0.all = 0, lv.data1.all = 128, lv.data2.all = 255, lv.data3.all = 0, lv.data4.all = 255;
    ASSERT_TRUE(run(r, Filters::levels, &lv, 24));
    const Grid out = layerOf(r);
    for (const auto& [in, want] : {std::pair{64, 63}, {128, 127}, {254, 253}, {255, 255}, {0, 0}})
        EXPECT_EQ((out[size_t(in)] >> 8) & 255, uint32_t(want)) << in;
    lv.data1.all = 255;  // mid at inMax divides by 0
    EXPECT_FALSE(Filters::oldLevelsValid(lv));

    // Noise from seed 0: a draw below n steps s = s * 134775813 + 1 and answers
    // (s * n) >> 32; transparent pixels cost no draw.
    const Grid in = {0xFF808080u, 0x00808080u, 0xFF00FF10u, 0x80FE0102u, 0xFF404040u, 0xFF808080u};
    for (const bool mono : {false, true}) {
        SCOPED_TRACE(mono);
        uint32_t s = 0;
        auto draw = [&](uint32_t n) {
            s = s * 134775813u + 1u;
            return int32_t((uint64_t(s) * n) >> 32) - 5;
        };
        Grid want;
        for (uint32_t c : in) {
            if ((c >> 24) == 0) {
                want.push_back(c);
                continue;
            }
            int32_t d[3];
            d[0] = draw(10);
            d[1] = mono ? d[0] : draw(10);
            d[2] = mono ? d[0] : draw(10);
            uint32_t o = c & 0xFF000000u;
            for (int k = 0; k < 3; ++k) {
                const int32_t v = std::clamp(int32_t((c >> (16 - 8 * k)) & 255) + d[k], 0, 255);
                o |= uint32_t(v) << (16 - 8 * k);
            }
            want.push_back(o);
        }
        auto nr = rig(3, 2, in);
        sFltObj2 nz{};
        nz.data0.all = 10, nz.data1.all = mono ? 1 : 0;
        ASSERT_TRUE(run(nr, Filters::noise, &nz, 8));
        EXPECT_EQ(layerOf(nr), want);
    }
}

TEST_F(OldFirstKernels, MosaicAndMotionBlurRepeatTheEdgePixels)
{
    // Cells of 2 from the layer's origin; the last column and row of cells
    // reach past the 5 x 3 picture and average the edge pixels twice.
    Grid in;
    for (uint32_t i = 0; i < 15; ++i) in.push_back(0xFF000000u | i * 16);
    auto at = [&](int32_t x, int32_t y) { return in[size_t(std::min(y, 2) * 5 + std::min(x, 4))] & 255; };
    Grid want(15);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const int32_t x0 = x / 2 * 2, y0 = y / 2 * 2;
            want[size_t(y * 5 + x)] =
                0xFF000000u | (at(x0, y0) + at(x0 + 1, y0) + at(x0, y0 + 1) + at(x0 + 1, y0 + 1)) / 4;
        }
    auto m = rig(5, 3, in);
    sFltObj2 ms{};
    ms.data0.all = 2;
    ASSERT_TRUE(run(m, Filters::mosaic, &ms, 8));
    EXPECT_EQ(layerOf(m), want);

    // Distance 1 at angle 0: four samples at +1, 0, 0, 0 (steps of -43690,
    // quotients toward zero), the right edge repeated.
    auto b = rig(4, 1, greys({0, 40, 80, 120}));
    sFltObj2 mb{};
    mb.data0.all = 1, mb.data1._float = 0;
    ASSERT_TRUE(run(b, Filters::motionBlur, &mb, 8));
    EXPECT_EQ(layerOf(b), greys({10, 50, 90, 120}));

    // Radial blur: the centre pixel samples only itself.
    const Grid pic = pattern(9, 7, true);
    auto rb = rig(9, 7, pic);
    sFltObj4 rr{};
    rr.data0.all = 6, rr.data1.all = 4, rr.data2.all = 3;
    ASSERT_TRUE(run(rb, Filters::radialBlur, &rr, 16));
    const Grid ro = layerOf(rb);
    EXPECT_EQ(ro[size_t(3 * 9 + 4)], pic[size_t(3 * 9 + 4)]);
    EXPECT_NE(ro, pic);
}

// A record's group and code, the kernel it stands for and its cells.
struct SKernelCase {
    uint8_t group, code;
    fptrFilter4 kernel;
    const LDATA* rec;
    int32_t cells;
};

TEST_F(OldFirstKernels, EveryCodeReplaysFromItsCells)
{
    const Grid in = pattern(12, 8);
    const sFltObj2 amount = one(cellF(0.4f)), levels = one(cellI(5)), noise{cellI(30), cellI(0)},
                   cells = one(cellI(3)), motion{cellI(4), cellF(0.6f)};
    const sFltObj2 bc{cellI(-30), cellI(20)};
    const sFltObj4 hs{cellI(-40), cellI(30), cellI(-20), cellI(0)};
    const sFltObj4 radial{cellI(5), cellI(3), cellI(6), cellI(0)};
    const sFltObj6 lv{cellI(10), cellI(100), cellI(200), cellI(30), cellI(240), cellI(0)};
    const SKernelCase cases[] = {
        {32, 8, Filters::sharpen, nullptr, 0},
        {32, 9, Filters::sharpenMore, nullptr, 0},
        {32, 20, Filters::grayscale, nullptr, 0},
        {33, 10, Filters2::sharpenCustom, &amount.data0, 2},
        {33, 21, Filters::posterize, &levels.data0, 2},
        {33, 22, Filters::noise, &noise.data0, 2},
        {33, 23, Filters::mosaic, &cells.data0, 2},
        {33, 2, Filters::motionBlur, &motion.data0, 2},
        {34, 3, Filters::radialBlur, &radial.data0, 4},
        {35, 16, Filters::levels, &lv.data0, 6},
        {33, 18, Filters::brightnessContrast, &bc.data0, 2},
        {34, 19, Filters::hueSaturation, &hs.data0, 4},
    };
    for (const SKernelCase& c : cases) {
        SCOPED_TRACE(int(c.code));
        std::vector<uint8_t> pkt = cellPacket(0, {});
        for (int32_t k = 0; k < c.cells; ++k)
            for (int b = 0; b < 4; ++b) pkt.push_back(uint8_t(uint32_t(c.rec[k].all) >> (8 * b)));
        expectReplayAsKernel(in, false, c.kernel, c.rec, 4 * c.cells, c.group, c.code, pkt);
    }
}

// The old motion blur, radial blur and mosaic take the player's protection
// value as their put: a stream older than 2.07 passes 0, so on a protected
// layer they put alpha too; a value that differs from the layer's is no
// reason to refuse the record.
TEST_F(OldFirstKernels, OldBlursAndMosaicPutByThePlayersProtection)
{
    const Grid in = pattern(12, 8);
    const sFltObj2 cells = one(cellI(3)), motion{cellI(4), cellF(0.6f)};
    const sFltObj4 radial{cellI(5), cellI(3), cellI(6), cellI(0)};
    const SKernelCase cases[] = {
        {33, 23, Filters::mosaic, &cells.data0, 2},
        {33, 2, Filters::motionBlur, &motion.data0, 2},
        {34, 3, Filters::radialBlur, &radial.data0, 4},
    };
    std::vector<uint8_t> sel(96, 0);
    for (size_t i = 20; i < 90; ++i) sel[i] = uint8_t(i * 3);
    for (const SKernelCase& c : cases)
        for (const bool layerProtected : {true, false}) {
            SCOPED_TRACE(std::to_string(c.code) + (layerProtected ? " protected layer" : " unprotected layer"));
            const bool player = !layerProtected;
            std::vector<uint8_t> pkt = cellPacket(0, {});
            for (int32_t k = 0; k < c.cells; ++k)
                for (int b = 0; b < 4; ++b) pkt.push_back(uint8_t(uint32_t(c.rec[k].all) >> (8 * b)));
            // The kernel on a layer protected as the player says.
            auto want = rig(12, 8, in, player);
            select(want, 12, 8, sel);
            ASSERT_TRUE(run(want, c.kernel, c.rec, 4 * c.cells));
            auto got = rig(12, 8, in, layerProtected);
            select(got, 12, 8, sel);
            std::string report;
            ASSERT_TRUE(flt4::playFilterPacket(*got.paper, got.flow.get(),
                                               {c.group, c.code, pkt.data(), uint32_t(pkt.size())}, player, false,
                                               &report))
                << report;
            EXPECT_EQ(layerOf(got), layerOf(want));
            EXPECT_TRUE(got.paper->getLayerData(0)->maskProtected == layerProtected) << "the layer's own flag stays";
            // The put differs by the protection: alpha kept or not.
            auto other = rig(12, 8, in, layerProtected);
            select(other, 12, 8, sel);
            ASSERT_TRUE(run(other, c.kernel, c.rec, 4 * c.cells));
            EXPECT_NE(layerOf(other), layerOf(want));
        }
}

// The old kernels that can leave whole blocks of one colour hand those
// blocks back after a replay. A picture with a one-step ripple becomes flat
// under both; the kernel run alone leaves the flat blocks committed.
TEST_F(OldFirstKernels, UniformBlocksAreReleasedAfterTheOldKernelsReplay)
{
    Grid ripple;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ripple.push_back(0xFF406080u + uint32_t(x & 1));
    const sFltObj2 levels = one(cellI(5)), cells = one(cellI(4));
    struct SCase {
        uint8_t code;
        fptrFilter4 kernel;
        const sFltObj2* rec;
    };
    const SCase cases[] = {{21, Filters::posterize, &levels}, {23, Filters::mosaic, &cells}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(int(c.code));
        auto plain = rig(64, 64, ripple);
        ASSERT_TRUE(run(plain, c.kernel, c.rec, 8));
        EXPECT_GT(plain.paper->getLayerData(0)->imageTC->shrinkMemory(), 0);  // flat blocks left committed
        auto r = rig(64, 64, ripple);
        std::vector<uint8_t> pkt = cellPacket(0, {});
        for (int b = 0; b < 4; ++b) pkt.push_back(uint8_t(uint32_t(c.rec->data0.all) >> (8 * b)));
        for (int b = 0; b < 4; ++b) pkt.push_back(0);
        std::string report;
        ASSERT_TRUE(flt4::playFilterPacket(*r.paper, r.flow.get(), {33, c.code, pkt.data(), uint32_t(pkt.size())},
                                           false, false, &report))
            << report;
        EXPECT_EQ(layerOf(r), layerOf(plain));
        EXPECT_EQ(r.paper->getLayerData(0)->imageTC->shrinkMemory(), 0);
    }
}
