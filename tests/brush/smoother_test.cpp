#include "brush/smoother.h"

#include <gtest/gtest.h>

#include "brush/stroke_param.h"

namespace {

SStrokeData sd(float x, float y, float p = 1.0f) { return SStrokeData{x, y, p}; }

}  // namespace

TEST(Smoother, LevelZeroPassesSamplesThrough)
{
    CSmoother s;
    const SStrokeData first = sd(3, 4, 0.5f);
    ASSERT_TRUE(s.start(&first));
    for (const SStrokeData in : {sd(7.5f, -2, 0.25f), sd(1e6f, 3, 1), sd(-4, 0.125f, 0)}) {
        ASSERT_TRUE(s.add(&in));
        SStrokeData out{};
        ASSERT_TRUE(s.getSmoothData(out));
        EXPECT_EQ(out.x, in.x);
        EXPECT_EQ(out.y, in.y);
        EXPECT_EQ(out.p, in.p);
    }
}

// The average covers the raw newer half and the already smoothed older half:
// worked by hand, a plain moving average would give 2, 4, 8 at level 1.
TEST(Smoother, RecursiveAverageWorkedValues)
{
    struct Case {
        int32_t level;
        std::vector<float> in;   // x of the samples after the start sample 0
        std::vector<float> out;  // x of the centre after each
    };
    const Case cases[] = {
        {1, {4, 8, 12}, {2, 5, 8.5f}},
        // The first output averages the start sample repeated with the new one.
        {2, {10, 20}, {2.5f, 8.125f}},
    };
    for (const Case& c : cases) {
        CSmoother s;
        ASSERT_TRUE(s.setSmoothLevel(c.level));
        const SStrokeData first = sd(0, 0, 0.1f);
        ASSERT_TRUE(s.start(&first));
        for (size_t i = 0; i < c.in.size(); ++i) {
            const SStrokeData in = sd(c.in[i], -c.in[i], 0.2f + 0.1f * float(i));
            ASSERT_TRUE(s.add(&in));
            SStrokeData out{};
            ASSERT_TRUE(s.getSmoothData(out));
            EXPECT_FLOAT_EQ(out.x, c.out[i]) << "level " << c.level << " sample " << i;
            EXPECT_FLOAT_EQ(out.y, -c.out[i]);
            // The centre keeps the pressure of the sample level places back.
            const float wantP = i >= size_t(c.level) ? 0.2f + 0.1f * float(i - size_t(c.level)) : 0.1f;
            EXPECT_FLOAT_EQ(out.p, wantP);
        }
    }
}

TEST(Smoother, PenHeldStillStaysPut)
{
    CSmoother s;
    ASSERT_TRUE(s.setSmoothLevel(3));
    const SStrokeData still = sd(12.5f, -7.25f, 0.5f);
    ASSERT_TRUE(s.start(&still));
    for (int k = 0; k < 20; ++k) {
        ASSERT_TRUE(s.add(&still));
        SStrokeData out{};
        ASSERT_TRUE(s.getSmoothData(out));
        EXPECT_EQ(out.x, still.x);
        EXPECT_EQ(out.y, still.y);
    }
}

TEST(Smoother, StraightEvenLineStaysOnLineTwoSamplesBehind)
{
    CSmoother s;
    ASSERT_TRUE(s.setSmoothLevel(2));
    auto at = [](int k) { return sd(3.0f * float(k), 1.0f + 1.5f * float(k)); };
    const SStrokeData first = at(0);
    ASSERT_TRUE(s.start(&first));
    SStrokeData out{};
    for (int k = 1; k <= 40; ++k) {
        const SStrokeData in = at(k);
        ASSERT_TRUE(s.add(&in));
        ASSERT_TRUE(s.getSmoothData(out));
        EXPECT_NEAR(out.y, 1.0f + 0.5f * out.x, 1e-3f) << k;
    }
    const SStrokeData behind = at(38);
    EXPECT_NEAR(out.x, behind.x, 1e-3f);
    EXPECT_NEAR(out.y, behind.y, 1e-3f);
}

TEST(Smoother, LevelIsBoundedAndAWindowIsNeeded)
{
    CSmoother s;
    SStrokeData out{};
    const SStrokeData a = sd(1, 2);
    EXPECT_FALSE(s.add(&a));  // not started
    EXPECT_FALSE(s.getSmoothData(out));
    EXPECT_FALSE(s.start(nullptr));

    EXPECT_FALSE(s.setSmoothLevel(-1));
    EXPECT_EQ(s.getSmoothLevel(), 0);
    EXPECT_TRUE(s.setSmoothLevel(INT32_MAX));
    EXPECT_EQ(s.getSmoothLevel(), kMaxSmoothLevel);
    ASSERT_TRUE(s.start(&a));
    EXPECT_TRUE(s.isEnabled());

    // A level changed during a stroke waits for the next start.
    ASSERT_TRUE(s.setSmoothLevel(0));
    const SStrokeData b = sd(5, 6);
    ASSERT_TRUE(s.add(&b));
    ASSERT_TRUE(s.getSmoothData(out));
    EXPECT_NE(out.x, 5.0f);
    ASSERT_TRUE(s.start(&a));
    ASSERT_TRUE(s.add(&b));
    ASSERT_TRUE(s.getSmoothData(out));
    EXPECT_EQ(out.x, 5.0f);
}
