// The per-pixel colour kernels, levels and hue/saturation: their worked values.
#include <gtest/gtest.h>

#include "filter_fixture.h"

using namespace filtertest;

namespace {

// One row of every grey 0..255, opaque.
Grid greys()
{
    Grid g;
    // Multiplying by 0x010101 copies the grey byte into blue, green and red, so entry i holds grey
    // i and an output at index i shows where input grey i went.
    for (uint32_t i = 0; i < 256; ++i) g.push_back(0xFF000000u | i * 0x010101u);
    return g;
}

// Only the low (blue) byte is read; the inputs are neutral greys, and the expected values here
// treat it as the result for the whole pixel.
uint32_t greyAt(const Grid& g, int i) { return g[size_t(i)] & 0xFF; }

// Brightness in data0, contrast in data1, the linear flag in data2's low byte; value
// initialisation leaves every other field zero.
sFltObj4 bc(int b, int c, bool linear)
{
    sFltObj4 r{};
    r.data0.all = b;
    r.data1.all = c;
    r.data2.b0 = linear;
    return r;
}

}  // namespace

class ColorKernels : public FilterTest {
protected:
    // A refused run fails the test through EXPECT_TRUE but still returns the layer, so later
    // checks report what the layer holds.
    Grid apply(fptrFilter4 fn, const void* rec, int32_t len, const Grid& in, int32_t w, int32_t h)
    {
        auto r = rig(w, h, in);
        EXPECT_TRUE(run(r, fn, rec, len));
        return layerOf(r);
    }
    // Runs the kernel on the 256 x 1 row of greys, one pixel per grey level.
    Grid onGreys(fptrFilter4 fn, const void* rec, int32_t len) { return apply(fn, rec, len, greys(), 256, 1); }
};

TEST_F(ColorKernels, BrightnessContrastLinear)
{
    // Brightness 10 in linear mode adds 20 to each grey, clamped at 255: grey 100 gives 120, and
    // every grey from 235 up gives 255.
    auto rec = bc(10, 0, true);
    Grid g = onGreys(Filters4::brightnessContrast, &rec, 16);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(greyAt(g, i), uint32_t(std::min(i + 20, 255))) << i;
    // Contrast -100 flattens every grey to 127, and brightness then lifts them all to 137.
    rec = bc(10, -100, true);
    g = onGreys(Filters4::brightnessContrast, &rec, 16);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(greyAt(g, i), 137u) << "flat 127 + b at " << i;
    // Contrast 100 turns the ramp into a step at 117 (127 - b): greys below go to 0, greys above
    // go to 255, and 117 itself lands on 127 + b = 137.
    rec = bc(10, 100, true);
    g = onGreys(Filters4::brightnessContrast, &rec, 16);
    EXPECT_EQ(greyAt(g, 116), 0u);
    EXPECT_EQ(greyAt(g, 117), 137u) << "127 - b becomes 127 + b";
    EXPECT_EQ(greyAt(g, 118), 255u);
}

TEST_F(ColorKernels, NeutralCurvesLeaveThePictureAlone)
{
    const Grid in = pattern(16, 8);
    auto rec = bc(0, 0, false);
    EXPECT_EQ(apply(Filters4::brightnessContrast, &rec, 16, in, 16, 8), in);
    sFltObj4 gam{};
    gam.data0._float = gam.data1._float = gam.data2._float = 1.0f;
    EXPECT_EQ(apply(Filters4::colorBalance, &gam, 16, in, 16, 8), in);
    sFltObj6 lv{};
    uint8_t* b = reinterpret_cast<uint8_t*>(&lv);
    // Levels record bytes: 0..3 input low, 4..7 middle in hundredths (100 is 1.00), 8..11 input
    // high, 12..15 output low, 16..19 output high, and byte 20 the linear flag; index k = 0 is the
    // master and k = 1 red.
    for (int k = 0; k < 4; ++k) b[4 + k] = 100, b[8 + k] = 255, b[16 + k] = 255;
    for (uint8_t linear : {1, 0}) {
        b[20] = linear;
        EXPECT_EQ(apply(Filters4::levels, &lv, 24, in, 16, 8), in) << "linear " << int(linear);
    }
    sFltObj4 hs{};
    EXPECT_EQ(apply(Filters4::hueSaturation, &hs, 16, in, 16, 8), in);
}

