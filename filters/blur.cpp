// The gaussian weight tables and the gaussian, motion and radial blurs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <immintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "filters/filter_loops.h"
#include "filters/filters4.h"
#include "filters/samplers.h"
#include "raster/draw_trunc.h"
#include "raster/ex_utils.h"
#include "raster/mtc.h"
#include "raster/row_bands.h"
#include "raster/row_put.h"
#include "raster/scale_image.h"

// The AVX2 helpers pass vectors between functions of that target only.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Filters2 {

namespace {
template <class T> void gaussTable(T* tab, int32_t n, double sigma, int32_t& radius, bool fix)
{
    const int32_t c = n / 2;
    std::vector<float> e(size_t(std::max(n, 0)));
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        const long double d = i - c;
        e[size_t(i)] = static_cast<float>(std::exp(-(d * d) / (2.0L * sigma * sigma)));
        sum += e[size_t(i)];
    }
    radius = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float w = static_cast<float>(e[size_t(i)] / sum);
        // The single weight against the real 0.01, not 0.01f (just below
        // it): a weight in between must not widen the window.
        if (double(w) >= 0.01) radius = std::abs(i - c) + 1;
        if (fix)
            tab[i] = static_cast<T>(drawTrunc::trunc32(static_cast<long double>(w) * 65536 + 0.5L));
        else
            tab[i] = static_cast<T>(w);
    }
}
}  // namespace

void makeGaussWeights(int32_t* tabA, int32_t* tabB, int32_t nA, double sigma, int32_t nB, int32_t& radiusA,
                      int32_t& radiusB)
{
    gaussTable(tabA, nA, sigma, radiusA, true);
    gaussTable(tabB, nB, sigma, radiusB, true);
}

void makeGaussWeightsOld(float* tabA, float* tabB, int32_t nA, double sigma, int32_t nB, int32_t& radiusA,
                         int32_t& radiusB)
{
    gaussTable(tabA, nA, sigma, radiusA, false);
    gaussTable(tabB, nB, sigma, radiusB, false);
}

}  // namespace Filters2

