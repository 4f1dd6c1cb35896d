// The lane operations the SIMD row kernels are written in, once per
// instruction set. Included by raster/row_put_simd.cpp only, inside the
// namespace of its level: with ROW_PUT_AVX512 defined (within a region built
// for AVX-512) for 16 pixels a register, with ROW_PUT_AVX2 (within a region
// built for AVX2) for 8, else for SSE2 (the x86-64 baseline), 4.
//
// V holds pixels as bytes, or as 16- or 32-bit lanes (the same register
// type). F holds one float per pixel, for the kernels that divide. The
// includer has included <immintrin.h> at file level.

#if defined(ROW_PUT_AVX512)
// AVX-512 (F, BW and DQ): 16 pixels a register. Comparisons answer masks;
// gt16, gtF and selF turn them into whole lanes and back, so that the
// kernels read as at the other levels.
struct Ops {
    // One 512-bit register holds 16 pixels, as 64 bytes, 32 16-bit lanes or 16 32-bit lanes. The
    // kernels name only V and F, so each level swaps them through its own Ops.
    typedef __m512i V;
    typedef __m512 F;
    static constexpr int kPixels = 16;
    // zeroBytes gives one bit per byte, 64 here, so a register whose bytes are all zero reads as
    // all 64 bits set.
    static constexpr uint64_t kAllBytes = ~uint64_t(0);

    // The load and store are unaligned, because d + i may start at any pixel of a row.
    static V load(const void* p) { return _mm512_loadu_si512(p); }
    static void store(void* p, V v) { _mm512_storeu_si512(p, v); }
    static V zero() { return _mm512_setzero_si512(); }
    // The cast keeps the bit pattern, so constants above 32767, such as 32897, reach the lanes
    // unchanged.
    static V set16(uint16_t v) { return _mm512_set1_epi16(int16_t(v)); }
    static V set32(uint32_t v) { return _mm512_set1_epi32(int32_t(v)); }

    // add16, sub16 and mul16 wrap modulo 2^16; combine's 255 * d + (b - d) * w relies on that
    // wrap.
    static V add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V mul16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    // This takes the unsigned high half: t up to 65025 exceeds the signed range, and div255 needs
    // mulhi(t, 32897) with t read as unsigned.
    static V mulhi16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    // Shifts stay inside each 16-bit lane; bits shifted out are dropped and never carried into the
    // neighbouring byte's lane.
    template <int k> static V srl16(V a) { return _mm512_srli_epi16(a, k); }
    template <int k> static V sll16(V a) { return _mm512_slli_epi16(a, k); }
    // These are signed comparisons, so they order lanes correctly only while both lanes lie in
    // 0..32767.
    static V min16(V a, V b) { return _mm512_min_epi16(a, b); }
    static V max16(V a, V b) { return _mm512_max_epi16(a, b); }
    static V gt16(V a, V b) { return _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(a, b)); }
    // Unsigned saturating subtraction gives a - b, or 0 when b > a, so subs16(d, s) | subs16(s, d)
    // is |d - s|.
    static V subs16(V a, V b) { return _mm512_subs_epu16(a, b); }
    // The bytes saturate at 255 and at 0, as the add and subtract puts clamp each channel.
    static V adds8(V a, V b) { return _mm512_adds_epu8(a, b); }
    static V subs8(V a, V b) { return _mm512_subs_epu8(a, b); }
    static V and_(V a, V b) { return _mm512_and_si512(a, b); }
    static V or_(V a, V b) { return _mm512_or_si512(a, b); }
    // The first operand is the one complemented (~a & b), so andnot(high, mul) keeps mul where
    // high is false.
    static V andnot(V a, V b) { return _mm512_andnot_si512(a, b); }
    static uint64_t zeroBytes(V v) { return uint64_t(_mm512_cmpeq_epi8_mask(v, zero())); }

    // The 32-bit shifts move a pixel's alpha into its low byte (srl32<24>) or copy a 16-bit weight
    // into the upper lane of its pair (sll32<16>).
    template <int k> static V srl32(V a) { return _mm512_srli_epi32(a, k); }
    template <int k> static V sll32(V a) { return _mm512_slli_epi32(a, k); }
    static F toF(V v) { return _mm512_cvtepi32_ps(v); }
    // The conversion truncates towards zero, which truncF relies on to give C's integer quotient:
    // 2.9 gives 2 and -0.5 gives 0.
    static V toI(F f) { return _mm512_cvttps_epi32(f); }
    static F setF(float v) { return _mm512_set1_ps(v); }
    static F addF(F a, F b) { return _mm512_add_ps(a, b); }
    static F subF(F a, F b) { return _mm512_sub_ps(a, b); }
    static F mulF(F a, F b) { return _mm512_mul_ps(a, b); }
    static F divF(F a, F b) { return _mm512_div_ps(a, b); }
    static F minF(F a, F b) { return _mm512_min_ps(a, b); }
    static F maxF(F a, F b) { return _mm512_max_ps(a, b); }
    static F gtF(F a, F b) { return _mm512_castsi512_ps(_mm512_movm_epi32(_mm512_cmp_ps_mask(a, b, _CMP_GT_OQ))); }
    // mask_blend takes a where the mask bit is set and b elsewhere; each bit is its lane's top
    // bit, which is set in every lane that gtF marks.
    static F selF(F m, F a, F b) { return _mm512_mask_blend_ps(_mm512_movepi32_mask(_mm512_castps_si512(m)), b, a); }
};
#elif defined(ROW_PUT_AVX2)
// 8 pixels fit a 256-bit register; the names match the AVX-512 Ops, so the kernels compile
// unchanged.
struct Ops {
    typedef __m256i V;
    typedef __m256 F;
    static constexpr int kPixels = 8;
    // A register holds 32 bytes with one movemask bit each, so all bytes zero reads 0xFFFFFFFF.
    static constexpr uint32_t kAllBytes = 0xFFFFFFFFu;

