/*
 * Tests the 8-bit pattern objects with gtest. For the plain pattern it covers construction,
 * copying and ids, wrapped and negated lookup, stepping along a row, zoom ranges and tiled
 * drawing. For the tone pattern it covers building from tone attributes with its own or a shared
 * maker. The helper below gives a 3 x 2 pattern whose rows are 10 20 30 and 40 50 60, so each
 * expected value can be traced by hand.
 */
#include "brush/pat_obj.h"

#include <gtest/gtest.h>

#include "raster/mtc.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::box;

std::unique_ptr<CPat8> pattern3x2()
{
    auto p = std::make_unique<CPat8>(3, 2, 2);
    testsupport::loadPixels(p->channel(), 3, 2, {10, 20, 30, 40, 50, 60});
    // The pattern is enabled after its pixels are loaded, because a new pattern starts disabled.
    p->setEnable(true);
    return p;
}

TEST(PatObj, CreateAndCopyTakeFreshIds)
{
    CPat8 a(4, 5, 3);
    EXPECT_FALSE(a.enable);
    EXPECT_EQ(a.zoom, 100);
    EXPECT_EQ(a.objType, potStd);
    EXPECT_TRUE(a.isColorEnable());
    EXPECT_TRUE(a.isAlphaEnable());
    EXPECT_EQ(testsupport::pixelsOf(a.channel()), std::vector<uint8_t>(20, 0));
    EXPECT_TRUE(a.setEnable(true));
    a.Fnega = true;
    a.ofs = TPoint{1, 2};
    a.zoom = 150;
    a.setName("網");
    CPat8 b(a);
    // The copy draws a new id, here one past the source's, while every setting is carried over.
    EXPECT_EQ(b.Fid, a.Fid + 1);
    EXPECT_TRUE(b.enable && b.Fnega);
    EXPECT_EQ(b.zoom, 150);
    EXPECT_EQ(+b.ofs.y, 2);
    EXPECT_EQ(b.Fname, "網");
    // The copy's channel pointer refers to its own channel, not to the source's.
    EXPECT_EQ(b.memCH, &b.channel());
    int32_t old = b.setNewID();
    EXPECT_EQ(old, a.Fid + 1);
    EXPECT_GT(b.Fid, old);
    // No memory: the switch stays off.
    CPat8 empty(0, 0, 0);
    EXPECT_FALSE(empty.setEnable(true));
}

TEST(PatObj, SeekPatternWrapsBothWaysAndNegates)
{
    auto pp = pattern3x2();
    CPat8& p = *pp;
    // Example: at (0,0), x is -4 mod 3 = 2 and y is -7 mod 2 = 1, giving pixel (2,1) = 60. The
    // point (4,7) lands on (0,0) = 10.
    p.ofs = TPoint{-4, -7};
    // (ofs + x) mod size, made non-negative.
    const struct {
        int x, y;
        uint8_t v;
    } cases[] = {{0, 0, 60}, {4, 7, 10}, {-1, -1, 20}, {-1, 0, 50}, {1, 1, 10}, {-301, 3, 20}};
    for (auto c : cases) EXPECT_EQ(p.getValue(c.x, c.y), c.v) << c.x << "," << c.y;
    p.Fnega = true;
    // With negation on, the result is 255 minus the byte: 255 - 10 = 245.
    EXPECT_EQ(p.getValue(4, 7), 245);
}

TEST(PatObj, NextScreenToneWrapsAtTheWidth)
{
    auto pp = pattern3x2();
    CPat8& p = *pp;
    uint8_t* d = p.seek(0, 1);
    int32_t x = 0;
    // Each call moves d and x one pixel along row 1. The third call, made from x = 2, brings both
    // back to the start of the row.
    p.nextScreenTone(d, x);
    p.nextScreenTone(d, x);
    EXPECT_EQ(*d, p.channel().getColor(2, 1));
    p.nextScreenTone(d, x);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(d, p.seek(0, 1));
}

TEST(PatObj, ZoomRanges)
{
    CPat8 p(64, 32, 2);
    sRange r;
    p.getZoomRange(r);
    EXPECT_EQ(+r.min, 31);
    EXPECT_EQ(+r.max, 200);

    CPat8Tone t;
    t.toneAttr.dpi = 600;
    t.toneAttr.line = 60;
    t.getZoomRange(r);
    EXPECT_EQ(+r.min, 35);
    EXPECT_EQ(+r.max, 1275);
    // A resolution of 0 from a file gives a range, not a fault.
    t.toneAttr.dpi = 0;
    t.getZoomRange(r);
    EXPECT_GT(+r.max, 0);
}