namespace Filters4 {

namespace {

const sFltObj2* blurRecord(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!p || !FilterUtil4::checkFlt4Params(*p) || len != kFltObj2Len || !obj) return nullptr;
    return static_cast<const sFltObj2*>(obj);
}

// A blurred pixel c put over q with the mask weight m. Blend: the blend put,
// else the colour put keeping alpha (transparency protected).
template <bool Blend> inline void putBlurred(psBGRA q, uint32_t c, uint32_t m)
{
    if constexpr (Blend) {
        // At full weight, inline: the new alpha is c's; where it is 0 the colour stays.
        if (m == 255)
            q->all = (c >> 24) ? c : (q->all & 0x00FFFFFFu);
        else
            Paper::pixelPutBlend(q, c, m);
    } else {
        stdPaint::putAlphaRGB(q, c, m);
    }
}

// The blurred image in temp put over dstRect with the mask weights.
template <bool Blend> void putTempWith(const sFlt4Params& p, const TMTC& temp)
{
    FilterUtil4::forEachDstPixelBands(p, [&](psBGRA q, uint32_t m, int32_t x, int32_t y) {
        putBlurred<Blend>(q, temp.seekBGRA(x, y)->all, m);
    });
}

void putTemp(const sFlt4Params& p, const TMTC& temp)
{
    if (p.layerPrt)
        putTempWith<false>(p, temp);
    else
        putTempWith<true>(p, temp);
}

// ---- the gaussian, one row at a time
//
// Row y of the result is the horizontal pass over row y of the vertical
// pass, which reads only source rows: a row is made whole, vertical then
// horizontal, while its pieces are in the cache, and rows run in bands over
// the workers. Both passes sum alpha-weighted channels over their taps (b, g,
// r weighted by alpha times the tap weight q, w the weights, a the plain
// alphas) and divide in double: the operands are integers below 2^32, so each
// truncated quotient is the integer quotient. The sums are taken for a block
// of pixels at a time over all taps, so that they stay in vector registers.

constexpr size_t kGaussBlock = 16;

// Premultiplied planes of one vertical-pass row, the plain alpha in a.
struct SGaussPlanes {
    uint32_t *b, *g, *r, *a;
};

// Vertical pass: columns [i0, i0 + n) of the nt source rows rows[k], tap
// weights q[k], into planes out (entry i0 + j); a pixel with no weight is 0.
template <size_t N>
[[gnu::always_inline]] inline void gaussVerticalBlock(const uint32_t* const* rows, const uint32_t* q, int32_t nt,
                                                      size_t i0, size_t n, const SGaussPlanes& out)
{
    uint32_t B[N] = {}, G[N] = {}, R[N] = {}, Wt[N] = {}, A[N] = {};
    const size_t len = N == kGaussBlock ? N : n;
    for (int32_t k = 0; k < nt; ++k) {
        const uint32_t* __restrict s = rows[k] + i0;
        const uint32_t qk = q[k];
        for (size_t j = 0; j < len; ++j) {
            const uint32_t v = s[j], al = v >> 24, wt = al * qk;
            B[j] += (v & 255) * wt, G[j] += ((v >> 8) & 255) * wt, R[j] += ((v >> 16) & 255) * wt;
            Wt[j] += wt, A[j] += al;
        }
    }
    const double dt = nt > 0 ? double(nt) : 1.0;
    for (size_t j = 0; j < len; ++j) {
        const bool none = Wt[j] == 0 || nt <= 0;
        const double dw = none ? 1.0 : double(Wt[j]);
        const uint32_t qa = none ? 0u : uint32_t(double(A[j]) / dt);
        out.a[i0 + j] = qa;
        out.b[i0 + j] = uint32_t(double(B[j]) / dw) * qa;
        out.g[i0 + j] = uint32_t(double(G[j]) / dw) * qa;
        out.r[i0 + j] = uint32_t(double(R[j]) / dw) * qa;
    }
}

// Horizontal pass: output pixels [i0, i0 + n) from planes in (entry i + t for
// tap t of nt, weights q[t]), taps(i) counting the taps inside the layer for
// the alpha; res the pixels, put 0 where nothing weighs.
template <size_t N, class Taps>
[[gnu::always_inline]] inline void gaussHorizontalBlock(const SGaussPlanes& in, const uint32_t* q, int32_t nt,
                                                        size_t i0, size_t n, Taps&& taps, uint32_t* res,
                                                        uint8_t* put)
{
    uint32_t B[N] = {}, G[N] = {}, R[N] = {}, Wt[N] = {}, A[N] = {};
    const size_t len = N == kGaussBlock ? N : n;
    for (int32_t t = 0; t < nt; ++t) {
        const uint32_t* __restrict pb = in.b + i0 + size_t(t);
        const uint32_t* __restrict pg = in.g + i0 + size_t(t);
        const uint32_t* __restrict pr = in.r + i0 + size_t(t);
        const uint32_t* __restrict pa = in.a + i0 + size_t(t);
        const uint32_t qt = q[t];
        for (size_t j = 0; j < len; ++j)
            B[j] += pb[j] * qt, G[j] += pg[j] * qt, R[j] += pr[j] * qt, Wt[j] += pa[j] * qt, A[j] += pa[j];
    }
    for (size_t j = 0; j < len; ++j) {
        const uint32_t tp = taps(i0 + j);
        const bool none = Wt[j] == 0 || tp == 0;
        const double dw = none ? 1.0 : double(Wt[j]), dt = none ? 1.0 : double(tp);
        const uint32_t qb = uint32_t(double(B[j]) / dw), qg = uint32_t(double(G[j]) / dw);
        const uint32_t qr = uint32_t(double(R[j]) / dw), qa = uint32_t(double(A[j]) / dt);
        res[i0 + j] = none ? 0u : qb | qg << 8 | qr << 16 | qa << 24;
        put[i0 + j] = !none;
    }
}

// What one gaussian row needs: the tap weights of both passes and the row's geometry.
struct SGaussRow {
    const TMTC* src;
    int32_t W, H, xs, xe;  // the vertical pass's columns [xs, xe)
    int32_t x0, n;         // the output columns [x0, x0 + n)
    int32_t rx, ry, kLo;   // horizontal taps kLo .. kLo + qx.size() - 1
    std::vector<uint32_t> qy, qx;
};

// Scratch of one band: planes padded by the horizontal reach on both sides,
// zero where the layer ends, and the row's result.
struct SGaussScratch {
    std::vector<uint32_t> b, g, r, a, res;
    std::vector<uint8_t> put;
    std::vector<const uint32_t*> rows;
    std::vector<uint32_t> q;
    SGaussScratch(const SGaussRow& g)
        : b(size_t(g.n + 2 * g.rx)), g(b.size()), r(b.size()), a(b.size()), res(size_t(g.n)), put(size_t(g.n)),
          rows(size_t(2 * g.ry + 1)), q(rows.size())
    {
    }
};

// Row y of the result into s.res (s.put 0 where it is not put).
template <int Tag> [[gnu::always_inline]] inline void gaussRowImpl(const SGaussRow& gr, int32_t y, SGaussScratch& s)
{
    const int32_t H = gr.H, ry = gr.ry;
    const int32_t k0 = std::max(0, std::max(ry - y, ry - H / 2));
    const int32_t k1 = std::min(2 * ry, std::min(H - 1 - y + ry, H - 1 - H / 2 + ry));
    int32_t nt = 0;
    for (int32_t k = k0; k <= k1; ++k, ++nt) {
        s.rows[size_t(nt)] = reinterpret_cast<const uint32_t*>(gr.src->seekBGRA(gr.xs, y - ry + k));
        s.q[size_t(nt)] = gr.qy[size_t(k)];
    }
    // Plane entry e is column x0 - rx + e.
    const size_t off = size_t(gr.xs - (gr.x0 - gr.rx)), m = size_t(gr.xe - gr.xs);
    const SGaussPlanes v{s.b.data() + off, s.g.data() + off, s.r.data() + off, s.a.data() + off};
    size_t i = 0;
    for (; i + kGaussBlock <= m; i += kGaussBlock) gaussVerticalBlock<kGaussBlock>(s.rows.data(), s.q.data(), nt, i, 0, v);
    if (i < m) gaussVerticalBlock<kGaussBlock - 1>(s.rows.data(), s.q.data(), nt, i, m - i, v);

    const int32_t W = gr.W, rx = gr.rx, kLo = gr.kLo, kHi = kLo + int32_t(gr.qx.size()) - 1, x0 = gr.x0;
    const auto taps = [=](size_t j) {
        const int32_t x = x0 + int32_t(j);
        return uint32_t(std::max(0, std::min(kHi, W - 1 - x + rx) - std::max(kLo, rx - x) + 1));
    };
    const SGaussPlanes h{s.b.data() + kLo, s.g.data() + kLo, s.r.data() + kLo, s.a.data() + kLo};
    const int32_t ntx = int32_t(gr.qx.size());
    const size_t n = size_t(gr.n);
    for (i = 0; i + kGaussBlock <= n; i += kGaussBlock)
        gaussHorizontalBlock<kGaussBlock>(h, gr.qx.data(), ntx, i, 0, taps, s.res.data(), s.put.data());
    if (i < n)
        gaussHorizontalBlock<kGaussBlock - 1>(h, gr.qx.data(), ntx, i, n - i, taps, s.res.data(), s.put.data());
}

void gaussRowPlain(const SGaussRow& gr, int32_t y, SGaussScratch& s) { gaussRowImpl<0>(gr, y, s); }
#if defined(__SSE2__)
// The same sums compiled for AVX2: integer sums and IEEE quotients, so the same bytes.
[[gnu::target("avx2")]] void gaussRowAVX2(const SGaussRow& gr, int32_t y, SGaussScratch& s) { gaussRowImpl<1>(gr, y, s); }
#endif

int32_t fixCeilAbs(int32_t v) { return int32_t((std::abs(int64_t(v)) + 65535) >> 16); }

}  // namespace

