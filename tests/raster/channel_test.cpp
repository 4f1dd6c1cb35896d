/*
 * Exercises the single-byte channel: its bottom-up storage and pixel addressing, size limits, blit
 * clipping and copying, blended byte puts, fills and XOR, the half-difference table,
 * bounding-rectangle search, edge modification, the inflation kinds and the replaceable put
 * routine. Each test builds its own channels, fills them through loadPixels, reads them back with
 * pixelsOf and compares whole grids with gridsEqual. ExchangeablePut changes a process-wide put
 * routine and passes nullptr at the end, which brings the default back for later tests.
 */
#include "raster/channel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/debug_out.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

using Bytes = std::vector<uint8_t>;

using namespace testsupport;

namespace {

}  // namespace

TEST(Channel, RowsAreStoredBottomUp)
{
    TChannel ch;
    loadPixels(ch, 3, 2, {1, 2, 3, 4, 5, 6});
    // The lower picture row comes first in memory.
    EXPECT_TRUE(gridsEqual(Bytes{4, 5, 6, 1, 2, 3}, Bytes(ch.m_pBuffer, ch.m_pBuffer + 6), 3));
    // loadPixels takes rows top to bottom, so picture row 0 sits three bytes into the buffer and
    // stepping one picture row down moves -3 bytes.
    EXPECT_EQ(ch.seek(0, 0), ch.m_pBuffer + 3);
    EXPECT_EQ(ch.getSkipLineSize(), -3);
    EXPECT_FALSE(ch.isTopDown());
    EXPECT_EQ(ch.FTCDS, static_cast<pTCDataStruct>(&ch));
    EXPECT_EQ(ch.FPSZ->x, 3);
    EXPECT_EQ(ch.FPSZ->y, 2);
    // (2, 1) lies on the lower picture row, which comes first in memory, so seekPixel8 on the
    // shared data struct lands at offset 2.
    EXPECT_EQ(channel::seekPixel8(*ch.FTCDS, 2, 1), ch.m_pBuffer + 2);
    EXPECT_EQ(ch.PixelGet(-5, 9), 4);  // limited to (0, 1)
    // seekInside limits the same way: (7, -1) becomes (2, 0), the top-right pixel, value 3.
    EXPECT_EQ(*ch.seekInside(7, -1), 3);

    TChannel copy(ch);
    EXPECT_TRUE(gridsEqual(pixelsOf(ch), pixelsOf(copy), 3));
}

TEST(Channel, ResizeRefusesSizesBeforeAllocating)
{
    struct Case {
        int x, y;
        bool ok, enabled;
    };
    // Each case resizes a 4 x 4 channel. Negative sides and 32768 are refused, logged once and
    // leave a 0 x 0 channel; 32767 is accepted; a zero side is accepted but leaves the channel
    // disabled.
    const Case cases[] = {
        {0, 5, true, false},      {5, 0, true, false},       {1, 1, true, true},
        {-1, 5, false, false},    {5, -1, false, false},     {32768, 1, false, false},
        {1, 32768, false, false}, {32767, 1, true, true},
    };
    for (const Case& c : cases) {
        // DebugLines gathers debug output for the scope of one case, so its line count shows
        // whether a refusal was reported.
        DebugLines log;
        TChannel ch(4, 4);
        EXPECT_EQ(ch.Resize(c.x, c.y), c.ok) << c.x << " x " << c.y;
        EXPECT_EQ(ch.isEnable(), c.enabled) << c.x << " x " << c.y;
        EXPECT_EQ(channel::isImageReady(&ch), c.enabled);
        EXPECT_EQ(log.lines.size(), c.ok ? 0u : 1u);
        if (!c.ok) {
            EXPECT_EQ(ch.m_dwWidth, 0);
            EXPECT_EQ(ch.m_dwHeight, 0);
        }
    }
    EXPECT_FALSE(channel::isImageReady(nullptr));

    // A zero side keeps the size it was given and refuses pixel work.
    TChannel empty(0, 5);
    EXPECT_EQ(empty.m_dwHeight, 5);
    // A disabled channel takes the fill without touching memory; fillBox and findRect then report
    // false.
    empty.PixelFill(7);
    EXPECT_FALSE(empty.fillBox(0, 0, 4, 4, 1));
    sRect r{};
    EXPECT_FALSE(empty.findRect(r));
}

