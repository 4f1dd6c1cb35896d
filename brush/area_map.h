// Edge coverage and normalised radius of an anti-aliased circle or rotated
// ellipse placed at an exact sub-pixel position (the fourth generation's
// per-dab nib maps).
//
// Maps are int32 cells, size.x per row, in 16.16 (1.0 = full coverage, or
// the rim for radius maps). Positions are 16.16 in map coordinates. Each
// routine works row by row (dirX) or column by column, writes only the cells
// of its runs, and answers in centrePix the cell holding the centre. A run
// that would start outside the map is skipped; one that reaches past the far
// end is cut there.
#pragma once

#include <cstdint>

#include "raster/geometry.h"

// Terms of an ellipse of half major axis a, flatness in per cent and angle;
// the implicit form is AA*x^2 + BB*x*y + CC*y^2 = DD.
struct SEllipseParam {
    float a, b;
    float rad, sn, cn;
    float AA, BB, CC, DD;
    float det;
    float w, h;  // half extents of the axis-aligned bounding box
    float IR;    // 1 / a
    float Flat, IFlat;
};

namespace exPaint5 {

// a in pixels (at least 1/16 is used), flatness limited to 1..100 per cent
// so that the minor axis and its inverse stay finite.
void makeEllipseParam(SEllipseParam& e, float a, int32_t flatness, int32_t degree);

bool makeCircleAreaMap(int32_t* map, const sSize& size, fixp cx, fixp cy, fixp r, bool dirX, TPoint& centrePix);
bool makeCircleRadiusMap(int32_t* map, const sSize& size, fixp cx, fixp cy, fixp r, bool dirX, TPoint& centrePix);
bool makeEllipseAreaMap(int32_t* map, const sSize& size, fixp cx, fixp cy, const SEllipseParam& e, bool dirX,
                        TPoint& centrePix);
bool makeEllipseRadiusMap(int32_t* map, const sSize& size, fixp cx, fixp cy, const SEllipseParam& e, bool dirX,
                          TPoint& centrePix);

}  // namespace exPaint5
