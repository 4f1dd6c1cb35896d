/*
 * Holds the palette's two tool tables and the lookups over them. toolGroupTable describes the
 * sixteen button groups, and toolDetailPalTable gives each tool detail its group, its next variant
 * and its density flag. The lookups check bounds and answer noGroup, noToolDetail or false outside
 * the tables. paintModeLimits turns a paint mode's engine level into the radius editors' limits.
 */
#include "toolpalette/tool_groups.h"

#include "brush/mode_tables.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace zBTool {

// firstToolOfGroup indexes these rows by group number, so each row's group column must equal its
// position. Only the first count entries of variants are meaningful.
const std::array<SToolGroupRow, kToolGroupCount> toolGroupTable = {{
    {0, zbStr::S_TP_HINT_PENCIL, true, 3, {tdPencil5, tdPencil4, tdPencil1}},
    {1, zbStr::S_TP_HINT_ERASER, true, 4, {tdEraser5, tdSeedEraser, tdEraser4, tdEraser1}},
    {2, zbStr::S_TP_HINT_WATER_COLOR, true, 3, {tdWaterColor5, tdWaterColor4, tdWaterColor1}},
    {3, zbStr::S_TP_HINT_AIR_BRUSH, true, 3, {tdAirBrush5, tdAirBrush4, tdAirBrush1}},
    {4, zbStr::S_TP_HINT_BLUR_FINGER, true, 5, {tdBlur4, tdFingerTip4, tdSpread4, tdBlur1, tdFingerTip1}},
    {5, zbStr::S_TP_HINT_BURN_DODGE, true, 4, {tdBurn4, tdDodge4, tdBurn1, tdDodge1}},
    {6, zbStr::S_TP_HINT_FILL_FIGURE, true, 4, {tdFillRectangle, tdFillEllipse, tdFillPolygon, tdFillLasso}},
    {7, zbStr::S_TP_HINT_FILL_GRADIENT, true, 2, {tdSeedFill, tdGradient}},
    {8, zbStr::S_TP_HINT_SELECT, true, 4, {tdSelectRectangle, tdSelectEllipse, tdSelectPolygon, tdSelectLasso}},
    {9, zbStr::S_TP_HINT_MAGIC_WAND, false, 1, {tdMagicWand}},
    {10, zbStr::S_TP_HINT_LAYER_MOVE, true, 2, {tdLayerMove, tdLayerMoveWithSelection}},
    {11, zbStr::S_TP_HINT_TEXT, true, 2, {tdFillText, tdSelectText}},
    {12, zbStr::S_TP_HINT_TRIM, false, 1, {tdTrim}},
    {13, zbStr::S_TP_HINT_SPUIT, false, 1, {tdSpuit}},
    // The hand's menu exists but no button opens it.
    {14, zbStr::S_TP_HINT_GRABBER, false, 2, {tdGrabberPosition, tdGrabberRotation}},
    {15, zbStr::S_TP_HINT_ZOOM, false, 1, {tdZoom}},
}};

