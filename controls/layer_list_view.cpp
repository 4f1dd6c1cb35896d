/*
 * Shows a paper's layers as a list. TPaperListView ties the list to a window and the paper that
 * window holds, and refuses edits unless Accepting() holds. TLayerListView maps rows to layer
 * indices and draws each row: an eye cell, an indent per group level, a clipping mark, the
 * thumbnail, the name, and in the taller types the opacity and mode. Edits go through the paper's
 * event calls. Each successful path then ends in Edited, which refreshes the window, marks the
 * list modified and fires the change. GetItemCount calls Validate first, so a paper the window has
 * dropped reads as an empty list.
 */
#include "controls/layer_list_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QApplication>
#include <QMouseEvent>

#include "brush/mode_tables.h"
#include "controls/appearance_manager.h"
#include "controls/device_pixels.h"
#include "controls/glyph_manager.h"
#include "document/layer_data.h"
#include "document/layer_mode.h"
#include "document/list_preview.h"
#include "document/paper.h"
#include "platform/qt/ttc_painter.h"

using namespace Appearance;

namespace {

// Width and height of a TRectL whose right and bottom edges are exclusive.
int32_t rw(const TRectL& r) { return r.right - r.left; }
int32_t rh(const TRectL& r) { return r.bottom - r.top; }

// Positions are logical; g holds k device pixels to each.
void blendAt(TMemoryGraphic& g, int k, int32_t x, int32_t y, const TMemoryGraphic& glyph, TBlendProc rgb)
{
    devicePixels::blendPicture(g, k, x, y, glyph, rgb, blendKeep);
}

// The raised one-pixel cell the eye sits in.
void raisedCell(TMemoryGraphic& g, int k, const TRectL& r)
{
    // Each band replaces colour and keeps the surface's alpha. The shadow lines are drawn last, so
    // the top-right and bottom-left corner pixels end up shadow-coloured.
    auto band = [&](const TRectL& b, TColor32 c) { devicePixels::fill(g, k, b, c, blendCopy, blendKeep); };
    band(r, clBtnFace32);
    band({r.left, r.top, r.right, r.top + 1}, clBtnHighlight32);
    band({r.left, r.top, r.left + 1, r.bottom}, clBtnHighlight32);
    band({r.left, r.bottom - 1, r.right, r.bottom}, clBtnShadow32);
    band({r.right - 1, r.top, r.right, r.bottom}, clBtnShadow32);
}

// The centre 16 x 16 of a 24-pixel palette glyph at the right end of r (the
// glyph of the screen's resolution).
void markAtRight(TMemoryGraphic& g, int k, TRectL& r, TzBGlyphType type, TGlyphState st)
{
    // Without a manager or a prepared glyph, r is left unchanged, so no room is taken from the
    // text.
    if (!zBGlyphManager) return;
    const TMemoryGraphic& gl = zBGlyphManager->GetGlyphs(type, st, k);
    if (!gl.GetPrepared()) return;
    // The mark is centred in r's height: a row from 0 to 30 puts it at y = 7.
    const int32_t x = r.right - 16, y = r.top + (rh(r) - 16) / 2;
    const int32_t s = gl.FWidth / 24;  // glyph pixels to a logical pixel
    // When the glyph matches the screen (k = 2, glyph 48 wide, so s = 2), device pixels are copied
    // straight from offset 8,8 at 32 x 32. Otherwise blendPicture resamples the logical 16 x 16
    // centre.
    if (s == k) g.BlendImage(x * k, y * k, 16 * k, 16 * k, gl, 4 * k, 4 * k, blendLinear, blendKeep);
    else devicePixels::blendPicture(g, k, x, y, gl, 4, 4, 16, 16, blendLinear, blendKeep);
    // Narrows r so that a second mark sits left of this one and the text stops before both.
    r.right -= 16;
}

QString layerModeText(int mode)
{
    std::string name;
    // A mode with no name gives an empty string.
    return getLayerModeName(mode, name) ? QString::fromStdString(name) : QString();
}

}  // namespace

// ---------------------------------------------------------------- TPaperListView

