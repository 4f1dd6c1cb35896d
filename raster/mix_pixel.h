// The general two-layer mixer: merges a source pixel into a destination pixel
// when both carry alpha, through a pair of colour puts and a start colour.
// TMTC.mixWithEx and the block-image mixers call mixPixelEx once per pixel.
#pragma once

#include <cstdint>

#include "raster/std_paint.h"

// Mix flags of a blend mode, one bit each (a byte set).
enum eMixTypeFlag : uint8_t {
    mtfNega = 1u << 0,      // a merge into a layer of this mode inverts the merged colour
    mtfComplex = 1u << 1,   // stored with the modes; no mixer reads it
    mtfInitGray = 1u << 2,  // stored with the modes; no mixer reads it
    mtfInitSrc = 1u << 3,   // the work colour starts as the source colour instead of c0
    mtfHLS = 1u << 4,       // stored with the modes; no mixer reads it
    mtfNeutral = 1u << 5,   // the mode's neutral colour leaves the picture below unchanged
    mtfNopSrcTP = 1u << 6,  // leave the destination alone where the source opacity is 0
};
typedef uint8_t bsMixTypeFlag;

// In memory only (holds routine pointers), so not packed.
struct sTCMixParam {
    sBGRA c0;                  // start colour of the work colour
    bsMixTypeFlag flags;
    fptrPixelPut4core fnPut1;  // puts the destination colour into the work colour
    fptrPixelPut4core fnPut2;  // puts the source colour into it with the blend operator
};

namespace TrueCnvs {

// One pixel of the general mixer. dst's alpha must already carry the
// destination opacity; sA is the source opacity. Writes dst's alpha.
void mixPixelEx(psBGRA dst, uint32_t src, uint32_t sA, const sTCMixParam& mix);

}  // namespace TrueCnvs
