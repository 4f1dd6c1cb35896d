// What both newer stroke managers share: the pressure curve, the update
// rectangles of the last dab and of the whole stroke, and clearing the work
// alpha.
#pragma once

#include <cstdint>

#include "raster/geometry.h"

class IFlowTarget;

namespace strkmngr {

// Pressure through the curve p ^ g, in Single. Pressures outside 0..1 (or not
// numbers) from a stream are limited first, and so is the result, so that no
// gamma a preset can hold gives an infinite radius or opacity.
float pressureCurve(float p, float g);

// Joins the box of half sizes (hx, hy) around centre, plus 2, into the update
// rectangle of the last dabs (replacing it when resetRect) and of the whole
// stroke; the first dab of a stroke starts both afresh.
void addUpdateRect(sRect& updtRect, sRect& updtRectAll, TPoint centre, bool first, bool resetRect, int32_t hx,
                   int32_t hy);

// The dab steps the stroke managers may still take on this thread; below 0
// (the default) there is no bound. The fuzz harnesses set it to bound an
// input's work: fuzzed strokes at the smallest spacings took millions of
// steps. takeDabStep answers false once it is spent.
inline thread_local int64_t dabStepBudget = -1;
inline bool takeDabStep()
{
    if (dabStepBudget < 0) return true;
    if (dabStepBudget == 0) return false;
    --dabStepBudget;
    return true;
}

// An update rectangle widened to even corners.
void evenBox(const sRect& r, sBox& box);

// Clears the work alpha (a box of it, or all) when forced or when the
// renderer paints into it.
void clearFlowAlpha(IFlowTarget* flow, bool rendersToAlpha, const sBox* box, bool force);

}  // namespace strkmngr
