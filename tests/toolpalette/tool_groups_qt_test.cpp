// The palette's tool tables against the tool-detail table of the palette:
// group, next variant, glyph, density edit and engine generation.
#include "toolpalette/tool_groups.h"

#include <gtest/gtest.h>

#include "brush/mode_tables.h"
#include "controls/glyph_manager.h"

namespace {

using L = evBrush::ePaintLevel;
// Marks rows whose detail has no paint mode with limits.
constexpr int kNone = -1;

struct Row {
    TToolDetail td;
    int group;
    TToolDetail next;
    TzBGlyphType glyph;
    bool density;
    int level;  // kNone: not a painting tool
};

// Written from the tool-detail table, one line per row.
const Row kRows[] = {
    {tdPencil5, 0, tdPencil4, zgPencil5, true, L::PAINT_LEVEL_zB5},
    {tdPencil4, 0, tdPencil1, zgPencil4, true, L::PAINT_LEVEL_zB4},
    {tdPencil1, 0, tdPencil5, zgPencil1, true, L::PAINT_LEVEL_zB2},
    {tdEraser5, 1, tdSeedEraser, zgEraser5, true, L::PAINT_LEVEL_zB5},
    {tdSeedEraser, 1, tdEraser4, zgSeedEraser, true, kNone},
    {tdEraser4, 1, tdEraser1, zgEraser4, true, L::PAINT_LEVEL_zB4},
    {tdEraser1, 1, tdEraser5, zgEraser1, true, L::PAINT_LEVEL_zB2},
    {tdWaterColor5, 2, tdWaterColor4, zgWaterColor5, true, L::PAINT_LEVEL_zB5},
    {tdWaterColor4, 2, tdWaterColor1, zgWaterColor4, true, L::PAINT_LEVEL_zB4},
    {tdWaterColor1, 2, tdWaterColor5, zgWaterColor1, true, L::PAINT_LEVEL_zB2},
    {tdAirBrush5, 3, tdAirBrush4, zgAirBrush5, true, L::PAINT_LEVEL_zB5},
    {tdAirBrush4, 3, tdAirBrush1, zgAirBrush4, true, L::PAINT_LEVEL_zB4},
    {tdAirBrush1, 3, tdAirBrush5, zgAirBrush1, true, L::PAINT_LEVEL_zB2},
    {tdBlur4, 4, tdFingerTip4, zgBlur4, true, L::PAINT_LEVEL_zB4},
    {tdFingerTip4, 4, tdSpread4, zgFingertip4, true, L::PAINT_LEVEL_zB4},
    {tdSpread4, 4, tdBlur1, zgSpread4, true, L::PAINT_LEVEL_zB4},
    {tdBlur1, 4, tdFingerTip1, zgBlur1, true, L::PAINT_LEVEL_zB2},
    {tdFingerTip1, 4, tdBlur4, zgFingertip1, true, L::PAINT_LEVEL_zB2},
    {tdBurn4, 5, tdDodge4, zgBurn4, true, L::PAINT_LEVEL_zB4},
    {tdDodge4, 5, tdBurn1, zgDodge4, true, L::PAINT_LEVEL_zB4},
    {tdBurn1, 5, tdDodge1, zgBurn1, true, L::PAINT_LEVEL_zB2},
    {tdDodge1, 5, tdBurn4, zgDodge1, true, L::PAINT_LEVEL_zB2},
    {tdFillRectangle, 6, tdFillEllipse, zgFillRectangle, true, kNone},
    {tdFillEllipse, 6, tdFillPolygon, zgFillEllipse, true, kNone},
    {tdFillPolygon, 6, tdFillLasso, zgFillPolygon, true, kNone},
    {tdFillLasso, 6, tdFillRectangle, zgFillLasso, true, kNone},
    {tdSeedFill, 7, tdGradient, zgSeedFill, true, kNone},
    {tdGradient, 7, tdSeedFill, zgGradient, true, kNone},
    {tdSelectRectangle, 8, tdSelectEllipse, zgSelectRectangle, false, kNone},
    {tdSelectEllipse, 8, tdSelectPolygon, zgSelectEllipse, false, kNone},
    {tdSelectPolygon, 8, tdSelectLasso, zgSelectPolygon, false, kNone},
    {tdSelectLasso, 8, tdSelectRectangle, zgSelectLasso, false, kNone},
    {tdMagicWand, 9, tdMagicWand, zgMagicWand, false, kNone},
    {tdLayerMove, 10, tdLayerMoveWithSelection, zgMoveLayer, false, kNone},
    {tdLayerMoveWithSelection, 10, tdLayerMove, zgMoveLayerWithSelection, false, kNone},
    {tdFillText, 11, tdSelectText, zgFillText, true, kNone},
    {tdSelectText, 11, tdFillText, zgSelectText, false, kNone},
    {tdTrim, 12, tdTrim, zgCrop, false, kNone},
    {tdSpuit, 13, tdSpuit, zgSpuit, false, kNone},
    {tdGrabberPosition, 14, tdGrabberPosition, zgGrabber, false, kNone},
    {tdGrabberRotation, 14, tdGrabberPosition, zgDegree, false, kNone},
    {tdZoom, 15, tdZoom, zgZoom, false, kNone},
};
// Adding a tool detail without adding its row here stops the build.
static_assert(std::size(kRows) == zbToolDetailCount);

// For each row, a detail counts as painting only when it maps to a paint mode and that mode has
// level limits; only then is the level compared. Every detail is also found in its own group, and
// its next variant stays in that group, so Alt cycling never leaves the group.
TEST(ToolGroups, EveryDetailMatchesTheTable)
{
    for (const Row& r : kRows) {
        SCOPED_TRACE(int(r.td));
        EXPECT_EQ(zBTool::toolDetailToGroup(r.td), r.group);
        EXPECT_EQ(zBTool::nextToolInGroup(r.td), r.next);
        EXPECT_EQ(zBGlyph::toolDetailToGlyph(r.td), r.glyph);
        EXPECT_EQ(zBTool::toolDetailHasDensity(r.td), r.density);
        TPaintMode pm{};
        zBTool::SLevelLimits lim{};
        // Short-circuit evaluation means the limits are requested only when a paint mode was
        // found.
        const bool paints = mode::toolDetailToPaintMode(r.td, pm) && zBTool::paintModeLimits(pm, lim);
        EXPECT_EQ(paints, r.level != kNone);
        if (paints) {
            EXPECT_EQ(int(lim.level), r.level);
        }
        // The group lists the detail among its variants, and the next variant stays in the group.
        const auto& g = zBTool::toolGroupTable[size_t(r.group)];
        // The search stops at count, so slots of variants past count are never treated as members.
        EXPECT_NE(std::find(g.variants.begin(), g.variants.begin() + g.count, r.td), g.variants.begin() + g.count);
        // Single-variant groups such as tdMagicWand name themselves as next, and this still holds
        // for them.
        EXPECT_EQ(zBTool::toolDetailToGroup(r.next), r.group);
    }
}

// zB5 allows a radius up to 500 with a centre of 50, and zB4 up to 200 with a centre of 20. Values
// outside the tables give false, noGroup or noToolDetail rather than an index past an array.
TEST(ToolGroups, LevelLimitsAndOutOfRangeBytes)
{
    zBTool::SLevelLimits l{};
    ASSERT_TRUE(zBTool::paintModeLimits(pmPencil5, l));
    EXPECT_EQ(l.aspMaxRadius, 500.0f);
    EXPECT_EQ(l.radiusMax, 500.0);
    EXPECT_EQ(l.radiusCentre, 50.0);
    ASSERT_TRUE(zBTool::paintModeLimits(pmBlur4, l));
    EXPECT_EQ(l.aspMaxRadius, 200.0f);
    EXPECT_EQ(l.radiusMax, 200.0);
    EXPECT_EQ(l.radiusCentre, 20.0);
    // The old engines: 500 in the aspect editor but 200 in the radius edit.
    ASSERT_TRUE(zBTool::paintModeLimits(pmPencil1, l));
    EXPECT_EQ(l.level, evBrush::PAINT_LEVEL_zB2);
    EXPECT_EQ(l.aspMaxRadius, 500.0f);
    EXPECT_EQ(l.radiusMax, 200.0);

    EXPECT_FALSE(zBTool::paintModeLimits(TPaintMode(200), l));
    EXPECT_EQ(zBTool::toolDetailToGroup(TToolDetail(42)), zBTool::noGroup);
    EXPECT_EQ(zBTool::nextToolInGroup(TToolDetail(255)), mode::noToolDetail);
    // Groups run from 0 to 15, so 16 has no first tool.
    EXPECT_EQ(zBTool::firstToolOfGroup(16), mode::noToolDetail);
    EXPECT_FALSE(zBTool::toolDetailHasDensity(TToolDetail(99)));
    // Captions are compared as exact strings, so any change of wording fails here.
    EXPECT_EQ(zBTool::toolMenuCaption(tdGrabberRotation), "表示回転");
    EXPECT_EQ(zBTool::toolMenuCaption(tdPencil4), "鉛筆 - 4互換");
}

TEST(ToolGroups, ShapeMenusListEllipseBeforePolygonWhileTheirInputVariantsAreTheOtherWay)
{
    // The menus (and Alt's cycle) go rectangle, ellipse, polygon, lasso; the
    // input sets number the shapes by figure kind: polygon 1, ellipse 2. The
    // two orders are different things and both hold.
    for (int group : {6, 8}) {
        const auto& row = zBTool::toolGroupTable[size_t(group)];
        // The fill shapes (group 6) use event set 7, and the selection shapes (group 8) use set 8.
        const int set = group == 6 ? 7 : 8;
        // The menu position maps to the input variant: position 1 (ellipse) is variant 2, position
        // 2 (polygon) is variant 1, and positions 0 and 3 are unchanged.
        const int expectVariant[] = {0, 2, 1, 3};
        for (int i = 0; i < 4; ++i) {
            const TToolSubKind tsk = mode::toolDetailToSubKind(row.variants[size_t(i)]);
            EXPECT_EQ(mode::subKindToEventSet(tsk), set) << group << "/" << i;
            EXPECT_EQ(mode::subKindToVariant(tsk), expectVariant[i]) << group << "/" << i;
        }
    }
    // Pins the menu order itself, independent of the variant numbers checked above.
    EXPECT_EQ(zBTool::toolGroupTable[6].variants[1], tdFillEllipse);
    EXPECT_EQ(zBTool::toolGroupTable[8].variants[2], tdSelectPolygon);
}

}  // namespace
