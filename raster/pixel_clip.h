// Stand-ins for the exUtils clipping helpers until those land; same rules.
#pragma once

#include <cstdint>

#include "raster/geometry.h"

namespace pixclip {

// Tests lo before hi, so with hi below lo (a size of 0 gives hi = -1) a value under lo yields lo
// and any other yields hi.
inline int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v < hi ? v : hi); }

inline bool pointInSize(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Casting to unsigned folds the negative test in: x = -1 becomes a huge value and fails
    // against any non-negative w.
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(w) && static_cast<uint32_t>(y) < static_cast<uint32_t>(h);
}

inline void clampPointToSize(TPoint& p, const sSize& s)
{
    p.x = clamp(p.x, 0, s.x - 1);
    p.y = clamp(p.y, 0, s.y - 1);
}

inline bool clipRect(sRect& r, const sRect& clip)
{
    if (r.x0 < clip.x0) {
        if (r.x1 < clip.x0) return false;
        r.x0 = clip.x0;
    }
    if (r.x1 > clip.x1) {
        if (r.x0 > clip.x1) return false;
        r.x1 = clip.x1;
    }
    if (r.y0 < clip.y0) {
        if (r.y1 < clip.y0) return false;
        r.y0 = clip.y0;
    }
    if (r.y1 > clip.y1) {
        if (r.y0 > clip.y1) return false;
        r.y1 = clip.y1;
    }
    return r.x0 < r.x1 && r.y0 < r.y1;
}

inline bool clipBox(sBox& b, const sRect& clip)
{
    sRect r{};
    r.x0 = b.x;
    r.y0 = b.y;
    r.x1 = b.x + b.w;
    r.y1 = b.y + b.h;
    const bool ok = clipRect(r, clip);
    b.x = r.x0;
    b.y = r.y0;
    b.w = r.x1 - r.x0;
    b.h = r.y1 - r.y0;
    return ok;
}

}  // namespace pixclip
