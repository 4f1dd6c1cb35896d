#include "toolpalette/glyph_button.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionToolButton>

#include <utility>

#include "controls/glyph_manager.h"

TzBGlyphButton::TzBGlyphButton(QWidget* parent) : QToolButton(parent)
{
    setCheckable(true);
    setAutoRaise(true);
    setIconSize(QSize(18, 18));
    setFocusPolicy(Qt::NoFocus);
}

void TzBGlyphButton::SetGlyphType(TzBGlyphType t)
{
    FType = t;
    if (!zBGlyphManager) return;
    // One picture per state at 24 pixels, and one at 48 when a screen of
    // ratio 2 is attached.
    const bool hiRes = qGuiApp && qGuiApp->devicePixelRatio() >= 1.5;
    QIcon icon;
    for (auto [state, mode] : {std::pair{Appearance::gsNone, QIcon::Normal}, std::pair{Appearance::gsActive, QIcon::Active},
                               std::pair{Appearance::gsDisabled, QIcon::Disabled}})
        for (qreal ratio : {1.0, 2.0})
            if (ratio == 1.0 || hiRes)
                icon.addPixmap(QPixmap::fromImage(zBGlyphManager->GlyphImage(t, state, ratio).copy()), mode);
    setIcon(icon);
}

void TzBGlyphButton::mousePressEvent(QMouseEvent* e)
{
    // A press on the arrow is first a press on the button: its group is
    // chosen (and its tool checked in the menu) before the menu opens.
    if (e->button() == Qt::LeftButton && menu() && popupMode() == QToolButton::MenuButtonPopup) {
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        const QRect arrow = style()->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButtonMenu, this);
        if (arrow.contains(e->position().toPoint())) Q_EMIT pressed();
    }
    QToolButton::mousePressEvent(e);
}
