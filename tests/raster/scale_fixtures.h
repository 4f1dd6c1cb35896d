// Small images written as literals for the scaler and view-resampling tests.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "raster/channel.h"
#include "raster/mtc.h"

namespace scalefix {

using Pixels = std::vector<uint32_t>;
using Bytes = std::vector<uint8_t>;

inline void load(TMTC& tc, int w, int h, const Pixels& px)
{
    ASSERT_TRUE(tc.Resize(w, h));
    ASSERT_EQ(px.size(), size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) tc.seekBGRA(x, y)->all = px[y * w + x];
}

inline void load(TChannel& ch, int w, int h, const Bytes& px)
{
    ASSERT_TRUE(ch.Resize(w, h));
    ASSERT_EQ(px.size(), size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) *ch.seek(x, y) = px[y * w + x];
}

inline Pixels grid(const TMTC& tc)
{
    Pixels out;
    for (int y = 0; y < tc.m_dwHeight; ++y)
        for (int x = 0; x < tc.m_dwWidth; ++x) out.push_back(tc.getColor(x, y));
    return out;
}

inline Bytes grid(const TChannel& ch)
{
    Bytes out;
    for (int y = 0; y < ch.m_dwHeight; ++y)
        for (int x = 0; x < ch.m_dwWidth; ++x) out.push_back(ch.getColor(x, y));
    return out;
}

// Pseudo-random pixels with every kind of alpha, the same for a seed.
inline void fillRandom(TMTC& tc, uint32_t seed)
{
    uint32_t v = seed;
    for (int y = 0; y < tc.m_dwHeight; ++y)
        for (int x = 0; x < tc.m_dwWidth; ++x) {
            v = v * 134775813u + 1u;
            tc.seekBGRA(x, y)->all = v;
        }
}

// An opaque grey pixel.
inline uint32_t grey(uint32_t v) { return 0xFF000000u | v << 16 | v << 8 | v; }
// Every byte v.
inline uint32_t all(uint32_t v) { return v << 24 | v << 16 | v << 8 | v; }

inline sBox box(int x, int y, int w, int h)
{
    sBox b{};
    b.x = x;
    b.y = y;
    b.w = w;
    b.h = h;
    return b;
}

// A 16.16 rectangle from pixel coordinates given in 1/4 pixels.
inline sRect quarters(int x0, int y0, int x1, int y1)
{
    sRect r{};
    r.x0 = x0 * 16384;
    r.y0 = y0 * 16384;
    r.x1 = x1 * 16384;
    r.y1 = y1 * 16384;
    return r;
}

}  // namespace scalefix
