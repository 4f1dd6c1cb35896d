#include "platform/qt/memory_graphic_device.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include "platform/qt/draw_text_format.h"
#include "platform/qt/ttc_painter.h"

namespace memoryGraphicDevice {

using namespace Appearance;

namespace {

// The block (sx, sy, w, h) clipped to the surface; false when nothing is left.
bool clipSource(const TMemoryGraphic& g, int32_t& dx, int32_t& dy, int32_t& w, int32_t& h, int32_t& sx, int32_t& sy)
{
    int32_t cx, cy, cw, ch;
    if (!g.CalcDrawRect(cx, cy, cw, ch, sx, sy, w, h)) return false;
    dx += cx - sx;
    dy += cy - sy;
    sx = cx;
    sy = cy;
    w = cw;
    h = ch;
    return true;
}

// A copy of the block with every alpha byte set: Qt takes the alpha bytes of
// an RGB32 source as they are, so the pixels cannot be shown in place.
// Written into img, which is made anew only when its size differs.
void colourBlockInto(QImage& img, const TMemoryGraphic& g, int32_t sx, int32_t sy, int32_t w, int32_t h)
{
    if (img.width() != w || img.height() != h || img.format() != QImage::Format_RGB32)
        img = QImage(w, h, QImage::Format_RGB32);
    if (img.isNull()) return;
    for (int32_t y = 0; y < h; ++y) {
        const TColor32* s = g.Seek(sx, sy + y);
        auto* d = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int32_t x = 0; x < w; ++x) d[x] = s[x] | 0xFF000000u;
    }
}

QImage colourBlock(const TMemoryGraphic& g, int32_t sx, int32_t sy, int32_t w, int32_t h)
{
    QImage img;
    colourBlockInto(img, g, sx, sy, w, h);
    return img;
}

// The painter's image when it paints on one of the surface's byte layout with
// no more than a whole-pixel shift; the shift goes to (ox, oy).
QImage* imageTarget(QPainter& dc, int32_t& ox, int32_t& oy)
{
    if (!dc.device() || dc.device()->devType() != QInternal::Image) return nullptr;
    auto* img = static_cast<QImage*>(dc.device());
    if (img->format() != QImage::Format_ARGB32 && img->format() != QImage::Format_RGB32) return nullptr;
    const QTransform t = dc.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != int32_t(t.dx()) || t.dy() != int32_t(t.dy())) return nullptr;
    ox = int32_t(t.dx());
    oy = int32_t(t.dy());
    return img;
}

}  // namespace

QImage imageOf(const TMemoryGraphic& g)
{
    if (!g.GetPrepared()) return QImage();
    return QImage(reinterpret_cast<const uchar*>(g.FImage), g.FWidth, g.FHeight, qsizetype(g.FWidth) * 4,
                  QImage::Format_ARGB32);
}

bool Draw(const TMemoryGraphic& g, QPainter& dc, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy)
{
    if (!dc.isActive() || !clipSource(g, dx, dy, w, h, sx, sy)) return false;
    // Kept between calls: a list or picker redraws its whole surface on every
    // step of a scroll or drag, and a fresh image costs its pages each time.
    thread_local QImage block;
    colourBlockInto(block, g, sx, sy, w, h);
    if (block.isNull()) return false;
    const QPainter::CompositionMode mode = dc.compositionMode();
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.drawImage(QPoint(dx, dy), block);
    dc.setCompositionMode(mode);
    return true;
}

bool Draw(const TMemoryGraphic& g, QPainter& dc, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy,
          TBlendProc blendRGB, TBlendProc blendA)
{
    if (!dc.isActive() || !g.GetPrepared()) return false;
    int32_t ox = 0, oy = 0;
    if (QImage* target = imageTarget(dc, ox, oy)) {
        // A back buffer: what it shows can be read, so blend exactly.
        auto* bits = reinterpret_cast<TColor32*>(target->bits());
        if (target->bytesPerLine() != qsizetype(target->width()) * 4) return false;
        return TMemoryGraphic::BlendBuffer(bits, target->width(), target->height(), dx + ox, dy + oy, w, h, g.FImage,
                                           g.FWidth, g.FHeight, sx, sy, blendRGB, blendA);
    }
    // A widget: compose over what the paint event has painted so far.
    if (!clipSource(g, dx, dy, w, h, sx, sy)) return false;
    const QPainter::CompositionMode mode = dc.compositionMode();
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    dc.drawImage(QPoint(dx, dy), imageOf(g), QRect(sx, sy, w, h));
    dc.setCompositionMode(mode);
    return true;
}

bool DrawText(TMemoryGraphic& g, const QString& str, TRectL& rect, const QFont& font, TColor32 color, uint32_t format)
{
    using namespace ttcPainter;
    if (!g.FImage) return false;
    const QRect box(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    const int flags = drawTextFormat::qtFlags(format);
    if (format & DT_CALCRECT) {
        const QString text = drawTextFormat::shownText(str, format, font, box.width());
        // One line measures its own width; wrapped text keeps the box's width.
        const QRect measured = QFontMetrics(font).boundingRect(
            (format & DT_SINGLELINE) || !(format & DT_WORDBREAK) ? QRect(box.left(), box.top(), 0, 0)
                                                                 : QRect(box.left(), box.top(), box.width(), 0),
            flags & ~(Qt::AlignRight | Qt::AlignHCenter | Qt::AlignVCenter | Qt::AlignBottom), text);
        rect.right = rect.left + measured.width();
        rect.bottom = rect.top + measured.height();
        return measured.height() > 0;
    }
    // Text is drawn on an opaque copy, as the platform's text output mixes
    // colour only; its colour bytes come back, then the rectangle is made
    // opaque. Clipped text changes its box alone: only the box is copied.
    QRect area(0, 0, g.FWidth, g.FHeight);
    if (!(format & DT_NOCLIP)) area &= box;
    if (area.isEmpty()) return !str.isEmpty();
    QImage work = colourBlock(g, area.x(), area.y(), area.width(), area.height());
    if (work.isNull()) return false;
    {
        QPainter p(&work);
        p.translate(-area.x(), -area.y());
        p.setFont(font);
        p.setPen(QColor(red32(color), green32(color), blue32(color)));
        p.setBackgroundMode(Qt::TransparentMode);
        if (!(format & DT_NOCLIP)) p.setClipRect(box);
        p.drawText(box, flags, drawTextFormat::shownText(str, format, font, box.width()));
    }
    const QRect opaque = box & QRect(0, 0, g.FWidth, g.FHeight);
    for (int32_t y = area.top(); y <= area.bottom(); ++y) {
        const auto* s = reinterpret_cast<const uint32_t*>(work.constScanLine(y - area.y()));
        TColor32* d = g.Seek(area.x(), y);
        for (int32_t x = 0; x < area.width(); ++x) d[x] = (d[x] & 0xFF000000u) | (s[x] & 0x00FFFFFFu);
        if (y < opaque.top() || y > opaque.bottom()) continue;
        TColor32* o = g.Seek(opaque.left(), y);
        for (int32_t x = 0; x < opaque.width(); ++x) o[x] |= 0xFF000000u;
    }
    return !str.isEmpty();
}

}  // namespace memoryGraphicDevice
