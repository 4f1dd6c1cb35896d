#include <gtest/gtest.h>

#include <cstring>

#include "brush/color_slot_group.h"

namespace {

sRGBA rgb(uint8_t r, uint8_t g, uint8_t b)
{
    sRGBA c;
    c.R = r;
    c.G = g;
    c.B = b;
    c.A = 255;
    return c;
}

TEST(ColorSlotGroup, StartsEmptyWithClearedSlots)
{
    CColorSlotGroup g(16);
    EXPECT_EQ(g.name, "untitled");
    EXPECT_EQ(g.slotMaxIdx, -1);
    EXPECT_EQ(g.slotList.num, 16);
    const void* p;
    int32_t len;
    EXPECT_FALSE(g.getSlotImage(p, len));
    EXPECT_FALSE(g.refresh());
    EXPECT_EQ(g.getSlot(0), nullptr);
    // Slots beyond the last one in use are cleared stops.
    ASSERT_TRUE(g.setColor(2, rgb(1, 2, 3), 100, 255));
    const sCRSlot* s = g.getSlot(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->enable, 0);
    EXPECT_EQ(s->union_, 1);
    EXPECT_EQ(s->opaque, 255);
    EXPECT_EQ(s->id, 1);
    EXPECT_EQ(s->col.A, 255);
    ASSERT_TRUE(g.getSlotImage(p, len));
    EXPECT_EQ(len, 72);
}

TEST(ColorSlotGroup, RefreshSharesTheLengthOutAndEndsAtOne)
{
    CColorSlotGroup g(4);
    ASSERT_TRUE(g.setColor(0, rgb(255, 0, 0), 1, 255));
    ASSERT_TRUE(g.setColor(1, rgb(0, 255, 0), 3, 255));
    ASSERT_TRUE(g.setColor(2, rgb(0, 0, 255), 999, 128));  // the last width does not count
    ASSERT_TRUE(g.refresh());
    EXPECT_EQ(g.enbNum, 3);
    EXPECT_EQ(g.widthSum, 4);
    EXPECT_EQ(g.topIdx, 0);
    EXPECT_EQ(g.endIdx, 2);
    EXPECT_EQ(g.getSlot(0)->left, 0);
    EXPECT_EQ(g.getSlot(0)->rate, 0x4000);
    EXPECT_EQ(g.getSlot(1)->left, 0x4000);
    EXPECT_EQ(g.getSlot(1)->rate, 0xC000);
    EXPECT_EQ(g.getSlot(2)->left, 0x10000);
    EXPECT_EQ(g.getSlot(2)->rate, 0);

    CColorSlotGroup h(16);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(h.setColor(i, *g.getSlot(i)));
    EXPECT_FALSE(h.compare(g));  // not refreshed yet
    ASSERT_TRUE(h.refresh());
    EXPECT_TRUE(h.compare(g));
    h.getSlot(1)->opaque = 1;
    EXPECT_FALSE(h.compare(g));

    // Widths summing to zero cannot be refreshed.
    CColorSlotGroup z(4);
    ASSERT_TRUE(z.setColor(0, rgb(0, 0, 0), 0, 255));
    ASSERT_TRUE(z.setColor(1, rgb(0, 0, 0), 0, 255));
    EXPECT_FALSE(z.refresh());
}

TEST(ColorSlotGroup, SlotBytesStayWithinASixteenBitLength)
{
    CColorSlotGroup g(1000);
    EXPECT_TRUE(g.setColor(2728, rgb(1, 1, 1), 1, 255));
    EXPECT_FALSE(g.setColor(2729, rgb(1, 1, 1), 1, 255));
    EXPECT_FALSE(g.setColor(-1, rgb(1, 1, 1), 1, 255));
    const void* p;
    int32_t len;
    ASSERT_TRUE(g.getSlotImage(p, len));
    EXPECT_EQ(len, 2729 * 24);
    EXPECT_LE(len, 0xFFFF);
    g.reset(0);
    EXPECT_EQ(g.growNum, 1000);
    EXPECT_EQ(g.slotMaxIdx, -1);
}

}  // namespace
