#include "raster/blend_ops.h"

#include <gtest/gtest.h>

#include "raster/mix_pixel.h"

namespace {

uint32_t run(fptrPixelPut4core fn, uint32_t dst, uint32_t c, uint32_t w)
{
    sBGRA p;
    p.all = dst;
    fn(&p, c, w);
    return p.all;
}

uint32_t grey(uint32_t a, uint32_t v) { return (a << 24) | (v << 16) | (v << 8) | v; }

}  // namespace

TEST(BlendOps, ChannelEdgeCases)
{
    struct Case {
        const char* what;
        fptrPixelPut4core fn;
        uint32_t d, s, expect;
    };
    const Case cases[] = {
        {"screen of white", blendOps::putScreen, 37, 255, 255},
        {"difference of equal", blendOps::putDifference, 91, 91, 0},
        {"linear light 128 / 128", blendOps::putLinearLight, 128, 128, 128},
        {"linear light 0 / 128", blendOps::putLinearLight, 0, 128, 0},
        {"burn s 0, d 255", blendOps::putBurn, 255, 0, 255},
        {"burn s 0, d 254", blendOps::putBurn, 254, 0, 0},
        {"dodge s 255, d 0", blendOps::putDodge, 0, 255, 0},
        {"dodge s 255, d 1", blendOps::putDodge, 1, 255, 255},
        {"vivid light s 0", blendOps::putVividLight, 200, 0, 0},
        {"vivid light s 255", blendOps::putVividLight, 0, 255, 255},
        {"pin light stays in range", blendOps::putPinLight, 255, 200, 255},
        {"soft light g on the cubic part", blendOps::putSoftLight, 32, 255, 87},
        {"soft light g at the switch", blendOps::putSoftLight, 64, 255, 127},
        {"subtract negative of white", blendOps::putSubNeg, 77, 255, 77},
        {"subtract negative of black", blendOps::putSubNeg, 77, 0, 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(run(k.fn, grey(0x42, k.d), grey(0xFF, k.s), 255), grey(0x42, k.expect)) << k.what;
    EXPECT_EQ(run(stdPaint::putMultiply, grey(0x42, 200), grey(0xFF, 0), 255), grey(0x42, 0));
}

TEST(BlendOps, SetLumSat)
{
    // A grey has no hue: the result is the asked luma, whatever the saturation.
    EXPECT_EQ(blendOps::setLumSat(0x7F808080, 200, 50), 0x7F323232u);
    EXPECT_EQ(blendOps::setLumSat(0x7F808080, 0, 300), 0x7FFFFFFFu);
    EXPECT_EQ(blendOps::setLumSat(0x12FF0000, 0, 90), 0x125A5A5Au);
    // Scaled down to the luma: red at saturation 255 has luma 76; asking 38 halves it.
    EXPECT_EQ(blendOps::setLumSat(0x00FF0000, 255, 38), 0x007F0000u);
    // Lifted by the luma difference: (0, 100, 0) has luma 58; asking 100 adds 42.
    EXPECT_EQ(blendOps::setLumSat(0x00006400, 100, 100), 0x002A8E2Au);
    // Past white: red with luma 200 goes through the complement branch.
    EXPECT_EQ(blendOps::setLumSat(0xFFFF0000, 255, 200), 0xFFFFB1B1u);
    EXPECT_EQ(blendOps::lumaOf(0xFFFFFFFF), 255);
    EXPECT_EQ(blendOps::saturationOf(0x0010F020), 0xE0);
}

TEST(BlendOps, MixRoutineEdgeCases)
{
    // Add-mode merge: both present gives alpha 255, colour (s Sa + d Da) / 255.
    EXPECT_EQ(run(blendOps::mixAddSub, grey(50, 100), grey(100, 200), 255), grey(255, 98));
    // Only one present: alpha is the plain union.
    EXPECT_EQ(run(blendOps::mixAddSub, grey(0, 100), grey(100, 200), 255), grey(100, 200));
    // Nothing present: alpha 0, colour left.
    EXPECT_EQ(run(blendOps::mixAddSub, 0x00123456, grey(100, 200), 0), 0x00123456u);
    // Opacity 0 keeps colour and alpha in the dedicated routines.
    for (fptrPixelPut4core fn : {blendOps::mixNormal, blendOps::mixMultiply, blendOps::mixScreen,
                                 blendOps::mixAddSub, blendOps::mixDifference, blendOps::mixLighten})
        EXPECT_EQ(run(fn, 0x80C86400, 0xFF40C8FF, 0), 0x80C86400u);
    // Multiplying black in at full strength gives black.
    EXPECT_EQ(run(blendOps::mixMultiply, 0xFFC86400, 0xFF000000, 255), 0xFF000000u);
}

TEST(MixPixelEx, Steps)
{
    const sTCMixParam normal = blendOps::makeMixParam(0x000000, 0, stdPaint::putAlphaRGB, stdPaint::putAlphaRGB);
    const sTCMixParam nop = blendOps::makeMixParam(0xFFFFFF, mtfNopSrcTP, stdPaint::putAlphaRGB, stdPaint::putAlphaRGB);
    const sTCMixParam white = blendOps::makeMixParam(0xFFFFFF, 0, stdPaint::putAlphaRGB, stdPaint::putAlphaRGB);
    const sTCMixParam fromSrc = blendOps::makeMixParam(0xFFFFFF, mtfInitSrc, stdPaint::putAlphaRGB, stdPaint::putMultiply);
    struct Case {
        const char* what;
        const sTCMixParam* mix;
        uint32_t d, s, sA, expect;
    };
    const Case cases[] = {
        // Half over nothing: work colour s * 128 / 255, divided back by alpha 128 (rounds down).
        {"half source into empty", &normal, 0x00000000, 0xFF40C8FF, 128, 0x803FC7FF},
        {"opaque over opaque", &normal, 0xFFC86400, 0xFF40C8FF, 255, 0xFF40C8FF},
        // a = 128, outA = 128 + 128 - 64 = 192; work colour d at 128, then s at 128.
        {"half over half", &normal, 0x80C86400, 0xFF40C8FF, 128, 0xC06BA6AA},
        // Transparent source: alpha stays, but the colour is rebuilt from c0.
        {"transparent source, no flag", &white, 0x80000000, 0x00FFFFFF, 255, 0x80FDFDFD},
        {"transparent source, flag set", &nop, 0x80000000, 0x00FFFFFF, 255, 0x80000000},
        {"opacity 0 with the flag", &nop, 0x80123456, 0xFFFFFFFF, 0, 0x80123456},
        {"both transparent", &white, 0x00123456, 0x00FFFFFF, 255, 0x00123456},
        // mtfInitSrc: start from the source; opaque destination overrides it, then multiply.
        {"init from source", &fromSrc, 0xFFC86400, 0xFF808080, 255, 0xFF643200},
    };
    for (const auto& k : cases) {
        sBGRA p;
        p.all = k.d;
        TrueCnvs::mixPixelEx(&p, k.s, k.sA, *k.mix);
        EXPECT_EQ(p.all, k.expect) << k.what;
    }
}

// What the compositing walks skip must be what the mixers leave alone: every
// routine said to ignore a transparent colour keeps every pixel, for every
// destination alpha and colour byte, every transparent colour and weight.
TEST(BlendOps, TransparentColoursLeaveAloneWhereSaid)
{
    struct Case {
        const char* what;
        fptrPixelPut4core fn;
        bool leavesAlone;
    };
    const Case cases[] = {
        {"normal", blendOps::mixNormal, true},         {"multiply", blendOps::mixMultiply, true},
        {"screen", blendOps::mixScreen, true},         {"add and subtract", blendOps::mixAddSub, true},
        {"difference", blendOps::mixDifference, true}, {"lighten", blendOps::mixLighten, true},
        {"darken", blendOps::mixDarken, false},        {"a put it does not know", stdPaint::putAlphaRGB, false},
    };
    const uint32_t colours[] = {0x00000000, 0x00FFFFFF, 0x00123456, 0x007F80FE};
    const uint32_t weights[] = {1, 77, 128, 254, 255};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(blendOps::transparentLeavesAlone(k.fn), k.leavesAlone);
        if (!k.leavesAlone) continue;
        uint32_t seed = 12345;
        for (uint32_t da = 0; da < 256; ++da)
            for (uint32_t v = 0; v < 256; ++v) {
                seed = seed * 1664525u + 1013904223u;
                // Byte v in each place in turn, the others varied.
                const uint32_t place = 0xFFu << (8 * (v % 3));
                const uint32_t dst = (da << 24) | ((seed >> 8) & 0xFFFFFF & ~place) | (v << (8 * (v % 3)));
                for (uint32_t c : colours)
                    for (uint32_t w : weights)
                        ASSERT_EQ(run(k.fn, dst, c, w), dst) << std::hex << dst << " " << c << " " << w;
            }
    }
    // Why darken is left out: it moves a part-transparent pixel towards white.
    EXPECT_NE(run(blendOps::mixDarken, 0x80000000, 0x00000000, 255), 0x80000000u);
}

// The same for the general mixer: it leaves the pixels alone only with the
// flag that says so, the destination alpha kept, and no source weight.
TEST(MixPixelEx, LeavesAloneWhereSaid)
{
    const sTCMixParam nop = blendOps::makeMixParam(0xFFFFFF, mtfNopSrcTP, stdPaint::putAlphaRGB, blendOps::putScreen);
    const sTCMixParam plain = blendOps::makeMixParam(0xFFFFFF, 0, stdPaint::putAlphaRGB, blendOps::putScreen);
    struct Case {
        const char* what;
        const sTCMixParam* mix;
        uint32_t col, dA, sA;
        bool leavesAlone;
    };
    const Case cases[] = {
        {"transparent, flag", &nop, 0x00FFFFFF, 255, 255, true},
        {"weight rounds to 0", &nop, 0x01FFFFFF, 255, 200, true},
        {"opacity 0", &nop, 0xFF123456, 255, 0, true},
        {"weight 1", &nop, 0x02FFFFFF, 255, 200, false},
        {"destination alpha scaled", &nop, 0x00FFFFFF, 254, 255, false},
        {"no flag", &plain, 0x00FFFFFF, 255, 255, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(blendOps::mixLeavesAlone(k.col, k.dA, k.sA, *k.mix), k.leavesAlone);
        if (!k.leavesAlone) continue;
        for (uint32_t da = 0; da < 256; ++da)
            for (uint32_t d : {0x00000000u, 0x00FF8001u, 0x00123456u, 0x00FFFFFFu}) {
                sBGRA p;
                p.all = (da << 24) | d;
                p.A = stdPaint::mul255(p.A, k.dA);
                TrueCnvs::mixPixelEx(&p, k.col, k.sA, *k.mix);
                ASSERT_EQ(p.all, (da << 24) | d);
            }
    }
}
