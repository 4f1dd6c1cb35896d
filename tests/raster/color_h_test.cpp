/*
 * Checks the colour helpers: channel-order swaps on words, structs and byte triples, 24- and
 * 32-bit row conversion, luma and squared distance, RGB to HLS and back in a quick and an exact
 * scaling, and HSV and CMYK to RGB. Hue, lightness and saturation are 16.16 fixed point, with hue
 * in degrees and a full channel at 255 << 16. The last test checks both HLS forms against a plain
 * reference built on exUtils::fixDiv, over every colour whose red is largest.
 */
#include "raster/color_h.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "raster/ex_utils.h"

using namespace colorH;

namespace {

using RGB = std::array<uint8_t, 3>;
using HLS = std::array<int32_t, 3>;

// Fields are set by name, so the argument order B, G, R, A holds whatever the struct layout.
sBGRA px(uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    sBGRA p;
    p.B = b, p.G = g, p.R = r, p.A = a;
    return p;
}

HLS toHls(RGB c, bool exact)
{
    // Outputs start at -1 (and the RGB results at 7), so any slot left unwritten shows in the
    // comparison.
    HLS h{-1, -1, -1};
    (exact ? rgbToHlsExact : rgbToHls)(c.data(), h.data());
    return h;
}

RGB toRgb(HLS h, bool exact)
{
    RGB c{7, 7, 7};
    (exact ? hlsToRgbExact : hlsToRgb)(h.data(), c.data());
    return c;
}

RGB hsv(int32_t h, int32_t s, int32_t v)
{
    const int32_t in[3] = {h, s, v};
    RGB c{7, 7, 7};
    hsvToRgb(in, c.data());
    return c;
}

RGB cmyk(int32_t c, int32_t m, int32_t y, int32_t k)
{
    const int32_t in[4] = {c, m, y, k};
    RGB out{7, 7, 7};
    cmykToRgb(in, out.data());
    return out;
}

}  // namespace

TEST(ColorHOrder, SwapsRedAndBlue)
{
    EXPECT_EQ(rgbaToBgra(0x04030201u), 0x04010203u);  // bytes 1, 2, 3, 4 become 3, 2, 1, 4
    EXPECT_EQ(bgraToRgba(0x04010203u), 0x04030201u);
    uint32_t c = 0x80FF0010u;
    swapRBInPlace(c);
    EXPECT_EQ(c, 0x801000FFu);
    sRGBA platform;
    platform.R = 10, platform.G = 20, platform.B = 30, platform.A = 40;
    // The struct form keeps each named channel; only where the bytes sit changes, so R stays 10.
    const sBGRA p = rgbaToBgra(platform);
    EXPECT_EQ(p.R, 10);
    EXPECT_EQ(p.G, 20);
    EXPECT_EQ(p.B, 30);
    EXPECT_EQ(p.A, 40);

    uint8_t three[3] = {1, 2, 3};
    // The swap returns its destination, which may be the source itself; bytes 0 and 2 change
    // places.
    EXPECT_EQ(bgrToRgb(three, three), three);  // in place
    EXPECT_EQ(three[0], 3);
    EXPECT_EQ(three[2], 1);
    uint8_t out[3];
    rgbToBgr(three, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
}

TEST(ColorHOrder, RowsBetween24And32Bits)
{
    const uint8_t src24[6] = {1, 2, 3, 4, 5, 6};
    uint8_t dst32[8];
    std::memset(dst32, 0xEE, sizeof dst32);
    // Each 3-byte pixel fills the first three bytes of its 4-byte slot.
    bgr24ToBgra32Row(dst32, src24, 2);
    const uint8_t want32[8] = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};  // alpha bytes left alone
    EXPECT_EQ(std::memcmp(dst32, want32, 8), 0);

    const uint8_t src32[8] = {9, 8, 7, 255, 6, 5, 4, 0};
    uint8_t dst24[7];
    std::memset(dst24, 0xEE, sizeof dst24);
    // The reverse drops every fourth byte and writes exactly three bytes per pixel, so the seventh
    // stays 0xEE.
    bgra32ToBgr24Row(dst24, src32, 2);
    const uint8_t want24[7] = {9, 8, 7, 6, 5, 4, 0xEE};
    EXPECT_EQ(std::memcmp(dst24, want24, 7), 0);
}

