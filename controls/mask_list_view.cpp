/*
 * Lists the masks of FPaper's mask manager, with the active mask as the selection. Every edit
 * (rename, select, remove, move, duplicate, combine) goes through an eventSelect call of the paper
 * on the draw window's flow image and active layer. Only when that call succeeds does the view go
 * on to Edited, FLastIndex or DoChange; removal and move call Edited either way. A right click, or
 * a left click with Shift, Alt or Ctrl, on an item other than the active one binds that mask into
 * the active mask with a combination type. The preview edge follows the item height, and every
 * preview is rebuilt when the item size changes.
 */
#include "controls/mask_list_view.h"

#include <algorithm>

#include <QMenu>
#include <QMouseEvent>

#include "controls/appearance_manager.h"
#include "document/list_preview.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"

using namespace Appearance;

namespace {

// Adds one action per type from matNew to matAnd, each carrying its type as data; a dismissed menu
// gives -1.
int32_t menuChoice(QWidget* owner, const QPoint& global)
{
    QMenu menu(owner);
    for (int32_t t = matNew; t <= matAnd; ++t)
        menu.addAction(QString::fromStdString(mask2::maskAddTypeCaption(t)))->setData(t);
    const QAction* a = menu.exec(global);
    return a ? a->data().toInt() : -1;
}

}  // namespace

TMaskListView::TMaskListView(QWidget* parent) : TPaperListView(parent)
{
    FSupportTypes = lvTypeBit(lvIconS) | lvTypeBit(lvIconM) | lvTypeBit(lvIconL) | lvTypeBit(lvListS) |
                    lvTypeBit(lvListM) | lvTypeBit(lvListL) | lvTypeBit(lvText);
    FPadding = true;
    FBorder = true;
    SetDirection(lvdTopDown);
    SetDisplayType(lvListM);
    // The right-click path asks for the type through FChooseCombination; a result of -1 combines
    // nothing.
    FChooseCombination = [this](const QPoint& global) { return menuChoice(this, global); };
}

CMaskData* TMaskListView::GetItemRef(int32_t AIndex) const
{
    return FPaper && FPaper->maskMngr ? FPaper->maskMngr->getMask(AIndex) : nullptr;
}

CMaskData* TMaskListView::GetSelectItemRef() const
{
    return FPaper && FPaper->maskMngr ? FPaper->maskMngr->getActiveMask() : nullptr;
}

int32_t TMaskListView::GetPreviewSize() const
{
    // For an item height of 32 with padding and border, the edge is 32−4−2−1 = 25; it never drops
    // below 1.
    return std::max(GetItemHeight() - (FPadding ? 4 : 0) - (FBorder ? 2 : 0) - 1, 1);
}

void TMaskListView::AfterAttach()
{
    // Without the select command there is no selection to follow, so the first item is taken, or
    // -1 for an empty list.
    FLastIndex = hasCommand(lvcSelect) ? GetSelectIndex() : (GetItemCount() > 0 ? 0 : -1);
    DrawDropButton();
    UpdateDisplayPosition(true);
}

int32_t TMaskListView::GetItemCount()
{
    Validate();
    return FPaper && FPaper->maskMngr ? FPaper->maskMngr->getMaskCount() : 0;
}

std::string TMaskListView::GetItemName(int32_t AIndex)
{
    const CMaskData* md = GetItemRef(AIndex);
    return md ? md->title : std::string();
}

void TMaskListView::SetItemName(int32_t AIndex, const std::string& AName)
{
    const CMaskData* md = GetItemRef(AIndex);
    // A missing mask, an unchanged name or !Accepting() leaves everything as it was.
    if (!md || md->title == AName || !Accepting()) return;
    if (!FPaper->eventSelectName(FDrawWindow->flowImage(), FPaper->ActiveLayer(), AIndex,
                                 QString::fromStdString(AName).toStdU16String(), true))
        return;
    Edited(false, false, false);
}

TListViewItemTypes TMaskListView::GetItemType(int32_t) { return FixedUnlessAccepting(); }

int32_t TMaskListView::GetSelectIndex() { return FPaper && hasCommand(lvcSelect) ? FPaper->getActiveMaskIndex() : -1; }

