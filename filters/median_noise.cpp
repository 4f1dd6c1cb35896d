// Median, noise and diffuse. Noise and diffuse draw their random values for
// every pixel of the filter rectangle in row order, written or not, so that a
// preview of any part shows what the whole run gives.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "filters/filter_loops.h"
#include "filters/filters4.h"
#include "filters/samplers.h"
#include "raster/draw_trunc.h"
#include "raster/mtc.h"
#include "raster/scale_image.h"

namespace FilterUtil4 {

uint32_t randomBelow(uint32_t& s, uint32_t n)
{
    s = s * 134775813u + 1u;
    return uint32_t((uint64_t(s) * n) >> 32);
}

void randomColor(uint32_t& s, int32_t* v, uint32_t bound)
{
    v[0] = int32_t(randomBelow(s, bound));
    v[1] = int32_t(randomBelow(s, bound));
    v[2] = int32_t(randomBelow(s, bound));
}

void randomGray(uint32_t& s, int32_t* v, uint32_t bound) { v[0] = v[1] = v[2] = int32_t(randomBelow(s, bound)); }

}  // namespace FilterUtil4

namespace Filters4 {

uint8_t medianOfHistogram(const uint32_t* h, uint32_t t)
{
    uint32_t lo = 0, hi = 0;
    for (int32_t i = 0; i < 256; ++i) {
        lo += h[i];
        hi += h[255 - i];
        if (lo >= t) return uint8_t(i);
        if (hi >= t) return uint8_t(255 - i);
    }
    return 0;
}

// The search from both ends stops at i = min(vlo, 255 - vhi), vlo the t-th
// smallest value and vhi the t-th largest, the low end winning a tie: the
// same answer found through the 16-value runs first.
uint8_t medianOfHistogramFast(const uint32_t* h, const uint32_t* coarse, uint32_t t)
{
    if (t == 0) return 0;
    auto nth = [&](bool fromTop) -> int32_t {
        uint32_t acc = 0;
        for (int32_t k = 0; k < 16; ++k) {
            const int32_t run = fromTop ? 15 - k : k;
            if (acc + coarse[run] < t) {
                acc += coarse[run];
                continue;
            }
            for (int32_t j = 0; j < 16; ++j) {
                const int32_t v = fromTop ? run * 16 + 15 - j : run * 16 + j;
                acc += h[v];
                if (acc >= t) return v;
            }
        }
        return -1;
    };
    // With 2t - 1 counted the t-th smallest and the t-th largest are the same
    // value (the middle one): one search answers.
    uint32_t total = 0;
    for (int32_t k = 0; k < 16; ++k) total += coarse[k];
    if (total == 2 * t - 1) return uint8_t(nth(false));
    const int32_t lo = nth(false), hi = nth(true);
    if (lo < 0 || hi < 0) return medianOfHistogram(h, t);  // fewer than t counted: the plain walk's answer
    return uint8_t(lo <= 255 - hi ? lo : hi);
}

namespace {

using THist = std::array<uint32_t, 256>;
using TCoarse = std::array<uint32_t, 16>;

// One channel's counts, with the counts of each run of 16 values beside them.
struct SChannelHist {
    THist h{};
    TCoarse c{};
    void add(uint8_t v, int32_t k)
    {
        h[v] += uint32_t(k);
        c[v >> 4] += uint32_t(k);
    }
    uint8_t median(uint32_t t) const { return medianOfHistogramFast(h.data(), c.data(), t); }
};

struct SHists {
    SChannelHist a, r, g, b;
    uint32_t n = 0;
    void add(const sBGRA& c, int32_t k)
    {
        a.add(c.A, k);
        if (c.A == 0) return;
        r.add(c.R, k);
        g.add(c.G, k);
        b.add(c.B, k);
        n += uint32_t(k);
    }
};

// Draws of the pixels of maskRect that the run does not write, before and
// after each destination row; each calls draw() once per pixel.
template <class Draw, class Pixel> void walkMaskRect(const sFlt4Params& p, Draw&& draw, Pixel&& pixel)
{
    const sRect& m = p.maskRect;
    const sRect& d = p.dstRect;
    for (int32_t y = m.y0; y < d.y0; ++y)
        for (int32_t x = m.x0; x < m.x1; ++x) draw();
    std::vector<uint8_t> w(size_t(d.x1 - d.x0));
    for (int32_t y = d.y0; y < d.y1; ++y) {
        for (int32_t x = m.x0; x < d.x0; ++x) draw();
        FilterUtil4::maskRowWeights(p, y, d.x0, d.x1, w.data());
        for (int32_t x = d.x0; x < d.x1; ++x) pixel(x, y, uint32_t(w[size_t(x - d.x0)]));
        for (int32_t x = d.x1; x < m.x1; ++x) draw();
    }
}

}  // namespace

bool median(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !FilterUtil4::checkFlt4Params(*p) || len != kFltObj2Len || !obj) return false;
    const auto* r = static_cast<const sFltObj2*>(obj);
    const int32_t rad = r->data0.b0;
    const bool keep = r->data0.b1 != 0 || p->layerPrt;
    const TMTC& src = *p->flowTC;
    const int32_t W = p->layerTC->imageSize.x, H = p->layerTC->imageSize.y;
    const uint32_t side = uint32_t(2 * rad + 1);
    const uint32_t ta = side * side / 2 + 1;
    auto px = [&](int32_t x, int32_t y) -> const sBGRA& {
        return *src.seekBGRA(std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1));
    };
    return FilterUtil4::withLayerPut(keep, [&]<fptrPixelPut4core Put>() {
        const sRect& d = p->dstRect;
        // Each row reads the work image only and writes its own layer
        // pixels: with the blocks committed first the rows run in bands.
        const int64_t pixels = int64_t(d.x1 - d.x0) * (d.y1 - d.y0);
        const bool bands = rowBands::threadsFor(pixels) > 1 && FilterUtil4::commitDstBlocks(*p);
        auto rows = [&](int32_t y0, int32_t y1) {
            std::vector<uint8_t> w(size_t(d.x1 - d.x0));
            std::vector<const sBGRA*> win(side);
            for (int32_t y = y0; y < y1; ++y) {
                FilterUtil4::maskRowWeights(*p, y, d.x0, d.x1, w.data());
                // The window's rows, held at the edges as px holds them.
                for (int32_t k = 0; k < int32_t(side); ++k) win[size_t(k)] = &px(0, y - rad + k);
                // The window slides along the row: one column leaves, one enters.
                SHists h;
                for (int32_t yy = y - rad; yy <= y + rad; ++yy)
                    for (int32_t xx = d.x0 - rad; xx <= d.x0 + rad; ++xx) h.add(px(xx, yy), 1);
                for (int32_t x = d.x0; x < d.x1; ++x) {
                    if (x > d.x0) {
                        const int32_t out = std::clamp(x - rad - 1, 0, W - 1), in = std::clamp(x + rad, 0, W - 1);
                        for (const sBGRA* row : win) {
                            h.add(row[out], -1);
                            h.add(row[in], 1);
                        }
                    }
                    const uint32_t m = w[size_t(x - d.x0)];
                    if (m == 0) continue;
                    const uint32_t tc = h.n / 2 + h.n % 2;
                    sBGRA o;
                    o.A = h.a.median(ta);
                    o.R = h.r.median(tc);
                    o.G = h.g.median(tc);
                    o.B = h.b.median(tc);
                    Put(p->layerTC->seekPixelNC(x, y), o.all, m);
                }
            }
        };
        if (bands)
            rowBands::run(d.y0, d.y1, d.x1 - d.x0, rows);
        else
            rows(d.y0, d.y1);
        return true;
    });
}