TEST(Channel, ClipBltArea)
{
    struct Case {
        const char* what;
        sSize dst, src;
        TPoint p;
        sBox b;
        bool ok;
        TPoint p2;
        sBox b2;
    };
    // clipBltArea trims the point and the source box together. For "negative destination", p.x -3
    // moves to 0 and box.x gains 3; the width becomes the 5 columns of the destination and the
    // height 5 - 2 = 3. For "negative source", box x -1 and y -2 move to 0, p moves by the same 1
    // and 2, and the box shrinks to 3 x 2.
    const Case cases[] = {
        {"inside", {5, 5}, {10, 10}, {1, 1}, box(2, 3, 2, 2), true, {1, 1}, box(2, 3, 2, 2)},
        {"negative destination", {5, 5}, {10, 10}, {-3, 2}, box(0, 0, 10, 10), true, {0, 2}, box(3, 0, 5, 3)},
        {"negative source", {8, 8}, {4, 4}, {2, 2}, box(-1, -2, 4, 4), true, {3, 4}, box(0, 0, 3, 2)},
        {"source past the right", {20, 20}, {4, 4}, {0, 0}, box(2, 0, 5, 4), true, {0, 0}, box(2, 0, 2, 4)},
        {"wholly left", {5, 5}, {10, 10}, {-10, 0}, box(0, 0, 10, 10), false, {}, {}},
        {"wholly below", {5, 5}, {10, 10}, {0, 5}, box(0, 0, 10, 10), false, {}, {}},
        {"source box outside source", {5, 5}, {10, 10}, {0, 0}, box(10, 0, 3, 3), false, {}, {}},
        {"empty box", {5, 5}, {10, 10}, {0, 0}, box(1, 1, 0, 3), false, {}, {}},
        {"hostile extents", {5, 5}, {10, 10}, {INT32_MIN, 0}, box(0, 0, INT32_MAX, 3), false, {}, {}},
    };
    for (const Case& c : cases) {
        // Working copies give each case the table values; the outputs are checked only on success.
        TPoint p = c.p;
        sBox b = c.b;
        ASSERT_EQ(channel::clipBltArea(c.dst, c.src, p, b), c.ok) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ(int(p.x), int(c.p2.x)) << c.what;
        EXPECT_EQ(int(p.y), int(c.p2.y)) << c.what;
        EXPECT_EQ(int(b.x), int(c.b2.x)) << c.what;
        EXPECT_EQ(int(b.y), int(c.b2.y)) << c.what;
        EXPECT_EQ(int(b.w), int(c.b2.w)) << c.what;
        EXPECT_EQ(int(b.h), int(c.b2.h)) << c.what;
    }
}

TEST(Channel, BltPartMovesSourceAndPointTogether)
{
    TChannel src(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) *src.seek(x, y) = static_cast<uint8_t>(y * 10 + x);
    TChannel dst(5, 5);
    dst.PixelFill(0xEE);
    // The point (-3, 2) drops the first three source columns, so destination row y starts at
    // source value (y - 2) * 10 + 3, and source rows past the destination are dropped.
    ASSERT_TRUE(src.BltPart(&dst, TPoint{-3, 2}, box(0, 0, 10, 10)));
    EXPECT_TRUE(gridsEqual(Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE,  //
                                 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,  //
                                 3,    4,    5,    6,    7,     //
                                 13,   14,   15,   16,   17,    //
                                 23,   24,   25,   26,   27},
                           pixelsOf(dst), 5));
    EXPECT_FALSE(src.BltPart(&dst, TPoint{-10, 0}, box(0, 0, 10, 10)));
    EXPECT_FALSE(src.Blt(nullptr, 0, 0));

    // Overlapping copy inside one channel reads every row before writing it.
    TChannel self;
    loadPixels(self, 2, 4, {1, 1, 2, 2, 3, 3, 4, 4});
    // Moving rows 0..2 down one row inside the same channel gives 1,1,1,1,2,2,3,3, so each source
    // row was read before the row below it was overwritten.
    ASSERT_TRUE(self.BltPart(&self, TPoint{0, 1}, box(0, 0, 2, 3)));
    EXPECT_TRUE(gridsEqual(Bytes{1, 1, 1, 1, 2, 2, 3, 3}, pixelsOf(self), 2));
}

