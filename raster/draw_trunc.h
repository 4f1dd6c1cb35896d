// Guarded truncation for the drawing and transform routines: coordinates and
// radii reach them from event streams, so a value beyond the integer range
// must saturate instead of being undefined.
#pragma once

#include <cmath>
#include <cstdint>

namespace drawTrunc {

// Truncation towards zero, saturating at the 64-bit limits; NaN gives 0.
inline int64_t trunc64(long double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18L) return INT64_MAX;
    if (v <= -9.2e18L) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// Truncation towards zero, saturating at the 32-bit limits; NaN gives 0.
inline int32_t trunc32(long double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0L) return INT32_MAX;
    if (v <= -2147483648.0L) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Rounding half to even (the rounding replays depend on), saturating like
// trunc32; NaN gives 0. The one rounding helper of the core.
inline int32_t round32(long double v) { return trunc32(std::nearbyintl(v)); }

}  // namespace drawTrunc