bool noise(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !FilterUtil4::checkFlt4Params(*p) || len != kFltObj4Len || !obj) return false;
    const auto* r = static_cast<const sFltObj4*>(obj);
    const int32_t a = r->data0.all;
    if (a < 0) return false;
    const bool gray = r->data1.all != 0;
    uint32_t s = uint32_t(r->data2.all);
    const uint32_t bound = uint32_t(2 * int64_t(a));
    int32_t v[3];
    auto draw = [&] {
        if (gray)
            FilterUtil4::randomGray(s, v, bound);
        else
            FilterUtil4::randomColor(s, v, bound);
    };
    walkMaskRect(*p, draw, [&](int32_t x, int32_t y, uint32_t m) {
        draw();
        if (m == 0) return;
        psBGRA q = p->layerTC->seekPixelNC(x, y);
        sBGRA c = *q;
        c.R = uint8_t(std::clamp(q->R + v[0] - a, 0, 255));
        c.G = uint8_t(std::clamp(q->G + v[1] - a, 0, 255));
        c.B = uint8_t(std::clamp(q->B + v[2] - a, 0, 255));
        stdPaint::putAlphaRGB(q, c.all, m);
    });
    return true;
}

namespace {

void diffuseNormal(sBGRA&, const sBGRA&) {}
void diffuseDarken(sBGRA& c, const sBGRA& p)
{
    c.B = std::min(c.B, p.B);
    c.G = std::min(c.G, p.G);
    c.R = std::min(c.R, p.R);
    c.A = std::min(c.A, p.A);
}
void diffuseLighten(sBGRA& c, const sBGRA& p)
{
    c.B = std::max(c.B, p.B);
    c.G = std::max(c.G, p.G);
    c.R = std::max(c.R, p.R);
    c.A = std::max(c.A, p.A);
}
typedef void (*fptrDiffuseMode)(sBGRA& c, const sBGRA& p);

// body.template operator()<Mode>() with the record's mode function, chosen once.
template <class Body> bool withDiffuseMode(int32_t mode, Body&& body)
{
    switch (mode) {
    case 1: return body.template operator()<diffuseDarken>();
    case 2: return body.template operator()<diffuseLighten>();
    default: return body.template operator()<diffuseNormal>();
    }
}

const sFltObj4* diffuseRecord(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !FilterUtil4::checkFlt4Params(*p) || len != kFltObj4Len || !obj) return nullptr;
    const auto* r = static_cast<const sFltObj4*>(obj);
    if (r->data1.all < 0 || r->data1.all > 2 || r->data3.b2 != (p->layerPrt ? 1 : 0)) return nullptr;
    if (r->data0.all < 0 || r->data0.all > 32767) return nullptr;
    return r;
}

}  // namespace

