#include "brush/dab_edge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "raster/draw_trunc.h"
#include "raster/row_put.h"

// The AVX2 helpers pass vectors between functions of that target only.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace dabEdge {

namespace {

// The weight of a pixel with n of 36 samples covered and profile alpha a:
// max(1, ceil(n * a / 36)) scaled by p, rounded half to even.
inline uint32_t edgeWeight(const SWeigh& w, int32_t n, int32_t a)
{
    if (n == 0) return 0;
    if (!w.aa) return w.full;
    const int32_t e = std::max(1, (n * a + 35) / 36);
    return static_cast<uint32_t>(drawTrunc::round32(static_cast<float>(e) * w.p));
}

inline int32_t tableStep(float v)
{
    const int32_t i = drawTrunc::round32(v);
    return i < 0 ? 0 : (i > 512 ? 512 : i);
}

// The one-pixel form, for builds without SSE2.
[[maybe_unused]] void coverPlain(const SSubRows& r, const SWeigh& w, int32_t xa, int32_t xb, SChunk& out)
{
    for (int32_t i = 0; i < 8; ++i) {
        const float fx = static_cast<float>(i < 4 ? xa + i : xb + i - 4);
        int32_t count = 0;
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int32_t j = 0; j < r.n; ++j) {
            const float a = std::max(fx, r.st[j]), b = std::min(fx + 1.0f, r.en[j]);
            if (!(b > a)) continue;
            const int32_t c = std::min(6, static_cast<int32_t>(std::ceil((b - a) * 6.0f)));
            if (count == 0) {
                minX = a - w.cxr, maxX = b - w.cxr, minY = r.ys[j], maxY = r.ys[j];
            } else {
                minX = std::min(minX, a - w.cxr), maxX = std::max(maxX, b - w.cxr);
                minY = std::min(minY, r.ys[j]), maxY = std::max(maxY, r.ys[j]);
            }
            count += c;
        }
        out.count[i] = count;
        const int32_t a = count && w.aa ? w.prof[tableStep(std::fabs(minX + maxX) / 2.0f * w.toW) * 513 +
                                                 tableStep(std::fabs(minY + maxY) / 2.0f * w.toH)]
                                        : 0;
        out.weight[i] = edgeWeight(w, count, a);
    }
}

#if defined(__SSE2__)
void coverSSE2(const SSubRows& r, const SWeigh& w, int32_t xa, int32_t xb, SChunk& out)
{
    const __m128 pinf = _mm_set1_ps(HUGE_VALF), ninf = _mm_set1_ps(-HUGE_VALF), six = _mm_set1_ps(6.0f);
    const __m128 one = _mm_set1_ps(1.0f), c0 = _mm_set1_ps(w.cxr), half = _mm_set1_ps(0.5f), cap = _mm_set1_ps(1024.0f);
    const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    for (int32_t h = 0; h < 2; ++h) {
        const __m128 lo = _mm_add_ps(_mm_set1_ps(static_cast<float>(h ? xb : xa)), _mm_setr_ps(0, 1, 2, 3));
        const __m128 hi = _mm_add_ps(lo, one);
        __m128i sum = _mm_setzero_si128();
        __m128 mnX = pinf, mxX = ninf, mnY = pinf, mxY = ninf;
        for (int32_t j = 0; j < r.n; ++j) {
            const __m128 a = _mm_max_ps(_mm_set1_ps(r.st[j]), lo), b = _mm_min_ps(_mm_set1_ps(r.en[j]), hi);
            const __m128 in = _mm_cmpgt_ps(b, a);
            const __m128 x = _mm_mul_ps(_mm_sub_ps(b, a), six);
            const __m128i t = _mm_cvttps_epi32(x);
            __m128i c = _mm_sub_epi32(t, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(t), x)));
            const __m128i over = _mm_cmpgt_epi32(c, _mm_set1_epi32(6));
            c = _mm_or_si128(_mm_andnot_si128(over, c), _mm_and_si128(over, _mm_set1_epi32(6)));
            sum = _mm_add_epi32(sum, _mm_and_si128(c, _mm_castps_si128(in)));
            const __m128 y = _mm_set1_ps(r.ys[j]);
            mnX = _mm_min_ps(mnX, _mm_or_ps(_mm_and_ps(in, _mm_sub_ps(a, c0)), _mm_andnot_ps(in, pinf)));
            mxX = _mm_max_ps(mxX, _mm_or_ps(_mm_and_ps(in, _mm_sub_ps(b, c0)), _mm_andnot_ps(in, ninf)));
            mnY = _mm_min_ps(mnY, _mm_or_ps(_mm_and_ps(in, y), _mm_andnot_ps(in, pinf)));
            mxY = _mm_max_ps(mxY, _mm_or_ps(_mm_and_ps(in, y), _mm_andnot_ps(in, ninf)));
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(out.count + 4 * h), sum);
        if (!w.aa) {
            for (int32_t i = 4 * h; i < 4 * h + 4; ++i) out.weight[i] = out.count[i] ? w.full : 0;
            continue;
        }
        // Rounded half to even (the default mode), held to 0..512; empty lanes give NaN, read as 512.
        auto step = [&](__m128 lo2, __m128 hi2, float scale) {
            const __m128 v = _mm_mul_ps(_mm_mul_ps(_mm_and_ps(_mm_add_ps(lo2, hi2), sign), half), _mm_set1_ps(scale));
            __m128i k = _mm_cvtps_epi32(_mm_min_ps(v, cap));
            const __m128i big = _mm_cmpgt_epi32(k, _mm_set1_epi32(512));
            k = _mm_or_si128(_mm_andnot_si128(big, k), _mm_and_si128(big, _mm_set1_epi32(512)));
            return _mm_andnot_si128(_mm_cmplt_epi32(k, _mm_setzero_si128()), k);
        };
        const __m128i ix = step(mnX, mxX, w.toW), iy = step(mnY, mxY, w.toH);
        alignas(16) int32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index),
                        _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(ix, 9), ix), iy));
        for (int32_t i = 0; i < 4; ++i)
            out.weight[4 * h + i] = edgeWeight(w, out.count[4 * h + i], w.prof[index[i]]);
    }
}

