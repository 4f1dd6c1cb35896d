/*
 * Exercises the 32-bit image class TMTC and the TrueCnvs helpers: storage layout and resizing,
 * size limits, per-pixel reads and writes, fills, and blits that copy, blend, multiply, add,
 * subtract or key pixels from another image or a channel. Each test builds small images with
 * loadPixels or fillAll, runs one operation and compares whole grids through gridsEqual over
 * pixelsOf. Expected values are written row by row as 0xAARRGGBB. Many calls return false when the
 * clipped area is empty or the source is null, and several keep the target alpha unless the
 * opacity is 255.
 */
#include "raster/mtc.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/debug_out.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

using Pixels = std::vector<uint32_t>;
using Bytes = std::vector<uint8_t>;

using namespace testsupport;

namespace {

}  // namespace

// Pixels are 4 bytes and rows run top-down without padding. In the 3 x 2 image, row 1 starts at
// byte 12, pixel (2, 1) sits at 12 + 8 = 20, and the image is 24 bytes. Resize is expected to
// reuse the buffer when the byte count is unchanged, so 100 x 50 and 50 x 100 share 20000 bytes
// and pixel 4999 moves from (99, 49) to (49, 99).
TEST(Mtc, StorageIsTopDownAndResizeKeepsOrReplaces)
{
    TMTC tc(3, 2);
    EXPECT_TRUE(tc.isTopDown());
    EXPECT_EQ(tc.seek(0, 1), tc.m_pBuffer + 12);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(channel::seekPixel32(*tc.FTCDS, 2, 1)), tc.m_pBuffer + 20);
    EXPECT_EQ(tc.getImageDataBytes(), 24);

    TMTC big(100, 50);
    big.fillAll(0x11223344);
    big.seekBGRA(99, 49)->all = 0xCAFEBABE;
    uint8_t* mem = big.m_pBuffer;
    ASSERT_TRUE(big.Resize(100, 50));  // same size: contents kept
    EXPECT_EQ(big.getColor(99, 49), 0xCAFEBABEu);
    ASSERT_TRUE(big.Resize(50, 100));  // same byte count: same memory, same bytes
    EXPECT_EQ(big.m_pBuffer, mem);
    EXPECT_EQ(big.getColor(49, 99), 0xCAFEBABEu);
    EXPECT_EQ(big.getColor(0, 0), 0x11223344u);
    // A new byte count gives a fresh layout: at width 100 each row is 400 bytes, so row 50 starts
    // at byte 20000.
    ASSERT_TRUE(big.Resize(100, 51));
    EXPECT_EQ(big.m_dwHeight, 51);
    EXPECT_EQ(big.seek(0, 50), big.m_pBuffer + 50 * 400);

    tc.fillAll(0x01020304);
    TMTC copy2(tc);
    EXPECT_TRUE(gridsEqual(pixelsOf(tc), pixelsOf(copy2), 3));
    // The 3 x 2 copy is expected to fail copyImage into the 100 x 51 image.
    EXPECT_FALSE(copy2.copyImage(&big));
}

// A refused size returns false, logs one debug line and leaves the image disabled, even though it
// was a valid 4 x 4 before. A zero side is accepted but also leaves it disabled. The first
// checkResize passes because 32767 * 16384 * 4 = 2 147 418 112 stays below 2^31.
TEST(Mtc, ResizeLimits)
{
    // Sides below 32768 and below 2^31 bytes; checked before anything is taken.
    EXPECT_TRUE(CDibCore::checkResize("TMTC", 32767, 16384, 4));
    // ok is what Resize must return; enabled is what isEnable must report afterwards.
    struct Case {
        int x, y;
        bool ok, enabled;
    };
    const Case cases[] = {
        {0, 7, true, false},       {7, 0, true, false},       {2, 2, true, true},
        {-3, 2, false, false},     {2, INT32_MIN, false, false}, {32768, 1, false, false},
        {32767, 16385, false, false},  // 2 147 549 180 bytes
        {65536, 65536, false, false},  // w * h * 4 wraps to 0 in 32 bits
    };
    for (const Case& c : cases) {
        DebugLines log;
        TMTC tc(4, 4);
        EXPECT_EQ(tc.Resize(c.x, c.y), c.ok) << c.x << " x " << c.y;
        EXPECT_EQ(tc.isEnable(), c.enabled) << c.x << " x " << c.y;
        EXPECT_EQ(log.lines.size(), c.ok ? 0u : 1u) << c.x << " x " << c.y;
        // Whatever happened, whole-image work is safe.
        tc.fillAll(1);
        tc.setAlphaAll(2);
        // Only the enabled 2 x 2 result holds the fill, colour 1 with alpha 2 giving 0x02000001.
        // Every other case reads back 0.
        EXPECT_EQ(tc.PixelGet(0, 0), c.enabled ? 0x02000001u : 0u);
    }
}