TEST_F(ColorKernels, PosterizeThresholdNegativeSolarizeGrayscale)
{
    sFltObj2 n{};
    n.data0.all = 4;
    // Four levels: grey i maps to (i / 64) * 85, so 100 gives 85 and 200 gives 255.
    Grid g = onGreys(Filters4::posterize, &n, 8);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(greyAt(g, i), uint32_t(i / 64 * 85)) << i;
    // Two or fewer levels, zero and negative counts included, all give the same two-level split
    // between 127 and 128.
    for (int lv : {2, 1, 0, -7}) {
        n.data0.all = lv;
        g = onGreys(Filters4::posterize, &n, 8);
        EXPECT_EQ(greyAt(g, 127), 0u) << lv;
        EXPECT_EQ(greyAt(g, 128), 255u) << lv;
    }
    sFltObj2 t{};
    t.data0.b0 = 128;
    g = onGreys(Filters4::threshold, &t, 8);
    EXPECT_EQ(greyAt(g, 127), 0u);
    EXPECT_EQ(greyAt(g, 128), 255u);
    t.data0.b1 = 1;
    EXPECT_EQ(onGreys(Filters4::threshold, &t, 8), g) << "byte 1 picks the loop, not the picture";
    // Thresholds 0 and 1 must give identical pictures.
    t.data0.b0 = 0;
    const Grid t0 = onGreys(Filters4::threshold, &t, 8);
    t.data0.b0 = 1;
    EXPECT_EQ(onGreys(Filters4::threshold, &t, 8), t0);

    const Grid in = pattern(8, 4);
    auto r = rig(8, 4, in);
    ASSERT_TRUE(run(r, Filters4::negative, nullptr, 0));
    // Negating twice must restore every pixel exactly, alpha included.
    ASSERT_TRUE(run(r, Filters4::negative, nullptr, 0));
    EXPECT_EQ(layerOf(r), in);

    // Solarization folds the ramp at the middle: both ends map to 0, and 127 and 128 both map to
    // 127.
    g = onGreys(Filters4::solarization, nullptr, 0);
    EXPECT_EQ(greyAt(g, 0), 0u);
    EXPECT_EQ(greyAt(g, 255), 0u);
    EXPECT_EQ(greyAt(g, 127), 127u);
    EXPECT_EQ(greyAt(g, 128), 127u);

    // Pure red at half alpha: the grey is 76 in each channel, and alpha 0x80 stays.
    g = apply(Filters4::grayscale, nullptr, 0, {0x80FF0000u}, 1, 1);
    EXPECT_EQ(g[0], 0x804C4C4Cu) << "luma of red 76, alpha kept";
}

TEST_F(ColorKernels, LuminanceToAlpha)
{
    sFltObj2 rec{};
    rec.data0.all = 0x00FF0000;  // red, its alpha not read
    Grid g = apply(Filters4::lumaToAlpha, &rec, 8, {0xFFFFFFFFu, 0xFF000000u, 0x80000000u}, 3, 1);
    EXPECT_EQ(g[0] >> 24, 0u) << "white becomes transparent";
    EXPECT_EQ(g[1], 0xFFFF0000u) << "black keeps its alpha and takes the colour";
    EXPECT_EQ(g[2], 0x80FF0000u);
    // The fourth rig argument protects the layer's alpha, and then this kernel changes no pixel.
    auto p = rig(2, 1, {0xFFFFFFFFu, 0xFF000000u}, true);
    ASSERT_TRUE(run(p, Filters4::lumaToAlpha, &rec, 8));
    EXPECT_EQ(layerOf(p), (Grid{0xFFFFFFFFu, 0xFF000000u})) << "protected: nothing changes";
}

