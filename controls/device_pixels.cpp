/*
 * These are drawing helpers for a surface kept at k device pixels to each logical pixel.
 * Rectangles and edge widths are multiplied by k, and pictures of logical resolution are enlarged
 * by repeating each pixel k x k. Text is drawn with a font k times larger. Finished surfaces go to
 * a QPainter as images whose device pixel ratio is k, so Qt shows them at their logical size.
 * Every helper falls back to the plain call when k is 1 or less.
 */
#include "controls/device_pixels.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QImage>
#include <QColor>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include "platform/qt/memory_graphic_device.h"
#include "platform/qt/ttc_painter.h"

using namespace Appearance;

namespace devicePixels {

// Subtracting 0.01 keeps a ratio just above a whole number from rounding up; other fractions round
// up, so 1.25 and 1.5 both give 2, clamped to 1..4.
int ratioOf(const QWidget* w) { return std::clamp(int(std::ceil(w->devicePixelRatioF() - 0.01)), 1, 4); }

TRectL scaled(const TRectL& r, int k) { return {r.left * k, r.top * k, r.right * k, r.bottom * k}; }

QFont scaledFont(const QFont& f, int k)
{
    QFont s = f;
    if (k <= 1) return s;
    // A font sized in pixels scales its pixel size, and one sized in points scales its point size.
    if (s.pixelSize() > 0) s.setPixelSize(s.pixelSize() * k);
    else s.setPointSizeF(s.pointSizeF() * k);
    return s;
}

bool resize(TMemoryGraphic& g, int32_t w, int32_t h, int k)
{
    // Sides below 1 become 1 before scaling: w = 0 at k = 2 gives 2.
    w = std::max(w, 1) * k;
    h = std::max(h, 1) * k;
    // A prepared surface of the wanted size is kept without calling SetSize.
    if (g.GetPrepared() && g.FWidth == w && g.FHeight == h) return true;
    return g.SetSize(w, h);
}

void paint(QPainter& p, int32_t x, int32_t y, const TMemoryGraphic& g, int k)
{
    if (!g.GetPrepared()) return;
    if (k <= 1) {
        memoryGraphicDevice::Draw(g, p, x, y, g.FWidth, g.FHeight, 0, 0);
        return;
    }
    // A window shows no alpha: the colour bytes go out opaque.
    QImage img(g.FWidth, g.FHeight, QImage::Format_RGB32);
    if (img.isNull()) return;
    for (int32_t row = 0; row < g.FHeight; ++row) {
        const TColor32* s = g.Seek(0, row);
        auto* d = reinterpret_cast<uint32_t*>(img.scanLine(row));
        // Alpha is forced to 255 for Format_RGB32, which takes the colour bytes only.
        for (int32_t col = 0; col < g.FWidth; ++col) d[col] = s[col] | 0xFF000000u;
    }
    // A ratio of k makes Qt draw the image at width/k logical pixels, one image pixel to each
    // device pixel.
    img.setDevicePixelRatio(k);
    const QPainter::CompositionMode mode = p.compositionMode();
    // Source mode replaces what lies under the image instead of blending with it; the painter's
    // own mode is restored afterwards.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(x, y), img);
    p.setCompositionMode(mode);
}

void paintOpaque(QPainter& p, int32_t x, int32_t y, const TMemoryGraphic& g, int k)
{
    if (!g.GetPrepared()) return;
    // The image wraps the surface's own memory at 4 bytes a pixel, so g must stay unchanged until
    // drawImage returns.
    QImage img(reinterpret_cast<const uchar*>(g.FImage), g.FWidth, g.FHeight, qsizetype(g.FWidth) * 4,
               QImage::Format_RGB32);
    img.setDevicePixelRatio(std::max(k, 1));
    const QPainter::CompositionMode mode = p.compositionMode();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(x, y), img);
    p.setCompositionMode(mode);
}

bool fill(TMemoryGraphic& g, int k, const TRectL& r, TColor32 c, TBlendProc rgb, TBlendProc a)
{
    return g.FillRectangle(scaled(r, k), c, rgb, a);
}

bool frame(TMemoryGraphic& g, int k, const TRectL& r, int32_t edge, TColor32 c, TBlendProc rgb, TBlendProc a)
{
    // The edge width scales too, so a frame one logical pixel wide is k device pixels thick.
    return g.DrawRectangle(scaled(r, k), edge * k, c, rgb, a);
}

