// Byte arithmetic and the basic pixel puts every paint path ends in.
//
// A colour put has the shape (destination pixel, source colour 0xAARRGGBB,
// weight); the weight is taken modulo 256. Colours are straight (not
// premultiplied) and a put keeps the destination alpha unless its comment says
// otherwise. Division by 255 is x * 32897 >> 23 (255 * 32897 = 0x80007F) or a
// lookup in one of the two 256 x 256 tables; results must stay bit-exact
// because replays rebuild pictures through these routines.
#pragma once

#include <array>
#include <cstdint>

#include "raster/colour.h"
#include "raster/geometry.h"

// A colour put: (destination pixel, colour, weight 0..255).
typedef void (*fptrPixelPut4core)(psBGRA dst, uint32_t col, uint32_t a);
// A byte put: (destination byte, value, weight 0..255).
typedef void (*fptrBytePut)(uint8_t* dst, uint32_t v, uint32_t a);

namespace stdPaint {

// [i * 256 + j] = (j * i) div 255.
extern const std::array<uint8_t, 65536> tblMul255;
// [i * 256 + j] = 255 - ((255 - j) * i) div 255: the screen-like product of the multiply put.
extern const std::array<uint8_t, 65536> tblInvMul255;

inline uint8_t mul255(uint32_t i, uint32_t j) { return tblMul255[((i & 255) << 8) | (j & 255)]; }

// (a * 32897 * b) >> 23: a * b / 255 for bytes.
inline uint32_t mulDiv255(uint32_t a, uint32_t b) { return (a * 32897u * b) >> 23; }

// a weighted by t / 255 against b.
inline uint32_t lerpByte(uint32_t a, uint32_t b, uint32_t t)
{
    return (a * t * 32897u + b * (0x80007Fu - t * 32897u)) >> 23;
}

inline void lerpBytePut(uint8_t* p, uint32_t v, uint32_t t)
{
    *p = static_cast<uint8_t>((*p * (0x80007Fu - t * 32897u) + v * t * 32897u) >> 23);
}

// The normal colour put: B, G, R move towards col by w / 255; alpha kept.
inline void putAlphaRGB(psBGRA p, uint32_t c, uint32_t w)
{
    w &= 255;
    if (w == 0) return;
    if (w == 255) {
        p->all = (p->all & 0xFF000000u) | (c & 0x00FFFFFFu);
        return;
    }
    const uint32_t ws = w * 32897u;
    const uint32_t wd = 0x80007Fu - ws;
    p->B = static_cast<uint8_t>((p->B * wd + (c & 255) * ws) >> 23);
    p->G = static_cast<uint8_t>((p->G * wd + ((c >> 8) & 255) * ws) >> 23);
    p->R = static_cast<uint8_t>((p->R * wd + ((c >> 16) & 255) * ws) >> 23);
}

// Stores the whole value, alpha included; the weight is ignored.
void putCopy(psBGRA p, uint32_t c, uint32_t w);
// d * (255 - (255 - s) * w div 255) div 255 per colour byte.
void putMultiply(psBGRA p, uint32_t c, uint32_t w);
// d + s * w div 255, saturating at 255.
void putAdd(psBGRA p, uint32_t c, uint32_t w);
// d - s * w div 255, clamped at 0.
void putSubtract(psBGRA p, uint32_t c, uint32_t w);

// Alpha-byte puts; the weight is ignored.
void putByteCopy(uint8_t* p, uint32_t v, uint32_t w);
void putByteMax(uint8_t* p, uint32_t v, uint32_t w);
void putByteMul(uint8_t* p, uint32_t v, uint32_t w);

// Dithering: one shared context (the real put, a copy of the generator and a
// strength). putDither draws the next value r of that generator and calls the
// real put only when mulDiv255(strength, source alpha) > r. Not thread-safe:
// the composition sets it up and runs it on one thread.
void setDitherPut(fptrPixelPut4core put, const SRand& rand, uint8_t strength);
void putDither(psBGRA p, uint32_t c, uint32_t w);

}  // namespace stdPaint
