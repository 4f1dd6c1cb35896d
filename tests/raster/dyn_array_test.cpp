/*
 * Tests the dynArray records, whose ptr, num and size fields hold the memory, the element count
 * and the element size. allocDynArray keeps the leading bytes only when the element size is
 * unchanged and zeroes any growth, while reallocDynArray copies bytes across element sizes. Every
 * allocator refuses negative, zero or overflowing sizes and leaves the record as it was. Copy,
 * move and detach hand memory between records, and the fills write every element, the 2-D and
 * point variants following the same rules.
 */
#include "raster/dyn_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace dynArray;

namespace {
// Writes bytes 1, 2, 3 and so on across the whole array, so later checks can tell kept bytes from
// zeroed ones; the arrays here stay under 256 bytes, so no value repeats.
void fillSequence(SDynArray& a)
{
    auto* p = items<uint8_t>(a);
    for (int i = 0; i < dynArrayBytes(a); ++i) p[i] = uint8_t(i + 1);
}
}  // namespace

TEST(DynArray, AllocKeepsLeadingBytesOnlyForTheSameElementSize)
{
    SDynArray a{};
    ASSERT_TRUE(allocDynArray(a, 4, 3));
    fillSequence(a);
    void* before = a.ptr;
    EXPECT_TRUE(allocDynArray(a, 4, 3));  // same shape: untouched
    EXPECT_EQ(a.ptr, before);

    // 4 x 3 = 12 bytes are kept and 4 x 5 = 20 are held, so bytes 12 to 19 must read zero.
    ASSERT_TRUE(allocDynArray(a, 4, 5));  // grows: the first 12 bytes stay, the rest is zero
    EXPECT_EQ(a.num, 5);
    EXPECT_EQ(dynArrayBytes(a), 20);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(items<uint8_t>(a)[i], i + 1);
    for (int i = 12; i < 20; ++i) EXPECT_EQ(items<uint8_t>(a)[i], 0);

    // 2 x 10 is the same 20 bytes as before, yet every byte reads zero, because the element size
    // changed.
    ASSERT_TRUE(allocDynArray(a, 2, 10));  // another element size: old contents gone
    EXPECT_EQ(a.size, 2);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(items<uint8_t>(a)[i], 0);

    // A count of zero returns false and leaves the record empty, with num 0.
    EXPECT_FALSE(allocDynArray(a, 2, 0));  // nothing to hold
    EXPECT_FALSE(isValidDynArray(a));
    EXPECT_EQ(a.num, 0);
    freeDynArray(a);
}

TEST(DynArray, HostileSizesAreRefusedAndLeaveTheRecordAlone)
{
    SDynArray a{};
    ASSERT_TRUE(allocDynArray(a, 8, 2));
    const SDynArray saved = a;
    struct Case {
        int32_t elem, count;
    } cases[] = {{8, -1}, {0, 4}, {-8, 4}, {8, INT32_MAX / 8 + 1}, {INT32_MAX, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.elem << " x " << c.count);
        EXPECT_FALSE(allocDynArray(a, c.elem, c.count));
        EXPECT_FALSE(reallocDynArray(a, c.elem, c.count));
        EXPECT_EQ(a.ptr, saved.ptr);
        EXPECT_EQ(a.num, saved.num);
        EXPECT_EQ(a.size, saved.size);
    }
    freeDynArray(a);

    SDynArray2D g{};
    EXPECT_FALSE(allocDynArray2D(g, 4, -2, 3));
    EXPECT_FALSE(allocDynArray2D(g, 4, 65536, 65536));  // w * h overflows 32 bits
    // 1 x 65536 x 32768 is 2^31, one past INT32_MAX, so a byte count that fits only as an unsigned
    // 32-bit value is refused as well.
    EXPECT_FALSE(allocDynArray2D(g, 1, 65536, 32768));  // exactly 2^31 bytes
    EXPECT_FALSE(isValidDynArray2D(g));

    SDynPos p{};
    EXPECT_FALSE(allocDynPos(p, -1));
    EXPECT_FALSE(allocDynPos(p, INT32_MAX / 8 + 1));
    EXPECT_FALSE(isValidDynPos(p));
}

TEST(DynArray, ReallocCopiesAcrossElementSizes)
{
    SDynArray a{};
    ASSERT_TRUE(reallocDynArray(a, 4, 4));  // no memory yet: a plain allocation
    fillSequence(a);
    // Shrinking from 4 x 4 = 16 bytes to 2 x 5 = 10 keeps the first 10 bytes and replaces both
    // size and num.
    ASSERT_TRUE(reallocDynArray(a, 2, 5));  // 16 bytes to 10
    EXPECT_EQ(a.size, 2);
    EXPECT_EQ(a.num, 5);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(items<uint8_t>(a)[i], i + 1);
    // Growing from 10 bytes to 3 x 4 = 12 keeps the 10 and zeroes bytes 10 and 11.
    ASSERT_TRUE(reallocDynArray(a, 3, 4));  // 10 bytes to 12
    for (int i = 0; i < 10; ++i) EXPECT_EQ(items<uint8_t>(a)[i], i + 1);
    EXPECT_EQ(items<uint8_t>(a)[10], 0);
    EXPECT_EQ(items<uint8_t>(a)[11], 0);
    freeDynArray(a);
}