TEST(Channel, BytePutsAndFills)
{
    TChannel ch(4, 3);
    ch.PixelFill(100);
    EXPECT_TRUE(ch.setColor(0, 0, 200, 0));
    EXPECT_EQ(ch.getColor(0, 0), 100);
    EXPECT_TRUE(ch.setColor(0, 0, 200, 255));
    EXPECT_EQ(ch.getColor(0, 0), 200);
    // Alpha 128 blends 100 towards 200 by 100 * 128 / 255, truncated to 50, giving 150.
    EXPECT_TRUE(ch.setColor(1, 0, 200, 128));
    EXPECT_EQ(ch.getColor(1, 0), 150);
    EXPECT_FALSE(ch.setColor(-1, 0, 0, 255));
    EXPECT_FALSE(ch.setColor(4, 0, 0, 255));

    ch.PixelFill(0);
    ch.zb11_PixelPut(0, 1, 255, 128);  // T[128][127] = 127
    EXPECT_EQ(ch.getColor(0, 1), 127);
    // Full alpha writes the value as is; alpha 0 leaves the pixel.
    ch.zb11_PixelPut(1, 1, 77, 255);
    EXPECT_EQ(ch.getColor(1, 1), 77);
    ch.zb11_PixelPut(2, 1, 77, 0);
    EXPECT_EQ(ch.getColor(2, 1), 0);
    ch.zb11_PixelPut(9, 9, 77, 255);  // outside: nothing, no fault

    // fillBox clips the box in place: y -1 rises to 0 and the height drops from 2 to 1, the width
    // drops from 5 to the 2 columns left in a 4-wide channel. Only the low byte 0xFF of 0x1FF
    // lands, which the XOR below turns into 0xF0.
    sBox b = box(2, -1, 5, 2);
    ASSERT_TRUE(ch.fillBox(b, 0x1FF));
    EXPECT_EQ(b.x, 2);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.w, 2);
    EXPECT_EQ(b.h, 1);
    sBox all = box(0, 0, 4, 3);
    // XOR with 0x0F turns 0 into 0x0F, 0xFF into 0xF0, the blended 127 (0x7F) into 0x70 and 77
    // (0x4D) into 0x42.
    ASSERT_TRUE(ch.effectXor(all, 0x0F));
    EXPECT_TRUE(gridsEqual(Bytes{0x0F, 0x0F, 0xF0, 0xF0,  //
                                 0x70, 0x42, 0x0F, 0x0F,  //
                                 0x0F, 0x0F, 0x0F, 0x0F},
                           pixelsOf(ch), 4));
    sBox outside = box(4, 0, 2, 2);
    EXPECT_FALSE(ch.fillBox(outside, 1));

    TChannel src;
    loadPixels(src, 2, 1, {10, 200});
    auto keepMax = [](uint8_t* d, uint32_t v) { *d = std::max<uint8_t>(*d, static_cast<uint8_t>(v)); };
    // With the point at (3, 2) only the first source pixel fits; keepMax keeps 15 because it is
    // above 10.
    ASSERT_TRUE(ch.bltEx(&src, TPoint{3, 2}, box(0, 0, 2, 1), keepMax));
    EXPECT_EQ(ch.getColor(3, 2), 15);
    sBox col = box(0, 0, 1, 3);
    // keepMax casts 0x120 to 0x20, raising (0, 0) from 0x0F but leaving 0x70 at (0, 1).
    ASSERT_TRUE(ch.fillEx(col, 0x120, keepMax));
    EXPECT_EQ(ch.getColor(0, 0), 0x20);
    EXPECT_EQ(ch.getColor(0, 1), 0x70);

    // Boxes from event streams may hold any values.
    sBox hostile = box(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX);
    EXPECT_FALSE(ch.fillBox(hostile, 1));
    sBox wide = box(-5, 1, INT32_MAX, 1);
    // A box starting at -5 with width INT32_MAX is cut to the 4-pixel width instead of
    // overflowing.
    ASSERT_TRUE(ch.fillBox(wide, 0x0F));
    EXPECT_EQ(wide.w, 4);
}

