/*
 * A scrollable item list drawn by hand into device-pixel surfaces: each item is painted into the
 * work cell FWork, placed into the list surface FImage, and FImage is painted opaque inside a
 * sunken frame. Subclasses supply the items through virtual calls (count, name, type, state,
 * preview), and the base composes move, replace and put from DuplicateItem, DeleteItem and
 * SelectItem. The display type chooses a grid of icons, rows with text, or a one-item or
 * overlapping strip with a drop button and pop-up form. The scroll bar's value is the first shown
 * row; DrawItems redraws, and InvalidateImage compares the result with the last shown copy to skip
 * repaints. Mouse drags travel between lists of one dynamic type through the shared s_dragSource
 * and forwardDrag.
 */
#include "controls/list_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include "controls/appearance_manager.h"
#include "controls/appearance_ui.h"
#include "controls/device_pixels.h"
#include "controls/hover.h"
#include "controls/preset_popup.h"
#include "platform/qt/ttc_painter.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace Appearance;
using namespace zbStr;

// Indexed by display type: SetDisplayType takes FItemSizes[AType], and the constructor takes the
// lvIconM entry for the first work cell. The sizes are logical pixels; SetItemSize multiplies them
// by the device ratio.
const std::array<tagSIZE, 10> kListViewItemSizes = {{{24, 24},
                                                      {32, 32},
                                                      {48, 48},
                                                      {24, 24},
                                                      {32, 32},
                                                      {48, 48},
                                                      {20, 20},
                                                      {32, 32},
                                                      {32, 32},
                                                      {32, 32}}};

// The list that started the current drag, shared by every list. mouseMoveEvent sets it when a drag
// begins, and while it names a list, that list's mouse moves are forwarded to whatever list is
// under the pointer. Release and the destructor clear it.
TzBListView* TzBListView::s_dragSource = nullptr;

namespace {

int32_t rw(const TRectL& r) { return r.right - r.left; }
int32_t rh(const TRectL& r) { return r.bottom - r.top; }

// The rectangle clipped to the surface; false when nothing is left.
bool clipTo(const TMemoryGraphic& g, TRectL& r)
{
    // An unprepared surface has nothing to clip to, so callers write nothing. For example, {-3, 5,
    // 20, 40} on a 16 x 30 surface becomes {0, 5, 16, 30}.
    if (!g.GetPrepared()) return false;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, g.FWidth);
    r.bottom = std::min(r.bottom, g.FHeight);
    return r.left < r.right && r.top < r.bottom;
}

// The rectangle filled opaque: cells, their frames and the list's surface
// show no checkerboard through them. The fills run for every item of every
// repaint, so they loop here rather than through the per-pixel blend callbacks.
void fillRGB(TMemoryGraphic& g, TRectL r, TColor32 c)
{
    if (!clipTo(g, r)) return;
    // The alpha of c is replaced by 255, whatever c carries.
    const TColor32 opaque = c | 0xFF000000u;
    // Each row is contiguous from Seek(left, y), so a row is a single fill_n.
    for (int32_t y = r.top; y < r.bottom; ++y) std::fill_n(g.Seek(r.left, y), r.right - r.left, opaque);
}

// A one-logical-pixel outline of a logical rectangle in a surface of k
// device pixels to a logical one.
void frameRGB(TMemoryGraphic& g, int k, const TRectL& lr, TColor32 c)
{
    // An empty or inverted logical rectangle draws nothing.
    if (rw(lr) <= 0 || rh(lr) <= 0) return;
    // Each of the four strips is k device pixels thick, so the outline stays one logical pixel
    // wide. With k = 2, {0, 0, 10, 8} becomes {0, 0, 20, 16}; the top strip covers rows 0 and 1
    // and the bottom strip rows 14 and 15.
    const TRectL r = devicePixels::scaled(lr, k);
    fillRGB(g, {r.left, r.top, r.right, r.top + k}, c);
    fillRGB(g, {r.left, r.bottom - k, r.right, r.bottom}, c);
    fillRGB(g, {r.left, r.top, r.left + k, r.bottom}, c);
    fillRGB(g, {r.right - k, r.top, r.right, r.bottom}, c);
}

// src placed at (dx, dy) of dst, colour channels copied, alpha opaque: the
// list's surface is opaque throughout, so its pixels are written without
// being read.
void copyRGB(TMemoryGraphic& dst, int32_t dx, int32_t dy, const TMemoryGraphic& src)
{
    // The source is read at the clipped point minus (dx, dy), so a left or top overhang skips
    // source pixels. With dx = -4, the write starts at column 0 and reads source column 4.
    TRectL r{dx, dy, dx + src.FWidth, dy + src.FHeight};
    if (!src.GetPrepared() || !clipTo(dst, r)) return;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        TColor32* d = dst.Seek(r.left, y);
        const TColor32* s = src.Seek(r.left - dx, y - dy);
        for (int32_t x = r.left; x < r.right; ++x, ++d, ++s) *d = *s | 0xFF000000u;
    }
}

// src over a checkerboard at (dx, dy) of dst: the board cells counted from
// (dx, dy), src blended by its own alpha, alpha opaque as copyRGB's.
void checkerRGB(TMemoryGraphic& dst, int32_t dx, int32_t dy, const TMemoryGraphic& src, tagSIZE cell, TColor32 c1,
                TColor32 c2)
{
    TRectL r{dx, dy, dx + src.FWidth, dy + src.FHeight};
    // A board cell under one device pixel would divide by zero in the cell index, so it draws
    // nothing.
    if (!src.GetPrepared() || !clipTo(dst, r) || cell.cx < 1 || cell.cy < 1) return;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        TColor32* d = dst.Seek(r.left, y);
        const TColor32* s = src.Seek(r.left - dx, y - dy);
        // The board row is counted from the preview's own origin, so the pattern does not shift
        // when the list scrolls.
        const int32_t cy = (y - dy) / cell.cy;
        const int32_t n = r.right - r.left;
        // Previews are mostly opaque: the row's colours are copied as they
        // are while their alphas are and-ed, and only a row with partly
        // clear pixels is mixed.
        uint32_t opaque = 0xFF000000u;
        for (int32_t i = 0; i < n; ++i) {
            // The first pass writes every source colour as opaque; the second pass rewrites only
            // the pixels whose alpha is below 255.
            d[i] = s[i] | 0xFF000000u;
            opaque &= s[i];
        }
        // The and-ed top byte stays 255 only if every pixel of the row is fully opaque.
        if (opaque >> 24 == 255) continue;
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t a = s[i] >> 24;
            if (a == 255) continue;
            // Odd cell-index sums take c2 and even sums c1, which gives the alternating board.
            const TColor32 board = (((r.left + i - dx) / cell.cx + cy) & 1) ? c2 : c1;
            uint32_t out = 0;
            for (int sh = 0; sh < 24; sh += 8) {
                const uint32_t b = (board >> sh) & 0xFF, f = (s[i] >> sh) & 0xFF;
                // Rounded mix per channel. With a = 128, board 255 and source 0, the result is
                // (255 * 127 + 127) / 255 = 127. With a = 0 the result is the board colour
                // exactly.
                out |= ((b * (255 - a) + f * a + 127) / 255) << sh;
            }
            d[i] = 0xFF000000u | out;
        }
    }
}

// A glyph blended by its alpha into g at logical (x, y), colour linear, alpha kept.
void blendGlyph(TMemoryGraphic& g, int k, int32_t x, int32_t y, const TMemoryGraphic& glyph)
{
    devicePixels::blendPicture(g, k, x, y, glyph, blendLinear, blendKeep);
}

QFont listFont()
{
    QFont f = QApplication::font();
    // The application font, adjusted by chooseUIFont for the Shift-JIS character set.
    chooseUIFont(f, SHIFTJIS_CHARSET);
    return f;
}

}  // namespace

// The checkerboard behind transparent previews defaults to white and light grey cells.
TzBListView::TzBListView(QWidget* parent)
    : QWidget(parent), FItemSizes(kListViewItemSizes), FCheckColor1(color32(255, 255, 255, 255)),
      FCheckColor2(color32(204, 204, 204, 255))
{
    // A list made without a parent is placed later; until then Qt's default
    // window size would cost surfaces of 640 x 480.
    if (!parent) resize(24, 24);
    setFont(listFont());
    setMouseTracking(true);
    // Keys only after a click, so that the palette's shortcuts stay its own.
    setFocusPolicy(Qt::ClickFocus);
    // FImage's clear colour is opaque, so cleared areas keep the surface opaque for paintOpaque.
    FImage.FColor = clGrayText32 | 0xFF000000u;
    FButton.FColor = clBtnFace32;
    FWork.FColor = clBtnFace32;
    // The work cell starts at the medium icon size until a display type or item size is set.
    FWork.SetSize(FItemSizes[lvIconM].cx, FItemSizes[lvIconM].cy);
    // A 1 x 1 list surface until layout gives it the inner rectangle's size.
    FImage.SetSize(1, 1);

    // The bar starts disabled with a range of 0..1; UpdateScrollBar sets the real range and page
    // once there are items. One step moves one row.
    FVertScroll = new QScrollBar(Qt::Vertical, this);
    FVertScroll->setFocusPolicy(Qt::NoFocus);
    FVertScroll->setFixedWidth(14);
    FVertScroll->setSingleStep(1);
    FVertScroll->setPageStep(1);
    FVertScroll->setRange(0, 1);
    FVertScroll->setValue(0);
    FVertScroll->setEnabled(false);
    connect(FVertScroll, &QScrollBar::actionTriggered, this, [this](int a) { VertScrollScroll(a); });
    // While the slider is held, FDragScrollbar stops UpdateDisplayPosition from moving the view
    // under the user's hand. On release the range is set again from the items.
    connect(FVertScroll, &QScrollBar::sliderPressed, this, [this] { FDragScrollbar = true; });
    connect(FVertScroll, &QScrollBar::sliderReleased, this, [this] {
        FDragScrollbar = false;
        if (FVertScroll->isEnabled()) UpdateScrollBar();
    });
    // Programmatic changes raise FSettingScroll first, so only user scrolls redraw from here.
    connect(FVertScroll, &QScrollBar::valueChanged, this, [this](int v) { VertScrollChange(v); });
    // The wheel over the bar turns the list as over the items (the bar's own
    // wheel would turn three rows a notch).
    FVertScroll->installEventFilter(this);

    // The timer runs only while a drag is in progress (SetDragging). ScrollTimerTimer scrolls near
    // the edges and resets the interval from the pointer's distance.
    FScrollTimer = new QTimer(this);
    FScrollTimer->setInterval(500);
    connect(FScrollTimer, &QTimer::timeout, this, [this] { ScrollTimerTimer(); });
}