bool gaussianBlur(const sFlt4Params* p, const void* obj, int32_t len)
{
    const sFltObj2* r = blurRecord(p, obj, len);
    if (!r) return false;
    const float sigma = r->data0._float;
    if (std::isnan(sigma)) return false;
    if (sigma <= 0) return true;
    const int32_t W = p->layerTC->imageSize.x, H = p->layerTC->imageSize.y;
    std::vector<int32_t> wx(static_cast<size_t>(W)), wy(static_cast<size_t>(H));
    SGaussRow gr{};
    Filters2::makeGaussWeights(wx.data(), wy.data(), W, sigma, H, gr.rx, gr.ry);
    const sRect& d = p->dstRect;
    gr.src = p->flowTC;
    gr.W = W, gr.H = H;
    gr.xs = std::max(0, d.x0 - gr.rx), gr.xe = std::min(W, d.x1 + gr.rx);
    gr.x0 = d.x0, gr.n = d.x1 - d.x0;
    if (gr.xe <= gr.xs || gr.n <= 0 || d.y1 <= d.y0) return true;
    // Vertical taps by k in [0, 2 ry]; a row reads only those inside the table.
    gr.qy.assign(size_t(2 * gr.ry + 1), 0);
    for (int32_t k = std::max(0, gr.ry - H / 2); k <= std::min(2 * gr.ry, H - 1 - H / 2 + gr.ry); ++k)
        gr.qy[size_t(k)] = uint32_t(wy[size_t(H / 2 - gr.ry + k)]) >> 5;
    gr.kLo = std::max(0, gr.rx - W / 2);
    const int32_t kHi = std::min(2 * gr.rx, W - 1 - W / 2 + gr.rx);
    for (int32_t k = gr.kLo; k <= kHi; ++k) gr.qx.push_back(uint32_t(wx[size_t(W / 2 - gr.rx + k)]) >> 5);
    // The sums' form, chosen once per call.
    void (*rowFn)(const SGaussRow&, int32_t, SGaussScratch&) = gaussRowPlain;
#if defined(__SSE2__)
    if (rowPut::simdLevel() >= rowPut::kSimdAVX2) rowFn = gaussRowAVX2;
#endif
    auto band = [&]<bool Blend>(int32_t y0, int32_t y1) {
        SGaussScratch s(gr);
        int32_t cur = -1;
        FilterUtil4::forEachDstPixelRows(*p, y0, y1, [&](psBGRA q, uint32_t m, int32_t x, int32_t y) {
            if (y != cur) rowFn(gr, y, s), cur = y;
            const size_t i = size_t(x - d.x0);
            if (s.put[i]) putBlurred<Blend>(q, s.res[i], m);
        });
    };
    auto rows = [&](int32_t y0, int32_t y1) {
        if (p->layerPrt)
            band.template operator()<false>(y0, y1);
        else
            band.template operator()<true>(y0, y1);
    };
    if (rowBands::threadsFor(int64_t(gr.n) * (d.y1 - d.y0)) > 1 && FilterUtil4::commitDstBlocks(*p))
        rowBands::run(d.y0, d.y1, gr.n, rows);
    else
        rows(d.y0, d.y1);
    return true;
}

