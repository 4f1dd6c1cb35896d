/*
 * Bilinear and box samplers for the filter kernels, plus two kernels that take no record. Each
 * bilinear member is one template instance, chosen by addressing rule and by whether channels are
 * limited to 255. addPoint splits a 16.16 point into four neighbours whose 12-bit weights multiply
 * out to 2^24. addSampleWeighted scales each weight by the pixel's alpha into shared SSums, and
 * finish divides by the summed weight. The box samplers limit a rectangle to bounds, let the
 * CScaleImage average it, then pass the covered fraction to the adjust callback.
 */
#include "filters/samplers.h"

#include <algorithm>
#include <cmath>

#include "filters/filter_loops.h"
#include "filters/filters4.h"
#include "raster/draw_trunc.h"
#include "raster/ex_utils.h"
#include "raster/mtc.h"
#include "raster/scale_image.h"

namespace Filters4 {

// A pixel with alpha 0 adds nothing, not even to sumA. wd is A·w/255 done with shifts: for A 255
// and w 2^24, p is 255·2^24, t is 16777215, and the t >> 23 term lifts wd to exactly 2^24, so the
// sums fit 32 bits.
uint32_t addSampleWeighted(uint32_t& sumB, uint32_t& sumG, uint32_t& sumR, uint32_t& sumA, const TMTC& img,
                           int32_t x, int32_t y, uint32_t w)
{
    const sBGRA c = *img.seekBGRA(x, y);
    if (c.A == 0) return 0;
    const uint32_t p = c.A * w;
    sumA += p;
    const uint32_t t = (p >> 8) + (p >> 16) + (p >> 24);
    const uint32_t wd = t + (t >> 23);
    sumR += c.R * wd;
    sumG += c.G * wd;
    sumB += c.B * wd;
    return wd;
}

namespace {

// How the far neighbour is found: repeat the last pixel, wrap to 0, or mask with n - 1, which
// needs n to be a power of two.
enum eAddr { addrEdge, addrWrap, addrPow2 };

template <eAddr A> int32_t farOf(int32_t v0, int32_t n)
{
    if constexpr (A == addrEdge) return std::min(v0 + 1, n - 1);
    if constexpr (A == addrWrap) return v0 + 1 >= n ? 0 : v0 + 1;
    return (v0 + 1) & (n - 1);
}

// The fraction is bits 4 to 15, raised by one from 0x800 up, so it spans 0 to 4096. For example,
// 1.5 (0x18000) gives 2049, and a fraction of 0xFFF0 or more gives 4096, which puts all the weight
// on the far neighbour.
uint32_t frac12(uint32_t v)
{
    uint32_t f = (v >> 4) & 0xFFF;
    if (f & 0x800) ++f;
    return f;
}

// A sums alpha times the raw weight. S sums the alpha-scaled weights and is the divisor of the
// colour sums.
struct SSums {
    uint32_t B = 0, G = 0, R = 0, A = 0, S = 0;
};

// The four neighbours of one point, each weight shifted right by shift.
template <eAddr A> void addPoint(SSums& s, const TMTC& img, uint32_t x, uint32_t y, int shift)
{
    const int32_t w = img.m_dwWidth, h = img.m_dwHeight;
    const int32_t x0 = int32_t(x >> 16), y0 = int32_t(y >> 16);
    const int32_t x1 = farOf<A>(x0, w), y1 = farOf<A>(y0, h);
    const uint32_t fx = frac12(x), fy = frac12(y);
    s.S += addSampleWeighted(s.B, s.G, s.R, s.A, img, x0, y0, ((4096 - fx) * (4096 - fy)) >> shift);
    s.S += addSampleWeighted(s.B, s.G, s.R, s.A, img, x1, y0, (fx * (4096 - fy)) >> shift);
    s.S += addSampleWeighted(s.B, s.G, s.R, s.A, img, x0, y1, ((4096 - fx) * fy) >> shift);
    s.S += addSampleWeighted(s.B, s.G, s.R, s.A, img, x1, y1, (fx * fy) >> shift);
}

// Colours are divided by S, so transparent neighbours don't pull the colour toward black. When no
// neighbour has alpha above 0, the result is transparent white. Without Sat, a channel above 255
// keeps only its low byte.
template <bool Sat> uint32_t finish(const SSums& s)
{
    if (s.S == 0) return 0x00FFFFFFu;
    uint32_t a = (s.A + 0x800000u) >> 24;
    uint32_t r = (s.R + 0x800000u) / s.S, g = (s.G + 0x800000u) / s.S, b = (s.B + 0x800000u) / s.S;
    if constexpr (Sat) {
        a = std::min(a, 255u);
        r = std::min(r, 255u);
        g = std::min(g, 255u);
        b = std::min(b, 255u);
    }
    return ((a & 255) << 24) | ((r & 255) << 16) | ((g & 255) << 8) | (b & 255);
}

template <eAddr A, bool Sat> uint32_t bilinear1(const TMTC& img, uint32_t x, uint32_t y)
{
    SSums s;
    addPoint<A>(s, img, x, y, 0);
    return finish<Sat>(s);
}

// Each point's weights are halved, so the eight weights of the two points add up to 2^24, the same
// as for one point.
template <bool Sat> uint32_t bilinear2(const TMTC& img, const sFXPos& p, const sFXPos& q)
{
    SSums s;
    addPoint<addrEdge>(s, img, uint32_t(p.x), uint32_t(p.y), 1);
    addPoint<addrEdge>(s, img, uint32_t(q.x), uint32_t(q.y), 1);
    return finish<Sat>(s);
}

}  // namespace

uint32_t bilinearEdge(const TMTC& img, uint32_t x, uint32_t y) { return bilinear1<addrEdge, false>(img, x, y); }
uint32_t bilinearEdgeSat(const TMTC& img, uint32_t x, uint32_t y) { return bilinear1<addrEdge, true>(img, x, y); }
uint32_t bilinearWrap(const TMTC& img, uint32_t x, uint32_t y) { return bilinear1<addrWrap, false>(img, x, y); }
uint32_t bilinearWrapSat(const TMTC& img, uint32_t x, uint32_t y) { return bilinear1<addrWrap, true>(img, x, y); }
uint32_t bilinearWrapPow2(const TMTC& img, uint32_t x, uint32_t y) { return bilinear1<addrPow2, false>(img, x, y); }
uint32_t bilinearWrapPow2Sat(const TMTC& img, uint32_t x, uint32_t y) { return bilinear1<addrPow2, true>(img, x, y); }
uint32_t bilinear2Edge(const TMTC& img, const sFXPos& p, const sFXPos& q) { return bilinear2<false>(img, p, q); }
uint32_t bilinear2EdgeSat(const TMTC& img, const sFXPos& p, const sFXPos& q) { return bilinear2<true>(img, p, q); }

// The colour weighted by alpha twice: a premultiplied result, kept for the
// floor textures that were recorded with it.
uint32_t bilinearWrapPow2Float(const TMTC& img, uint32_t x, uint32_t y)
{
    // The neighbours and weights are those of bilinearWrapPow2. Here each colour is scaled again
    // by A/255 and divided by sa·255. A lone opaque neighbour gives its colour back unchanged,
    // while a lone neighbour with alpha 128 gives about 128/255 of its colour.
    const int32_t w = img.m_dwWidth, h = img.m_dwHeight;
    const int32_t x0 = int32_t(x >> 16), y0 = int32_t(y >> 16);
    const int32_t x1 = (x0 + 1) & (w - 1), y1 = (y0 + 1) & (h - 1);
    const uint32_t fx = frac12(x), fy = frac12(y);
    uint64_t sb = 0, sg = 0, sr = 0;
    uint32_t sa = 0, s = 0;
    auto add = [&](int32_t px, int32_t py, uint32_t wt) {
        const sBGRA c = *img.seekBGRA(px, py);
        if (c.A == 0) return;
        const uint32_t p = c.A * wt;
        sa += p;
        const uint32_t t = (p >> 8) + (p >> 16) + (p >> 24);
        const uint32_t wd = t + (t >> 23);
        const long double k = c.A / 255.0L * wd;
        sr += uint64_t(drawTrunc::trunc64(c.R * k));
        sg += uint64_t(drawTrunc::trunc64(c.G * k));
        sb += uint64_t(drawTrunc::trunc64(c.B * k));
        s += wd;
    };
    add(x0, y0, (4096 - fx) * (4096 - fy));
    add(x1, y0, fx * (4096 - fy));
    add(x0, y1, (4096 - fx) * fy);
    add(x1, y1, fx * fy);
    // When s is above 0, some pixel has added to sa, so ch never divides by zero.
    if (s == 0) return 0x00FFFFFFu;
    const uint32_t a = std::min((sa + 0x800000u) >> 24, 255u);
    auto ch = [&](uint64_t v) {
        return uint32_t(std::min<int64_t>(drawTrunc::trunc64(static_cast<long double>(v) / sa * 255), 255));
    };
    return (a << 24) | (ch(sr) << 16) | (ch(sg) << 8) | ch(sb);
}

// Truncating division leaves r with the sign of a, and negative values move up by m (a = -1, m = 4
// gives 3). The other branches catch results that rounding pushed past either end.
double fmodPositive(double a, double m)
{
    double r = a - std::trunc(a / m) * m;
    if (r >= m) {
        r -= m;
    } else if (r < 0) {
        r += m;
        if (r < 0) r += m;
    }
    return r;
}

}  // namespace Filters4

