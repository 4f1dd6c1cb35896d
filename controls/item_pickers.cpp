#include "controls/item_pickers.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "controls/device_pixels.h"
#include "controls/glyph_manager.h"
#include "controls/hover.h"
#include "controls/system_colors.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace Appearance;

namespace itemPickers {
std::function<void(QMenu&)> menuRunner;

QRect workRect(const QImage& work) { return QRect(QPoint(0, 0), work.deviceIndependentSize().toSize()); }

void drawGlyph(QImage& work, TzBGlyphType g, const TItemPicker& picker)
{
    if (!zBGlyphManager || work.isNull()) return;
    // The glyph lights up like a drawn icon: disabled, hovered or plain.
    const auto state = !picker.isEnabled() ? Appearance::gsDisabled
                       : picker.IconHot()  ? Appearance::gsActive
                                           : Appearance::gsNone;
    const QImage img = zBGlyphManager->GlyphImage(g, state, work.devicePixelRatio());
    const QSize room = workRect(work).size() - img.deviceIndependentSize().toSize();
    QPainter(&work).drawImage(room.width() / 2, room.height() / 2, img);
}

void drawName(QImage& work, const QFont& font, const QColor& colour, const QString& name)
{
    QPainter p(&work);
    p.setFont(font);
    p.setPen(colour);
    // A name too long for the room ends in an ellipsis rather than a cut.
    const QRect room = workRect(work).adjusted(4, 0, -4, 0);
    p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(font).elidedText(name, Qt::ElideRight, room.width()));
}
}

QColor ModCtrls::colorOf(TColor32 c, int alpha)
{
    QColor q = QColor::fromRgb(c & 0x00FFFFFFu);
    q.setAlpha(alpha);
    return q;
}

namespace {

QColor qc(TColor32 c) { return ModCtrls::colorOf(c); }
constexpr int kDropWidth = 11;

}  // namespace

TItemPicker::TItemPicker(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    resize(24, 24);
    layoutAreas();
}

TItemPicker::~TItemPicker() = default;

void TItemPicker::SetType(TItemPickerType t)
{
    FType = t;
    layoutAreas();
}

void TItemPicker::SetMargin(bool on)
{
    FMargin = on;
    layoutAreas();
}

void TItemPicker::layoutAreas()
{
    const int w = std::max(1, width()), h = std::max(1, height());
    const int m = FMargin ? 2 : 1;
    const QRect inner(m, m, std::max(0, w - 2 * m), std::max(0, h - 2 * m));
    switch (FType) {
    case ipIcon:
        FIconRect = inner;
        FDropRect = QRect();
        break;
    case ipDrop:
        FIconRect = inner.adjusted(0, 0, -kDropWidth, 0);
        FDropRect = inner;
        break;
    case ipIconDrop:
        FIconRect = inner.adjusted(0, 0, -kDropWidth, 0);
        FDropRect = QRect(inner.right() - kDropWidth + 1, inner.top(), kDropWidth, inner.height());
        break;
    }
    const int k = devicePixels::ratioOf(this);
    FWork = QImage(std::max(1, FIconRect.width()) * k, std::max(1, FIconRect.height()) * k, QImage::Format_ARGB32);
    FWork.setDevicePixelRatio(k);
    DrawWork();
    DrawImages();
}

TItemPickerPart TItemPicker::GetAreaType(int X, int Y) const
{
    const QPoint p(X, Y);
    if (FType != ipDrop && FIconRect.contains(p)) return ippIcon;
    if (FDropRect.contains(p)) return ippDrop;
    return rect().contains(p) ? ippInner : ippOuter;
}

void TItemPicker::SetDown(bool Value)
{
    // A call from code that changes nothing stays silent: owners answer
    // OnDown by applying their state again. A click on a button already down
    // tells its owner (see the press below).
    if (FUpdateDown || Value == FDown) return;
    FUpdateDown = true;
    const bool wasDown = FDown;
    FDown = Value && FGroupIndex != 0;  // only a grouped button stays down
    // The others of the group come up.
    if (FDown && !wasDown && parentWidget()) {
        for (QObject* o : parentWidget()->children()) {
            auto* b = qobject_cast<TItemPicker*>(o);
            if (b && b != this && b->FGroupIndex == FGroupIndex && b->FDown) {
                b->FDown = false;
                b->DrawWork();
                b->DrawImages();
            }
        }
    }
    if (FDown != wasDown) {
        DrawWork();
        DrawImages();
    }
    FUpdateDown = false;
    if (OnDown) OnDown(this);
}

