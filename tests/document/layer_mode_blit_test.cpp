// The blits of the blend-mode module: older blits, neutral fills, part blits
// through a layer's mode and the flat-image mix.
#include <vector>

#include <gtest/gtest.h>

#include "brush/ex_paint2.h"
#include "document/layer_data.h"
#include "document/layer_mode.h"
#include "raster/paper_pixel.h"

namespace {

// Builds an sBox from origin and size so that each call reads as box(x, y, w, h).
sBox box(int x, int y, int w, int h) { return sBox{{{x, y, w, h}}}; }

// A 16 x 4 image of varied colours and alphas.
TMTC pattern(uint32_t salt)
{
    // Each pixel gets the next value of a linear congruential step seeded from salt. A given salt
    // always yields the same colours and alphas, so expected and actual runs start from equal
    // data.
    TMTC img(16, 4);
    uint32_t v = 0x9E3779B9u ^ salt;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) {
            v = v * 1664525u + 1013904223u;
            img.seekBGRA(x, y)->all = v;
        }
    return img;
}

// Flattens the image row by row so that two images compare as vectors.
std::vector<uint32_t> pixels(const TMTC& img)
{
    std::vector<uint32_t> v;
    for (int y = 0; y < img.m_dwHeight; ++y)
        for (int x = 0; x < img.m_dwWidth; ++x) v.push_back(img.getColor(x, y));
    return v;
}

TEST(LayerModeBlit, OldBlitPairsByMode)
{
    struct Case {
        int mode;
        fptrPixelPut4core pixel;
    };
    const Case cases[] = {
        {LM_MUL, stdPaint::putMultiply}, {LM_ADD, stdPaint::putAdd},         {LM_SUB, stdPaint::putSubtract},
        {LM_STD, Paper::pixelPutColor},  {LM_SCR, Paper::pixelPutColor},     {LM_PINLIGHT, Paper::pixelPutColor},
        {128 + LM_ADD, stdPaint::putAdd}, {127, Paper::pixelPutColor},
    };
    // Modes other than multiply, add and subtract fall back to the plain colour put. The 128 bit
    // is ignored, so 128 + LM_ADD still gives the add pair.
    for (const Case& c : cases) EXPECT_EQ(getOldBltProcs(c.mode).fnPixel, c.pixel) << c.mode;

    // Each pair gives the bytes of the old paint level's part blit of its mode.
    struct Part {
        int mode;
        exPaint2::fptrBltPart blt;
    };
    const Part parts[] = {{LM_MUL, exPaint2::bltPartMul},
                          {LM_ADD, exPaint2::bltPartAdd},
                          {LM_SUB, exPaint2::bltPartSub},
                          {LM_STD, exPaint2::bltPartStd}};
    const TMTC src = pattern(1), base = pattern(2);
    for (const Part& c : parts) {
        const SOldBltProcs& p = getOldBltProcs(c.mode);
        // The same base is blitted three ways at opacity 150: by the part blit, row by row through
        // fnLine, and pixel by pixel through fnPixel. All three must give identical bytes.
        TMTC byPart(base), byRow(base), byPixel(base);
        ASSERT_TRUE(c.blt(&byPart, &src, 150, box(0, 0, 16, 4), TPoint{0, 0}));
        for (int y = 0; y < 4; ++y) p.fnLine(byRow.seekBGRA(0, y), src.seekBGRA(0, y), 16, 150);
        src.bltPartEx2(&byPixel, TPoint{0, 0}, box(0, 0, 16, 4), 150, p.fnPixel);
        EXPECT_EQ(pixels(byRow), pixels(byPart)) << c.mode;
        EXPECT_EQ(pixels(byPixel), pixels(byPart)) << c.mode;
    }
}

TEST(LayerModeBlit, MaskImageToBgKeepsAlpha)
{
    TMTC img(2, 1);
    img.seekBGRA(0, 0)->all = 0x12345678u;
    img.seekBGRA(1, 0)->all = 0xFF000000u;
    ASSERT_TRUE(maskImageToBg(&img, LM_OVLY));
    // Each colour becomes overlay's neutral grey while its alpha, 0x12 and 0xFF, stays.
    EXPECT_EQ(pixels(img), (std::vector<uint32_t>{0x127F7F7Fu, 0xFF7F7F7Fu}));
    EXPECT_FALSE(maskImageToBg(&img, LM_MAX_NUM));
    // An invalid mode and a null image both return false.
    EXPECT_FALSE(maskImageToBg(nullptr, LM_STD));
}

TEST(LayerModeBlit, BltLayerPartThroughTheModeAndDither)
{
    const TMTC src = pattern(3), base = pattern(4);
    SLayerAttr layer;
    layer.mode = LM_MUL;
    layer.trans = 200;
    TMTC viaPart(base), expected(base);
    ASSERT_TRUE(bltLayerPart(&viaPart, &src, box(0, 0, 16, 4), layer, TPoint{0, 0}));
    // The layer's mode and opacity select the multiply pixel put at 200, so the result must match
    // a direct call.
    src.bltPartEx2(&expected, TPoint{0, 0}, box(0, 0, 16, 4), 200, Paper::pixelPutMultiply);
    EXPECT_EQ(pixels(viaPart), pixels(expected));

    // Dithering works on a copy of the layer's generator: the same picture
    // every time, and the generator itself untouched.
    layer.ditherEnable = true;
    layer.dither = 128;
    layer.dizRand = SRand{77, {0, 255}, 0, 77};
    const uint32_t before = layer.dizRand.val;
    TMTC d1(base), d2(base);
    ASSERT_TRUE(bltLayerPart(&d1, &src, box(0, 0, 16, 4), layer, TPoint{0, 0}));
    ASSERT_TRUE(bltLayerPart(&d2, &src, box(0, 0, 16, 4), layer, TPoint{0, 0}));
    EXPECT_EQ(pixels(d1), pixels(d2));
    // Dithering leaves some pixels undrawn, so the result differs from the plain blit.
    EXPECT_NE(pixels(d1), pixels(viaPart));
    const uint32_t after = layer.dizRand.val;
    EXPECT_EQ(after, before);

    layer.mode = TLayerMode(22);
    // A mode outside the table is refused.
    EXPECT_FALSE(bltLayerPart(&d2, &src, box(0, 0, 16, 4), layer, TPoint{0, 0}));
}