TzBListView::~TzBListView()
{
    // A later mouse move must not forward a drag through a dangling source.
    if (s_dragSource == this) s_dragSource = nullptr;
    // The pop-up goes first: its handlers call this list.
    if (TPopupBaseForm* f = FPopupForm.data()) {
        // The callbacks are cleared before ClosePopUp, so closing does not call back into a list
        // being destroyed.
        FPopupForm = nullptr;
        f->OnPopupOpen = nullptr;
        f->OnPopupClose = nullptr;
        if (f->IsOpen()) f->ClosePopUp();
        delete f;
    }
}

// ---------------------------------------------------------------- layout

void TzBListView::setInnerWidth(bool dropType)
{
    // The inner area is inset 2 pixels from the frame. A list keeps 16 pixels on the right for the
    // 14-pixel scroll bar and a drop type keeps 12 for the 10-pixel button. For example, at width
    // 100 a list gets {2, 2, 84, ...} and its bar spans x 84..98.
    FInnerRect = {2, 2, 2 + std::max(width() - (dropType ? 14 : 18), 0), 2 + std::max(height() - 4, 0)};
}

void TzBListView::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    // The same geometry with a surface already made returns at once. Otherwise layout runs here as
    // well, so the surfaces follow the new size even when no resize event follows.
    if (geometry() == QRect(ALeft, ATop, AWidth, AHeight) && FImage.FWidth > 0) return;
    setGeometry(ALeft, ATop, AWidth, AHeight);
    layout(true);
}

void TzBListView::resizeEvent(QResizeEvent*)
{
    // followRatio lays out by itself when the ratio changed, so layout is called only when it did
    // not.
    if (!followRatio()) layout(true);
}

bool TzBListView::followRatio()
{
    // The device-pixel ratio: every surface is the logical size times k.
    const int k = devicePixels::ratioOf(this);
    if (k == FRatio) return false;
    // The item keeps its logical size; every surface is made anew.
    const tagSIZE item{GetItemWidth(), GetItemHeight()};
    FRatio = k;
    // For example, a 32 x 32 item moving to ratio 2 gets a 64 x 64 work surface.
    FWork.SetSize(item.cx * k, item.cy * k);
    // A 1 x 1 button surface makes layout's devicePixels::resize build the button again at the new
    // ratio.
    FButton.SetSize(1, 1);
    InvalidatePreviews();
    layout(true);
    return true;
}

// A move needs no new layout: every surface is in the list's own coordinates.
void TzBListView::moveEvent(QMoveEvent*) {}

void TzBListView::placeCheckRect()
{
    // The check box glyph follows the checked flag and the hover state. Without an appearance
    // manager, a 13 x 13 box is assumed.
    const TMemoryGraphic* g =
        AppearanceManager ? &AppearanceManager->GetCheckBoxImage(FChecked ? 1 : 0, FCheckState) : nullptr;
    const int32_t gw = g ? g->FWidth : 13, gh = g ? g->FHeight : 13;
    // Centred vertically, one pixel in from the inner left. With an inner top of 2, an inner
    // height of 20 and a 13-pixel glyph, the top is 2 + 7 / 2 = 5.
    const int32_t top = FInnerRect.top + (rh(FInnerRect) - gh) / 2;
    FCheckRect = {FInnerRect.left + 1, top, FInnerRect.left + 1 + gw, top + gh};
}

void TzBListView::layout(bool)
{
    setInnerWidth(isDropType(FType));
    // At least one row, so no surface is made zero high.
    const int32_t ih = std::max(rh(FInnerRect), 1);
    // The drop button is 10 logical pixels wide, filling the gap setInnerWidth leaves for drop
    // types.
    devicePixels::resize(FButton, 10, ih, FRatio);
    FVertScroll->setGeometry(FInnerRect.right, FInnerRect.top, 14, rh(FInnerRect));
    FVertScroll->setVisible(!isDropType(FType));
    devicePixels::resize(FImage, rw(FInnerRect), ih, FRatio);
    // List and text rows always span the inner width; the one-item drop types take the inner
    // height.
    if (isListType(FType) || FType == lvText) SetItemWidth(rw(FInnerRect));
    else if (isDropType(FType)) {
        SetItemHeight(rh(FInnerRect));
        DrawDropButton();
        if (FType == lvCheckDrop) placeCheckRect();
    }
    UpdateDisplayPosition(true);
}

void TzBListView::SetDisplayType(TListViewType AType)
{
    if (!isSupported(AType)) return;
    // Read before setInnerWidth changes the rectangle, so the drop types take their size from the
    // area they had.
    const int32_t iw = rw(FInnerRect), ih = rh(FInnerRect);
    FType = AType;
    tagSIZE size = FItemSizes[AType];
    if (isIconType(AType)) {
        setInnerWidth(false);
    } else if (isListType(AType) || AType == lvText) {
        setInnerWidth(false);
        size = {rw(FInnerRect), FItemSizes[AType].cy};
    } else if (AType == lvDropMulti) {
        // A strip box is square at the inner height; SetItemSize then widens it to height + 2.
        size = {ih, ih};
        setInnerWidth(true);
    } else {
        size = {iw, ih};
        setInnerWidth(true);
        // The check box position depends on the new inner rectangle.
        if (AType == lvCheckDrop) placeCheckRect();
    }
    FVertScroll->setVisible(!isDropType(AType));
    if (isDropType(AType)) DrawDropButton();
    // At least 4 logical pixels each way, so the surface always exists.
    devicePixels::resize(FImage, std::max(rw(FInnerRect), 4), std::max(rh(FInnerRect), 4), FRatio);
    // A switch between types of one item size still lays out anew.
    Appearance::tagSIZE before;
    GetItemSize(before);
    SetItemSize(size);
    GetItemSize(size);
    if (before.cx == size.cx && before.cy == size.cy) UpdateDisplayPosition(true);
}

void TzBListView::GetItemSize(tagSIZE& Size) const
{
    Size = {GetItemWidth(), GetItemHeight()};
}

// The logical item size is kept only as the work surface's device size divided by the ratio; an
// unprepared surface gives 0.
int32_t TzBListView::GetItemWidth() const { return FWork.GetPrepared() ? FWork.FWidth / FRatio : 0; }
int32_t TzBListView::GetItemHeight() const { return FWork.GetPrepared() ? FWork.FHeight / FRatio : 0; }
void TzBListView::SetItemWidth(int32_t W) { SetItemSize({W, GetItemHeight()}); }
void TzBListView::SetItemHeight(int32_t H) { SetItemSize({GetItemWidth(), H}); }

void TzBListView::SetItemSize(tagSIZE ASize)
{
    const int32_t iw = rw(FInnerRect), ih = rh(FInnerRect);
    // Some types fix the size, whatever is asked: rows take the inner width, the one-item drops
    // the whole inner area, and strip boxes are two pixels wider than high.
    if (isListType(FType) || FType == lvText) ASize.cx = iw;
    else if (FType == lvDrop || FType == lvCheckDrop) ASize = {iw, ih};
    else if (FType == lvDropMulti) ASize = {ih + 2, ih};
    // Any side under 5 becomes 4, so a cell is never smaller than 4 logical pixels.
    if (ASize.cx < 5) ASize.cx = 4;
    if (ASize.cy < 5) ASize.cy = 4;
    // An unchanged size returns without redrawing.
    if (!FWork.GetPrepared() || (FWork.FWidth == ASize.cx * FRatio && FWork.FHeight == ASize.cy * FRatio)) return;
    FWork.SetSize(ASize.cx * FRatio, ASize.cy * FRatio);
    UpdateDisplayPosition(true);
}

// ---------------------------------------------------------------- grid geometry

int32_t TzBListView::GetColumnCount() const
{
    const int32_t w = GetItemWidth();
    // At least one column. For example, an inner width of 82 with 24-pixel items gives 3.
    return w > 0 ? std::max(rw(FInnerRect) / w, 1) : 1;
}

int32_t TzBListView::GetVisibleRows() const
{
    const int32_t h = GetItemHeight();
    // Rows that show, counting a partly shown row. An inner height of 100 with 32-pixel items
    // gives 99 / 32 + 1 = 4.
    return h > 0 ? std::max((rh(FInnerRect) - 1) / h + 1, 1) : 1;
}

int32_t TzBListView::GetColumnOfIndex(int32_t AIndex)
{
    // Bottom-up order counts from the last item, so the last item takes column 1, row 1. Both
    // results are 1-based.
    const int32_t pos = FDirection == lvdTopDown ? AIndex : GetItemCount() - 1 - AIndex;
    return pos % GetColumnCount() + 1;
}

int32_t TzBListView::GetRowOfIndex(int32_t AIndex)
{
    const int32_t pos = FDirection == lvdTopDown ? AIndex : GetItemCount() - 1 - AIndex;
    return pos / GetColumnCount() + 1;
}

int32_t TzBListView::GetScrollPos() const { return FVertScroll->value(); }
int32_t TzBListView::GetScrollMax() const { return FScrollMax; }

void TzBListView::GetGridItemRect(int32_t AIndex, TRectL& R)
{
    const int32_t iw = GetItemWidth(), ih = GetItemHeight();
    const int32_t col = GetColumnOfIndex(AIndex) - 1, row = GetRowOfIndex(AIndex) - 1;
    R.left = col * iw;
    // Rows above the scroll position get negative tops. Coordinates are in the list surface,
    // without the inner offset.
    R.top = row * ih - ih * GetScrollPos();
    R.right = R.left + iw;
    R.bottom = R.top + ih;
}

