// Colour records, blend callbacks and colour-model conversions of the drawing layer.
#include <cmath>

#include <gtest/gtest.h>

#include "raster/appearance_math.h"

using namespace Appearance;

namespace {

// Hues are angles in radians, with a third of a turn (2π/3) between the primaries.
constexpr float kPi = 3.14159265358979323846f;

TEST(AppearanceColour, PackingAndProducts)
{
    // color32 puts its first argument in the low byte and alpha in the top byte.
    EXPECT_EQ(color32(1, 2, 3, 4), 0x04030201u);
    // The alpha is dropped and the three channel bytes are reversed.
    EXPECT_EQ(color32AsTColor(color32(1, 2, 3, 4)), 0x010203u);
    // The low and high channel bytes of 0x00332211 swap places, and alpha 0x80 goes on top.
    EXPECT_EQ(colorRefToColor32(0x00332211u, 0x80), 0x80112233u);
    // The arguments are left, top, width and height, so Right = 1 + 3 = 4 and bottom = 2 + 4 = 6.
    const TRectSingle r = boundsSingle(1, 2, 3, 4);
    EXPECT_EQ(r.Right, 4.0f);
    EXPECT_EQ(r.BottomRight.y, 6.0f);

    struct Case {
        uint8_t a, b, want;
    };
    // The product is a × b / 255, so 128 × 128 / 255 = 64.25 gives 64.
    const Case products[] = {{255, 255, 255}, {128, 255, 128}, {0, 200, 0}, {255, 0, 0}, {128, 128, 64}};
    for (const Case& c : products) EXPECT_EQ(mulDiv255(c.a, c.b), c.want) << int(c.a) << " x " << int(c.b);
    // Multiply moves the background towards the product.
    EXPECT_EQ(blendMultiply(200, 128, 1.0f), mulDiv255(200, 128));
    // A weight of 0 keeps the background byte.
    EXPECT_EQ(blendMultiply(200, 128, 0.0f), 200);
    // Halfway between 0x00 and 0xFF comes out as 0x7F in every byte.
    EXPECT_EQ(mixColor32(0x00000000u, 0xFFFFFFFFu, 0.5f), 0x7F7F7F7Fu);
    EXPECT_EQ(mixColor32(0x10203040u, 0xFFFFFFFFu, 0.0f), 0x10203040u);
    EXPECT_EQ(mixColor32(0x10203040u, 0xFFFFFFFFu, 1.0f), 0xFFFFFFFFu);
}

TEST(AppearanceColour, HueStepsWrapAfterTruncation)
{
    struct Case {
        float h;
        int32_t want;
    };
    // hueStep maps a turn to 1536 steps, 256 per sextant. The angle × 1536 / 2π is truncated
    // toward zero and then wrapped into 0..1535. For example, 7π + 0.01 gives 5378.44, which
    // truncates to 5378, and 5378 - 3 × 1536 = 770.
    const Case cases[] = {
        {0.0f, 0},
        {-0.001f, 0},             // truncated toward zero before the wrap
        {-0.01f, 1534},           // -2.44 -> -2 -> 1534
        {2 * kPi / 3, 512},       // green exactly
        {-2 * kPi / 3, 1024},     // blue
        {2 * kPi, 0},             // one turn
        {7 * kPi + 0.01f, 770},   // three and a half turns
        {-5 * kPi - 0.01f, 766},  // negative turns
        {1e30f, 0},               // beyond any turn count: saturated, still a step
    };
    for (const Case& c : cases) {
        const int32_t s = hueStep(c.h);
        // At 1e30 the turn count saturates, so only the range is checked.
        if (c.h == 1e30f)
            EXPECT_TRUE(s >= 0 && s < 1536);
        else
            EXPECT_EQ(s, c.want) << c.h;
    }
}

TEST(AppearanceColour, HsvAndHslToBytes)
{
    struct Case {
        bool hsv;
        float h, s, v;
        uint8_t r, g, b;
    };
    // Saturation and value are clamped to 0..1. Channel bytes round, so 0.5 × 255 gives 128. In
    // HSL, lightness 1 gives white and 0.25 gives half red.
    const Case cases[] = {
        {true, 0, 1, 1, 255, 0, 0},
        {true, 2 * kPi / 3, 1, 1, 0, 255, 0},
        {true, -2 * kPi / 3, 1, 1, 0, 0, 255},
        {true, kPi / 3, 1, 1, 255, 255, 0},               // step 256
        {true, kPi, 1, 1, 0, 255, 255},                   // step 768
        {true, -kPi / 3, 1, 1, 255, 0, 255},              // step 1280
        {true, 0, 0, 0.5f, 128, 128, 128},                // grey
        {true, 0, 2, 2, 255, 0, 0},                       // clamped
        {true, 0, 1, 0.5f, 128, 0, 0},
        {false, 0, 1, 0.5f, 255, 0, 0},
        {false, 2 * kPi / 3, 1, 0.5f, 0, 255, 0},
        {false, -2 * kPi / 3, 1, 0.5f, 0, 0, 255},
        {false, 1.234f, 0, 0.5f, 128, 128, 128},  // any hue without saturation
        {false, 0, 1, 1, 255, 255, 255},
        {false, 0, 1, 0.25f, 128, 0, 0},
    };
    for (const Case& c : cases) {
        uint8_t r, g, b;
        if (c.hsv)
            hsvToRGB(r, g, b, c.h, c.s, c.v);
        else
            hslToRGB(r, g, b, c.h, c.s, c.v);
        EXPECT_EQ(int(r), int(c.r)) << c.hsv << " " << c.h << " " << c.s << " " << c.v;
        EXPECT_EQ(int(g), int(c.g)) << c.hsv << " " << c.h << " " << c.s << " " << c.v;
        EXPECT_EQ(int(b), int(c.b)) << c.hsv << " " << c.h << " " << c.s << " " << c.v;
    }
    // One channel moves through its sextant in 255 steps.
    uint8_t r, g, b;
    // Half a sextant is step 128. The factor keeps the truncated step at 128 instead of 127, and
    // green reaches 128 of 255.
    hsvToRGB(r, g, b, kPi / 6 * 1.0001f, 1, 1);  // step 128
    EXPECT_EQ(int(r), 255);
    EXPECT_EQ(int(g), 128);
    EXPECT_EQ(int(b), 0);
}

TEST(AppearanceColour, ToHsvAndHslAndBack)
{
    struct Case {
        float r, g, b, h, s, v;
    };
    // rgbToHSV gives v = max and s = (max - min) / max. For (0.5, 0.25, 0), (g - b) / (max - min)
    // = 0.5 sextant, which is π/6.
    const Case hsv[] = {
        {1, 0, 0, 0, 1, 1},
        {0, 1, 0, 2 * kPi / 3, 1, 1},
        {0, 0, 1, -2 * kPi / 3, 1, 1},
        {1, 0, 1, -kPi / 3, 1, 1},  // a tie with red takes red's branch
        {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
        {0.5f, 0.25f, 0, kPi / 6, 1, 0.5f},
    };
    for (const Case& c : hsv) {
        float h, s, v;
        rgbToHSV(h, s, v, c.r, c.g, c.b);
        EXPECT_NEAR(h, c.h, 1e-6) << c.r << " " << c.g << " " << c.b;
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(v, c.v);
    }
    // Lightness is (max + min) / 2. Saturation is 0 whenever max equals min. For (0.75, 1, 0.75),
    // l = 0.875 and s = 0.25 / (2 - 1.75) = 1.
    const Case hsl[] = {
        {1, 1, 1, 0, 0, 1},  // no division
        {0, 0, 0, 0, 0, 0},
        {1, 0, 0, 0, 1, 0.5f},
        {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
        {0.75f, 1, 0.75f, 2 * kPi / 3, 1, 0.875f},
    };
    for (const Case& c : hsl) {
        float h, s, l;
        rgbToHSL(h, s, l, c.r, c.g, c.b);
        EXPECT_NEAR(h, c.h, 1e-6) << c.r << " " << c.g << " " << c.b;
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(l, c.v);
    }
    // The float forms give the pure colours exactly and round-trip a mixed one.
    float r, g, b;
    hsvToRGBSingle(r, g, b, 2 * kPi / 3, 1, 1);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(g, 1.0f);
    EXPECT_EQ(b, 0.0f);
    hslToRGBSingle(r, g, b, -2 * kPi / 3, 1, 0.5f);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 1.0f);
    float h, s, v;
    // Going there and back keeps each channel within 0.005.
    rgbToHSV(h, s, v, 0.8f, 0.4f, 0.2f);
    hsvToRGBSingle(r, g, b, h, s, v);
    EXPECT_NEAR(r, 0.8f, 0.005f);
    EXPECT_NEAR(g, 0.4f, 0.005f);
    EXPECT_NEAR(b, 0.2f, 0.005f);
    rgbToHSL(h, s, v, 0.8f, 0.4f, 0.2f);
    hslToRGBSingle(r, g, b, h, s, v);
    EXPECT_NEAR(r, 0.8f, 0.005f);
    EXPECT_NEAR(g, 0.4f, 0.005f);
    EXPECT_NEAR(b, 0.2f, 0.005f);
}

TEST(AppearanceColour, HslChannelLevels)
{
    // m1 the high level, m2 the low: rising, high, falling, low, wrapped.
    struct Case {
        int32_t step;
        uint8_t want;
    };
    // Steps 0..255 rise from the low level to the high one, 256..767 stay high, 768..1023 fall,
    // and 1024..1535 stay low. Values outside wrap by 1536, so -1408 acts as 128 and 1792 acts as
    // 256.
    const Case cases[] = {{0, 0}, {128, 128}, {256, 255}, {767, 255}, {896, 128}, {1024, 0}, {1535, 0},
                          {-1536 + 128, 128}, {1536 + 256, 255}};
    for (const Case& c : cases) EXPECT_EQ(hueToByte(c.step, 1.0f, 0.0f), c.want) << c.step;
    // A level above 1 clamps to 255, or to 1.0 in the float form. At step 1100 the low level -1
    // clamps to 0.
    EXPECT_EQ(hueToByte(300, 2.0f, 0.0f), 255);  // clamped
    EXPECT_EQ(hueToSingle(300, 2.0f, 0.0f), 1.0f);
    EXPECT_EQ(hueToSingle(1100, 1.0f, -1.0f), 0.0f);
}

}  // namespace