TEST(ColorHMeasures, LumaAndDistance)
{
    const struct {
        uint8_t r, g, b;
        uint32_t luma;
    } cases[] = {{255, 255, 255, 255}, {0, 255, 0, 149}, {0, 0, 255, 29}, {255, 0, 0, 76}, {0, 0, 0, 0},
                 {128, 128, 128, 128}};
    for (const auto& c : cases) {
        EXPECT_EQ(getLuma(px(c.b, c.g, c.r, 0)), c.luma) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        // getLuma on a pixel and lumaOf on loose bytes agree for every case.
        EXPECT_EQ(lumaOf(c.r, c.g, c.b), c.luma);
    }
    EXPECT_EQ(colorDistance2(px(0, 0, 0, 0), px(255, 255, 255, 255)), 3 * 255 * 255);
    // The differences are 3 in blue and 4 in green: 9 + 16 = 25.
    EXPECT_EQ(colorDistance2(px(10, 20, 30, 0), px(13, 16, 30, 255)), 25);  // alpha ignored
}

TEST(ColorHHls, KnownValuesOfBothForms)
{
    struct Case {
        RGB rgb;
        HLS quick, exact;
        RGB quickBack, exactBack;
    };
    // Worked through the formulas with exact rational arithmetic. Both
    // scalings take 255 to 65536 (quick: (255 * 32897) >> 7 = 0x80007F >> 7),
    // so pure colours have l = 0x8000 and L = 0x8000 * 255 = 8355840 in both.
    const Case cases[] = {
        {{100, 100, 100}, {0, 100 << 16, 0}, {0, 100 << 16, 0}, {100, 100, 100}, {100, 100, 100}},
        {{255, 0, 0}, {0, 8355840, 255 << 16}, {0, 8355840, 255 << 16}, {255, 0, 0}, {255, 0, 0}},
        {{0, 255, 0}, {120 << 16, 8355840, 255 << 16}, {120 << 16, 8355840, 255 << 16}, {0, 255, 0}, {0, 255, 0}},
        {{0, 0, 255}, {240 << 16, 8355840, 255 << 16}, {240 << 16, 8355840, 255 << 16}, {0, 0, 255}, {0, 0, 255}},
        {{255, 0, 255}, {300 << 16, 8355840, 255 << 16}, {300 << 16, 8355840, 255 << 16}, {255, 0, 255}, {255, 0, 255}},
        {{200, 100, 50}, {1310700, 8191875, 10027110}, {1310700, 8191875, 10027110}, {199, 99, 49}, {199, 99, 49}},
        {{255, 200, 150}, {1872480, 13270965, 16711680}, {1872360, 13270965, 16711680}, {255, 199, 149}, {255, 199, 149}},
        {{10, 20, 250}, {15564780, 8519550, 16043325}, {15564780, 8519550, 16042815}, {9, 19, 250}, {9, 19, 250}},
    };
    // Both forms agree on the first cases and differ only in hue or saturation for 255,200,150 and
    // 10,20,250. Converting back can lose one unit on a channel: 200,100,50 returns 199,99,49.
    for (const Case& c : cases) {
        const HLS q = toHls(c.rgb, false), e = toHls(c.rgb, true);
        EXPECT_EQ(q, c.quick) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        EXPECT_EQ(e, c.exact) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        EXPECT_EQ(toRgb(q, false), c.quickBack);
        EXPECT_EQ(toRgb(e, true), c.exactBack);
    }
}

TEST(ColorHHls, PureColoursAndGreysRoundTrip)
{
    const RGB colours[] = {{0, 0, 0},     {255, 255, 255}, {1, 1, 1},     {254, 254, 254}, {255, 0, 0},
                           {0, 255, 0},   {0, 0, 255},     {255, 255, 0}, {0, 255, 255},   {255, 0, 255}};
    for (const RGB& c : colours)
        for (bool exact : {false, true}) {
            const HLS h = toHls(c, exact);
            EXPECT_GE(h[0], 0);
            EXPECT_LT(h[0], 360 << 16);
            // Greys and pure colours survive the round trip in both forms, and hue stays in [0,
            // 360 << 16).
            EXPECT_EQ(toRgb(h, exact), c) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]) << " exact " << exact;
        }
}

