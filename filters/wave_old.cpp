// The older wave (event 35) and twirl (event 33), replay only: positions in
// 16.16 sampled from the work image with wrap-around by the plain bilinear
// average; an unprotected layer takes the sample outright, a protected one
// through the colour put weighted by the selection.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "filters/filter_loops.h"
#include "filters/wave_old.h"
#include "raster/draw_trunc.h"
#include "raster/mtc.h"

namespace FilterUtil {

int32_t wrapMod(int64_t v, int32_t n)
{
    // A non-negative v is reduced directly; a negative one counts back from n, so v = -3, n = 5
    // gives 2, and v = -5 gives r == n, which folds to 0.
    if (v >= 0) return int32_t(v % n);
    const int64_t r = n - ((-v) % n);
    return r == n ? 0 : int32_t(r);
}

uint32_t sampleBilinearTC(const TMTC& img, int64_t fx, int64_t fy, bool wrap)
{
    const int32_t W = img.m_dwWidth, H = img.m_dwHeight;
    // Division truncates toward zero, so fx = -1 (just below 0.0) gives x0 = 0.
    int64_t x0 = fx / 65536, y0 = fy / 65536;  // toward zero
    // u and v are the weights of the x0 and y0 sides, taken from bits 8..15 of the fraction: fx =
    // 98304 (1.5) gives x0 = 1 and u = 255 - 128 = 127, so x1 gets 128.
    const uint32_t u = 255 - uint32_t((fx >> 8) & 255), v = 255 - uint32_t((fy >> 8) & 255);
    int64_t x1, y1;
    if (wrap) {
        x0 = wrapMod(x0, W);
        x1 = x0 + 1 == W ? 0 : x0 + 1;
        y0 = wrapMod(y0, H);
        y1 = y0 + 1 == H ? 0 : y0 + 1;
    } else {
        x1 = x0 + 1;
        y1 = y0 + 1;
    }
    uint32_t sB = 0, sG = 0, sR = 0, sA = 0, total = 0;
    // A point outside the image is skipped and adds nothing to total, so the remaining points are
    // renormalised. With all four inside, total is 255 * 255 = 65025, and each channel sum stays
    // below 2^24.
    auto add = [&](int64_t x, int64_t y, uint32_t w) {
        if (x < 0 || y < 0 || x >= W || y >= H) return;
        const sBGRA c = *img.seekBGRA(int32_t(x), int32_t(y));
        sB += c.B * w, sG += c.G * w, sR += c.R * w, sA += c.A * w;
        total += w;
    };
    add(x0, y0, u * v);
    add(x1, y0, (255 - u) * v);
    add(x0, y1, u * (255 - v));
    add(x1, y1, (255 - u) * (255 - v));
    // Only reachable without wrap, when every point lies outside the image.
    if (total == 0) return 0;
    // Packs the channels as A in the top byte, then R, G, B.
    return (sA / total) << 24 | (sR / total) << 16 | (sG / total) << 8 | sB / total;
}

}  // namespace FilterUtil