std::pair<float, float> singleCosSin(float th)
{
    return {static_cast<float>(std::cos(static_cast<long double>(th))),
            static_cast<float>(std::sin(static_cast<long double>(th)))};
}

bool motionBlur(const sFlt4Params* p, const void* obj, int32_t len)
{
    const sFltObj2* r = blurRecord(p, obj, len);
    if (!r) return false;
    return r->data0.b1 ? motionBlurNew(p, obj, len) : motionBlurOld(p, obj, len);
}

bool motionBlurOld(const sFlt4Params* p, const void* obj, int32_t len)
{
    const sFltObj2* r = blurRecord(p, obj, len);
    if (!r || !std::isfinite(r->data1._float)) return false;
    float d = static_cast<float>(r->data0.b0 / 2.0L);
    const float th = static_cast<float>(r->data1._float * 3.14159265358979323846L / 180);
    const std::pair<float, float> cs = singleCosSin(th);
    const float c = cs.first, s = cs.second;
    if (d == 0) return true;
    TMTC& flow = *p->flowTC;
    TMTC temp(flow);
    if (!temp.isEnable()) return false;
    CScaleImageTMTC scaler(&flow);
    const int32_t W = p->layerTC->imageSize.x, H = p->layerTC->imageSize.y;
    const sRect bounds{.x0 = 0, .y0 = 0, .x1 = W * 65536, .y1 = H * 65536};
    const sRect& dr = p->dstRect;
    while (d >= 0.5f) {
        const int32_t dx = exUtils::floatToFix(c * d), dy = exUtils::floatToFix(s * d);
        const int32_t cx = fixCeilAbs(dx), cy = fixCeilAbs(dy);
        const int32_t x0 = std::max(0, dr.x0 - cx), x1 = std::min(W, dr.x1 + cx);
        const int32_t y0 = std::max(0, dr.y0 - cy), y1 = std::min(H, dr.y1 + cy);
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                sBGRA c1, c2;
                const int64_t px = int64_t(x) * 65536 + 32768, py = int64_t(y) * 65536 + 32768;
                FilterUtil4::samplePixelInside(&c1, scaler, FilterUtil4::boxPos(px + dx, py + dy), bounds,
                                               FilterUtil4::mixColor);
                FilterUtil4::samplePixelInside(&c2, scaler, FilterUtil4::boxPos(px - dx, py - dy), bounds,
                                               FilterUtil4::mixColor);
                const uint32_t t = uint32_t(c1.A) + c2.A;
                psBGRA o = temp.seekBGRA(x, y);
                if (!p->layerPrt) o->A = uint8_t(t / 2);
                if (t != 0) {
                    o->R = uint8_t((c1.R * c1.A + c2.R * c2.A) / t);
                    o->G = uint8_t((c1.G * c1.A + c2.G * c2.A) / t);
                    o->B = uint8_t((c1.B * c1.A + c2.B * c2.A) / t);
                }
            }
        flow.copyImage(&temp);
        d = d / 2;
    }
    p->bkupTC->bltTo(&flow, 0, 0, 255, false);
    putTemp(*p, temp);
    return true;
}