[[gnu::target("avx2")]] inline __m256i stepAVX2(__m256 lo, __m256 hi, float scale)
{
    const __m256 sign = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 v = _mm256_mul_ps(_mm256_mul_ps(_mm256_and_ps(_mm256_add_ps(lo, hi), sign), _mm256_set1_ps(0.5f)),
                                   _mm256_set1_ps(scale));
    // v is never negative: held to 512 before rounding (a NaN, from a lane
    // that covers nothing, becomes 512) it rounds as the held rounding does.
    return _mm256_cvtps_epi32(_mm256_min_ps(v, _mm256_set1_ps(512.0f)));
}

// The profile's alpha of distance-table entries (ix, iy): from the two
// levels without the table where it has two, else gathered.
[[gnu::target("avx2")]] inline __m256i profileAVX2(const SWeigh& w, __m256i ix, __m256i iy)
{
    if (w.rim.from >= 0) {
        const __m256i d = _mm256_add_epi32(_mm256_mullo_epi32(ix, ix), _mm256_mullo_epi32(iy, iy));
        return _mm256_blendv_epi8(_mm256_set1_epi32(w.rim.alpha), _mm256_set1_epi32(255),
                                  _mm256_cmpgt_epi32(_mm256_set1_epi32(w.rim.from), d));
    }
    const __m256i index = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(ix, 9), ix), iy);
    return _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(w.prof), index, 1),
                            _mm256_set1_epi32(255));
}

// Six: r holds six sub-rows, those that cover nothing with an empty span
// (prepareRows' rows), taken without a count.
// a[j] in lanes 0..3 and b[j] in lanes 4..7 (Two), or a[j] in all.
template <bool Two>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 pairOf(const float* a, const float* b, int32_t j)
{
    if constexpr (Two)
        return _mm256_blend_ps(_mm256_broadcast_ss(a + j), _mm256_broadcast_ss(b + j), 0xF0);
    else
        return _mm256_broadcast_ss(a + j);
}

