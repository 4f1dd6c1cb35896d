// Owner-drawn controls on screens of more than one device pixel to a logical
// pixel. Such a control keeps its surface in device pixels, k of them to a
// logical pixel each way, lays itself out and takes the mouse in logical
// pixels as before, and draws through these helpers, which take logical
// positions: a band one logical pixel wide stays k device pixels wide, while
// text, anti-aliased shapes and pictures of their own resolution get every
// device pixel. At k = 1 each helper is exactly the plain surface call, so
// nothing changes on an ordinary screen.
#pragma once

#include <cstdint>

#include <QString>

#include "raster/appearance_math.h"
#include "raster/geometry.h"
#include "raster/memory_graphic.h"

class QColor;
class QFont;
class QPainter;
class QRect;
class QWidget;

namespace devicePixels {

// Whole device pixels to a logical pixel on the widget's screen (1 to 4;
// a fractional ratio rounds up, and Qt scales the rest).
int ratioOf(const QWidget* w);

TRectL scaled(const TRectL& r, int k);
// The font at k times its size.
QFont scaledFont(const QFont& f, int k);

// A surface of device pixels for a logical w x h (sides at least 1); false
// when the pixels cannot be had. Already that size: kept, and true.
bool resize(TMemoryGraphic& g, int32_t w, int32_t h, int k);

// The surface's colour bytes (alpha ignored) at logical (x, y) of the
// painter's device, one surface pixel to a device pixel.
void paint(QPainter& p, int32_t x, int32_t y, const TMemoryGraphic& g, int k);
// The same for a surface whose alpha bytes are all 255: painted from its own
// pixels, without a copy.
void paintOpaque(QPainter& p, int32_t x, int32_t y, const TMemoryGraphic& g, int k);

// Rectangle painters over logical rectangles: the fill, and an outline of
// edge logical pixels (in one colour, or top-left and bottom-right).
bool fill(TMemoryGraphic& g, int k, const TRectL& r, TColor32 c, Appearance::TBlendProc rgb,
          Appearance::TBlendProc a);
bool frame(TMemoryGraphic& g, int k, const TRectL& r, int32_t edge, TColor32 c, Appearance::TBlendProc rgb,
           Appearance::TBlendProc a);
bool frame(TMemoryGraphic& g, int k, const TRectL& r, int32_t edge, TColor32 topLeft, TColor32 bottomRight,
           Appearance::TBlendProc rgb, Appearance::TBlendProc a);

// The w x h block at (sx, sy) of a picture drawn at logical resolution,
// blended in at logical (x, y), each of its pixels k x k device pixels.
bool blendPicture(TMemoryGraphic& g, int k, int32_t x, int32_t y, const TMemoryGraphic& pic, int32_t sx, int32_t sy,
                  int32_t w, int32_t h, Appearance::TBlendProc rgb, Appearance::TBlendProc a);
bool blendPicture(TMemoryGraphic& g, int k, int32_t x, int32_t y, const TMemoryGraphic& pic, Appearance::TBlendProc rgb,
                  Appearance::TBlendProc a);
// The same block copied in, all four bytes.
bool copyPicture(TMemoryGraphic& g, int k, int32_t x, int32_t y, const TMemoryGraphic& pic, int32_t sx, int32_t sy,
                 int32_t w, int32_t h);

// Text in a logical rectangle, drawn with the font at device size. With
// DT_CALCRECT the measure is the logical font's, so a layout is the same
// on every screen.
bool drawText(TMemoryGraphic& g, int k, const QString& str, TRectL& rect, const QFont& font, TColor32 color,
              uint32_t format);

// One-logical-pixel lines on a painter as filled bands: they cover exactly
// their logical pixels at every ratio, where a one-pixel pen straddles two
// device rows at a ratio of 2. At ratio 1 they are the pixels of the same
// aliased pen line. Ends are included.
void hLine(QPainter& p, int x0, int x1, int y, const QColor& c);
void vLine(QPainter& p, int x, int y0, int y1, const QColor& c);
// The border pixels of r (what drawRect(r.adjusted(0, 0, -1, -1)) draws at ratio 1).
void outline(QPainter& p, const QRect& r, const QColor& c);

}  // namespace devicePixels