namespace {

// A fresh layer-sized work image is faulted in by its first writes, page by
// page: asked for large pages before that, it takes a few hundred faults
// instead of thousands (a hint; nothing changes where it is not taken).
void askLargePages(const TMTC& img)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    const uintptr_t a = reinterpret_cast<uintptr_t>(img.m_pBuffer);
    const uintptr_t b = a + uintptr_t(img.getImageDataBytes());
    const uintptr_t lo = (a + kLarge - 1) & ~(kLarge - 1), hi = b & ~(kLarge - 1);
    if (a != 0 && hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
#else
    (void)img;
#endif
}

// The two-tap halving blurs: step(d) sets up the iteration of distance d once
// and answers a sampler whose (src, x, y) is the colour of pixel (x, y);
// range(d) its widening in pixels. Bounded: an iteration's samples lie
// within its widening (plus the bilinear neighbour) of the pixel, so every
// read stays within twice the first widening of dstRect; the work images are
// then copied and put back only there, which for a preview of a view is a
// small part of the layer.
template <bool Bounded, class Step, class Widen>
bool halvingBlur(const sFlt4Params& p, float d, Step&& step, Widen&& widen)
{
    TMTC& flow = *p.flowTC;
    const int32_t W = p.layerTC->imageSize.x, H = p.layerTC->imageSize.y;
    const sRect& R = p.dstRect;
    // The work image is kept between calls on each thread (up to a size):
    // allocating and faulting in a fresh one took as long as the blur. It
    // starts as flow's copy unless the first iteration writes all of it
    // (under transparency protection the iterations keep its alphas).
    thread_local TMTC kept;
    TMTC spare;
    constexpr int64_t kKeptBytes = int64_t(100) << 20;
    TMTC& temp = int64_t(flow.m_dwWidth) * flow.m_dwHeight * 4 <= kKeptBytes ? kept : spare;
    const uint8_t* had = temp.m_pBuffer;
    if (!temp.Resize(flow.m_dwWidth, flow.m_dwHeight)) return false;
    if (temp.m_pBuffer != had) askLargePages(temp);
    const TPoint first = d >= 0.5f ? widen(d) : TPoint{0, 0};
    // The box around dstRect grown by (gx, gy), cut to (xmax, ymax).
    const auto grownTo = [&](int64_t gx, int64_t gy, int32_t xmax, int32_t ymax) {
        const int32_t x0 = int32_t(std::max<int64_t>(0, R.x0 - gx)), y0 = int32_t(std::max<int64_t>(0, R.y0 - gy));
        const int32_t x1 = int32_t(std::min<int64_t>(xmax, R.x1 + gx)), y1 = int32_t(std::min<int64_t>(ymax, R.y1 + gy));
        return sBox{{{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)}}};
    };
    const auto grown = [&](int64_t gx, int64_t gy) { return grownTo(gx, gy, W, H); };
    {
        const bool whole = d >= 0.5f && !p.layerPrt && W == flow.m_dwWidth && H == flow.m_dwHeight &&
                           R.x0 - first.x <= 0 && R.y0 - first.y <= 0 && R.x1 + first.x >= W && R.y1 + first.y >= H;
        if (!whole) {
            if constexpr (Bounded) {
                // A position is held within the layer, but its far neighbour
                // is read from the work image: on a layer smaller than that,
                // the column and row just past the layer come along as flow
                // holds them, never as the kept image had them.
                const sBox c = grownTo(2 * int64_t(first.x) + 2, 2 * int64_t(first.y) + 2,
                                       std::min(W + 1, flow.m_dwWidth), std::min(H + 1, flow.m_dwHeight));
                if (c.w > 0 && c.h > 0) temp.copyAreaNC(&flow, TPoint{c.x, c.y}, c);
            } else {
                temp.copyImage(&flow);
            }
        }
    }
    TMTC* src = &flow;
    TMTC* dst = &temp;
    int32_t steps = 0;
    while (d >= 0.5f) {
        const TPoint wd = widen(d);
        const int32_t x0 = std::max(0, R.x0 - wd.x), x1 = std::min(W, R.x1 + wd.x);
        const int32_t y0 = std::max(0, R.y0 - wd.y), y1 = std::min(H, R.y1 + wd.y);
        const auto sample = step(d);
        // An iteration reads src only and writes its own rows of dst.
        if (x1 > x0)
            rowBands::run(y0, y1, x1 - x0, [&](int32_t b0, int32_t b1) {
                // Straight into dst, unless its alphas are kept.
                std::vector<uint32_t> kept(p.layerPrt ? size_t(x1 - x0) : 0);
                for (int32_t y = b0; y < b1; ++y) {
                    psBGRA o = dst->seekBGRA(x0, y);
                    uint32_t* row = p.layerPrt ? kept.data() : reinterpret_cast<uint32_t*>(o);
                    // A sampler may give a whole row at once.
                    if constexpr (requires { sample.row(*src, y, x0, x1, row); })
                        sample.row(*src, y, x0, x1, row);
                    else
                        for (int32_t x = x0; x < x1; ++x) row[x - x0] = sample(*src, x, y);
                    if (p.layerPrt)
                        for (size_t i = 0; i < kept.size(); ++i)
                            o[i].all = (o[i].all & 0xFF000000u) | (kept[i] & 0x00FFFFFFu);
                }
            });
        std::swap(src, dst);
        d = d * 0.5f;
        ++steps;
    }
    // flow back as it was: only the second, fourth, ... iterations wrote it,
    // each within the first widening.
    if constexpr (Bounded) {
        if (steps >= 2) {
            const sBox b = grown(first.x, first.y);
            if (b.w > 0 && b.h > 0) p.bkupTC->bltTo(&flow, TPoint{b.x, b.y}, b, 255, false);
        }
    } else {
        p.bkupTC->bltTo(&flow, 0, 0, 255, false);
    }
    putTemp(p, temp);
    return true;
}

