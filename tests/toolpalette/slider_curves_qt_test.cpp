// The palette's slider curves: the table of positions the pen-size, view
// scale and shape-scale sliders map to, the snapping and the zoom buttons.
#include <cmath>

#include <gtest/gtest.h>

#include "toolpalette/slider_curves.h"

namespace {

using namespace sliderCurves;

// The radius the curve gives at slider position q (the curve's own units).
float radiusAt(float q) { return 199.9f * nibRadiusOut(q) + 0.1f; }
float scaleAt(float q, bool snap) { return 15.9375f * dispScaleOut(q, snap) + 0.0625f; }

TEST(SliderCurves, RadiusTable)
{
    struct Row {
        float q, radius;
    };
    const Row rows[] = {{0.0f, 0.1f}, {0.25f, 7.2049f}, {0.5f, 20.0f}, {0.75f, 49.887f}, {1.0f, 200.0f}};
    for (const Row& r : rows) {
        EXPECT_NEAR(radiusAt(r.q), r.radius, r.radius * 2e-3f) << r.q;
        EXPECT_NEAR(nibRadiusIn(nibRadiusOut(r.q)), r.q, 1e-4f) << r.q;
    }
    // A pen-size step is finer for small radii than the old linear step.
    const float small = nibRadiusOut(0.1f);
    EXPECT_LT(stepPosition(small, true, nibRadiusIn, nibRadiusOut) - small, 0.05f);
    EXPECT_EQ(stepPosition(1.0f, true, nibRadiusIn, nibRadiusOut), 1.0f);
    EXPECT_EQ(stepPosition(0.0f, false, nibRadiusIn, nibRadiusOut), 0.0f);
}

TEST(SliderCurves, OutOfRangeAndNaNPositions)
{
    EXPECT_EQ(nibRadiusOut(-1.0f), 0.0f);
    EXPECT_EQ(nibRadiusOut(std::nanf("")), 0.0f);
    EXPECT_EQ(nibRadiusOut(3.0f), 1.0f);
    EXPECT_EQ(dispScaleIn(std::nanf("")), dispScaleIn(0.0f));
}

TEST(SliderCurves, ViewScale)
{
    EXPECT_NEAR(scaleAt(0.5f, false), 1.0f, 1e-6f);
    EXPECT_NEAR(scaleAt(0.0f, false), 0.0625f, 1e-6f);
    EXPECT_NEAR(scaleAt(1.0f, false), 16.0f, 1e-4f);
    EXPECT_NEAR(dispScaleIn(dispScaleOut(0.3f, false)), 0.3f, 1e-5f);
    // Snapped: between 1 and 3/2 the nearer wins.
    auto qOf = [](double s) { return float((16.0 * s - 1.0) / (15.0 * s + 15.0)); };
    EXPECT_NEAR(scaleAt(qOf(1.1), true), 1.0f, 1e-4f);
    EXPECT_NEAR(scaleAt(qOf(1.4), true), 1.5f, 1e-4f);
    EXPECT_NEAR(scaleAt(qOf(1.3), true), 1.5f, 1e-4f);
    EXPECT_NEAR(scaleAt(qOf(0.6), true), 2.0f / 3.0f, 1e-4f);
    // The transform scale is the same curve without the snapping; on another
    // range its middle is still 100 %.
    EXPECT_NEAR(optScaleOut(qOf(1.1), 6.25f, 1600.0f), dispScaleOut(qOf(1.1), false), 1e-6f);
    EXPECT_NEAR(optScaleIn(0.3f, 6.25f, 1600.0f), dispScaleIn(0.3f), 1e-6f);
    EXPECT_NEAR(optScaleOut(0.5f, 0.0f, 10000.0f) * 10000.0f, 100.0f, 1e-2f);
    EXPECT_NEAR(optScaleIn(0.01f, 0.0f, 10000.0f), 0.5f, 1e-6f);
}

TEST(SliderCurves, ViewAngleSnapsTo15Degrees)
{
    EXPECT_NEAR(dispRotOut(37.0f / 360.0f + 0.5f, true), 30.0f / 360.0f + 0.5f, 1e-5f);
    EXPECT_NEAR(dispRotOut(38.0f / 360.0f + 0.5f, true), 45.0f / 360.0f + 0.5f, 1e-5f);
    EXPECT_EQ(dispRotOut(0.123f, false), 0.123f);
    EXPECT_TRUE(snapOn(true, false));
    EXPECT_FALSE(snapOn(true, true));
    EXPECT_TRUE(snapOn(false, true));
}

TEST(SliderCurves, ShapeScaleKeepsOneInTheMiddle)
{
    for (auto [a, b] : {std::pair{0.1f, 4.0f}, std::pair{0.5f, 2.0f}, std::pair{0.25f, 10.0f}}) {
        const float s = (b - a) * nibShpSclOut(0.5f, a, b) + a;
        EXPECT_NEAR(s, 1.0f, 1e-5f) << a << " " << b;
        EXPECT_NEAR(nibShpSclOut(nibShpSclIn(0.7f, a, b), a, b), 0.7f, 1e-5f);
        EXPECT_EQ(nibShpSclOut(0.0f, a, b), 0.0f);
        EXPECT_NEAR(nibShpSclOut(1.0f, a, b), 1.0f, 1e-6f);
    }
}

TEST(SliderCurves, ZoomButtonsStep)
{
    EXPECT_FLOAT_EQ(zoomButtonPercent(100.0f, true), 150.0f);
    EXPECT_FLOAT_EQ(zoomButtonPercent(100.0f, false), 200.0f / 3.0f);
    EXPECT_FLOAT_EQ(zoomButtonPercent(120.0f, true), 150.0f);
    EXPECT_FLOAT_EQ(zoomButtonPercent(1600.0f, true), 1600.0f);
    EXPECT_FLOAT_EQ(zoomButtonPercent(6.25f, false), 6.25f);
}

}  // namespace
