#include "brush/dab_edge.h"

#include <algorithm>
#include <cmath>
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
    const __m256i k = _mm256_cvtps_epi32(_mm256_min_ps(v, _mm256_set1_ps(1024.0f)));
    return _mm256_max_epi32(_mm256_min_epi32(k, _mm256_set1_epi32(512)), _mm256_setzero_si256());
}

[[gnu::target("avx2")]] void coverAVX2(const SSubRows& r, const SWeigh& w, int32_t xa, int32_t xb, SChunk& out)
{
    const __m256 pinf = _mm256_set1_ps(HUGE_VALF), ninf = _mm256_set1_ps(-HUGE_VALF), six = _mm256_set1_ps(6.0f);
    const __m256 lo = _mm256_add_ps(_mm256_setr_m128(_mm_set1_ps(static_cast<float>(xa)), _mm_set1_ps(static_cast<float>(xb))),
                                    _mm256_setr_ps(0, 1, 2, 3, 0, 1, 2, 3));
    const __m256 hi = _mm256_add_ps(lo, _mm256_set1_ps(1.0f)), c0 = _mm256_set1_ps(w.cxr);
    __m256i sum = _mm256_setzero_si256();
    __m256 mnX = pinf, mxX = ninf, mnY = pinf, mxY = ninf;
    for (int32_t j = 0; j < r.n; ++j) {
        const __m256 a = _mm256_max_ps(_mm256_set1_ps(r.st[j]), lo), b = _mm256_min_ps(_mm256_set1_ps(r.en[j]), hi);
        const __m256 in = _mm256_cmp_ps(b, a, _CMP_GT_OQ);
        const __m256 x = _mm256_mul_ps(_mm256_sub_ps(b, a), six);
        const __m256i t = _mm256_cvttps_epi32(x);
        __m256i c = _mm256_sub_epi32(t, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(t), x, _CMP_LT_OQ)));
        c = _mm256_min_epi32(c, _mm256_set1_epi32(6));
        sum = _mm256_add_epi32(sum, _mm256_and_si256(c, _mm256_castps_si256(in)));
        const __m256 y = _mm256_set1_ps(r.ys[j]);
        mnX = _mm256_min_ps(mnX, _mm256_blendv_ps(pinf, _mm256_sub_ps(a, c0), in));
        mxX = _mm256_max_ps(mxX, _mm256_blendv_ps(ninf, _mm256_sub_ps(b, c0), in));
        mnY = _mm256_min_ps(mnY, _mm256_blendv_ps(pinf, y, in));
        mxY = _mm256_max_ps(mxY, _mm256_blendv_ps(ninf, y, in));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.count), sum);
    const __m256i none = _mm256_cmpeq_epi32(sum, _mm256_setzero_si256());
    __m256i weight;
    if (!w.aa) {
        weight = _mm256_andnot_si256(none, _mm256_set1_epi32(static_cast<int32_t>(w.full)));
    } else {
        const __m256i ix = stepAVX2(mnX, mxX, w.toW), iy = stepAVX2(mnY, mxY, w.toH);
        const __m256i index = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(ix, 9), ix), iy);
        const __m256i a = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(w.prof), index, 1),
                                           _mm256_set1_epi32(255));
        // max(1, (n * a + 35) / 36) in 16-bit halves (n * a + 35 < 9216):
        // x / 36 is (x * 3641) >> 17 for every such x.
        const __m256i x = _mm256_add_epi32(_mm256_mullo_epi16(sum, a), _mm256_set1_epi32(35));
        const __m256i q = _mm256_srli_epi32(_mm256_mulhi_epu16(x, _mm256_set1_epi32(3641)), 1);
        const __m256i e = _mm256_max_epi32(q, _mm256_set1_epi32(1));
        weight = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(e), _mm256_set1_ps(w.p)));
        weight = _mm256_andnot_si256(none, weight);
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.weight), weight);
}

[[gnu::target("avx2")]] void innerAVX2(const SWeigh& w, int32_t iy, int32_t x0, SInner& out)
{
    const __m256 fx = _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x0),
                                                                          _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
                                    _mm256_set1_ps(0.5f));
    const __m256 sign = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 v = _mm256_mul_ps(_mm256_and_ps(_mm256_sub_ps(fx, _mm256_set1_ps(w.cxr)), sign), _mm256_set1_ps(w.toW));
    const __m256i k = _mm256_cvtps_epi32(_mm256_min_ps(v, _mm256_set1_ps(1024.0f)));
    const __m256i ix = _mm256_max_epi32(_mm256_min_epi32(k, _mm256_set1_epi32(512)), _mm256_setzero_si256());
    const __m256i index = _mm256_add_epi32(ix, _mm256_set1_epi32(iy * 513));
    const __m256i a = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(w.prof), index, 1),
                                       _mm256_set1_epi32(255));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.alpha), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.weight),
                       _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(a), _mm256_set1_ps(w.p))));
    out.opaque = static_cast<uint32_t>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, _mm256_set1_epi32(255)))));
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