int32_t TzBListView::GetGridIndexAt(int32_t X, int32_t Y)
{
    const int32_t count = GetItemCount();
    const int32_t iw = GetItemWidth(), ih = GetItemHeight();
    if (count <= 0 || iw <= 0 || ih <= 0) return -1;
    const int32_t dx = X - FInnerRect.left, dy = Y - FInnerRect.top;
    // Floor division, so that a point above or left of the area never lands on item 0.
    auto fdiv = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // In top-down order the row is the scroll position plus the screen row: scroll 2 with dy 40
    // and 32-pixel rows gives row 3. The index is not checked against the count; callers use
    // IsValidIndex.
    const int32_t row = FDirection == lvdTopDown ? GetScrollPos() + fdiv(dy, ih) : count - 1 - fdiv(dy, ih) - GetScrollPos();
    const int32_t col = fdiv(dx, iw);
    // The strip right of the last full column has no item.
    if (col < 0 || col >= GetColumnCount()) return -1;
    return col + row * GetColumnCount();
}

int32_t TzBListView::GetDropIndexAt(int32_t X, int32_t Y)
{
    const int32_t count = GetItemCount();
    const int32_t iw = GetItemWidth(), ih = GetItemHeight();
    if (count <= 0 || iw <= 0 || ih <= 0) {
        FDropIndex = -1;
        return -1;
    }
    // The pointer is moved half an item, so the result is the gap nearest to it. In a list with
    // 20-pixel rows, dy 25 (the upper half of item 1) becomes 35 and gives index 1, before item 1.
    if (isIconType(FType)) X += iw / 2;
    else Y += ih / 2;
    const int32_t dx = X - FInnerRect.left, dy = Y - FInnerRect.top;
    auto fdiv = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const int32_t cols = GetColumnCount();
    const int32_t row = FDirection == lvdTopDown ? GetScrollPos() + fdiv(dy, ih) : count - fdiv(dy, ih) - GetScrollPos();
    // The right half of the last column points at the next row's start.
    FDropIndex = std::clamp(fdiv(dx, iw), 0, cols) + row * cols;
    return FDropIndex;
}

int32_t TzBListView::GetItemIndexAt(int32_t X, int32_t Y)
{
    // A one-item drop shows only the selection, so any point hits it.
    if (FType == lvDrop || FType == lvCheckDrop) return GetSelectIndex();
    if (FType == lvDropMulti) return GetStripIndexAt(X, Y);
    return GetGridIndexAt(X, Y);
}

void TzBListView::GetItemRect(int32_t AIndex, TRectL& R)
{
    if (isDropType(FType)) GetStripItemRect(AIndex, R);
    else GetGridItemRect(AIndex, R);
}

int32_t TzBListView::GetHitArea(int32_t X, int32_t Y)
{
    auto inside = [X, Y](const TRectL& r) { return X >= r.left && X < r.right && Y >= r.top && Y < r.bottom; };
    // The check box lies inside the inner area, so it is tested before the items.
    if (FType == lvCheckDrop && inside(FCheckRect)) return haCheck;
    // The drop button's strip runs from the inner right edge to the inner margin at the far side.
    if (isDropType(FType) && X >= FInnerRect.right && X < width() - FInnerRect.left && Y >= FInnerRect.top &&
        Y < FInnerRect.bottom)
        return haDropButton;
    if (!inside(FInnerRect)) return haOutside;
    // A point inside the area but past the last item is haEmpty; a click there can append.
    return IsValidIndex(GetItemIndexAt(X, Y)) ? haItem : haEmpty;
}

// ---------------------------------------------------------------- scrolling

void TzBListView::UpdateScrollBar()
{
    // FSettingScroll stops VertScrollChange from redrawing while the range and value are set.
    FSettingScroll = true;
    const int32_t count = GetItemCount();
    // With no items the bar is reset and disabled, and the empty list is drawn here.
    if (count <= 0) {
        FVertScroll->setPageStep(1);
        FScrollMax = 1;
        FVertScroll->setRange(0, 1);
        FVertScroll->setValue(0);
        FVertScroll->setEnabled(false);
        FSettingScroll = false;
        DrawItems();
        FDragScrollbar = false;
        return;
    }
    const int32_t ih = std::max(GetItemHeight(), 1);
    // The item whose row is the last one.
    const int32_t last = FDirection == lvdTopDown ? count - 1 : 0;
    int32_t rows = GetRowOfIndex(last);
    const int32_t visible = GetVisibleRows();
    // When the inner height (+1) is not a whole number of rows, the last row would show only in
    // part, so one more row of scroll is allowed. For example, 101 % 32 is 5, so the count grows
    // by one.
    if ((rh(FInnerRect) + 1) % ih != 0) ++rows;
    else if (hasCommand(lvcAppend) && GetColumnOfIndex(last) == GetColumnCount()) ++rows;
    if (rows > visible) {
        FVertScroll->setEnabled(true);
        FVertScroll->setPageStep(visible);
        // The current position is kept unless it lies past the new end.
        const int32_t pos = std::min(FVertScroll->value(), rows - visible);
        // The range is 0 .. rows - 1 with a page of the visible rows; Qt's
        // range is the positions the first shown row can take.
        FScrollMax = rows - 1;
        FVertScroll->setRange(0, rows - visible);
        FVertScroll->setValue(pos);
    } else if (FVertScroll->isEnabled()) {
        FVertScroll->setPageStep(visible);
        FScrollMax = visible;
        FVertScroll->setRange(0, 0);
        FVertScroll->setValue(0);
        FVertScroll->setEnabled(false);
    }
    FSettingScroll = false;
}

void TzBListView::UpdateScrollBar(int32_t AIndex)
{
    UpdateScrollBar();
    if (AIndex >= 0 && GetItemCount() > 0 && FVertScroll->isEnabled()) {
        const int32_t row = GetRowOfIndex(AIndex);
        const int32_t visible = GetVisibleRows();
        FSettingScroll = true;
        // An item at or above the first shown row becomes the first shown. At scroll 5, row 4 sets
        // the value to 3.
        if (GetScrollPos() >= row - 1) FVertScroll->setValue(std::max(row - 1, 0));
        else if (row >= visible + GetScrollPos()) FVertScroll->setValue(row - visible + 1);
        FSettingScroll = false;
    }
    DrawItems();
}

void TzBListView::SetScrollPos(int32_t P)
{
    if (!FVertScroll->isEnabled()) return;
    // The top is rows - visible, the same as Qt's maximum. FScrollMax 9 with 4 visible gives 6.
    P = std::clamp(P, 0, std::max(GetScrollMax() - GetVisibleRows() + 1, 0));
    if (P == GetScrollPos()) return;
    FSettingScroll = true;
    FVertScroll->setValue(P);
    FSettingScroll = false;
    // Marks the next InvalidateImage as a scroll, which repaints without comparing surfaces.
    FScrolled = true;
    DrawItems();
}

void TzBListView::VertScrollScroll(int action)
{
    // The bar's own range already stops at the last first row.
    if (action == QAbstractSlider::SliderMove) FDragScrollbar = FVertScroll->isSliderDown();
}

void TzBListView::VertScrollChange(int)
{
    // Values set by the list's own code are already drawn by their callers.
    if (FSettingScroll) return;
    FScrolled = true;
    DrawItems();
}

void TzBListView::UpdateDisplayPosition(bool Force)
{
    // Without items, lists reset the scroll bar (which draws) and drop types just draw.
    if (GetItemCount() <= 0) {
        if (!isDropType(FType)) UpdateScrollBar();
        else DrawItems();
        return;
    }
    // Nothing moves while the user holds the slider.
    if (FDragScrollbar) return;
    // The item kept in view: the selection, or the last touched index when the list has no
    // selection.
    const int32_t item = hasCommand(lvcSelect) ? GetSelectIndex() : FLastIndex;
    if (isDropType(FType)) UpdateDisplayFirst(item, true);
    else if (Force) UpdateScrollBar(item);
    else {
        UpdateScrollBar();
        DrawItems();
    }
    // The open pop-up list keeps in step with this one.
    if (TzBListView* list = PopupList()) list->UpdateDisplayPosition(true);
}

// ---------------------------------------------------------------- strip

int32_t TzBListView::GetDisplayCapacity()
{
    const int32_t w = GetItemWidth();
    if (GetItemCount() <= 0 || w < 1) return 0;
    // A one-item drop shows one item, as does a strip too narrow for two boxes.
    if (FType == lvDrop || FType == lvCheckDrop || rw(FInnerRect) - w < 1) return 1;
    // The first box takes its full width and each further box half of it, rounded up. For example,
    // an inner width of 100 with 22-pixel boxes gives 1 + 78 / 11 = 8.
    return 1 + (rw(FInnerRect) - w) / ((w + 1) / 2);
}

int32_t TzBListView::GetDisplayItemCount() { return std::min(GetDisplayCapacity(), GetItemCount() - FDisplayFirst); }

// -1 when there are no items.
int32_t TzBListView::GetDisplayLast() { return std::min(GetDisplayCapacity() + FDisplayFirst, GetItemCount()) - 1; }

bool TzBListView::IsDisplayIndex(int32_t AIndex) { return AIndex >= FDisplayFirst && AIndex <= GetDisplayLast(); }

void TzBListView::UpdateDisplayFirst(int32_t AIndex, bool Updt)
{
    const int32_t cap = GetDisplayCapacity();
    // A selection at or before the first shown item becomes the second shown, so one neighbour
    // stays visible on its left. At or after the last shown item it becomes the second-to-last.
    // With a capacity of 8, first 0 and item 7, the first becomes 1.
    if (AIndex <= FDisplayFirst) FDisplayFirst = AIndex - 1;
    else if (AIndex >= GetDisplayLast()) FDisplayFirst = AIndex - cap + 2;
    // The clamp keeps the strip full at its end and never starts before item 0.
    FDisplayFirst = std::clamp(FDisplayFirst, 0, std::max(GetItemCount() - cap, 0));
    if (Updt) DrawItems();
}

