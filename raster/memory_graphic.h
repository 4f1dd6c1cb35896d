// The off-screen 32-bit surface that every owner-drawn control, glyph and
// preview paints into before it is shown (top-down rows of exactly FWidth
// pixels, straight alpha, the byte order of sBGRA). Its painters are the only
// way the program draws into it apart from text and block copies; showing it
// on a widget and drawing text are device operations of the Qt layer
// (platform/qt/memory_graphic_device.h).
//
// Every painter writes one pixel as: the three colour bytes through BlendRGB
// (red, green, blue, with a weight), then alpha through BlendA. The caller
// picks the pair on each call: blendCopy to paint opaquely, blendLinear to
// composite, blendKeep to leave colour or alpha alone. A surface is prepared
// once SetSize has obtained its pixels; painters refuse an unprepared surface
// and answer false when clipping leaves nothing. Positions inside a painter
// count from the visible (clipped) block's corner: a ramp or a shape inscribed
// in a square that sticks out of the image is laid out over the visible part.
// Seek does no checking.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/appearance_math.h"
#include "raster/colour.h"
#include "raster/geometry.h"

typedef TColor32* PColor32;

class TMemoryGraphic {
public:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TColor32 FColor = Appearance::clTransparentWhite32;  // clear colour: Clear and every size change
    PColor32 FImage = nullptr;                            // nullptr while there are no pixels

    TMemoryGraphic() = default;
    explicit TMemoryGraphic(TColor32 color) : FColor(color) {}
    TMemoryGraphic(int32_t w, int32_t h);
    TMemoryGraphic(int32_t w, int32_t h, TColor32 color);
    TMemoryGraphic(const TMemoryGraphic&) = delete;
    TMemoryGraphic& operator=(const TMemoryGraphic&) = delete;
    virtual ~TMemoryGraphic() = default;

    // Sides raised to 1; the same size keeps the picture, another size makes
    // new pixels cleared to FColor. False when the pixels cannot be had (the
    // size is kept, the surface unprepared, and the next call tries again).
    // imageCopy has no effect.
    bool SetSize(int32_t w, int32_t h, bool imageCopy = false);
    // Every pixel becomes FColor, alpha included.
    bool Clear();
    bool GetPrepared() const { return FImage && FWidth >= 1 && FHeight >= 1; }
    bool GetContains(int32_t x, int32_t y) const
    {
        return GetPrepared() && x >= 0 && x < FWidth && y >= 0 && y < FHeight;
    }
    PColor32 Seek(int32_t x, int32_t y) const { return FImage + (int64_t(y) * FWidth + x); }

    // ---- clipping: true when something of the block lies in the image ----

