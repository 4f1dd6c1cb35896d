// Pixel routines of the first two paint levels (dabs and part blits). They
// keep no state: each takes its target, source and numbers as arguments.
//
// The part blits push a work image into a layer image; the older layer blit
// table picks one per blend mode. Each clips the source box and the
// destination point together and answers false when nothing is left.
#pragma once

#include <cstdint>

#include "raster/geometry.h"
#include "raster/mtc.h"

namespace exPaint2 {

// A part blit: (destination, source, opacity, source box, destination point).
typedef bool (*fptrBltPart)(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos);

// Normal blend: the source colour at opacity x its own alpha; the destination alpha is kept.
bool bltPartStd(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos);
// Multiply, add and subtract at the opacity; the source alpha plays no part.
bool bltPartMul(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos);
bool bltPartAdd(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos);
bool bltPartSub(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos);

}  // namespace exPaint2