void TzBListView::GetStripItemRect(int32_t AIndex, TRectL& R)
{
    // An index that is not shown gets an empty rectangle one pixel left of the inner area, so hit
    // tests never match it.
    R = {FInnerRect.left - 1, FInnerRect.top, FInnerRect.left - 1, FInnerRect.bottom};
    if (!IsValidIndex(AIndex) || !IsDisplayIndex(AIndex)) return;
    if (FType == lvDrop || FType == lvCheckDrop) {
        R.right = FInnerRect.right;
        return;
    }
    const int32_t h = GetItemHeight(), w = rw(FInnerRect), n = GetDisplayItemCount();
    // The width all shown boxes would take at a pitch of h + 1, with neighbours sharing an edge
    // pixel.
    const int32_t total = (h + 1) * n - 1, k = AIndex - FDisplayFirst;
    // Everything fits: box k starts at left - 1 + (h + 1) * k and is h + 2 wide. With h = 20, that
    // is 21 pixels apart.
    if (total - w + 1 <= 0) {
        R.left += (h + 1) * k;
        R.right = R.left + h + 2;
        return;
    }
    // Otherwise the pitch shrinks, so the boxes fit in w with only the selected box at full width.
    // For example, h 20, w 100 and 8 shown give total 167 and a step of 21 * 79 / 146, about 11.4.
    const float step = float(h + 1) * float(w - h - 1) / float(total - h - 1);
    const int32_t s = hasCommand(lvcSelect) ? GetSelectIndex() : FLastIndex;
    auto c = [](float v) { return int32_t(std::ceil(v)); };
    // Items after the selection start right of its full box; items before it are cut to one step
    // each.
    if (AIndex == s) {
        R.left += c(float(k) * step);
        R.right = R.left + h + 2;
    } else if (AIndex > s) {
        R.left += c(float(k - 1) * step) + h + 2;
        R.right += c(float(k) * step) + h + 2;
    } else {
        R.left += c(float(k) * step);
        R.right += c(float(k + 1) * step);
    }
}

int32_t TzBListView::GetStripIndexAt(int32_t X, int32_t Y)
{
    if (GetItemCount() <= 0) return -1;
    // Searched from the last shown down, so where neighbours share an edge pixel the higher index
    // wins.
    for (int32_t i = GetDisplayLast(); i >= FDisplayFirst; --i) {
        TRectL r;
        GetStripItemRect(i, r);
        if (X >= r.left && X < r.right && Y >= r.top && Y < r.bottom) return i;
    }
    return -1;
}

// ---------------------------------------------------------------- item protocol

int32_t TzBListView::GetItemCount() { return 0; }
bool TzBListView::IsValidIndex(int32_t AIndex) { return AIndex >= 0 && AIndex < GetItemCount(); }
// The base has no items, and every item would be fixed.
TListViewItemTypes TzBListView::GetItemType(int32_t) { return lviAllFixed; }
std::string TzBListView::GetItemName(int32_t) { return {}; }

TListViewItemStatus TzBListView::GetItemState(int32_t AIndex)
{
    const bool selected = AIndex == GetSelectIndex();
    // The pressed or dragged item shows as the drag target and keeps its selected bit.
    if (AIndex == FLastIndex && (FDown || FDragging))
        return TListViewItemStatus(lvsBit(lviDragTarget) | (selected ? lvsBit(lviSelect) : 0));
    return selected ? lvsBit(lviSelect) : 0;
}

void TzBListView::GetItemPreviewSize(int32_t, tagSIZE& Size)
{
    // The preview square is the item height less the padding (5, or 1 without) and the border (2).
    // A 32-pixel item with both gives 25 x 25.
    const int32_t pad = (FPadding ? 5 : 1) + (FBorder ? 2 : 0);
    const int32_t e = std::max(GetItemHeight() - pad, 0);
    Size = {e, e};
}

bool TzBListView::CanPutItem(int32_t Dst)
{
    // A destination past the end means an append, which only a fixed item at a valid destination
    // refuses.
    const int32_t d = IsValidIndex(Dst) ? Dst : GetItemCount();
    return !(IsValidIndex(d) && (GetItemType(d) & lviBit(lviFixedIndex)));
}

bool TzBListView::CanDropItem(int32_t Dst, TzBListView* SrcView, int32_t Src)
{
    if (!SrcView || (SrcView->GetItemType(Src) & lviBit(lviDisableDrag))) return false;
    // Within one list a drop is a move; from another list it inserts, or appends past the end.
    if (SrcView == this) return CanMoveItem(Dst, Src);
    return IsValidIndex(Dst) ? CanInsertItem(Dst, SrcView, Src) : CanAppendItem(SrcView, Src);
}

bool TzBListView::CanMoveItem(int32_t Dst, int32_t Src)
{
    const int32_t d = IsValidIndex(Dst) ? Dst : GetItemCount();
    // Dropping into the gap just before or just after the item leaves the order as it is. For Src
    // 3, destinations 3 and 4 are refused.
    if (!IsValidIndex(Src) || Src == d || d == Src + 1) return false;
    if (GetItemType(Src) & lviBit(lviFixedIndex)) return false;
    return !(IsValidIndex(d) && (GetItemType(d) & lviBit(lviFixedIndex)));
}

bool TzBListView::CanAppendItem(TzBListView* SrcView, int32_t Src) { return SrcView && SrcView->IsValidIndex(Src); }

bool TzBListView::CanInsertItem(int32_t Dst, TzBListView* SrcView, int32_t Src)
{
    const int32_t d = IsValidIndex(Dst) ? Dst : GetItemCount();
    // The same gap rule is applied here to the source index, whichever list it comes from.
    if (!SrcView || !SrcView->IsValidIndex(Src) || d == Src || d == Src + 1) return false;
    return !(IsValidIndex(d) && (GetItemType(d) & lviBit(lviFixedIndex)));
}

bool TzBListView::CanDeleteItem(int32_t Dst) { return IsValidIndex(Dst) && !(GetItemType(Dst) & lviBit(lviFixedIndex)); }

bool TzBListView::CanDuplicateItem(int32_t Dst, TzBListView* SrcView, int32_t Src)
{
    if (IsValidIndex(Dst) && (GetItemType(Dst) & lviBit(lviFixedIndex))) return false;
    return SrcView && SrcView->IsValidIndex(Src);
}

bool TzBListView::CanEditItem(int32_t Dst) { return IsValidIndex(Dst) && !(GetItemType(Dst) & lviBit(lviFixedValue)); }

bool TzBListView::AcceptDropItem(int32_t Dst, TzBListView* SrcView, int32_t Src)
{
    return CanDropItem(Dst, SrcView, Src);
}

bool TzBListView::SelectItem(int32_t Dst, bool Updt)
{
    // An invalid index selects nothing and returns false.
    if (!IsValidIndex(Dst)) return false;
    SetSelectIndex(Dst);
    if (Updt) UpdateDisplayPosition(true);
    return true;
}

// Without lvcSelect the list has no selection, only FLastIndex.
int32_t TzBListView::GetSelectIndex() { return hasCommand(lvcSelect) ? FSelectIndex : -1; }

void TzBListView::SetSelectIndex(int32_t AIndex)
{
    if (!IsValidIndex(AIndex)) return;
    if (hasCommand(lvcSelect)) FSelectIndex = AIndex;
    // FLastIndex follows every valid call, and DoChange fires even when the index is unchanged.
    FLastIndex = AIndex;
    DoChange();
}

bool TzBListView::MoveItem(int32_t Dst, int32_t Src, bool Updt)
{
    // The destination may be the count itself, which means after the last item.
    const int32_t d = std::clamp(Dst, 0, GetItemCount());
    if (!CanMoveItem(d, Src)) return false;
    if (!DuplicateItem(d, Src, false)) return false;
    // Duplicating at or before Src pushes the original one place down. From 5 to 2, the copy lands
    // at 2 and the original at 6 is deleted.
    if (!DeleteItem(d <= Src ? Src + 1 : Src, false)) return false;
    // Moving down, the copy shifts up by the deletion: from 2 to 5 the copy lands at 5, item 2 is
    // deleted, and index 4 is selected.
    return SelectItem(d <= Src ? d : d - 1, Updt);
}

bool TzBListView::ReplaceItem(int32_t Dst, int32_t Src, bool Updt)
{
    if (Src == Dst || !IsValidIndex(Dst)) return false;
    // The copy is inserted at Dst, pushing the item it replaces to Dst + 1, which is deleted next.
    if (!DuplicateItem(Dst, Src, false)) return false;
    if (GetItemCount() > Dst + 1 && !DeleteItem(Dst + 1, false)) return false;
    return SelectItem(Dst, Updt);
}

bool TzBListView::DuplicateItem(int32_t Dst, int32_t Src, bool Updt) { return DuplicateItem(this, Dst, Src, Updt); }
// Overloads without a source copy the last touched item.
bool TzBListView::DuplicateItem(int32_t Dst, bool Updt) { return DuplicateItem(this, Dst, FLastIndex, Updt); }
bool TzBListView::DuplicateItem(TzBListView* DstView, int32_t Dst, bool Updt)
{
    return DuplicateItem(DstView, Dst, FLastIndex, Updt);
}

bool TzBListView::PutItem(int32_t Dst, bool Updt)
{
    // Past the end, the last touched item is appended; on an item, it replaces that item.
    if (!IsValidIndex(Dst)) return DuplicateItem(Dst, FLastIndex, Updt);
    return ReplaceItem(Dst, FLastIndex, Updt);
}

void TzBListView::SetSupportCommand(TListViewCommandTypes ACommand)
{
    if (ACommand == FSupportCommand) return;
    FSupportCommand = ACommand;
    // Borders, padding and the highlight come with selection and go without it.
    FBorder = FPadding = hasCommand(lvcSelect);
    FHilight = FBorder;
    DrawItems();
}

void TzBListView::DoChange()
{
    if (FOnChange) FOnChange(this);
}

bool TzBListView::GetModified() { return FModified; }

void TzBListView::SetModified(bool Value)
{
    FModified = Value;
    // The pop-up's list mirrors the flag, and FOnModified fires even when the value is unchanged.
    if (TzBListView* list = PopupList()) list->SetModified(Value);
    if (FOnModified) FOnModified(this);
}

// ---------------------------------------------------------------- pop-up

TzBListView* TzBListView::PopupList() const
{
    // Only preset pop-up forms carry a list.
    auto* f = qobject_cast<TPresetPopupForm*>(FPopupForm.data());
    return f ? f->ListView() : nullptr;
}

