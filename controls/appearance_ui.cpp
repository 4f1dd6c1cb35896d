/*
 * Places pop-up rectangles on the monitor nearest a point and picks the interface font from the
 * installed families. monitorRect finds the screen, monitorOffset measures how far a rectangle
 * sticks out of it, fitRectToMonitor applies that shift, and placePopupRect builds on it to step
 * clear of an anchor. Font choice runs pickUIFont over fontExists, which queries the font database
 * per charset, and chooseUIFont applies the result unless setUIFontChoice has cleared the shared
 * g_fontChoice flag.
 */
#include "controls/appearance_ui.h"

#include <algorithm>
#include <limits>

#include <QCursor>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace Appearance {

namespace {

// Right and bottom are exclusive, so zero width or height counts as empty.
bool isEmptyRect(const TRectL& r) { return r.right <= r.left || r.bottom <= r.top; }

// The whole area of the monitor nearest p; false without any screen.
bool monitorRect(TPoint p, TRectL& mon)
{
    const QPoint qp(p.x, p.y);
    QScreen* best = QGuiApplication::screenAt(qp);
    if (!best) {
        // No screen holds the point: each screen is scored by its squared distance, zero on an
        // axis whose span holds the point, in 64 bits so the squares of large coordinates do not
        // overflow.
        int64_t bestDist = std::numeric_limits<int64_t>::max();
        for (QScreen* s : QGuiApplication::screens()) {
            const QRect g = s->geometry();
            const int64_t dx = std::max({int64_t(g.left()) - p.x, int64_t(0), int64_t(p.x) - g.right()});
            const int64_t dy = std::max({int64_t(g.top()) - p.y, int64_t(0), int64_t(p.y) - g.bottom()});
            if (dx * dx + dy * dy < bestDist) {
                bestDist = dx * dx + dy * dy;
                best = s;
            }
        }
    }
    if (!best) return false;
    const QRect g = best->geometry();
    // Right and bottom are built as left plus width, exclusive like TRectL, whereas QRect::right()
    // is inclusive.
    mon = TRectL{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return true;
}

void offsetRect(TRectL& r, int32_t dx, int32_t dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

bool intersects(const TRectL& a, const TRectL& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

bool monitorOffset(TPoint& offset, const TRectL& r, TPoint p)
{
    offset = TPoint{0, 0};
    TRectL mon;
    if (!monitorRect(p, mon)) return true;
    // Left is tested before right, so a rectangle wider than the monitor aligns its left edge:
    // with a monitor of 0..1920 and r of -10..2000, offset.x is 10.
    if (mon.left > r.left)
        offset.x = mon.left - r.left;
    else if (mon.right < r.right)
        offset.x = mon.right - r.right;
    if (mon.top > r.top)
        offset.y = mon.top - r.top;
    else if (mon.bottom < r.bottom)
        offset.y = mon.bottom - r.bottom;
    // Also true when no screen exists at all, with a zero offset.
    return offset.x == 0 && offset.y == 0;
}

bool fitRectToMonitor(TRectL& r, TPoint p)
{
    if (isEmptyRect(r)) return false;
    TPoint off;
    // A rectangle that already fits is left where it is.
    if (!monitorOffset(off, r, p)) offsetRect(r, off.x, off.y);
    return true;
}

bool placePopupRect(TRectL& r, TPoint p, const TRectL& anchor)
{
    if (!fitRectToMonitor(r, p)) return false;
    if (!intersects(r, anchor)) return true;
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // Each try keeps the fitted size and the other axis; with anchor.bottom 300 and h 50 the try
    // below spans 300..350.
    const TRectL tries[4] = {
        {r.left, anchor.bottom, r.left + w, anchor.bottom + h},   // below
        {r.left, anchor.top - h, r.left + w, anchor.top},         // above
        {anchor.right, r.top, anchor.right + w, r.top + h},       // right
        {anchor.left - w, r.top, anchor.left, r.top + h},         // left
    };
    for (const TRectL& t : tries) {
        r = t;
        TPoint off;
        // A try counts only when it fits unmoved; when none does, r is left at the last try, left
        // of the anchor.
        if (monitorOffset(off, r, p)) return true;
    }
    return false;
}

void cursorPosInControl(const QWidget* control, TPoint& p)
{
    const QPoint pos = QCursor::pos();
    // Only a child widget gets coordinates relative to itself; a top-level control gets screen
    // coordinates.
    if (control && control->parentWidget()) {
        const QPoint local = control->mapFromGlobal(pos);
        p = TPoint{local.x(), local.y()};
    } else {
        p = TPoint{pos.x(), pos.y()};
    }
}

void windowFrameSize(const QWidget* control, TPoint& p)
{
    if (!control) return;
    const QWidget* win = control->window();
    const QRect frame = win->frameGeometry(), client = win->geometry();
    // A frame of 808x630 around a client of 800x600 gives 8, 30.
    p = TPoint{frame.width() - client.width(), frame.height() - client.height()};
}

const QStringList& uiFontFallbacks()
{
    static const QStringList list = {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"),
                                     QStringLiteral("IPAPGothic"),       QStringLiteral("VL PGothic"),
                                     QStringLiteral("DejaVu Sans"),      QStringLiteral("Liberation Sans")};
    return list;
}

bool fontExists(const QString& name, uint8_t charset)
{
    // DEFAULT_CHARSET and any other number fall back to every writing system.
    const QFontDatabase::WritingSystem ws = charset == SHIFTJIS_CHARSET ? QFontDatabase::Japanese
                                            : charset == ANSI_CHARSET   ? QFontDatabase::Latin
                                                                        : QFontDatabase::Any;
    const QStringList families = QFontDatabase::families(ws);
    return std::any_of(families.begin(), families.end(),
                       [&](const QString& f) { return f.compare(name, Qt::CaseInsensitive) == 0; });
}

namespace {
// Read by chooseUIFont; true until setUIFontChoice turns it off.
bool g_fontChoice = true;
}  // namespace

void setUIFontChoice(bool on) { g_fontChoice = on; }

bool pickUIFont(const std::function<bool(const QString&)>& installed, QStringList& families, int& pixelSize)
{
    struct Choice {
        const char16_t* name;
        int height;
    };
    static const Choice table[5] = {{u"Tahoma", -11},
                                    {u"Microsoft Sans Serif", -11},
                                    {u"MS UI Gothic", -12},
                                    {u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", -12},  // MS P Gothic
                                    {u"Arial", -11}};
    families.clear();
    // Heights are stored negative, so this preset, used when no table family is installed, is 11.
    pixelSize = -table[0].height;
    for (const Choice& c : table) {
        const QString name = QString::fromUtf16(c.name);
        if (!installed(name)) continue;
        families << name;
        // Only the first installed row counts; if MS UI Gothic is the first one installed, the
        // size is 12.
        pixelSize = -c.height;
        break;
    }
    // The rest stand in for a missing table family, and after a present one
    // for the glyphs it lacks.
    for (const QString& f : uiFontFallbacks())
        if (installed(f)) families << f;
    // With no table family installed but Noto Sans CJK JP and DejaVu Sans present, families is
    // those two at size 11.
    return !families.isEmpty();
}

bool chooseUIFont(QFont& font, uint8_t charset)
{
    // Off, or with nothing installed, the caller's font keeps its family and size.
    if (!g_fontChoice) return false;
    QStringList families;
    int pixelSize = 0;
    if (!pickUIFont([charset](const QString& name) { return fontExists(name, charset); }, families, pixelSize))
        return false;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    return true;
}

}  // namespace Appearance