// The flat mix gives the bytes of the layer's own mix into a flat image, for
// every mode and version.
TEST(LayerModeBlit, MixLayerTCMatchesTheLayersMixToEx)
{
    const TMTC src = pattern(5), base = pattern(6);
    CLayerData ld(0, false);
    ASSERT_TRUE(ld.createLayer(16, 4, LM_STD));
    // The layer's image holds the same pixels as src, so both paths mix the same data at opacity
    // 190.
    ld.imageTC->bltFrom(&src, TPoint{0, 0}, box(0, 0, 16, 4), 255);
    ld.trans = 190;
    // Every valid mode is tried with each listed version value.
    for (int mode = 0; mode < LM_MAX_NUM; ++mode)
        for (int ver : {0, 1, 2, 3, 0x30003}) {
            ld.mode = TLayerMode(mode);
            TMTC flat(base), fromLayer(base);
            ASSERT_TRUE(mixLayerTC(&flat, &src, ld, ver, TPoint{0, 0}, box(0, 0, 16, 4)));
            ASSERT_TRUE(ld.mixToEx(&fromLayer, TPoint{0, 0}, box(0, 0, 16, 4), ver));
            ASSERT_EQ(pixels(flat), pixels(fromLayer)) << "mode " << mode << " ver " << ver;
        }
    ld.mode = TLayerMode(99);
    TMTC flat(base);
    // An out-of-range mode makes the flat mix refuse.
    EXPECT_FALSE(mixLayerTC(&flat, &src, ld, 3, TPoint{0, 0}, box(0, 0, 16, 4)));
}

TEST(LayerModeBlit, ChooseLayerMixByVersion)
{
    struct Case {
        int dst, src, ver;
        bool shortcut;
        uint32_t c0;
        bsMixTypeFlag flags;
    };
    const Case cases[] = {
        {LM_STD, LM_MUL, 1, false, 0xFFFFFF, mtfNeutral},
        {LM_STD, LM_MUL, 2, true, 0xFFFFFF, mtfNeutral},
        {LM_STD, LM_STD, 0x30002, false, 0x000000, mtfNopSrcTP},
        {LM_STD, LM_STD, 0x30003, true, 0x000000, mtfNopSrcTP},
        {LM_MUL, LM_SCR, 0x10001, false, 0xFFFFFF, mtfComplex | mtfNeutral | mtfNopSrcTP},
        {LM_ADD, LM_OVLY, 3, false, 0x7F7F7F, mtfComplex | mtfInitGray | mtfNeutral},
        {LM_SUB + 128, LM_SUB, 1, true, 0xFFFFFF, mtfNega | mtfNeutral},
    };
    for (const Case& c : cases) {
        // A non-null sentinel shows whether chooseLayerMix wrote a pointer or nullptr.
        const SMixShortcut* sc = reinterpret_cast<const SMixShortcut*>(1);
        sTCMixParam mix{};
        // The version decides the shortcut: standard over multiply gets one at version 2 but not
        // 1, and standard over standard at 0x30003 but not 0x30002.
        ASSERT_TRUE(chooseLayerMix(c.dst, c.src, c.ver, sc, mix));
        EXPECT_EQ(sc != nullptr, c.shortcut) << c.dst << " " << c.src << " " << c.ver;
        EXPECT_EQ(mix.c0.all, c.c0) << c.dst << " " << c.src;
        EXPECT_EQ(mix.flags, c.flags) << c.dst << " " << c.src;
        // The destination's put is looked up with the 128 bit masked off, so LM_SUB + 128 uses
        // subtract's put and adds mtfNega to the flags.
        EXPECT_EQ(mix.fnPut1, tblLayerParam[c.dst & 127].fnPut);
        EXPECT_EQ(mix.fnPut2, tblLayerParam[c.src].fnPut);
    }
    const SMixShortcut* sc = nullptr;
    sTCMixParam mix{};
    EXPECT_FALSE(chooseLayerMix(LM_STD, 22, 3, sc, mix));
    // An unknown source mode and a negative destination are both refused.
    EXPECT_FALSE(chooseLayerMix(-1, LM_STD, 3, sc, mix));
}

TEST(LayerModeBlit, ModeCheckForOutsideInput)
{
    EXPECT_TRUE(isLayerModeValid(0));
    EXPECT_TRUE(isLayerModeValid(21));
    EXPECT_FALSE(isLayerModeValid(22));
    EXPECT_FALSE(isLayerModeValid(-1));
    // Values above 21 are rejected, and the 128 bit does not pass as a valid mode.
    EXPECT_FALSE(isLayerModeValid(128));  // the table lookup would mask it to 0
    // Out-of-range values are pulled to the nearer end of the mode range, and valid ones pass
    // unchanged.
    EXPECT_EQ(clampLayerMode(22), LM_PINLIGHT);
    EXPECT_EQ(clampLayerMode(-3), LM_MUL);
    EXPECT_EQ(clampLayerMode(LM_DODGE), LM_DODGE);
}

}  // namespace