// setColor blends the colour by the given weight and keeps the target alpha: white at 128 over
// black gives 255 * 128 / 255 = 128 per channel, and the 0x12 is ignored. PixelGet and PixelGetY
// clamp coordinates into the image, so (-4, 7) reads (0, 1) and (5, 0) reads the white pixel (1,
// 0), whose luma is 255.
TEST(Mtc, PixelAccess)
{
    TMTC tc;
    loadPixels(tc, 2, 2, {0xFF000000, 0x80FFFFFF, 0x00FF00FF, 0x40102030});
    EXPECT_TRUE(tc.setColor(0, 0, 0x12FFFFFF, 128));
    EXPECT_EQ(tc.getColor(0, 0), 0xFF808080u);
    EXPECT_FALSE(tc.setColor(2, 0, 0, 255));
    EXPECT_FALSE(tc.setColor(0, -1, 0, 255));
    EXPECT_EQ(tc.PixelGet(-4, 7), 0x00FF00FFu);
    EXPECT_EQ(tc.PixelGetY(5, 0), 255u);

    int32_t r = 0, g = 0, b = 0;
    // PixelGetAdd adds to the totals rather than replacing them, so two reads of 0x40102030 give r
    // 0x20, g 0x40 and b 0x60.
    tc.PixelGetAdd(1, 1, r, g, b);
    tc.PixelGetAdd(1, 1, r, g, b);
    EXPECT_EQ(r, 0x20);
    EXPECT_EQ(g, 0x40);
    EXPECT_EQ(b, 0x60);
    sdRGBA sum{};
    tc.sumPixel(0, 1, sum);
    EXPECT_EQ(sum.r, 255u);
    EXPECT_EQ(sum.g, 0u);
    // Half-covered white seen over black, then transparent magenta seen over grey.
    sdRGBA seen{};
    tc.sumAlphaPixel(1, 0, 0xFF000000, seen);
    EXPECT_EQ(seen.r, 128u);  // 128 * 255 / 255
    // sumAlphaPixel also accumulates. The fully transparent pixel contributes only the grey 100,
    // so r and g rise from 128 to 228.
    tc.sumAlphaPixel(0, 1, 0x00646464, seen);
    EXPECT_EQ(seen.r, 228u);
    EXPECT_EQ(seen.g, 228u);

    loadPixels(tc, 1, 1, {0x40000000});
    // The zb11 put rounds differently from setColor: white at 128 over black ends at 0x7F, and
    // alpha 0x40 stays.
    tc.zb11_PixelPut(0, 0, 0xFFFFFFFF, 128);
    EXPECT_EQ(tc.getColor(0, 0), 0x407F7F7Fu);
    tc.zb11_PixelPut(1, 0, 0xFFFFFFFF, 255);  // outside: nothing
}

