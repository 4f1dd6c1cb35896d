// The blend-mode operators: for each of the 22 layer blend modes a put
// (blend a colour into a pixel with a weight, destination alpha kept) and a
// mix routine (merge a source pixel into a destination pixel when both carry
// alpha; writes the alpha). All have the fptrPixelPut4core shape; the mode
// table of the document layer (document/layer_mode.h) picks them. The puts of
// the normal, multiply, add and subtract modes are those of stdPaint and the
// source-alpha variants those of Paper (raster/paper_pixel.h).
#pragma once

#include <cstdint>

#include "raster/mix_pixel.h"
#include "raster/std_paint.h"

namespace blendOps {

// Saturation max(R, G, B) - min(R, G, B) and luma (R*19595 + G*38469 + B*7472) >> 16.
int saturationOf(uint32_t c);
int lumaOf(uint32_t c);
// c's hue with saturation S and luma L, channels clamped to 0..255; c's alpha byte kept.
uint32_t setLumSat(uint32_t c, int S, int L);

// Puts (weight w, destination alpha kept).
void putSubNeg(psBGRA p, uint32_t c, uint32_t w);
void putScreen(psBGRA p, uint32_t c, uint32_t w);
void putOverlay(psBGRA p, uint32_t c, uint32_t w);
void putHardLight(psBGRA p, uint32_t c, uint32_t w);
void putSoftLight(psBGRA p, uint32_t c, uint32_t w);
void putDifference(psBGRA p, uint32_t c, uint32_t w);
void putExclusion(psBGRA p, uint32_t c, uint32_t w);
void putDarken(psBGRA p, uint32_t c, uint32_t w);
void putLighten(psBGRA p, uint32_t c, uint32_t w);
void putBurn(psBGRA p, uint32_t c, uint32_t w);
void putDodge(psBGRA p, uint32_t c, uint32_t w);
void putHue(psBGRA p, uint32_t c, uint32_t w);
void putSaturation(psBGRA p, uint32_t c, uint32_t w);
void putColor(psBGRA p, uint32_t c, uint32_t w);
void putLuminosity(psBGRA p, uint32_t c, uint32_t w);
void putLinearLight(psBGRA p, uint32_t c, uint32_t w);
void putVividLight(psBGRA p, uint32_t c, uint32_t w);
void putPinLight(psBGRA p, uint32_t c, uint32_t w);

// The put of fn with its weight multiplied by the source colour's alpha.
template <fptrPixelPut4core fn>
void putWithSrcAlpha(psBGRA p, uint32_t c, uint32_t w)
{
    fn(p, c, stdPaint::mulDiv255(w & 255, c >> 24));
}

// Mix routines (source pixel s with opacity op into p).
void mixNormal(psBGRA p, uint32_t s, uint32_t op);
void mixMultiply(psBGRA p, uint32_t s, uint32_t op);
void mixScreen(psBGRA p, uint32_t s, uint32_t op);
void mixAddSub(psBGRA p, uint32_t s, uint32_t op);
void mixDifference(psBGRA p, uint32_t s, uint32_t op);
void mixDarken(psBGRA p, uint32_t s, uint32_t op);
void mixLighten(psBGRA p, uint32_t s, uint32_t op);

// Whether put leaves every pixel as it was for every colour of alpha 0 at
// every weight: so a walk may skip the blocks a layer does not hold. True
// for the mix routines above but darken (which moves a part-transparent
// pixel towards white); false for any put it does not know.
bool transparentLeavesAlone(fptrPixelPut4core put);

// Whether the general mixer, mixing col at source opacity sA into pixels
// whose alpha is first scaled by dA, changes none of them: the scale is 255
// and the mixer leaves a pixel alone where the source's weight is 0. Depends
// on col's alpha only.
inline bool mixLeavesAlone(uint32_t col, uint32_t dA, uint32_t sA, const sTCMixParam& mix)
{
    return (dA & 255) == 255 && (mix.flags & mtfNopSrcTP) && (((col >> 24) * (sA & 255) * 32897u) >> 23) == 0;
}

// The other modes go through the general mixer with no flags, the normal put
// for the destination, the mode's put for the source and a fixed start colour.
constexpr sTCMixParam makeMixParam(uint32_t c0, bsMixTypeFlag flags, fptrPixelPut4core put1, fptrPixelPut4core put2)
{
    sTCMixParam m{};
    m.c0.all = c0;
    m.flags = flags;
    m.fnPut1 = put1;
    m.fnPut2 = put2;
    return m;
}

template <fptrPixelPut4core fnPut, uint32_t c0>
void mixGeneral(psBGRA p, uint32_t s, uint32_t op)
{
    static constexpr sTCMixParam param = makeMixParam(c0, 0, stdPaint::putAlphaRGB, fnPut);
    TrueCnvs::mixPixelEx(p, s, op, param);
}

}  // namespace blendOps