TPaperListView::TPaperListView(QWidget* parent) : TzBListView(parent) {}

TPaperListView::~TPaperListView() = default;

void TPaperListView::Attach(IListViewWindow* AWindow)
{
    // A window without a paper counts as no window, so FDrawWindow and FPaper are either both set
    // or both null.
    FDrawWindow = AWindow;
    FPaper = AWindow ? AWindow->paper() : nullptr;
    if (!FPaper) FDrawWindow = nullptr;
    AfterAttach();
    if (FOnChangeManager) FOnChangeManager(this);
}

IListViewWindow* TPaperListView::Detach()
{
    // Returns the window that was attached, and resets the selection, scroll bar and display to an
    // empty list.
    IListViewWindow* w = FDrawWindow;
    FDrawWindow = nullptr;
    FPaper = nullptr;
    FLastIndex = -1;
    UpdateScrollBar(-1);
    UpdateDisplayPosition(true);
    DrawDropButton();
    return w;
}

void TPaperListView::Validate()
{
    // Forgets the window and the paper when the window is gone or now holds a different paper.
    if (FPaper && (!FDrawWindow || FDrawWindow->paper() != FPaper)) {
        FDrawWindow = nullptr;
        FPaper = nullptr;
        FLastIndex = -1;
    }
}

bool TPaperListView::Accepting() const
{
    return FDrawWindow && FPaper && FDrawWindow->canAcceptEditCmd(false, false, true);
}

TListViewItemTypes TPaperListView::FixedUnlessAccepting() const
{
    // Without an accepting window, the index, name and value of every row are fixed.
    return Accepting() ? TListViewItemTypes(0) : TListViewItemTypes(lviBit(lviFixedIndex) | lviBit(lviFixedName) | lviBit(lviFixedValue));
}

void TPaperListView::Edited(bool prev, bool mk, bool Updt)
{
    // Needs an attached window: every caller checks Accepting() or the result of an edit call
    // before reaching this.
    FDrawWindow->refreshAfterEvent(false, prev, mk);
    SetModified(true);
    DoChange();
    if (Updt) UpdateDisplayPosition(true);
}

void TPaperListView::CopyThumbnail(TMemoryGraphic& AImage, const TRectL& ARect, const TMTC& ATC, bool withAlpha) const
{
    // The thumbnail has logical pixels: each covers Ratio() x Ratio() of the surface.
    const int32_t k = FRatio;
    // Sizes are in surface pixels, with k per thumbnail pixel: a 40 x 30 thumbnail at k = 2 in a
    // 100-wide rect copies w = 80. x0 and x1 then clip to the image.
    const int32_t w = std::min(rw(ARect), ATC.m_dwWidth * k), h = std::min(rh(ARect), ATC.m_dwHeight * k);
    const int32_t x0 = std::max(ARect.left, 0), x1 = std::min(ARect.left + w, AImage.FWidth);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t dy = ARect.top + y;
        if (dy < 0 || dy >= AImage.FHeight || x0 >= x1) continue;
        // Source row y / k, so each thumbnail row and column repeats k times.
        const uint32_t* s = reinterpret_cast<const uint32_t*>(ATC.seek(0, y / k));
        TColor32* d = AImage.Seek(x0, dy);
        // With withAlpha false, the destination's alpha is kept and only the colour is taken.
        if (k == 1 && withAlpha) std::memcpy(d, s + (x0 - ARect.left), size_t(x1 - x0) * 4);
        else if (withAlpha)
            for (int32_t x = x0; x < x1; ++x, ++d) *d = s[(x - ARect.left) / k];
        else
            for (int32_t x = x0; x < x1; ++x, ++d) *d = (*d & 0xFF000000u) | (s[(x - ARect.left) / k] & 0x00FFFFFFu);
    }
}

// ---------------------------------------------------------------- TLayerListView

TLayerListView::TLayerListView(QWidget* parent) : TPaperListView(parent)
{
    // Supports three list sizes and a text-only type. Rows run bottom-up, and the medium list is
    // the default.
    FSupportTypes = lvTypeBit(lvListS) | lvTypeBit(lvListM) | lvTypeBit(lvListL) | lvTypeBit(lvText);
    FUseCheckBoard = true;
    FPadding = true;
    FBorder = true;
    SetDirection(lvdBottomUp);
    SetDisplayType(lvListM);
}

