/*
 * Implements the colour cells. Each cell keeps its colours in TColorManager objects and draws them
 * into the off-screen FImage in UpdateImage; paintEvent only copies that image to the widget.
 * Every setter follows the same order: assign through AssignColor, fire OnChange where that setter
 * does, rebuild the image, then schedule a repaint. A press goes to OnMouseDown first and then to
 * the subclass's LButtonDown, while moves and releases drive the optional colour drag that ends in
 * OnDropColor. The picker cell opens the colour dialog from a click; the twin cell activates,
 * swaps or edits its two squares.
 */
#include "controls/color_cell.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/appearance_manager.h"
#include "controls/color_dialog.h"
#include "controls/system_colors.h"
#include "platform/qt/memory_graphic_device.h"

using namespace Appearance;

// ---- base

TCustomColorCell::TCustomColorCell(QWidget* parent) : QWidget(parent) {}

TCustomColorCell::~TCustomColorCell()
{
    OnChange = nullptr;
    OnMouseDown = nullptr;
}

// The base cell builds no image; it only reports whether a parent exists, which
// TTwinColorCell::UpdateImage checks before drawing.
bool TCustomColorCell::UpdateImage() { return parentWidget() != nullptr; }

bool TCustomColorCell::AssignColor(TColorManager& m, const TColorPickerValue& Value)
{
    // IsEqualPickerColor gives 0 for identical values, 1 when only the space differs and 2 when a
    // component differs, so a value that differs only in its space still counts as a change.
    if (ColPicks::IsEqualPickerColor(m.Value(), Value) == 0) return false;
    m.SetValue(Value);
    return true;
}

void TCustomColorCell::SetSelectColor(const TColorPickerValue& Value)
{
    if (!AssignColor(FSelectColor, Value)) return;
    // The value is already assigned, so an OnChange handler that reads SelectColor sees the new
    // colour.
    DoChange();
    UpdateImage();
    update();
}

void TCustomColorCell::GetSelectColor(TColorPickerValue& Value) const { FSelectColor.GetValue(Value); }

void TCustomColorCell::DoChange()
{
    if (OnChange) OnChange(this);
}

void TCustomColorCell::paintEvent(QPaintEvent*)
{
    // Until UpdateImage has prepared the image, painting leaves the widget as it is.
    if (!FImage.GetPrepared()) return;
    QPainter p(this);
    memoryGraphicDevice::Draw(FImage, p, 0, 0, width(), height(), 0, 0);
}

// The image follows the widget's size, so every resize rebuilds it before the repaint.
void TCustomColorCell::resizeEvent(QResizeEvent*)
{
    UpdateImage();
    update();
}

void TCustomColorCell::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint q = event->position().toPoint();
    // The owner's handler runs before LButtonDown, so it sees the press before the cell may open a
    // dialog or change its colour.
    if (OnMouseDown) OnMouseDown(this, event->button(), {q.x(), q.y()});
    // A new press resets the drag state, and only a left press can start a drag.
    FPressed = event->button() == Qt::LeftButton;
    FPressPos = q;
    FColorDragging = false;
    if (event->button() == Qt::LeftButton) LButtonDown({q.x(), q.y()});
}

void TCustomColorCell::mouseMoveEvent(QMouseEvent* event)
{
    if (!FPressed || !OnDropColor || !(event->buttons() & Qt::LeftButton)) return;
    // The drag starts once the pointer is at least the platform drag distance (Manhattan length)
    // from the press point; with a distance of 10, a move of 6 right and 3 down is still a plain
    // click.
    if (!FColorDragging && (event->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        FColorDragging = true;
        setCursor(Qt::DragCopyCursor);
    }
}

void TCustomColorCell::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before the drag state below is cleared.
    const bool drop = FColorDragging && event->button() == Qt::LeftButton;
    FPressed = false;
    FColorDragging = false;
    unsetCursor();
    // A release over the cell itself is no drop.
    if (drop && OnDropColor && !rect().contains(event->position().toPoint()))
        OnDropColor(this, event->globalPosition().toPoint(), SelectColor());
}

// ---- picker cell

TPickerColorCell::TPickerColorCell(QWidget* parent) : TCustomColorCell(parent) { FImage.FColor = clBlack32; }

void TPickerColorCell::SetInitialColor(const TColorPickerValue& Value)
{
    // Unlike SetSelectColor there is no DoChange, so changing the initial colour never fires
    // OnChange.
    if (!AssignColor(FInitialColor, Value)) return;
    UpdateImage();
    update();
}

void TPickerColorCell::GetInitialColor(TColorPickerValue& Value) const { FInitialColor.GetValue(Value); }

void TPickerColorCell::SetDrawInitialColor(bool v)
{
    if (v == FDrawInitialColor) return;
    FDrawInitialColor = v;
    UpdateImage();
    update();
}