void TMaskListView::SetSelectIndex(int32_t AIndex)
{
    if (!FDrawWindow || !FPaper || !hasCommand(lvcSelect) || AIndex == FPaper->getActiveMaskIndex()) return;
    // The key-only state is left before the index is checked, so even a rejected selection ends
    // it.
    if (FDrawWindow->isInKeyOnly()) FDrawWindow->updateEventProcs(true);
    if (!IsValidIndex(AIndex) || !Accepting()) return;
    if (!FPaper->eventSelectActivate(FDrawWindow->flowImage(), FPaper->ActiveLayer(), AIndex, true)) return;
    FDrawWindow->refreshAfterEvent(false, false, false);
    FLastIndex = AIndex;
    DoChange();
}

void TMaskListView::GetItemPreviewSize(int32_t AIndex, tagSIZE& Size)
{
    TzBListView::GetItemPreviewSize(AIndex, Size);
    const CMaskData* md = GetItemRef(AIndex);
    // Keeps the base size when no usable preview exists.
    if (!md || !md->hasMask() || !md->previewTC || md->previewTC->m_dwWidth <= 0 || md->previewTC->m_dwHeight <= 0)
        return;
    const int32_t w = md->previewTC->m_dwWidth, h = md->previewTC->m_dwHeight;
    // Shrinks the shorter side to the preview's aspect: a base of 48×48 with a 200×100 preview
    // gives cy = 48·100/200 = 24; int64 keeps the product from overflowing.
    if (w > h) Size.cy = std::max(1, int32_t(int64_t(Size.cy) * h / w));
    else if (h > w) Size.cx = std::max(1, int32_t(int64_t(Size.cx) * w / h));
}

bool TMaskListView::CanMoveItem(int32_t Dst, int32_t Src) { return TzBListView::CanMoveItem(Dst, Src) && Accepting(); }

bool TMaskListView::CanAppendItem(TzBListView* SrcView, int32_t Src)
{
    return TzBListView::CanAppendItem(SrcView, Src) && Accepting();
}

bool TMaskListView::CanInsertItem(int32_t Dst, TzBListView* SrcView, int32_t Src)
{
    return TzBListView::CanInsertItem(Dst, SrcView, Src) && SrcView == this && Accepting();
}

bool TMaskListView::CanDeleteItem(int32_t Dst)
{
    // The last remaining mask can never be deleted.
    return TzBListView::CanDeleteItem(Dst) && Accepting() && GetItemCount() > 1;
}

bool TMaskListView::CanDuplicateItem(int32_t Dst, TzBListView* SrcView, int32_t Src)
{
    return TzBListView::CanDuplicateItem(Dst, SrcView, Src) && SrcView == this && Accepting();
}

bool TMaskListView::DeleteItem(int32_t Dst, bool Updt)
{
    if (!CanDeleteItem(Dst)) return false;
    const bool ok = FPaper->eventSelectRemove(FDrawWindow->flowImage(), FPaper->ActiveLayer(), Dst, true);
    Edited(true, true, Updt);
    return ok;
}

bool TMaskListView::MoveItem(int32_t Dst, int32_t Src, bool Updt)
{
    if (!IsValidIndex(Src)) return false;
    // An invalid Dst means "after the last item".
    const int32_t d = IsValidIndex(Dst) ? Dst : GetItemCount();
    if (!CanMoveItem(d, Src)) return false;
    const bool ok =
        FPaper->eventSelectMove(FDrawWindow->flowImage(), FPaper->ActiveLayer(), d > Src ? d - 1 : d, Src, true);
    Edited(true, true, Updt);
    return ok;
}

bool TMaskListView::DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt)
{
    // The permission is asked of the destination view, and it only allows this list itself.
    if (!DstView || !DstView->CanDuplicateItem(Dst, this, Src)) return false;
    if (!FPaper->eventSelectDuplicate(FDrawWindow->flowImage(), FPaper->ActiveLayer(), Src, true)) return false;
    const int32_t d = IsValidIndex(Dst) ? Dst : GetItemCount();
    // The copy appears at Src+1 and is then moved: for Src=2 and Dst=5, the copy at 3 goes to 5,
    // so the event gets 4.
    if (d != Src + 1) MoveItem(d, Src + 1, false);
    Edited(true, true, Updt);
    return true;
}

