// Shared by the imaging tests: readable result codes and pixel grids.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "recording/imaging/dib_image.h"

namespace gutil {
inline void PrintTo(GDllErr e, std::ostream* os) { *os << "GDllErr " << int(e); }
}  // namespace gutil

// The pixels of a decoded picture as 0xAARRGGBB values, top row first.
inline std::vector<uint32_t> pixelsOf(const gutil::SDibImage& img)
{
    std::vector<uint32_t> v(img.bits.size() / 4);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = uint32_t(img.bits[4 * i]) | uint32_t(img.bits[4 * i + 1]) << 8 | uint32_t(img.bits[4 * i + 2]) << 16 |
               uint32_t(img.bits[4 * i + 3]) << 24;
    return v;
}