bool TPickerColorCell::UpdateImage()
{
    // Sizes under 6 pixels are drawn as 6, so the two frames still leave a 2-pixel interior; the
    // image can then be larger than the widget.
    const int32_t W = std::max(width(), 6), H = std::max(height(), 6);
    // The image is reallocated only when its size changed or it is not prepared; a failed SetSize
    // returns false with nothing drawn.
    if ((FImage.FWidth != W || FImage.FHeight != H || !FImage.GetPrepared()) && !FImage.SetSize(W, H)) return false;
    FImage.DrawRectangle({0, 0, W, H}, 1, clBtnShadow32, clBtnHighlight32, blendCopy, blendCopy);
    FImage.DrawRectangle({1, 1, W - 1, H - 1}, 1, clWindowFrame32, blendCopy, blendCopy);
    // The two one-pixel frames above leave a 2-pixel border around the colour area.
    const TRectL inner{2, 2, W - 2, H - 2};
    if (FDrawInitialColor) {
        // k is half the interior height. For H = 56, k = 26: the initial colour fills rows 2 to 28
        // and the selected colour rows 28 to 54. This matches GetPartFromPoint's split at
        // height()/2 = 28.
        const int32_t k = (H - 4) >> 1;
        // Alpha is forced to 255, so a colour is always shown opaque.
        FImage.FillRectangle({inner.left, inner.top, inner.right, inner.bottom - k},
                             withAlpha32(FInitialColor.GetColor32(), 255), blendCopy, blendCopy);
        FImage.FillRectangle({inner.left, inner.top + k, inner.right, inner.bottom},
                             withAlpha32(FSelectColor.GetColor32(), 255), blendCopy, blendCopy);
    } else {
        FImage.FillRectangle(inner, withAlpha32(FSelectColor.GetColor32(), 255), blendCopy, blendCopy);
    }
    // When disabled, a face-coloured layer is blended over the whole image; changeEvent rebuilds
    // the image on each enabled change, so the layer comes and goes with it.
    if (!isEnabled()) FImage.FillRectangle({0, 0, W, H}, clBtnFaceTwoThirds32, blendLinear, blendCopy);
    return true;
}

void TPickerColorCell::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        UpdateImage();
        update();
    }
    TCustomColorCell::changeEvent(event);
}

TPickerColorCellPart TPickerColorCell::GetPartFromPoint(TPoint Pos) const
{
    // Points on the 2-pixel border are non-client. The bounds are inclusive, so x = width() - 2
    // still counts as inside.
    if (Pos.x < 2 || Pos.x > width() - 2 || Pos.y < 2 || Pos.y > height() - 2) return pccNonClient;
    if (!FDrawInitialColor) return pccSelectColor;
    return Pos.y < height() / 2 ? pccInitialColor : pccSelectColor;
}

void TPickerColorCell::LButtonDown(TPoint p)
{
    // Nothing happens when the dialog is switched off or the click falls on the border.
    if (!FCallPickerDialog || GetPartFromPoint(p) == pccNonClient) return;
    TColorPickerValue v = SelectColor();
    // The dialog works on a copy; the cell changes only on OK, and fires OnChange only if the
    // chosen colour differs.
    if (ColPicks::executeColorPickerDialog(v, this)) SetSelectColor(v);
}

// ---- foreground and background pair

TTwinColorCell::TTwinColorCell(QWidget* parent) : TCustomColorCell(parent)
{
    FImage.FColor = clBtnFace32;
    // Components of 1, which componentByte turns into bytes of 255.
    FBackgroundColor.SetValues(1, 1, 1, cpRGB);
}

TTwinColorCell::~TTwinColorCell() { OnActivePartChange = nullptr; }

// Returns the foreground manager whenever the background is not active, including the tccNonClient
// state that SetActivate(false) leaves.
TColorManager& TTwinColorCell::ActiveManager()
{
    return FActivePart == tccBackgroundColor ? FBackgroundColor : FSelectColor;
}

// The base SetSelectColor always acts on FSelectColor, so the foreground path goes through it
// unchanged.
void TTwinColorCell::SetSelectColor(const TColorPickerValue& Value)
{
    if (FActivePart == tccBackgroundColor) SetBackgroundColor(Value);
    else TCustomColorCell::SetSelectColor(Value);
}

void TTwinColorCell::GetSelectColor(TColorPickerValue& Value) const
{
    (FActivePart == tccBackgroundColor ? FBackgroundColor : FSelectColor).GetValue(Value);
}

// Same order as the base SetSelectColor, applied to the background manager.
void TTwinColorCell::SetBackgroundColor(const TColorPickerValue& Value)
{
    if (!AssignColor(FBackgroundColor, Value)) return;
    DoChange();
    UpdateImage();
    update();
}

void TTwinColorCell::SetSelectColors(float A1, float A2, float A3, TColorPickerSpace ASpace)
{
    ActiveManager().SetValues(A1, A2, A3, ASpace);
    DoChange();
    UpdateImage();
    update();
}