TEST(Channel, HalfDiffTable)
{
    // The index puts alpha in the high byte and the difference's low byte below it; that byte is
    // read as signed, since -127 & 255 is 129 yet gives -127. Entries equal 2 * a * d / 255
    // truncated toward zero: 2 * 128 * 127 / 255 = 127.5 gives 127.
    auto T = [](int a, int d) { return channel::tblHalfDiff[(a << 8) | (d & 255)]; };
    EXPECT_EQ(T(128, 127), 127);
    EXPECT_EQ(T(128, -127), -127);
    EXPECT_EQ(T(0, 100), 0);
    EXPECT_EQ(T(100, -1), 0);  // -200 / 255 truncates towards zero
    EXPECT_EQ(T(200, 1), 1);

    sBGRA p{};
    p.all = 0x40000000;
    // Weight 128 moves R, G and B from 0 to 0x7F and leaves the alpha byte 0x40 alone; weight 255
    // reaches the target exactly and weight 0 changes nothing.
    channel::lerpRGBHalfDiff(&p, 0xFFFFFFFF, 128);
    EXPECT_EQ(p.all, 0x407F7F7Fu);
    channel::lerpRGBHalfDiff(&p, 0x00123456, 255);
    EXPECT_EQ(p.all, 0x40123456u);
    channel::lerpRGBHalfDiff(&p, 0x00FFFFFF, 0);
    EXPECT_EQ(p.all, 0x40123456u);
}

TEST(Channel, FindRect)
{
    TChannel ch(10, 12);
    ch.PixelFill(0);
    sRect r{};
    EXPECT_FALSE(ch.findRect(r));
    *ch.seek(4, 7) = 1;
    // The rectangle is half-open: a single pixel at (4, 7) gives x0 4, x1 5, y0 7, y1 8.
    ASSERT_TRUE(ch.findRect(r));
    EXPECT_EQ(r.x0, 4);
    EXPECT_EQ(r.y0, 7);
    EXPECT_EQ(r.x1, 5);
    EXPECT_EQ(r.y1, 8);
    *ch.seek(9, 0) = 5;
    *ch.seek(0, 11) = 5;
    // Pixels in opposite corners widen it to the whole 10 x 12 channel.
    ASSERT_TRUE(ch.findRect(r));
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.y0, 0);
    EXPECT_EQ(r.x1, 10);
    EXPECT_EQ(r.y1, 12);
}

TEST(Channel, ModifyEdgeFillsTheInsideOnly)
{
    TChannel ch;
    loadPixels(ch, 5, 5,
         {9, 9, 9, 0, 0,  //
          9, 9, 9, 9, 0,  //
          9, 9, 9, 9, 0,  //
          0, 9, 9, 9, 0,  //
          0, 0, 0, 0, 0});
    // In this grid the pixels that come out 255 are exactly those whose up, down, left and right
    // neighbours are all nonzero; every other pixel keeps its value.
    ch.modifyEdge(box(0, 0, 5, 5), [](uint8_t* p, bool edge) {
        if (!edge) *p = 255;
    });
    EXPECT_TRUE(gridsEqual(Bytes{9, 9,   9,   0, 0,  //
                                 9, 255, 255, 9, 0,  //
                                 9, 255, 255, 9, 0,  //
                                 0, 9, 9, 9,   0,  //
                                 0, 0, 0, 0,   0},
                           pixelsOf(ch), 5));

    // A routine that clears pixels does not shift the edge of later ones.
    loadPixels(ch, 3, 3, {5, 5, 5, 5, 5, 5, 5, 5, 5});
    // Edge flags come from the values before the routine runs: if cleared border pixels fed back,
    // the centre would count as edge too.
    ch.modifyEdge(box(0, 0, 3, 3), [](uint8_t* p, bool edge) { *p = edge ? 0 : 1; });
    EXPECT_TRUE(gridsEqual(Bytes{0, 0, 0, 0, 1, 0, 0, 0, 0}, pixelsOf(ch), 3));
}

