// Keeps at most four rectangles that together cover every rectangle added
// since the last reset (module exUtils2). Block images trace their changed
// areas with it.
//
// Added rectangles are clipped to allSize. Stored rectangles never touch one
// another: touching or overlapping ones are merged, and a fifth separate one
// is merged into the nearest, so the cover may grow beyond what was added.
#pragma once

#include <cstdint>

#include "raster/geometry.h"

struct SRectTracer {
    sSize allSize;     // rectangles are clipped to (0, 0, allSize)
    int32_t cnt;       // 0..4
    sRect rects[4];    // right and bottom excluded
};

namespace exUtils2 {

void clearRectTracer(SRectTracer& t);
void freeRectTracer(SRectTracer& t);
void resetRectTracer(SRectTracer& t, const sSize& size);
// False when r, clipped to allSize, is empty.
bool addTraceRect(SRectTracer& t, const sRect& r);

}  // namespace exUtils2