TEST_F(ColorKernels, LevelsWorkedValues)
{
    sFltObj6 lv{};
    uint8_t* b = reinterpret_cast<uint8_t*>(&lv);
    for (int k = 0; k < 4; ++k) b[4 + k] = 100, b[8 + k] = 255, b[16 + k] = 255;
    b[20] = 1;
    // The input range 64 .. 191 is stretched to 0 .. 255 linearly; greys outside it clamp to the
    // ends.
    b[0] = 64, b[8] = 191;  // master input 64 .. 191
    Grid g = onGreys(Filters4::levels, &lv, 24);
    EXPECT_EQ(greyAt(g, 30), 0u);
    EXPECT_EQ(greyAt(g, 64), 0u);
    EXPECT_EQ(greyAt(g, 191), 255u);
    EXPECT_EQ(greyAt(g, 220), 255u);
    b[0] = 0, b[8] = 255;
    b[13] = 255, b[17] = 0;  // red output 255 .. 0
    // Red 0x20 on the inverted red output becomes 255 - 32 = 0xDF; green and blue pass through the
    // identity master.
    g = apply(Filters4::levels, &lv, 24, {0xFF204060u}, 1, 1);
    EXPECT_EQ(g[0], 0xFFDF4060u) << "red inverted alone";
    b[13] = 0, b[17] = 255;
    b[4] = 50;  // middle 0.50, linear: position 0.25 becomes the middle
    g = onGreys(Filters4::levels, &lv, 24);
    // Grey 64 is position 0.25 of the range; a middle of 0.50 maps that position to the middle,
    // 128.
    EXPECT_EQ(greyAt(g, 64), 128u);
    b[20] = 0;  // curve: t to the power 0.5
    g = onGreys(Filters4::levels, &lv, 24);
    // In curve mode the same middle gives 0.25 to the power 0.5 = 0.5, again 128.
    EXPECT_EQ(greyAt(g, 64), 128u);
    // Equal input ends make a step rather than divide by zero.
    b[4] = 100, b[0] = 255, b[8] = 255;
    g = onGreys(Filters4::levels, &lv, 24);
    EXPECT_EQ(greyAt(g, 254), 0u);
    EXPECT_EQ(greyAt(g, 255), 255u);
    // Levels work in 16.16 fixed point: byte 255 and gamma 100 both stand for 1.0, which is 65536.
    EXPECT_EQ(Filters4::byteToFix(255), 65536);
    EXPECT_EQ(Filters4::gammaToFix(100), 65536);
    EXPECT_EQ(Filters4::fixToByte(65536), 255);
}

TEST_F(ColorKernels, HueSaturationWorkedValues)
{
    sFltObj4 hs{};
    hs.data0.all = 180;
    hs.data3.b1 = 1;  // linear
    // A hue shift of 180 degrees turns pure red into cyan.
    EXPECT_EQ(apply(Filters4::hueSaturation, &hs, 16, {0xFFFF0000u}, 1, 1)[0], 0xFF00FFFFu);
    hs = sFltObj4{};
    hs.data1.all = -100;
    hs.data3.b1 = 1;
    EXPECT_EQ(apply(Filters4::hueSaturation, &hs, 16, {0x80FF4000u}, 1, 1)[0], 0x807F7F7Fu)
        << "the HLS lightness grey (255 + 0) / 2, alpha kept";
    hs = sFltObj4{};
    hs.data2.all = 100;
    hs.data3.b1 = 1;
    // Lightness +100 gives white and -100 black, whatever the colour.
    EXPECT_EQ(apply(Filters4::hueSaturation, &hs, 16, {0xFF123456u}, 1, 1)[0], 0xFFFFFFFFu);
    hs.data2.all = -100;
    EXPECT_EQ(apply(Filters4::hueSaturation, &hs, 16, {0xFF123456u}, 1, 1)[0], 0xFF000000u);
    hs = sFltObj4{};
    hs.data1.all = 100;
    hs.data3.b0 = 1;  // monotone red of its own lightness
    const uint32_t red = apply(Filters4::hueSaturation, &hs, 16, {0xFF808080u}, 1, 1)[0];
    EXPECT_EQ(red & 0xFFFF, 0u);
    EXPECT_GT((red >> 16) & 0xFF, 0x80u);
}