// fillAllRGBA takes R in the low byte and stores BGRA, so 0x04030201 reads back as 0x04010203.
// fillImageAll and FilterNot touch only the colour, turning 0xAABBCC into 0x554433 with alpha 4
// kept. AlphaClear then zeroes just the alpha.
TEST(Mtc, Fills)
{
    TMTC tc(5, 3);
    tc.fillAllRGBA(0x04030201);  // R 1, G 2, B 3, A 4
    EXPECT_EQ(tc.getColor(4, 2), 0x04010203u);
    tc.fillImageAll(0xFFAABBCC);
    EXPECT_EQ(tc.getColor(0, 0), 0x04AABBCCu);
    tc.FilterNot();
    EXPECT_EQ(tc.getColor(0, 0), 0x04554433u);
    tc.AlphaClear();
    EXPECT_EQ(tc.getColor(0, 0), 0x00554433u);

    // Cells of 2 x 2 from the box origin, cut at the box edge.
    tc.fillAll(0);
    sBox all = box(0, 0, 5, 3);
    // Cells count from the box origin. Columns 0-1 and 4 of rows 0-1 take colour 1, and row 2
    // starts the next cell row with colour 2.
    ASSERT_TRUE(tc.fillCheckBoard(all, sSize{2, 2}, 1, 2));
    EXPECT_TRUE(gridsEqual(Pixels{1, 1, 2, 2, 1,  //
                                  1, 1, 2, 2, 1,  //
                                  2, 2, 1, 1, 2},
                           pixelsOf(tc), 5));
    sBox part = box(3, 1, 9, 9);
    // The box is cut to (3, 1, 2, 2), and 1 x 1 cells alternate from its corner: 7 at (3, 1), with
    // 8 beside and below it.
    ASSERT_TRUE(tc.fillCheckBoard(part, sSize{0, -4}, 7, 8));  // sides below 1 count as 1
    EXPECT_TRUE(gridsEqual(Pixels{1, 1, 2, 2, 1,  //
                                  1, 1, 2, 7, 8,  //
                                  2, 2, 1, 8, 7},
                           pixelsOf(tc), 5));

    tc.fillAll(0x80000000);
    sBox b = box(-1, 1, 3, 5);
    // fillBox writes the clipped box back, so (-1, 1, 3, 5) becomes x 0, w 2, h 2. The filled
    // pixels keep alpha 0x80 and take colour 128.
    ASSERT_TRUE(tc.fillBox(b, 0xFFFFFFFF, 128));
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.w, 2);
    EXPECT_EQ(b.h, 2);
    EXPECT_TRUE(tc.fillBoxC(box(4, 0, 1, 1), 0x12345678));
    EXPECT_TRUE(tc.zb11_BltFill(3, 0, 1, 1, 0x00FFFFFF, 128));
    sBox a = box(2, 2, 1, 1);
    EXPECT_TRUE(tc.setAlphaPart(a, 0x1FF));
    sBox m = box(2, 0, 1, 1);
    // maskImage replaces only the masked bits with those of the colour, so green 0x56 lands in
    // 0x80000000 to give 0x80005600. The setAlphaPart call above turns 0x1FF into alpha 0xFF.
    EXPECT_TRUE(tc.maskImage(m, 0x0000FF00, 0x12345678));
    EXPECT_TRUE(gridsEqual(Pixels{0x80000000, 0x80000000, 0x80005600, 0x807F7F7F, 0x12345678,  //
                                  0x80808080, 0x80808080, 0x80000000, 0x80000000, 0x80000000,  //
                                  0x80808080, 0x80808080, 0xFF000000, 0x80000000, 0x80000000},
                           pixelsOf(tc), 5));
    sBox outside = box(5, 0, 2, 2);
    EXPECT_FALSE(tc.fillBox(outside, 0));
    // Sums of these sides overflow 32 bits, and the call must still report nothing to do.
    sBox hostile = box(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX);
    EXPECT_FALSE(tc.effectXor(hostile, 0));
}