namespace Filters2 {

namespace {

// Writes sample(x, y) into every selected pixel of dstRect: outright on an
// unprotected layer, by the colour put and the weight on a protected one.
template <class Sample> bool writeSamples(const sFlt4Params& p, Sample&& sample)
{
    // The Protected branch is fixed at compile time, so each pixel pays no test for layer
    // protection.
    auto body = [&]<bool Protected>() {
        FilterUtil4::forEachDstPixel(p, [&](psBGRA px, uint32_t w, int32_t x, int32_t y) {
            uint32_t c;
            // A sample returning false leaves the pixel untouched; twirl uses this outside its
            // radius.
            if (!sample(x, y, c)) return;
            if constexpr (Protected)
                stdPaint::putAlphaRGB(px, c, w);
            else
                px->all = c;
        });
        return true;
    };
    return p.layerPrt ? body.template operator()<true>() : body.template operator()<false>();
}

// Rejects NaN, infinities and any magnitude above lim.
bool finiteWithin(float v, float lim) { return std::isfinite(v) && std::fabs(v) <= lim; }

}  // namespace

bool oldWaveValid(const sFltObj6& r)
{
    return finiteWithin(r.data0._float, 100000) && finiteWithin(r.data1._float, 100000) &&
           finiteWithin(r.data2._float, 100000) && finiteWithin(r.data3._float, 100000) &&
           finiteWithin(r.data4._float, 100000);
}

bool oldTwistValid(const sFltObj4& r)
{
    // Only the angle's finiteness is checked; the centre fractions must lie within ±1000.
    return std::isfinite(r.data0._float) && finiteWithin(r.data2._float, 1000) && finiteWithin(r.data3._float, 1000);
}

bool wave(const sFlt4Params* p, const void* obj, int32_t len)
{
    // A missing flowTC or a record length other than kFltObj6Len refuses the event rather than
    // applying it.
    if (!p || !obj || len != kFltObj6Len || !FilterUtil4::checkFlt4Params(*p) || !p->flowTC) return false;
    const sFltObj6& r = *static_cast<const sFltObj6*>(obj);
    if (!oldWaveValid(r)) return false;
    const float strX = r.data0._float, strY = r.data1._float, nX = r.data2._float, nY = r.data3._float;
    const float phase = r.data4._float;
    // Both axes without displacement: the event succeeds with no pixel written.
    if (nX * strX == 0 && nY * strY == 0) return true;
    const int32_t W = p->layerTC->imageSize.x, H = p->layerTC->imageSize.y;
    std::vector<int32_t> cx, sx, cy, sy;
    try {
        // The per-column and per-row tables are sized to the layer; failure to allocate refuses
        // the event.
        cx.resize(size_t(W)), sx.resize(size_t(W)), cy.resize(size_t(H)), sy.resize(size_t(H));
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto table = [](int32_t n, float count, float strength, float ph, std::vector<int32_t>& c, std::vector<int32_t>& s) {
        for (int32_t i = 0; i < n; ++i) {
            // Angle is (2π·i/n + phase)·count in radians. The ratio is rounded to float before
            // phase is added.
            const long double a = (float(double(i) / n * 2 * 3.14159) + (long double)ph) * count;
            // Offsets are 16.16: strength 2 with cos 1 gives 131072, two pixels.
            c[size_t(i)] = drawTrunc::trunc32(std::cos(a) * strength * 65536);
            s[size_t(i)] = drawTrunc::trunc32(std::sin(a) * strength * 65536);
        }
    };
    table(W, nX, strX, phase, cx, sx);
    table(H, nY, strY, phase, cy, sy);
    const TMTC& src = *p->flowTC;
    return writeSamples(*p, [&](int32_t x, int32_t y, uint32_t& c) {
        // The x shift sums the cosine terms of the column and row, the y shift their sine terms,
        // and the position wraps.
        c = FilterUtil::sampleBilinearTC(src, (int64_t(x) << 16) + cx[size_t(x)] + cy[size_t(y)],
                                         (int64_t(y) << 16) + sx[size_t(x)] + sy[size_t(y)], true);
        return true;
    });
}

bool twist(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !obj || len != kFltObj4Len || !FilterUtil4::checkFlt4Params(*p) || !p->flowTC) return false;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    if (!oldTwistValid(r)) return false;
    const float angle = r.data0._float;
    // Zero turns leaves the layer unchanged.
    if (angle == 0) return true;
    const float rot = float(6.28318L * angle);
    const int32_t W = p->layerTC->imageSize.x, H = p->layerTC->imageSize.y;
    const int32_t hw = W / 2, hh = H / 2;
    // The centre in pixels is the image size times the stored fraction.
    const int32_t cxp = drawTrunc::trunc32((long double)W * r.data2._float);
    const int32_t cyp = drawTrunc::trunc32((long double)H * r.data3._float);
    // Twice the distance from the centre to the farther edge: W = 100, cxp = 30 gives 50 + 20 =
    // 140, half being 70.
    const int64_t ew = (hw + std::abs(int64_t(cxp) - hw)) * 2, eh = (hh + std::abs(int64_t(cyp) - hh)) * 2;
    const bool circle = r.data1.b0 != 0;
    // A circle takes the smaller half-extent; otherwise R is the half-diagonal of that box.
    const float R = circle ? float(std::min(ew, eh) >> 1) : float(std::sqrt((ew / 2.0L) * (ew / 2.0L) + (eh / 2.0L) * (eh / 2.0L)));
    const TMTC& src = *p->flowTC;
    return writeSamples(*p, [&](int32_t x, int32_t y, uint32_t& c) {
        // A square bound rejects far pixels before the square root.
        if (circle && (std::abs(int64_t(x) - cxp) >= R || std::abs(int64_t(y) - cyp) >= R)) return false;
        float vx = float(x - cxp), vy = float(y - cyp);
        const float size = float(std::sqrt((long double)vx * vx + (long double)vy * vy));
        // Written negated so that a NaN size is also skipped.
        if (!(size < R)) return false;
        // The twist falls linearly from rot at the centre to 0 at R; size = R / 2 turns by rot /
        // 2.
        const float a = rot * float(1 - size / R);
        // Only the rotated coordinates are Singles; cos and sin keep their width.
        const long double ca = std::cos((long double)a), sa = std::sin((long double)a);
        const float nx = float(ca * vx - sa * vy);
        const float ny = float(sa * vx + ca * vy);
        vx = nx + cxp;
        vy = ny + cyp;
        // Back to absolute coordinates, scaled to 16.16.
        c = FilterUtil::sampleBilinearTC(src, drawTrunc::trunc64(vx * 65536.0L), drawTrunc::trunc64(vy * 65536.0L),
                                         true);
        return true;
    });
}

}  // namespace Filters2
