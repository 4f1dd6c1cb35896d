/*
 * Tests Paper's pixel procedures, each of which changes one BGRA pixel in place from a colour and
 * a weight of 0 to 255, by comparing the packed 32-bit result, alpha in the top byte, against
 * hand-worked values.
 */
#include "raster/paper_pixel.h"

#include <gtest/gtest.h>

namespace {

// Runs one procedure on a local pixel set to dst and answers the packed value it leaves.
uint32_t put(fptrPixelPut4core fn, uint32_t dst, uint32_t c, uint32_t w)
{
    sBGRA p;
    p.all = dst;
    fn(&p, c, w);
    return p.all;
}

}  // namespace

TEST(PaperPixel, ColourProcedures)
{
    struct Case {
        const char* what;
        fptrPixelPut4core fn;
        uint32_t dst, c, w, expect;
    };
    // For example, a source alpha of 0x80 at weight 255 lays white at half strength on black,
    // giving channels of 0x80 while the pixel's own alpha stays; erasing at weight 128 halves
    // alpha 200 to 100 (0x64).
    const Case cases[] = {
        {"color: transparent source does nothing", Paper::pixelPutColor, 0x80000000, 0x00FFFFFF, 255, 0x80000000},
        {"color: weight times source alpha", Paper::pixelPutColor, 0x80000000, 0x80FFFFFF, 255, 0x80808080},
        {"color: opaque source at 128", Paper::pixelPutColor, 0x11000000, 0xFFFFFFFF, 128, 0x11808080},
        {"multiply wrapper", Paper::pixelPutMultiply, 0x00C8C8C8, 0x00000000, 255, 0x00C8C8C8},
        {"multiply wrapper opaque", Paper::pixelPutMultiply, 0x00C8C8C8, 0xFF808080, 255, 0x00646464},
        {"add wrapper half alpha", Paper::pixelPutAdd, 0x00323232, 0x80646464, 255, 0x00646464},
        {"subtract wrapper half alpha", Paper::pixelPutSubtract, 0x00646464, 0x80646464, 255, 0x00323232},

        {"over: w 0", Paper::pixelPutOver, 0x00000000, 0x00FFFFFF, 0, 0x00000000},
        {"over: w 255 makes opaque", Paper::pixelPutOver, 0x10203040, 0x00FFFFFF, 255, 0xFFFFFFFF},
        {"over: transparent gets full colour", Paper::pixelPutOver, 0x00000000, 0x00123456, 128, 0x80123456},
        {"over: partial coverage", Paper::pixelPutOver, 0x64000000, 0x00FFFFFF, 100, 0xA09F9F9F},
        {"over: opaque is the normal put", Paper::pixelPutOver, 0xFF000000, 0x00FFFFFF, 128, 0xFF808080},

        {"blend: w 0", Paper::pixelPutBlend, 0x00000000, 0x80FFFFFF, 0, 0x00000000},
        {"blend: into empty", Paper::pixelPutBlend, 0x00000000, 0x80FFFFFF, 255, 0x80FFFFFF},
        {"blend: half way", Paper::pixelPutBlend, 0xC8000000, 0x00FFFFFF, 128, 0x63808080},
        {"blend: alpha stays 0, colour kept", Paper::pixelPutBlend, 0x00123456, 0x00FFFFFF, 100, 0x00123456},

        {"erase half", Paper::alphaErase, 0xC8123456, 0xFFFFFFFF, 128, 0x64123456},
        {"erase whole", Paper::alphaErase, 0xC8123456, 0xFFFFFFFF, 255, 0x00123456},
        {"erase none", Paper::alphaErase, 0xC8123456, 0xFFFFFFFF, 0, 0xC8123456},
    };
    // Each case carries its name so a failing row can be told apart in the output.
    for (const auto& k : cases) EXPECT_EQ(put(k.fn, k.dst, k.c, k.w), k.expect) << k.what;
}

TEST(PaperPixel, AlphaPutMax)
{
    uint8_t b = 10;
    // alphaPutMax keeps the larger of the current byte and the weighted value: 10 becomes 128,
    // while 200 stays.
    Paper::alphaPutMax(&b, 255, 128);
    EXPECT_EQ(b, 128);
    b = 200;
    Paper::alphaPutMax(&b, 255, 128);
    EXPECT_EQ(b, 200);
}

TEST(PaperPixel, PutCurveMapsLightness)
{
    // Straight curve: red's lightness 127.5 reads entry 1023 (32752), so the
    // colour comes back a step darker.
    EXPECT_EQ(put(Paper::pixelPutCurve, 0x80FF0000, 0, 255), 0x80FE0000u);
    EXPECT_EQ(put(Paper::pixelPutCurve, 0x80FF0000, 0, 0), 0x80FF0000u);

    // tblCurve is shared by every caller, so the test saves it and restores it for the tests that
    // run after it.
    const auto saved = Paper::tblCurve;
    Paper::tblCurve.fill(32768);  // every lightness to 127.5
    EXPECT_EQ(put(Paper::pixelPutCurve, 0x11646464, 0x00FFFFFF, 255), 0x117F7F7Fu);
    // Half weight: 100 moves half way to 127.
    EXPECT_EQ(put(Paper::pixelPutCurve, 0x11646464, 0x00FFFFFF, 128), 0x11717171u);
    Paper::tblCurve = saved;
}
