// Guarded truncation for the drawing and transform routines: coordinates and
// radii reach them from event streams, so a value beyond the integer range
// must saturate instead of being undefined.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The same for float and double values. The conversion instruction rounds
// half to even in the default mode, like nearbyint, without the library call
// (dab kernels round per pixel).
inline int32_t round32(double v)
{
#if defined(__SSE2__)
    if (v > -2147483648.5 && v < 2147483647.5) return _mm_cvtsd_si32(_mm_set_sd(v));
    return std::isnan(v) ? 0 : (v > 0 ? INT32_MAX : INT32_MIN);
#else
    return round32(static_cast<long double>(v));
#endif
}
inline int32_t round32(float v) { return round32(static_cast<double>(v)); }

}  // namespace drawTrunc
