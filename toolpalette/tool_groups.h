// The palette's tool tables: the sixteen button groups with their hints and
// variants, and for each tool detail its group, the variant that follows it
// when the group's button is pressed again with Alt, and whether it uses the
// density edit. The engine-generation limits of the radius editors are a
// table too. Lookups accept any byte and answer "none" outside the tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "brush/engine_interfaces.h"
#include "brush/tool_vocab.h"

namespace zBTool {

inline constexpr int kToolGroupCount = 16;
inline constexpr std::uint8_t noGroup = 255;

struct SToolGroupRow {
    std::uint8_t group;
    int hintId;
    bool hasPopup;  // a drop arrow opens the variant menu
    std::uint8_t count;
    std::array<TToolDetail, 5> variants;  // menu order; the first is the start variant
};

struct SToolDetailPalRow {
    TToolDetail tool;
    std::uint8_t group;
    TToolDetail next;
    bool density;  // the density edit is enabled
};

extern const std::array<SToolGroupRow, kToolGroupCount> toolGroupTable;
extern const std::array<SToolDetailPalRow, zbToolDetailCount> toolDetailPalTable;

std::uint8_t toolDetailToGroup(TToolDetail td);
// The next-variant column; noToolDetail outside the enumeration.
TToolDetail nextToolInGroup(TToolDetail td);
bool toolDetailHasDensity(TToolDetail td);
// The group's start variant; noToolDetail outside 0..15.
TToolDetail firstToolOfGroup(std::uint8_t group);
// The caption of a variant's menu item.
std::string toolMenuCaption(TToolDetail td);

// What a paint mode's engine generation sets on the palette and main window.
struct SLevelLimits {
    evBrush::ePaintLevel level;
    float aspMaxRadius;  // the aspect editor's largest radius
    double radiusMax;    // the radius edit's maximum and wrap maximum
    double radiusCentre;
};
// False for a value outside TPaintMode.
bool paintModeLimits(TPaintMode pm, SLevelLimits& out);

// The cursor rows: by paint mode (the standard row; the fine row is the
// detail cursor throughout) and by sub-kind, standard and fine.
extern const std::array<std::uint16_t, zbPaintModeCount> brushCursorRow;
extern const std::array<std::uint16_t, zbToolSubKindCount> toolCursorRowStandard;
extern const std::array<std::uint16_t, zbToolSubKindCount> toolCursorRowFine;
inline constexpr std::uint16_t kFineCursor = 34;

}  // namespace zBTool