TEST(Mtc, TransparencyOverBackgrounds)
{
    TMTC tc;
    loadPixels(tc, 4, 1, {0x00000000, 0x7F000000, 0xFF123456, 0x33000064});
    TMTC check(tc);

    // mixInvFill lays each pixel over the fill colour by its own alpha and sets alpha to 0xEE
    // unless the pixel is opaque. For alpha 0x33 over white, R is 255 * 204 / 255 = 204 and B is
    // 100 * 51 / 255 + 204 = 224, giving 0xEECCCCE0.
    sRect r = rect(-2, 0, 9, 9);
    ASSERT_TRUE(tc.mixInvFill(r, 0xEEFFFFFF));
    EXPECT_TRUE(gridsEqual(Pixels{0xEEFFFFFF, 0xEE808080, 0xFF123456, 0xEECCCCE0}, pixelsOf(tc), 4));

    // Cell index truncates towards zero, so the cells next to cp.x are twice as wide.
    check.fillAll(0);
    sRect r2 = rect(0, 0, 4, 1);
    // With cp.x 1 and cell width 2, x - 1 runs -1, 0, 1, 2, giving cells 0, 0, 0, 1, so only x 3
    // takes the second colour.
    ASSERT_TRUE(check.mixInvCheckBoard(r2, TPoint{1, 0}, sSize{2, 2}, 0xFF111111, 0xFF222222));
    EXPECT_TRUE(gridsEqual(Pixels{0xFF111111, 0xFF111111, 0xFF111111, 0xFF222222}, pixelsOf(check), 4));

    loadPixels(tc, 4, 1, {0x00000000, 0x7F000000, 0xFF123456, 0x33000064});
    // convert32to24 gives the same colours as the white fill above but makes every alpha 0xFF.
    tc.convert32to24(0x00FFFFFF);
    EXPECT_TRUE(gridsEqual(Pixels{0xFFFFFFFF, 0xFF808080, 0xFF123456, 0xFFCCCCE0}, pixelsOf(tc), 4));
}