void TItemPicker::SetGroupIndex(int v)
{
    if (v == FGroupIndex) return;
    FGroupIndex = v;
    // A button joins its new group released.
    if (v != 0) SetDown(false);
    DrawImages();
}

void TItemPicker::SetAllowAllUp(bool v)
{
    if (v == FAllowAllUp) return;
    FAllowAllUp = v;
    // The whole group follows: a group either may all be up or may not.
    if (FGroupIndex == 0 || !parentWidget()) return;
    for (QObject* o : parentWidget()->children())
        if (auto* b = qobject_cast<TItemPicker*>(o); b && b != this && b->FGroupIndex == FGroupIndex)
            b->FAllowAllUp = v;
}

void TItemPicker::SetReadOnly(bool v)
{
    FReadOnly = v;
    ModCtrls::setNoStdEvents(this, v);
}

bool TItemPicker::DropDown(int)
{
    if (FType == ipIcon) return false;
    return OnDropDown ? OnDropDown(this) : true;
}

void TItemPicker::DropDownClosed()
{
    FPopup = false;
    DrawWork();
    DrawImages();
}

void TItemPicker::DrawWork()
{
    if (FWork.isNull()) return;
    // A pressed or open picker sits on the window colour.
    FWork.fill(qc(FDown || FPopup ? clWindow32 : clBtnFace32));
    if (OnOwnerDraw) OnOwnerDraw(this, FWork);
}

void TItemPicker::DoChange()
{
    if (OnChange) OnChange(this);
}

void TItemPicker::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutAreas();
}

void TItemPicker::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        DrawWork();
        DrawImages();
    }
}

void TItemPicker::paintEvent(QPaintEvent*)
{
    const int k = devicePixels::ratioOf(this);
    if (int(FWork.devicePixelRatio()) != k) layoutAreas();
    // The picture is made in a surface, so that a tool icon's edge can
    // soften its cut corners over what lies under them.
    if (!devicePixels::resize(FImage, width(), height(), k)) return;
    // Painted in place: the image shares the surface's pixels.
    QImage image(reinterpret_cast<uchar*>(FImage.FImage), FImage.FWidth, FImage.FHeight, qsizetype(FImage.FWidth) * 4,
                 QImage::Format_ARGB32);
    image.setDevicePixelRatio(k);
    const bool hot = isEnabled() && (FHover == ippIcon || FHover == ippDrop);
    const bool pressed = FDown || FPopup;
    // A hovered tool icon's edge stays grey: only a pressed one lights it.
    const TColor32 edge = pressed || (hot && !FToolIcon) ? clHighlight32 : clGrayText32;
    {
        QPainter p(&image);
        QColor back = qc(clBtnFace32);
        if (pressed) back = qc(clWindow32);
        p.fillRect(rect(), back);
        if (!FToolIcon) devicePixels::outline(p, rect(), qc(edge));
        if (FMargin) devicePixels::outline(p, rect().adjusted(1, 1, -1, -1), qc(clWindow32));
        if (!FIconRect.isEmpty()) p.drawImage(FIconRect.topLeft(), FWork);
        if (!FDropRect.isEmpty()) {
            // The drop arrow at the right end of the drop area.
            const QColor arrow =
                !isEnabled() ? qc(clGrayText32) : FHover == ippDrop ? qc(clHighlight32) : qc(clWindowText32);
            const int cx = FDropRect.right() - kDropWidth / 2, cy = FDropRect.center().y();
            p.setPen(Qt::NoPen);
            p.setBrush(arrow);
            const QPoint tri[3] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
            p.drawPolygon(tri, 3);
        }
    }
    // A tool icon shows its edge only when hot or pressed.
    if (FToolIcon && (hot || pressed))
        FImage.DrawRoundRectangle(devicePixels::scaled(TRectL{0, 0, width(), height()}, k), k, edge, blendLinear,
                                  blendKeep);
    QPainter(this).drawImage(0, 0, image);
}

void TItemPicker::mousePressEvent(QMouseEvent* e)
{
    if (FReadOnly || !isEnabled() || e->button() != Qt::LeftButton) return;
    const TItemPickerPart part = GetAreaType(int(e->position().x()), int(e->position().y()));
    if (part == ippOuter) return;
    // A press anywhere on a grouped picker presses it first, so that a drop
    // part opened by the same press belongs to the button now down.
    if (FGroupIndex != 0) {
        if (!FDown)
            SetDown(true);
        else if (FAllowAllUp)
            SetDown(false);
        else if (OnDown)
            OnDown(this);  // pressed again: it stays down, and the owner hears of it
    }
    if (part == ippDrop) {
        FPopup = true;
        DrawWork();
        DrawImages();
        if (!DropDown(GetItemIndex())) DropDownClosed();
        return;
    }
    if (part == ippIcon) Click();
}