CLayerData* TLayerListView::GetItemRef(int32_t AIndex) const
{
    return FPaper && AIndex >= 0 && AIndex < FPaper->getLayerCount() ? FPaper->getLayerData(AIndex) : nullptr;
}

CLayerData* TLayerListView::GetSelectItemRef() const { return FPaper ? FPaper->getActiveLayerData() : nullptr; }

void TLayerListView::AfterAttach()
{
    // A list with the select command starts on the active layer. Others start on the first row, or
    // -1 when empty.
    if (hasCommand(lvcSelect) && FPaper) {
        FLastIndex = FPaper->ActiveLayer();
    } else FLastIndex = GetItemCount() > 0 ? 0 : -1;
    // The item size is recomputed, which sizes every thumbnail for this list.
    if (FPaper) {
        const TListViewType t = FType;
        FWork.SetSize(4, 4);
        SetDisplayType(t);
    }
    DrawDropButton();
    UpdateScrollBar(FLastIndex);
    UpdateDisplayPosition(true);
}

void TLayerListView::SelectPreviousVisible()
{
    // Searches downward from the row before the selection, then wraps from the top. With n = 5,
    // cur = 1 and layer 0 hidden, it tries 0, then 4, 3, 2, 1. If no layer is visible, the
    // selection stays as it is.
    const int32_t n = GetItemCount(), cur = GetSelectIndex();
    if (n <= 0) return;
    auto visibleAt = [this](int32_t i) {
        const CLayerData* ld = GetItemRef(i);
        return ld && ld->visible;
    };
    for (int32_t i = cur - 1; i >= 0; --i)
        if (visibleAt(i)) return void(SelectItem(i, true));
    for (int32_t i = n - 1; i >= std::max(cur, 0); --i)
        if (visibleAt(i)) return void(SelectItem(i, true));
}

void TLayerListView::SelectNextVisible()
{
    // The mirror of SelectPreviousVisible. With no selection (cur = -1), the first loop covers
    // every row and the second runs zero times.
    const int32_t n = GetItemCount(), cur = GetSelectIndex();
    if (n <= 0) return;
    auto visibleAt = [this](int32_t i) {
        const CLayerData* ld = GetItemRef(i);
        return ld && ld->visible;
    };
    for (int32_t i = cur + 1; i < n; ++i)
        if (visibleAt(i)) return void(SelectItem(i, true));
    for (int32_t i = 0; i <= std::min(cur, n - 1); ++i)
        if (visibleAt(i)) return void(SelectItem(i, true));
}

int32_t TLayerListView::GetPreviewSize() const
{
    // Row height 40, with padding and border, gives 40 - 4 - 2 - 1 = 33. The result is never below
    // 1.
    int32_t e = GetItemHeight() - (FPadding ? 4 : 0) - (FBorder ? 2 : 0) - 1;
    return std::max(e, 1);
}

int32_t TLayerListView::GetItemCount()
{
    Validate();
    return FPaper ? FPaper->getLayerCount() : 0;
}

std::string TLayerListView::GetItemName(int32_t AIndex)
{
    const CLayerData* ld = GetItemRef(AIndex);
    return ld ? ld->title : std::string();
}

void TLayerListView::SetItemName(int32_t AIndex, const std::string& AName)
{
    const CLayerData* ld = GetItemRef(AIndex);
    // A missing row, an unchanged name or a window that does not accept edits changes nothing. A
    // refused rename skips Edited.
    if (!ld || ld->title == AName || !Accepting()) return;
    if (!FPaper->eventLayerName(FDrawWindow->flowImage(), AIndex, QString::fromStdString(AName).toStdU16String(), true))
        return;
    Edited(false, false, false);
}

TListViewItemTypes TLayerListView::GetItemType(int32_t) { return FixedUnlessAccepting(); }