TEST(ColorHHls, HueIsWrappedAndGreyIgnoresIt)
{
    for (bool exact : {false, true}) {
        // With zero saturation the result is the lightness as a grey whatever the hue, even -1000
        // degrees. Hue is taken modulo 360: -120 and 960 act as 240, and 360 as 0, which is red.
        EXPECT_EQ(toRgb(HLS{123 << 16, 77 << 16, 0}, exact), (RGB{77, 77, 77}));
        EXPECT_EQ(toRgb(HLS{-1000 << 16, 200 << 16, 0}, exact), (RGB{200, 200, 200}));
        const HLS blue{240 << 16, 8355840, 255 << 16};
        EXPECT_EQ(toRgb(HLS{-120 << 16, blue[1], blue[2]}, exact), toRgb(blue, exact));
        EXPECT_EQ(toRgb(HLS{(240 + 720) << 16, blue[1], blue[2]}, exact), toRgb(blue, exact));
        EXPECT_EQ(toRgb(HLS{360 << 16, blue[1], blue[2]}, exact), (RGB{255, 0, 0}));
    }
}

TEST(ColorHHls, PixelFormsUseTheExactScalingAndKeepAlpha)
{
    const sBGRA p = px(150, 200, 255, 0x42);  // R 255, G 200, B 150
    HLS h{};
    bgraToHls(p, h.data());
    // The pixel form gives the exact values of the 255,200,150 case and writes only R, G and B
    // back.
    EXPECT_EQ(h, (HLS{1872360, 13270965, 16711680}));
    sBGRA q = px(1, 2, 3, 0x42);
    hlsToBgra(h.data(), q);
    EXPECT_EQ(q.A, 0x42);
    EXPECT_EQ(q.R, 255);
    EXPECT_EQ(q.G, 199);
    EXPECT_EQ(q.B, 149);

    bgraToHls(px(255, 0, 0, 0), h.data());
    EXPECT_EQ(h[0], 240 << 16);  // blue byte read as blue
}

TEST(ColorHModels, HsvTable)
{
    const int S = 255 << 16, V = 255 << 16;
    EXPECT_EQ(hsv(0, S, V), (RGB{255, 0, 0}));
    EXPECT_EQ(hsv(360 << 16, S, V), (RGB{255, 0, 0}));
    EXPECT_EQ(hsv(60 << 16, S, V), (RGB{255, 255, 0}));
    EXPECT_EQ(hsv(120 << 16, S, V), (RGB{0, 255, 0}));
    EXPECT_EQ(hsv(180 << 16, S, V), (RGB{0, 255, 255}));
    EXPECT_EQ(hsv(240 << 16, S, V), (RGB{0, 0, 255}));
    EXPECT_EQ(hsv(-60 << 16, S, V), (RGB{255, 0, 255}));
    EXPECT_EQ(hsv(10 << 16, S, V), (RGB{255, 42, 0}));   // rising edge: t = V * f * S
    EXPECT_EQ(hsv(130 << 16, S, V), (RGB{0, 255, 42}));
    EXPECT_EQ(hsv(350 << 16, S, V), (RGB{255, 0, 42}));  // falling edge: q
    EXPECT_EQ(hsv(0, S, 128 << 16), (RGB{128, 0, 0}));
    EXPECT_EQ(hsv(200 << 16, 0, 99 << 16), (RGB{99, 99, 99}));
    // Half saturation lowers the other channels to 255 * (1 - 128 / 255) = 127.
    EXPECT_EQ(hsv(0, 128 << 16, V), (RGB{255, 127, 127}));
}

