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
// Eight pixels v under their table entries e (colour weight cw in bits
// 8..15, new alpha in bits 0..7) and the colour's channels src as 16-bit
// lanes, twice per 128-bit half: per channel (d * (255 - cw) + s * cw) *
// 32897 >> 23, in 16-bit lanes (the sum is at most 255 * 255, and the shift
// by 23 is the high half's shift by 7), the alpha replaced by the entry's.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i mix8(__m256i v, __m256i e, __m256i src)
{
    const __m256i zero = _mm256_setzero_si256();
    // Lane halves: lo holds pixels 0, 1 | 4, 5 and hi 2, 3 | 6, 7; each
    // pixel's colour weight (byte 1 of its entry; bytes 2 and 3 are 0)
    // spread over its four channels.
    const __m256i lo = _mm256_unpacklo_epi8(v, zero), hi = _mm256_unpackhi_epi8(v, zero);
    const __m256i cwLo = _mm256_shuffle_epi8(e, _mm256_setr_epi8(1, 2, 1, 2, 1, 2, 1, 2, 5, 6, 5, 6, 5, 6, 5, 6, 1, 2, 1, 2,
                                                                 1, 2, 1, 2, 5, 6, 5, 6, 5, 6, 5, 6));
    const __m256i cwHi = _mm256_shuffle_epi8(e, _mm256_setr_epi8(9, 10, 9, 10, 9, 10, 9, 10, 13, 14, 13, 14, 13, 14, 13, 14,
                                                                 9, 10, 9, 10, 9, 10, 9, 10, 13, 14, 13, 14, 13, 14, 13, 14));
    const __m256i b255 = _mm256_set1_epi16(255), k = _mm256_set1_epi16(static_cast<int16_t>(32897));
    const __m256i xl = _mm256_add_epi16(_mm256_mullo_epi16(lo, _mm256_sub_epi16(b255, cwLo)), _mm256_mullo_epi16(src, cwLo));
    const __m256i xh = _mm256_add_epi16(_mm256_mullo_epi16(hi, _mm256_sub_epi16(b255, cwHi)), _mm256_mullo_epi16(src, cwHi));
    const __m256i out = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_mulhi_epu16(xl, k), 7),
                                            _mm256_srli_epi16(_mm256_mulhi_epu16(xh, k), 7));
    // The alpha byte from the entry's byte 0.
    return _mm256_blendv_epi8(out, _mm256_slli_epi32(e, 24), _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
}

// Entries (w << 8) | alpha worked out rather than read: the new alpha
// na = a + (255 - a) * w / 255 (the division as the product by 32897 shifted
// by 23, exact for these sizes) and the colour weight w * 255 / na, divided
// in floats (exact: the quotient is at most 255 and no closer than 1 / 255 to
// the next whole number unless it is one). Weight 0 gives alpha a and colour
// weight 0 (0 / 0 converts to 0x80000000, which the shift clears), weight 255
// alpha 255 and colour weight 255. tableFree checks the entries of weights
// 1..254 against the table once; the tests check all weights.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i entries8(__m256i wv, __m256i alpha)
{
    // (255 - a) * w fits the low 16 bits of each lane (the high ones stay
    // 0), and so does the product by 32897's high half shifted by 7.
    const __m256i t = _mm256_mullo_epi16(_mm256_sub_epi32(_mm256_set1_epi32(255), alpha), wv);
    const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(t, _mm256_set1_epi32(32897)), 7);
    const __m256i na = _mm256_add_epi32(alpha, q);
    const __m256 p = _mm256_mul_ps(_mm256_cvtepi32_ps(wv), _mm256_set1_ps(255.0f));
    const __m256i cw = _mm256_cvttps_epi32(_mm256_div_ps(p, _mm256_cvtepi32_ps(na)));
    return _mm256_or_si256(na, _mm256_slli_epi32(cw, 8));
}

// putOver's steps in eight lanes: v the pixels, wv their weights, entry
// (w << 8) | alpha worked out (arith) or gathered; lanes of weight 255 take
// the colour opaque and lanes of weight 0 stay.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i over8(__m256i v, __m256i wv, uint32_t c, const uint16_t* table, bool arith)
{
    const __m256i zero = _mm256_setzero_si256(), b255 = _mm256_set1_epi32(255);
    wv = _mm256_and_si256(wv, b255);
    const __m256i alpha = _mm256_srli_epi32(v, 24);
    __m256i e;
    if (arith) {
        e = entries8(wv, alpha);
    } else {
        const __m256i index = _mm256_or_si256(_mm256_slli_epi32(wv, 8), alpha);
        e = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 2),
                             _mm256_set1_epi32(0xFFFF));
    }
    __m256i res = mix8(v, e, _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int32_t>(c)), zero));
    // Worked out, weight 255 gives the opaque colour and weight 0 the pixel
    // as it was (alpha + 0, colour weight 0 or from 0 / 0, shifted away);
    // the table holds neither.
    if (arith) return res;
    res = _mm256_blendv_epi8(res, _mm256_set1_epi32(static_cast<int32_t>(c | 0xFF000000u)), _mm256_cmpeq_epi32(wv, b255));
    return _mm256_blendv_epi8(res, v, _mm256_cmpeq_epi32(wv, zero));
}

