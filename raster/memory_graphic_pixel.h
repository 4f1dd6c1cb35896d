// The pixel write every TMemoryGraphic painter ends in (internal to the
// surface's own files).
#pragma once

#include <cmath>

#include "raster/appearance_math.h"
#include "raster/draw_trunc.h"

namespace mgPixel {

// Red, green, blue through blendRGB with weight cw, then alpha through blendA
// with weight aw; c's alpha byte is the alpha source.
inline void put(TColor32* p, TColor32 c, float cw, float aw, Appearance::TBlendProc blendRGB,
                Appearance::TBlendProc blendA)
{
    using namespace Appearance;
    const TColor32 d = *p;
    const uint8_t r = blendRGB(red32(d), red32(c), cw);
    const uint8_t g = blendRGB(green32(d), green32(c), cw);
    const uint8_t b = blendRGB(blue32(d), blue32(c), cw);
    const uint8_t a = blendA(alpha32(d), alpha32(c), aw);
    *p = color32(b, g, r, a);
}

// A pixel of coverage w: nothing for w <= 0, colour a0 x w and alpha w below
// 1, colour a0 and alpha 1 from 1 on.
inline void putCovered(TColor32* p, TColor32 c, float a0, float w, Appearance::TBlendProc blendRGB,
                       Appearance::TBlendProc blendA)
{
    if (!(w > 0.0f)) return;
    if (w >= 1.0f)
        put(p, c, a0, 1.0f, blendRGB, blendA);
    else
        put(p, c, a0 * w, w, blendRGB, blendA);
}

// The colour weight of a plain colour: its alpha / 255.
inline float weightOf(TColor32 c) { return float(Appearance::alpha32(c)) / 255.0f; }

// Float to int, saturating (shapes take radii and positions from callers).
inline int32_t floorI(float v) { return drawTrunc::trunc32(std::floor(v)); }
inline int32_t ceilI(float v) { return drawTrunc::trunc32(std::ceil(v)); }

}  // namespace mgPixel