// The pixels at lo (one per lane) weighed from their samples: lanes 0..3 of
// the row with sub-rows ra and centre ca, lanes 4..7 of the row with rb and
// cb (Two: prepareRows' rows, six sub-rows each, those that cover nothing
// with an empty span), or all of ra's (its first n sub-rows).
template <bool Two>
[[gnu::target("avx2"), gnu::always_inline]] inline void coverCore(const SSubRows& ra, const SSubRows& rb, float ca,
                                                                  float cb, __m256 lo, int32_t n, const SWeigh& w,
                                                                  SChunk& out)
{
    const __m256 pinf = _mm256_set1_ps(HUGE_VALF), ninf = _mm256_set1_ps(-HUGE_VALF), six = _mm256_set1_ps(6.0f);
    const __m256 hi = _mm256_add_ps(lo, _mm256_set1_ps(1.0f));
    const __m256 c0 = _mm256_setr_m128(_mm_set1_ps(ca), _mm_set1_ps(cb));
    // The covered span's ends are kept before the centre is taken off: the
    // subtraction rounds monotonically, so min(a) - c is min(a - c).
    __m256 sum = _mm256_setzero_ps(), mnA = pinf, mxB = ninf, mnY = pinf, mxY = ninf;
#pragma GCC unroll 6
    for (int32_t j = 0; j < n; ++j) {
        const __m256 a = _mm256_max_ps(pairOf<Two>(ra.st, rb.st, j), lo);
        const __m256 b = _mm256_min_ps(pairOf<Two>(ra.en, rb.en, j), hi);
        const __m256 in = _mm256_cmp_ps(b, a, _CMP_GT_OQ);
        // ceil((b - a) * 6) is at most 6: b - a <= (x + 1) - x = 1. Counts add exactly in floats.
        const __m256 c = _mm256_round_ps(_mm256_mul_ps(_mm256_sub_ps(b, a), six), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
        sum = _mm256_add_ps(sum, _mm256_and_ps(c, in));
        const __m256 y = pairOf<Two>(ra.ys, rb.ys, j);
        mnA = _mm256_min_ps(mnA, _mm256_blendv_ps(pinf, a, in));
        mxB = _mm256_max_ps(mxB, _mm256_blendv_ps(ninf, b, in));
        mnY = _mm256_min_ps(mnY, _mm256_blendv_ps(pinf, y, in));
        // Sub-rows come in order of ys: the last covering one has the largest.
        mxY = _mm256_blendv_ps(mxY, y, in);
    }
    const __m256i count = _mm256_cvtps_epi32(sum);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.count), count);
    const __m256i none = _mm256_cmpeq_epi32(count, _mm256_setzero_si256());
    __m256i weight;
    if (!w.aa) {
        weight = _mm256_andnot_si256(none, _mm256_set1_epi32(static_cast<int32_t>(w.full)));
    } else {
        __m256i a = _mm256_set1_epi32(255);
        if (!w.opaque)
            a = profileAVX2(w, stepAVX2(_mm256_sub_ps(mnA, c0), _mm256_sub_ps(mxB, c0), w.toW),
                            stepAVX2(mnY, mxY, w.toH));
        // max(1, (n * a + 35) / 36) in 16-bit halves (n * a + 35 < 9216):
        // x / 36 is (x * 3641) >> 17 for every such x.
        const __m256i x = _mm256_add_epi32(_mm256_mullo_epi16(count, a), _mm256_set1_epi32(35));
        const __m256i q = _mm256_srli_epi32(_mm256_mulhi_epu16(x, _mm256_set1_epi32(3641)), 1);
        const __m256i e = _mm256_max_epi32(q, _mm256_set1_epi32(1));
        weight = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(e), _mm256_set1_ps(w.p)));
        weight = _mm256_andnot_si256(none, weight);
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.weight), weight);
}

// Pixels xa .. xa + 3 in lanes 0..3 and xb .. xb + 3 in lanes 4..7 of the row of r.
[[gnu::target("avx2")]] void coverAVX2(const SSubRows& r, const SWeigh& w, int32_t xa, int32_t xb, SChunk& out)
{
    const __m256 lo = _mm256_add_ps(_mm256_setr_m128(_mm_set1_ps(static_cast<float>(xa)), _mm_set1_ps(static_cast<float>(xb))),
                                    _mm256_setr_ps(0, 1, 2, 3, 0, 1, 2, 3));
    coverCore<false>(r, r, w.cxr, w.cxr, lo, r.n, w, out);
}

// The profile's alpha of pixels x0 .. x0 + 7 on distance-table row iy.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i innerAlpha8(const SWeigh& w, int32_t iy, int32_t x0)
{
    const __m256 fx = _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x0),
                                                                          _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
                                    _mm256_set1_ps(0.5f));
    const __m256 sign = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 v = _mm256_mul_ps(_mm256_and_ps(_mm256_sub_ps(fx, _mm256_set1_ps(w.cxr)), sign), _mm256_set1_ps(w.toW));
    const __m256i ix = _mm256_cvtps_epi32(_mm256_min_ps(v, _mm256_set1_ps(512.0f)));  // as in stepAVX2
    if (w.rim.from >= 0) return profileAVX2(w, ix, _mm256_set1_epi32(iy));
    return _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(w.prof + iy * 513), ix, 1),
                            _mm256_set1_epi32(255));
}

// Alpha a's weight: a * p rounded half to even.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i weightOf(const SWeigh& w, __m256i a)
{
    return _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(a), _mm256_set1_ps(w.p)));
}

[[gnu::target("avx2")]] void innerAVX2(const SWeigh& w, int32_t iy, int32_t x0, SInner& out)
{
    const __m256i a = innerAlpha8(w, iy, x0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.alpha), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.weight), weightOf(w, a));
    out.opaque = static_cast<uint32_t>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, _mm256_set1_epi32(255)))));
}

// The profile's alpha of pixel x on distance-table row iy.
inline int32_t innerAlpha(const SWeigh& w, int32_t iy, int32_t x)
{
    return w.prof[iy * 513 + tableStep(std::fabs(static_cast<float>(x) + 0.5f - w.cxr) * w.toW)];
}

// Each row's six sub-rows in one vector: the scalar set-up's operations in
// its order (std::max(p, q) is max_ps(q, p), std::min likewise).
struct SPrepConsts {
    __m256 pinf, ninf, jk, hh, W, H, cy, left, right, six;
};