// -1 when the list has no select command, even if the paper has an active layer.
int32_t TLayerListView::GetSelectIndex() { return FPaper && hasCommand(lvcSelect) ? FPaper->ActiveLayer() : -1; }

void TLayerListView::SetSelectIndex(int32_t AIndex)
{
    if (!FDrawWindow || !FPaper) return;
    // Key-only mode updates the window's event procedures even when the request below is then
    // refused.
    if (FDrawWindow->isInKeyOnly()) FDrawWindow->updateEventProcs(true);
    if (!IsValidIndex(AIndex) || AIndex == FPaper->ActiveLayer() || !hasCommand(lvcSelect) || !Accepting()) return;
    if (!FPaper->doLayerActive(FDrawWindow->flowImage(), AIndex)) return;
    FDrawWindow->refreshAfterEvent(false, false, false);
    FLastIndex = AIndex;
    DoChange();
}

TListViewItemStatus TLayerListView::GetItemState(int32_t AIndex)
{
    // The group count includes the head. With the pressed row at 3 and a count of 3, rows 4 and 5
    // are marked.
    TListViewItemStatus s = TzBListView::GetItemState(AIndex);
    // A group is dragged as a whole.
    if ((FDown || FDragging) && FPaper && FPaper->hasLayerGroup() && IsValidIndex(FLastIndex) && AIndex > FLastIndex &&
        AIndex < FLastIndex + FPaper->getLayerGroupCount(FLastIndex))
        s |= lvsBit(lviDragTarget);
    return s;
}

void TLayerListView::GetItemPreviewSize(int32_t AIndex, tagSIZE& Size)
{
    TzBListView::GetItemPreviewSize(AIndex, Size);
    const CLayerData* ld = GetItemRef(AIndex);
    // Fits the cell to the thumbnail's aspect: 60 x 30 in a 32 x 32 cell gives cy = 16. The 64-bit
    // product keeps large sizes from overflowing.
    if (!ld || !ld->previewTC || ld->previewTC->m_dwWidth <= 0 || ld->previewTC->m_dwHeight <= 0) return;
    const int32_t w = ld->previewTC->m_dwWidth, h = ld->previewTC->m_dwHeight;
    if (h > w) Size.cx = std::max(1, int32_t(int64_t(Size.cx) * w / h));
    else if (w > h) Size.cy = std::max(1, int32_t(int64_t(Size.cy) * h / w));
}

bool TLayerListView::CanMoveItem(int32_t Dst, int32_t Src)
{
    if (!TzBListView::CanMoveItem(Dst, Src) || !Accepting()) return false;
    // With groups, a move down must land past the whole group: Src 2 with a count of 3 needs Dst >
    // 5.
    if (FPaper->hasLayerGroup() && Dst > Src) return Dst > Src + FPaper->getLayerGroupCount(Src);
    return true;
}

bool TLayerListView::CanAppendItem(TzBListView* SrcView, int32_t Src)
{
    return TzBListView::CanAppendItem(SrcView, Src) && Accepting();
}

bool TLayerListView::CanInsertItem(int32_t Dst, TzBListView* SrcView, int32_t Src)
{
    // Only rows of this view may be inserted. With groups, a target inside the source's own group,
    // Src to Src + count, is refused.
    if (!TzBListView::CanInsertItem(Dst, SrcView, Src) || SrcView != this || !Accepting()) return false;
    if (FPaper->hasLayerGroup() && Src <= Dst && Dst <= Src + FPaper->getLayerGroupCount(Src)) return false;
    return true;
}

bool TLayerListView::CanDeleteItem(int32_t Dst)
{
    // The last remaining layer can never be deleted.
    return TzBListView::CanDeleteItem(Dst) && Accepting() && FPaper->getLayerCount() > 1;
}

bool TLayerListView::CanDuplicateItem(int32_t Dst, TzBListView* SrcView, int32_t Src)
{
    return TzBListView::CanDuplicateItem(Dst, SrcView, Src) && SrcView == this && Accepting();
}

