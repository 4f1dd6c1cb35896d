/*
 * Tests the gradient object: each construction or copy takes the next id from one shared counter,
 * and a copy keeps the attributes and slots under a new id. A two-colour object holds two packed
 * stops, and its attribute setters normalise the repeat count.
 */
#include <gtest/gtest.h>

#include "brush/grad_obj.h"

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

TEST(GradObj, IdsComeFromOneCounterAndCopiesTakeNewOnes)
{
    CGradObj a;
    CGradObj b(rgb(1, 2, 3), rgb(4, 5, 6), "two");
    // Consecutive constructions take consecutive ids.
    EXPECT_EQ(b.Fid, a.Fid + 1);
    b.attr.gradType = gtRot;
    b.attr.gradRepCnt = 7;
    CGradObj c(b);
    EXPECT_EQ(c.Fid, b.Fid + 1);
    EXPECT_EQ(c.attr.gradType, gtRot);
    EXPECT_EQ(c.attr.gradRepCnt, 7);
    EXPECT_TRUE(c.crsg->compare(*b.crsg));
    EXPECT_EQ(c.crsg->name, "two");
    const int32_t old = c.Fid;
    // setNewID returns the old id and takes the next one.
    EXPECT_EQ(c.setNewID(), old);
    EXPECT_EQ(c.Fid, old + 1);
}

TEST(GradObj, TwoColourPresetAndAttributes)
{
    CGradObj g(rgb(10, 20, 30), rgb(40, 50, 60), "pair");
    const CColorSlotGroup& s = *g.crsg;
    EXPECT_EQ(s.growNum, 16);
    EXPECT_TRUE(s.isPacked());
    EXPECT_EQ(s.slotMaxIdx, 1);
    EXPECT_EQ(s.getSlot(0)->width, 0x10000);
    EXPECT_EQ(s.getSlot(0)->rate, 0x10000);
    EXPECT_EQ(s.getSlot(1)->left, 0x10000);
    EXPECT_EQ(s.getColor(0).all, rgb(10, 20, 30).all);
    EXPECT_EQ(s.getColor(0x10000).all, rgb(40, 50, 60).all);

    SGradAttr init{1, gtGrade, gmReturn, grEndless, 9};
    // The input is ignored: the defaults come back, and they match a new object's attributes.
    gradate::initGradAttr(init);
    EXPECT_EQ(init.enbAttr, 0);
    EXPECT_EQ(init.gradType, gtLinear);
    EXPECT_EQ(init.gradMap, gmNormal);
    EXPECT_EQ(init.gradRep, grTimes);
    EXPECT_EQ(init.gradRepCnt, 1);
    EXPECT_EQ(0, memcmp(&init, &g.attr, sizeof init));

    // A count of 0 or below is held to 1.
    for (int32_t cnt : {0, -3}) {
        g.copyGradAttr(SGradAttr{1, gtRot, gmReturn, grEndless, cnt});
        EXPECT_EQ(g.attr.gradRepCnt, 1);
        EXPECT_EQ(g.attr.gradMap, gmReturn);
    }
    // Returns the previous state: after copyGradAttr enabled it, false returns true, then true
    // returns false.
    EXPECT_TRUE(g.switchEnbGradAttr(false));
    EXPECT_FALSE(g.switchEnbGradAttr(true));
    EXPECT_EQ(g.attr.enbAttr, 1);

    g.setDefaultName(3);
    EXPECT_EQ(g.crsg->name, "untitled3");
}

}  // namespace
