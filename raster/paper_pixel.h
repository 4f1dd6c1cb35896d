// The pixel procedures of the paper: colour puts shaped like fptrPixelPut4core
// that the composition, the older paint levels, the brush engines and the
// filters install. Unlike the stdPaint puts, some of them read the source
// colour's alpha and some write the destination alpha (said per routine).
#pragma once

#include <array>
#include <cstdint>

#include "raster/std_paint.h"

namespace Paper {

// stdPaint.putAlphaRGB with weight w * source alpha / 255; alpha kept.
void pixelPutColor(psBGRA p, uint32_t c, uint32_t w);
// The multiply, add and subtract puts weighted by w * source alpha / 255.
void pixelPutMultiply(psBGRA p, uint32_t c, uint32_t w);
void pixelPutAdd(psBGRA p, uint32_t c, uint32_t w);
void pixelPutSubtract(psBGRA p, uint32_t c, uint32_t w);

// Paints an opaque colour over a possibly transparent pixel: the alpha grows
// by (255 - a) * w / 255 and the colour weight follows the share of the new
// paint in the accumulated coverage. Writes the alpha.
void pixelPutOver(psBGRA p, uint32_t c, uint32_t w);
// Alpha moves towards the source alpha by w, then the colour by w. Writes the alpha.
void pixelPutBlend(psBGRA p, uint32_t c, uint32_t w);
// The alpha loses alpha * w / 255; colour untouched.
void alphaErase(psBGRA p, uint32_t c, uint32_t w);
// Byte put: *p = max(*p, v * w / 255).
void alphaPutMax(uint8_t* p, uint32_t v, uint32_t w);

// The lightness curve of pixelPutCurve: 2048 16.16 values 0..65536 from dark
// to light. Starts as the straight line; the stroke set-up rebuilds it
// (makeGammaTable) before a darken or lighten stroke.
extern std::array<int32_t, 2048> tblCurve;
// Maps the destination's lightness (H, L, S in 16.16) through tblCurve and
// puts the result with stdPaint.putAlphaRGB(w); the colour c is not read.
void pixelPutCurve(psBGRA p, uint32_t c, uint32_t w);

}  // namespace Paper