bool TLayerListView::DeleteItem(int32_t Dst, bool Updt)
{
    if (!CanDeleteItem(Dst)) return false;
    // A group head takes its members out of the group, as Layer → Delete does.
    const bool ok = FPaper->doLayerDelete(FDrawWindow->flowImage(), Dst, true);
    Edited(true, true, Updt);
    return ok;
}

bool TLayerListView::MoveItem(int32_t Dst, int32_t Src, bool Updt)
{
    if (!IsValidIndex(Src)) return false;
    // An invalid Dst means after the last row.
    int32_t d = IsValidIndex(Dst) ? Dst : GetItemCount();
    if (!CanMoveItem(d, Src)) return false;
    bool ok;
    if (FPaper->hasLayerGroup()) {
        ok = FPaper->eventLayerGroupInsert(FDrawWindow->flowImage(), Src, FPaper->getLayerGroupCount(Src), d, true);
    } else {
        // Without groups, removing the source shifts later rows up by one: Src 1 to Dst 4 becomes
        // insert at 3.
        if (d > Src) --d;
        ok = FPaper->EventLayerInsert(FDrawWindow->flowImage(), Src, d, true);
    }
    Edited(true, true, Updt);
    return ok;
}

bool TLayerListView::DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt)
{
    if (!DstView || !DstView->CanDuplicateItem(Dst, this, Src)) return false;
    // The code treats Src + 1 as the copy, moves it to Dst without a refresh, then refreshes once
    // through Edited.
    if (!FPaper->eventLayerCopy(FDrawWindow->flowImage(), Src, true)) return false;
    const int32_t d = IsValidIndex(Dst) ? Dst : GetItemCount();
    if (d != Src + 1) MoveItem(d, Src + 1, false);
    Edited(true, true, Updt);
    return true;
}

bool TLayerListView::EditItemValue(int32_t)
{
    // Names too are edited in the properties dialog, never in place.
    return Accepting() && FDrawWindow->doLayerInfoWin();
}

void TLayerListView::SetItemSize(tagSIZE ASize)
{
    tagSIZE before;
    GetItemSize(before);
    TzBListView::SetItemSize(ASize);
    tagSIZE after;
    GetItemSize(after);
    // Only a real size change outside text mode resizes the previews. Every layer's preview is
    // then rebuilt at the new edge.
    if ((before.cx == after.cx && before.cy == after.cy) || FType == lvText) return;
    const int32_t edge = GetPreviewSize();
    // The shared preview size is set even when no paper is attached.
    listPreview::setLayerPreviewSize(edge);
    if (!FPaper) return;
    FPaper->layerMngr->prevSize = sSize{edge, edge};
    for (int32_t i = 0; i < FPaper->getLayerCount(); ++i) {
        if (CLayerData* ld = FPaper->getLayerData(i)) {
            ld->resizePreview(edge, edge);
            ld->updatePreview();
        }
    }
    UpdateDisplayPosition(true);
}

int32_t TLayerListView::GetHitArea(int32_t X, int32_t Y)
{
    const int32_t a = TzBListView::GetHitArea(X, Y);
    // A click on an item at or left of kEyeColumn is reported as haSpecial.
    if (a == haItem && X <= kEyeColumn) return haSpecial;
    return a;
}

void TLayerListView::mousePressEvent(QMouseEvent* event)
{
    // The base class handles the press first, then the eye and Ctrl actions below apply.
    TPaperListView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !Accepting()) return;
    const int32_t X = int32_t(event->position().x()), Y = int32_t(event->position().y());
    const int32_t i = GetItemIndexAt(X, Y);
    // Calls the base hit test, which has no eye-column case, so eye clicks still count as item
    // hits here.
    if (!IsValidIndex(i) || TzBListView::GetHitArea(X, Y) != haItem) return;
    const Qt::KeyboardModifiers m = event->modifiers();
    const bool eye = X <= kEyeColumn;
    const CLayerData* ld = GetItemRef(i);
    FDrawWindow->beginWait();
    // Ctrl on the content side makes a new selection from the layer.
    if (!eye && (m & Qt::ControlModifier)) {
        if (FPaper->eventSelectFromLayer(FDrawWindow->flowImage(), i, -1, mlcMask, matNew, true))
            FDrawWindow->refreshAfterEvent(false, false, true);
    } else if (eye && (!(m & Qt::AltModifier) || !ld->visible)) {
        if (FPaper->doLayerVisible(i, !ld->visible, true)) FDrawWindow->refreshAfterEvent(false, false, true);
    } else if (eye) {
        int32_t shown = 0;
        for (int32_t k = 0; k < FPaper->getLayerCount(); ++k) shown += FPaper->getLayerData(k)->visible ? 1 : 0;
        // Alt on a visible layer: if other layers are shown, only this one stays shown. If it is
        // the only one shown, all become visible.
        if (shown > 1) {
            if (FPaper->eventLayerVisOnly(i, true)) FDrawWindow->refreshAfterEvent(false, true, true);
        } else {
            FDrawWindow->doLayerVisAll(true);
        }
    }
    FDrawWindow->endWait();
    DrawItems();
}