TEST(DynArray, MoveCopyAndDetachHandOverOwnership)
{
    SDynArray src{}, dst{};
    ASSERT_TRUE(allocDynArray(src, 1, 6));
    fillSequence(src);

    ASSERT_TRUE(copyDynArray(dst, src));
    EXPECT_NE(dst.ptr, src.ptr);
    EXPECT_EQ(std::memcmp(dst.ptr, src.ptr, 6), 0);
    // A move into a record that already owns memory is refused, and the source keeps its memory.
    EXPECT_FALSE(moveDynArray(dst, src));  // dst already holds memory
    EXPECT_TRUE(isValidDynArray(src));

    // Detaching hands the block to the caller and empties dst; the test then releases it with
    // std::free.
    void* raw = detachDynArray(dst);
    EXPECT_FALSE(isValidDynArray(dst));
    EXPECT_EQ(dst.num, 0);
    std::free(raw);

    void* srcMem = src.ptr;
    // dst is empty now, so the move succeeds: dst takes the source's very pointer and count, and
    // the source is cleared to null, 0 and 0.
    ASSERT_TRUE(moveDynArray(dst, src));
    EXPECT_EQ(dst.ptr, srcMem);
    EXPECT_EQ(dst.num, 6);
    EXPECT_EQ(src.ptr, nullptr);
    EXPECT_EQ(src.num, 0);
    EXPECT_EQ(src.size, 0);

    SDynArray other{};
    // Copying from the emptied source succeeds but yields a record that is not valid.
    EXPECT_TRUE(copyDynArray(other, src));  // an empty source leaves an empty copy
    EXPECT_FALSE(isValidDynArray(other));
    freeDynArray(dst);

    SDynPos p{}, q{};
    ASSERT_TRUE(allocDynPos(p, 3));
    p.ptr[2] = TPoint{7, 8};
    // Regrowing with the same element size keeps point 2 and zeroes the new points 3 and 4.
    ASSERT_TRUE(allocDynPos(p, 5));  // grows keeping the points
    EXPECT_EQ(p.ptr[2].x, 7);
    EXPECT_EQ(p.ptr[4].y, 0);
    ASSERT_TRUE(moveDynPos(q, p));
    EXPECT_FALSE(isValidDynPos(p));
    EXPECT_EQ(q.num, 5);
    freeDynPos(q);
}

TEST(DynArray, FillsWriteEveryElement)
{
    SDynArray2D g{};
    // A 5 x 3 grid of 3-byte elements: 15 elements and 45 bytes.
    ASSERT_TRUE(allocDynArray2D(g, 3, 5, 3));
    EXPECT_EQ(g.num, 15);
    EXPECT_EQ(dynArray2DBytes(g), 45);
    const uint8_t elem[3] = {0xA1, 0xB2, 0xC3};
    ASSERT_TRUE(fillDynArray2DElem(g, elem));
    for (int i = 0; i < 45; ++i) ASSERT_EQ(items<uint8_t>(g)[i], elem[i % 3]) << i;
    // The pattern may also come from inside the array itself.
    items<uint8_t>(g)[12] = 9;
    // The pattern is element 4 itself (bytes 12 to 14, now 9, B2 and C3), and the check expects
    // every element to receive the pattern as it stood before the fill overwrote it.
    ASSERT_TRUE(fillDynArray2DElem(g, items<uint8_t>(g) + 12));
    for (int i = 0; i < 45; ++i) ASSERT_EQ(items<uint8_t>(g)[i], (i % 3 == 0) ? 9 : elem[i % 3]) << i;

    void* before = g.ptr;
    // Asking for the same shape again keeps the same memory.
    EXPECT_TRUE(allocDynArray2D(g, 3, 5, 3));
    EXPECT_EQ(g.ptr, before);
    ASSERT_TRUE(fillDynArray2D(g, 0x11));
    EXPECT_EQ(items<uint8_t>(g)[44], 0x11);
    freeDynArray2D(g);
    // Once freed, the grid refuses both fills, as a zero-initialised array refuses fillDynArray
    // below.
    EXPECT_FALSE(fillDynArray2D(g, 0));
    EXPECT_FALSE(fillDynArray2DElem(g, elem));

    SDynArray a{};
    EXPECT_FALSE(fillDynArray(a, 1));
}
