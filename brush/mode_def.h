// The older tool numbering and the shapes of the line tools. Both are one byte
// wide and stored in settings and presets, so their numbering is fixed.
#pragma once

#include <cstdint>

enum TToolMode : std::uint8_t {
    TOOL_PEN,       // 0
    TOOL_ROT,       // 1
    TOOL_HAND,      // 2
    TOOL_DELETE,    // 3
    TOOL_FILL,      // 4
    TOOL_ZOOMIN,    // 5
    TOOL_ZOOMOUT,   // 6
    TOOL_CUT,       // 7
    TOOL_MOVE,      // 8
    TOOL_SPOIT,     // 9
    TOOL_DRAW,      // 10
    TOOL_AREAFILL,  // 11
    TOOL_LINE,      // 12
    TOOL_FREELINE,  // 13
    TOOL_TEXT,      // 14
    TOOL_TEXTSEL,   // 15
    TOOL_SELECT,    // 16
    TOOL_FREESEL,   // 17
    TOOL_WAND,      // 18
    TOOL_GRAD,      // 19
    TOOL_CROP,      // 20
    TOOL_MAX_NUM,   // 21: the count, not a tool
};

enum eDRAWMODE : std::uint8_t {
    DRAWMODE_BOX,       // 0
    DRAWMODE_POLYGON,   // 1
    DRAWMODE_ELLIPSE,   // 2
    DRAWMODE_LINE,      // 3
    DRAWMODE_POLYLINE,  // 4
    DRAWMODE_CURVE,     // 5
    DRAWMODE_MAX_NUM,   // 6: the count, not a shape
};