    // The block (sx, sy, sw, sh) clipped to the image into (dx, dy, dw, dh).
    bool CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, int32_t sx, int32_t sy, int32_t sw,
                      int32_t sh) const;
    // The same for a rectangle whose right and bottom are excluded.
    bool CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, const TRectL& r) const;
    // The same into a rectangle; dRect is left alone on failure.
    bool CalcDrawRect(TRectL& dRect, const TRectL& sRect) const;
    // The box of two points; the far point lies outside the box.
    bool CalcDrawRect(int32_t& dx, int32_t& dy, int32_t& dw, int32_t& dh, TPoint p0, TPoint p1) const;

    // ---- blocks ----

    // The w x h block at (sx, sy) of src blended in at (dx, dy): colour
    // weighted by the source alpha, alpha through blendA with weight 1.
    // Clipped on both sides.
    bool BlendImage(int32_t dx, int32_t dy, int32_t w, int32_t h, const TMemoryGraphic& src, int32_t sx, int32_t sy,
                    Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // The same from a top-down smaxw x smaxh buffer.
    bool BlendImage(int32_t dx, int32_t dy, int32_t w, int32_t h, const TColor32* src, int32_t sx, int32_t sy,
                    int32_t smaxw, int32_t smaxh, Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // The w x h block at (sx, sy) of a top-down smaxw x smaxh buffer copied to
    // (dx, dy), all four bytes, clipped on both sides.
    bool Copy(int32_t dx, int32_t dy, int32_t w, int32_t h, const TColor32* src, int32_t sx, int32_t sy, int32_t smaxw,
              int32_t smaxh);
    // The reverse: the block at (sx, sy) of this surface into a buffer at (dx, dy).
    bool CopyTo(TColor32* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t dmaxw, int32_t dmaxh, int32_t sx,
                int32_t sy) const;
    // The shared core of the blended block operations, also used by the
    // device layer to compose a surface over what a widget already shows.
    static bool BlendBuffer(TColor32* dst, int32_t dstW, int32_t dstH, int32_t dx, int32_t dy, int32_t w, int32_t h,
                            const TColor32* src, int32_t srcW, int32_t srcH, int32_t sx, int32_t sy,
                            Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);

    // ---- rectangles and colour fields ----

    // The rectangle in color; colour weight color.a / 255, alpha weight 1.
    bool FillRectangle(const TRectL& r, TColor32 color, Appearance::TBlendProc blendRGB,
                       Appearance::TBlendProc blendA);
    // Cells of size.cx x size.cy, col1 in the first; false for a cell side below 1.
    bool FillCheckBoard(const TRectL& r, const Appearance::tagSIZE& size, TColor32 col1, TColor32 col2,
                        Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // An outline edgeWidth thick; false when the visible block is narrower or
    // lower than the band (or the band is below 1).
    bool DrawRectangle(const TRectL& r, int32_t edgeWidth, TColor32 color, Appearance::TBlendProc blendRGB,
                       Appearance::TBlendProc blendA);
    bool DrawRectangle(const TRectL& r, int32_t edgeWidth, TColor32 cTopLeft, TColor32 cBottomRight,
                       Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // One colour per side; each corner pixel is written once, by the band
    // that reaches it clockwise.
    bool DrawRectangle(const TRectL& r, int32_t edgeWidth, TColor32 cLeft, TColor32 cTop, TColor32 cRight,
                       TColor32 cBottom, Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // An outline with cut corners softened by half-weight pixels.
    bool DrawRoundRectangle(const TRectL& r, int32_t edgeWidth, TColor32 color, Appearance::TBlendProc blendRGB,
                            Appearance::TBlendProc blendA);
    // c0 to c1 along dir (c1 to c0 for the reversed directions).
    bool FillRectangle(const TRectL& r, TColor32 c0, TColor32 c1, Appearance::TAppearanceDirection dir,
                       Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // Bilinear: c0 top-left, c1 top-right, c2 bottom-right, c3 bottom-left.
    bool FillRectangle(const TRectL& r, TColor32 c0, TColor32 c1, TColor32 c2, TColor32 c3,
                       Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // Colour fields: hue in radians, components 0..1, d the opacity (colour
    // weight d, alpha byte Trunc(d * 255 + 0.5)); hsv false means HSL with v
    // as lightness. A hue runs one turn over the block without repeating its
    // start; saturation and value run 0 to 1 (1 to 0 reversed).
    bool FillHueRectangle(const TRectL& r, float h, float s, float v, float d, Appearance::TAppearanceDirection dir,
                          Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA, bool hsv);
    bool FillSaturationRectangle(const TRectL& r, float h, float v, float d, Appearance::TAppearanceDirection dir,
                                 Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA, bool hsv);
    bool FillValueRectangle(const TRectL& r, float h, float s, float d, Appearance::TAppearanceDirection dir,
                            Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA, bool hsv);
    bool FillHueValueRectangle(const TRectL& r, float h, float s, float d, Appearance::TAppearanceDirection dirH,
                               Appearance::TAppearanceDirection dirV, Appearance::TBlendProc blendRGB,
                               Appearance::TBlendProc blendA, bool hsv);
    bool FillHueSaturationRectangle(const TRectL& r, float h, float v, float d, Appearance::TAppearanceDirection dirH,
                                    Appearance::TAppearanceDirection dirS, Appearance::TBlendProc blendRGB,
                                    Appearance::TBlendProc blendA, bool hsv);
    bool FillSaturationValueRectangle(const TRectL& r, float h, float d, Appearance::TAppearanceDirection dirS,
                                      Appearance::TAppearanceDirection dirV, Appearance::TBlendProc blendRGB,
                                      Appearance::TBlendProc blendA, bool hsv);

    // ---- anti-aliased shapes: a coverage w per pixel, soft one-pixel edges ----

    // A disc of real centre and radius at absolute positions.
    bool FillCircle(Appearance::TPointSingle center, float radius, TColor32 color, Appearance::TBlendProc blendRGB,
                    Appearance::TBlendProc blendA);
    // A disc inscribed in the visible part of the square at pos.
    bool FillCircle(TPoint pos, int32_t diameter, TColor32 color, Appearance::TBlendProc blendRGB,
                    Appearance::TBlendProc blendA);
    // A ring edgeWidth thick in that square (a disc when the band reaches the centre).
    bool DrawCircle(TPoint pos, int32_t diameter, int32_t edgeWidth, TColor32 color, Appearance::TBlendProc blendRGB,
                    Appearance::TBlendProc blendA);
    // Hue by the angle around the square's middle, counter-clockwise from the right.
    bool FillHueCircle(TPoint pos, int32_t diameter, float h, float s, float v, float d,
                       Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA, bool hsv);
    // Saturation (value) by the distance from the centre; false below 2 x 2 visible pixels.
    bool FillHueSaturationCircle(TPoint pos, int32_t diameter, float h, float v, float d,
                                 Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA, bool hsv);
    bool FillHueValueCircle(TPoint pos, int32_t diameter, float h, float s, float d, Appearance::TBlendProc blendRGB,
                            Appearance::TBlendProc blendA, bool hsv);
    bool DrawHueCircle(TPoint pos, int32_t diameter, int32_t edgeWidth, float h, float s, float v, float d,
                       Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA, bool hsv);
    // A rotated ellipse (its major axis along radian) with a one-pixel soft edge.
    bool FillEllipse(Appearance::TPointSingle center, Appearance::TPointSingle radius, float radian, TColor32 color,
                     Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // The same in two colours: col1 inside the core of minRad times the radii,
    // col2 outside it, mixed through the callbacks across the core's edge.
    bool FillEllipse(Appearance::TPointSingle center, Appearance::TPointSingle radius, float minRad, float radian,
                     TColor32 col1, TColor32 col2, Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // Weight falling linearly from 1 at the centre to 0 at the rim.
    bool GradientEllipse(Appearance::TPointSingle center, Appearance::TPointSingle radius, float radian,
                         TColor32 color, Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // Weight following the map (normalised to a circle two pixels larger than
    // the ellipse); false for a semi-axis of 0 or less.
    bool GradientEllipse(Appearance::TPointSingle center, Appearance::TPointSingle radius, float radian,
                         TColor32 color, Appearance::TMapProc map, float flat, float add,
                         Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // The right triangle in the box of p0 and p1 with its hypotenuse from p0
    // to p1, the right angle on the right-hand side of that direction.
    bool FillRightTriangle(TPoint p0, TPoint p1, TColor32 color, Appearance::TBlendProc blendRGB,
                           Appearance::TBlendProc blendA);
    // An arrow head filling the rectangle, its apex in the middle of the side dir points to.
    bool FillIsoscelesTriangle(const TRectL& r, TColor32 color, Appearance::TAppearanceDirection dir,
                               Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // The same shaded from c1 at the apex to c0 and c2 at the base corners
    // (left and right, or top and bottom).
    bool FillIsoscelesTriangle(const TRectL& r, TColor32 c0, TColor32 c1, TColor32 c2,
                               Appearance::TAppearanceDirection dir, Appearance::TBlendProc blendRGB,
                               Appearance::TBlendProc blendA);
    // A one-pixel line in 16.16 steps; colour and alpha alike get the
    // weight color.a x coverage, the end pixel a quarter of it.
    bool DrawLine(Appearance::TPointSingle pos0, Appearance::TPointSingle pos1, TColor32 color,
                  Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    // Lines through count points, stopping at the first that draws nothing.
    bool DrawPolyLine(const Appearance::TPointSingle* pos, int32_t count, TColor32 color,
                      Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);

    // ---- area colour sums: channel / 255 times the covered fraction of each
    // pixel added to color; the result is the total weight ----

    float GetSumColor(Appearance::TColorSingle& color, const Appearance::TRectSingle& r) const;
    // The triangle of the rectangle between its diagonal and the named corner.
    float GetSumColor(Appearance::TColorSingle& color, const Appearance::TRectSingle& r,
                      Appearance::TSumColorDirection direction) const;
    // The quadrilateral of four corners in order.
    float GetSumColor(Appearance::TColorSingle& color, Appearance::TPointSingle pos0, Appearance::TPointSingle pos1,
                      Appearance::TPointSingle pos2, Appearance::TPointSingle pos3) const;

private:
    std::vector<TColor32> m_pixels;

    // A ring or a disc in a square; colourOf gives the colour of a covered pixel.
    template <class ColourOf>
    bool paintRound(TPoint pos, int32_t diameter, int32_t edgeWidth, bool ring, int32_t minSide, ColourOf colourOf,
                    Appearance::TBlendProc blendRGB, Appearance::TBlendProc blendA);
    float sumPolygon(Appearance::TColorSingle& color, const Appearance::TPointSingle* pts, int32_t n) const;
};

namespace Appearance {

// The pixel at (x, y) with x and y clamped into the image; 0 when unprepared.
TColor32 getPixel32(const TMemoryGraphic& image, int32_t x, int32_t y);
// Writes all four bytes when (x, y) lies in the image.
void setPixel32(TMemoryGraphic& image, int32_t x, int32_t y, TColor32 color);
// Row y, or nullptr outside the image.
PColor32 scanLine32(const TMemoryGraphic& image, int32_t y);

}  // namespace Appearance