// Rows are read by the tool detail's value, so they must stay in enumeration order. Within a group
// the next column runs in the group's menu order and wraps, as in pencil 5 to 4 to 1 and back to
// 5. Single-variant groups point to themselves.
const std::array<SToolDetailPalRow, zbToolDetailCount> toolDetailPalTable = {{
    {tdPencil5, 0, tdPencil4, true},
    {tdPencil4, 0, tdPencil1, true},
    {tdPencil1, 0, tdPencil5, true},
    {tdEraser5, 1, tdSeedEraser, true},
    {tdSeedEraser, 1, tdEraser4, true},
    {tdEraser4, 1, tdEraser1, true},
    {tdEraser1, 1, tdEraser5, true},
    {tdWaterColor5, 2, tdWaterColor4, true},
    {tdWaterColor4, 2, tdWaterColor1, true},
    {tdWaterColor1, 2, tdWaterColor5, true},
    {tdAirBrush5, 3, tdAirBrush4, true},
    {tdAirBrush4, 3, tdAirBrush1, true},
    {tdAirBrush1, 3, tdAirBrush5, true},
    {tdBlur4, 4, tdFingerTip4, true},
    {tdFingerTip4, 4, tdSpread4, true},
    {tdSpread4, 4, tdBlur1, true},
    {tdBlur1, 4, tdFingerTip1, true},
    {tdFingerTip1, 4, tdBlur4, true},
    {tdBurn4, 5, tdDodge4, true},
    {tdDodge4, 5, tdBurn1, true},
    {tdBurn1, 5, tdDodge1, true},
    {tdDodge1, 5, tdBurn4, true},
    {tdFillRectangle, 6, tdFillEllipse, true},
    {tdFillEllipse, 6, tdFillPolygon, true},
    {tdFillPolygon, 6, tdFillLasso, true},
    {tdFillLasso, 6, tdFillRectangle, true},
    {tdSeedFill, 7, tdGradient, true},
    {tdGradient, 7, tdSeedFill, true},
    {tdSelectRectangle, 8, tdSelectEllipse, false},
    {tdSelectEllipse, 8, tdSelectPolygon, false},
    {tdSelectPolygon, 8, tdSelectLasso, false},
    {tdSelectLasso, 8, tdSelectRectangle, false},
    {tdMagicWand, 9, tdMagicWand, false},
    {tdLayerMove, 10, tdLayerMoveWithSelection, false},
    {tdLayerMoveWithSelection, 10, tdLayerMove, false},
    {tdFillText, 11, tdSelectText, true},
    {tdSelectText, 11, tdFillText, false},
    {tdTrim, 12, tdTrim, false},
    {tdSpuit, 13, tdSpuit, false},
    {tdGrabberPosition, 14, tdGrabberPosition, false},
    // The rotation variant returns to the position; the position keeps itself.
    {tdGrabberRotation, 14, tdGrabberPosition, false},
    {tdZoom, 15, tdZoom, false},
}};

namespace {
const SToolDetailPalRow* rowOf(TToolDetail td)
{
    // Converting to size_t lets one comparison reject every value at or past zbToolDetailCount.
    return size_t(td) < toolDetailPalTable.size() ? &toolDetailPalTable[td] : nullptr;
}
}  // namespace

std::uint8_t toolDetailToGroup(TToolDetail td)
{
    const auto* r = rowOf(td);
    // A tool detail outside the table maps to noGroup, the 255 sentinel that no group row uses.
    return r ? r->group : noGroup;
}

TToolDetail nextToolInGroup(TToolDetail td)
{
    const auto* r = rowOf(td);
    // Pressing a group again moves along this column, so a self-pointing row keeps the tool
    // unchanged.
    return r ? r->next : mode::noToolDetail;
}

bool toolDetailHasDensity(TToolDetail td)
{
    const auto* r = rowOf(td);
    // Tool details outside the table report no density edit.
    return r && r->density;
}

TToolDetail firstToolOfGroup(std::uint8_t group)
{
    // For example, group 7 gives tdSeedFill; 16 or more gives noToolDetail.
    return group < kToolGroupCount ? toolGroupTable[group].variants[0] : mode::noToolDetail;
}

std::string toolMenuCaption(TToolDetail td)
{
    // The rotation grabber's menu item has its own string instead of the general tool caption.
    if (td == tdGrabberRotation) return zbRes::loadString(zbStr::S_TP_MENU_GRABBER_ROTATION);
    return mode::getToolDetailCaption(td);
}

bool paintModeLimits(TPaintMode pm, SLevelLimits& out)
{
    // Only the paint level decides the limits, so modes sharing a level share identical limits.
    switch (modedef2::paintModeToPaintLevel(pm)) {
    case pl5: out = {evBrush::PAINT_LEVEL_zB5, 500.0f, 500.0, 50.0}; return true;
    case pl4: out = {evBrush::PAINT_LEVEL_zB4, 200.0f, 200.0, 20.0}; return true;
    case pl1:
    // Levels 1 and 2 both use the zB2 engine: the aspect radius stays at 500, while the radius
    // edit drops to 200.
    case pl2: out = {evBrush::PAINT_LEVEL_zB2, 500.0f, 200.0, 20.0}; return true;
    // On failure out is left as the caller passed it.
    default: return false;
    }
}

}  // namespace zBTool