namespace FilterUtil4 {

namespace {

// lo wins when lo > hi.
int32_t limit(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : std::min(v, hi); }

int32_t areaOf(const sRect& r) { return exUtils::fixMul(r.x1 - r.x0, r.y1 - r.y0); }

// Each edge keeps at least half a pixel inside bounds, so a box wholly outside still averages the
// nearest edge strip. For example, the pixel box at x = -0x10000 becomes 0 .. 0x8000, and adjust
// gets fraction 0.5.
psBGRA inside(psBGRA dst, CScaleImage& scaler, const sRect& rect, const sRect& b, fptrAdjustColor adjust,
              bool premul)
{
    const int32_t area0 = areaOf(rect);
    sRect r;
    r.x0 = limit(rect.x0, b.x0, b.x1 - 0x8000);
    r.y0 = limit(rect.y0, b.y0, b.y1 - 0x8000);
    r.x1 = limit(rect.x1, b.x0 + 0x8000, b.x1);
    r.y1 = limit(rect.y1, b.y0 + 0x8000, b.y1);
    const int32_t area1 = areaOf(r);
    if (premul)
        scaler.calcSrcRectNC2(dst, r);
    else
        scaler.calcSrcRectNC(dst, r);
    if (area1 < area0) adjust(*dst, *dst, float(static_cast<long double>(area1) / area0));
    return dst;
}

sRect pixelBox(const sFXPos& pos)
{
    return sRect{.x0 = pos.x - 0x8000, .y0 = pos.y - 0x8000, .x1 = pos.x + 0x8000, .y1 = pos.y + 0x8000};
}

}  // namespace

// The box is limited fully to bounds and can shrink to nothing.
psBGRA sampleBoxClipped(psBGRA dst, const sBGRA* fallback, CScaleImage& scaler, const sRect& rect,
                        const sRect& b, fptrAdjustColor adjust)
{
    const int32_t area0 = areaOf(rect);
    sRect r;
    r.x0 = limit(rect.x0, b.x0, b.x1);
    r.x1 = limit(rect.x1, b.x0, b.x1);
    r.y0 = limit(rect.y0, b.y0, b.y1);
    r.y1 = limit(rect.y1, b.y0, b.y1);
    const int32_t area1 = areaOf(r);
    if (area1 > 0)
        scaler.calcSrcRectNC(dst, r);
    else
        *dst = *fallback;
    // With nothing covered, the result is the fallback colour and the fraction is 0. A box half
    // outside fades toward the fallback with fraction 0.5.
    if (area1 < area0) adjust(*dst, *fallback, area1 > 0 ? float(static_cast<long double>(area1) / area0) : 0.0f);
    return dst;
}

psBGRA samplePixelClipped(psBGRA dst, const sBGRA* fallback, CScaleImage& scaler, const sFXPos& pos,
                          const sRect& bounds, fptrAdjustColor adjust)
{
    return sampleBoxClipped(dst, fallback, scaler, pixelBox(pos), bounds, adjust);
}

psBGRA sampleBoxInside(psBGRA dst, CScaleImage& scaler, const sRect& rect, const sRect& bounds,
                       fptrAdjustColor adjust)
{
    return inside(dst, scaler, rect, bounds, adjust, false);
}

psBGRA samplePixelInside(psBGRA dst, CScaleImage& scaler, const sFXPos& pos, const sRect& bounds,
                         fptrAdjustColor adjust)
{
    return inside(dst, scaler, pixelBox(pos), bounds, adjust, false);
}

psBGRA sampleBoxInside2(psBGRA dst, CScaleImage& scaler, const sRect& rect, const sRect& bounds,
                        fptrAdjustColor adjust)
{
    return inside(dst, scaler, rect, bounds, adjust, true);
}

psBGRA samplePixelInside2(psBGRA dst, CScaleImage& scaler, const sFXPos& pos, const sRect& bounds,
                          fptrAdjustColor adjust)
{
    return inside(dst, scaler, pixelBox(pos), bounds, adjust, true);
}

// This kernel takes no record (len 0). Each selected pixel is blended toward the all-zero colour
// by its selection weight.
bool clearDstRect(const sFlt4Params* p, const void*, int32_t len)
{
    if (!p || !checkFlt4Params(*p) || len != 0) return false;
    forEachDstPixel(*p, [](psBGRA q, uint32_t w, int32_t, int32_t) { Paper::pixelPutBlend(q, 0, w); });
    return true;
}

// The flow image's pixel at the same position goes into the layer, blended by the selection
// weight.
bool putFlowToLayer(const sFlt4Params* p, const void*, int32_t len)
{
    if (!p || !checkFlt4Params(*p) || len != 0) return false;
    forEachDstPixel(*p, [&](psBGRA q, uint32_t w, int32_t x, int32_t y) {
        Paper::pixelPutBlend(q, p->flowTC->seekBGRA(x, y)->all, w);
    });
    return true;
}

}  // namespace FilterUtil4
