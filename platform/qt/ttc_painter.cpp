/*
 * Links TTC pixel buffers to Qt painting. Drawing into a buffer wraps its pixels in a QImage
 * without copying and paints on it with a QPainter. Showing a buffer draws an opaque RGB32 copy of
 * its colours on the target painter. copy merges a QImage into the buffer pixel by pixel with a
 * raster operation and keeps the buffer's alpha. Most entry points need a TTC that is enabled and
 * made with a device context, and return false or null otherwise.
 */
#include "platform/qt/ttc_painter.h"

#include "platform/qt/draw_text_format.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QRect>
#include <QWidget>

namespace ttcPainter {

namespace {

class QtTTCDevice : public TTCDevice {
public:
    QImage image;
};

QColor platformColor(uint32_t c)
{
    // c holds red in its low byte, then green, then blue, so 0x0000FF is red and 0xFF0000 is blue.
    return QColor(static_cast<int>(c & 255), static_cast<int>((c >> 8) & 255), static_cast<int>((c >> 16) & 255));
}

// The colour bytes of tc as an opaque image (alpha bytes set). Qt takes the
// alpha bytes of an RGB32 source as they are, into any target, so the
// pixels cannot be shown in place: a transfer reads them once into a copy.
QImage colourView(const TMTC& tc)
{
    if (!tc.isEnable() || tc.m_dwWidth <= 0 || tc.m_dwHeight <= 0) return QImage();
    const int w = tc.m_dwWidth, h = tc.m_dwHeight;
    QImage img(w, h, QImage::Format_RGB32);
    if (img.isNull()) return img;
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const uint32_t*>(tc.seek(0, y));
        auto* d = reinterpret_cast<uint32_t*>(img.scanLine(y));
        // OR with 0xFF000000 sets every alpha byte to full and leaves the colour bytes as they
        // are.
        for (int x = 0; x < w; ++x) d[x] = s[x] | 0xFF000000u;
    }
    return img;
}

bool transferable(const TTC& tc) { return tc.m_makeDC && tc.isEnable(); }

// Paints on a fresh wrapper of the pixels rather than on the device image:
// if someone holds a copy of that image, painting on it would detach it and
// miss the pixels.
bool paintOnDC(TTC& tc, const std::function<void(QPainter&)>& fn)
{
    if (!transferable(tc)) return false;
    // The stride is width times four with no row padding; the image borrows m_pBuffer and does not
    // own it.
    QImage img(tc.m_pBuffer, tc.m_dwWidth, tc.m_dwHeight, qsizetype(tc.m_dwWidth) * 4, QImage::Format_ARGB32);
    QPainter p(&img);
    fn(p);
    return true;
}

}  // namespace

QImage* getDC(TTC& tc)
{
    if (!transferable(tc)) return nullptr;
    // dynamic_cast gives null when there is no device or it is of another type, and a new device
    // is made in that case too.
    auto* dev = dynamic_cast<QtTTCDevice*>(tc.getDC());
    // A device no longer over the current pixels (its image was copied and
    // detached) is made anew.
    if (!dev || dev->image.constBits() != tc.m_pBuffer || dev->image.width() != tc.m_dwWidth ||
        dev->image.height() != tc.m_dwHeight) {
        auto made = std::make_unique<QtTTCDevice>();
        made->image = QImage(tc.m_pBuffer, tc.m_dwWidth, tc.m_dwHeight, qsizetype(tc.m_dwWidth) * 4,
                             QImage::Format_ARGB32);
        dev = made.get();
        tc.setDC(std::move(made));
    }
    return &dev->image;
}

bool Flip2HDC(const TTC& tc, QPainter& dc, int32_t x, int32_t y)
{
    if (!transferable(tc)) return false;
    // The image is drawn from an opaque temporary copy, so the buffer's alpha never blends into
    // the target.
    dc.drawImage(QPoint(x, y), colourView(tc));
    return true;
}

bool Flip2Canvas(const TTC& tc, QPainter& cnvs, int32_t x, int32_t y)
{
    return Flip2HDC(tc, cnvs, x, y);
}

bool Flip2Client(const TTC& tc, QPainter& dc, int32_t cw, int32_t ch, int32_t x, int32_t y, bool Autosize)
{
    if (!transferable(tc)) return false;
    if (!Autosize) return Flip2HDC(tc, dc, x, y);
    // With Autosize, x and y are ignored: a client of the buffer's exact size gets an unscaled
    // draw at the origin, and any other size gets a stretch to cw x ch.
    if (cw == tc.m_dwWidth && ch == tc.m_dwHeight) return Flip2HDC(tc, dc, 0, 0);
    dc.drawImage(QRect(0, 0, cw, ch), colourView(tc));
    return true;
}

bool Flip2HWND(const TTC& tc, QPainter& dc, const QWidget& hw, int32_t x, int32_t y, bool Autosize)
{
    return Flip2Client(tc, dc, hw.width(), hw.height(), x, y, Autosize);
}

bool Flip2PAINTBOX(const TTC& tc, QPainter& dc, const QWidget& pb, int32_t x, int32_t y, bool Autosize)
{
    return Flip2Client(tc, dc, pb.width(), pb.height(), x, y, Autosize);
}

bool Flip2IMAGE(const TTC& tc, QImage& image, int32_t x, int32_t y, bool Autosize)
{
    if (!transferable(tc) || image.isNull()) return false;
    QPainter p(&image);
    return Flip2Client(tc, p, image.width(), image.height(), x, y, Autosize);
}

