// The readers of the displacement and neighbourhood kernels, all in 16.16
// fixed point: the bilinear samplers (four neighbours, integer weights,
// alpha-weighted colour; one member per edge rule and limiting rule), the
// box samplers over a CScaleImage source, and fmodPositive.
//
// The samplers check nothing: x >> 16 and y >> 16 must already lie in the
// image (callers limit or fold their positions first). A kernel picks one
// member per call and calls it for every pixel.
#pragma once

#include <cstdint>

#include "raster/colour.h"
#include "raster/geometry.h"

class CScaleImage;
class TMTC;

typedef uint32_t (*fptrBilinearSample)(const TMTC& img, uint32_t x, uint32_t y);
typedef uint32_t (*fptrBilinearSample2)(const TMTC& img, const sFXPos& p, const sFXPos& q);
// Fades a box sample by the covered fraction f (mixColor, scaleAlpha).
typedef void (*fptrAdjustColor)(sBGRA& dst, const sBGRA& other, float f);

namespace Filters4 {

uint32_t bilinearEdge(const TMTC& img, uint32_t x, uint32_t y);
uint32_t bilinearEdgeSat(const TMTC& img, uint32_t x, uint32_t y);
uint32_t bilinearWrap(const TMTC& img, uint32_t x, uint32_t y);
uint32_t bilinearWrapSat(const TMTC& img, uint32_t x, uint32_t y);
uint32_t bilinearWrapPow2(const TMTC& img, uint32_t x, uint32_t y);
uint32_t bilinearWrapPow2Sat(const TMTC& img, uint32_t x, uint32_t y);
uint32_t bilinearWrapPow2Float(const TMTC& img, uint32_t x, uint32_t y);
uint32_t bilinear2Edge(const TMTC& img, const sFXPos& p, const sFXPos& q);
uint32_t bilinear2EdgeSat(const TMTC& img, const sFXPos& p, const sFXPos& q);

// Adds pixel (x, y) with weight w; answers the alpha-scaled weight added.
uint32_t addSampleWeighted(uint32_t& sumB, uint32_t& sumG, uint32_t& sumR, uint32_t& sumA, const TMTC& img,
                           int32_t x, int32_t y, uint32_t w);

// The remainder of a by m in 0 .. m (m > 0).
double fmodPositive(double a, double m);

}  // namespace Filters4

namespace FilterUtil4 {

// A 16.16 position computed in 64 bits, held where the box samplers' limits
// give the same result and x +- 0x8000 still fits 32 bits (layers up to
// 32767 pixels reach 2^31 - 65536).
inline int32_t boxCoord(int64_t v)
{
    return int32_t(v < -0x40000000 ? -0x40000000 : (v > 0x7FFF0000 ? 0x7FFF0000 : v));
}
inline sFXPos boxPos(int64_t x, int64_t y) { return sFXPos{boxCoord(x), boxCoord(y)}; }

psBGRA sampleBoxClipped(psBGRA dst, const sBGRA* fallback, CScaleImage& scaler, const sRect& rect,
                        const sRect& bounds, fptrAdjustColor adjust);
psBGRA samplePixelClipped(psBGRA dst, const sBGRA* fallback, CScaleImage& scaler, const sFXPos& pos,
                          const sRect& bounds, fptrAdjustColor adjust);
psBGRA sampleBoxInside(psBGRA dst, CScaleImage& scaler, const sRect& rect, const sRect& bounds,
                       fptrAdjustColor adjust);
psBGRA samplePixelInside(psBGRA dst, CScaleImage& scaler, const sFXPos& pos, const sRect& bounds,
                         fptrAdjustColor adjust);
psBGRA sampleBoxInside2(psBGRA dst, CScaleImage& scaler, const sRect& rect, const sRect& bounds,
                        fptrAdjustColor adjust);
psBGRA samplePixelInside2(psBGRA dst, CScaleImage& scaler, const sFXPos& pos, const sRect& bounds,
                          fptrAdjustColor adjust);

}  // namespace FilterUtil4
