// The off-screen 32-bit surface that previews are drawn into (top-down rows of
// exactly FWidth pixels, straight alpha, the byte order of sBGRA), with the
// painters the core's previews use and the per-channel blend callbacks of the
// appearance layer. The control library draws on the same surface and shows
// it through its own device code; nothing here needs a display.
//
// Every painter writes one pixel as: the three colour bytes through BlendRGB
// (red, green, blue, with a weight), then alpha through BlendA. A surface is
// prepared once SetSize has obtained its pixels; painters refuse an
// unprepared surface. Seek does no checking.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/colour.h"
#include "raster/geometry.h"

typedef TColor32* PColor32;

namespace Appearance {

// One channel of a blend: bg the destination byte, fg the source byte, a the weight.
typedef uint8_t (*TBlendProc)(uint8_t bg, uint8_t fg, float a);
// A falloff curve over 0..1.
typedef float (*TMapProc)(float a);

struct TPointSingle {
    float x, y;
};

// bg unchanged.
uint8_t blendKeep(uint8_t bg, uint8_t fg, float a);
// fg; the weight is ignored.
uint8_t blendCopy(uint8_t bg, uint8_t fg, float a);
// bg + Trunc((fg - bg) * a), wrapped to a byte (callers pass a in 0..1).
uint8_t blendLinear(uint8_t bg, uint8_t fg, float a);

// The weight of a normalised distance x: 1 at x = 0 or when flat or add is 1
// or more; else the curve at (x - flat) / (1 - flat) clamped to 0..1 (at x
// when flat is 0), lifted by add, clamped to 0..1. A missing curve counts as 1.
float mapFalloff(TMapProc map, float x, float flat, float add);

}  // namespace Appearance

class TMemoryGraphic {
public:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TColor32 FColor = 0x00FFFFFFu;  // clear colour: Clear and every size change
    PColor32 FImage = nullptr;      // nullptr while there are no pixels

    TMemoryGraphic() = default;
    explicit TMemoryGraphic(TColor32 color) : FColor(color) {}
    TMemoryGraphic(int32_t w, int32_t h);
    TMemoryGraphic(int32_t w, int32_t h, TColor32 color);
    TMemoryGraphic(const TMemoryGraphic&) = delete;
    TMemoryGraphic& operator=(const TMemoryGraphic&) = delete;

    // Sides raised to 1; the same size keeps the picture, another size makes
    // new pixels cleared to FColor. False when the pixels cannot be had (the
    // size is kept, the surface unprepared). imageCopy has no effect.
    bool SetSize(int32_t w, int32_t h, bool imageCopy = false);
    // Every pixel becomes FColor, alpha included.
    bool Clear();
    bool GetPrepared() const { return FImage && FWidth >= 1 && FHeight >= 1; }
    bool GetContains(int32_t x, int32_t y) const
    {
        return GetPrepared() && x >= 0 && x < FWidth && y >= 0 && y < FHeight;
    }
    PColor32 Seek(int32_t x, int32_t y) const { return FImage + (int64_t(y) * FWidth + x); }

    // Clips the block (sx, sy, sw, sh) to the image into (dx, dy, dw, dh).
    bool CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, int32_t sx, int32_t sy, int32_t sw,
                      int32_t sh) const;
    // The same for a rectangle whose right and bottom are excluded.
    bool CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, const TRectL& r) const;

    // The w x h block at (sx, sy) of a top-down smaxw x smaxh buffer copied to
    // (dx, dy), all four bytes, clipped on both sides.
    bool Copy(int32_t dx, int32_t dy, int32_t w, int32_t h, const TColor32* src, int32_t sx, int32_t sy, int32_t smaxw,
              int32_t smaxh);
    // The same block blended in: colour weighted by the source alpha, alpha
    // through blendA with weight 1.
    bool BlendImage(int32_t dx, int32_t dy, int32_t w, int32_t h, const TColor32* src, int32_t sx, int32_t sy,
                    int32_t smaxw, int32_t smaxh, Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);

    // The clipped rectangle in color, colour weight color.a / 255, alpha weight 1.
    bool FillRectangle(const TRectL& r, TColor32 color, Appearance::TBlendProc blendRGB,
                       Appearance::TBlendProc blendA);
    // A rotated ellipse (its major axis along radian) with a one-pixel soft edge.
    bool FillEllipse(Appearance::TPointSingle center, Appearance::TPointSingle radius, float radian, TColor32 color,
                     Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // The same in two colours: col1 inside the core of minRad times the radii,
    // col2 outside it, mixed through the callbacks across the core's edge.
    bool FillEllipse(Appearance::TPointSingle center, Appearance::TPointSingle radius, float minRad, float radian,
                     TColor32 col1, TColor32 col2, Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // A rotated ellipse whose weight falls off from the centre through the map
    // (normalised to a circle two pixels larger than the ellipse).
    bool GradientEllipse(Appearance::TPointSingle center, Appearance::TPointSingle radius, float radian,
                         TColor32 color, Appearance::TMapProc map, float flat, float add,
                         Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);

private:
    std::vector<TColor32> m_pixels;

    // The clipped block's pixels, through fn(x, y, pixel).
    template <class Fn>
    bool eachPixel(int32_t sx, int32_t sy, int32_t sw, int32_t sh, Fn fn);
};