bool copy(TTC& tc, const QImage& img, int32_t x, int32_t y, uint32_t rop)
{
    if (!transferable(tc) || img.isNull()) return false;
    uint32_t (*op)(uint32_t d, uint32_t s) = nullptr;
    // Only these five operations are accepted; any other rop fails before any pixel is touched.
    switch (rop) {
    case SRCCOPY: op = [](uint32_t, uint32_t s) { return s; }; break;
    case SRCPAINT: op = [](uint32_t d, uint32_t s) { return d | s; }; break;
    case SRCAND: op = [](uint32_t d, uint32_t s) { return d & s; }; break;
    case SRCINVERT: op = [](uint32_t d, uint32_t s) { return d ^ s; }; break;
    case NOTSRCCOPY: op = [](uint32_t, uint32_t s) { return ~s; }; break;
    default: return false;
    }
    sRect r{};
    r.x0 = x;
    r.y0 = y;
    // The far edges are computed in 64 bits and capped, so x = 2147483000 with a 1000-wide image
    // gives 2147483647 instead of wrapping.
    r.x1 = static_cast<int32_t>(std::min<int64_t>(int64_t(x) + img.width(), INT32_MAX));
    r.y1 = static_cast<int32_t>(std::min<int64_t>(int64_t(y) + img.height(), INT32_MAX));
    // The loops use r after clipping and map back into img by subtracting x and y; a false result
    // ends the copy with nothing written.
    if (!tc.clipping(r)) return false;
    // Converting to RGB32 gives every source pixel a 32-bit layout, whatever format img has.
    const QImage src = img.convertToFormat(QImage::Format_RGB32);
    for (int32_t ty = r.y0; ty < r.y1; ++ty) {
        const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(ty - y)) + (r.x0 - x);
        psBGRA d = tc.seekBGRA(r.x0, ty);
        // Only the low 24 colour bits take the result; the alpha byte is kept, so NOTSRCCOPY
        // inverts the colour but not the alpha.
        for (int32_t i = 0; i < r.x1 - r.x0; ++i)
            d[i].all = (d[i].all & 0xFF000000u) | (op(d[i].all, s[i]) & 0x00FFFFFFu);
    }
    return true;
}

bool copy(TTC& tc, const QImage& img, TPoint pos, uint32_t rop)
{
    return copy(tc, img, pos.x, pos.y, rop);
}

bool drawFrame(TTC& tc, const sRect& r, uint32_t col)
{
    return paintOnDC(tc, [&](QPainter& p) {
        const int64_t w = int64_t(r.x1) - r.x0, h = int64_t(r.y1) - r.y0;
        // An empty or inverted rectangle draws nothing but still returns true.
        if (w <= 0 || h <= 0) return;
        const QColor c = platformColor(col);
        const QRect outer(r.x0, r.y0, int(std::min<int64_t>(w, INT32_MAX)), int(std::min<int64_t>(h, INT32_MAX)));
        // The four one-pixel strips lie inside the rectangle, because QRect's bottom and right are
        // y0 + h - 1 and x0 + w - 1.
        p.fillRect(QRect(outer.left(), outer.top(), outer.width(), 1), c);
        p.fillRect(QRect(outer.left(), outer.bottom(), outer.width(), 1), c);
        p.fillRect(QRect(outer.left(), outer.top(), 1, outer.height()), c);
        p.fillRect(QRect(outer.right(), outer.top(), 1, outer.height()), c);
    });
}

bool drawFrame(TTC& tc, const sBox& box, uint32_t col)
{
    sRect r{};
    r.x0 = box.x;
    r.y0 = box.y;
    // Clamping keeps box.x + box.w within int32, so the right edge cannot wrap to a negative
    // value.
    r.x1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t(box.x) + box.w, INT32_MIN, INT32_MAX));
    r.y1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t(box.y) + box.h, INT32_MIN, INT32_MAX));
    return drawFrame(tc, r, col);
}

bool fillTriangle(TTC& tc, const TPoint pos[3], uint32_t color)
{
    if (!pos) return false;
    return paintOnDC(tc, [&](QPainter& p) {
        const QColor c = platformColor(color);
        p.setPen(QPen(c, 0));
        p.setBrush(c);
        const QPoint pts[3] = {QPoint(pos[0].x, pos[0].y), QPoint(pos[1].x, pos[1].y), QPoint(pos[2].x, pos[2].y)};
        p.drawPolygon(pts, 3);
    });
}

bool drawText(TTC& tc, const QFont& font, const sBox& box, const QString& str, uint32_t frmt, uint32_t textColor)
{
    if (frmt == 0) frmt = DT_DEFAULT_FORMAT;
    return paintOnDC(tc, [&](QPainter& p) {
        p.setFont(font);
        p.setPen(platformColor(textColor));
        p.setBackgroundMode(Qt::TransparentMode);
        const QRect rect(box.x, box.y, box.w, box.h);
        // Unless DT_NOCLIP is set, text outside the box is clipped away.
        if (!(frmt & DT_NOCLIP)) p.setClipRect(rect);
        p.drawText(rect, drawTextFormat::qtFlags(frmt), drawTextFormat::shownText(str, frmt, font, rect.width()));
    });
}

int32_t bltDIB(const TMTC& tc, QPainter& dc, int32_t x, int32_t y)
{
    const QImage view = colourView(tc);
    if (view.isNull()) return 0;
    dc.drawImage(QPoint(x, y), view);
    // Returns the buffer height as the number of rows drawn, or 0 when tc has no pixels to show.
    return tc.m_dwHeight;
}

}  // namespace ttcPainter