TEST(ColorHModels, CmykTable)
{
    const int F = 255 << 16;
    EXPECT_EQ(cmyk(0, 0, 0, 0), (RGB{255, 255, 255}));
    EXPECT_EQ(cmyk(0, 0, 0, F), (RGB{0, 0, 0}));
    EXPECT_EQ(cmyk(F, 0, 0, 0), (RGB{0, 255, 255}));
    EXPECT_EQ(cmyk(0, F, F, 0), (RGB{255, 0, 0}));
    // Black at 0x7F8000, that is 127.5 << 16, halves white to 128.
    EXPECT_EQ(cmyk(0, 0, 0, 0x7F8000), (RGB{128, 128, 128}));
    // Out-of-range components are limited, not wrapped.
    EXPECT_EQ(cmyk(-5 << 16, 300 << 16, INT32_MIN, INT32_MAX), (RGB{0, 0, 0}));
    // K of -7 is limited to 0, C to 0, M to full and Y to 0, leaving 255, 0, 255.
    EXPECT_EQ(cmyk(-5 << 16, 300 << 16, INT32_MIN, -7), (RGB{255, 0, 255}));
}

namespace {

// The conversion as first written, on the long-double fixDiv.
template <int32_t (*scale)(int32_t)> void rgbToHlsPlain(const uint8_t* rgb, int32_t* hls)
{
    // Reference form: bytes are scaled to 16.16, where a full channel is 0x10000, and every
    // division goes through exUtils::fixDiv.
    const int32_t r = rgb[0], g = rgb[1], b = rgb[2];
    const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
    // Greys get hue and saturation 0 and lightness as the byte in 16.16.
    if (mx == mn) {
        hls[0] = 0, hls[1] = mx << 16, hls[2] = 0;
        return;
    }
    const int32_t M = scale(mx), m = scale(mn), sum = M + m, diff = M - m, l = sum / 2;
    // 0x8000 is one half; above it saturation divides by 2 - (M + m), written 0x20000 - sum.
    const int32_t s = l <= 0x8000 ? exUtils::fixDiv(diff, sum) : exUtils::fixDiv(diff, 0x20000 - sum);
    int32_t h;
    if (r == mx)
        h = exUtils::fixDiv(scale(g) - scale(b), diff);
    else if (g == mx)
        h = exUtils::fixDiv(scale(b) - scale(r), diff) + 0x20000;
    else
        h = exUtils::fixDiv(scale(r) - scale(g), diff) + 0x40000;
    // The sector offsets 0x20000 and 0x40000 are 2 and 4, so the multiply by 60 turns them into
    // 120 and 240 degrees; 0x1680000 is 360 << 16 and brings negative hues into range.
    h *= 60;
    if (h < 0) h += 0x1680000;
    // Multiplying by 255 brings lightness and saturation back to byte units times 65536.
    hls[0] = h, hls[1] = l * 255, hls[2] = s * 255;
}

int32_t quickBytePlain(int32_t v) { return (v * 32897) >> 7; }
// The exact scaling: v * 65536 / 255, truncated.
int32_t exactBytePlain(int32_t v) { return (v << 16) / 255; }

}  // namespace

// Colours whose red is largest give every quotient the other orders give
// (the same operands, channels renamed), so they cover all colours.
TEST(ColorH, HlsMatchesTheLongDoubleDivision)
{
    for (int32_t r = 0; r < 256; ++r)
        for (int32_t g = 0; g <= r; ++g)
            for (int32_t b = 0; b <= r; ++b) {
                const uint8_t rgb[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
                int32_t got[3], want[3];
                colorH::rgbToHlsExact(rgb, got);
                rgbToHlsPlain<exactBytePlain>(rgb, want);
                // ASSERT stops at the first mismatch, so a fault reports one colour instead of
                // thousands.
                ASSERT_TRUE(std::equal(got, got + 3, want)) << r << ' ' << g << ' ' << b;
                colorH::rgbToHls(rgb, got);
                rgbToHlsPlain<quickBytePlain>(rgb, want);
                ASSERT_TRUE(std::equal(got, got + 3, want)) << "quick " << r << ' ' << g << ' ' << b;
            }
    // These colours, whose red is not largest, check the exact form directly on the other channel
    // orders.
    for (const RGB c : {RGB{3, 200, 90}, RGB{17, 17, 250}, RGB{128, 255, 0}, RGB{60, 61, 62}}) {
        int32_t got[3], want[3];
        colorH::rgbToHlsExact(c.data(), got);
        rgbToHlsPlain<exactBytePlain>(c.data(), want);
        EXPECT_TRUE(std::equal(got, got + 3, want)) << int(c[0]) << ' ' << int(c[1]) << ' ' << int(c[2]);
    }
}