TEST_F(ColorKernels, GradientMapByLuminance)
{
    sFltObjGradientMap g;
    // Default gradient-map fields, with the palette group as the colour source; the record is 14
    // bytes.
    fltObj::initFltObjGradientMap(g);
    g.crsg = &filterPalette.group;
    Grid out = apply(Filters4::gradientMap, &g, 14, {0xFF000000u, 0xFFFFFFFFu}, 2, 1);
    // Entry i samples the 510-pixel gradient at 2i + 1: next to its ends.
    EXPECT_GE((out[0] >> 16) & 0xFF, 0xFEu) << "dark takes the start";
    EXPECT_LE(out[0] & 0xFF, 1u);
    EXPECT_LE((out[1] >> 16) & 0xFF, 1u) << "light takes the end";
    EXPECT_GE(out[1] & 0xFF, 0xFEu);
    EXPECT_EQ(out[0] >> 24, 255u) << "protect keeps alpha";
    g.reverse = true;
    out = apply(Filters4::gradientMap, &g, 14, {0xFF000000u}, 1, 1);
    EXPECT_GE(out[0] & 0xFF, 0xFEu) << "reversed: black takes the end";
    g.reverse = false;
    g.protect = false;
    out = apply(Filters4::gradientMap, &g, 14, {0x00000000u}, 1, 1);
    // With protect off, the transparent pixel takes alpha 254 from the first table entry.
    EXPECT_EQ(out[0] >> 24, 254u) << "transparent takes the alpha of the first entry (255 fading to 128)";
    g.crsg = nullptr;
    auto r = rig(1, 1, {0xFF000000u});
    EXPECT_FALSE(run(r, Filters4::gradientMap, &g, 14)) << "no colours: refused";
}

TEST_F(ColorKernels, WeightZeroLeavesThePixelAndFullWeightWritesTheTable)
{
    auto r = rig(2, 1, {0xFF102030u, 0xFF102030u});
    select(r, 2, 1, {0, 255});
    ASSERT_TRUE(run(r, Filters4::negative, nullptr, 0));
    // Weight 0 leaves the first pixel; full weight writes the negative, 0x10 to 0xEF, 0x20 to 0xDF
    // and 0x30 to 0xCF, alpha kept.
    EXPECT_EQ(layerOf(r), (Grid{0xFF102030u, 0xFFEFDFCFu}));
}

// The curve lightness table: Single quotients raised to a Single exponent in
// extended precision. Taken in single precision, nearly every lightness gives
// entries one unit of 16.16 off, and the hue/saturation replay drifts.
TEST(LightTableCurve, PowersAreTakenInExtendedPrecision)
{
    using ld = long double;
    for (int32_t light = -100; light <= 100; ++light) {
        SCOPED_TRACE(light);
        // f is 1 - |light| * 0.007 rounded to Single and fi its reciprocal: light 100 gives f =
        // 0.3 and fi about 3.33.
        const float f = float(1.0L - ld(std::abs(light)) * 0.007L), fi = float(1.0L / f);
        int32_t want[256] = {};
        // s1 + s2 = 255, so the lower part fills entries 0 .. s1 and the upper part s1 + 1 .. 255;
        // light 0 gives s1 = 128 and s2 = 127.
        const int32_t s1 = 128 - light, s2 = light + 127;
        // Each quotient is rounded to Single before the long double power, and the result is
        // scaled to 0 .. 128 in 16.16; i = s1 gives exactly 128 * 65536.
        for (int32_t i = 0; i <= s1; ++i) want[i] = int32_t(std::pow(ld(float(ld(i) / s1)), ld(fi)) * 128 * 65536);
        for (int32_t j = 1; j <= s2; ++j)
            want[s1 + j] = int32_t((std::pow(ld(float(ld(j) / s2)), ld(f)) * 127 + 128) * 65536);
        int32_t got[256];
        Filters4::makeLightTableCurve(got, light);
        // ASSERT_EQ stops at the first wrong entry for this lightness, and the trace names the
        // lightness.
        for (int k = 0; k < 256; ++k) ASSERT_EQ(got[k], want[k]) << "entry " << k;
    }
}