[[gnu::target("avx2"), gnu::always_inline]] inline void prepareRow(const SDabRows& d, const SPrepConsts& k, int32_t py,
                                                                   SRowPrep& p)
{
    constexpr float kFirst = 1.0f / 12.0f;
    p.cxr = d.cx + d.s * (static_cast<float>(py) - d.cy);
    // Never negative nor past 512 by much: rounded half to even as tableStep does.
    p.iy = std::min(512, _mm_cvtss_si32(_mm_set_ss(std::min(std::fabs(static_cast<float>(py) + 0.5f - d.cy), d.capY) * d.toH)));
    const __m256 y = _mm256_sub_ps(_mm256_add_ps(_mm256_set1_ps(static_cast<float>(py) + kFirst), k.jk), k.cy);
    const __m256 yy = _mm256_mul_ps(y, y), c0 = _mm256_set1_ps(p.cxr);
    const __m256 c = _mm256_div_ps(_mm256_mul_ps(_mm256_sqrt_ps(_mm256_sub_ps(k.hh, yy)), k.W), k.H);
    const __m256 a = _mm256_max_ps(k.left, _mm256_sub_ps(c0, c));
    const __m256 b = _mm256_min_ps(k.right, _mm256_add_ps(c0, c));
    const __m256 ok = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(yy, k.hh, _CMP_LT_OQ), _mm256_cmp_ps(a, b, _CMP_LT_OQ)), k.six);
    const __m256 st = _mm256_blendv_ps(k.pinf, a, ok), en = _mm256_blendv_ps(k.ninf, b, ok);
    _mm256_store_ps(p.sub.st, st);
    _mm256_store_ps(p.sub.en, en);
    _mm256_store_ps(p.sub.ys, _mm256_and_ps(ok, y));
    p.bits = _mm256_movemask_ps(ok);
    p.sub.n = 32 - __builtin_clz(static_cast<uint32_t>(p.bits) | 1u);
    // min st, max en, max a and min b over the covering sub-rows, as four
    // minima at once (a maximum is the negated minimum of the negated,
    // exactly), and their floors: ceil(x) is -floor(-x). An empty row's
    // values are never read.
    const __m256 neg = _mm256_set1_ps(-0.0f);
    const __m256 x0 = st, x1 = _mm256_xor_ps(en, neg);
    const __m256 x2 = _mm256_blendv_ps(k.pinf, _mm256_xor_ps(a, neg), ok), x3 = _mm256_blendv_ps(k.pinf, b, ok);
    const __m256 m01 = _mm256_min_ps(_mm256_unpacklo_ps(x0, x1), _mm256_unpackhi_ps(x0, x1));
    const __m256 m23 = _mm256_min_ps(_mm256_unpacklo_ps(x2, x3), _mm256_unpackhi_ps(x2, x3));
    const __m256 m = _mm256_min_ps(_mm256_shuffle_ps(m01, m23, _MM_SHUFFLE(1, 0, 1, 0)),
                                   _mm256_shuffle_ps(m01, m23, _MM_SHUFFLE(3, 2, 3, 2)));
    // Held to the int range first: an empty row's infinities convert to nothing defined.
    const __m128 lim = _mm_set1_ps(1e9f);
    const __m128 f4 = _mm_floor_ps(_mm_min_ps(_mm256_castps256_ps128(m), _mm256_extractf128_ps(m, 1)));
    alignas(16) int32_t f[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(f), _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(f4, lim), _mm_sub_ps(_mm_setzero_ps(), lim))));
    p.xs = std::max(d.boxX0, f[0]);
    p.xe = std::min(d.boxX1 - 1, -f[1] - 1);
    // With all six sub-rows covering, pixels in [mid0, mid1] lie within
    // every span: all 36 samples in.
    p.mid0 = p.bits == 0x3F ? -f[2] : 1;
    p.mid1 = p.bits == 0x3F ? f[3] - 1 : 0;
}

[[gnu::target("avx2")]] void prepareRowsAVX2(const SDabRows& d, int32_t y0, int32_t n, SRowPrep* out)
{
    constexpr float kStep = 1.0f / 6.0f;
    const SPrepConsts k{_mm256_set1_ps(HUGE_VALF),
                        _mm256_set1_ps(-HUGE_VALF),
                        _mm256_mul_ps(_mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_ps(kStep)),
                        _mm256_set1_ps(d.H * d.H),
                        _mm256_set1_ps(d.W),
                        _mm256_set1_ps(d.H),
                        _mm256_set1_ps(d.cy),
                        _mm256_set1_ps(d.left),
                        _mm256_set1_ps(d.right),
                        _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0))};
    // Two rows a step, their work interleaved; no branch on what a row holds.
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        prepareRow(d, k, y0 + i, out[i]);
        prepareRow(d, k, y0 + i + 1, out[i + 1]);
    }
    if (i < n) prepareRow(d, k, y0 + i, out[i]);
}

