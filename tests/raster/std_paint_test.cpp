/*
 * Tests the stdPaint byte helpers, the two 256 × 256 lookup tables, the colour and byte put
 * functions and the dither put against hand-worked values. Colour puts run through a local helper
 * that loads a packed 32-bit pixel, applies the put and hands back the whole word, so each case
 * checks the alpha byte as well as the colour bytes. The dither case must install its inner put
 * and generator with setDitherPut before calling putDither.
 */
#include "raster/std_paint.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_support.h"

namespace {

// Only the pixel's packed word goes in and comes out, so a case states its input and result as two
// hex constants.
uint32_t put(fptrPixelPut4core fn, uint32_t dst, uint32_t c, uint32_t w)
{
    sBGRA p;
    p.all = dst;
    fn(&p, c, w);
    return p.all;
}

}  // namespace

TEST(StdPaint, ByteArithmetic)
{
    EXPECT_EQ(stdPaint::mulDiv255(255, 255), 255u);
    EXPECT_EQ(stdPaint::mulDiv255(128, 255), 128u);
    // Results truncate toward zero: 1 × 1 / 255 gives 0, and 128 × 128 = 16384 / 255 = 64.25 gives
    // 64.
    EXPECT_EQ(stdPaint::mulDiv255(1, 1), 0u);
    EXPECT_EQ(stdPaint::mulDiv255(0, 255), 0u);
    EXPECT_EQ(stdPaint::mulDiv255(128, 128), 64u);

    EXPECT_EQ(stdPaint::lerpByte(255, 0, 128), 128u);
    // Weight 0 yields the second byte and weight 255 yields the first.
    EXPECT_EQ(stdPaint::lerpByte(200, 100, 0), 100u);
    EXPECT_EQ(stdPaint::lerpByte(200, 100, 255), 200u);
    uint8_t b = 0;
    stdPaint::lerpBytePut(&b, 255, 128);
    EXPECT_EQ(b, 128);
    b = 77;
    stdPaint::lerpBytePut(&b, 3, 0);
    EXPECT_EQ(b, 77);
}

TEST(StdPaint, Tables)
{
    using stdPaint::tblInvMul255;
    using stdPaint::tblMul255;
    // Entries are indexed as i * 256 + j; the loop at the end checks that swapping i and j gives
    // the same entry everywhere.
    EXPECT_EQ(tblMul255[255 * 256 + 255], 255);
    EXPECT_EQ(tblMul255[128 * 256 + 255], 128);
    EXPECT_EQ(tblMul255[255 * 256 + 128], 128);
    EXPECT_EQ(tblMul255[100 * 256 + 200], 78);  // 20000 / 255 = 78.4
    EXPECT_EQ(tblMul255[0 * 256 + 255], 0);
    EXPECT_EQ(tblMul255[254 * 256 + 254], 253);  // 64516 / 255 = 253.0
    // These cases match 255 − i × (255 − j) / 255, for example i = 100, j = 55: 255 − 78 = 177.
    EXPECT_EQ(tblInvMul255[0 * 256 + 0], 255);    // no weight: multiply by white
    EXPECT_EQ(tblInvMul255[255 * 256 + 0], 0);
    EXPECT_EQ(tblInvMul255[255 * 256 + 255], 255);
    EXPECT_EQ(tblInvMul255[128 * 256 + 0], 127);
    EXPECT_EQ(tblInvMul255[100 * 256 + 55], 177);  // 255 - 200 * 100 / 255
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) ASSERT_EQ(tblMul255[i * 256 + j], tblMul255[j * 256 + i]);
}