int32_t limitFix(int64_t v, int32_t n) { return int32_t(std::clamp<int64_t>(v, 0, int64_t(n) * 65536 - 1)); }

}  // namespace

namespace {

#if defined(__SSE2__)
// An unsigned 32-bit lane of v's low (Hi false) or high half to double: the
// signed conversion with the top bit flipped, plus 2^31.
template <bool Hi> [[gnu::target("avx2")]] inline __m256d unsignedToDouble(__m256i v)
{
    v = _mm256_xor_si256(v, _mm256_set1_epi32(INT32_MIN));
    const __m128i h = Hi ? _mm256_extracti128_si256(v, 1) : _mm256_castsi256_si128(v);
    return _mm256_add_pd(_mm256_cvtepi32_pd(h), _mm256_set1_pd(2147483648.0));
}

// Truncated (N + 0x800000) / S in eight lanes, held to a byte.
template <bool Sat> [[gnu::target("avx2")]] inline __m256i motionQuotient(__m256i N, __m256d sLo, __m256d sHi)
{
    N = _mm256_add_epi32(N, _mm256_set1_epi32(0x800000));
    const __m128i qLo = _mm256_cvttpd_epi32(_mm256_div_pd(unsignedToDouble<false>(N), sLo));
    const __m128i qHi = _mm256_cvttpd_epi32(_mm256_div_pd(unsignedToDouble<true>(N), sHi));
    const __m256i q = _mm256_set_m128i(qHi, qLo), m255 = _mm256_set1_epi32(255);
    return Sat ? _mm256_min_epu32(q, m255) : _mm256_and_si256(q, m255);
}

// The motion blur's inner sweep, eight pixels at a time: slot k of N reads
// from[k][i] with the four-neighbour weight wt[k]. The same integer steps as
// the table form (its entries computed in place) and the same double
// quotients; the pixels past the last whole eight are left to the caller.
// Returns how many were done.
template <bool Sat, int32_t N>
[[gnu::target("avx2")]] int32_t motionSweepAVX2(const sBGRA* const from[], const uint32_t wt[], int32_t n,
                                                uint32_t* out)
{
    const __m256i m255 = _mm256_set1_epi32(255), zero = _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i A = zero, S = zero, R = zero, G = zero, B = zero;
        for (int32_t k = 0; k < N; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from[k] + i));
            const __m256i pa = _mm256_mullo_epi32(_mm256_srli_epi32(v, 24), _mm256_set1_epi32(int32_t(wt[k])));
            const __m256i t = _mm256_add_epi32(_mm256_add_epi32(_mm256_srli_epi32(pa, 8), _mm256_srli_epi32(pa, 16)),
                                               _mm256_srli_epi32(pa, 24));
            const __m256i w = _mm256_add_epi32(t, _mm256_srli_epi32(t, 23));
            A = _mm256_add_epi32(A, pa);
            S = _mm256_add_epi32(S, w);
            R = _mm256_add_epi32(R, _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(v, 16), m255), w));
            G = _mm256_add_epi32(G, _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(v, 8), m255), w));
            B = _mm256_add_epi32(B, _mm256_mullo_epi32(_mm256_and_si256(v, m255), w));
        }
        const __m256d sLo = unsignedToDouble<false>(S), sHi = unsignedToDouble<true>(S);
        __m256i qa = _mm256_srli_epi32(_mm256_add_epi32(A, _mm256_set1_epi32(0x800000)), 24);
        qa = Sat ? _mm256_min_epu32(qa, m255) : _mm256_and_si256(qa, m255);
        const __m256i px = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(qa, 24), _mm256_slli_epi32(motionQuotient<Sat>(R, sLo, sHi), 16)),
            _mm256_or_si256(_mm256_slli_epi32(motionQuotient<Sat>(G, sLo, sHi), 8), motionQuotient<Sat>(B, sLo, sHi)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_blendv_epi8(px, _mm256_set1_epi32(0x00FFFFFF), _mm256_cmpeq_epi32(S, zero)));
    }
    return i;
}
#endif

