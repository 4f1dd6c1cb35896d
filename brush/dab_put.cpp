#include "brush/dab_put.h"

#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The AVX2 span form keeps its vectors inside its own body.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace dabPut {

const uint16_t* overTable()
{
    // Built once: the alpha grows by (255 - a) * w / 255, the colour follows
    // the new paint's share of it (w * 255 / na, at most 255 since na >= w).
    static const std::vector<uint16_t> table = [] {
        // Two spare entries: the AVX2 span form reads each entry as the low
        // half of a 32-bit load.
        std::vector<uint16_t> t(256 * 256 + 2, 0);
        for (uint32_t w = 1; w < 255; ++w)
            for (uint32_t a = 0; a < 256; ++a) {
                const uint32_t na = a + stdPaint::mul255(255 - a, w);
                t[(w << 8) | a] = static_cast<uint16_t>(na | (((w * 255) / na) << 8));
            }
        return t;
    }();
    return table.data();
}

#if defined(__SSE2__)
namespace {
// putOver's steps in eight lanes: v the pixels, wv their weights, entry
// (w << 8) | alpha gathered; lanes of weight 255 take the colour opaque and
// lanes of weight 0 stay.
[[gnu::target("avx2")]] inline __m256i over8(__m256i v, __m256i wv, uint32_t c, const uint16_t* table)
{
    const __m256i zero = _mm256_setzero_si256(), b255 = _mm256_set1_epi32(255);
    wv = _mm256_and_si256(wv, b255);
    const __m256i index = _mm256_or_si256(_mm256_slli_epi32(wv, 8), _mm256_srli_epi32(v, 24));
    const __m256i e = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 2),
                                       _mm256_set1_epi32(0xFFFF));
    const __m256i cw = _mm256_srli_epi32(e, 8);
    const __m256i wt = _mm256_or_si256(_mm256_sub_epi32(b255, cw), _mm256_slli_epi32(cw, 16));
    const __m256i src = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int32_t>(c)), zero);
    const __m256i lo = _mm256_unpacklo_epi8(v, zero), hi = _mm256_unpackhi_epi8(v, zero);
    const __m256i px[4] = {_mm256_unpacklo_epi16(lo, src), _mm256_unpackhi_epi16(lo, src),
                           _mm256_unpacklo_epi16(hi, src), _mm256_unpackhi_epi16(hi, src)};
    const __m256i spread[4] = {_mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4), _mm256_setr_epi32(1, 1, 1, 1, 5, 5, 5, 5),
                               _mm256_setr_epi32(2, 2, 2, 2, 6, 6, 6, 6), _mm256_setr_epi32(3, 3, 3, 3, 7, 7, 7, 7)};
    __m256i r[4];
    for (int32_t k = 0; k < 4; ++k) {
        const __m256i t = _mm256_madd_epi16(px[k], _mm256_permutevar8x32_epi32(wt, spread[k]));
        const __m256i m = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(t, 15), _mm256_slli_epi32(t, 7)), t);
        r[k] = _mm256_srli_epi32(m, 23);
    }
    const __m256i out = _mm256_packus_epi16(_mm256_packs_epi32(r[0], r[1]), _mm256_packs_epi32(r[2], r[3]));
    __m256i res = _mm256_or_si256(_mm256_and_si256(out, _mm256_set1_epi32(0x00FFFFFF)),
                                  _mm256_slli_epi32(_mm256_and_si256(e, b255), 24));
    res = _mm256_blendv_epi8(res, _mm256_set1_epi32(static_cast<int32_t>(c | 0xFF000000u)), _mm256_cmpeq_epi32(wv, b255));
    return _mm256_blendv_epi8(res, v, _mm256_cmpeq_epi32(wv, zero));
}
}  // namespace

[[gnu::target("avx2")]] void putOverSpanAVX2(psBGRA d, uint32_t c, int32_t n, const uint32_t* w, const uint16_t* table)
{
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), over8(v, wv, c, table));
    }
    if (n - i >= 4) {
        // The lanes past the end neither read nor written; their weight 0.
        const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i v = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), keep);
        const __m256i wv = _mm256_maskload_epi32(reinterpret_cast<const int*>(w + i), keep);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), keep, over8(v, wv, c, table));
        return;
    }
    for (; i < n; ++i) putOver(d + i, c, w[i], table);
}

[[gnu::target("avx2")]] void fillOverAVX2(psBGRA d, uint32_t c, int32_t n, uint32_t w, const uint16_t* table)
{
    // fillOver's SSE2 steps on eight pixels: the table entries gathered by
    // the pixels' alphas, each pixel's weight pair spread over its channels.
    const int* row = reinterpret_cast<const int*>(table + (w << 8));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i src = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int32_t>(c)), zero);
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF), low16 = _mm256_set1_epi32(0xFFFF), b255 = _mm256_set1_epi32(255);
    const __m256i spread[4] = {_mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4), _mm256_setr_epi32(1, 1, 1, 1, 5, 5, 5, 5),
                               _mm256_setr_epi32(2, 2, 2, 2, 6, 6, 6, 6), _mm256_setr_epi32(3, 3, 3, 3, 7, 7, 7, 7)};
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        // Under the middle of a stroke the eight alphas are mostly one value
        // (often 255): one entry serves them all.
        const __m256i a = _mm256_srli_epi32(v, 24);
        const __m256i a0 = _mm256_set1_epi32(d[i].A);
        const __m256i e = _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, a0)) == -1
                              ? _mm256_set1_epi32(table[(w << 8) | d[i].A])
                              : _mm256_and_si256(_mm256_i32gather_epi32(row, a, 2), low16);
        const __m256i cw = _mm256_srli_epi32(e, 8);
        const __m256i wt = _mm256_or_si256(_mm256_sub_epi32(b255, cw), _mm256_slli_epi32(cw, 16));
        // Lane halves: lo holds pixels 0, 1 | 4, 5 and hi 2, 3 | 6, 7.
        const __m256i lo = _mm256_unpacklo_epi8(v, zero), hi = _mm256_unpackhi_epi8(v, zero);
        __m256i r[4];
        const __m256i px[4] = {_mm256_unpacklo_epi16(lo, src), _mm256_unpackhi_epi16(lo, src),
                               _mm256_unpacklo_epi16(hi, src), _mm256_unpackhi_epi16(hi, src)};
        for (int32_t k = 0; k < 4; ++k) {
            const __m256i t = _mm256_madd_epi16(px[k], _mm256_permutevar8x32_epi32(wt, spread[k]));
            const __m256i m = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(t, 15), _mm256_slli_epi32(t, 7)), t);
            r[k] = _mm256_srli_epi32(m, 23);
        }
        const __m256i out = _mm256_packus_epi16(_mm256_packs_epi32(r[0], r[1]), _mm256_packs_epi32(r[2], r[3]));
        const __m256i na = _mm256_slli_epi32(_mm256_and_si256(e, b255), 24);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_or_si256(_mm256_and_si256(out, rgb), na));
    }
    fillOverPart(d + i, c, n - i, w, table);
}
#endif

}  // namespace dabPut
