// Last-used values of the rendering filters' dialogs (clouds/rock, plasma,
// tiles, mosaic, colour halftone), kept for the run only, and the records
// their commands build from them. A command run from the menu takes what its
// dialog would open with (colours from the drawing and background colours)
// and keeps it as the last-used values; the repeat command reads them back.
#pragma once

#include <cstdint>

#include "filters/flt_obj.h"

class CFlt4Core;

namespace fltRender {
// One run-time store of last-used values per unit.
template <class T> T& lastStore()
{
    static T s;
    return s;
}
}  // namespace fltRender

namespace Clouds4 {
struct SLast {
    uint32_t colour2 = 0x00000000u;  // record cell 0
    uint32_t colour1 = 0x00FFFFFFu;  // record cell 1
    int32_t kind = 0;                // 0 clouds, 1 rock
    int32_t width = 256, height = 256;
    int32_t contrast[2] = {100, 100};
    int32_t softness = 50;
    bool wrap = true;
    bool preview = true;
};
SLast& last();
// A new seed each time; the layer image's size as the tile when wrap-around is off.
bool loadLastParams(sFltObj6& rec, CFlt4Core& core);
}  // namespace Clouds4

namespace DlgPlasma {
struct SLast {
    bool mono = false;
    int32_t contrast = 100;  // per cent
    uint8_t mode = 0;
    int32_t opacity = 100;  // per cent
    bool preview = true;
};
SLast& last();
bool loadLastParams(sFltObj4& rec, CFlt4Core& core);
}  // namespace DlgPlasma

namespace Tiles4 {
struct SLast {
    uint8_t shape = 1;  // 1 squares, 0 triangles
    bool three = false;
    int32_t width = 32;
    uint32_t colour[3] = {0, 0, 0};  // 0x00RRGGBB
    uint8_t opacity[3] = {255, 255, 255};
    bool preview = true;
};
SLast& last();
bool loadLastParams(sFltObj4& rec, CFlt4Core& core);
}  // namespace Tiles4

namespace Mosaic4 {
struct SLast {
    int32_t size = 16;
    bool preview = true;
};
SLast& last();
bool loadLastParams(sFltObj2& rec, CFlt4Core& core);
}  // namespace Mosaic4

namespace ColorHalftone4 {
struct SLast {
    int32_t size = 8, red = 18, green = 72, blue = 0;
    bool preview = true;
};
SLast& last();
bool loadLastParams(sFltObj4& rec, CFlt4Core& core);
}  // namespace ColorHalftone4

namespace fltRender {
// The clouds record of the two clouds commands: foreground to background,
// contrast 256, the given blend mode, full opacity.
void makeCloudsRecord(sFltObj4& rec, uint32_t fg, uint32_t bg, uint32_t seed, uint8_t mode);
// Every unit above back to its start values.
void resetLast();
}  // namespace fltRender