TEST(StdPaint, ColourPuts)
{
    struct Case {
        const char* what;
        fptrPixelPut4core fn;
        uint32_t dst, c, w, expect;
    };
    // For putAlphaRGB the destination's alpha byte is kept and only the low byte of w counts.
    // Colours blend as (src × w + dst × (255 − w)) / 255, truncated, so blue 0xF0 toward 0x20 at
    // 64 gives (32 × 64 + 240 × 191) / 255 = 187 = 0xBB.
    const Case cases[] = {
        {"normal, white over black at 128", stdPaint::putAlphaRGB, 0x40000000, 0x00FFFFFF, 128, 0x40808080},
        {"normal, mixed bytes at 64", stdPaint::putAlphaRGB, 0x401080F0, 0x00FF0020, 64, 0x404B5FBB},
        {"normal, w 255 copies colour only", stdPaint::putAlphaRGB, 0x401080F0, 0x00FF0020, 255, 0x40FF0020},
        {"normal, w 0", stdPaint::putAlphaRGB, 0x401080F0, 0xFFFF0020, 0, 0x401080F0},
        {"normal, w 256 wraps to 0", stdPaint::putAlphaRGB, 0x401080F0, 0xFFFF0020, 256, 0x401080F0},
        {"normal, w 383 wraps to 127", stdPaint::putAlphaRGB, 0x12000000, 0x00FFFFFF, 383, 0x127F7F7F},
        {"copy stores alpha", stdPaint::putCopy, 0x401080F0, 0x12345678, 7, 0x12345678},
        {"add saturates", stdPaint::putAdd, 0x80646464, 0x00C8C8C8, 255, 0x80FFFFFF},
        {"add weighted", stdPaint::putAdd, 0x80323232, 0x00646464, 128, 0x80646464},
        {"subtract clamps", stdPaint::putSubtract, 0x80646464, 0x00C8C8C8, 255, 0x80000000},
        {"subtract weighted", stdPaint::putSubtract, 0x80646464, 0x00643200, 128, 0x80324B64},
        {"multiply by white leaves", stdPaint::putMultiply, 0x80123456, 0x00FFFFFF, 255, 0x80123456},
        {"multiply by black at 255", stdPaint::putMultiply, 0x80123456, 0x00000000, 255, 0x80000000},
        {"multiply by black at 0", stdPaint::putMultiply, 0x80123456, 0x00000000, 0, 0x80123456},
        {"multiply 128 at 255", stdPaint::putMultiply, 0x00C8C8C8, 0x00808080, 255, 0x00646464},
    };
    for (const auto& k : cases) EXPECT_EQ(put(k.fn, k.dst, k.c, k.w), k.expect) << k.what;
}

TEST(StdPaint, BytePuts)
{
    struct Case {
        fptrBytePut fn;
        uint8_t dst;
        uint32_t v, expect;
    };
    const Case cases[] = {
        {stdPaint::putByteCopy, 10, 5, 5},   {stdPaint::putByteMax, 10, 5, 10},
        {stdPaint::putByteMax, 10, 20, 20},  {stdPaint::putByteMul, 0, 200, 0},
        {stdPaint::putByteMul, 200, 0, 0},   {stdPaint::putByteMul, 200, 255, 200},
        {stdPaint::putByteMul, 128, 128, 64},
    };
    for (const auto& k : cases) {
        uint8_t b = k.dst;
        // The third argument is 99 in every case, and no expected byte is scaled by it.
        k.fn(&b, k.v, 99);
        EXPECT_EQ(b, k.expect);
    }
}

// Seed 12345 over 0..255 draws 98 73 20 141 161 87 112 20 8 235 248 81.
TEST(StdPaint, DitherPutFollowsTheGenerator)
{
    // A pixel is drawn where the draw is below the threshold: 98 < 128 is drawn and 141 is not. A
    // threshold of 128 comes from strength 128 at full alpha, or from strength 255 at alpha 128.
    const std::vector<uint32_t> expected = {1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1};
    struct Case {
        uint8_t strength;
        uint32_t alpha;
        std::vector<uint32_t> drawn;
    };
    const Case cases[] = {
        {128, 255, expected},                                  // threshold 128
        {255, 128, expected},                                  // threshold 128 through the source alpha
        {0, 255, std::vector<uint32_t>(12, 0)},                // never
        {255, 0, std::vector<uint32_t>(12, 0)},                // transparent source never
        {255, 255, std::vector<uint32_t>(12, 1)},              // every value is below 255
    };
    for (const auto& k : cases) {
        // The generator is rebuilt for each case, so every case sees the same twelve draws.
        SRand r{12345, {0, 255}, 0, 12345};
        stdPaint::setDitherPut(stdPaint::putCopy, r, k.strength);
        std::vector<uint32_t> row(12, 0);
        for (auto& px : row) {
            sBGRA p;
            p.all = 0;
            // Each pixel starts at 0 and the colour has a nonzero low byte, so a nonzero word
            // after the call means the inner put ran.
            stdPaint::putDither(&p, (k.alpha << 24) | 1, 255);
            px = p.all ? 1 : 0;
        }
        EXPECT_TRUE(testsupport::gridsEqual(k.drawn, row, 12)) << int(k.strength) << " " << k.alpha;
    }
}
