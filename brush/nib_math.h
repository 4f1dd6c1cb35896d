// Conversions shared by the nib builders: guarded truncation and rounding of
// values that presets and event streams can carry (NaN and out-of-range
// values saturate instead of being undefined).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace nibMath {

// Truncation towards zero, saturated to int32; NaN gives 0.
inline int32_t truncGuard(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

inline double fixToD(int32_t v) { return static_cast<double>(v) / 65536.0; }

// 16.16 from a real value, truncated and saturated.
inline int32_t dToFix(double v) { return truncGuard(v * 65536.0); }

// A stroke's opacity as the stroke managers keep it and the event stream
// records it: whole per mille, 0..1. A kernel that reads the stroke's own
// float instead paints what no replay can repeat.
inline float perMilleOpacity(float v)
{
    const int32_t k = truncGuard(double(v) * 1000.0);
    return static_cast<float>(k < 0 ? 0 : k > 1000 ? 1000 : k) / 1000.0f;
}

}  // namespace nibMath

#include <algorithm>
#include <cstdlib>

#include "raster/geometry.h"

namespace nibMath {

// The largest box side (whole pixels) a nib builder lays out; bigger boxes
// come only from corrupt presets or streams and are refused.
constexpr int32_t kMaxNibBoxSide = 2048;

struct NibBox {
    sSize halfReq;   // half extents of the (rotated) box, 16.16
    TPoint center;   // nib centre in the grid, 16.16
    sRect penRect;   // box around it, 16.16
    sSize isize;     // box in whole pixels
};

// Lays out the box of a nib of half size (x, y) (16.16). With rot the half
// sizes are first scaled by zoom / 100 (zoom in per cent, 16.16) and the
// rotated box's half extents rounded up to multiples of 8 (16.16 units).
// False when the box would exceed kMaxNibBoxSide or a half size is negative.
inline bool layoutNibBox(int32_t x, int32_t y, bool rot, int32_t zoom, int32_t fsin, int32_t fcos, NibBox& out)
{
    if (x < 0 || y < 0) return false;
    int64_t ex = x, ey = y;
    if (rot) {
        const int64_t sx = (static_cast<int64_t>(x) * zoom >> 16) / 100;
        const int64_t sy = (static_cast<int64_t>(y) * zoom >> 16) / 100;
        const int64_t xc = sx * fcos >> 16, xs = sx * fsin >> 16;
        const int64_t yc = sy * fcos >> 16, ys = sy * fsin >> 16;
        ex = std::max(std::llabs(xc + ys), std::llabs(xc - ys));
        ey = std::max(std::llabs(-xs + yc), std::llabs(-xs - yc));
        ex = (ex + 7) & ~int64_t(7);
        ey = (ey + 7) & ~int64_t(7);
    }
    const int64_t limit = static_cast<int64_t>(kMaxNibBoxSide / 2 - 1) << 16;
    if (ex > limit || ey > limit) return false;
    out.halfReq = {static_cast<int32_t>(ex), static_cast<int32_t>(ey)};
    out.center = {0x8000, 0x8000};
    out.penRect = {};
    out.penRect.x0 = out.center.x - out.halfReq.x;
    out.penRect.y0 = out.center.y - out.halfReq.y;
    out.penRect.x1 = out.center.x + out.halfReq.x;
    out.penRect.y1 = out.center.y + out.halfReq.y;
    const int32_t x0 = out.penRect.x0 >> 16, y0 = out.penRect.y0 >> 16;
    const int32_t x1 = (out.penRect.x1 + 0xFFFF) >> 16, y1 = (out.penRect.y1 + 0xFFFF) >> 16;
    out.isize = {x1 - x0, y1 - y0};
    if (x0 < 0) {
        out.center.x += -x0 << 16;
        out.penRect.x0 += -x0 << 16;
        out.penRect.x1 += -x0 << 16;
    }
    if (y0 < 0) {
        out.center.y += -y0 << 16;
        out.penRect.y0 += -y0 << 16;
        out.penRect.y1 += -y0 << 16;
    }
    return true;
}

}  // namespace nibMath
