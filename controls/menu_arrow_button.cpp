/*
 * Two small widgets. TDropDownMenu paints an arrow glyph from the appearance manager over the
 * button face and keeps FGlyphState in step with hover and enabled state. A left press opens
 * PopupMenu right below the button through the replaceable ShowMenu. TPathLabel stores the path
 * and the modified flag apart from the label text and rebuilds the caption when either changes; at
 * paint time it shortens only the folder part.
 */
#include "controls/menu_arrow_button.h"

#include <algorithm>

#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "controls/appearance_manager.h"
#include "controls/hover.h"
#include "controls/system_colors.h"
#include "platform/qt/memory_graphic_device.h"

using namespace Appearance;

TDropDownMenu::TDropDownMenu(QWidget* parent) : QWidget(parent)
{
    setFixedSize(11, 11);
    // The default shows the menu modally with QMenu::exec, so the code after the ShowMenu call in
    // Popup runs once the menu has closed.
    ShowMenu = [](QMenu* m, const QPoint& p) { m->exec(p); };
}

void TDropDownMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The alpha bits are forced to full, so the face is opaque; without an appearance manager only
    // the face is drawn.
    p.fillRect(rect(), QColor::fromRgba(clBtnFace32 | 0xFF000000u));
    if (!AppearanceManager) return;
    const TMemoryGraphic& g = AppearanceManager->GetArrowImage(1, FGlyphState);
    memoryGraphicDevice::Draw(g, p, 0, 0, g.FWidth, g.FHeight, 0, 0, blendLinear, blendKeep);
}

void TDropDownMenu::enterEvent(QEnterEvent*)
{
    // When ModCtrls::hoverEnter answers false, the glyph keeps its state.
    if (!ModCtrls::hoverEnter(this)) return;
    FGlyphState = gsActive;
    update();
}

void TDropDownMenu::leaveEvent(QEvent*)
{
    if (!ModCtrls::hoverLeave(this)) return;
    FGlyphState = gsNone;
    update();
}

void TDropDownMenu::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    // The menu opens only for the left button, and only when controlAcceptsMouse allows it.
    if (event->button() == Qt::LeftButton && ModCtrls::controlAcceptsMouse(this)) Popup();
}

void TDropDownMenu::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Disabled wins. On re-enable the cursor position is checked, so a button already under
        // the mouse shows as active at once.
        FGlyphState = !isEnabled() ? gsDisabled : rect().contains(mapFromGlobal(QCursor::pos())) ? gsActive : gsNone;
        update();
    }
    QWidget::changeEvent(event);
}

void TDropDownMenu::Popup()
{
    if (!PopupMenu) return;
    // This is the bottom-left corner in screen coordinates, so the menu opens directly under the
    // button.
    const QPoint at = mapToGlobal(QPoint(0, height()));
    FDown = true;
    if (ShowMenu) ShowMenu(PopupMenu, at);
    // FDown is true only while ShowMenu runs. Afterwards the glyph returns to gsNone wherever the
    // cursor is.
    FDown = false;
    FGlyphState = gsNone;
    update();
}

TPathLabel::TPathLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void TPathLabel::SetPath(const QString& path)
{
    FPath = path;
    setText(Caption());
}

void TPathLabel::SetModified(bool value)
{
    // With the flag unchanged nothing happens. Otherwise SetPath re-applies the stored path, so
    // the caption gains or loses its "*".
    if (value == FModified) return;
    FModified = value;
    SetPath(FPath);
}

QString TPathLabel::elidePath(const QString& path, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(path) <= width) return path;
    const QString dots(QChar(0x2026));
    // The last separator of either kind counts, so paths with '/' and paths with '\\' are both
    // split before their file name.
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (sep < 0) return fm.elidedText(path, Qt::ElideMiddle, width);
    // The file name (with its separator and any "*") stays whole; the
    // folder part loses its middle.
    const QString name = path.mid(sep);
    // The folder gets whatever width the name leaves. For example, with a width of 200 and a name
    // 80 wide, the folder is elided to 120.
    const QString folder = fm.elidedText(path.left(sep), Qt::ElideMiddle, width - fm.horizontalAdvance(name));
    // If the folder collapses to nothing or to a bare ellipsis, the name alone is too wide: the
    // result is "…" plus the name, cut at its right end.
    if (folder.isEmpty() || folder == dots) return fm.elidedText(dots + name, Qt::ElideRight, width);
    return folder + name;
}

// text() keeps the full caption; the shortening is worked out again on each paint from the current
// width.
QString TPathLabel::ShownText() const { return elidePath(text(), fontMetrics(), contentsRect().width()); }

void TPathLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), int(alignment()), ShownText());
}