bool TzBListView::ShowPopupForm()
{
    if (!CreatePopupForm() || !FPopupForm) return false;
    // The handlers are attached each time, since the form is destroyed when it closes.
    FPopupForm->OnPopupOpen = [this](TPopupBaseForm* f) { PopupFormOpen(f); };
    FPopupForm->OnPopupClose = [this](TPopupBaseForm* f) { PopupFormClose(f); };
    const QPoint at = mapToGlobal(QPoint(0, height()));
    const QRect r(mapToGlobal(QPoint(0, 0)), size());
    // The control's screen rectangle, with QRect's inclusive right and bottom turned into
    // exclusive edges; the form opens just below the control.
    const TRectL ex{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    FPopupForm->ShowPopUp(at.x(), at.y(), &ex);
    return true;
}

bool TzBListView::DestroyPopupForm()
{
    TPopupBaseForm* f = FPopupForm.data();
    // Cleared first, so PopupList finds no form during the teardown.
    FPopupForm = nullptr;
    if (!f) return true;
    f->OnPopupOpen = nullptr;
    f->OnPopupClose = nullptr;
    if (f->IsOpen()) f->ClosePopUp();
    f->hide();
    // Deferred, since this runs from the form's own close handler through PopupFormClose and
    // EndPopupForm; the form is deleted once control returns to the event loop.
    f->deleteLater();
    return true;
}

void TzBListView::PopupFormOpen(TPopupBaseForm*)
{
    TzBListView* list = PopupList();
    if (!list) return;
    // The views keep the flag in their set: the field would clear it there.
    list->SetModified(GetModified());
    // The pop-up list's changes are routed back into this list.
    list->FOnChange = [this](TzBListView* s) { PopupListChange(s); };
    list->FOnModified = [this](TzBListView* s) { PopupListModified(s); };
}

void TzBListView::PopupListChange(TzBListView*)
{
    // The pop-up list changed the set's current item, from which this list
    // reads its selection.
    SetSelectIndex(GetSelectIndex());
    UpdateDisplayPosition(true);
    DoChange();
}

void TzBListView::PopupListModified(TzBListView* Sender)
{
    // Set directly, not through SetModified, so nothing echoes back into the pop-up and
    // FOnModified does not fire.
    if (Sender) FModified = Sender->GetModified();
}

void TzBListView::PopupFormClose(TPopupBaseForm* Sender)
{
    auto* f = qobject_cast<TPresetPopupForm*>(Sender);
    // A form closed without mrOK restores the index it opened with; an OK, or a null sender,
    // reports the change.
    if (Sender && Sender->PopupResult() != mrOK) {
        if (f) SetSelectIndex(f->OldIndex());
    } else {
        DoChange();
    }
    EndPopupForm();
}

void TzBListView::EndPopupForm()
{
    UpdateDisplayPosition(true);
    if (TzBListView* list = PopupList()) {
        // The handlers are removed before the form goes, so the list inside it calls nothing here.
        list->FOnChange = nullptr;
        list->FOnModified = nullptr;
    }
    DestroyPopupForm();
}

void TzBListView::TakePopupSelection(TzBListView* Sender)
{
    if (Sender) SetSelectIndex(Sender->GetSelectIndex());
    UpdateDisplayPosition(true);
}

void TzBListView::SetChecked(bool Value)
{
    // Only a check-drop list has a check box, and an unchanged value draws and reports nothing.
    if (FType != lvCheckDrop || Value == FChecked) return;
    FChecked = Value;
    DrawDropButton();
    DoChange();
}

void TzBListView::SetDirection(TListViewDirection Value)
{
    if (Value == FDirection) return;
    FDirection = Value;
    // Only grid-type lists depend on the order for their layout.
    if (isListType(FType) || FType == lvText) UpdateDisplayPosition(true);
}

bool TzBListView::Scroll(Qt::KeyboardModifiers, int32_t WheelDelta, TPoint MousePos)
{
    if (isDropType(FType)) return false;
    const QPoint local = mapFromGlobal(QPoint(MousePos.x, MousePos.y));
    // Outside the list or with nothing to scroll, the saved part of a notch is dropped and the
    // event is not taken.
    if (!rect().contains(local) || !FVertScroll->isEnabled()) {
        FWheelRest = 0;
        return false;
    }
    // A sideways turn (no vertical part) is not for the list.
    if (WheelDelta == 0) return false;
    // A row a notch: a fine wheel or a touch pad sends parts of a notch,
    // which add up.
    FWheelRest += WheelDelta;
    // Truncates toward zero, so the remainder keeps its sign. With 120 a notch, two 60-unit turns
    // give one notch; -200 gives -1 notch with -80 left over.
    const int32_t notches = FWheelRest / QWheelEvent::DefaultDeltasPerStep;
    FWheelRest -= notches * QWheelEvent::DefaultDeltasPerStep;
    // Turning the wheel away (positive delta) moves toward the first row.
    if (notches != 0) SetScrollPos(GetScrollPos() - notches);
    return true;
}

void TzBListView::wheelEvent(QWheelEvent* event)
{
    const QPoint g = event->globalPosition().toPoint();
    if (Scroll(event->modifiers(), event->angleDelta().y(), {g.x(), g.y()})) event->accept();
    else QWidget::wheelEvent(event);
}

bool TzBListView::eventFilter(QObject* watched, QEvent* event)
{
    // Anything but a wheel over the scroll bar goes to the base filter.
    if (watched != FVertScroll || event->type() != QEvent::Wheel) return QWidget::eventFilter(watched, event);
    auto* e = static_cast<QWheelEvent*>(event);
    const QPoint g = e->globalPosition().toPoint();
    // Not taken: handed on to the list's parent.
    if (!Scroll(e->modifiers(), e->angleDelta().y(), {g.x(), g.y()})) e->ignore();
    return true;
}

// ---------------------------------------------------------------- painting

void TzBListView::InvalidateImage(const TRectL& r)
{
    // A part-repaint leaves the shown record outdated, so the next full refresh repaints.
    FShown.clear();
    // The rectangle is in list-surface coordinates, offset here by the inner area.
    update(QRect(FInnerRect.left + r.left, FInnerRect.top + r.top, rw(r), rh(r)));
}

void TzBListView::InvalidateImage()
{
    // Reads and clears the scroll flag in one step.
    const bool scrolled = std::exchange(FScrolled, false);
    // A hidden list is painted in full when it shows.
    if (!isVisible()) {
        FShown.clear();
        return;
    }
    // A scroll always shows something new: the record of it is taken by the
    // next refresh that is not a scroll, so that a page turn does not pay for
    // a copy of the whole surface.
    if (scrolled) {
        FShownStale = true;
        update();
        return;
    }
    const size_t n = FImage.GetPrepared() ? size_t(FImage.FWidth) * size_t(FImage.FHeight) : 0;
    // An unchanged surface causes no repaint, at the price of one whole-surface comparison.
    if (n > 0 && !FShownStale && FShown.size() == n && std::equal(FShown.begin(), FShown.end(), FImage.FImage))
        return;
    // The copy is the record the next refresh compares against.
    FShown.assign(FImage.FImage, FImage.FImage + n);
    FShownStale = false;
    update();
}

void TzBListView::PlaceWork(const TRectL& R)
{
    const int k = FRatio;
    // Positions and the board's cell size are scaled to device pixels.
    if (FUseCheckBoard)
        checkerRGB(FImage, R.left * k, R.top * k, FWork, {FCheckSize.cx * k, FCheckSize.cy * k}, FCheckColor1,
                   FCheckColor2);
    else copyRGB(FImage, R.left * k, R.top * k, FWork);
}

void TzBListView::DrawItems()
{
    if (!FImage.GetPrepared()) return;
    // Opaque, as every other write to the surface keeps its alpha: it is
    // shown as it is, without a copy.
    FImage.FColor = clGrayText32 | 0xFF000000u;
    if (GetItemCount() <= 0) {
        FImage.Clear();
        InvalidateImage();
        return;
    }
    // The grid's cells cover their own area: DrawItemsNormal clears the rest.
    if (isDropType(FType)) FImage.Clear();
    // The whole surface in logical pixels, so a one-item drop fills the inner area.
    const TRectL whole{0, 0, FImage.FWidth / FRatio, FImage.FHeight / FRatio};
    if (FType == lvDrop || FType == lvCheckDrop) {
        DrawItemDrop(GetSelectIndex(), whole, lvsBit(lviSelect));
        if (FType == lvCheckDrop && AppearanceManager) {
            const TMemoryGraphic& g = AppearanceManager->GetCheckBoxImage(FChecked ? 1 : 0, FCheckState);
            // The check box is placed relative to the inner area, as FImage's origin is the inner
            // top-left.
            devicePixels::blendPicture(FImage, FRatio, FCheckRect.left - FInnerRect.left,
                                       FCheckRect.top - FInnerRect.top, g, blendCopy, blendKeep);
        }
        InvalidateImage();
    } else if (FType == lvDropMulti) DrawItemsDrop();
    else DrawItemsNormal();
}

void TzBListView::NormalRange(int32_t& first, int32_t& last)
{
    // The items at the inner area's two corners. In bottom-up order the top-left item has the
    // higher index, hence the swap.
    first = GetGridIndexAt(FInnerRect.left, FInnerRect.top);
    last = GetGridIndexAt(FInnerRect.right - 1, FInnerRect.bottom - 1);
    if (first < 0 && FDirection == lvdTopDown) first = GetScrollPos() * GetColumnCount();
    // A corner in the strip right of the last column gives -1. With an inner width of 82 and
    // 24-pixel items, column 81 / 24 = 3 is out of range, so the last index comes from the scroll
    // position and the visible rows.
    if (last < 0) last = FDirection == lvdTopDown ? (GetScrollPos() + GetVisibleRows()) * GetColumnCount() - 1 : 0;
    if (first > last) std::swap(first, last);
}

void TzBListView::DrawItemsNormal()
{
    int32_t first = 0, last = 0;
    NormalRange(first, last);
    const int32_t n = GetItemCount();
    ClearOutsideCells(first, last);
    // Only items that exist are drawn within the shown range.
    for (int32_t i = std::max(first, 0); i <= std::min(n - 1, last); ++i) DrawItemNormal(i, GetItemState(i));
    // The insertion marker is drawn after the cells, so it lies over them.
    if (FDragging && FLastAccept) DrawDragPos(FDropIndex);
    InvalidateImage();
}

void TzBListView::ClearOutsideCells(int32_t first, int32_t last)
{
    // Whole rows of cells from column 0 to the last: they cover the bounding
    // box of the first and last cells. Anything else is cleared whole.
    const int32_t cols = GetColumnCount();
    // A range starting before item 0 or ending past the last item leaves part of a row empty, so
    // everything is cleared.
    if (first < 0 || last >= GetItemCount() || cols <= 0) {
        FImage.Clear();
        return;
    }
    const bool down = FDirection == lvdTopDown;
    // The cells cover one box only when the first shown item starts a row and the last ends one;
    // otherwise everything is cleared.
    if (GetColumnOfIndex(down ? first : last) != 1 || GetColumnOfIndex(down ? last : first) != cols) {
        FImage.Clear();
        return;
    }
    TRectL a, b;
    GetGridItemRect(first, a);
    GetGridItemRect(last, b);
    const int k = FRatio, w = FImage.FWidth, h = FImage.FHeight;
    const int32_t x1 = std::clamp(std::max(a.right, b.right) * k, 0, w);
    const int32_t y0 = std::clamp(std::min(a.top, b.top) * k, 0, h);
    const int32_t y1 = std::clamp(std::max(a.bottom, b.bottom) * k, y0, h);
    const TColor32 c = FImage.FColor;
    // The areas right of, above and below the box of cells are cleared; the cells cover the rest.
    FImage.FillRectangle(TRectL{x1, 0, w, h}, c, blendCopy, blendCopy);
    FImage.FillRectangle(TRectL{0, 0, x1, y0}, c, blendCopy, blendCopy);
    FImage.FillRectangle(TRectL{0, y1, x1, h}, c, blendCopy, blendCopy);
}

void TzBListView::RedrawItem(int32_t AIndex)
{
    if (!FImage.GetPrepared() || !IsValidIndex(AIndex)) return;
    // The drop types and a drag's insertion marker span more than one cell.
    if (isDropType(FType) || (FDragging && FLastAccept)) {
        DrawItems();
        return;
    }
    int32_t first = 0, last = 0;
    NormalRange(first, last);
    // An item out of view needs no drawing.
    if (AIndex < first || AIndex > last) return;
    DrawItemNormal(AIndex, GetItemState(AIndex));
    TRectL r;
    GetGridItemRect(AIndex, r);
    const int k = FRatio;
    const int32_t x0 = std::max(r.left * k, 0), x1 = std::min(r.right * k, FImage.FWidth);
    const int32_t y0 = std::max(r.top * k, 0), y1 = std::min(r.bottom * k, FImage.FHeight);
    if (x0 >= x1 || y0 >= y1) return;
    // The record of the last whole repaint follows the cell, so that the
    // next periodic refresh of an unchanged list still repaints nothing.
    if (!FShownStale && FShown.size() == size_t(FImage.FWidth) * size_t(FImage.FHeight)) {
        // The record copies the new cell, so the next whole refresh still finds the surface
        // unchanged.
        for (int32_t y = y0; y < y1; ++y)
            std::copy(FImage.Seek(x0, y), FImage.Seek(x1, y), FShown.begin() + (int64_t(y) * FImage.FWidth + x0));
    }
    update(QRect(FInnerRect.left + r.left, FInnerRect.top + r.top, rw(r), rh(r)));
}

void TzBListView::DrawItemNormal(int32_t AIndex, TListViewItemStatus State)
{
    if (!FWork.GetPrepared()) return;
    const int k = FRatio;
    const TRectL all{0, 0, GetItemWidth(), GetItemHeight()};
    // The frame covers the whole cell; the fill below, one pixel smaller, leaves only its right
    // and bottom edges, which separate neighbouring cells.
    frameRGB(FWork, k, all, clWindowFrame32);
    const TRectL inner{0, 0, all.right - 1, all.bottom - 1};
    // Selection wins over the drag-target state.
    const TColor32 fill = (State & lvsBit(lviSelect))       ? clHighlight32
                          : (State & lvsBit(lviDragTarget)) ? clWindow32
                                                            : clBtnFace32;
    fillRGB(FWork, devicePixels::scaled(inner, k), fill);
    if (isIconType(FType)) DrawItemIcon(inner, AIndex, State);
    else if (isListType(FType)) DrawItemList(inner, AIndex, State);
    else DrawItemText(inner, AIndex, State);
    // The drag target gets a highlight outline inside its cell.
    if (State & lvsBit(lviDragTarget)) frameRGB(FWork, k, inner, clHighlight32);
    TRectL r;
    GetGridItemRect(AIndex, r);
    PlaceWork(r);
}

static TColor32 borderColour(TListViewItemStatus State)
{
    if (State & lvsBit(lviSelect)) return clHighlightText32;
    if (State & lvsBit(lviDragTarget)) return clWindowText32;
    return clGrayText32;
}

void TzBListView::DrawItemIcon(const TRectL& ARect, int32_t AIndex, TListViewItemStatus State)
{
    tagSIZE size;
    GetItemPreviewSize(AIndex, size);
    // Centred in the cell. A 31-pixel area with a 25-pixel preview starts at (31 - 25) / 2 = 3.
    const int32_t x = ARect.left + (rw(ARect) - size.cx) / 2, y = ARect.top + (rh(ARect) - size.cy) / 2;
    const TRectL p{x, y, x + size.cx, y + size.cy};
    if (size.cx <= 0 || size.cy <= 0) return;
    // The border lies one pixel outside the preview and is coloured by the item's state.
    if (FBorder) frameRGB(FWork, FRatio, {p.left - 1, p.top - 1, p.right + 1, p.bottom + 1}, borderColour(State));
    // The subclass draws the preview into a device-pixel rectangle of the work cell.
    DrawPreviewIcon(FWork, devicePixels::scaled(p, FRatio), AIndex, State);
}

void TzBListView::DrawItemList(const TRectL& ARect, int32_t AIndex, TListViewItemStatus State)
{
    // A row shows a square preview as wide as the row is high, and the name after it.
    DrawItemIcon({ARect.left, ARect.top, ARect.left + rh(ARect), ARect.bottom}, AIndex, State);
    DrawItemText({ARect.left + rh(ARect), ARect.top, ARect.right, ARect.bottom}, AIndex, State);
}

void TzBListView::DrawItemText(const TRectL& ARect, int32_t AIndex, TListViewItemStatus State)
{
    const TColor32 c = (State & lvsBit(lviSelect)) ? clHighlightText32 : clWindowText32;
    // A 3-pixel margin each side, which GetItemTextRect repeats.
    TRectL r{ARect.left + 3, ARect.top, ARect.right - 3, ARect.bottom};
    if (r.right <= r.left) return;
    const QString name = QString::fromStdString(GetItemName(AIndex));
    devicePixels::drawText(FWork, FRatio, name, r, font(), c,
                           ttcPainter::DT_SINGLELINE | ttcPainter::DT_VCENTER | ttcPainter::DT_END_ELLIPSIS);
}

// The base has no previews.
void TzBListView::DrawPreviewIcon(TMemoryGraphic&, const TRectL&, int32_t, TListViewItemStatus) {}

void TzBListView::GetItemTextRect(int32_t AIndex, TRectL& R)
{
    TRectL r;
    GetItemRect(AIndex, r);
    // Icons and drops show no name, so there is no text rectangle.
    if (isIconType(FType) || isDropType(FType)) {
        R = {0, 0, 0, 0};
        return;
    }
    // The same margins as DrawItemList and DrawItemText, so a click on the drawn name falls
    // inside.
    if (isListType(FType)) r = {r.left + rh(r) + 3, r.top, r.right - 3, r.bottom};
    else r = {r.left + 3, r.top, r.right - 3, r.bottom};
    const QString name = QString::fromStdString(GetItemName(AIndex));
    QFontMetrics fm(font());
    // The width is that of the elided text, so clicks right of a short name do not start a rename.
    const QString shown = fm.elidedText(name, Qt::ElideRight, std::max(rw(r), 0));
    const int32_t tw = fm.horizontalAdvance(shown), th = fm.height();
    const int32_t top = r.top + (rh(r) - th) / 2;
    R = {r.left, top, r.left + tw, top + th};
}

void TzBListView::DrawItemDrop(int32_t AIndex, const TRectL& ARect, TListViewItemStatus State)
{
    if (!IsValidIndex(AIndex)) return;
    const int k = FRatio;
    const int32_t w = std::max(rw(ARect), 4), h = std::max(rh(ARect), 4);
    // The work cell is resized to the box the drop item is drawn into.
    if (FWork.FWidth != w * k || FWork.FHeight != h * k) FWork.SetSize(w * k, h * k);
    FWork.FColor = clBtnFace32;
    FWork.Clear();
    TRectL work{0, 0, w, h};
    if (FType == lvDropMulti) {
        // A strip box has a frame, and its preview is inset one pixel each side so the frame stays
        // visible.
        frameRGB(FWork, k, work, clWindowFrame32);
        work = {1, 0, w - 1, h};
    }
    DrawPreviewIcon(FWork, devicePixels::scaled(work, k), AIndex, State);
    PlaceWork(ARect);
    // Unselected items are dimmed under a translucent grey. Colour blends linearly at alpha 170,
    // and the surface alpha is kept.
    if (!(State & lvsBit(lviSelect))) {
        const TRectL veil{ARect.left + (FType == lvDropMulti ? 1 : 0), ARect.top,
                          ARect.right - (FType == lvDropMulti ? 1 : 0), ARect.bottom};
        devicePixels::fill(FImage, k, veil, color32(85, 85, 85, 170), blendLinear, blendKeep);
    }
}

void TzBListView::DrawItemsDrop()
{
    const int32_t h = GetItemHeight(), w = rw(FInnerRect);
    const int32_t s = hasCommand(lvcSelect) ? GetSelectIndex() : FLastIndex;
    const int32_t last = GetDisplayLast(), n = GetDisplayItemCount();
    // The selected position, limited to the last shown item.
    const int32_t m = std::min(s, last);
    const int32_t total = (h + 1) * n - 1;
    auto box = [h](int32_t x) { return TRectL{x, 0, x + h + 2, h}; };
    int32_t stopX = 0;
    // Items before the selection are drawn left to right and those after it right to left, so each
    // overlaps toward the selection, which is drawn last on top.
    const TListViewItemStatus sState = GetItemState(s);
    if (total - w + 1 <= 0) {
        // Everything fits: boxes start at x = -1 and then every h + 1 pixels.
        for (int32_t i = FDisplayFirst, x = -1; i < m; ++i, x += h + 1) DrawItemDrop(i, box(x), GetItemState(i));
        // The last box starts at total - h - 1. With h 20 and 3 shown, total is 62 and the boxes
        // run 41, 20, then the selection at stopX.
        int32_t x = total - h - 1;
        for (int32_t i = last; i > m; --i, x -= h + 1) DrawItemDrop(i, box(x), GetItemState(i));
        stopX = x;
    } else {
        const float step = float(h + 1) * float(w - h - 1) / float(total - h - 1);
        for (int32_t i = FDisplayFirst; i < m; ++i)
            DrawItemDrop(i, box(-1 + int32_t(std::ceil(float(i - FDisplayFirst) * step))), GetItemState(i));
        int32_t d = 0;
        for (int32_t i = last; i > m; --i, ++d)
            DrawItemDrop(i, box((w - h - 1) - int32_t(std::ceil(float(d) * step))), GetItemState(i));
        // The selected box takes the place after the last box drawn from the right.
        stopX = (w - h - 1) - int32_t(std::ceil(float(d) * step));
    }
    // A selection that is not shown leaves its place to the last shown item before it.
    DrawItemDrop(IsDisplayIndex(s) ? s : m, box(stopX), sState);
    if (AppearanceManager) {
        // Arrows mark items hidden to the left or to the right.
        if (FDisplayFirst > 0) {
            const TMemoryGraphic& g = AppearanceManager->GetArrowImage(2, FLeftArrowState);
            blendGlyph(FImage, FRatio, 1, (FImage.FHeight / FRatio - g.FHeight) / 2, g);
        }
        if (GetDisplayLast() < GetItemCount() - 1) {
            const TMemoryGraphic& g = AppearanceManager->GetArrowImage(3, FRightArrowState);
            blendGlyph(FImage, FRatio, FImage.FWidth / FRatio - g.FWidth - 1, (FImage.FHeight / FRatio - g.FHeight) / 2,
                       g);
        }
    }
    InvalidateImage();
}

void TzBListView::DrawDragPos(int32_t AIndex)
{
    const int32_t count = GetItemCount();
    // The gap after the last item is a valid place to drop.
    AIndex = std::clamp(AIndex, 0, count);
    TRectL r;
    GetItemRect(AIndex, r);
    const int32_t x = r.left, w = rw(r), h = rh(r);
    // The marker sits above the target item, or below it in bottom-up order, as that is where the
    // gap is on screen.
    const int32_t y = FDirection == lvdBottomUp ? r.bottom : r.top;
    auto box = [this](int32_t bx, int32_t by, int32_t bw, int32_t bh) {
        fillRGB(FImage, devicePixels::scaled({bx, by, bx + bw, by + bh}, FRatio), clWindowFrame32);
    };
    if (isListType(FType) || FType == lvText) {
        // A horizontal bar with ticks at both ends across the row's width.
        box(x, y - 4, 1, 7);
        box(x + 1, y - 3, 1, 5);
        box(x + w - 2, y - 3, 1, 5);
        box(x + w - 1, y - 4, 1, 7);
        box(x + 2, y - 2, w - 4, 3);
    } else if (isIconType(FType)) {
        // Icons get brackets facing the gap: a right bracket at the previous cell's right edge and
        // a left one at the target's left edge.
        if (AIndex > 0) {
            TRectL p;
            GetItemRect(AIndex - 1, p);
            const int32_t x2 = p.left + w, y2 = p.top;
            box(x2 - 4, y2 - 1, 4, 1);
            box(x2 - 3, y2, 3, 1);
            box(x2 - 3, y2 + h - 2, 3, 1);
            box(x2 - 4, y2 + h - 1, 4, 1);
            box(x2 - 2, y2 + 1, 2, h - 3);
        }
        box(x, y - 1, 3, 1);
        box(x, y, 2, 1);
        box(x, y + h - 2, 2, 1);
        box(x, y + h - 1, 3, 1);
        box(x, y + 1, 1, h - 3);
    }
}

void TzBListView::ManagerAttached(int32_t LastIndex, const TNotifyEvent& OnChangeManager)
{
    // The previews belong to the old data, so they are dropped before the list is redrawn.
    InvalidatePreviews();
    FLastIndex = LastIndex;
    DrawDropButton();
    UpdateDisplayPosition(true);
    // The owner hears of the new data once the list shows it.
    if (OnChangeManager) OnChangeManager(this);
}

void TzBListView::ManagerDetached()
{
    InvalidatePreviews();
    FLastIndex = -1;
    UpdateDisplayPosition(true);
    DrawDropButton();
}

void TzBListView::DrawDropButton()
{
    if (!FButton.GetPrepared()) return;
    FButton.FColor = clBtnFace32;
    // A left separator line and a downward triangle made of rows 5, 3 and 1 pixels wide. At 10 x
    // 20 these rows are x 3..7, 4..6 and 5 around y 9..11.
    FButton.Clear();
    const int k = FRatio;
    const int32_t bw = FButton.FWidth / k, bh = FButton.FHeight / k;
    auto box = [this, k](const TRectL& r) { fillRGB(FButton, devicePixels::scaled(r, k), clWindowFrame32); };
    box({0, 0, 1, bh});
    const int32_t cx = bw / 2, cy = bh / 2;
    box({cx - 2, cy - 1, cx + 3, cy});
    box({cx - 1, cy, cx + 2, cy + 1});
    box({cx, cy + 1, cx + 1, cy + 2});
    update(QRect(FInnerRect.right, FInnerRect.top, bw, bh));
}

void TzBListView::paintEvent(QPaintEvent*)
{
    // Catches a ratio change, such as a move to another screen, before painting.
    followRatio();
    QPainter p(this);
    PaintTo(p);
}

void TzBListView::PaintTo(QPainter& p)
{
    const QColor shadow = QColor::fromRgba(clBtnShadow32), light = QColor::fromRgba(clBtnHighlight32);
    const int w = width(), h = height();
    // A sunken bevel: shadow along the top and left, light along the right and bottom, and a frame
    // just inside.
    p.fillRect(0, 0, w, 1, shadow);
    p.fillRect(0, 0, 1, h, shadow);
    p.fillRect(w - 1, 0, 1, h, light);
    p.fillRect(0, h - 1, w, 1, light);
    devicePixels::outline(p, QRect(1, 1, w - 2, h - 2), QColor::fromRgba(clWindowFrame32));
    // FImage is kept opaque, so it is painted without blending.
    devicePixels::paintOpaque(p, FInnerRect.left, FInnerRect.top, FImage, FRatio);
    if (isDropType(FType)) devicePixels::paint(p, FInnerRect.right, FInnerRect.top, FButton, FRatio);
}

// ---------------------------------------------------------------- interaction

void TzBListView::ShowFailure() { zbConfig::showWarning(zbRes::loadString(S_LV_OPERATION_FAILED)); }

void TzBListView::UpdateCursor(Qt::KeyboardModifiers, int32_t, int32_t)
{
    // Every entry of the action cursor table is the arrow.
    setCursor(Qt::ArrowCursor);
}

void TzBListView::UpdateArrowStates(int32_t X, int32_t Y)
{
    if (!isDropType(FType)) return;
    const int32_t i = GetStripIndexAt(X, Y);
    // An arrow lights when the pointer is over the first or last shown item. A redraw happens only
    // when either state changes.
    const TGlyphState l = i == FDisplayFirst ? gsActive : gsNone;
    const TGlyphState r = i == GetDisplayLast() ? gsActive : gsNone;
    if (l == FLeftArrowState && r == FRightArrowState) return;
    FLeftArrowState = l;
    FRightArrowState = r;
    DrawItems();
}

void TzBListView::UpdateCheckState(int32_t X, int32_t Y)
{
    if (FType != lvCheckDrop) return;
    const bool in = X >= FCheckRect.left && X < FCheckRect.right && Y >= FCheckRect.top && Y < FCheckRect.bottom;
    FCheckState = in ? gsActive : gsNone;
    // Redrawn on every call, whether or not the state changed.
    DrawItems();
}

void TzBListView::UpdateItemHint(int32_t X, int32_t Y)
{
    const int32_t i = GetItemIndexAt(X, Y);
    if (!IsValidIndex(i)) {
        FHint.clear();
        setToolTip({});
        return;
    }
    // The hint is rebuilt only when the pointer moves to another item.
    if (i == FHintIndex && !FHint.isEmpty()) return;
    FHintIndex = i;
    QString name = QString::fromStdString(GetItemName(i));
    if (name.isEmpty()) name = "(" + QString::fromUtf8(zbRes::loadStr(S_LV_UNDEFINED)) + ")";
    // The item's name, or a bracketed placeholder when it has none, is put into the hint text at
    // its %s.
    FHint = QString::fromUtf8(zbRes::loadStr(S_LV_ITEM_HINT)).replace(QLatin1String("%s"), name);
    QToolTip::hideText();
    // No tooltip is shown during a drag.
    if (!FDragging) setToolTip(FHint);
}

void TzBListView::SetDragging(bool Value)
{
    FDragging = Value;
    if (Value) {
        setToolTip({});
        // The timer drives autoscroll while the drag lasts.
        if (!FScrollTimer->isActive()) FScrollTimer->start();
    } else FScrollTimer->stop();
}

bool TzBListView::event(QEvent* e) { return QWidget::event(e); }

void TzBListView::keyPressEvent(QKeyEvent* event)
{
    // Arrows move the selection on screen (the order may run bottom-up),
    // page keys by a screenful, Home and End to the ends.
    const int32_t count = GetItemCount();
    // Keys move from the selection, or from the last touched item when the list has no selection.
    const int32_t cur = hasCommand(lvcSelect) ? GetSelectIndex() : FLastIndex;
    // Drop types and empty lists leave keys to the parent.
    if (count <= 0 || isDropType(FType)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A page is one row less than the rows shown. With 3 columns and 4 rows, that is 9 items.
    const int32_t cols = GetColumnCount(), page = cols * std::max(GetVisibleRows() - 1, 1);
    // In bottom-up order the item indices run opposite to the screen, so each step is mirrored.
    const int32_t sign = FDirection == lvdTopDown ? 1 : -1;
    int32_t step = 0;
    switch (event->key()) {
    case Qt::Key_Left: step = -sign; break;
    case Qt::Key_Right: step = sign; break;
    case Qt::Key_Up: step = -sign * cols; break;
    case Qt::Key_Down: step = sign * cols; break;
    case Qt::Key_PageUp: step = -sign * page; break;
    case Qt::Key_PageDown: step = sign * page; break;
    case Qt::Key_Home: step = (FDirection == lvdTopDown ? 0 : count - 1) - cur; break;
    case Qt::Key_End: step = (FDirection == lvdTopDown ? count - 1 : 0) - cur; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // Without a valid current item, any key goes to item 0.
    const int32_t next = IsValidIndex(cur) ? std::clamp(cur + step, 0, count - 1) : 0;
    if (next != cur) SelectItem(next, true);
    event->accept();
}

void TzBListView::mousePressEvent(QMouseEvent* event)
{
    const int32_t X = int32_t(event->position().x()), Y = int32_t(event->position().y());
    // Only the left button acts, and only when the control accepts the mouse.
    if (event->button() != Qt::LeftButton || !ModCtrls::controlAcceptsMouse(this)) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Cleared on each press; only a plain click on an item sets it again, which allows a drag.
    FDown = false;
    const Qt::KeyboardModifiers shift = event->modifiers();
    UpdateCursor(shift, X, Y);
    const int32_t area = GetHitArea(X, Y);
    if (area == haOutside || area == haSpecial) return;
    if (area == haCheck) {
        // A click on the check box only toggles it.
        SetChecked(!FChecked);
        DrawItems();
        return;
    }
    // When the pop-up cannot open, the click goes on as an item click.
    if (area == haDropButton && ShowPopupForm()) return;
    FLastPos = {X, Y};
    // Set before the commands below, which act on it.
    FLastIndex = GetItemIndexAt(X, Y);
    if (area == haEmpty) {
        // A click on an empty cell appends a copy of the last touched item.
        if (hasCommand(lvcAppend) && !PutItem(GetItemCount(), true)) ShowFailure();
        return;
    }
    if (!IsValidIndex(FLastIndex)) return;
    const bool ctrl = shift & Qt::ControlModifier, sh = shift & Qt::ShiftModifier, alt = shift & Qt::AltModifier;
    // Ctrl+Shift inserts a copy, Ctrl deletes, and Shift puts the last touched item here. Alt
    // alone does nothing but redraw.
    if (ctrl && sh) {
        if (hasCommand(lvcInsert)) DuplicateItem(FLastIndex, true);
    } else if (ctrl) {
        if (hasCommand(lvcDelete)) DeleteItem(FLastIndex, true);
    } else if (sh) {
        if (hasCommand(lvcReplace)) PutItem(FLastIndex, true);
    } else if (!alt) {
        FDown = true;
        SelectItem(FLastIndex, true);
        if (!(GetItemType(FLastIndex) & lviBit(lviFixedName))) {
            TRectL r;
            GetItemTextRect(FLastIndex, r);
            // A plain click on the name of an item whose name is not fixed starts renaming.
            if (X >= r.left && X < r.right && Y >= r.top && Y < r.bottom) EditItemName(FLastIndex);
        }
    }
    DrawItems();
}

QWidget* TzBListView::widgetAtGlobal(const QPoint& global)
{
    QWidget* w = QApplication::widgetAt(global);
    if (!w) {
        // Offscreen platforms may not find top-levels by point: search ours.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || !top->geometry().contains(global)) continue;
            w = top->childAt(top->mapFromGlobal(global));
            if (w) break;
        }
    }
    return w;
}

TzBListView* TzBListView::listAtGlobal(const QPoint& global) const
{
    QWidget* w = widgetAtGlobal(global);
    while (w && !qobject_cast<TzBListView*>(w)) w = w->parentWidget();
    return qobject_cast<TzBListView*>(w);
}

void TzBListView::forwardDrag(const QPoint& global, bool drop)
{
    FDragGlobal = global;
    TzBListView* target = listAtGlobal(global);
    // Only lists of the same dynamic type as the source take part in the drag.
    if (target && typeid(*target) != typeid(*this)) target = nullptr;
    // The previous target is told the pointer left before another one is served.
    if (FDragTarget && FDragTarget != target) {
        FDragTarget->DragLeave();
        FDragTarget = nullptr;
    }
    if (!target) {
        if (OnDragOutside)
            if (QWidget* w = widgetAtGlobal(global); w && !qobject_cast<TzBListView*>(w)) OnDragOutside(this, w, drop);
        return;
    }
    const QPoint p = target->mapFromGlobal(global);
    if (drop) {
        target->DragDrop(this, p.x(), p.y());
        // The source's own drag state is reset by its release handler, so only another target gets
        // DragLeave here.
        if (target != this) target->DragLeave();
        FDragTarget = nullptr;
        return;
    }
    FDragTarget = target;
    bool accept = false;
    target->DragOver(this, p.x(), p.y(), accept);
}

void TzBListView::mouseMoveEvent(QMouseEvent* event)
{
    const int32_t X = int32_t(event->position().x()), Y = int32_t(event->position().y());
    if (!ModCtrls::controlAcceptsMouse(this)) return;
    if (s_dragSource == this) {
        forwardDrag(event->globalPosition().toPoint(), false);
        return;
    }
    if (hasCommand(lvcDrag)) {
        const bool noMods = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        // A drag starts only from a plain left press on an item, with the pointer still over an
        // item and moved at least the platform drag distance on either axis.
        if ((event->buttons() & Qt::LeftButton) && FDown && noMods && IsValidIndex(FLastIndex) &&
            IsValidIndex(GetItemIndexAt(X, Y)) &&
            (std::abs(X - FLastPos.x) >= QApplication::startDragDistance() ||
             std::abs(Y - FLastPos.y) >= QApplication::startDragDistance())) {
            SetDragging(true);
            s_dragSource = this;
            forwardDrag(event->globalPosition().toPoint(), false);
            return;
        }
        // Without a drag the pointer only updates the hint and the cursor.
        UpdateItemHint(X, Y);
        UpdateCursor(event->modifiers(), X, Y);
    } else UpdateItemHint(X, Y);
    UpdateArrowStates(X, Y);
    UpdateCheckState(X, Y);
}

void TzBListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (s_dragSource == this && event->button() == Qt::LeftButton) {
        s_dragSource = nullptr;
        forwardDrag(event->globalPosition().toPoint(), true);
    }
    SetDragging(false);
    // Every release ends pressing and dragging, even when no drag started.
    FDown = false;
    DrawItems();
}

void TzBListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int32_t X = int32_t(event->position().x()), Y = int32_t(event->position().y());
    if (!hasCommand(lvcEditDialog) || event->button() != Qt::LeftButton) return;
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) return;
    const int32_t i = GetItemIndexAt(X, Y);
    // Only the item just pressed by this double click opens the value editor, and only if its
    // value is not fixed.
    if (i == FLastIndex && GetHitArea(X, Y) == haItem && !(GetItemType(i) & lviBit(lviFixedValue))) EditItemValue(i);
}

