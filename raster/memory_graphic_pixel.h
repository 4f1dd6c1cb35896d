// The pixel write every TMemoryGraphic painter ends in (internal to the
// surface's own files).
#pragma once

#include <cmath>

#include "raster/appearance_math.h"
#include "raster/draw_trunc.h"

namespace mgPixel {

// The callbacks every caller passes, as inline operations: a loop picks its
// operation once per call (withOps) instead of calling through a pointer
// for every pixel. Any other callback is called through its pointer; both
// give the same bytes.
struct KeepOp {
    uint8_t operator()(uint8_t bg, uint8_t, float) const { return bg; }
};
struct CopyOp {
    uint8_t operator()(uint8_t, uint8_t fg, float) const { return fg; }
};
struct LinearOp {
    uint8_t operator()(uint8_t bg, uint8_t fg, float a) const { return Appearance::linearByte(bg, fg, a); }
};
struct ProcOp {
    Appearance::TBlendProc proc;
    uint8_t operator()(uint8_t bg, uint8_t fg, float a) const { return proc(bg, fg, a); }
};

template <class Fn>
void withOp(Appearance::TBlendProc proc, Fn&& fn)
{
    if (proc == Appearance::blendKeep)
        fn(KeepOp{});
    else if (proc == Appearance::blendCopy)
        fn(CopyOp{});
    else if (proc == Appearance::blendLinear)
        fn(LinearOp{});
    else
        fn(ProcOp{proc});
}

// fn(rgbOp, alphaOp) with the operations of the two callbacks.
template <class Fn>
void withOps(Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA, Fn&& fn)
{
    withOp(blendRGB, [&](auto rgb) { withOp(blendA, [&](auto alpha) { fn(rgb, alpha); }); });
}

// Red, green, blue through rgb with weight cw, then alpha through alpha
// with weight aw; c's alpha byte is the alpha source.
template <class RGB, class Alpha>
inline void putOp(TColor32* p, TColor32 c, float cw, float aw, RGB rgb, Alpha alpha)
{
    using namespace Appearance;
    const TColor32 d = *p;
    const uint8_t r = rgb(red32(d), red32(c), cw);
    const uint8_t g = rgb(green32(d), green32(c), cw);
    const uint8_t b = rgb(blue32(d), blue32(c), cw);
    const uint8_t a = alpha(alpha32(d), alpha32(c), aw);
    *p = color32(b, g, r, a);
}

// The pixel writes of a painter with its two operations picked once.
template <class RGB, class Alpha>
struct Writer {
    RGB rgb;
    Alpha alpha;
    void put(TColor32* p, TColor32 c, float cw, float aw) const { putOp(p, c, cw, aw, rgb, alpha); }
    // A pixel of coverage w: nothing for w <= 0, colour a0 x w and alpha w
    // below 1, colour a0 and alpha 1 from 1 on.
    void covered(TColor32* p, TColor32 c, float a0, float w) const
    {
        if (!(w > 0.0f)) return;
        if (w >= 1.0f)
            put(p, c, a0, 1.0f);
        else
            put(p, c, a0 * w, w);
    }
};

// fn(writer) with the writer of the two callbacks.
template <class Fn>
void withWriter(Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA, Fn&& fn)
{
    withOps(blendRGB, blendA, [&](auto rgb, auto alpha) { fn(Writer<decltype(rgb), decltype(alpha)>{rgb, alpha}); });
}

// The colour weight of a plain colour: its alpha / 255.
inline float weightOf(TColor32 c) { return float(Appearance::alpha32(c)) / 255.0f; }

// Float to int, saturating (shapes take radii and positions from callers).
inline int32_t floorI(float v) { return drawTrunc::trunc32(std::floor(v)); }
inline int32_t ceilI(float v) { return drawTrunc::trunc32(std::ceil(v)); }

}  // namespace mgPixel
