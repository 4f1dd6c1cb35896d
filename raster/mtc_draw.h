// Drawing on 32-bit images: integer lines with an opacity ramp, one-pixel box
// outlines, the two-pixel anti-aliased float line and the supersampled discs
// of the oldest brush engines.
//
// Exact numbers matter: old event files replay through these routines. The
// discs of exDrawCircle go through the exchangeable image put
// (TrueCnvs::setExPutProc), those of zb11_DrawCircle through
// TMTC::zb11_PixelPut, the float line through TMTC::setColor. Pixels outside
// the image are skipped; coordinates may lie anywhere.
#pragma once

#include <cstdint>

#include "raster/geometry.h"
#include "raster/mtc.h"
#include "raster/std_paint.h"

namespace mtcDraw {

// n + 1 pixels from (x0, y0) to (x1, y1), n the larger of |dx| and |dy|; the
// opacity runs from a0 to a1, each step truncated.
void drawLine(TMTC& tc, int32_t x0, int32_t y0, int32_t a0, int32_t x1, int32_t y1, int32_t a1, uint32_t col,
              fptrPixelPut4core fnPut);

// One-pixel outline, each pixel drawn once: top and left edges in colTL,
// right and bottom edges in colBR; a box one pixel wide or high is a single
// line in colTL.
void frameBox(TMTC& tc, const sBox& box, uint32_t colTL, uint32_t colBR, uint32_t a, fptrPixelPut4core fnPut);
void frameBox(TMTC& tc, const sBox& box, uint32_t col, uint32_t a, fptrPixelPut4core fnPut);
// frameBox with the normal colour put.
void drawBox(TMTC& tc, const sBox& box, uint32_t col, uint32_t a);
void drawBox(TMTC& tc, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col, uint32_t a);
void drawBox(TMTC& tc, const sBox& box, uint32_t colTL, uint32_t colBR, uint32_t a);
// drawBox around the whole image.
void drawEdge(TMTC& tc, uint32_t colTL, uint32_t colBR, uint32_t a);
// The box filled with bg (alpha included), then outlined in edge.
void drawTextBox(TMTC& tc, const sBox& box, uint32_t bg, uint32_t edge, uint32_t a);

// Float line stepping along its longer axis in 16.16; the step divides the
// run by the number of steps plus one, so the line ends short of its far end.
// With antialias two neighbouring pixels share each step.
void DrawLine(TMTC& tc, float x1, float y1, float x2, float y2, uint32_t color, bool antialias);

// Filled disc with 4 by 4 supersampling; alpha is the opacity 0..1. doSmooth
// fades towards the rim (only for r >= 3).
void zb11_DrawCircle(TMTC& tc, float mx, float my, float r, uint32_t color, float alpha, bool antialias,
                     bool doSmooth);
void exDrawCircle(TMTC& tc, float mx, float my, float r, uint32_t color, float alpha, bool antialias, bool doSmooth);

}  // namespace mtcDraw