bool TMaskListView::EditItemValue(int32_t)
{
    // Names too are edited in the properties dialog, never in place.
    return Accepting() && GetSelectItemRef() && FDrawWindow->doMaskInfoWin();
}

void TMaskListView::SetItemSize(tagSIZE ASize)
{
    tagSIZE before;
    GetItemSize(before);
    TzBListView::SetItemSize(ASize);
    tagSIZE after;
    GetItemSize(after);
    // When the clamped size did not change, the previews are not rebuilt.
    if (before.cx == after.cx && before.cy == after.cy) return;
    const int32_t edge = GetPreviewSize();
    // The new edge is applied to the shared preview size first, and then each mask's preview is
    // rebuilt at that edge from the paper's size.
    listPreview::setMaskPreviewSize(edge);
    if (!FPaper || !FPaper->maskMngr) return;
    for (int32_t i = 0; i < GetItemCount(); ++i)
        if (CMaskData* md = GetItemRef(i)) md->makePreview(FPaper->m_paperSize.x, FPaper->m_paperSize.y, edge, edge);
    UpdateDisplayPosition(true);
}

int32_t TMaskListView::GetHitArea(int32_t X, int32_t Y)
{
    const int32_t a = TzBListView::GetHitArea(X, Y);
    // During a modified left press the base handler sees haSpecial instead of haItem, so it does
    // not treat the press as an ordinary item hit.
    return a == haItem && FIgnoreAreaType ? haSpecial : a;
}

bool TMaskListView::CombineInto(int32_t ASrc, int32_t AType)
{
    // Binds mask ASrc into the active mask; types outside matNew..matAnd are refused.
    if (!Accepting() || !IsValidIndex(ASrc) || AType < matNew || AType > matAnd) return false;
    if (!FPaper->eventSelectBind(FDrawWindow->flowImage(), FPaper->ActiveLayer(), FPaper->getActiveMaskIndex(), ASrc,
                                 AType, true))
        return false;
    Edited(false, true, false);
    DrawItems();
    return true;
}

void TMaskListView::mousePressEvent(QMouseEvent* event)
{
    const int32_t X = int32_t(event->position().x()), Y = int32_t(event->position().y());
    const int32_t i = GetItemIndexAt(X, Y);
    const Qt::KeyboardModifiers m = event->modifiers();
    if (event->button() == Qt::RightButton) {
        TPaperListView::mousePressEvent(event);
        // The base press runs first, and the menu opens only over a valid item that is not the
        // active mask.
        if (FPaper && Accepting() && IsValidIndex(i) && i != FPaper->getActiveMaskIndex() && FChooseCombination) {
            const int32_t t = FChooseCombination(event->globalPosition().toPoint());
            if (t >= 0) CombineInto(i, t);
        }
        return;
    }
    // Set before the base press and cleared right after it, so it only affects the hit tests made
    // during this press.
    FIgnoreAreaType = event->button() == Qt::LeftButton && Accepting() && IsValidIndex(i) &&
                      (m & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier));
    TPaperListView::mousePressEvent(event);
    if (!FIgnoreAreaType) return;
    FIgnoreAreaType = false;
    const bool sh = m & Qt::ShiftModifier, alt = m & Qt::AltModifier;
    // Shift+Alt gives matAnd, Shift gives matAdd, Alt gives matSub, and Ctrl alone gives matNew.
    const int32_t t = sh && alt ? matAnd : sh ? matAdd : alt ? matSub : matNew;
    CombineInto(i, t);
}

void TMaskListView::DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex, TListViewItemStatus)
{
    const CMaskData* md = GetItemRef(AIndex);
    if (!md) return;
    // A mask without content or a usable preview is shown as a grey block.
    if (!md->hasMask() || !md->previewTC || !md->previewTC->isEnable()) {
        AImage.FillRectangle(ARect, clGrayText32 | 0xFF000000u, blendCopy, blendKeep);
        return;
    }
    CopyThumbnail(AImage, ARect, *md->previewTC, false);
}