// True when entries8 gives every entry of weights 1..254 as overTable holds it.
[[gnu::target("avx2")]] bool entriesMatch()
{
    const uint16_t* t = overTable();
    for (int32_t w = 1; w < 255; ++w)
        for (int32_t a = 0; a < 256; a += 8) {
            alignas(32) int32_t e[8];
            const __m256i alpha = _mm256_add_epi32(_mm256_set1_epi32(a), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            _mm256_store_si256(reinterpret_cast<__m256i*>(e), entries8(_mm256_set1_epi32(w), alpha));
            for (int32_t i = 0; i < 8; ++i)
                if (e[i] != t[(w << 8) | (a + i)]) return false;
        }
    return true;
}

bool tableFree(const uint16_t* table)
{
    static const bool ok = entriesMatch();
    return ok && table == overTable();
}
}  // namespace

namespace {
[[gnu::target("avx2"), gnu::always_inline]] inline void overSpan(psBGRA d, uint32_t c, int32_t n, const uint32_t* w,
                                                                 const uint16_t* table, bool arith)
{
    auto* dv = reinterpret_cast<__m256i*>(d);
    auto* wp = reinterpret_cast<const __m256i*>(w);
    if (n >= 8) {
        // Whole eights, the last eight ending at n: it may overlap the one
        // before, so it is read first and worked from the pixels as they
        // were (an overlapped pixel gets the same bytes twice).
        const __m256i vt = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + n - 8));
        const __m256i wt = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + n - 8));
        for (int32_t i = 0; i + 8 < n; i += 8)
            _mm256_storeu_si256(dv + i / 8, over8(_mm256_loadu_si256(dv + i / 8), _mm256_loadu_si256(wp + i / 8), c, table, arith));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 8), over8(vt, wt, c, table, arith));
        return;
    }
    // Fewer than eight: the first and the last four (or two) in one vector,
    // its other lanes of weight 0.
    if (n >= 4) {
        auto* a = reinterpret_cast<__m128i*>(d);
        auto* b = reinterpret_cast<__m128i*>(d + n - 4);
        const __m256i v = _mm256_setr_m128i(_mm_loadu_si128(a), _mm_loadu_si128(b));
        const __m256i wv = _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + n - 4)));
        const __m256i r = over8(v, wv, c, table, arith);
        _mm_storeu_si128(a, _mm256_castsi256_si128(r));
        _mm_storeu_si128(b, _mm256_extracti128_si256(r, 1));
    } else if (n >= 2) {
        const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + n - 2)));
        const __m128i wv = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + n - 2)));
        const __m256i r = over8(_mm256_zextsi128_si256(v), _mm256_zextsi128_si256(wv), c, table, arith);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(r));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + n - 2), _mm_unpackhi_epi64(_mm256_castsi256_si128(r), _mm256_castsi256_si128(r)));
    } else if (n == 1) {
        const __m256i r = over8(_mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int32_t>(d->all))),
                                _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int32_t>(w[0]))), c, table, arith);
        d->all = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(r)));
    }
}
}  // namespace

[[gnu::target("avx2")]] void putOverSpanAVX2(psBGRA d, uint32_t c, int32_t n, const uint32_t* w, const uint16_t* table)
{
    overSpan(d, c, n, w, table, tableFree(table));
}

#define DAB_AVX512 gnu::target("avx512f,avx512bw,avx512dq,avx512vl")
// mix8 and entries8 on sixteen pixels: each 128-bit quarter as a half of theirs.
[[DAB_AVX512, gnu::always_inline]] inline __m512i mix16(__m512i v, __m512i e, __m512i src)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lo = _mm512_unpacklo_epi8(v, zero), hi = _mm512_unpackhi_epi8(v, zero);
    const __m512i cwLo = _mm512_shuffle_epi8(
        e, _mm512_broadcast_i32x4(_mm_setr_epi8(1, 2, 1, 2, 1, 2, 1, 2, 5, 6, 5, 6, 5, 6, 5, 6)));
    const __m512i cwHi = _mm512_shuffle_epi8(
        e, _mm512_broadcast_i32x4(_mm_setr_epi8(9, 10, 9, 10, 9, 10, 9, 10, 13, 14, 13, 14, 13, 14, 13, 14)));
    const __m512i b255 = _mm512_set1_epi16(255), k = _mm512_set1_epi16(static_cast<int16_t>(32897));
    const __m512i xl = _mm512_add_epi16(_mm512_mullo_epi16(lo, _mm512_sub_epi16(b255, cwLo)), _mm512_mullo_epi16(src, cwLo));
    const __m512i xh = _mm512_add_epi16(_mm512_mullo_epi16(hi, _mm512_sub_epi16(b255, cwHi)), _mm512_mullo_epi16(src, cwHi));
    const __m512i out = _mm512_packus_epi16(_mm512_srli_epi16(_mm512_mulhi_epu16(xl, k), 7),
                                            _mm512_srli_epi16(_mm512_mulhi_epu16(xh, k), 7));
    return _mm512_mask_blend_epi8(0x8888888888888888ull, out, _mm512_slli_epi32(e, 24));
}