// The two-point bilinear sample of the motion blur, (x, y) +- (dx, dy) in
// 16.16, with its rows taken in one sweep: away from the edges every pixel's
// eight neighbours lie at the same offsets with the same weights, so each
// neighbour slot's weight per alpha comes from a table, and the quotients
// are taken in double (integer operands below 2^32: truncation gives the
// integer quotient). Other pixels go through the sampler.
template <fptrBilinearSample2 Sample, bool Sat> struct SMotionStep {
    int32_t dx, dy, W, H;
    // Per slot (a's four neighbours, then b's): the alpha sum's and the
    // colour weight's share of a neighbour of each alpha.
    std::vector<uint32_t> share, weight;
    uint32_t slotWeight[8];

    SMotionStep(int32_t dxIn, int32_t dyIn, int32_t w, int32_t h) : dx(dxIn), dy(dyIn), W(w), H(h), share(8 * 256), weight(8 * 256)
    {
        const auto frac12 = [](uint32_t v) {
            uint32_t f = (v >> 4) & 0xFFF;
            return (f & 0x800) ? f + 1 : f;
        };
        for (int32_t k = 0; k < 2; ++k) {
            const uint32_t fx = frac12(uint32_t(k ? -dx : dx)), fy = frac12(uint32_t(k ? -dy : dy));
            const uint32_t wt[4] = {((4096 - fx) * (4096 - fy)) >> 1, (fx * (4096 - fy)) >> 1, ((4096 - fx) * fy) >> 1,
                                    (fx * fy) >> 1};
            for (int32_t n = 0; n < 4; ++n) {
                slotWeight[4 * k + n] = wt[n];
                for (uint32_t a = 0; a < 256; ++a) {
                    const uint32_t pa = a * wt[n];
                    const uint32_t t = (pa >> 8) + (pa >> 16) + (pa >> 24);
                    share[size_t((4 * k + n) * 256 + a)] = pa;
                    weight[size_t((4 * k + n) * 256 + a)] = t + (t >> 23);
                }
            }
        }
    }

    uint32_t operator()(const TMTC& src, int32_t x, int32_t y) const
    {
        const sFXPos a{limitFix(int64_t(x) * 65536 + dx, W), limitFix(int64_t(y) * 65536 + dy, H)};
        const sFXPos b{limitFix(int64_t(x) * 65536 - dx, W), limitFix(int64_t(y) * 65536 - dy, H)};
        return Sample(src, a, b);
    }

    // The pixels x of [x0, x1) on row y into out[x - x0].
    void row(const TMTC& src, int32_t y, int32_t x0, int32_t x1, uint32_t* out) const
    {
        // Where neither point is held at an edge, nor its far neighbour.
        const int32_t oxa = dx >> 16, oya = dy >> 16, oxb = (-dx) >> 16, oyb = (-dy) >> 16;
        const bool rowInside = int64_t(y) * 65536 + std::min(dy, -dy) >= 0 && y + std::max(oya, oyb) + 1 <= H - 1;
        int32_t lo = x1, hi = x1;
        if (rowInside) {
            lo = std::max(x0, -std::min(oxa, oxb));
            hi = std::min(x1, W - 1 - std::max(oxa, oxb));
            // x * 65536 + min(dx, -dx) >= 0 as well.
            while (lo < hi && int64_t(lo) * 65536 + std::min(dx, -dx) < 0) ++lo;
            if (lo >= hi) lo = hi = x1;
        }
        for (int32_t x = x0; x < std::min(lo, x1); ++x) out[x - x0] = (*this)(src, x, y);
        if (lo < hi) {
            const sBGRA* a0 = src.seekBGRA(0, y + oya) + oxa;
            const sBGRA* a1 = src.seekBGRA(0, y + oya + 1) + oxa;
            const sBGRA* b0 = src.seekBGRA(0, y + oyb) + oxb;
            const sBGRA* b1 = src.seekBGRA(0, y + oyb + 1) + oxb;
            const uint32_t* sh = share.data();
            const uint32_t* wt = weight.data();
            int32_t x = lo;
#if defined(__SSE2__)
            if (rowPut::simdLevel() >= rowPut::kSimdAVX2) {
                const sBGRA* const all[8] = {a0 + lo, a0 + lo + 1, a1 + lo, a1 + lo + 1,
                                             b0 + lo, b0 + lo + 1, b1 + lo, b1 + lo + 1};
                // A slot of weight 0 adds nothing to any sum: only the others
                // are swept (on a whole-pixel step along a row or a column,
                // two or four of the eight).
                const sBGRA* from[8];
                uint32_t wk[8];
                int32_t k = 0;
                for (int32_t j = 0; j < 8; ++j)
                    if (slotWeight[j] != 0) from[k] = all[j], wk[k++] = slotWeight[j];
                const int32_t used = k;
                for (; k < 8; ++k) from[k] = all[0], wk[k] = 0;
                uint32_t* o = out + (lo - x0);
                if (used <= 2)
                    x += motionSweepAVX2<Sat, 2>(from, wk, hi - lo, o);
                else if (used <= 4)
                    x += motionSweepAVX2<Sat, 4>(from, wk, hi - lo, o);
                else
                    x += motionSweepAVX2<Sat, 8>(from, wk, hi - lo, o);
            }
#endif
            for (; x < hi; ++x) {
                uint32_t B = 0, G = 0, R = 0, A = 0, S = 0;
                const auto add = [&](const sBGRA c, int32_t slot) {
                    const uint32_t w = wt[slot * 256 + c.A];
                    A += sh[slot * 256 + c.A];
                    R += c.R * w, G += c.G * w, B += c.B * w, S += w;
                };
                add(a0[x], 0), add(a0[x + 1], 1), add(a1[x], 2), add(a1[x + 1], 3);
                add(b0[x], 4), add(b0[x + 1], 5), add(b1[x], 6), add(b1[x + 1], 7);
                if (S == 0) {
                    out[x - x0] = 0x00FFFFFFu;
                    continue;
                }
                const double ds = double(S);
                uint32_t qa = (A + 0x800000u) >> 24;
                uint32_t qr = uint32_t(double(R + 0x800000u) / ds), qg = uint32_t(double(G + 0x800000u) / ds);
                uint32_t qb = uint32_t(double(B + 0x800000u) / ds);
                if constexpr (Sat) qa = std::min(qa, 255u), qr = std::min(qr, 255u), qg = std::min(qg, 255u), qb = std::min(qb, 255u);
                out[x - x0] = ((qa & 255) << 24) | ((qr & 255) << 16) | ((qg & 255) << 8) | (qb & 255);
            }
        }
        for (int32_t x = std::max(hi, x0); x < x1; ++x) out[x - x0] = (*this)(src, x, y);
    }
};

