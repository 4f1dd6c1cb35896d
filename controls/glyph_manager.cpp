/*
 * Builds the glyph images the controls draw, tinted in the current system colours, and a label
 * that shows one glyph and turns horizontal drags into a value. TzBGlyphManager keeps two stores:
 * a 24-pixel one loaded when the manager is built, and a 48-pixel one loaded only when hiRes is
 * first called. Each store tints a glyph set the first time it is asked for and keeps it;
 * reloading a strip retints the sets already made in place. The label holds a reference to such a
 * set, so initGlyphManager must run before labels are built, or they draw nothing.
 */
#include "controls/glyph_manager.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "controls/hover.h"
#include "controls/system_colors.h"
#include "platform/qt/memory_graphic_device.h"

using namespace Appearance;

// Set by initGlyphManager and null again after finalGlyphManager; labels check it before each use.
TzBGlyphManager* zBGlyphManager = nullptr;

namespace {

// Side of a low-resolution glyph in pixels. The high store uses twice this, and GlyphImage divides
// a glyph's width by it to get the pixel ratio, so 48 / 24 = 2.
constexpr int kCell = 24;

const QString kStrip = QStringLiteral(":/glyphs/glyph_strip.png");
const QString kStrip2x = QStringLiteral(":/glyphs/glyph_strip@2x.png");

// The three images of a glyph, cleared.
void sizeGlyph(TGraphicGlyphSet& set, int cell)
{
    set[gsNone].FColor = clBtnFaceClear32;
    set[gsActive].FColor = clBtnFaceClear32;
    // The disabled image starts as the grey-text colour with zero alpha rather than the button
    // face.
    set[gsDisabled].FColor = withAlpha32(clGrayText32, 0);
    for (TMemoryGraphic& g : set) g.SetSize(cell, cell);
}

// Tints glyph k of the strip into its set in the current system colours.
// The strip: red = opacity, green = 255 - ink weight, one cell a glyph.
void tintGlyph(const QImage& strip, int cell, int k, TGraphicGlyphSet& set)
{
    sizeGlyph(set, cell);
    // Only the red channel of these colours is used, so normal and disabled glyphs are grey
    // levels. Active glyphs blend each channel from highlight text to highlight. A pixel with
    // green 0 gives w = 1, full foreground; green 255 gives w = 0, background.
    const uint8_t normalBg = red32(clWindow32), normalFg = red32(clWindowText32);
    const uint8_t disabledBg = red32(clBtnFace32), disabledFg = red32(clGrayText32);
    for (int y = 0; y < cell; ++y) {
        // Glyph k fills rows k*cell to k*cell+cell-1 of the strip, which is one cell wide; the
        // RGB32 conversion in loadStrip makes each row 32-bit pixels.
        const auto* src = reinterpret_cast<const QRgb*>(strip.constScanLine(k * cell + y));
        TColor32* n = set[gsNone].Seek(0, y);
        TColor32* a = set[gsActive].Seek(0, y);
        TColor32* d = set[gsDisabled].Seek(0, y);
        for (int x = 0; x < cell; ++x) {
            const uint8_t alpha = uint8_t(qRed(src[x]));
            const float w = float(255 - qGreen(src[x])) / 255.0f;
            const uint8_t gn = blendLinear(normalBg, normalFg, w);
            n[x] = color32(gn, gn, gn, alpha);
            a[x] = color32(blendLinear(blue32(clHighlightText32), blue32(clHighlight32), w),
                           blendLinear(green32(clHighlightText32), green32(clHighlight32), w),
                           blendLinear(red32(clHighlightText32), red32(clHighlight32), w), alpha);
            const uint8_t gd = blendLinear(disabledBg, disabledFg, w);
            d[x] = color32(gd, gd, gd, alpha);
        }
    }
}

}  // namespace

TzBGlyphManager::TzBGlyphManager()
{
    FLow.cell = kCell;
    FHigh.cell = kCell * 2;
    loadStrip(FLow, kStrip);
}