TEST(Channel, MakeInflateKinds)
{
    const Bytes dot{0, 0, 0, 0, 0,  //
                    0, 0, 0, 0, 0,  //
                    0, 0, 7, 0, 0,  //
                    0, 0, 0, 0, 0,  //
                    0, 0, 0, 0, 0};
    TChannel ch;
    loadPixels(ch, 5, 5, dot);
    // The dot takes the first value and each of its eight neighbours the second.
    ch.makeInflate(255, 128);
    EXPECT_TRUE(gridsEqual(Bytes{0, 0,   0,   0,   0,  //
                                 0, 128, 128, 128, 0,  //
                                 0, 128, 255, 128, 0,  //
                                 0, 128, 128, 128, 0,  //
                                 0, 0,   0,   0,   0},
                           pixelsOf(ch), 5));

    loadPixels(ch, 5, 5, dot);
    // The anti-aliased kind gives side neighbours 84 and diagonal neighbours 42.
    ch.makeInflateAA(255);
    EXPECT_TRUE(gridsEqual(Bytes{0, 0,  0,   0,  0,  //
                                 0, 42, 84,  42, 0,  //
                                 0, 84, 255, 84, 0,  //
                                 0, 42, 84,  42, 0,  //
                                 0, 0,  0,   0,  0},
                           pixelsOf(ch), 5));

    // A one-pixel notch gains on every side it touches; the border clips growth.
    loadPixels(ch, 4, 3,
         {1, 0, 1, 0,  //
          1, 1, 1, 0,  //
          0, 0, 0, 0});
    ch.makeInflateAA(255);
    EXPECT_TRUE(gridsEqual(Bytes{255, 168, 255, 84,  //
                                 255, 255, 255, 84,  //
                                 84,  84,  84,  42},
                           pixelsOf(ch), 4));

    loadPixels(ch, 3, 2, {0, 3, 0, 9, 0, 0});
    // Each nonzero pixel becomes 200, whatever its value, and no zero pixel grows here.
    ch.makeInflateNA(200);
    EXPECT_TRUE(gridsEqual(Bytes{0, 200, 0, 200, 0, 0}, pixelsOf(ch), 3));
}

TEST(Channel, ExchangeablePut)
{
    TChannel ch(2, 2);
    ch.PixelFill(0);
    // The default put writes the value at full alpha and refuses x 2 in a 2-wide channel; nullptr
    // later brings this default back.
    EXPECT_TRUE(channel::exPutProc()(&ch, 1, 1, 90, 255));
    EXPECT_EQ(ch.getColor(1, 1), 90);
    EXPECT_FALSE(channel::exPutProc()(&ch, 2, 1, 90, 255));
    channel::setExPutProc([](TChannel* c, int32_t x, int32_t y, uint32_t, uint32_t) { return c->setColor(x, y, 1, 255); });
    EXPECT_TRUE(channel::exPutProc()(&ch, 0, 0, 90, 255));
    EXPECT_EQ(ch.getColor(0, 0), 1);
    channel::setExPutProc(nullptr);
    EXPECT_TRUE(channel::exPutProc()(&ch, 0, 0, 90, 255));
    EXPECT_EQ(ch.getColor(0, 0), 90);
}
