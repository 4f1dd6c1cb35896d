#include "toolpalette/glyph_button.h"

#include <QIcon>
#include <QPixmap>

#include "controls/glyph_manager.h"
#include "platform/qt/memory_graphic_device.h"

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
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(memoryGraphicDevice::imageOf(zBGlyphManager->GetGlyphs(t, Appearance::gsNone))), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(memoryGraphicDevice::imageOf(zBGlyphManager->GetGlyphs(t, Appearance::gsActive))), QIcon::Active);
    icon.addPixmap(QPixmap::fromImage(memoryGraphicDevice::imageOf(zBGlyphManager->GetGlyphs(t, Appearance::gsDisabled))),
                   QIcon::Disabled);
    setIcon(icon);
}