// Two pairs of pixels of one row, p0, p0 + 1 and p1, p1 + 1.
struct SPairs {
    int32_t row, p0, p1;
};

// The rows' partly covered pixels, two at a time: a steep edge has one or
// two per row at each end, so a row's two ends fill half a vector and two
// rows a whole one. All rows' pairs are weighed in one run (their work is
// independent, so one vector's table reads overlap the next one's sums);
// [l, r] of each row holds its fully covered pixels [L, R] after.
[[gnu::target("avx2")]] void weighEdgesAVX2(const SRowPrep* rows, int32_t n, const SWeigh& w, uint32_t* wt,
                                            int32_t stride, SRowSpan* out)
{
    thread_local std::vector<SPairs> halves;
    halves.clear();
    for (int32_t i = 0; i < n; ++i) {
        const SRowPrep& rp = rows[i];
        SRowSpan& o = out[i];
        o.xs = rp.xs, o.xe = rp.xe;
        if (rp.bits == 0) o.xs = 1, o.xe = 0;
        if (o.xe < o.xs) continue;
        // Pixels outside [mid0, mid1] are weighed from their samples. A pair
        // may reach into the middle or past xe: that lane is written but
        // never read (the middle lies within [L, R], the weighing after
        // covers it, and no lane past xe covers a sample).
        const bool middle = rp.mid0 <= rp.mid1;
        o.l = middle ? rp.mid0 : INT32_MAX, o.r = middle ? rp.mid1 : INT32_MIN;
        int32_t pending = INT32_MIN;
        auto band = [&](int32_t from, int32_t to) {
            for (int32_t x = from; x <= to; x += 2) {
                if (pending == INT32_MIN) {
                    pending = x;
                } else {
                    halves.push_back({i, pending, x});
                    pending = INT32_MIN;
                }
            }
        };
        if (middle) {
            band(rp.xs, rp.mid0 - 1);
            band(rp.mid1 + 1, rp.xe);
        } else {
            band(rp.xs, rp.xe);
        }
        if (pending != INT32_MIN) halves.push_back({i, pending, pending});
    }
    const size_t count = halves.size();
    for (size_t h = 0; h < count; h += 2) {
        const SPairs& A = halves[h];
        const SPairs& B = halves[h + 1 < count ? h + 1 : h];
        const SRowPrep &ra = rows[A.row], &rb = rows[B.row];
        const __m256 lo = _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_setr_epi32(A.p0, A.p0, A.p1, A.p1, B.p0, B.p0, B.p1, B.p1)),
                                        _mm256_setr_ps(0, 1, 0, 1, 0, 1, 0, 1));
        SChunk ch;
        coverCore<true>(ra.sub, rb.sub, ra.cxr, rb.cxr, lo, 6, w, ch);
        // Each pair's weights as one 64-bit store.
        uint32_t* rowA = wt + size_t(A.row) * size_t(stride) - ra.xs;
        uint32_t* rowB = wt + size_t(B.row) * size_t(stride) - rb.xs;
        const __m256i wv = _mm256_load_si256(reinterpret_cast<const __m256i*>(ch.weight));
        const __m128i wa = _mm256_castsi256_si128(wv), wb = _mm256_extracti128_si256(wv, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rowA + A.p0), wa);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rowA + A.p1), _mm_unpackhi_epi64(wa, wa));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rowB + B.p0), wb);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rowB + B.p1), _mm_unpackhi_epi64(wb, wb));
        const __m256i nv = _mm256_load_si256(reinterpret_cast<const __m256i*>(ch.count));
        const uint32_t full =
            static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(nv, _mm256_set1_epi32(36)))));
        // Without branches: whether a pair has a fully covered pixel follows
        // no pattern, and a missed guess would hold up the next vector's work.
        auto take = [&](SRowSpan& o, int32_t p, uint32_t f) {
            o.l = std::min(o.l, f ? p + ((f & 1) ? 0 : 1) : INT32_MAX);
            o.r = std::max(o.r, f ? p + ((f & 2) ? 1 : 0) : INT32_MIN);
        };
        take(out[A.row], A.p0, full & 3);
        take(out[A.row], A.p1, (full >> 2) & 3);
        take(out[B.row], B.p0, (full >> 4) & 3);
        take(out[B.row], B.p1, (full >> 6) & 3);
    }
}

