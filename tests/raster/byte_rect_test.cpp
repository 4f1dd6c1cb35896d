/*
 * Tests the SByteRect helpers: allocating, attaching and detaching a rect's byte buffer, and
 * copying clipped rectangles between a rect and a TChannel. numbered fills a channel so that every
 * byte encodes its position, which lets the expected grids be written in hex as row and column
 * digits. Failing calls are checked to leave the rect's buffer, size and the channel's pixels as
 * they were.
 */
#include "raster/byte_rect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "raster/channel.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

using namespace exUtils2;

namespace {

using testsupport::box;

// A channel whose byte at (x, y) is y * 16 + x.
void numbered(TChannel& ch, int w, int h)
{
    // ASSERT_TRUE here only leaves this helper, so the calling test carries on even if the resize
    // fails.
    ASSERT_TRUE(ch.Resize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) *ch.seek(x, y) = uint8_t(y * 16 + x);
}

std::vector<uint8_t> pixels(const TChannel& ch)
{
    std::vector<uint8_t> v;
    for (int y = 0; y < ch.m_dwHeight; ++y)
        for (int x = 0; x < ch.m_dwWidth; ++x) v.push_back(ch.getColor(x, y));
    return v;
}

// Copies the rect's whole buffer, byteRectBytes long, for grid comparisons.
std::vector<uint8_t> bytes(const SByteRect& r) { return {r.buffer, r.buffer + byteRectBytes(r)}; }

}  // namespace

TEST(ByteRect, SavesAndRestoresAClippedPartOfAChannel)
{
    TChannel ch;
    numbered(ch, 5, 4);
    SByteRect r{};
    // Hangs over the left and bottom edges: only (0, 1) .. (2, 3) is taken.
    ASSERT_TRUE(copyByteRectFromChannel(r, ch, box(-2, 1, 5, 9)));
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.height, 3);
    EXPECT_TRUE(testsupport::gridsEqual<uint8_t>({0x10, 0x11, 0x12,  //
                                                  0x20, 0x21, 0x22,  //
                                                  0x30, 0x31, 0x32},
                                                 bytes(r), 3));

    // Written back at (3, -1): only its columns 0..1 and rows 1..2 land.
    ch.PixelFill(0);
    sBox done{};
    // At (3, -1) the 3 by 3 rect covers columns 3..5 and rows -1..1, clipped to 3..4 and 0..1;
    // done reports that box in channel coordinates.
    ASSERT_TRUE(copyByteRectToChannel(r, ch, TPoint{3, -1}, &done));
    EXPECT_TRUE(testsupport::gridsEqual<uint8_t>({0, 0, 0, 0x20, 0x21,  //
                                                  0, 0, 0, 0x30, 0x31,  //
                                                  0, 0, 0, 0, 0,        //
                                                  0, 0, 0, 0, 0},
                                                 pixels(ch), 5));
    EXPECT_EQ(done.x, 3);
    EXPECT_EQ(done.y, 0);
    EXPECT_EQ(done.w, 2);
    EXPECT_EQ(done.h, 2);

    // Whole round trip in place.
    numbered(ch, 5, 4);
    ASSERT_TRUE(copyByteRectFromChannel(r, ch, box(1, 1, 3, 2)));
    const std::vector<uint8_t> before = pixels(ch);
    ch.PixelFill(0xEE);
    // Only the 3 by 2 box at (1, 1) is restored; everything else keeps 0xEE.
    ASSERT_TRUE(copyByteRectToChannel(r, ch, TPoint{1, 1}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(ch.getColor(x, y), inside ? before[y * 5 + x] : 0xEE) << x << "," << y;
        }
    freeByteRect(r);
}

TEST(ByteRect, NothingToCopyLeavesEverythingAlone)
{
    TChannel ch;
    numbered(ch, 4, 4);
    SByteRect r{};
    ASSERT_TRUE(allocByteRect(r, 2, 2));
    uint8_t* kept = r.buffer;
    // Off the right edge, wholly above, zero and negative widths, x + w past INT32_MAX, and a box
    // ending at -1; each must fail without touching r.
    for (const sBox& b : {box(4, 0, 2, 2), box(0, -3, 4, 3), box(1, 1, 0, 2), box(1, 1, -5, 2),
                          box(INT32_MAX - 1, 0, 100, 2), box(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX)}) {
        EXPECT_FALSE(copyByteRectFromChannel(r, ch, b)) << b.x << "," << b.y << "," << b.w << "," << b.h;
        EXPECT_EQ(r.buffer, kept);
        EXPECT_EQ(r.width, 2);
    }

    const std::vector<uint8_t> before = pixels(ch);
    // (-2, 0) puts the 2 by 2 rect wholly left of the channel; the extreme points test position
    // arithmetic near the int limits.
    for (const TPoint& p : {TPoint{4, 0}, TPoint{-2, 0}, TPoint{0, 4}, TPoint{INT32_MAX, 0}, TPoint{INT32_MIN, 0}})
        EXPECT_FALSE(copyByteRectToChannel(r, ch, p)) << p.x << "," << p.y;
    SByteRect none{};
    // A rect without a buffer copies nothing.
    EXPECT_FALSE(copyByteRectToChannel(none, ch, TPoint{0, 0}));
    EXPECT_EQ(pixels(ch), before);

    TChannel empty;  // no pixels at all
    EXPECT_FALSE(copyByteRectFromChannel(r, empty, box(0, 0, 1, 1)));
    EXPECT_FALSE(copyByteRectToChannel(r, empty, TPoint{0, 0}));
    freeByteRect(r);
}

TEST(ByteRect, AllocationOwnershipAndHostileSizes)
{
    SByteRect r{};
    ASSERT_TRUE(allocByteRect(r, 3, 2));
    EXPECT_EQ(byteRectBytes(r), 6);
    r.buffer[5] = 9;
    uint8_t* kept = r.buffer;
    // Asking for the same size again keeps the buffer and its bytes.
    ASSERT_TRUE(allocByteRect(r, 3, 2));  // same size: same buffer, same bytes
    EXPECT_EQ(r.buffer, kept);
    EXPECT_EQ(r.buffer[5], 9);

    // Negative sizes and products of 2^31 bytes or more fail and keep the old buffer.
    for (auto [w, h] : {std::pair{-1, 2}, {2, -1}, {65536, 32768}, {INT32_MAX, 2}}) {
        EXPECT_FALSE(allocByteRect(r, w, h)) << w << "x" << h;
        EXPECT_EQ(r.buffer, kept);
    }
    EXPECT_FALSE(attachByteRect(r, sSize{-3, 4}, nullptr));
    EXPECT_EQ(r.buffer, kept);

    // A zero size releases the buffer and returns false.
    EXPECT_FALSE(allocByteRect(r, 0, 5));  // nothing to hold
    EXPECT_EQ(r.buffer, nullptr);
    EXPECT_EQ(byteRectBytes(r), 0);

    auto* mem = static_cast<uint8_t*>(std::malloc(12));
    // An attached buffer comes back from detachByteRect, which clears r, so the caller frees it
    // with std::free.
    ASSERT_TRUE(attachByteRect(r, sSize{4, 3}, mem));
    EXPECT_EQ(byteRectBytes(r), 12);
    uint8_t* back = detachByteRect(r);
    EXPECT_EQ(back, mem);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.buffer, nullptr);
    std::free(back);
    initByteRect(r);
}
