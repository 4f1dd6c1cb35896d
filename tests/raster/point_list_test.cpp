/*
 * Tests CPointList, which stores points in tables of kTableSize entries that stay where they are
 * once made, adding a table when the last one fills; Count counts tables while getCount counts
 * points.
 */
#include "raster/point_list.h"

#include <gtest/gtest.h>

TEST(PointList, TablesFillInOrderAndGrowWithoutMoving)
{
    CPointList l(16);
    EXPECT_EQ(l.getCount(), 0);
    EXPECT_EQ(l.getTopCount(), 0);
    EXPECT_EQ(l.getTable(0), nullptr);

    ASSERT_TRUE(l.start());
    EXPECT_EQ(l.Count(), 1);
    EXPECT_EQ(l.remain, CPointList::kTableSize);
    for (int i = 0; i < 1025; ++i) ASSERT_TRUE(l.addPos(i, -i));
    const TPoint* first = l.getTable(0);

    // kTableSize is 1024 here: table 0 holds points 0 to 1023 and the 1025th opens table 1, which
    // holds one point.
    EXPECT_EQ(l.getCount(), 1025);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.getTopCount(), 1);
    EXPECT_EQ(l.getTableCount(0), 1024);
    EXPECT_EQ(l.getTableCount(1), 1);
    EXPECT_EQ(l.getTableCount(2), 0);
    EXPECT_EQ(l.getTableCount(-1), 0);
    EXPECT_EQ(l.getTable(2), nullptr);
    EXPECT_EQ(first[1023].x, 1023);
    EXPECT_EQ(l.getTable(1)[0].x, 1024);
    EXPECT_EQ(l.getTable(1)[0].y, -1024);
    // Fresh places are zero-filled.
    EXPECT_EQ(l.getTable(1)[1].x, 0);
    EXPECT_EQ(l.getTable(1)[1].y, 0);

    // offsetList adds the offset to every stored point: 1024 + 10 = 1034 and -1024 + 20 = -1004.
    ASSERT_TRUE(l.offsetList(TPoint{10, 20}));
    EXPECT_EQ(l.getTable(0), first);
    EXPECT_EQ(first[0].x, 10);
    EXPECT_EQ(first[0].y, 20);
    EXPECT_EQ(l.getTable(1)[0].x, 1034);
    EXPECT_EQ(l.getTable(1)[0].y, -1004);
    // Only stored points move.
    EXPECT_EQ(l.getTable(1)[1].x, 0);

    // start throws everything away and begins one empty table.
    ASSERT_TRUE(l.start());
    EXPECT_EQ(l.Count(), 1);
    EXPECT_EQ(l.getCount(), 0);
    EXPECT_FALSE(l.offsetList(TPoint{1, 1}));

    // deleteAll answers how many tables it freed, so a second call gives 0.
    EXPECT_EQ(l.deleteAll(), 1);
    EXPECT_EQ(l.deleteAll(), 0);
    EXPECT_EQ(l.getCount(), 0);
    EXPECT_FALSE(l.offsetList(TPoint{1, 1}));
}

TEST(PointList, AddWithoutStartMakesItsFirstTable)
{
    CPointList l(0);
    ASSERT_TRUE(l.addPos(7, 8));
    EXPECT_EQ(l.Count(), 1);
    EXPECT_EQ(l.getCount(), 1);
    EXPECT_EQ(l.getTable(0)[0].x, 7);
    EXPECT_EQ(l.getTable(0)[0].y, 8);
    EXPECT_EQ(l.remain, CPointList::kTableSize - 1);
}

TEST(PointList, TableLimitFailsLikeAnAllocation)
{
    CPointList l(4);
    // With maxTables at 1 the 1025th point fails as if memory had run out, and the points already
    // stored are kept.
    l.maxTables = 1;
    ASSERT_TRUE(l.start());
    for (int i = 0; i < CPointList::kTableSize; ++i) ASSERT_TRUE(l.addPos(i, i));
    EXPECT_FALSE(l.addPos(-1, -1));
    EXPECT_EQ(l.getCount(), CPointList::kTableSize);
    EXPECT_EQ(l.getTable(0)[1023].x, 1023);
    ASSERT_TRUE(l.start());
    EXPECT_TRUE(l.addPos(1, 1));
}
