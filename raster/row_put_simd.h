// SIMD row kernels of the colour puts of the 22 layer blend modes, plain and
// weighted by the source alpha (the Paper forms and blendOps::putWithSrcAlpha).
// Used through rowPut::formsOf; each gives exactly the bytes of its put (the
// tests compare every weight).
#pragma once

#include "raster/row_put.h"

namespace rowPutSimd {

// The SIMD forms of put at level (kSimdSSE2, kSimdAVX2 or kSimdAVX512), or
// forms with null members when put has no kernel.
SRowPutForms simdFormsOf(fptrPixelPut4core put, int level);

// Whether the processor runs AVX2 code.
bool cpuHasAVX2();
// Whether it runs AVX-512 code of the F, BW and DQ sets.
bool cpuHasAVX512();

}  // namespace rowPutSimd