bool TzBGlyphManager::loadStrip(Store& s, const QString& path)
{
    // A strip of the wrong size is refused, and the previous strip and its sets stay as they were.
    QImage strip = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (strip.width() != s.cell || strip.height() != s.cell * zbGlyphTypeCount) return false;
    s.strip = std::move(strip);
    // Glyphs already handed out are tinted anew in place: their holders keep them.
    for (int k = 0; k < zbGlyphTypeCount; ++k)
        if (s.made[size_t(k)]) tintGlyph(s.strip, s.cell, k, s.sets[size_t(k)]);
    return true;
}

TGraphicGlyphSet& TzBGlyphManager::glyphSet(Store& s, size_t k)
{
    TGraphicGlyphSet& set = s.sets[k];
    // A set is built only once; later calls return the kept set unchanged.
    if (!s.made[k]) {
        s.made[k] = true;
        // Without a strip, blank glyphs of the right size.
        if (s.strip.isNull()) sizeGlyph(set, s.cell);
        else tintGlyph(s.strip, s.cell, int(k), set);
    }
    return set;
}

bool TzBGlyphManager::hiRes()
{
    // A negative FHiRes means not yet tried. The 2x strip is tried only when the low strip loaded,
    // and the outcome is kept as 1 or 0.
    if (FHiRes < 0) FHiRes = !FLow.strip.isNull() && loadStrip(FHigh, kStrip2x);
    return FHiRes > 0;
}

bool TzBGlyphManager::SetGlyphs()
{
    if (!loadStrip(FLow, kStrip)) return false;
    // Reloads the 2x strip only if it had loaded before; a store never tried stays untried.
    if (FHiRes > 0) FHiRes = loadStrip(FHigh, kStrip2x);
    return true;
}

QImage TzBGlyphManager::GlyphImage(TzBGlyphType AIndex, TGlyphState AState, qreal ratio)
{
    const TMemoryGraphic& g = GetGlyphs(AIndex, AState, ratio);
    QImage img = memoryGraphicDevice::imageOf(g);
    // A 48-pixel glyph gets ratio 2, so it is painted in 24 logical pixels.
    img.setDevicePixelRatio(qreal(g.FWidth) / kCell);
    return img;
}

void initGlyphManager()
{
    if (!zBGlyphManager) zBGlyphManager = new TzBGlyphManager();
}

void finalGlyphManager()
{
    delete zBGlyphManager;
    zBGlyphManager = nullptr;
}

namespace zBGlyph {

TzBGlyphType paintModeToGlyph(TPaintMode mode)
{
    static constexpr TzBGlyphType table[22] = {
        zgPencil1, zgEraser1, zgWaterColor1, zgAirBrush1, zgBlur1,      zgBlur1,     zgFingertip1, zgBurn1,
        zgDodge1,  zgPencil4, zgEraser4,     zgWaterColor4, zgAirBrush4, zgBlur4,    zgFingertip4, zgSpread4,
        zgBurn4,   zgDodge4,  zgPencil5,     zgEraser5,   zgWaterColor5, zgAirBrush5};
    // An ordinal past the table (a damaged setting) falls back to the first entry.
    const unsigned i = unsigned(mode) & 0x7F;
    return i < 22 ? table[i] : table[0];
}

TzBGlyphType toolDetailToGlyph(TToolDetail tool)
{
    static constexpr TzBGlyphType table[42] = {
        zgPencil5,       zgPencil4,       zgPencil1,         zgEraser5,       zgSeedEraser,  zgEraser4,
        zgEraser1,       zgWaterColor5,   zgWaterColor4,     zgWaterColor1,   zgAirBrush5,   zgAirBrush4,
        zgAirBrush1,     zgBlur4,         zgFingertip4,      zgSpread4,       zgBlur1,       zgFingertip1,
        zgBurn4,         zgDodge4,        zgBurn1,           zgDodge1,        zgFillRectangle, zgFillEllipse,
        zgFillPolygon,   zgFillLasso,     zgSeedFill,        zgGradient,      zgSelectRectangle, zgSelectEllipse,
        zgSelectPolygon, zgSelectLasso,   zgMagicWand,       zgMoveLayer,     zgMoveLayerWithSelection, zgFillText,
        zgSelectText,    zgCrop,          zgSpuit,           zgGrabber,       zgDegree,      zgZoom};
    const unsigned i = unsigned(tool) & 0x7F;
    return i < 42 ? table[i] : table[0];
}

}  // namespace zBGlyph