void TTwinColorCell::ExchangeColors()
{
    // Both values are copied before either is written; whole values are swapped, spaces included.
    // There is no equality test, so OnChange fires even when both colours are equal.
    const TColorPickerValue fg = FSelectColor.Value(), bg = FBackgroundColor.Value();
    FSelectColor.SetValue(bg);
    FBackgroundColor.SetValue(fg);
    DoChange();
    UpdateImage();
    update();
}

void TTwinColorCell::SetActivePart(TTwinColorCellPart P)
{
    // Clicks cannot change the square while activation is off, and tccNonClient is never accepted
    // here.
    if (!FActivate || P == FActivePart || P == tccNonClient) return;
    FActivePart = P;
    if (OnActivePartChange) OnActivePartChange(this);
    UpdateImage();
    update();
}

void TTwinColorCell::SetActivate(bool V)
{
    if (V == FActivate) return;
    FActivate = V;
    // Switching off sets tccNonClient directly, bypassing SetActivePart. Switching back on goes
    // through SetActivePart, so the foreground becomes active with OnActivePartChange and a
    // redraw.
    if (!V) FActivePart = tccNonClient;
    else if (FActivePart == tccNonClient) SetActivePart(tccForegroundColor);
}

bool TTwinColorCell::UpdateImage()
{
    if (!TCustomColorCell::UpdateImage()) return false;
    // Sizes under 9 become 8: a width of 5 or 8 gives 8, while a width of 9 stays 9.
    const int32_t W = width() < 9 ? 8 : width(), H = height() < 9 ? 8 : height();
    if ((FImage.FWidth != W || FImage.FHeight != H || !FImage.GetPrepared()) && !FImage.SetSize(W, H)) return false;
    FImage.Clear();
    // For a 48×48 cell, a = b = 16 and each square is 32×32. The background covers 16..48, the
    // foreground 0..32, and the top-right 16×16 corner (32..48 × 0..16) is left for the exchange
    // arrow.
    const int32_t a = W / 3, b = H / 3, ww = W - a, hh = H - b;
    // The active square gets highlight-coloured frames, the other gray-text and face frames, and
    // both get an opaque fill.
    auto square = [&](int32_t x, int32_t y, TTwinColorCellPart part, const TColorManager& m) {
        const bool active = FActivePart == part;
        FImage.DrawRectangle({x, y, x + ww, y + hh}, 1, active ? clHighlight32 : clGrayText32, blendCopy, blendKeep);
        FImage.DrawRectangle({x + 1, y + 1, x + ww - 1, y + hh - 1}, 1, active ? clHighlightText32 : clBtnFace32,
                             blendCopy, blendKeep);
        FImage.FillRectangle({x + 2, y + 2, x + ww - 2, y + hh - 2}, withAlpha32(m.GetColor32(), 255), blendCopy,
                             blendKeep);
    };
    // The background is drawn first so the foreground lies on top where they overlap, matching
    // GetPartFromPoint's test order.
    square(a, b, tccBackgroundColor, FBackgroundColor);
    square(0, 0, tccForegroundColor, FSelectColor);
    // The arrow appears only when both thirds are at least 11 pixels (a cell of at least 33×33)
    // and an appearance manager exists. It is placed against the top-right corner.
    if (a >= 11 && b >= 11 && AppearanceManager) {
        TMemoryGraphic& g = AppearanceManager->GetArrowImage(5, gsNone);
        FImage.BlendImage(W - g.FWidth, 0, g.FWidth, g.FHeight, g, 0, 0, blendLinear, blendKeep);
    }
    return true;
}

TTwinColorCellPart TTwinColorCell::GetPartFromPoint(TPoint Pos) const
{
    // Same geometry as UpdateImage, but taken from the unclamped widget size.
    const int32_t W = width(), H = height(), a = W / 3, b = H / 3, ww = W - a, hh = H - b;
    auto in = [&](int32_t l, int32_t t, int32_t r, int32_t btm) {
        return Pos.x >= l && Pos.x < r && Pos.y >= t && Pos.y < btm;
    };
    // The foreground is tested first, so in the overlap (16..32 in a 48-pixel cell) it wins, as it
    // is drawn on top.
    if (in(0, 0, ww, hh)) return tccForegroundColor;
    if (in(a, b, a + ww, b + hh)) return tccBackgroundColor;
    if (in(ww, 0, ww + a, b)) return tccExchangeColor;
    return tccNonClient;
}

// A single click only activates a square or swaps the colours; the dialog needs a double click.
void TTwinColorCell::LButtonDown(TPoint p)
{
    const TTwinColorCellPart part = GetPartFromPoint(p);
    if (part == tccForegroundColor || part == tccBackgroundColor) SetActivePart(part);
    else if (part == tccExchangeColor) ExchangeColors();
}

void TTwinColorCell::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const QPoint q = event->position().toPoint();
    // The first press of the double click has already gone through LButtonDown, so the square
    // under the pointer is normally the active one by now.
    if (GetPartFromPoint({q.x(), q.y()}) != FActivePart) return;
    TColorPickerValue v = SelectColor();
    if (ColPicks::executeColorPickerDialog(v, this)) SetSelectColor(v);
}
