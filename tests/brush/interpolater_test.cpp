#include "brush/interpolater.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using PointList = std::vector<const SStrokeData*>;

SStrokeData sd(float x, float y, float p = 1.0f) { return SStrokeData{x, y, p}; }

// An interpolater of type t fed with the samples (the first one starts it).
void feed(CInterpolater& ip, eInterpolateType t, const std::vector<SStrokeData>& s)
{
    ip.setType(t);
    ASSERT_TRUE(ip.start(&s[0]));
    for (size_t i = 1; i < s.size(); ++i) ip.add(&s[i]);
}

}  // namespace

TEST(Interpolater, BSplineWorkedValues)
{
    const SStrokeData q[4] = {sd(0, 30, 0), sd(6, 12, 0), sd(12, 6, 0.2f), sd(30, 0, 0.6f)};
    struct Case {
        float t, x, y, p;
    };
    // t = 0: (Q0 + 4 Q1 + Q2) / 6; t = 1: (Q1 + 4 Q2 + Q3) / 6;
    // t = 0.5: weights 0.125, 2.875, 2.875, 0.125 over 6.
    for (const Case& c : {Case{0, 6, 14, 0.2f}, Case{1, 14, 6, 0.6f}, Case{0.5f, 9.25f, 9.25f, 0.4f}}) {
        SStrokeData out{};
        strkmngr::evalBSpline(q, c.t, out);
        EXPECT_FLOAT_EQ(out.x, c.x) << c.t;
        EXPECT_FLOAT_EQ(out.y, c.y) << c.t;
        EXPECT_FLOAT_EQ(out.p, c.p) << c.t;
    }
}

TEST(Interpolater, PointsOnlyOnceEnoughSamplesWereGiven)
{
    CInterpolater ip;
    PointList list{nullptr};
    EXPECT_FALSE(ip.getInterpolatePoints(&list));  // never started
    EXPECT_EQ(list.size(), 1u);

    feed(ip, iptBSpline, {sd(0, 0), sd(10, 0), sd(20, 5)});
    EXPECT_FALSE(ip.getInterpolatePoints(&list));  // three samples
    EXPECT_EQ(list, PointList{nullptr});
    const SStrokeData d = sd(30, 0);
    ip.add(&d);
    EXPECT_FALSE(ip.getInterpolatePoints(nullptr));
    EXPECT_TRUE(ip.getInterpolatePoints(&list));
    EXPECT_GE(list.size(), 2u);

    // The manager's reset starts the count again.
    ip.reset();
    EXPECT_FALSE(ip.getInterpolatePoints(&list));

    CInterpolater lin;
    feed(lin, iptLinear, {sd(1, 2, 0.5f)});
    EXPECT_FALSE(lin.getInterpolatePoints(&list));
    const SStrokeData b = sd(4, 6, 0.75f);
    lin.add(&b);
    ASSERT_TRUE(lin.getInterpolatePoints(&list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->x, 1.0f);
    EXPECT_EQ(list[0]->p, 0.5f);
    EXPECT_EQ(list[1]->x, 4.0f);
    EXPECT_EQ(list[1]->p, 0.75f);
}

// Evenly spaced collinear samples, and one sample repeated (the pen held
// still), give just the two ends of the piece.
TEST(Interpolater, StraightOrStillSamplesGiveOnlyTheEnds)
{
    struct Case {
        std::vector<SStrokeData> in;
        float x0, x1, p0, p1;
    };
    const Case cases[] = {
        {{sd(0, 0, 0.1f), sd(7, 3, 0.2f), sd(14, 6, 0.3f), sd(21, 9, 0.4f)}, 7, 14, 0.3f, 0.4f},
        {{sd(5, 9, 0.5f), sd(5, 9, 0.5f), sd(5, 9, 0.5f), sd(5, 9, 0.5f), sd(5, 9, 0.5f)}, 5, 5, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        CInterpolater ip;
        feed(ip, iptBSpline, c.in);
        PointList list;
        ASSERT_TRUE(ip.getInterpolatePoints(&list));
        ASSERT_EQ(list.size(), 2u);
        EXPECT_FLOAT_EQ(list[0]->x, c.x0);
        EXPECT_FLOAT_EQ(list[1]->x, c.x1);
        EXPECT_FLOAT_EQ(list[0]->p, c.p0);
        EXPECT_FLOAT_EQ(list[1]->p, c.p1);
    }
}

// Every point is the curve at a multiple of 1/32, in order: a sharp, large
// corner is refined everywhere down to 1/32; a gentle bend only in part.
TEST(Interpolater, SubdivisionFollowsTheBend)
{
    const SStrokeData corner[4] = {sd(0, 0), sd(2000, 0), sd(2000, 2000), sd(0, 2000)};
    const SStrokeData gentle[4] = {sd(0, 0), sd(10, 0), sd(20, 6), sd(30, 20)};
    struct Case {
        const SStrokeData* q;
        size_t minPts, maxPts;
    };
    for (const Case& c : {Case{corner, 33, 33}, Case{gentle, 3, 32}}) {
        CInterpolater ip;
        feed(ip, iptBSpline, {c.q[0], c.q[1], c.q[2], c.q[3]});
        PointList list;
        ASSERT_TRUE(ip.getInterpolatePoints(&list));
        EXPECT_GE(list.size(), c.minPts);
        EXPECT_LE(list.size(), c.maxPts);
        int lastK = -1;
        for (const SStrokeData* pt : list) {
            int found = -1;
            for (int k = 0; k <= 32 && found < 0; ++k) {
                SStrokeData want{};
                strkmngr::evalBSpline(c.q, float(k) / 32.0f, want);
                if (want.x == pt->x && want.y == pt->y && want.p == pt->p) found = k;
            }
            ASSERT_GT(found, lastK) << "points out of curve order";
            lastK = found;
        }
        EXPECT_EQ(lastK, 32);
    }
}

TEST(Interpolater, TypeChanges)
{
    CInterpolater ip;
    EXPECT_EQ(ip.getType(), iptLinear);
    EXPECT_FALSE(ip.setType(iptLinear));
    EXPECT_TRUE(ip.setType(iptBSpline));
    EXPECT_FALSE(ip.setType(eInterpolateType(7)));
    EXPECT_EQ(ip.getType(), iptBSpline);
}
