// The device operations of a TTC (and the plain image's bltDIB) on Qt.
//
// A TTC's device is a QImage (Format_ARGB32) over the TTC's own pixels, made
// on first use and dropped with them (see raster/ttc.h). Painting on it with
// QPainter writes straight into the TTC. Transfers to a painter show the
// colour bytes only: the source is read as Format_RGB32, so the alpha bytes
// play no part.
//
// Widgets can be painted only inside their paintEvent, so the window, paint
// box and canvas transfers take the painter opened there; the window or
// control gives its client size.
//
// Colours are platform values, red in the low byte (sRGBA order).
#pragma once

#include <cstdint>

#include <QString>

#include "raster/geometry.h"
#include "raster/mtc.h"
#include "raster/ttc.h"

class QFont;
class QImage;
class QPainter;
class QWidget;

namespace ttcPainter {

// The device of tc: a QImage over its pixels, made when missing. nullptr when
// tc is not enabled or was made without a device (m_makeDC false). Valid
// until tc is resized or freed; do not keep copies of it.
QImage* getDC(TTC& tc);

// The whole image copied to the painter's device at (x, y). False when there
// is nothing to transfer.
bool Flip2HDC(const TTC& tc, QPainter& dc, int32_t x, int32_t y);
bool Flip2Canvas(const TTC& tc, QPainter& cnvs, int32_t x, int32_t y);
// Into a client area of the given size: with Autosize a plain copy at (0, 0)
// when the image has exactly that size, else the whole image stretched over
// it; without Autosize a plain copy at (x, y).
bool Flip2Client(const TTC& tc, QPainter& dc, int32_t cw, int32_t ch, int32_t x, int32_t y, bool Autosize);
// The same with a window's, a paint box's or an image's size as client size;
// dc is the painter opened on it.
bool Flip2HWND(const TTC& tc, QPainter& dc, const QWidget& hw, int32_t x, int32_t y, bool Autosize);
bool Flip2PAINTBOX(const TTC& tc, QPainter& dc, const QWidget& pb, int32_t x, int32_t y, bool Autosize);
bool Flip2IMAGE(const TTC& tc, QImage& image, int32_t x, int32_t y, bool Autosize);

// Raster operations of copy: the colour bytes combine with the source's.
enum : uint32_t {
    SRCCOPY = 0x00CC0020u,
    SRCPAINT = 0x00EE0086u,    // or
    SRCAND = 0x008800C6u,      // and
    SRCINVERT = 0x00660046u,   // xor
    NOTSRCCOPY = 0x00330008u,  // the inverted source
};
// The whole of img into tc at (x, y) through the raster operation, clipped to
// tc. The alpha bytes of tc are kept. False for an unknown operation or when
// nothing lies inside tc.
bool copy(TTC& tc, const QImage& img, int32_t x, int32_t y, uint32_t rop);
bool copy(TTC& tc, const QImage& img, TPoint pos, uint32_t rop);

// A one-pixel frame just inside the rectangle (right and bottom excluded).
bool drawFrame(TTC& tc, const sRect& r, uint32_t col);
bool drawFrame(TTC& tc, const sBox& box, uint32_t col);
// The triangle of the three points filled and outlined in color.
bool fillTriangle(TTC& tc, const TPoint pos[3], uint32_t color);

// Text format flags of drawText.
enum : uint32_t {
    DT_LEFT = 0x0000u,
    DT_CENTER = 0x0001u,
    DT_RIGHT = 0x0002u,
    DT_VCENTER = 0x0004u,
    DT_BOTTOM = 0x0008u,
    DT_WORDBREAK = 0x0010u,
    DT_SINGLELINE = 0x0020u,
    DT_NOCLIP = 0x0100u,
    DT_CALCRECT = 0x0400u,  // measure only
    DT_END_ELLIPSIS = 0x8000u,
    DT_DEFAULT_FORMAT = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_RIGHT,  // 0x8026
};
// str inside box with the font, transparent background, in textColor; frmt 0
// means right-aligned, vertically centred, one line, ellipsis at the end.
bool drawText(TTC& tc, const QFont& font, const sBox& box, const QString& str, uint32_t frmt,
              uint32_t textColor = 0);

// A plain image drawn upright at (x, y) at 1:1, colour bytes only. Answers
// the number of rows drawn (0 when tc holds no pixels).
int32_t bltDIB(const TMTC& tc, QPainter& dc, int32_t x, int32_t y);

}  // namespace ttcPainter