int32_t TLayerListView::ContentLeft(int32_t AIndex) const
{
    const CLayerData* ld = GetItemRef(AIndex);
    // 13 for the eye plus 3, 9 per group level, and 14 more when clipped: level 2 and clipped
    // gives 13 + 3 + 18 + 14 = 48.
    int32_t x = 13 + 3 + (ld ? 9 * ld->groupLevel : 0);
    if (ld && ld->getUnderLyrClip()) x += 2 + 9 + 3;
    return x;
}

// Where lvText's name starts, as DrawItemText places it: the eye, 8 pixels
// per group level, the clipping mark.
int32_t TLayerListView::TextLeft(int32_t AIndex) const
{
    const CLayerData* ld = GetItemRef(AIndex);
    // Level 1 and clipped gives 13 + 2 + 8 + 11 = 34.
    int32_t x = 13 + 2 + (ld ? 8 * ld->groupLevel : 0);
    if (ld && ld->getUnderLyrClip()) x += 9 + 2;
    return x;
}

void TLayerListView::GetItemTextRect(int32_t AIndex, TRectL& R)
{
    TzBListView::GetItemTextRect(AIndex, R);
    // An empty rect stays as it is. The shift moves both edges, so the width is kept.
    if (R.right <= R.left) return;
    const int32_t shift = isListType(FType) ? ContentLeft(AIndex) : TextLeft(AIndex);
    R.left += shift;
    R.right += shift;
}

void TLayerListView::DrawItemList(const TRectL& ARect, int32_t AIndex, TListViewItemStatus State)
{
    const CLayerData* ld = GetItemRef(AIndex);
    // The thumbnail of the row before leaves its alpha in the work image.
    FWork.FillRectangle({0, 0, FWork.FWidth, FWork.FHeight}, 0xFF000000u, blendKeep, blendCopy);
    // Without a layer or appearance manager, the base draws the row with no eye cell.
    if (!ld || !AppearanceManager) return TzBListView::DrawItemList(ARect, AIndex, State);
    const TMemoryGraphic& eye = AppearanceManager->GetEyeImage(ld->visible ? 1 : 0, gsNone);
    // Falls back to a width of 13 when the eye image is not prepared.
    const int32_t ew = eye.GetPrepared() ? eye.FWidth : 13;
    const TRectL cell{ARect.left, ARect.top, ARect.left + ew + 2, ARect.bottom};
    raisedCell(FWork, FRatio, cell);
    // A one-pixel frame line right of the cell, so content starts at ew + 3 plus the group indent.
    devicePixels::fill(FWork, FRatio, {cell.right, ARect.top, cell.right + 1, ARect.bottom}, clWindowFrame32, blendCopy,
                       blendKeep);
    blendAt(FWork, FRatio, ARect.left + 1, (ARect.top + ARect.bottom - (eye.GetPrepared() ? eye.FHeight : 13)) / 2, eye,
            blendCopy);
    int32_t left = ARect.left + ew + 3 + 9 * ld->groupLevel;
    if (ld->getUnderLyrClip()) {
        const TMemoryGraphic& clip = AppearanceManager->FClippingImage;
        // The clipping mark is multiplied in, 2 pixels past the indent, and its width plus 3 is
        // skipped.
        blendAt(FWork, FRatio, left + 2, (ARect.top + ARect.bottom - clip.FHeight) / 2, clip, blendMultiply);
        left += clip.FWidth + 3;
    }
    TzBListView::DrawItemList({left, ARect.top, ARect.right, ARect.bottom}, AIndex, State);
}

