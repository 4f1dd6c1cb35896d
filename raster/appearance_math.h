// Colour records, blend callbacks and colour-model conversions of the control
// library's drawing layer (TMemoryGraphic and the owner-drawn controls).
//
// A TColor32 is one pixel value 0xAARRGGBB (the byte order of sBGRA), straight
// alpha. Colour maths works on floats 0..1; a hue is an angle in radians that
// the converters quantise to 1536 steps a turn (six sextants of 256), so any
// angle, negative or many turns, is accepted. A stored hue is never
// normalised: every reader wraps it.
#pragma once

#include <cstdint>

#include "raster/colour.h"
#include "raster/draw_trunc.h"
#include "raster/std_paint.h"

namespace Appearance {

// One channel of a blend: bg the destination byte, fg the source byte, a the weight.
typedef uint8_t (*TBlendProc)(uint8_t bg, uint8_t fg, float a);
// A falloff curve over 0..1.
typedef float (*TMapProc)(float a);

struct TPointSingle {
    float x, y;
};
typedef TPointSingle* PPointSingle;

struct TRectSingle {
    union {
        struct {
            float Left, Top, Right, Bottom;
        };
        struct {
            TPointSingle TopLeft, BottomRight;
        };
    };
};

// Colour sums: every channel / 255, added up.
struct TColorSingle {
    float b, g, r, a;
};

// Size of a checkerboard cell.
struct tagSIZE {
    int32_t cx, cy;
};

// The way a ramp, gradient or triangle tip runs.
enum TAppearanceDirection : uint8_t { adTopBottom, adBottomTop, adLeftRight, adRightLeft };
enum TTabState : uint8_t { tsNone, tsActive };
enum TGlyphState : uint8_t { gsNone, gsActive, gsDisabled };
// The corner of a box an area sum starts from.
enum TSumColorDirection : uint8_t { scTopLeft, scTopRight, scBottomLeft, scBottomRight };

constexpr TColor32 clBlack32 = 0xFF000000u;
constexpr TColor32 clBlue32 = 0xFF0000FFu;
constexpr TColor32 clRed32 = 0xFFFF0000u;
constexpr TColor32 clGreen32 = 0xFF00FF00u;
constexpr TColor32 clWhite32 = 0xFFFFFFFFu;
constexpr TColor32 clGray32 = 0xFF808080u;
constexpr TColor32 clTransparent32 = 0x00000000u;
constexpr TColor32 clTransparentWhite32 = 0x00FFFFFFu;

// ---- packing ----

constexpr TColor32 color32(uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    return TColor32(b) | TColor32(g) << 8 | TColor32(r) << 16 | TColor32(a) << 24;
}
constexpr uint8_t blue32(TColor32 c) { return uint8_t(c); }
constexpr uint8_t green32(TColor32 c) { return uint8_t(c >> 8); }
constexpr uint8_t red32(TColor32 c) { return uint8_t(c >> 16); }
constexpr uint8_t alpha32(TColor32 c) { return uint8_t(c >> 24); }
// The colour with another alpha byte.
constexpr TColor32 withAlpha32(TColor32 c, uint8_t a) { return (c & 0x00FFFFFFu) | TColor32(a) << 24; }
// A platform colour 0x00BBGGRR with the given alpha.
constexpr TColor32 colorRefToColor32(uint32_t colorRef, uint8_t alpha)
{
    return color32(uint8_t(colorRef >> 16), uint8_t(colorRef >> 8), uint8_t(colorRef), alpha);
}
// The platform colour 0x00BBGGRR; alpha is dropped.
constexpr uint32_t color32AsTColor(TColor32 c)
{
    return uint32_t(red32(c)) | uint32_t(green32(c)) << 8 | uint32_t(blue32(c)) << 16;
}
inline TRectSingle rectSingle(float left, float top, float right, float bottom)
{
    TRectSingle r;
    r.Left = left;
    r.Top = top;
    r.Right = right;
    r.Bottom = bottom;
    return r;
}
inline TRectSingle boundsSingle(float left, float top, float width, float height)
{
    return rectSingle(left, top, left + width, top + height);
}

// ---- blend callbacks ----

// bg unchanged.
uint8_t blendKeep(uint8_t bg, uint8_t fg, float a);
// fg; the weight is ignored.
uint8_t blendCopy(uint8_t bg, uint8_t fg, float a);
// bg + Trunc((fg - bg) * a), wrapped to a byte (callers pass a in 0..1).
uint8_t blendLinear(uint8_t bg, uint8_t fg, float a);
inline uint8_t linearByte(uint8_t bg, uint8_t fg, float a)
{
    return uint8_t(int32_t(bg) + drawTrunc::trunc32(float(int32_t(fg) - int32_t(bg)) * a));
}
// bg moved towards bg * fg / 255 by a.
uint8_t blendMultiply(uint8_t bg, uint8_t fg, float a);

// a * b / 255 for bytes, exact at both ends.
inline uint8_t mulDiv255(uint8_t a, uint8_t b) { return uint8_t(stdPaint::mulDiv255(a, b)); }
// Every channel, alpha included, blendLinear'd from c0 towards c1.
TColor32 mixColor32(TColor32 c0, TColor32 c1, float a);

// ---- colour models ----

// The hue step 0..1535 of an angle: truncated toward zero, then wrapped.
int32_t hueStep(float h);
void rgbToHSV(float& h, float& s, float& v, float r, float g, float b);
void rgbToHSL(float& h, float& s, float& l, float r, float g, float b);
void hsvToRGB(uint8_t& r, uint8_t& g, uint8_t& b, float h, float s, float v);
void hsvToRGBSingle(float& r, float& g, float& b, float h, float s, float v);
void hslToRGB(uint8_t& r, uint8_t& g, uint8_t& b, float h, float s, float l);
void hslToRGBSingle(float& r, float& g, float& b, float h, float s, float l);
// One channel of the HSL conversion at a hue step (wrapped first); m1 the
// high level, m2 the low one.
uint8_t hueToByte(int32_t step, float m1, float m2);
float hueToSingle(int32_t step, float m1, float m2);

// The weight of a normalised distance x: 1 at x = 0 or when flat or add is 1
// or more; else the curve at (x - flat) / (1 - flat) clamped to 0..1 (at x
// when flat is 0), lifted by add, clamped to 0..1. A missing curve counts as 1.
float mapFalloff(TMapProc map, float x, float flat, float add);

}  // namespace Appearance