TEST(PatObj, DrawImageRepeatTilesFromTheBoxCorner)
{
    auto pp = pattern3x2();
    CPat8& p = *pp;
    TMTC tc(5, 3);
    tc.PixelFill(0x11000000);
    // The box starts at column 1, so column 0 keeps its fill. Pattern pixel (0,0) lands at (1,0)
    // and repeats every 3 columns and 2 rows. Colour is written as 255 minus the byte in all three
    // channels while the 0x11 alpha stays, e.g. 255 - 40 = 215.
    p.drawImageRepeat(tc, box(1, 0, 10, 10));
    auto px = testsupport::pixelsOf(tc);
    auto grey = [](uint8_t v) { return 0x11000000u | v * 0x010101u; };
    std::vector<uint32_t> want = {
        0x11000000, grey(245), grey(235), grey(225), grey(245),  //
        0x11000000, grey(215), grey(205), grey(195), grey(215),  //
        0x11000000, grey(245), grey(235), grey(225), grey(245),
    };
    EXPECT_TRUE(testsupport::gridsEqual(px, want, 5));
}

TEST(PatObj, ToneBuildsWithOwnOrSharedMaker)
{
    SToneAttr a;
    tone::initToneAttr(a);
    a.pattern = tptRound;
    a.dpi = 600;
    a.line = 75;  // 8-pixel cells
    a.percent = 40;
    CPat8Tone own;
    // Build fails when no attributes are given.
    EXPECT_FALSE(own.build(nullptr, nullptr, true, nullptr));
    ASSERT_TRUE(own.build(&a, nullptr, false, nullptr));
    EXPECT_TRUE(own.ownMaker);
    EXPECT_TRUE(own.enable);
    // The cell size is dpi over lines: 600 / 75 = 8.
    EXPECT_FLOAT_EQ(own.toneMakerD, 8.0f);
    // The 64 x 64 image is the tone from the origin.
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 5) EXPECT_EQ(own.channel().getColor(x, y), own.toneMaker->getTone(x, y));
    // getValue follows the origin and the negative switch.
    own.ofs = TPoint{3, 1};
    EXPECT_EQ(own.getValue(5, 9), own.toneMaker->getTone(2, 8));
    own.Fnega = true;
    EXPECT_EQ(own.getValue(5, 9), 255 - own.toneMaker->getTone(2, 8));
    sSize sz;
    own.getOfsSize(sz);
    EXPECT_EQ(+sz.x, 100);

    CToneMaker shared;
    CPat8Tone t;
    ASSERT_TRUE(t.build(&a, &shared, true, nullptr));
    CPat8Tone sharedCopy(t);
    EXPECT_EQ(sharedCopy.toneMaker, &shared);
    CPat8Tone ownCopy(own);
    EXPECT_TRUE(ownCopy.ownMaker);
    EXPECT_NE(ownCopy.toneMaker, own.toneMaker);
    // Its maker is not built yet: it shows the stored image.
    EXPECT_EQ(ownCopy.getValue(5, 9), 255 - own.channel().getColor(2, 8));

    // A stored image given without mk is kept as it is.
    TChannel img(4, 4);
    img.PixelFill(77);
    CPat8Tone stored;
    // The given 4 x 4 image sets the pattern's size and pixels.
    ASSERT_TRUE(stored.build(&a, &shared, false, &img));
    EXPECT_EQ(+stored.size.x, 4);
    EXPECT_EQ(stored.channel().getColor(3, 3), 77);
}

TEST(PatObj, TonePreviewIsTheStoredImageAndDrawIsTheInkInverted)
{
    SToneAttr a;
    tone::initToneAttr(a);
    a.dpi = 600;
    a.line = 75;
    a.percent = 30;
    CPat8Tone t;
    ASSERT_TRUE(t.build(&a, nullptr, true, nullptr));
    TMTC tc(70, 3);
    tc.PixelFill(0xFF000000);
    t.drawPreview(tc, box(0, 0, 70, 3));
    // The preview repeats the stored 64-pixel-wide image, so columns past 63 wrap to x mod 64.
    for (int x = 0; x < 70; x += 3) EXPECT_EQ(tc.getColor(x, 1), 0xFF000000u | t.channel().getColor(x % 64, 1) * 0x010101u);
    // Drawing reads the tone shifted by the offset and inverts it: box point (x,2) shows 255 minus
    // tone (x+5,0).
    t.drawImageWithOffset(tc, box(0, 0, 70, 3), 5, -2);
    for (int x = 0; x < 70; x += 3)
        EXPECT_EQ(tc.getColor(x, 2), 0xFF000000u | uint8_t(255 - t.toneMaker->getTone(x + 5, 0)) * 0x010101u);
}

}  // namespace