void TzBListView::enterEvent(QEnterEvent* event)
{
    if (ModCtrls::hoverEnter(this)) {
        const QPoint p = event->position().toPoint();
        UpdateArrowStates(p.x(), p.y());
        UpdateCheckState(p.x(), p.y());
    }
}

void TzBListView::leaveEvent(QEvent*)
{
    if (!ModCtrls::hoverLeave(this)) return;
    // Leaving unlights both arrows and the check box.
    FLeftArrowState = FRightArrowState = FCheckState = gsNone;
    DrawItems();
}

void TzBListView::DragOver(TzBListView* Source, int32_t X, int32_t Y, bool& Accept)
{
    Accept = false;
    // Lists of another dynamic type never accept.
    if (!Source || typeid(*Source) != typeid(*this)) return;
    Accept = hasCommand(lvcDrop);
    if (!Accept) {
        FLastAccept = false;
        return;
    }
    FDropIndex = GetDropIndexAt(X, Y);
    // Within its own list a drop must be a valid move; another list accepts anywhere inside its
    // area.
    if (GetHitArea(X, Y) == haOutside) Accept = false;
    else if (Source == this) Accept = AcceptDropItem(FDropIndex, Source, Source->FLastIndex);
    else Accept = true;
    FLastAccept = Accept;
    SetDragging(true);
    DrawItems();
    // Painted at once, so the marker follows the pointer during the drag.
    repaint();
}

