/*
 * Shared geometry and pressure helpers for the stroke managers. Update rectangles are grown dab by
 * dab, with edges clamped in 64-bit arithmetic. evenBox turns such a rectangle into an
 * even-aligned box. clearFlowAlpha wipes the work alpha only when it is enabled.
 */
#include "brush/stroke_rects.h"

#include <algorithm>
#include <cmath>

#include "brush/stroke_target.h"
#include "raster/channel.h"
#include "raster/ex_utils.h"

namespace strkmngr {

namespace {

// Box edges stay well inside the 32-bit range whatever size a renderer reports.
int32_t edge(int64_t v)
{
    constexpr int64_t lim = int64_t(1) << 30;
    return int32_t(std::clamp(v, -lim, lim));
}

}  // namespace

void evenBox(const sRect& r, sBox& box)
{
    // Corners snap outward to even values. For example, (3,5)-(6,9) gives x=2, y=4, w=4, h=6, and
    // -3 becomes -4.
    const int64_t x0 = int64_t(r.x0) & ~int64_t(1), y0 = int64_t(r.y0) & ~int64_t(1);
    const int64_t x1 = (int64_t(r.x1) + 1) & ~int64_t(1), y1 = (int64_t(r.y1) + 1) & ~int64_t(1);
    box.x = int32_t(x0);
    box.y = int32_t(y0);
    box.w = int32_t(x1 - x0);
    box.h = int32_t(y1 - y0);
}

float pressureCurve(float p, float g)
{
    // The negated comparison also maps NaN to 0.
    if (!(p > 0.0f)) p = 0.0f;
    if (p > 1.0f) p = 1.0f;
    float r = std::pow(p, g);
    // pow can still yield NaN or infinity; NaN becomes 0 and infinity becomes 1.
    if (!(r >= 0.0f)) r = 0.0f;
    if (r > 1.0f) r = 1.0f;
    return r;
}

void addUpdateRect(sRect& updtRect, sRect& updtRectAll, TPoint centre, bool first, bool resetRect, int32_t hx,
                   int32_t hy)
{
    // Half sizes are limited to 0..2^24 before the 2-pixel margin is added. For example, hx=10 at
    // x=100 spans 88..112.
    const int64_t ex = std::clamp<int64_t>(hx, 0, int64_t(1) << 24) + 2;
    const int64_t ey = std::clamp<int64_t>(hy, 0, int64_t(1) << 24) + 2;
    sRect box{};
    box.x0 = edge(int64_t(centre.x) - ex);
    box.y0 = edge(int64_t(centre.y) - ey);
    box.x1 = edge(int64_t(centre.x) + ex);
    box.y1 = edge(int64_t(centre.y) + ey);
    if (first) {
        updtRect = box;
        updtRectAll = box;
        return;
    }
    exUtils::unionRect(updtRectAll, box);
    if (resetRect)
        updtRect = box;
    else
        exUtils::unionRect(updtRect, box);
}

void clearFlowAlpha(IFlowTarget* flow, bool rendersToAlpha, const sBox* box, bool force)
{
    if (!flow) return;
    TChannel& alpha = flow->flowAlpha();
    if (!alpha.isEnable()) return;
    // When the call is not forced, the alpha is cleared only if the renderer paints into it.
    if (!force && !rendersToAlpha) return;
    if (box) {
        sBox b = *box;
        alpha.fillBox(b, 0);
    } else {
        alpha.PixelFill(0);
    }
}

}  // namespace strkmngr