TEST(Mtc, CopiesFromImagesAndChannels)
{
    TMTC src;
    loadPixels(src, 3, 2, {1, 2, 3, 4, 5, 6});
    TMTC dst(3, 3);
    dst.fillAll(0);
    // The source's top-left lands at (-1, 1), so only its columns 1 and 2 arrive, in rows 1 and 2.
    ASSERT_TRUE(dst.copyArea(-1, 1, &src));
    EXPECT_TRUE(gridsEqual(Pixels{0, 0, 0, 2, 3, 0, 5, 6, 0}, pixelsOf(dst), 3));
    EXPECT_FALSE(dst.copyArea(3, 0, &src));
    EXPECT_FALSE(dst.copyArea(static_cast<const TMTC*>(nullptr), TPoint{0, 0}, box(0, 0, 1, 1)));
    // Without a point, the box position is also the destination. With one, source (0, 1), value 4,
    // goes to (0, 2). Both calls stay inside both images.
    dst.copyAreaNC(&src, box(1, 0, 2, 1));
    dst.copyAreaNC(&src, TPoint{0, 2}, box(0, 1, 1, 1));
    EXPECT_TRUE(gridsEqual(Pixels{0, 2, 3, 2, 3, 0, 4, 6, 0}, pixelsOf(dst), 3));

    // Overlapping copy within one image reads the source first, in both directions.
    TMTC self;
    loadPixels(self, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    // Row 0, columns 0-2, moves one down and one right, so row 1 becomes 5, 1, 2, 3.
    ASSERT_TRUE(self.copyArea(&self, TPoint{1, 1}, box(0, 0, 3, 1)));
    EXPECT_TRUE(gridsEqual(Pixels{1, 2, 3, 4, 5, 1, 2, 3}, pixelsOf(self), 4));
    // Shifting the 3 x 2 box one column left reads 2, 3, 4 before overwriting and leaves the last
    // column as it was.
    ASSERT_TRUE(self.bltEx(&self, TPoint{0, 0}, box(1, 0, 3, 2), 255));
    EXPECT_TRUE(gridsEqual(Pixels{2, 3, 4, 4, 1, 2, 3, 3}, pixelsOf(self), 4));

    // A bottom-up channel lands the right way up.
    TChannel ch(2, 2);
    *ch.seek(0, 0) = 0;
    *ch.seek(1, 0) = 1;
    *ch.seek(0, 1) = 200;
    *ch.seek(1, 1) = 0;
    TMTC img(2, 2);
    img.fillAll(0x12345678);
    // A channel byte of 0 gives the fully transparent pixel 0, and any other value v gives opaque
    // grey 0xFFvvvvvv. The 200 at (0, 1) appears at (0, 1).
    ASSERT_TRUE(img.copyArea(&ch, TPoint{0, 0}, box(0, 0, 2, 2)));
    EXPECT_TRUE(gridsEqual(Pixels{0, 0xFF010101, 0xFFC8C8C8, 0}, pixelsOf(img), 2));
    img.fillAll(0xFF000000);
    *ch.seek(0, 1) = 128;
    // With a colour and a put proc, the channel acts as opacity for red over black: 1 gives R 1,
    // 128 gives 255 * 128 / 255 = 128, and 0 leaves the pixel.
    ASSERT_TRUE(img.copyArea(&ch, TPoint{0, 0}, box(0, 0, 2, 2), 0x00FF0000, stdPaint::putAlphaRGB));
    EXPECT_TRUE(gridsEqual(Pixels{0xFF000000, 0xFF010000, 0xFF800000, 0xFF000000}, pixelsOf(img), 2));

    TMTC luma;
    loadPixels(luma, 3, 1, {0xFFFFFFFF, 0xFF00FF00, 0x000000FF});
    TChannel lch(2, 2);
    lch.PixelFill(9);
    // Only the overlap is written. The one-row source fills row 0 of the 2-wide channel, with
    // white giving 255 and pure green 149, and (0, 1) keeps its 9.
    luma.copyLumaTo(&lch);
    std::vector<uint8_t> got{lch.getColor(0, 0), lch.getColor(1, 0), lch.getColor(0, 1)};
    EXPECT_TRUE(gridsEqual(Bytes{255, 149, 9}, got, 3));
}

TEST(Mtc, OpacityBlit)
{
    TMTC src;
    loadPixels(src, 2, 1, {0x10FFFFFF, 0x20000000});
    TMTC dst;
    loadPixels(dst, 3, 1, {0xF0000000, 0xF0000000, 0xF0FFFFFF});
    ASSERT_TRUE(src.bltEx(&dst, 1, 0, 255));  // exact copy, alpha included
    EXPECT_TRUE(gridsEqual(Pixels{0xF0000000, 0x10FFFFFF, 0x20000000}, pixelsOf(dst), 3));

    loadPixels(dst, 3, 1, {0xF0000000, 0xF0000000, 0xF0FFFFFF});
    // Below 255 the colour blends and the target alpha stays. White over black at 254 gives 0xFE;
    // black over white gives 255 - 254 = 1.
    ASSERT_TRUE(src.bltEx(&dst, 1, 0, 254));  // the target alpha stays
    EXPECT_TRUE(gridsEqual(Pixels{0xF0000000, 0xF0FEFEFE, 0xF0010101}, pixelsOf(dst), 3));

    loadPixels(dst, 3, 1, {0xF0FFFFFF, 0xF0000000, 0xF0FFFFFF});
    // At x -1 only source pixel 1, which is black, lands on white at 128: 255 - 128 = 127.
    ASSERT_TRUE(src.bltEx(&dst, TPoint{-1, 0}, box(0, 0, 2, 1), 128));
    EXPECT_TRUE(gridsEqual(Pixels{0xF07F7F7F, 0xF0000000, 0xF0FFFFFF}, pixelsOf(dst), 3));
    ASSERT_TRUE(src.bltEx(&dst, 0, 0, 0));  // draws nothing, still clipped
    EXPECT_TRUE(gridsEqual(Pixels{0xF07F7F7F, 0xF0000000, 0xF0FFFFFF}, pixelsOf(dst), 3));
    // A fully clipped or null target gives false, whereas opacity 0 inside the image gives true.
    EXPECT_FALSE(src.bltEx(&dst, 3, 0, 128));
    EXPECT_FALSE(src.bltEx(nullptr, 0, 0, 128));
}

TEST(Mtc, OpacityRowMatchesTheColourPut)
{
    // Every destination byte against every source byte at every weight.
    Pixels s(256), d(256);
    // For every weight a and offset k, the row helper must match putAlphaRGB pixel for pixel.
    // Source alpha bytes vary with i, so their effect is compared as well.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t k = 0; k < 256; ++k) {
            for (uint32_t i = 0; i < 256; ++i) {
                d[i] = i * 0x01010101u;
                s[i] = ((i + k) & 255) * 0x00010101u | ((i * 7) & 255) << 24;
            }
            Pixels ref = d;
            for (size_t i = 0; i < d.size(); ++i) stdPaint::putAlphaRGB(reinterpret_cast<psBGRA>(&ref[i]), s[i], a);
            TrueCnvs::lerpRowRGB(reinterpret_cast<psBGRA>(d.data()), reinterpret_cast<const sBGRA*>(s.data()), 256, a);
            ASSERT_EQ(ref, d) << "a = " << a << ", k = " << k;
        }

    // Rows whose byte count is not a multiple of the chunk.
    std::mt19937 rng(7);
    // Widths 1, 3, 5 and 61 give rows of 4, 12, 20 and 244 bytes. The fixed seed keeps the data
    // the same on every run.
    for (int w : {1, 3, 5, 61}) {
        Pixels rs(w), rd(w);
        for (auto& v : rs) v = rng();
        for (auto& v : rd) v = rng();
        Pixels ref = rd;
        for (int i = 0; i < w; ++i) stdPaint::putAlphaRGB(reinterpret_cast<psBGRA>(&ref[i]), rs[i], 77);
        TrueCnvs::lerpRowRGB(reinterpret_cast<psBGRA>(rd.data()), reinterpret_cast<const sBGRA*>(rs.data()), w, 77);
        EXPECT_TRUE(gridsEqual(ref, rd, w)) << "w = " << w;
    }
}