template <fptrBilinearSample2 Sample, bool Sat> bool motionNewWith(const sFlt4Params& p, const sFltObj2& r)
{
    const float d = static_cast<float>(r.data0.b0 / 2.0L);
    const float th = static_cast<float>(-static_cast<long double>(r.data0.s1) * 3.14159265358979323846L / 180);
    const std::pair<float, float> cs = singleCosSin(th);
    const float c = cs.first, s = cs.second;
    const int32_t W = p.layerTC->imageSize.x, H = p.layerTC->imageSize.y;
    return halvingBlur<true>(
        p, d,
        [&](float dd) {
            // The step in fixed point once per iteration: its rounding is slow.
            return SMotionStep<Sample, Sat>(exUtils::floatToFix(c * dd), exUtils::floatToFix(s * dd), W, H);
        },
        [&](float dd) {
            return TPoint{fixCeilAbs(exUtils::floatToFix(c * dd)), fixCeilAbs(exUtils::floatToFix(s * dd))};
        });
}

template <fptrBilinearSample2 Sample> bool radialWith(const sFlt4Params& p, const sFltObj2& r)
{
    const sRect& mr = p.maskRect;
    const int64_t cx = int64_t(r.data0.s0) * 65536 + int64_t(mr.x0 + mr.x1 - 1) * 32768;
    const int64_t cy = int64_t(r.data0.s1) * 65536 + int64_t(mr.y0 + mr.y1 - 1) * 32768;
    const long double w = mr.x1 - mr.x0, h = mr.y1 - mr.y0;
    const float D = static_cast<float>(std::sqrt(w * w + h * h));
    if (D == 0) return true;
    const float K = static_cast<float>(65536.0L / D);
    const float d = static_cast<float>(r.data1.b0 / 2.0L);
    const int32_t W = p.layerTC->imageSize.x, H = p.layerTC->imageSize.y;
    // The samples of an off-centre radial blur can lie beyond its widening.
    return halvingBlur<false>(
        p, d,
        [&](float dd) {
            const int64_t f = exUtils::roundF(static_cast<float>(dd * K));
            return [f, cx, cy, W, H](const TMTC& src, int32_t x, int32_t y) {
                const int64_t px = int64_t(x) * 65536, py = int64_t(y) * 65536;
                const int64_t ex = ((px - cx) * f) >> 16, ey = ((py - cy) * f) >> 16;
                const sFXPos a{limitFix(px + ex, W), limitFix(py + ey, H)};
                const sFXPos b{limitFix(px - ex, W), limitFix(py - ey, H)};
                return Sample(src, a, b);
            };
        },
        [](float dd) {
            const int32_t rr = int32_t(std::ceil(dd));
            return TPoint{rr, rr};
        });
}

}  // namespace

// The sampler is chosen once per call, as a template argument.
bool motionBlurNew(const sFlt4Params* p, const void* obj, int32_t len)
{
    const sFltObj2* r = blurRecord(p, obj, len);
    if (!r) return false;
    return r->data0.b1 == 2 ? motionNewWith<bilinear2EdgeSat, true>(*p, *r) : motionNewWith<bilinear2Edge, false>(*p, *r);
}

bool radialBlur(const sFlt4Params* p, const void* obj, int32_t len)
{
    const sFltObj2* r = blurRecord(p, obj, len);
    if (!r) return false;
    return r->data1.b2 == 1 ? radialWith<bilinear2EdgeSat>(*p, *r) : radialWith<bilinear2Edge>(*p, *r);
}

}  // namespace Filters4