void TLayerListView::DrawItemText(const TRectL& ARect, int32_t AIndex, TListViewItemStatus State)
{
    const CLayerData* ld = GetItemRef(AIndex);
    if (!ld) return;
    const bool sel = State & lvsBit(lviSelect);
    // A selected row uses highlight text and full-state marks. Other rows get the disabled marks.
    const TColor32 c = sel ? clHighlightText32 : clWindowText32;
    const TGlyphState gs = sel ? gsNone : gsDisabled;
    TRectL t = ARect;
    // Only the text type draws the eye and clipping mark here; the list types get them from
    // DrawItemList.
    if (FType == lvText && AppearanceManager) {
        const TMemoryGraphic& eye = AppearanceManager->GetEyeImage(ld->visible ? 1 : 0, gsNone);
        blendAt(FWork, FRatio, t.left + 1, (t.top + t.bottom - eye.FHeight) / 2, eye, blendLinear);
        t.left += eye.FWidth + 2 + 8 * ld->groupLevel;
        if (ld->getUnderLyrClip()) {
            const TMemoryGraphic& clip = AppearanceManager->FClippingImage;
            blendAt(FWork, FRatio, t.left + 2, (t.top + t.bottom - clip.FHeight) / 2, clip, blendMultiply);
            t.left += clip.FWidth + 2;
        }
    }
    t.left += 3;
    t.right -= 3;
    // The protect mark takes the rightmost 16 pixels and the extend mark goes left of it.
    if (ld->maskProtected) markAtRight(FWork, FRatio, t, zgProtectAlpha, gs);
    if (ld->hasExtendSize()) markAtRight(FWork, FRatio, t, zgExtend, gs);
    if (t.right <= t.left) return;
    const uint32_t flags = ttcPainter::DT_SINGLELINE | ttcPainter::DT_VCENTER | ttcPainter::DT_END_ELLIPSIS;
    const QString name = QString::fromStdString(ld->title);
    // Medium and large rows put the name above, and opacity and mode in the bottom 14 pixels.
    if (FType == lvListM || FType == lvListL) {
        TRectL nameRect{t.left, t.top, t.right, t.bottom - 14};
        devicePixels::drawText(FWork, FRatio, name, nameRect, font(), c, flags);
        // The opacity column is as wide as the widest opacity in the control font.
        const QFontMetrics fm(font());
        const int32_t pw = fm.horizontalAdvance(QStringLiteral("199%"));
        const TRectL line{t.left, t.bottom - 14, t.right, t.bottom};
        // trans runs from 0 to 255: 128 shows as 50%.
        const QString pct = QString::asprintf("%1.0f%%", double(ld->trans) * 100.0 / 255.0);
        TRectL pctRect{line.left, line.top, line.left + pw, line.bottom};
        devicePixels::drawText(FWork, FRatio, pct, pctRect, font(), c,
                               ttcPainter::DT_SINGLELINE | ttcPainter::DT_VCENTER | ttcPainter::DT_RIGHT);
        // The mode name starts 4 pixels after the right-aligned opacity.
        TRectL modeRect{line.left + pw + 4, line.top, line.right, line.bottom};
        devicePixels::drawText(FWork, FRatio, layerModeText(ld->mode), modeRect, font(), c, flags);
    } else {
        devicePixels::drawText(FWork, FRatio, name, t, font(), c, flags);
    }
}

void TLayerListView::DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                                     TListViewItemStatus)
{
    // Colour and alpha: the cell shows the thumbnail over the board.
    const CLayerData* ld = GetItemRef(AIndex);
    // A missing or disabled thumbnail leaves the cell as the base drew it.
    if (ld && ld->previewTC && ld->previewTC->isEnable()) CopyThumbnail(AImage, ARect, *ld->previewTC, true);
}