void TzBListView::DragLeave()
{
    // The source keeps dragging, with its autoscroll timer, while the pointer is over another
    // list.
    if (s_dragSource != this) SetDragging(false);
    FLastAccept = false;
    FDropIndex = -1;
    DrawItems();
}

void TzBListView::DragDrop(TzBListView* Source, int32_t X, int32_t Y)
{
    if (!Source || typeid(*Source) != typeid(*this)) return;
    const int32_t Src = Source->FLastIndex;
    FDropIndex = GetDropIndexAt(X, Y);
    if (Source == this) {
        // An own drop that cannot be a move is dropped, and the marker is removed.
        if (!hasCommand(lvcDrop) || !AcceptDropItem(FDropIndex, this, Src)) {
            FDropIndex = -1;
            return;
        }
        if (FDropIndex != Src) MoveItem(FDropIndex, Src, true);
    } else if (hasCommand(lvcDrop)) {
        // From another list, the source copies its item into this list at the gap.
        Source->DuplicateItem(this, FDropIndex, Src, true);
    }
    FDropIndex = -1;
}

void TzBListView::ScrollTimerTimer()
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    // The autoscroll zone is one item high, and at least 24 pixels.
    const int32_t zone = std::max(GetItemHeight(), 24);
    int32_t d = p.y() - FInnerRect.top;
    // Near or above the top, scroll up; near or below the bottom, scroll down; elsewhere the timer
    // stops until the next DragOver starts it.
    if (d < zone) {
        SetScrollPos(GetScrollPos() - FVertScroll->singleStep());
    } else {
        d = FInnerRect.bottom - p.y();
        if (d >= zone) {
            FScrollTimer->stop();
            return;
        }
        SetScrollPos(GetScrollPos() + FVertScroll->singleStep());
    }
    // The nearer the edge, the faster the scroll: 20 ms at or past the edge, up to 500 ms at the
    // far side of the zone. With zone 24 and d 12, the interval is 12 * 480 / 23 + 20 = 270 ms.
    FScrollTimer->setInterval(d > 0 ? d * 480 / (zone - 1) + 20 : 20);
}