// ---- the glyph label ----

TzBGlyphLabel::TzBGlyphLabel(QWidget* parent) : QWidget(parent)
{
    resize(24, 24);
    takeImage();
}

void TzBGlyphLabel::takeImage()
{
    // Null when there is no manager; paintEvent then draws nothing.
    FImageRef = zBGlyphManager ? &zBGlyphManager->GetGlyphs(FType, isEnabled() ? gsNone : gsDisabled) : nullptr;
}

void TzBGlyphLabel::SetGlyphType(TzBGlyphType t)
{
    if (t == FType) return;
    FType = t;
    takeImage();
    update();
}

void TzBGlyphLabel::SetReadOnly(bool on)
{
    if (on == FReadOnly) return;
    FReadOnly = on;
    // Read-only turns standard events off. Clearing it on a disabled label leaves them off.
    if (on || isEnabled()) ModCtrls::setNoStdEvents(this, on);
}

void TzBGlyphLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        takeImage();
        update();
    }
    QWidget::changeEvent(event);
}

void TzBGlyphLabel::paintEvent(QPaintEvent*)
{
    if (!FImageRef || !FImageRef->GetPrepared()) return;
    QPainter p(this);
    // At ratios of 1.5 and up, for example 2, the picture comes from GlyphImage instead of the
    // 24-pixel set.
    if (zBGlyphManager && devicePixelRatioF() >= 1.5) {
        // The 48-pixel picture on a ratio-2 screen: one glyph pixel per device pixel.
        p.drawImage(QPoint((width() - kCell) / 2, (height() - kCell) / 2),
                    zBGlyphManager->GlyphImage(FType, isEnabled() ? gsNone : gsDisabled, devicePixelRatioF()));
        return;
    }
    // Centred in the label; at the constructor's 24 x 24 size the offset is 0.
    memoryGraphicDevice::Draw(*FImageRef, p, (width() - kCell) / 2, (height() - kCell) / 2, kCell, kCell, 0, 0,
                              blendLinear, blendKeep);
}

void TzBGlyphLabel::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    event->accept();
    if (event->button() != Qt::LeftButton || !ModCtrls::controlAcceptsMouse(this)) return;
    // The press's x is the origin for every later position in this drag.
    FLastX = int(event->position().x());
    FDragging = true;
    if (OnBeginDrag) OnBeginDrag(this, FStartPosition);
    // Set after OnBeginDrag, which may change FStartPosition, so the drag starts from the updated
    // value.
    FPosition = FStartPosition;
}

void TzBGlyphLabel::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (!FDragging) return;
    // Every 100 pixels of travel change the value by 1. With a start of 0.2, a pointer 50 pixels
    // right of the press gives 0.7.
    FPosition = float(int(event->position().x()) - FLastX) / 100.0f + FStartPosition;
    if (OnDrag) OnDrag(this, FPosition);
}

void TzBGlyphLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press begins no drag: a hand that moves before letting go
    // would otherwise drag the value away from what the double click set.
    // (QWidget's own handler would treat it as a press.)
    event->accept();
    FDragging = false;
    if (event->button() == Qt::LeftButton && ModCtrls::controlAcceptsMouse(this) && OnDblClick) OnDblClick(this);
}

void TzBGlyphLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // A release with no drag under way, such as after a double click, reports nothing.
    if (event->button() != Qt::LeftButton || !FDragging) return;
    FDragging = false;
    FPosition = float(int(event->position().x()) - FLastX) / 100.0f + FStartPosition;
    if (OnEndDrag) OnEndDrag(this, FPosition);
}
