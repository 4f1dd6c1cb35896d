// The pixel walks the kernels share: the destination rectangle row by row,
// the selection weights taken one row at a time, the layer pixels reached a
// block run at a time. The put is a template argument, chosen once per call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "filters/filter_core.h"
#include "raster/block_vmtc.h"
#include "raster/paper_pixel.h"
#include "raster/std_paint.h"

namespace FilterUtil4 {

// Layer pixels of one block row are contiguous for this many columns.
constexpr int32_t kLayerRun = 32;

// fn(px, w, x, y) for every pixel of dstRect whose weight w is above 0, rows
// top first, each row left to right; px is the layer pixel (its block committed).
template <class Fn> void forEachDstPixel(const sFlt4Params& p, Fn&& fn)
{
    const sRect& r = p.dstRect;
    std::vector<uint8_t> wrow(size_t(std::max(r.x1 - r.x0, 0)));
    for (int32_t y = r.y0; y < r.y1; ++y) {
        maskRowWeights(p, y, r.x0, r.x1, wrow.data());
        for (int32_t x = r.x0; x < r.x1;) {
            const int32_t end = std::min(r.x1, (x | (kLayerRun - 1)) + 1);
            if (std::none_of(wrow.begin() + (x - r.x0), wrow.begin() + (end - r.x0), [](uint8_t w) { return w; })) {
                x = end;
                continue;
            }
            psBGRA first = p.layerTC->seekPixelNC(x, y);
            psBGRA last = p.layerTC->seekPixelNC(end - 1, y);
            const bool run = last == first + (end - 1 - x);
            for (int32_t k = x; k < end; ++k) {
                const uint32_t w = wrow[size_t(k - r.x0)];
                if (w == 0) continue;
                fn(run ? first + (k - x) : p.layerTC->seekPixelNC(k, y), w, k, y);
            }
            x = end;
        }
    }
}

// Runs body.template operator()<Put>() with the put the layer's protection
// asks for: the colour put keeping alpha, or the blend put moving it too.
template <class Body> bool withLayerPut(bool keepAlpha, Body&& body)
{
    if (keepAlpha) return body.template operator()<stdPaint::putAlphaRGB>();
    return body.template operator()<Paper::pixelPutBlend>();
}

}  // namespace FilterUtil4
