/*
 * Builds the program's mouse cursors by drawing vector glyphs at run time, so they need no bitmap
 * resources. Each table row gives an index, a glyph, an optional badge, a rotation and a hot spot
 * on a 32-pixel grid. loadCursors fixes the drawing ratio and clears the cached table cursors.
 * screenCursor then draws each one the first time it is asked for, and keeps it in a shared map by
 * index. A cursor file can fill the kUserCursor slot of the same map. toolCursor turns a tool kind
 * into an index through a replaceable source function.
 */
#include "docwindow/cursors.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/cursor_file.h"

namespace zBCursor {

using G = EGlyph;
using B = EBadge;

// Each row gives the index, name, glyph, badge, angle in degrees, and hot spot x and y on the
// 32-pixel grid. Indices are looked up by value and need not be contiguous (38 has no row).
const std::array<SCursorRow, 48> cursorTable = {{
    {5, "CR_SELECT", G::select, B::none, 0, 15, 15},
    {6, "CR_SELECTPLUS", G::select, B::plus, 0, 15, 15},
    {7, "CR_SELECTMINUS", G::select, B::minus, 0, 15, 15},
    {8, "CR_SELECTAND", G::select, B::and_, 0, 15, 15},
    {9, "CR_DRAG", G::drag, B::none, 0, 1, 1},
    {10, "CR_COPY", G::copy, B::plus, 0, 1, 1},
    {11, "CR_DELETE", G::erase, B::none, 0, 1, 1},
    {12, "CR_PENCIL", G::pencil, B::none, 0, 2, 29},
    {13, "CR_ERASER", G::eraser, B::none, 0, 4, 27},
    {14, "CR_BRUSH", G::brush, B::none, 0, 2, 29},
    {15, "CR_AIRBRUSH", G::airbrush, B::none, 0, 2, 29},
    {16, "CR_BLUR", G::blur, B::none, 0, 15, 28},
    {17, "CR_FINGERTIP", G::fingertip, B::none, 0, 4, 27},
    {18, "CR_SPREAD", G::spread, B::none, 0, 4, 27},
    {19, "CR_BURN", G::burn, B::none, 0, 15, 15},
    {20, "CR_DODGE", G::dodge, B::none, 0, 15, 15},
    {21, "CR_BUCKET", G::bucket, B::none, 0, 27, 24},
    {22, "CR_MAGICWAND", G::magicwand, B::none, 0, 4, 4},
    {23, "CR_MAGICWANDPLUS", G::magicwand, B::plus, 0, 4, 4},
    {24, "CR_MAGICWANDMINUS", G::magicwand, B::minus, 0, 4, 4},
    {25, "CR_MAGICWANDAND", G::magicwand, B::and_, 0, 4, 4},
    {26, "CR_MOVE", G::move, B::none, 0, 15, 15},
    {27, "CR_TEXT", G::text, B::none, 0, 15, 15},
    {28, "CR_SPUIT", G::spuit, B::none, 0, 2, 29},
    {29, "CR_SPUITPLUS", G::spuit, B::plus, 0, 2, 29},
    {30, "CR_SPUITMINUS", G::spuit, B::minus, 0, 2, 29},
    {31, "CR_GRABBER", G::grabber, B::none, 0, 15, 15},
    {32, "CR_ZOOMIN", G::zoomin, B::none, 0, 12, 12},
    {33, "CR_ZOOMOUT", G::zoomout, B::none, 0, 12, 12},
    {34, "CR_DETAIL", G::detail, B::none, 0, 15, 15},
    {35, "CR_DETAILPLUS", G::detail, B::plus, 0, 15, 15},
    {36, "CR_DETAILMINUS", G::detail, B::minus, 0, 15, 15},
    {37, "CR_DETAILAND", G::detail, B::and_, 0, 15, 15},
    {39, "CR_TRANSFORMRECT", G::transformRect, B::none, 0, 15, 15},
    {40, "CR_TRANSFORMSCALE0", G::transformScale, B::none, 0, 15, 15},
    {41, "CR_TRANSFORMSCALE45", G::transformScale, B::none, 45, 15, 15},
    {42, "CR_TRANSFORMSCALE90", G::transformScale, B::none, 90, 15, 15},
    {43, "CR_TRANSFORMSCALE135", G::transformScale, B::none, 135, 15, 15},
    {44, "CR_TRANSFORMROT0", G::transformRot, B::none, 0, 15, 15},
    {45, "CR_TRANSFORMROT45", G::transformRot, B::none, 45, 15, 15},
    {46, "CR_TRANSFORMROT90", G::transformRot, B::none, 90, 15, 15},
    {47, "CR_TRANSFORMROT135", G::transformRot, B::none, 135, 15, 15},
    {48, "CR_TRANSFORMROT180", G::transformRot, B::none, 180, 15, 15},
    {49, "CR_TRANSFORMROT225", G::transformRot, B::none, 225, 15, 15},
    {50, "CR_TRANSFORMROT270", G::transformRot, B::none, 270, 15, 15},
    {51, "CR_TRANSFORMROT315", G::transformRot, B::none, 315, 15, 15},
    {52, "CR_TRANSFORMANCHOR", G::transformAnchor, B::none, 0, 15, 15},
    {53, "CR_TRANSFORMCTRL", G::transformCtrl, B::none, 0, 15, 15},
}};

namespace {

// The logical side of every drawn cursor, in pixels.
constexpr int kSize = 32;

std::map<int, QCursor>& screenList()
{
    // Holds both the drawn table cursors and the cursor loaded from a file, keyed by index.
    static std::map<int, QCursor> list;
    return list;
}

TCursorSource& source()
{
    static TCursorSource s;
    return s;
}

// A white halo under a black line: visible on any picture.
void ink(QPainter& p, const QPainterPath& path, bool fill = false)
{
    p.setBrush(Qt::NoBrush);
    // The order is a 3-wide white stroke, then the optional white fill over its inner half, then
    // the 1-wide black line on top.
    p.strokePath(path, QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (fill) p.fillPath(path, Qt::white);
    p.strokePath(path, QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

QPainterPath polygon(std::initializer_list<QPointF> pts)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(pts));
    path.closeSubpath();
    return path;
}

QPainterPath crosshair(QPointF c, double arm, double gap)
{
    // Four arms run from gap to arm around the centre, leaving the middle open. With a gap of 0
    // they form a full cross. For example, crosshair(c, 9, 2) draws four arms 7 pixels long.
    QPainterPath path;
    path.moveTo(c.x() - arm, c.y());
    path.lineTo(c.x() - gap, c.y());
    path.moveTo(c.x() + gap, c.y());
    path.lineTo(c.x() + arm, c.y());
    path.moveTo(c.x(), c.y() - arm);
    path.lineTo(c.x(), c.y() - gap);
    path.moveTo(c.x(), c.y() + gap);
    path.lineTo(c.x(), c.y() + arm);
    return path;
}

// A round head on a handle: the burn and dodge tools, the magnifier.
void headOnHandle(QPainter& p, QPointF c, double radius, QPointF from, QPointF to, bool filled)
{
    QPainterPath handle;
    handle.moveTo(from);
    handle.lineTo(to);
    // The handle is inked first, so the head's halo covers the end that meets it.
    ink(p, handle);
    QPainterPath head;
    head.addEllipse(c, radius, radius);
    ink(p, head, filled);
}

QPainterPath arrowPointer()
{
    // The tip is at (1, 1), matching the hot spot of the drag, copy and delete rows.
    return polygon({{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10, 19}, {7, 12}, {12, 12}});
}

// A tool held slanted with its working end at the lower left.
QPainterPath slantedTool(double w, double len)
{
    QPainterPath body = polygon({{0, -w / 2}, {len, -w / 2}, {len, w / 2}, {0, w / 2}});
    // The rectangle is laid along x from the origin, then turned 45 degrees counter-clockwise on
    // screen about (3, 28). It therefore rises toward the upper right from near the grid's
    // lower-left corner.
    return QTransform().translate(3, 28).rotate(-45).map(body);
}

void drawGlyph(QPainter& p, const SCursorRow& r)
{
    // Offsetting by half a pixel centres 1-wide lines on the hot spot's pixel, since drawing is
    // done without antialiasing.
    const QPointF c(r.hotX + 0.5, r.hotY + 0.5);
    switch (r.glyph) {
    case G::select: ink(p, crosshair(c, 9, 2)); break;
    case G::detail: ink(p, crosshair(c, 5, 1)); break;
    case G::drag:
    case G::copy: {
        ink(p, arrowPointer(), true);
        QPainterPath box;
        box.addRect(13.5, 17.5, 8, 6);
        ink(p, box);
        break;
    }
    case G::erase: {
        ink(p, arrowPointer(), true);
        QPainterPath x;
        x.moveTo(14, 16);
        x.lineTo(21, 23);
        x.moveTo(21, 16);
        x.lineTo(14, 23);
        ink(p, x);
        break;
    }
    case G::pencil: {
        QPainterPath tip = polygon({{2.5, 29.5}, {4, 24}, {8, 28}});
        // The slanted body and the tip are united into one outline, so the halo does not cut
        // across their joint.
        ink(p, QTransform().translate(0, 0).map(slantedTool(6, 22)).united(tip), true);
        break;
    }
    case G::eraser: ink(p, slantedTool(9, 14), true); break;
    case G::brush: {
        QPainterPath tuft = polygon({{2.5, 29.5}, {3, 22}, {7, 22}, {10, 25}});
        QPainterPath handle = QTransform().translate(6, 23).rotate(-45).map(polygon({{0, -2}, {20, -2}, {20, 2}, {0, 2}}));
        ink(p, handle.united(tuft), true);
        break;
    }
    case G::airbrush: {
        ink(p, slantedTool(7, 18), true);
        QPainterPath dots;
        for (QPointF d : {QPointF(3, 24), QPointF(6, 29), QPointF(2, 28)}) dots.addEllipse(d, 0.8, 0.8);
        ink(p, dots);
        break;
    }
    case G::blur: ink(p, polygon({{15.5, 4}, {22, 18}, {15.5, 28}, {9, 18}}), true); break;
    case G::fingertip:
    case G::spread: {
        QPainterPath f;
        f.addRoundedRect(-3, -4, 22, 8, 4, 4);
        ink(p, QTransform().translate(5, 26).rotate(-45).map(f), true);
        if (r.glyph == G::spread) {
            QPainterPath s;
            s.moveTo(12, 29);
            s.lineTo(26, 29);
            ink(p, s);
        }
        break;
    }
    case G::burn:
    case G::dodge: headOnHandle(p, c, 6, c + QPointF(4, 4), c + QPointF(12, 12), r.glyph == G::dodge); break;
    case G::bucket: {
        ink(p, polygon({{8, 10}, {20, 6}, {26, 18}, {14, 24}}), true);
        QPainterPath drip;
        drip.moveTo(26, 18);
        drip.lineTo(27.5, 24.5);
        ink(p, drip);
        break;
    }
    case G::magicwand: {
        QPainterPath wand;
        wand.moveTo(8, 8);
        wand.lineTo(24, 24);
        ink(p, wand);
        ink(p, crosshair(c, 4, 0));
        break;
    }
    case G::move: {
        QPainterPath m = crosshair(c, 12, 0);
        for (int a = 0; a < 360; a += 90)
            m.addPath(QTransform().translate(c.x(), c.y()).rotate(a).map(polygon({{12, 0}, {8, -3}, {8, 3}})));
        ink(p, m);
        break;
    }
    case G::text: {
        QPainterPath t;
        t.moveTo(c.x() - 4, c.y() - 9);
        t.lineTo(c.x() + 4, c.y() - 9);
        t.moveTo(c.x(), c.y() - 9);
        t.lineTo(c.x(), c.y() + 9);
        t.moveTo(c.x() - 4, c.y() + 9);
        t.lineTo(c.x() + 4, c.y() + 9);
        ink(p, t);
        break;
    }
    case G::spuit: {
        QPainterPath tube = QTransform().translate(3, 28).rotate(-45).map(polygon({{0, -1.5}, {14, -3}, {14, 3}, {0, 1.5}}));
        QPainterPath bulb;
        bulb.addEllipse(QPointF(22, 9), 4, 4);
        ink(p, tube.united(bulb), true);
        break;
    }
    case G::grabber: {
        QPainterPath h;
        h.addRoundedRect(c.x() - 7, c.y() - 3, 14, 12, 4, 4);
        for (int i = 0; i < 4; ++i) h.addRoundedRect(c.x() - 7 + i * 3.7, c.y() - 10, 3, 9, 1.5, 1.5);
        // Simplifying merges the palm and the four fingers into one outline before inking.
        ink(p, h.simplified(), true);
        break;
    }
    case G::zoomin:
    case G::zoomout: {
        headOnHandle(p, c, 8, c + QPointF(6, 6), QPointF(29, 29), true);
        QPainterPath sign;
        sign.moveTo(c.x() - 4, c.y());
        sign.lineTo(c.x() + 4, c.y());
        if (r.glyph == G::zoomin) {
            sign.moveTo(c.x(), c.y() - 4);
            sign.lineTo(c.x(), c.y() + 4);
        }
        // The sign is drawn in black only, without a halo, because it sits inside the magnifier's
        // white-filled head.
        p.strokePath(sign, QPen(Qt::black, 1.5));
        break;
    }
    case G::transformRect: {
        QPainterPath box;
        box.addRect(c.x() - 6, c.y() - 6, 12, 12);
        ink(p, box.united(crosshair(c, 10, 7)));
        break;
    }
    case G::transformScale: {
        QPainterPath a;
        a.moveTo(-10, 0);
        a.lineTo(10, 0);
        a.addPath(polygon({{12, 0}, {7, -4}, {7, 4}}));
        a.addPath(polygon({{-12, 0}, {-7, -4}, {-7, 4}}));
        // The negative rotation turns counter-clockwise on screen, so the 45 row has arrows along
        // the rising diagonal.
        ink(p, QTransform().translate(c.x(), c.y()).rotate(-r.angle).map(a), true);
        break;
    }
    case G::transformRot: {
        QPainterPath a;
        a.arcMoveTo(-9, -9, 18, 18, 200);
        // The arc starts at 200 degrees and sweeps 140 degrees clockwise to 60 degrees. The
        // arrowhead's first point (4.5, -7.8) is that end: 9 × cos 60° and -9 × sin 60°.
        a.arcTo(-9, -9, 18, 18, 200, -140);
        a.addPath(polygon({{4.5, -7.8}, {9, -11}, {9, -4}}));
        ink(p, QTransform().translate(c.x(), c.y()).rotate(-r.angle).map(a));
        break;
    }
    case G::transformAnchor: {
        QPainterPath a;
        a.addEllipse(c, 5, 5);
        ink(p, a.united(crosshair(c, 9, 0)));
        break;
    }
    case G::transformCtrl: {
        QPainterPath a;
        a.addRect(c.x() - 3, c.y() - 3, 6, 6);
        ink(p, a, true);
        break;
    }
    }
}

void drawBadge(QPainter& p, EBadge b)
{
    if (b == B::none) return;
    QPainterPath s;
    // Badges sit at the lower right, clear of most hot spots.
    const QPointF o(25, 25);
    if (b == B::plus || b == B::minus) {
        s.moveTo(o.x() - 3, o.y());
        s.lineTo(o.x() + 3, o.y());
    }
    if (b == B::plus) {
        s.moveTo(o.x(), o.y() - 3);
        s.lineTo(o.x(), o.y() + 3);
    }
    if (b == B::and_) {
        s.moveTo(o.x() - 3, o.y() + 3);
        s.lineTo(o.x() - 3, o.y() - 1);
        // The and badge is an arch: two uprights joined by a half circle over the top.
        s.arcTo(o.x() - 3, o.y() - 4, 6, 6, 180, -180);
        s.lineTo(o.x() + 3, o.y() + 3);
    }
    ink(p, s);
}

QCursor drawCursor(const SCursorRow& r, int ratio)
{
    // Drawn at the screen's resolution: the shapes are vectors, so a ratio-2
    // screen gets smooth diagonals instead of doubled pixels.
    QImage img(kSize * ratio, kSize * ratio, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so only the glyph and badge are visible.
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.scale(ratio, ratio);
        drawGlyph(p, r);
        drawBadge(p, r.badge);
    }
    // Marking the ratio keeps the cursor 32 logical pixels wide. The hot spot is given in logical
    // pixels, so it needs no scaling. For example, ratio 2 gives a 64 by 64 image.
    img.setDevicePixelRatio(ratio);
    return QCursor(QPixmap::fromImage(img), r.hotX, r.hotY);
}

// The largest ratio among the screens, whole (cursors are not scaled by fractions).
int screenRatio()
{
    qreal most = 1;
    for (const QScreen* s : QGuiApplication::screens()) most = std::max(most, s->devicePixelRatio());
    // The small offset keeps ratios just above a whole number from rounding up. 1.005 gives 1,
    // 1.25 gives 2, 2.0 gives 2, and the result is limited to 1 through 4.
    return std::clamp(int(std::ceil(most - 0.01)), 1, 4);
}

}  // namespace

namespace {

// The ratio the table's cursors are drawn at; 0 before they are loaded.
int& loadedRatio()
{
    static int k = 0;
    return k;
}

const SCursorRow* tableRow(int index)
{
    // A linear search by the row's index field, not its position.
    for (const SCursorRow& r : cursorTable)
        if (r.index == index) return &r;
    return nullptr;
}

}  // namespace

void loadCursors(int ratio)
{
    // A given ratio is capped at 4, while zero or a negative ratio means the screens' largest.
    loadedRatio() = ratio > 0 ? std::min(ratio, 4) : screenRatio();
    // Each is drawn when first asked for: a session shows few of them.
    for (const SCursorRow& r : cursorTable) screenList().erase(r.index);
}

// Cached cursors, including a loaded file cursor, count even before loadCursors. Table indices
// count only after it.
bool hasScreenCursor(int index) { return screenList().count(index) != 0 || (loadedRatio() > 0 && tableRow(index)); }

QCursor screenCursor(int index)
{
    if (const auto it = screenList().find(index); it != screenList().end()) return it->second;
    const SCursorRow* r = loadedRatio() > 0 ? tableRow(index) : nullptr;
    // Before loadCursors, or for an index with no row, the answer is the arrow, and it is not
    // cached.
    if (!r) return QCursor(Qt::ArrowCursor);
    // Drawn once at the loaded ratio, then served from the map until loadCursors clears it.
    return screenList()[index] = drawCursor(*r, loadedRatio());
}

bool loadCursorFile(const std::string& path)
{
    // The old user cursor is removed first, so a failed load leaves the slot empty.
    screenList().erase(kUserCursor);
    QFile f(QString::fromStdString(path));
    // A cursor is small; anything larger is no cursor file.
    if (!f.open(QIODevice::ReadOnly) || f.size() > (1 << 20)) return false;
    QByteArray bytes = f.readAll();
    QBuffer buf(&bytes);
    QImageReader reader(&buf);
    const QSize sz = reader.size();
    // The size is checked from the header before decoding, and the image is checked again after
    // reading.
    if (!sz.isValid() || sz.width() > 256 || sz.height() > 256) return false;
    const QImage img = reader.read();
    if (img.isNull() || img.width() > 256 || img.height() > 256) return false;
    // The hot spot defaults to the image centre. A hot spot read from the file is kept below the
    // image's width and height.
    int hx = img.width() / 2, hy = img.height() / 2;
    if (int x = 0, y = 0; cursorFile::curHotSpot(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size()), x, y)) {
        hx = std::min(x, img.width() - 1);
        hy = std::min(y, img.height() - 1);
    }
    screenList()[kUserCursor] = QCursor(QPixmap::fromImage(img), hx, hy);
    return true;
}

void setCursorSource(TCursorSource s) { source() = std::move(s); }

QCursor toolCursor(TToolSubKind tsk)
{
    if (source()) return screenCursor(source()(tsk));
    // Without a source, the drawing-locus tool gets Qt's cross and every other tool the arrow.
    return QCursor(tsk == tskDrawLocus ? Qt::CrossCursor : Qt::ArrowCursor);
}

}  // namespace zBCursor
