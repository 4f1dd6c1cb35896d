// Small layers for the layer transform tests.
#pragma once

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "document/layer_data.h"
#include "document/layer_mode.h"

namespace ltfix {

// A w x h normal layer at vp, view size paper, with a pattern of opaque and
// half-transparent pixels (seeded, so each call gives the same).
inline std::unique_ptr<CLayerData> patterned(int w, int h, TPoint vp, sSize paper, uint32_t seed = 7)
{
    auto ld = std::make_unique<CLayerData>(2, false);
    EXPECT_TRUE(ld->createLayer(w, h, LM_STD));
    ld->viewPos = vp;
    ld->viewSize = paper;
    uint32_t s = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 134775813u + 1;
            const uint32_t a = (s >> 28) < 8 ? 255u : (s >> 24) & 255u;
            ld->imageTC->setPixel(x, y, (a << 24) | ((s >> 4) & 0xFFFFFFu));
        }
    return ld;
}

// A blank w x h normal layer at vp with one pixel set.
inline std::unique_ptr<CLayerData> marked(int w, int h, TPoint vp, sSize paper, int mx, int my, uint32_t col)
{
    auto ld = std::make_unique<CLayerData>(1, false);
    EXPECT_TRUE(ld->createLayer(w, h, LM_STD));
    ld->viewPos = vp;
    ld->viewSize = paper;
    ld->imageTC->setPixel(mx, my, col);
    return ld;
}

// The pixel under paper point (x, y).
inline uint32_t atPaper(const CLayerData& ld, int x, int y)
{
    return ld.imageTC->getColor2(x + ld.viewPos.x, y + ld.viewPos.y);
}

}  // namespace ltfix