// Row rp's fully covered pixels [L, R] (in out's l and r) weighed: from L up
// to the first of alpha 255 and from R down to the last one, the profile's
// weights; the run between full.
[[gnu::target("avx2")]] void weighInnerAVX2(const SRowPrep& rp, const SWeigh& w, int32_t iy, uint32_t* wt, SRowSpan& out)
{
    const int32_t xs = rp.xs, L = out.l, R = out.r;
    if (L > R) {  // no fully covered pixel: all weighed from samples
        out.l = 1, out.r = 0;
        return;
    }
    if (!w.aa) return;
    if (w.falls) {
        // Every pixel of [L, R] takes its profile weight: where alpha is 255
        // that is the full weight, and those pixels are one run.
        if (R - L >= 7) {
            for (int32_t x = L; x + 8 <= R + 1; x += 8)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(wt + (x - xs)), weightOf(w, innerAlpha8(w, iy, x)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(wt + (R - 7 - xs)), weightOf(w, innerAlpha8(w, iy, R - 7)));
        } else {
            // Fewer than eight: lanes past R keep what the edge weighing
            // wrote (the weights have room for eight past any pixel).
            auto* at = reinterpret_cast<__m256i*>(wt + (L - xs));
            const __m256i in = _mm256_cmpgt_epi32(_mm256_set1_epi32(R - L + 1), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), weightOf(w, innerAlpha8(w, iy, L)), in));
        }
        out.l = 1, out.r = 0;
        return;
    }
    int32_t l = -1;
    if (innerAlpha(w, iy, L) == 255) {
        l = L;
    } else {
        wt[L - xs] = static_cast<uint32_t>(drawTrunc::round32(static_cast<float>(innerAlpha(w, iy, L)) * w.p));
        SInner in;
        for (int32_t x = L + 1; l < 0 && x <= R; x += 8) {
            innerAVX2(w, iy, x, in);
            const int32_t m = std::min(8, R - x + 1);
            const uint32_t stop = in.opaque & (0xFFu >> (8 - m));
            const int32_t n = stop ? __builtin_ctz(stop) + 1 : m;
            if (n == 8)  // a whole chunk as one store
                std::memcpy(wt + (x - xs), in.weight, sizeof(in.weight));
            else
                std::memcpy(wt + (x - xs), in.weight, sizeof(uint32_t) * size_t(n));
            if (stop) l = x + n - 1;
        }
        if (l < 0) {
            out.l = 1, out.r = 0;
            return;
        }
    }
    int32_t r = l;
    if (R > l && innerAlpha(w, iy, R) == 255) {
        r = R;
    } else if (R > l) {
        wt[R - xs] = static_cast<uint32_t>(drawTrunc::round32(static_cast<float>(innerAlpha(w, iy, R)) * w.p));
        SInner in;
        for (int32_t x = R - 1, found = 0; !found && x > l; x -= 8) {
            // Lanes hold x - 7 .. x; only pixels right of l.
            const int32_t from = std::max(0, l + 1 - (x - 7));
            innerAVX2(w, iy, x - 7, in);
            const uint32_t stop = in.opaque & (0xFFu << from) & 0xFFu;
            const int32_t first = stop ? 31 - __builtin_clz(stop) : from;
            if (first == 0)
                std::memcpy(wt + (x - 7 - xs), in.weight, sizeof(in.weight));
            else
                std::memcpy(wt + (x - 7 + first - xs), in.weight + first, sizeof(uint32_t) * size_t(8 - first));
            if (stop) r = x - 7 + first, found = 1;
        }
    }
    out.l = l, out.r = r;
}

// Rows of at most 16 pixels (a small dab's), one row to a vector: every
// pixel's samples counted, and each pixel weighed as an edge pixel or, with
// all 36 samples in, from the profile. Only for profiles whose fully covered
// pixels all take their own weight (see smallRowsFit); the same float steps
// per lane as coverCore and innerAlpha8 take, so the same weights.
#define DAB_AVX512 gnu::target("avx512f,avx512bw,avx512dq,avx512vl")
// The profile's alpha of distance-table entries (ix, iy): as profileAVX2.
[[DAB_AVX512, gnu::always_inline]] inline __m512i profileAVX512(const SWeigh& w, __m512i ix, __m512i iy)
{
    const __m512i b255 = _mm512_set1_epi32(255);
    if (w.rim.from >= 0) {
        const __m512i d = _mm512_add_epi32(_mm512_mullo_epi32(ix, ix), _mm512_mullo_epi32(iy, iy));
        return _mm512_mask_blend_epi32(_mm512_cmpgt_epi32_mask(_mm512_set1_epi32(w.rim.from), d),
                                       _mm512_set1_epi32(w.rim.alpha), b255);
    }
    const __m512i index = _mm512_add_epi32(_mm512_add_epi32(_mm512_slli_epi32(ix, 9), ix), iy);
    return _mm512_and_si512(_mm512_i32gather_epi32(index, w.prof, 1), b255);
}

// As stepAVX2.
[[DAB_AVX512, gnu::always_inline]] inline __m512i stepAVX512(__m512 lo, __m512 hi, __m512 scale)
{
    const __m512 sign = _mm512_castsi512_ps(_mm512_set1_epi32(0x7FFFFFFF));
    const __m512 v = _mm512_mul_ps(_mm512_mul_ps(_mm512_and_ps(_mm512_add_ps(lo, hi), sign), _mm512_set1_ps(0.5f)), scale);
    return _mm512_cvtps_epi32(_mm512_min_ps(v, _mm512_set1_ps(512.0f)));
}