void TItemPicker::Click()
{
    if (OnClick) OnClick(this);
}

TColor32 TItemPicker::IconGlyphColor() const
{
    if (!isEnabled()) return clGrayText32;
    return IconHot() ? clHighlight32 : clWindowText32;
}

bool TItemPicker::IconHot() const
{
    if (!isEnabled() || FDown || FPopup) return false;
    return FHover == ippIcon || (FType == ipDrop && FHover == ippDrop);
}

void TItemPicker::setHover(TItemPickerPart part)
{
    if (part == FHover) return;
    FHover = part;
    // The icon may take the hover colour: drawn anew.
    DrawWork();
    DrawImages();
}

void TItemPicker::mouseMoveEvent(QMouseEvent* e)
{
    setHover(GetAreaType(int(e->position().x()), int(e->position().y())));
}

void TItemPicker::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    if (!ModCtrls::controlAcceptsMouse(this)) return;
    setHover(GetAreaType(int(e->position().x()), int(e->position().y())));
}

void TItemPicker::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    setHover(ippOuter);
}

void TItemPicker::runMenu(QMenu& menu)
{
    if (itemPickers::menuRunner)
        itemPickers::menuRunner(menu);
    else
        menu.exec(mapToGlobal(QPoint(0, height())));
}

// ---------------------------------------------------------------- drawing shape

TSubPaintDropDown::TSubPaintDropDown(QWidget* parent) : TItemPicker(parent)
{
    SetMargin(true);
    SetType(ipDrop);
    setToolTip(QString::fromUtf8(zbRes::loadStr(zbStr::S_TPO_SUBMODE_HINT)));
}

void TSubPaintDropDown::SetSubPaintMode(TSubPaintMode m)
{
    if (m > spmDrawPolygon || m == FSubPaintMode) return;
    FSubPaintMode = m;
    DrawWork();
    DrawImages();
    DoChange();
}

void TSubPaintDropDown::DrawWork()
{
    TItemPicker::DrawWork();
    itemPickers::drawGlyph(FWork, TzBGlyphType(int(zgDrawLocus) + int(FSubPaintMode)), *this);
}

bool TSubPaintDropDown::DropDown(int)
{
    QMenu menu(this);
    for (int m = spmDrawLocus; m <= spmDrawPolygon; ++m) {
        // Freehand, then the lines, then the closed shapes.
        if (m == spmDrawLine || m == spmDrawRectangle) menu.addSeparator();
        QAction* a = menu.addAction(QString::fromUtf8(zbRes::loadStr(zbStr::S_SPM_DRAW_LOCUS + m)));
        a->setCheckable(true);
        a->setChecked(m == FSubPaintMode);
        connect(a, &QAction::triggered, this, [this, m] { SetSubPaintMode(TSubPaintMode(m)); });
    }
    runMenu(menu);
    return false;
}

// ---------------------------------------------------------------- blend mode

TBlendModeDropDwon::TBlendModeDropDwon(QWidget* parent) : TItemPicker(parent)
{
    SetType(ipDrop);
    FBlendModeName = QString::fromStdString(modedef2::getBlendModeName(bmStandard));
}

void TBlendModeDropDwon::SetBlendMode(int m)
{
    if (m < 0 || m >= zbBlendModeCount || m == FBlendMode) return;
    FBlendMode = TBlendMode(m);
    FBlendModeName = QString::fromStdString(modedef2::getBlendModeName(m));
    DrawWork();
    DrawImages();
    DoChange();
}

void TBlendModeDropDwon::DrawWork()
{
    TItemPicker::DrawWork();
    itemPickers::drawName(FWork, font(), qc(IconGlyphColor()), FBlendModeName);
}

bool TBlendModeDropDwon::DropDown(int)
{
    QMenu menu(this);
    for (int m = 0; m < zbBlendModeCount; ++m) {
        // The modes in their families: lighten, darken, contrast, difference, colour.
        if (m == bmLighten || m == bmDarken || m == bmOverlay || m == bmDifference || m == bmHue) menu.addSeparator();
        QAction* a = menu.addAction(QString::fromStdString(modedef2::getBlendModeName(m)));
        a->setCheckable(true);
        a->setChecked(m == FBlendMode);
        connect(a, &QAction::triggered, this, [this, m] { SetBlendMode(m); });
    }
    runMenu(menu);
    return false;
}
