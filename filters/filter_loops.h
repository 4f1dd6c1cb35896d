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
#include "raster/row_bands.h"
#include "raster/std_paint.h"

namespace FilterUtil4 {

// Layer pixels of one block row are contiguous for this many columns.
constexpr int32_t kLayerRun = 32;

// fn(px, w, x, y) for every pixel of dstRect rows [y0, y1) whose weight w is
// above 0, rows top first, each row left to right; px is the layer pixel (its
// block committed).
template <class Fn> void forEachDstPixelRows(const sFlt4Params& p, int32_t y0, int32_t y1, Fn&& fn)
{
    const sRect& r = p.dstRect;
    std::vector<uint8_t> wrow(size_t(std::max(r.x1 - r.x0, 0)));
    for (int32_t y = y0; y < y1; ++y) {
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

// The same over the whole of dstRect.
template <class Fn> void forEachDstPixel(const sFlt4Params& p, Fn&& fn)
{
    forEachDstPixelRows(p, p.dstRect.y0, p.dstRect.y1, fn);
}

// Commits, on the calling thread, the layer blocks the walk above writes:
// those holding a pixel of dstRect with a weight above 0. False when one
// cannot be had (the walk then runs on one thread and drops those pixels).
inline bool commitDstBlocks(const sFlt4Params& p)
{
    const sRect& r = p.dstRect;
    std::vector<uint8_t> w(size_t(std::max(r.x1 - r.x0, 0)));
    for (int32_t y = r.y0; y < r.y1; ++y) {
        maskRowWeights(p, y, r.x0, r.x1, w.data());
        for (int32_t x = r.x0; x < r.x1;) {
            const int32_t end = std::min(r.x1, (x | (kLayerRun - 1)) + 1);
            if (std::any_of(w.begin() + (x - r.x0), w.begin() + (end - r.x0), [](uint8_t v) { return v; })) {
                p.layerTC->seekPixelNC(x, y);
                p.layerTC->seekPixelNC(end - 1, y);
                const SBlockPack* a = p.layerTC->peekBlock(x, y);
                const SBlockPack* b = p.layerTC->peekBlock(end - 1, y);
                if (!a || !a->commit || !b || !b->commit) return false;
            }
            x = end;
        }
    }
    return true;
}

// forEachDstPixel with the rows in bands over the workers, for an fn that
// writes only its own pixel and reads nothing another call writes: the same
// pixels and bytes as the plain walk.
template <class Fn> void forEachDstPixelBands(const sFlt4Params& p, Fn&& fn)
{
    const sRect& r = p.dstRect;
    const int32_t w = r.x1 - r.x0;
    if (w <= 0 || r.y1 <= r.y0) return;
    if (rowBands::threadsFor(int64_t(w) * (r.y1 - r.y0)) <= 1 || !commitDstBlocks(p)) {
        forEachDstPixel(p, fn);
        return;
    }
    rowBands::run(r.y0, r.y1, w, [&](int32_t y0, int32_t y1) { forEachDstPixelRows(p, y0, y1, fn); });
}

// forEachDstPixelBands for an fn that needs something of its own in each band
// (a sampler with scratch state): state = make() once per band, then
// fn(state, px, w, x, y) for its pixels.
template <class Make, class Fn> void forEachDstPixelBandsWith(const sFlt4Params& p, Make&& make, Fn&& fn)
{
    const sRect& r = p.dstRect;
    const int32_t w = r.x1 - r.x0;
    if (w <= 0 || r.y1 <= r.y0) return;
    auto rows = [&](int32_t y0, int32_t y1) {
        auto state = make();
        forEachDstPixelRows(p, y0, y1, [&](psBGRA q, uint32_t m, int32_t x, int32_t y) { fn(state, q, m, x, y); });
    };
    if (rowBands::threadsFor(int64_t(w) * (r.y1 - r.y0)) <= 1 || !commitDstBlocks(p)) {
        rows(r.y0, r.y1);
        return;
    }
    rowBands::run(r.y0, r.y1, w, rows);
}

// Runs body.template operator()<Put>() with the put the layer's protection
// asks for: the colour put keeping alpha, or the blend put moving it too.
template <class Body> bool withLayerPut(bool keepAlpha, Body&& body)
{
    if (keepAlpha) return body.template operator()<stdPaint::putAlphaRGB>();
    return body.template operator()<Paper::pixelPutBlend>();
}

}  // namespace FilterUtil4
