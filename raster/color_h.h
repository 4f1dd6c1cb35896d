// Colour conversions: byte-order swaps between sBGRA pixels and sRGBA
// platform colours, 24/32-bit rows, luma, colour distance, and RGB to and
// from HLS, HSV and CMYK in 16.16 fixed point.
//
// HLS, HSV and CMYK values are three or four consecutive 16.16 integers:
// hue in degrees 0 .. 360 (360 << 16), every other component 0 .. 255 << 16.
// "RGB bytes" are three bytes R, G, B in that order.
//
// The quick HLS forms scale a byte v to a fraction as (v * 32897) >> 7, the
// exact forms as (v << 16) / 255; both are kept because filters and document
// operations replay with the one they were recorded with.
#pragma once

#include <cstdint>

#include "raster/colour.h"

namespace colorH {

// ---- byte order and rows ----

// Exchanges bytes 0 and 2 (R and B), keeping G and A.
inline void swapRBInPlace(uint32_t& c) { c = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16); }
inline uint32_t rgbaToBgra(uint32_t c)
{
    swapRBInPlace(c);
    return c;
}
inline uint32_t bgraToRgba(uint32_t c) { return rgbaToBgra(c); }
inline sBGRA rgbaToBgra(sRGBA c)
{
    sBGRA p;
    p.all = rgbaToBgra(c.all);
    return p;
}
inline sRGBA bgraToRgba(sBGRA c)
{
    sRGBA p;
    p.all = rgbaToBgra(c.all);
    return p;
}

// Three bytes reversed (src and dst may be the same); returns dst.
uint8_t* bgrToRgb(const uint8_t* src, uint8_t* dst);
uint8_t* rgbToBgr(const uint8_t* src, uint8_t* dst);
// n 3-byte pixels into bytes 0 .. 2 of n 4-byte pixels; alpha bytes are left as they were.
void bgr24ToBgra32Row(void* dst, const void* src, int32_t n);
// Bytes 0 .. 2 of n 4-byte pixels packed into n 3-byte pixels.
void bgra32ToBgr24Row(void* dst, const void* src, int32_t n);

// ---- measures ----

// Squared distance over B, G, R; alpha ignored.
int32_t colorDistance2(sBGRA a, sBGRA b);
inline uint32_t lumaOf(uint32_t r, uint32_t g, uint32_t b) { return (r * 19595u + g * 38469u + b * 7472u) >> 16; }
inline uint32_t getLuma(sBGRA p) { return lumaOf(p.R, p.G, p.B); }
// Luma of a pixel value 0xAARRGGBB.
inline uint32_t lumaOf(uint32_t c) { return lumaOf((c >> 16) & 255, (c >> 8) & 255, c & 255); }

// ---- colour models ----

void rgbToHls(const uint8_t* rgb, int32_t* hls);
void hlsToRgb(const int32_t* hls, uint8_t* rgb);
void rgbToHlsExact(const uint8_t* rgb, int32_t* hls);
void hlsToRgbExact(const int32_t* hls, uint8_t* rgb);
// Exact forms on a pixel; hlsToBgra keeps the pixel's alpha.
void bgraToHls(sBGRA pixel, int32_t* hls);
void hlsToBgra(const int32_t* hls, sBGRA& pixel);
void hsvToRgb(const int32_t* hsv, uint8_t* rgb);
void cmykToRgb(const int32_t* cmyk, uint8_t* rgb);

}  // namespace colorH
