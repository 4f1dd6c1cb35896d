// A picture with some variation for the pixel benchmarks, so that nothing
// is uniform.
#pragma once

#include <cstdint>

#include "raster/mtc.h"

inline void paintNoise(TMTC& tc)
{
    uint32_t v = 12345;
    for (int32_t y = 0; y < tc.m_dwHeight; ++y) {
        psBGRA p = tc.seekBGRA(0, y);
        for (int32_t x = 0; x < tc.m_dwWidth; ++x, ++p) {
            v = v * 134775813u + 1u;
            p->all = (v >> 8) | 0xC0000000u;
        }
    }
}