    static V load(const void* p) { return _mm256_loadu_si256(static_cast<const V*>(p)); }
    static void store(void* p, V v) { _mm256_storeu_si256(static_cast<V*>(p), v); }
    static V zero() { return _mm256_setzero_si256(); }
    static V set16(uint16_t v) { return _mm256_set1_epi16(int16_t(v)); }
    static V set32(uint32_t v) { return _mm256_set1_epi32(int32_t(v)); }

    static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V mulhi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    template <int k> static V srl16(V a) { return _mm256_srli_epi16(a, k); }
    template <int k> static V sll16(V a) { return _mm256_slli_epi16(a, k); }
    static V min16(V a, V b) { return _mm256_min_epi16(a, b); }
    static V max16(V a, V b) { return _mm256_max_epi16(a, b); }
    // The compare answers whole lanes of all ones or all zeros directly, as and_ and andnot
    // expect.
    static V gt16(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    static V subs16(V a, V b) { return _mm256_subs_epu16(a, b); }
    static V adds8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V subs8(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    static V andnot(V a, V b) { return _mm256_andnot_si256(a, b); }
    // movemask returns an int; the cast keeps all 32 bits for the comparison with kAllBytes.
    static uint32_t zeroBytes(V v) { return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero()))); }

    template <int k> static V srl32(V a) { return _mm256_srli_epi32(a, k); }
    template <int k> static V sll32(V a) { return _mm256_slli_epi32(a, k); }
    static F toF(V v) { return _mm256_cvtepi32_ps(v); }
    static V toI(F f) { return _mm256_cvttps_epi32(f); }
    static F setF(float v) { return _mm256_set1_ps(v); }
    static F addF(F a, F b) { return _mm256_add_ps(a, b); }
    static F subF(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mulF(F a, F b) { return _mm256_mul_ps(a, b); }
    static F divF(F a, F b) { return _mm256_div_ps(a, b); }
    static F minF(F a, F b) { return _mm256_min_ps(a, b); }
    static F maxF(F a, F b) { return _mm256_max_ps(a, b); }
    // The compare is ordered and quiet: a NaN in either lane compares false.
    static F gtF(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    // m ? a : b, for masks of whole lanes.
    static F selF(F m, F a, F b) { return _mm256_blendv_ps(b, a, m); }
};
#else
// This is the fallback when neither macro is defined: 4 pixels in a 128-bit register.
struct Ops {
    typedef __m128i V;
    typedef __m128 F;
    static constexpr int kPixels = 4;
    // A register holds 16 bytes, so movemask's 16 bits read 0xFFFF when every byte is zero.
    static constexpr uint32_t kAllBytes = 0xFFFFu;

    static V load(const void* p) { return _mm_loadu_si128(static_cast<const V*>(p)); }
    static void store(void* p, V v) { _mm_storeu_si128(static_cast<V*>(p), v); }
    static V zero() { return _mm_setzero_si128(); }
    static V set16(uint16_t v) { return _mm_set1_epi16(int16_t(v)); }
    static V set32(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }

    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V mulhi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    template <int k> static V srl16(V a) { return _mm_srli_epi16(a, k); }
    template <int k> static V sll16(V a) { return _mm_slli_epi16(a, k); }
    static V min16(V a, V b) { return _mm_min_epi16(a, b); }
    static V max16(V a, V b) { return _mm_max_epi16(a, b); }
    static V gt16(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    static V subs16(V a, V b) { return _mm_subs_epu16(a, b); }
    static V adds8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V subs8(V a, V b) { return _mm_subs_epu8(a, b); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V or_(V a, V b) { return _mm_or_si128(a, b); }
    static V andnot(V a, V b) { return _mm_andnot_si128(a, b); }
    static uint32_t zeroBytes(V v) { return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero()))); }

    template <int k> static V srl32(V a) { return _mm_srli_epi32(a, k); }
    template <int k> static V sll32(V a) { return _mm_slli_epi32(a, k); }
    static F toF(V v) { return _mm_cvtepi32_ps(v); }
    static V toI(F f) { return _mm_cvttps_epi32(f); }
    static F setF(float v) { return _mm_set1_ps(v); }
    static F addF(F a, F b) { return _mm_add_ps(a, b); }
    static F subF(F a, F b) { return _mm_sub_ps(a, b); }
    static F mulF(F a, F b) { return _mm_mul_ps(a, b); }
    static F divF(F a, F b) { return _mm_div_ps(a, b); }
    static F minF(F a, F b) { return _mm_min_ps(a, b); }
    static F maxF(F a, F b) { return _mm_max_ps(a, b); }
    // This compare also answers false when either lane is NaN.
    static F gtF(F a, F b) { return _mm_cmpgt_ps(a, b); }
    // SSE2 has no blendv, so the select is (m & a) | (~m & b). It needs every bit of a mask lane
    // set, which gtF's all-ones lanes give.
    static F selF(F m, F a, F b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
};
#endif