bool diffuse(const sFlt4Params* p, const void* obj, int32_t len)
{
    const sFltObj4* r = diffuseRecord(p, obj, len);
    if (!r) return false;
    if (r->data3.b0) return diffuseRadial(p, obj, len);
    uint32_t s = uint32_t(r->data2.all);
    const int32_t rad = r->data0.all;
    const uint32_t span = uint32_t(2 * rad + 1);
    const int32_t W = p->layerTC->imageSize.x, H = p->layerTC->imageSize.y;
    auto skip = [&] {
        FilterUtil4::randomBelow(s, span);
        FilterUtil4::randomBelow(s, span);
    };
    return withDiffuseMode(r->data1.all, [&]<fptrDiffuseMode Mode>() {
        return FilterUtil4::withLayerPut(p->layerPrt, [&]<fptrPixelPut4core Put>() {
            walkMaskRect(*p, skip, [&](int32_t x, int32_t y, uint32_t m) {
                const int32_t tx = x - rad + int32_t(FilterUtil4::randomBelow(s, span));
                const int32_t ty = y - rad + int32_t(FilterUtil4::randomBelow(s, span));
                if (m == 0) return;
                sBGRA c = *p->flowTC->seekBGRA(std::clamp(tx, 0, W - 1), std::clamp(ty, 0, H - 1));
                psBGRA q = p->layerTC->seekPixelNC(x, y);
                Mode(c, *q);
                Put(q, c.all, m);
            });
            return true;
        });
    });
}

TPoint radialDiffuseShift(uint32_t rho, uint32_t alpha)
{
    // The angle is a Single; its cosine and sine are taken at full width, so
    // that cos(Single(pi)) is not exactly -1, as the recorded runs had it.
    const long double th = static_cast<float>(alpha * 3.14159265358979323846L / 180);
    return {drawTrunc::trunc32(std::cos(th) * static_cast<long double>(rho)),
            drawTrunc::trunc32(std::sin(th) * static_cast<long double>(rho))};
}

bool diffuseRadial(const sFlt4Params* p, const void* obj, int32_t len)
{
    const sFltObj4* r = diffuseRecord(p, obj, len);
    if (!r) return false;
    uint32_t s = uint32_t(r->data2.all);
    const uint32_t dist = uint32_t(r->data0.all) * 65536u + 1u;
    CScaleImageTMTC scaler(p->flowTC);
    const int32_t W = p->layerTC->imageSize.x, H = p->layerTC->imageSize.y;
    const sRect bounds{.x0 = 0, .y0 = 0, .x1 = (W - 1) * 65536, .y1 = (H - 1) * 65536};
    auto skip = [&] {
        FilterUtil4::randomBelow(s, dist);
        FilterUtil4::randomBelow(s, 360);
    };
    return withDiffuseMode(r->data1.all, [&]<fptrDiffuseMode Mode>() {
        return FilterUtil4::withLayerPut(p->layerPrt, [&]<fptrPixelPut4core Put>() {
            walkMaskRect(*p, skip, [&](int32_t x, int32_t y, uint32_t m) {
                const uint32_t rho = FilterUtil4::randomBelow(s, dist);
                const uint32_t alpha = FilterUtil4::randomBelow(s, 360);
                if (m == 0) return;
                const TPoint d = radialDiffuseShift(rho, alpha);
                const sFXPos pos = FilterUtil4::boxPos(int64_t(x) * 65536 + 32768 + d.x, int64_t(y) * 65536 + 32768 + d.y);
                sBGRA c;
                FilterUtil4::samplePixelInside(&c, scaler, pos, bounds, FilterUtil4::mixColor);
                psBGRA q = p->layerTC->seekPixelNC(x, y);
                Mode(c, *q);
                Put(q, c.all, m);
            });
            return true;
        });
    });
}

}  // namespace Filters4
