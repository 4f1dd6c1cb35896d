// Row forms of the colour puts: the compositing loops call one routine per row
// instead of one put per pixel through a pointer.
//
// rowPut::formsOf(put) answers the forms registered for a put (the put's body
// inlined into the loop, and SSE2, AVX2 and AVX-512 kernels for the colour puts of every
// layer blend mode, plain and weighted by the source alpha), or the plain loop
// calling put per pixel for a put that has none. Every form writes exactly the bytes of calling put on each pixel
// in order; tests/raster/row_put_test.cpp holds them to that for every
// registered put, weight and SIMD level.
#pragma once

#include <cstdint>

#include "raster/std_paint.h"

// d[i] = put(d[i], s[i], a) for i in 0..n-1.
typedef void (*fptrRowPut)(psBGRA d, const sBGRA* s, int32_t n, uint32_t a);
// d[i] = put(d[i], col, a) for i in 0..n-1.
typedef void (*fptrRowFill)(psBGRA d, uint32_t col, int32_t n, uint32_t a);
// The row put on h rows of w pixels, row y at d + y * dStride and
// s + y * sStride (strides in pixels). dNext and sNext, when given, are the
// next piece of the caller's walk, laid out alike: its lines are asked for
// while this piece is worked.
typedef void (*fptrRectPut)(psBGRA d, int32_t dStride, const sBGRA* s, int32_t sStride, int32_t w, int32_t h,
                            uint32_t a, psBGRA dNext, const sBGRA* sNext);

struct SRowPutForms {
    fptrPixelPut4core put;
    fptrRowPut row;
    fptrRowFill fill;
    fptrRectPut rect = nullptr;  // only with a SIMD kernel; putRect goes row by row without
};

namespace rowPut {

template <fptrPixelPut4core fn>
void rowT(psBGRA d, const sBGRA* s, int32_t n, uint32_t a)
{
    for (int32_t i = 0; i < n; ++i) fn(d + i, s[i].all, a);
}

template <fptrPixelPut4core fn>
void fillT(psBGRA d, uint32_t col, int32_t n, uint32_t a)
{
    for (int32_t i = 0; i < n; ++i) fn(d + i, col, a);
}

// Instantiate where fn's body is visible, so that the loop inlines it.
template <fptrPixelPut4core fn>
constexpr SRowPutForms formsT()
{
    return SRowPutForms{fn, rowT<fn>, fillT<fn>};
}

// The forms of put at the current SIMD level. row and fill are null for a put
// without registered forms: putRow and fillRow then call put per pixel.
SRowPutForms formsOf(fptrPixelPut4core put);

inline void putRow(const SRowPutForms& f, psBGRA d, const sBGRA* s, int32_t n, uint32_t a)
{
    if (f.row) {
        f.row(d, s, n, a);
        return;
    }
    for (int32_t i = 0; i < n; ++i) f.put(d + i, s[i].all, a);
}

inline void fillRow(const SRowPutForms& f, psBGRA d, uint32_t col, int32_t n, uint32_t a)
{
    if (f.fill) {
        f.fill(d, col, n, a);
        return;
    }
    for (int32_t i = 0; i < n; ++i) f.put(d + i, col, a);
}

inline void putRect(const SRowPutForms& f, psBGRA d, int32_t dStride, const sBGRA* s, int32_t sStride, int32_t w,
                    int32_t h, uint32_t a, psBGRA dNext = nullptr, const sBGRA* sNext = nullptr)
{
    if (f.rect) {
        f.rect(d, dStride, s, sStride, w, h, a, sNext ? dNext : nullptr, dNext ? sNext : nullptr);
        return;
    }
    for (int32_t y = 0; y < h; ++y) putRow(f, d + y * dStride, s + y * sStride, w, a);
}

// The forms without SIMD kernels: the reference the tests compare with.
SRowPutForms plainFormsOf(fptrPixelPut4core put);

// SIMD level: 0 plain, 1 SSE2, 2 AVX2, 3 AVX-512 (its F, BW and DQ sets).
// Starts at the best the processor has; setSimdLevel lowers it (tests,
// comparisons) and never raises it above that. Kernels without a form of
// their own at a level run their form of the level below.
enum { kSimdPlain = 0, kSimdSSE2 = 1, kSimdAVX2 = 2, kSimdAVX512 = 3 };
int simdLevel();
int maxSimdLevel();
void setSimdLevel(int level);

// Every put that has registered forms (for the tests).
int registeredCount();
fptrPixelPut4core registeredPut(int i);

}  // namespace rowPut