TEST(Mtc, MultiplyAddSubtractBlits)
{
    // Source: (B 128, G 255, R 0, alpha 0x33) and grey 64; destination
    // (B 200, G 100, R 50, alpha 0x80) everywhere. Target alpha is kept.
    TMTC src;
    loadPixels(src, 2, 1, {0x3300FF80, 0xFF404040});
    using Blit = bool (TMTC::*)(TMTC*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) const;
    struct Case {
        const char* what;
        Blit blit;
        uint32_t alpha;
        int x;
        Pixels expected;
    };
    const uint32_t D = 0x803264C8;
    // Results truncate and clip to 0-255. Multiply at 255 gives B 200 * 128 / 255 = 100; add gives
    // 200 + 128, capped at 255; subtract gives G 100 - 255, held at 0. Opacity 0 still returns
    // true.
    const Case cases[] = {
        {"multiply 255", &TMTC::BltMulPart, 255, 1, {D, 0x80006464, 0x800C1932}},
        {"multiply 128", &TMTC::BltMulPart, 128, 1, {D, 0x80186496, 0x801F3E7D}},
        {"add 255", &TMTC::BltAddPart, 255, 1, {D, 0x8032FFFF, 0x8072A4FF}},
        {"add 128", &TMTC::BltAddPart, 128, 1, {D, 0x8032E4FF, 0x805284E8}},
        {"subtract 255", &TMTC::BltSubPart, 255, 1, {D, 0x80320048, 0x80002488}},
        {"subtract 128", &TMTC::BltSubPart, 128, 1, {D, 0x80320088, 0x801244A8}},
        {"subtract, negative origin", &TMTC::BltSubPart, 255, -1, {0x80002488, D, D}},
        {"add, opacity 0", &TMTC::BltAddPart, 0, 0, {D, D, D}},
    };
    for (const Case& c : cases) {
        TMTC dst;
        loadPixels(dst, 3, 1, {D, D, D});
        EXPECT_TRUE((src.*c.blit)(&dst, 0, 0, 2, 1, c.x, 0, c.alpha)) << c.what;
        EXPECT_TRUE(gridsEqual(c.expected, pixelsOf(dst), 3)) << c.what;
    }

    TMTC dst;
    loadPixels(dst, 3, 1, {D, D, D});
    ASSERT_TRUE(src.BltMul(&dst, 1, 0, 255));
    // Only source pixel 0 fits at x 2. G becomes 0x19 + 255 * 128 / 255 = 153 = 0x99, and B
    // becomes 50 + 128 * 128 / 255 = 114 = 0x72.
    ASSERT_TRUE(src.BltAdd(&dst, 2, 0, 128));
    ASSERT_TRUE(src.BltSub(&dst, -1, 0, 255));
    EXPECT_TRUE(gridsEqual(Pixels{0x80002488, 0x80006464, 0x800C9972}, pixelsOf(dst), 3));
    // At x -2 nothing overlaps, so the call returns false.
    EXPECT_FALSE(src.BltSub(&dst, -2, 0, 255));
}