[[DAB_AVX512]] void weighSmallRowsAVX512(const SRowPrep* rows, int32_t n, const SWeigh& w, uint32_t* wt,
                                         int32_t stride, SRowSpan* out)
{
    const __m512 pinf = _mm512_set1_ps(HUGE_VALF), ninf = _mm512_set1_ps(-HUGE_VALF), six = _mm512_set1_ps(6.0f);
    const __m512 one = _mm512_set1_ps(1.0f), half = _mm512_set1_ps(0.5f), cap = _mm512_set1_ps(512.0f);
    const __m512 sign = _mm512_castsi512_ps(_mm512_set1_epi32(0x7FFFFFFF));
    const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i full = _mm512_set1_epi32(static_cast<int32_t>(w.full)), b255 = _mm512_set1_epi32(255);
    const __m512 p = _mm512_set1_ps(w.p), toW = _mm512_set1_ps(w.toW), toH = _mm512_set1_ps(w.toH);
    for (int32_t i = 0; i < n; ++i) {
        const SRowPrep& rp = rows[i];
        SRowSpan& o = out[i];
        o.xs = rp.xs, o.xe = rp.xe, o.l = 1, o.r = 0;
        if (rp.bits == 0) o.xs = 1, o.xe = 0;
        if (o.xe < o.xs) continue;
        const __m512i xi = _mm512_add_epi32(_mm512_set1_epi32(rp.xs), iota);
        const __m512 lo = _mm512_cvtepi32_ps(xi), hi = _mm512_add_ps(lo, one);
        __m512 sum = _mm512_setzero_ps(), mnA = pinf, mxB = ninf, mnY = pinf, mxY = ninf;
        // Sub-rows that cover nothing hold an empty span and add nothing.
#pragma GCC unroll 6
        for (int32_t j = 0; j < 6; ++j) {
            const __m512 a = _mm512_max_ps(_mm512_set1_ps(rp.sub.st[j]), lo);
            const __m512 b = _mm512_min_ps(_mm512_set1_ps(rp.sub.en[j]), hi);
            const __mmask16 in = _mm512_cmp_ps_mask(b, a, _CMP_GT_OQ);
            const __m512 c = _mm512_roundscale_ps(_mm512_mul_ps(_mm512_sub_ps(b, a), six),
                                                  _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
            sum = _mm512_mask_add_ps(sum, in, sum, c);
            const __m512 y = _mm512_set1_ps(rp.sub.ys[j]);
            mnA = _mm512_mask_min_ps(mnA, in, mnA, a);
            mxB = _mm512_mask_max_ps(mxB, in, mxB, b);
            mnY = _mm512_mask_min_ps(mnY, in, mnY, y);
            mxY = _mm512_mask_mov_ps(mxY, in, y);
        }
        const __m512i count = _mm512_cvtps_epi32(sum);
        const __mmask16 none = _mm512_cmpeq_epi32_mask(count, _mm512_setzero_si512());
        const __mmask16 whole = _mm512_cmpeq_epi32_mask(count, _mm512_set1_epi32(36));
        __m512i weight = full;
        if (w.aa) {
            // Edge pixels read the profile at the middle of their covered
            // samples, fully covered ones at their centre's distance on the
            // row's table row: one look-up serves both.
            __m512i a = b255;
            if (!w.opaque) {
                const __m512 c0 = _mm512_set1_ps(rp.cxr);
                const __m512i ex = stepAVX512(_mm512_sub_ps(mnA, c0), _mm512_sub_ps(mxB, c0), toW);
                const __m512i ey = stepAVX512(mnY, mxY, toH);
                const __m512 v = _mm512_mul_ps(_mm512_and_ps(_mm512_sub_ps(_mm512_add_ps(lo, half), c0), sign), toW);
                const __m512i ix = _mm512_mask_mov_epi32(ex, whole, _mm512_cvtps_epi32(_mm512_min_ps(v, cap)));
                const __m512i iy = _mm512_mask_mov_epi32(ey, whole, _mm512_set1_epi32(rp.iy));
                if (w.rim.from >= 0) {
                    a = profileAVX512(w, ix, iy);
                } else {
                    // The table is symmetric: entry (ix, iy) is entry (iy, ix).
                    const __m512i index = _mm512_add_epi32(_mm512_add_epi32(_mm512_slli_epi32(ix, 9), ix), iy);
                    a = _mm512_and_si512(
                        _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), static_cast<__mmask16>(~none), index, w.prof, 1),
                        b255);
                }
            }
            // Edge pixels max(1, (n * a + 35) / 36), as coverCore; fully
            // covered ones a itself.
            const __m512i x = _mm512_add_epi32(_mm512_mullo_epi16(count, a), _mm512_set1_epi32(35));
            const __m512i q = _mm512_srli_epi32(_mm512_mulhi_epu16(x, _mm512_set1_epi32(3641)), 1);
            const __m512i e = _mm512_mask_mov_epi32(_mm512_max_epi32(q, _mm512_set1_epi32(1)), whole, a);
            weight = _mm512_cvtps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(e), p));
        }
        weight = _mm512_maskz_mov_epi32(static_cast<__mmask16>(~none), weight);
        const __mmask16 keep = static_cast<__mmask16>((1u << (o.xe - o.xs + 1)) - 1u);
        _mm512_mask_storeu_epi32(wt + size_t(i) * size_t(stride), keep, weight);
    }
}
#undef DAB_AVX512