[[DAB_AVX512, gnu::always_inline]] inline __m512i over16(__m512i v, __m512i wv, __m512i src)
{
    wv = _mm512_and_si512(wv, _mm512_set1_epi32(255));
    const __m512i alpha = _mm512_srli_epi32(v, 24);
    const __m512i t = _mm512_mullo_epi16(_mm512_sub_epi32(_mm512_set1_epi32(255), alpha), wv);
    const __m512i q = _mm512_srli_epi16(_mm512_mulhi_epu16(t, _mm512_set1_epi32(32897)), 7);
    const __m512i na = _mm512_add_epi32(alpha, q);
    const __m512 pw = _mm512_mul_ps(_mm512_cvtepi32_ps(wv), _mm512_set1_ps(255.0f));
    const __m512i cw = _mm512_cvttps_epi32(_mm512_div_ps(pw, _mm512_cvtepi32_ps(na)));
    return mix16(v, _mm512_or_si512(na, _mm512_slli_epi32(cw, 8)), src);
}

// Runs of up to sixteen pixels in one masked vector each; longer ones as at the AVX2 level.
[[DAB_AVX512]] void putOverRunsAVX512(const SOverRun* runs, int32_t count, uint32_t c, const uint16_t* table)
{
    const __m512i src = _mm512_unpacklo_epi8(_mm512_set1_epi32(static_cast<int32_t>(c)), _mm512_setzero_si512());
    for (int32_t i = 0; i < count; ++i) {
        const SOverRun& r = runs[i];
        if (r.n > 16) {
            overSpan(r.d, c, r.n, r.w, table, true);
            continue;
        }
        const __mmask16 m = static_cast<__mmask16>((1u << r.n) - 1u);
        const __m512i v = _mm512_maskz_loadu_epi32(m, r.d);
        _mm512_mask_storeu_epi32(r.d, m, over16(v, _mm512_maskz_loadu_epi32(m, r.w), src));
    }
}
#undef DAB_AVX512

[[gnu::target("avx2")]] void putOverRunsAVX2(const SOverRun* runs, int32_t count, uint32_t c, const uint16_t* table)
{
    const bool arith = tableFree(table);
    if (arith && rowPut::simdLevel() >= rowPut::kSimdAVX512) {
        putOverRunsAVX512(runs, count, c, table);
        return;
    }
    for (int32_t i = 0; i < count; ++i) overSpan(runs[i].d, c, runs[i].n, runs[i].w, table, arith);
}


// fillOver on eight pixels v under weight w (wv: w in every lane).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i fill8(__m256i v, uint32_t w, __m256i wv, __m256i src,
                                                                 const uint16_t* table, bool arith)
{
    // Under the middle of a stroke the eight alphas are mostly one value
    // (often 255): one entry serves them all.
    const uint32_t a0 = static_cast<uint32_t>(_mm256_extract_epi32(v, 0)) >> 24;
    const __m256i a = _mm256_srli_epi32(v, 24);
    __m256i e;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, _mm256_set1_epi32(static_cast<int32_t>(a0)))) == -1)
        e = _mm256_set1_epi32(table[(w << 8) | a0]);
    else if (arith)
        e = entries8(wv, a);
    else
        e = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table + (w << 8)), a, 2),
                             _mm256_set1_epi32(0xFFFF));
    return mix8(v, e, src);
}

[[gnu::target("avx2")]] void fillOverAVX2(psBGRA d, uint32_t c, int32_t n, uint32_t w, const uint16_t* table)
{
    // Eight pixels at a time, the last eight ending at n read first (as in
    // putOverSpanAVX2); n is at least 8.
    const bool arith = tableFree(table);
    const __m256i src = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int32_t>(c)), _mm256_setzero_si256());
    const __m256i wv = _mm256_set1_epi32(static_cast<int32_t>(w));
    auto* dv = reinterpret_cast<__m256i*>(d);
    const __m256i vt = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + n - 8));
    for (int32_t i = 0; i + 8 < n; i += 8)
        _mm256_storeu_si256(dv + i / 8, fill8(_mm256_loadu_si256(dv + i / 8), w, wv, src, table, arith));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 8), fill8(vt, w, wv, src, table, arith));
}
#endif

bool overEntriesWorkedOut()
{
#if defined(__SSE2__)
    return __builtin_cpu_supports("avx2") && tableFree(overTable());
#else
    return false;
#endif
}

}  // namespace dabPut
