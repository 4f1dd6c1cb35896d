#include "controls/menu_arrow_button.h"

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
    ShowMenu = [](QMenu* m, const QPoint& p) { m->exec(p); };
}

void TDropDownMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(clBtnFace32 | 0xFF000000u));
    if (!AppearanceManager) return;
    const TMemoryGraphic& g = AppearanceManager->GetArrowImage(1, FGlyphState);
    memoryGraphicDevice::Draw(g, p, 0, 0, g.FWidth, g.FHeight, 0, 0, blendLinear, blendKeep);
}

void TDropDownMenu::enterEvent(QEnterEvent*)
{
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
    if (event->button() == Qt::LeftButton && ModCtrls::controlAcceptsMouse(this)) Popup();
}

void TDropDownMenu::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        FGlyphState = !isEnabled() ? gsDisabled : rect().contains(mapFromGlobal(QCursor::pos())) ? gsActive : gsNone;
        update();
    }
    QWidget::changeEvent(event);
}

void TDropDownMenu::Popup()
{
    if (!PopupMenu) return;
    const QPoint at = mapToGlobal(QPoint(0, height()));
    FDown = true;
    if (ShowMenu) ShowMenu(PopupMenu, at);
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
    if (value == FModified) return;
    FModified = value;
    SetPath(FPath);
}

void TPathLabel::paintEvent(QPaintEvent*)
{
    // A long path loses its middle; the file name stays visible.
    QPainter p(this);
    const QRect r = contentsRect();
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width()));
}