[[gnu::target("avx2")]] void weighRowsAVX2(const SRowPrep* rows, int32_t n, const SWeigh& w0, uint32_t* wt,
                                           int32_t stride, SRowSpan* out)
{
    weighEdgesAVX2(rows, n, w0, wt, stride, out);
    SWeigh w = w0;
    for (int32_t i = 0; i < n; ++i) {
        if (out[i].xe < out[i].xs) continue;
        w.cxr = rows[i].cxr;
        weighInnerAVX2(rows[i], w, rows[i].iy, wt + size_t(i) * size_t(stride), out[i]);
    }
}
#endif

}  // namespace

void innerChunk(const SWeigh& w, int32_t iy, int32_t x0, SInner& out)
{
#if defined(__SSE2__)
    if (useAVX2()) {
        innerAVX2(w, iy, x0, out);
        return;
    }
#endif
    out.opaque = 0;
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t a = w.prof[iy * 513 + tableStep(std::fabs(static_cast<float>(x0 + i) + 0.5f - w.cxr) * w.toW)];
        out.alpha[i] = a;
        out.weight[i] = static_cast<uint32_t>(drawTrunc::round32(static_cast<float>(a) * w.p));
        if (a == 255) out.opaque |= 1u << i;
    }
}

bool useAVX2() { return rowPut::simdLevel() >= rowPut::kSimdAVX2; }

void prepareRows(const SDabRows& d, int32_t y0, int32_t n, SRowPrep* out)
{
#if defined(__SSE2__)
    prepareRowsAVX2(d, y0, n, out);
#else
    (void)d, (void)y0, (void)n, (void)out;
#endif
}

bool smallRowsFit(const SDabRows& d, const SWeigh& w)
{
#if defined(__SSE2__)
    return rowPut::simdLevel() >= rowPut::kSimdAVX512 && d.boxX1 - d.boxX0 <= 16 &&
           (!w.aa || w.opaque || w.rim.from >= 0 || w.falls);
#else
    (void)d, (void)w;
    return false;
#endif
}

void weighRows(const SRowPrep* rows, int32_t n, const SWeigh& w, uint32_t* wt, int32_t stride, SRowSpan* out,
               bool small)
{
#if defined(__SSE2__)
    if (small) {
        weighSmallRowsAVX512(rows, n, w, wt, stride, out);
        return;
    }
    weighRowsAVX2(rows, n, w, wt, stride, out);
#else
    (void)rows, (void)n, (void)w, (void)wt, (void)stride, (void)small;
    for (int32_t i = 0; i < n; ++i) out[i].xs = 1, out[i].xe = 0;
#endif
}

bool fallsOf(const uint8_t* prof)
{
    for (int32_t i = 0; i <= 512; ++i)
        for (int32_t j = 1; j <= 512; ++j)
            if (prof[i * 513 + j] > prof[i * 513 + j - 1]) return false;
    return true;
}

SRim rimOf(const uint8_t* prof)
{
    SRim rim;
    int32_t from = INT32_MAX;
    for (int32_t i = 0; i <= 512; ++i)
        for (int32_t j = 0; j <= 512; ++j)
            if (prof[i * 513 + j] != 255 && i * i + j * j < from) from = i * i + j * j, rim.alpha = prof[i * 513 + j];
    if (from == INT32_MAX) return rim;  // no rim: every entry 255
    for (int32_t i = 0; i <= 512; ++i)
        for (int32_t j = 0; j <= 512; ++j)
            if (prof[i * 513 + j] != (i * i + j * j < from ? 255 : rim.alpha)) return rim;
    rim.from = from;
    return rim;
}

void coverQuads(const SSubRows& r, const SWeigh& w, int32_t xa, int32_t xb, SChunk& out)
{
#if defined(__SSE2__)
    if (useAVX2())
        coverAVX2(r, w, xa, xb, out);
    else
        coverSSE2(r, w, xa, xb, out);
#else
    coverPlain(r, w, xa, xb, out);
#endif
}

}  // namespace dabEdge