bool frame(TMemoryGraphic& g, int k, const TRectL& r, int32_t edge, TColor32 topLeft, TColor32 bottomRight,
           TBlendProc rgb, TBlendProc a)
{
    return g.DrawRectangle(scaled(r, k), edge * k, topLeft, bottomRight, rgb, a);
}

namespace {

// The part of the block inside the picture, each pixel k x k, into big;
// (x, y) moves by what clipping cut off. False when nothing is left.
bool enlarge(const TMemoryGraphic& pic, int k, int32_t& x, int32_t& y, int32_t sx, int32_t sy, int32_t w, int32_t h,
             TMemoryGraphic& big)
{
    int32_t cx, cy, cw, ch;
    if (!pic.CalcDrawRect(cx, cy, cw, ch, sx, sy, w, h) || !big.SetSize(cw * k, ch * k)) return false;
    for (int32_t row = 0; row < big.FHeight; ++row) {
        // Dividing row and col by k repeats each source pixel k times in each direction.
        const TColor32* s = pic.Seek(cx, cy + row / k);
        TColor32* d = big.Seek(0, row);
        for (int32_t col = 0; col < big.FWidth; ++col) d[col] = s[col / k];
    }
    // The target moves by what clipping cut from the block, then converts to device pixels: x = 10
    // and sx = -3 clipped to cx = 0, at k = 2, give 26.
    x = (x + cx - sx) * k;
    y = (y + cy - sy) * k;
    return true;
}

}  // namespace

bool blendPicture(TMemoryGraphic& g, int k, int32_t x, int32_t y, const TMemoryGraphic& pic, int32_t sx, int32_t sy,
                  int32_t w, int32_t h, TBlendProc rgb, TBlendProc a)
{
    if (!pic.GetPrepared()) return false;
    if (k <= 1) return g.BlendImage(x, y, w, h, pic, sx, sy, rgb, a);
    TMemoryGraphic big;
    if (!enlarge(pic, k, x, y, sx, sy, w, h, big)) return false;
    return g.BlendImage(x, y, big.FWidth, big.FHeight, big, 0, 0, rgb, a);
}

bool copyPicture(TMemoryGraphic& g, int k, int32_t x, int32_t y, const TMemoryGraphic& pic, int32_t sx, int32_t sy,
                 int32_t w, int32_t h)
{
    if (!pic.GetPrepared()) return false;
    if (k <= 1) return g.Copy(x, y, w, h, pic.FImage, sx, sy, pic.FWidth, pic.FHeight);
    TMemoryGraphic big;
    if (!enlarge(pic, k, x, y, sx, sy, w, h, big)) return false;
    return g.Copy(x, y, big.FWidth, big.FHeight, big.FImage, 0, 0, big.FWidth, big.FHeight);
}

bool blendPicture(TMemoryGraphic& g, int k, int32_t x, int32_t y, const TMemoryGraphic& pic, TBlendProc rgb,
                  TBlendProc a)
{
    return blendPicture(g, k, x, y, pic, 0, 0, pic.FWidth, pic.FHeight, rgb, a);
}

bool drawText(TMemoryGraphic& g, int k, const QString& str, TRectL& rect, const QFont& font, TColor32 color,
              uint32_t format)
{
    // Measuring uses the logical font and rectangle unscaled. Drawing at k > 1 works on a scaled
    // copy, so the caller's rect is never passed on.
    if (k <= 1 || (format & ttcPainter::DT_CALCRECT))
        return memoryGraphicDevice::DrawText(g, str, rect, font, color, format);
    TRectL r = scaled(rect, k);
    return memoryGraphicDevice::DrawText(g, str, r, scaledFont(font, k), color, format);
}

void hLine(QPainter& p, int x0, int x1, int y, const QColor& c)
{
    // The range is empty when x1 < x0; the width counts both ends.
    if (x1 >= x0) p.fillRect(QRect(x0, y, x1 - x0 + 1, 1), c);
}

void vLine(QPainter& p, int x, int y0, int y1, const QColor& c)
{
    if (y1 >= y0) p.fillRect(QRect(x, y0, 1, y1 - y0 + 1), c);
}

void outline(QPainter& p, const QRect& r, const QColor& c)
{
    if (r.isEmpty()) return;
    // Corner pixels are filled twice, in the same colour.
    hLine(p, r.left(), r.right(), r.top(), c);
    hLine(p, r.left(), r.right(), r.bottom(), c);
    vLine(p, r.left(), r.top(), r.bottom(), c);
    vLine(p, r.right(), r.top(), r.bottom(), c);
}

}  // namespace devicePixels
