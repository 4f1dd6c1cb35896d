// Inline forms of the paper's final colour puts for the dab kernels, so a
// dab's pixels need no call through a slot.
//
// putOver gives exactly the bytes of Paper::pixelPutOver: the new alpha and
// the colour weight for each (weight, alpha) pair come from a table built on
// first use instead of a division per pixel. The AVX2 forms work the
// entries of eight pixels out at once instead (the same values, checked
// against the table on first use).
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/row_put.h"
#include "raster/std_paint.h"

namespace dabPut {

// Entry (w << 8) | a: new alpha in the low byte, colour weight in the high
// byte, for weights 1..254 (0 and 255 never read it).
const uint16_t* overTable();

inline void putOver(psBGRA p, uint32_t c, uint32_t w, const uint16_t* table)
{
    w &= 255;
    if (w == 0) return;
    if (w == 255) {
        p->all = c | 0xFF000000u;
        return;
    }
    // putAlphaRGB's weights are (255 - cw) * 32897 and cw * 32897 (cw is never
    // 0); one load and one store of the whole pixel.
    const uint32_t v = p->all;
    const uint32_t e = table[(w << 8) | (v >> 24)];
    const uint32_t cw = e >> 8, cd = 255 - cw;
    auto mix = [&](uint32_t sh) { return ((((v >> sh) & 255) * cd + ((c >> sh) & 255) * cw) * 32897u) >> 23; };
    p->all = ((e & 255) << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
}

// True when the AVX2 forms work the table's entries out instead of reading
// them (checked against the table on first use).
bool overEntriesWorkedOut();

// putOver on d[0..n-1], pixel i with weight w[i], eight at a time (fewer
// than eight in one vector), reading and writing no pixel outside d[0..n-1];
// the processor must have AVX2.
void putOverSpanAVX2(psBGRA d, uint32_t c, int32_t n, const uint32_t* w, const uint16_t* table);

// putOverSpanAVX2 on each run: one call for a dab's many short rows, whose
// work may then overlap. At the AVX-512 level a run of up to sixteen pixels
// is one vector.
struct SOverRun {
    psBGRA d;
    const uint32_t* w;
    int32_t n;
};
void putOverRunsAVX2(const SOverRun* runs, int32_t count, uint32_t c, const uint16_t* table);

// putOver on d[0..n-1], pixel i with weight w[i].
inline void putOverRow(psBGRA d, uint32_t c, int32_t n, const uint32_t* w, const uint16_t* table)
{
#if defined(__SSE2__)
    if (n >= 2 && rowPut::simdLevel() >= rowPut::kSimdAVX2) {
        putOverSpanAVX2(d, c, n, w, table);
        return;
    }
#endif
    for (int32_t i = 0; i < n; ++i) putOver(d + i, c, w[i], table);
}

// fillOver's eight-pixel form for weights 1..254 and n >= 8, where the processor has AVX2.
void fillOverAVX2(psBGRA d, uint32_t c, int32_t n, uint32_t w, const uint16_t* table);

// fillOver for weights 1..254: four pixels at a time under SSE2.
inline void fillOverPart(psBGRA d, uint32_t c, int32_t n, uint32_t w, const uint16_t* table)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const uint16_t* row = table + (w << 8);
    const __m128i zero = _mm_setzero_si128();
    const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int32_t>(c)), zero);
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    // Per channel (d * (255 - cw) + s * cw) * 32897 >> 23, the product as shifts.
    auto mix = [&](__m128i px16, __m128i weights) {
        const __m128i t = _mm_madd_epi16(px16, weights);
        const __m128i m = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(t, 15), _mm_slli_epi32(t, 7)), t);
        return _mm_srli_epi32(m, 23);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        uint32_t e[4];
        __m128i wt[4];
        for (int k = 0; k < 4; ++k) {
            e[k] = row[d[i + k].A];
            const uint32_t cw = e[k] >> 8;
            wt[k] = _mm_set1_epi32(static_cast<int32_t>((255 - cw) | (cw << 16)));
        }
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        const __m128i r0 = mix(_mm_unpacklo_epi16(lo, src), wt[0]), r1 = mix(_mm_unpackhi_epi16(lo, src), wt[1]);
        const __m128i r2 = mix(_mm_unpacklo_epi16(hi, src), wt[2]), r3 = mix(_mm_unpackhi_epi16(hi, src), wt[3]);
        const __m128i out = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
        const __m128i na = _mm_set_epi32(static_cast<int32_t>((e[3] & 255) << 24), static_cast<int32_t>((e[2] & 255) << 24),
                                         static_cast<int32_t>((e[1] & 255) << 24), static_cast<int32_t>((e[0] & 255) << 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_and_si128(out, rgb), na));
    }
#endif
    for (; i < n; ++i) putOver(d + i, c, w, table);
}

// putOver on d[0..n-1] with one weight; four pixels at a time under SSE2,
// eight under AVX2 where rowPut's SIMD level allows it.
inline void fillOver(psBGRA d, uint32_t c, int32_t n, uint32_t w, const uint16_t* table)
{
    w &= 255;
    if (w == 0) return;
    if (w == 255) {
        for (int32_t i = 0; i < n; ++i) d[i].all = c | 0xFF000000u;
        return;
    }
#if defined(__SSE2__)
    if (n >= 8 && rowPut::simdLevel() >= rowPut::kSimdAVX2) {
        fillOverAVX2(d, c, n, w, table);
        return;
    }
#endif
    fillOverPart(d, c, n, w, table);
}

// *p = max(*p, v * w / 255): Paper::alphaPutMax inline.
inline void putMax(uint8_t* p, uint32_t v, uint32_t w)
{
    const uint8_t x = stdPaint::mul255(v, w);
    if (x > *p) *p = x;
}

}  // namespace dabPut