TEST(Mtc, VersionOneBlitsAndRowBlits)
{
    TMTC src;
    loadPixels(src, 2, 1, {0x11FFFFFF, 0x22000000});
    TMTC dst;
    loadPixels(dst, 2, 1, {0x40000000, 0x40FFFFFF});
    // The target alpha 0x40 stays; white over black at 128 gives 0x7F, and black over white gives
    // 0x80.
    ASSERT_TRUE(src.zb11_Blt(&dst, 0, 0, 128));
    EXPECT_TRUE(gridsEqual(Pixels{0x407F7F7F, 0x40808080}, pixelsOf(dst), 2));
    // At 255, source pixel (1, 0) is copied together with its alpha 0x22.
    ASSERT_TRUE(src.zb11_BltPart(&dst, 1, 0, 1, 1, 0, 0, 255));
    EXPECT_TRUE(gridsEqual(Pixels{0x22000000, 0x40808080}, pixelsOf(dst), 2));

    auto invertRow = [](psBGRA d, const sBGRA* s, int32_t w, uint32_t alpha) {
        for (int32_t i = 0; i < w; ++i) d[i].all = (~s[i].all & 0x00FFFFFF) | (alpha << 24);
    };
    // The row proc receives the clipped row and the opacity unchanged, so the inverted white lands
    // at (1, 0) with alpha 0x5A.
    ASSERT_TRUE(src.bltPartEx(&dst, 0, 0, 2, 1, 1, 0, 0x5A, invertRow));
    EXPECT_TRUE(gridsEqual(Pixels{0x22000000, 0x5A000000}, pixelsOf(dst), 2));
}

TEST(Mtc, KeyColourBlit)
{
    TMTC src;
    loadPixels(src, 3, 1, {0x0000FF00, 0xFF00FF00, 0x80FF0000});
    TMTC dst;
    loadPixels(dst, 4, 1, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000});
    // The key's alpha byte and the source alpha play no part in the test.
    ASSERT_TRUE(dst.bltWithKey(&src, 1, 0, 0x7700FF00, 255));
    // Both green pixels are skipped whatever their alpha. Red lands at x 3 with the target's alpha
    // 0xFF, not its own 0x80.
    EXPECT_TRUE(gridsEqual(Pixels{0xFF000000, 0xFF000000, 0xFF000000, 0xFFFF0000}, pixelsOf(dst), 4));
    ASSERT_TRUE(dst.bltWithKey(&src, TPoint{-2, 0}, 0x00000000, 128));
    // At x -2 only source pixel 2 lands, at 128 over black: 255 * 128 / 255 = 128.
    EXPECT_EQ(dst.getColor(0, 0), 0xFF800000u);
    EXPECT_FALSE(dst.bltWithKey(&src, 4, 0, 0, 255));
}

