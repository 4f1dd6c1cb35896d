// Pattern origins as far out as a file can hold them, and the small origin
// each one screens like: a generated tone repeats every (A² + B²) / gcd(A, B)
// pixels along both axes, an image pattern every width and height.
#pragma once

#include <climits>
#include <cstdint>
#include <numeric>
#include <vector>

#include "brush/tone_maker.h"
#include "raster/geometry.h"

namespace toneOffsets {

inline int64_t period(const CToneMaker& mk)
{
    return (int64_t(mk.A) * mk.A + int64_t(mk.B) * mk.B) / std::gcd(mk.A, mk.B);
}

struct SCase {
    const char* what;
    TPoint ofs;
};

// INT_MIN and INT_MAX on each axis, and a negative multiple of the period.
inline std::vector<SCase> cases(int64_t px, int64_t py)
{
    return {{"INT_MIN, INT_MAX", TPoint{INT_MIN, INT_MAX}},
            {"INT_MAX, INT_MIN", TPoint{INT_MAX, INT_MIN}},
            {"-3 and -2 periods", TPoint{int32_t(-3 * px), int32_t(-2 * py)}}};
}

// The origin in 0 .. period - 1 that ofs screens like.
inline TPoint remainder(TPoint ofs, int64_t px, int64_t py)
{
    return TPoint{int32_t((ofs.x % px + px) % px), int32_t((ofs.y % py + py) % py)};
}

}  // namespace toneOffsets