TEST(Mtc, MixWithScalesTheDestinationAlphaFirst)
{
    TMTC src;
    loadPixels(src, 1, 1, {0x00123456});
    TMTC dst;
    loadPixels(dst, 2, 1, {0xC8FFFFFF, 0xC8FFFFFF});
    // The second weight is the colour opacity; 0 is refused and the pixels stay unchanged.
    EXPECT_FALSE(dst.mixWith(&src, TPoint{0, 0}, box(0, 0, 1, 1), 128, 0, stdPaint::putAlphaRGB));
    EXPECT_TRUE(gridsEqual(Pixels{0xC8FFFFFF, 0xC8FFFFFF}, pixelsOf(dst), 2));
    ASSERT_TRUE(dst.mixWith(&src, TPoint{1, 0}, box(0, 0, 1, 1), 128, 255, stdPaint::putAlphaRGB));
    // The first weight scales the target alpha. The colour at 255 is replaced outright, and the
    // source alpha 0 plays no part.
    EXPECT_TRUE(gridsEqual(Pixels{0xC8FFFFFF, 0x64123456}, pixelsOf(dst), 2));  // 200 * 128 / 255 = 100

    sBox b = box(0, 0, 1, 1);
    EXPECT_FALSE(dst.mixFill(b, 0, 0, 0, stdPaint::putAlphaRGB));
    ASSERT_TRUE(dst.mixFill(b, 0x00000000, 255, 128, stdPaint::putAlphaRGB));
    // Alpha scale 255 keeps 0xC8, and black over white at 128 gives 255 - 128 = 127.
    EXPECT_EQ(dst.getColor(0, 0), 0xC87F7F7Fu);
}

TEST(Mtc, ExchangeablePut)
{
    TMTC tc(1, 1);
    tc.fillAll(0xFF000000);
    EXPECT_TRUE(TrueCnvs::exPutProc()(&tc, 0, 0, 0x00FFFFFF, 255));
    EXPECT_EQ(tc.getColor(0, 0), 0xFFFFFFFFu);
    // The put proc is shared state of TrueCnvs, so the test installs its own and passes nullptr
    // before it ends.
    TrueCnvs::setExPutProc([](TMTC*, int32_t, int32_t, uint32_t, uint32_t) { return false; });
    EXPECT_FALSE(TrueCnvs::exPutProc()(&tc, 0, 0, 0, 255));
    TrueCnvs::setExPutProc(nullptr);
    // After nullptr the proc is still callable, and it refuses a point outside the 1 x 1 image.
    EXPECT_FALSE(TrueCnvs::exPutProc()(&tc, 1, 0, 0, 255));
}

TEST(Mtc, MixWithTheGeneralMixer)
{
    sTCMixParam normal{};
    normal.fnPut1 = stdPaint::putAlphaRGB;
    normal.fnPut2 = stdPaint::putAlphaRGB;
    TMTC src;
    loadPixels(src, 1, 1, {0xFF640000});  // R 100, opaque
    TMTC dst;
    loadPixels(dst, 2, 1, {0xFF0000C8, 0xFF0000C8});
    EXPECT_FALSE(dst.mixWithEx(&src, TPoint{0, 0}, box(0, 0, 1, 1), 255, 0, normal));
    // Opaque destination: half the source over it.
    ASSERT_TRUE(dst.mixWithEx(&src, TPoint{0, 0}, box(0, 0, 1, 1), 255, 128, normal));
    // Destination opacity 0: the colour is the source's share divided out again.
    ASSERT_TRUE(dst.mixWithEx(&src, TPoint{1, 0}, box(0, 0, 1, 1), 0, 128, normal));
    // On the left, R is 100 * 128 / 255 = 50 and B is 200 * 127 / 255, rounded down to 99, at
    // alpha 0xFF. On the right, alpha becomes 128 and the source share 50 is divided by 128 / 255,
    // giving R 99.
    EXPECT_TRUE(gridsEqual(Pixels{0xFF320063, 0x80630000}, pixelsOf(dst), 2));

    // A transparent source still rewrites the colour unless mtfNopSrcTP is set.
    loadPixels(dst, 2, 1, {0x80000064, 0x80000064});
    sBox b0 = box(0, 0, 1, 1), b1 = box(1, 0, 1, 1);
    ASSERT_TRUE(dst.mixFillEx(b0, 0x00FFFFFF, 255, 255, normal));
    sTCMixParam keep = normal;
    keep.flags = mtfNopSrcTP;
    ASSERT_TRUE(dst.mixFillEx(b1, 0x00FFFFFF, 255, 255, keep));
    // Without the flag, the transparent white fill still moves B from 0x64 to 0x63; with the flag
    // the pixel is untouched.
    EXPECT_TRUE(gridsEqual(Pixels{0x80000063, 0x80000064}, pixelsOf(dst), 2));
}
