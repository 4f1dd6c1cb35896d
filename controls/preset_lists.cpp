// Before any Qt header: the slot group has a member named like a Qt keyword.
#include "brush/color_slot_group.h"
#include "controls/preset_lists.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "brush/gradation.h"
#include "brush/grad_mngr.h"
#include "brush/grad_obj.h"
#include "brush/paint_param.h"
#include "brush/pat_obj.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/pen_shape_obj.h"
#include "brush/swatch_mngr.h"
#include "brush/tone_mngr.h"
#include "controls/color_dialog.h"
#include "controls/device_pixels.h"
#include "controls/preset_popup.h"
#include "controls/system_colors.h"
#include "platform/qt/memory_graphic_device.h"
#include "platform/qt/ttc_painter.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace Appearance;
using namespace zbStr;

namespace PresetListHooks {
// The colour passes in and out as 24 bits. It is made opaque for the picker and loses its alpha on
// the way back, and a cancelled dialog returns false with the colour untouched.
std::function<bool(QWidget*, TColor32&)> pickColour = [](QWidget* parent, TColor32& colour) {
    // The program's colour picker dialog.
    TColorPickerValue v;
    ColPicks::color32ToPickerColor(colour | 0xFF000000u, v);
    if (!ColPicks::executeColorPickerDialog(v, parent)) return false;
    colour = ColPicks::pickerColorAsColor32(v, 255) & 0xFFFFFF;
    return true;
};
// These editor hooks start empty, and runEditor returns false while a hook is unset.
std::function<bool(TPenMethodListView*)> newPenMtdItem, editPenMtd;
std::function<bool(TPenNibListView*)> newPenNibItem, editPenNib;
std::function<bool(TGradientListView*)> newGradItem, editGrad;
std::function<bool(TToneListView*)> newToneItem, editTone;
}  // namespace PresetListHooks

namespace {

int32_t rw(const TRectL& r) { return r.right - r.left; }
int32_t rh(const TRectL& r) { return r.bottom - r.top; }

// Colour channels of the clipped rectangle replaced, alpha kept.
void fillRGB(TMemoryGraphic& g, TRectL r, TColor32 c)
{
    if (!g.GetPrepared()) return;
    // The rectangle is clipped to the image. A rectangle lying fully outside it gives empty loops
    // and changes nothing.
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, g.FWidth), std::min(r.bottom, g.FHeight)};
    for (int32_t y = r.top; y < r.bottom; ++y) {
        TColor32* p = g.Seek(r.left, y);
        for (int32_t x = r.left; x < r.right; ++x, ++p) *p = (*p & 0xFF000000u) | (c & 0xFFFFFFu);
    }
}

// The four bands of thickness e lie inside r, and the corners are painted twice with the same
// colour.
void frameRGB(TMemoryGraphic& g, const TRectL& r, int32_t e, TColor32 c)
{
    fillRGB(g, {r.left, r.top, r.right, r.top + e}, c);
    fillRGB(g, {r.left, r.bottom - e, r.right, r.bottom}, c);
    fillRGB(g, {r.left, r.top, r.left + e, r.bottom}, c);
    fillRGB(g, {r.right - e, r.top, r.right, r.bottom}, c);
}

// A cached block into g at (dx, dy): all four bytes, or the colour only.
// Clipped once, then row by row (every visible tile of every repaint).
void putBlock(TMemoryGraphic& g, int32_t dx, int32_t dy, const TPreviewCache::Entry& e, bool keepAlpha)
{
    if (!g.GetPrepared()) return;
    // Clipping example: dx = -3, e.w = 10 and an image 100 wide give x0 = 0, x1 = 7 and n = 7.
    // Each source row then starts x0 - dx = 3 pixels in.
    const int32_t x0 = std::max(dx, 0), x1 = std::min(dx + e.w, g.FWidth);
    const int32_t y0 = std::max(dy, 0), y1 = std::min(dy + e.h, g.FHeight);
    if (x0 >= x1 || y0 >= y1) return;
    const int32_t n = x1 - x0;
    for (int32_t y = y0; y < y1; ++y) {
        const TColor32* s = e.pixels.data() + size_t(y - dy) * size_t(e.w) + size_t(x0 - dx);
        TColor32* d = g.Seek(x0, y);
        if (keepAlpha) {
            // With keepAlpha the cell keeps its own alpha and takes only the cached colour
            // channels.
            for (int32_t x = 0; x < n; ++x) d[x] = (d[x] & 0xFF000000u) | (s[x] & 0xFFFFFFu);
        } else {
            std::memcpy(d, s, size_t(n) * sizeof(TColor32));
        }
    }
}

uint64_t itemKey(const void* p, int32_t id, uint32_t extra = 0)
{
    // The cache key combines the item's address (shifted up 20 bits), its id (shifted up 2 bits)
    // and the caller's extra bits, so the same item with different flags gets a different entry.
    return (uint64_t(reinterpret_cast<uintptr_t>(p)) << 20) ^ (uint64_t(uint32_t(id)) << 2) ^ extra;
}

// Drag targets are drawn the same way as selected items.
bool isSel(TListViewItemStatus s) { return (s & (lvsBit(lviSelect) | lvsBit(lviDragTarget))) != 0; }

// The selection after deleting Dst: one back when it lay after it, else at
// most the new last index.
int32_t selectionAfterDelete(int32_t sel, int32_t Dst, int32_t newCount)
{
    // Examples: sel 5, Dst 2 gives 4. sel 2, Dst 2, newCount 2 gives min(2, 1) = 1. A selection of
    // -1 stays -1, and an emptied list gives -1.
    if (sel > Dst) return sel - 1;
    return std::min(sel, newCount - 1);
}

// Stores the modified flag in the set (in the list without one), drops the
// previews and tells the owner.
template <class Set, class Setter>
void storeModified(TzBListView* v, Set* set, Setter setter, bool value)
{
    // The previews are dropped before the flag changes. The pop-up's list, when there is one,
    // receives the same flag, and then FOnModified fires.
    v->InvalidatePreviews();
    if (set) (set->*setter)(value);
    else v->FModified = value;
    if (TzBListView* list = v->PopupList()) list->SetModified(value);
    if (v->FOnModified) v->FOnModified(v);
}

// Runs an editor of another window on the list (false without one), then
// takes over what it left selected.
template <class View>
bool runEditor(View* v, const std::function<bool(View*)>& editor, bool Updt)
{
    // Even when there is no editor or it fails, the previews are dropped and the view reselects,
    // so it shows whatever state the set is in now.
    const bool ok = editor && editor(v);
    v->InvalidatePreviews();
    v->SelectItem(v->GetSelectIndex(), Updt);
    return ok;
}

// Deletes through the set and moves the selection as the views share it.
template <class Del>
bool deleteAndReselect(TzBListView* v, int32_t Dst, bool Updt, Del del)
{
    if (!v->CanDeleteItem(Dst)) return false;
    // The selection is read before the delete, because the delete shifts the indexes that
    // selectionAfterDelete works from.
    const int32_t sel = v->GetSelectIndex();
    if (!del()) return false;
    v->SetModified(true);
    v->SelectItem(selectionAfterDelete(sel, Dst, v->GetItemCount()), Updt);
    if (Updt) v->UpdateDisplayPosition(true);
    return true;
}

// The command mask of the gradient and tone lists: previews always padded
// and framed; the highlight follows the selection command.
void setFramedCommands(TzBListView* v, TListViewCommandTypes ACommand)
{
    if (ACommand == v->FSupportCommand) return;
    v->FSupportCommand = ACommand;
    // Padding and border are forced on for every mask change; only the highlight depends on the
    // new mask.
    v->FPadding = v->FBorder = true;
    v->FHilight = v->hasCommand(lvcSelect);
    v->DrawItems();
}

}  // namespace

const TPreviewCache::Entry* TPreviewCache::find(uint64_t key, int32_t w, int32_t h) const
{
    auto it = FMap.find(key);
    // An entry stored at another size counts as a miss, so a resized cell is drawn again.
    return it != FMap.end() && it->second.w == w && it->second.h == h ? &it->second : nullptr;
}

TPreviewCache::Entry& TPreviewCache::store(uint64_t key, int32_t w, int32_t h)
{
    Entry& e = FMap[key];
    e.w = w;
    e.h = h;
    // store replaces any earlier entry for the key with w*h zeroed pixels, which the caller then
    // fills.
    e.pixels.assign(size_t(w) * size_t(h), 0);
    return e;
}

// ===================================================================== swatches

TSwatchListView::TSwatchListView(QWidget* parent)
    : TzBListView(parent), FSelectItem(color32(0, 0, 0, 255)), FManager(std::make_unique<TSwatchMngr>())
{
    // Swatch lists offer the icon, list and text layouts, each with its own cell size below.
    FSupportTypes = lvTypeBit(lvIconS) | lvTypeBit(lvIconM) | lvTypeBit(lvIconL) | lvTypeBit(lvListS) |
                    lvTypeBit(lvListM) | lvTypeBit(lvListL) | lvTypeBit(lvText);
    FItemSizes[lvIconS] = {12, 12};
    FItemSizes[lvIconM] = {16, 16};
    FItemSizes[lvIconL] = {24, 24};
    FItemSizes[lvListS] = {20, 20};
    FItemSizes[lvListM] = {24, 24};
    FItemSizes[lvListL] = {24, 24};
    FItemSizes[lvText] = {20, 20};
    SetDisplayType(lvIconS);
}

TSwatchListView::~TSwatchListView()
{
    // The pop-up's list borrows the set this list owns: it goes first.
    DestroyPopupForm();
}

void TSwatchListView::writeGrid()
{
    Appearance::tagSIZE s;
    GetItemSize(s);
    // The set is told the cell size and the grid of columns by visible rows; resizeEvent and
    // SetItemSize keep this up to date.
    FManager->setItemSize({s.cx, s.cy});
    FManager->setRepeatSize({GetColumnCount(), GetVisibleRows()});
}

void TSwatchListView::Attach(TSwatchMngr* AManager)
{
    if (!AManager) return;
    // The view takes ownership, and the set it held until now is deleted. A null manager is
    // ignored, so the view always keeps a set.
    FManager.reset(AManager);
    writeGrid();
    FLastIndex = 0;
    if (hasCommand(lvcSelect)) SetSelectIndex(0);
    UpdateDisplayPosition(true);
    DrawDropButton();
    if (FOnChangeManager) FOnChangeManager(this);
}

TSwatchMngr* TSwatchListView::Detach()
{
    // Ownership passes to the caller. An empty set replaces it, so later calls never meet a null
    // manager, and both the selection and the last index are cleared.
    TSwatchMngr* m = FManager.release();
    FManager = std::make_unique<TSwatchMngr>();
    FSelectIndex = -1;
    FLastIndex = -1;
    UpdateDisplayPosition(true);
    return m;
}

TColor32 TSwatchListView::GetItemColor(int32_t AIndex)
{
    // Never reads outside the set: an index that names no swatch gives black.
    const TSwatchItem* it = FManager->GetItem(AIndex);
    return it ? it->Color() : 0;
}

TColor32 TSwatchListView::GetSelectColor()
{
    // Without the select command the selected colour is the stored FSelectItem, which starts as
    // opaque black.
    return hasCommand(lvcSelect) ? GetItemColor(GetSelectIndex()) : FSelectItem;
}

void TSwatchListView::SetItemColor(int32_t AIndex, TColor32 AColor)
{
    if (TSwatchItem* it = FManager->GetItem(AIndex)) it->setColor(AColor);
    // DoChange fires even when the index names no swatch.
    DoChange();
}

void TSwatchListView::DoPutItem(TColor32& Item)
{
    if (FOnPutItem) FOnPutItem(this, Item);
    else Item = hasCommand(lvcSelect) ? GetItemColor(GetSelectIndex()) : 0;
}

bool TSwatchListView::InsertItem(int32_t AIndex, TColor32 Item, bool Updt)
{
    const bool ok = FManager->InsertItem(AIndex, Item);
    // The list is marked modified and the index is selected whatever the set's insert returned.
    SetModified(true);
    SelectItem(AIndex, Updt);
    return ok;
}

int32_t TSwatchListView::GetItemCount() { return FManager->GetItemCount(); }

std::string TSwatchListView::GetItemName(int32_t AIndex)
{
    const TColor32 c = GetItemColor(AIndex);
    char buf[64];
    // The name format receives the colour's bits 16–23, 8–15 and 0–7 as three integers.
    std::snprintf(buf, sizeof buf, zbRes::loadStr(S_LV_SWATCH_NAME), int((c >> 16) & 0xFF), int((c >> 8) & 0xFF),
                  int(c & 0xFF));
    return buf;
}

TListViewItemTypes TSwatchListView::GetItemType(int32_t) { return lviBit(lviFixedName); }

void TSwatchListView::SetItemSize(Appearance::tagSIZE ASize)
{
    TzBListView::SetItemSize(ASize);
    if (FManager) FManager->setItemSize({ASize.cx, ASize.cy});
}

void TSwatchListView::resizeEvent(QResizeEvent* event)
{
    TzBListView::resizeEvent(event);
    if (FManager) writeGrid();
}

bool TSwatchListView::CreateItem(bool Updt)
{
    // The picker starts from the selection's colour without alpha. The chosen colour is appended
    // after the last swatch.
    TColor32 c = GetItemColor(GetSelectIndex()) & 0xFFFFFF;
    if (!PresetListHooks::pickColour || !PresetListHooks::pickColour(this, c)) return false;
    InsertItem(GetItemCount(), makeSwatchColor(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)), Updt);
    return true;
}

bool TSwatchListView::DeleteItem(int32_t Dst, bool Updt)
{
    if (!FManager->DeleteItem(Dst)) return false;
    SetModified(true);
    const int32_t n = GetItemCount();
    if (hasCommand(lvcSelect)) {
        const int32_t sel = selectionAfterDelete(GetSelectIndex(), Dst, n);
        // When SelectItem refuses the index, it is still stored so later selection reads stay in
        // step with the shorter list.
        if (!SelectItem(sel, Updt)) FSelectIndex = sel;
    } else {
        if (FLastIndex > Dst) --FLastIndex;
        // FLastIndex may equal the count, one past the end, which PutItem uses to mean appending.
        FLastIndex = std::min(FLastIndex, n);
    }
    UpdateDisplayPosition(true);
    return true;
}

bool TSwatchListView::PutItem(int32_t Dst, bool Updt)
{
    // An invalid destination appends at the end.
    const int32_t d = IsValidIndex(Dst) ? Dst : GetItemCount();
    FLastIndex = d;
    TColor32 c = 0;
    DoPutItem(c);
    const bool ok = InsertItem(d, c, true);
    if (hasCommand(lvcSelect)) SelectItem(d, true);
    if (Updt) UpdateDisplayPosition(true);
    return ok;
}

bool TSwatchListView::DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool)
{
    if (!IsValidIndex(Src)) return false;
    auto* dst = dynamic_cast<TSwatchListView*>(DstView);
    if (!dst) return false;
    const TColor32 c = GetItemColor(Src);
    // The destination is clamped into the target list, so a Dst of 99 into a five-swatch list
    // appends at index 5.
    return dst->InsertItem(std::clamp(Dst, 0, dst->GetItemCount()), c, true);
}

bool TSwatchListView::DuplicateItem(TzBListView* DstView, int32_t Dst, bool)
{
    auto* dst = dynamic_cast<TSwatchListView*>(DstView);
    if (!dst) return false;
    TColor32 c = 0;
    DoPutItem(c);
    return dst->InsertItem(std::clamp(Dst, 0, dst->GetItemCount()), c, true);
}

bool TSwatchListView::EditItemValue(int32_t AIndex)
{
    TColor32 c = GetItemColor(AIndex) & 0xFFFFFF;
    // An invalid index is refused even though its colour (black) was already read above.
    if (!IsValidIndex(AIndex) || !PresetListHooks::pickColour || !PresetListHooks::pickColour(this, c)) return false;
    SetModified(true);
    SetItemColor(AIndex, makeSwatchColor(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)));
    DrawItems();
    return true;
}

void TSwatchListView::SetSupportCommand(TListViewCommandTypes ACommand)
{
    if (ACommand == FSupportCommand) return;
    FSupportCommand = ACommand;
    DrawItems();
}

bool TSwatchListView::GetModified() { return FManager ? FManager->Modified() : FModified; }

void TSwatchListView::SetModified(bool Value) { storeModified(this, FManager.get(), &TSwatchMngr::SetModified, Value); }

void TSwatchListView::DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                                      TListViewItemStatus)
{
    const TColor32 c = GetItemColor(AIndex);
    fillRGB(AImage, ARect, c);
    // The selected swatch gets a frame Ratio() pixels thick in the inverse of its own colour, so
    // it stays visible on any swatch.
    if (AIndex == GetSelectIndex()) frameRGB(AImage, ARect, Ratio(), ~c & 0xFFFFFFu);
}

// ===================================================================== pen methods

TPenMethodListView::TPenMethodListView(QWidget* parent)
    : TzBListView(parent), FAliasParam(std::make_unique<TPaintParam>(pmPencil5))
{
    // Pen lists support every display type except lvCheckDrop.
    FSupportTypes = lvAllTypes & ~lvTypeBit(lvCheckDrop);
    setToolTip(QString::fromUtf8(zbRes::loadStr(S_LV_PENMTD_HINT)));
    SetDisplayType(lvIconM);
}

TPenMethodListView::~TPenMethodListView() = default;

void TPenMethodListView::Attach(CPenMethodMngr* AManager, TStroke* AStroke, PPenParamZB2Array APenParams)
{
    FManager = AManager;
    FStroke = AStroke;
    FPenParams = APenParams;
    // The index handed to ManagerAttached is -1 for an empty list, the current selection under the
    // select command, and 0 otherwise.
    ManagerAttached(IsValidIndex(0) ? (hasCommand(lvcSelect) ? GetSelectIndex() : 0) : -1, FOnChangeManager);
}

CPenMethodMngr* TPenMethodListView::Detach()
{
    CPenMethodMngr* m = std::exchange(FManager, nullptr);
    FStroke = nullptr;
    FPenParams = nullptr;
    ManagerDetached();
    return m;
}

int32_t TPenMethodListView::TypePosToIndex(int32_t p) const
{
    if (!FManager || p < 0) return -1;
    for (int32_t b = 0, k = 0; b < FManager->Count(); ++b) {
        const CPenMethodObj* o = FManager->getObj(b);
        // The p-th brush of the listed kind maps to its set index. With kinds [A, B, A, A] listed
        // as A, p = 1 gives b = 2.
        if (o && modedef2::penMethodToPenMethodType(o->getRenderAttr()) == FPenMtdType && k++ == p) return b;
    }
    return -1;
}

int32_t TPenMethodListView::IndexToTypePos(int32_t b) const
{
    if (!FManager || !FManager->isValid(b)) return -1;
    int32_t k = 0;
    // The count runs up to b inclusive. For a brush of another kind this gives the position of the
    // last brush of the listed kind before it, or -1 when there is none.
    for (int32_t i = 0; i <= b; ++i)
        if (modedef2::penMethodToPenMethodType(FManager->getObj(i)->getRenderAttr()) == FPenMtdType) ++k;
    return k - 1;
}

CPenMethodObj* TPenMethodListView::GetPenMtdObjRef(int32_t AIndex)
{
    // The old pens have no brush objects, so every object lookup fails for them.
    if (!FManager || IsOldPens()) return nullptr;
    return FManager->getObj(FShowAll ? AIndex : TypePosToIndex(AIndex));
}

SPenParamZB2 TPenMethodListView::GetPenParamZB2(int32_t AIndex) const
{
    // An out-of-range slot or parameter type gives a default-constructed parameter.
    if (!FPenParams || AIndex < 0 || AIndex >= zbPenSlotZB2Count || FPenParamType >= zbPenParamZB2TypeCount) return {};
    return (*FPenParams)[FPenParamType][size_t(AIndex)];
}

bool TPenMethodListView::IsValidIndex(int32_t AIndex)
{
    if (FShowAll && !IsOldPens()) return FManager && FManager->isValid(AIndex);
    return TzBListView::IsValidIndex(AIndex);
}

int32_t TPenMethodListView::GetItemCount()
{
    if (IsOldPens()) return zbPenSlotZB2Count;
    if (!FManager) return 0;
    if (FShowAll) return FManager->Count();
    int32_t n = 0;
    for (int32_t b = 0; b < FManager->Count(); ++b)
        if (modedef2::penMethodToPenMethodType(FManager->getObj(b)->getRenderAttr()) == FPenMtdType) ++n;
    return n;
}

std::string TPenMethodListView::GetItemName(int32_t AIndex)
{
    const CPenMethodObj* o = GetPenMtdObjRef(AIndex);
    if (!o) return {};
    const std::u16string& n = o->Name();
    return QString::fromStdU16String(n).toStdString();
}

void TPenMethodListView::SetItemName(int32_t AIndex, const std::string& Name)
{
    CPenMethodObj* o = GetPenMtdObjRef(AIndex);
    const std::u16string n = QString::fromStdString(Name).toStdU16String();
    if (!o || o->Name() == n) return;
    o->setName(n);
    SetModified(true);
    DoChange();
}

TListViewItemTypes TPenMethodListView::GetItemType(int32_t)
{
    return IsOldPens() ? TListViewItemTypes(lviBit(lviFixedIndex) | lviBit(lviFixedName)) : 0;
}

int32_t TPenMethodListView::GetSelectIndex()
{
    if (!hasCommand(lvcSelect)) return -1;
    // For the old pens each parameter type remembers its own chosen slot.
    if (IsOldPens()) return FPenParamIndexs[FPenParamType];
    if (!FManager) return -1;
    if (FShowAll) return FManager->getCurIndex();
    const CPenMethodObj* cur = FManager->getCurObj();
    if (cur && modedef2::penMethodToPenMethodType(cur->getRenderAttr()) == FPenMtdType)
        return IndexToTypePos(FManager->getCurIndex());
    // When the set's current brush belongs to another kind, the list falls back to the position
    // last chosen for this kind, or 0 when that position is past the end.
    const int32_t p = FPenMtdIndexs[FPenMtdType];
    return p < GetItemCount() ? p : 0;
}

void TPenMethodListView::SetSelectIndex(int32_t AIndex)
{
    if (!IsValidIndex(AIndex)) return;
    if (!hasCommand(lvcSelect)) {
        // Without the select command a choice only notifies the owner; nothing is stored.
        DoChange();
        return;
    }
    if (IsOldPens()) {
        // The old engines paint from the stroke: the pen chosen goes there at once.
        FPenParamIndexs[FPenParamType] = AIndex;
        if (FPenParams) FAliasParam->Read(GetPenParamZB2(AIndex));
        if (FStroke) FAliasParam->Write(FStroke);
        FLastIndex = AIndex;
        DoChange();
        return;
    }
    if (!FManager) return;
    int32_t b = AIndex;
    if (FShowAll) {
        FManager->setCurIndex(b);
        // In show-all mode a choice switches the listed kind to the brush's kind, and the kind's
        // remembered position is updated.
        SetPenMtdType(modedef2::penMethodToPenMethodType(FManager->getObj(b)->getRenderAttr()));
        FPenMtdIndexs[FPenMtdType] = IndexToTypePos(b);
    } else {
        FPenMtdIndexs[FPenMtdType] = AIndex;
        b = TypePosToIndex(AIndex);
        FManager->setCurIndex(b);
    }
    // The alias always takes a copy of the brush just chosen.
    FAliasParam->Read(FManager->getObj(b));
    // FLastIndex is kept in list coordinates: a set index in show-all mode, a kind position
    // otherwise.
    FLastIndex = FShowAll ? b : AIndex;
    DoChange();
}

void TPenMethodListView::SetPenMtdType(TPenMethodType AType)
{
    if (AType == FPenMtdType) return;
    FPenMtdType = AType;
    if (FOnChangePaintMode) FOnChangePaintMode(this);
}

void TPenMethodListView::SetPaintMode(TPaintMode AMode)
{
    const TPaintLevel level = modedef2::paintModeToPaintLevel(AMode);
    if (level == modedef2::noPaintLevel) return;
    FPaintLevel = level;
    // The previews depend on the paint mode, so a real mode change drops them all. Modes without a
    // paint level are ignored.
    FCache.clear();
    if (IsOldPens()) {
        FPenParamType = modedef2::paintModeToPenParamZB2Type(AMode);
        FAliasParam->SetDefaultParam(AMode);
    } else {
        SetPenMtdType(modedef2::paintModeToPenMethodType(AMode));
    }
    // Selecting reads the alias from the pen or brush last chosen for the mode
    // and tells the owner; a kind without brushes tells it all the same.
    const int32_t i = std::max(GetSelectIndex(), 0);
    const bool any = IsValidIndex(i);
    if (any) SetSelectIndex(i);
    UpdateDisplayPosition(true);
    if (!any) DoChange();
}

TPaintMode TPenMethodListView::GetPaintMode() const
{
    return modedef2::penKindToPaintMode(FPaintLevel, FPenMtdType, FPenParamType);
}

void TPenMethodListView::SetShowAll(bool Value)
{
    // The old pens have a fixed slot list, so show-all does not apply to them.
    if (Value == FShowAll || IsOldPens()) return;
    FShowAll = Value;
    FCache.clear();
    UpdateDisplayPosition(true);
}

bool TPenMethodListView::SaveAlias()
{
    // Without a set nothing is written, not even to the old pens.
    if (!FManager) return true;
    if (IsOldPens()) {
        const int32_t i = GetSelectIndex();
        // The old pens write the alias back into their slot and are not marked as a modified set.
        if (FPenParams && i >= 0 && i < zbPenSlotZB2Count) FAliasParam->Write((*FPenParams)[FPenParamType][size_t(i)]);
        FCache.clear();
        DrawItems();
        DoChange();
        return true;
    }
    if (CPenMethodObj* o = FManager->getCurObj()) FAliasParam->Write(o);
    FCache.clear();
    SetModified(true);
    DoChange();
    return true;
}

bool TPenMethodListView::AppendItem(std::unique_ptr<CPenMethodObj> Item, bool Updt)
{
    if (!FManager || IsOldPens()) return false;
    const int32_t before = GetItemCount();
    if (FManager->appendMethod(std::move(Item)) < 0) return false;
    SetModified(true);
    // In show-all mode the last set index is selected. Otherwise the list selects the kind's count
    // from before the append, the position one past its old last brush.
    SelectItem(FShowAll ? FManager->Count() - 1 : before, Updt);
    return true;
}

bool TPenMethodListView::InsertItem(int32_t AIndex, std::unique_ptr<CPenMethodObj> Item, bool Updt)
{
    if (!FManager || IsOldPens()) return false;
    if (!IsValidIndex(AIndex)) return AppendItem(std::move(Item), Updt);
    if (GetItemType(AIndex) & lviBit(lviFixedIndex)) return false;
    // A copy from another type lands where the set puts it; a list position
    // of this type maps to its brush.
    const int32_t b = FShowAll ? AIndex : TypePosToIndex(AIndex);
    // The insert counts only when the set puts the brush at exactly the index asked for.
    if (FManager->insertMethod(b, std::move(Item)) != b) return false;
    SetModified(true);
    // Outside show-all mode the new brush is selected by its position in the listed kind. When
    // IndexToTypePos gives -1, the requested list index is used instead.
    SelectItem(FShowAll ? b : IndexToTypePos(b) >= 0 ? IndexToTypePos(b) : AIndex, Updt);
    return true;
}

bool TPenMethodListView::CanDeleteItem(int32_t Dst)
{
    const CPenMethodObj* o = GetPenMtdObjRef(Dst);
    if (!o || !TzBListView::CanDeleteItem(Dst)) return false;
    const TPenMethodType t = modedef2::penMethodToPenMethodType(o->getRenderAttr());
    int32_t same = 0;
    for (int32_t b = 0; b < FManager->Count(); ++b)
        if (modedef2::penMethodToPenMethodType(FManager->getObj(b)->getRenderAttr()) == t) ++same;
    // The last brush of a kind can never be deleted; at least two of its kind are needed.
    return same > 1;
}

bool TPenMethodListView::CreateItem(bool Updt)
{
    if (IsOldPens()) return false;
    return runEditor(this, PresetListHooks::newPenMtdItem, Updt);
}

bool TPenMethodListView::DeleteItem(int32_t Dst, bool Updt)
{
    // The list position is mapped to a set index before the set deletes the brush.
    return deleteAndReselect(this, Dst, Updt, [&] { return FManager->deleteMethod(FShowAll ? Dst : TypePosToIndex(Dst)); });
}

bool TPenMethodListView::DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt)
{
    const CPenMethodObj* src = GetPenMtdObjRef(Src);
    auto* dst = dynamic_cast<TPenMethodListView*>(DstView);
    if (!src || !IsValidIndex(Src) || !dst || !dst->CanDuplicateItem(Dst, this, Src)) return false;
    return dst->InsertItem(Dst, std::make_unique<CPenMethodObj>(src), Updt);
}

bool TPenMethodListView::EditItemValue(int32_t)
{
    // The brush editor edits presets; the stored old pens are edited in the panel.
    if (IsOldPens()) return false;
    return runEditor(this, PresetListHooks::editPenMtd, true);
}

bool TPenMethodListView::GetModified() { return FManager ? FManager->Modified() : FModified; }

void TPenMethodListView::SetModified(bool Value) { storeModified(this, FManager, &CPenMethodMngr::setModified, Value); }

void TPenMethodListView::DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                                         TListViewItemStatus)
{
    const int32_t w = rw(ARect), h = rh(ARect);
    if (w <= 0 || h <= 0 || !IsValidIndex(AIndex)) return;
    bool ok = false;
    std::unique_ptr<TPaintParam> p;
    uint64_t key = 0;
    if (IsOldPens()) {
        if (!FPenParams) return;
        // Old-pen keys use the parameter array, the slot and the paint mode, with low bit 1 set.
        // Brush keys use the object and its ID, so editing a brush's ID gives it a new preview.
        key = itemKey(FPenParams, AIndex, uint32_t(GetPaintMode()) << 1 | 1u);
        // The paint parameter is built only on a cache miss, and ok reports whether it could be
        // built.
        if (!FCache.find(key, w, h)) p = std::make_unique<TPaintParam>(GetPenParamZB2(AIndex), GetPaintMode(), ok);
    } else {
        const CPenMethodObj* o = GetPenMtdObjRef(AIndex);
        if (!o) return;
        key = itemKey(o, o->ID());
        if (!FCache.find(key, w, h)) p = std::make_unique<TPaintParam>(o, ok);
    }
    if (const TPreviewCache::Entry* e = FCache.find(key, w, h)) {
        putBlock(AImage, ARect.left, ARect.top, *e, false);
        return;
    }
    if (!ok) return;
    // Drawn into a block of its own so that the cache holds exactly its pixels.
    TMemoryGraphic block(w, h, AImage.GetContains(ARect.left, ARect.top) ? *AImage.Seek(ARect.left, ARect.top) : 0);
    block.Clear();
    block.Copy(0, 0, w, h, AImage.FImage, ARect.left, ARect.top, AImage.FWidth, AImage.FHeight);
    p->DrawIcon(block, {0, 0, w, h});
    TPreviewCache::Entry& e = FCache.store(key, w, h);
    block.CopyTo(e.pixels.data(), 0, 0, w, h, w, h, 0, 0);
    putBlock(AImage, ARect.left, ARect.top, e, false);
}

// ===================================================================== nibs

TPenNibListView::TPenNibListView(QWidget* parent)
    : TzBListView(parent), FAlias(std::make_unique<CPenShapeObj>())
{
    FSupportTypes = lvTypeBit(lvIconM) | lvTypeBit(lvIconL) | lvTypeBit(lvListM) | lvTypeBit(lvListL) |
                    lvTypeBit(lvDrop) | lvTypeBit(lvDropMulti);
    SetDisplayType(lvIconM);
}

TPenNibListView::~TPenNibListView() = default;

void TPenNibListView::Attach(CPenShapeMngr* AManager)
{
    FManager = AManager;
    // The alias counts as chosen when there is no set or the set has no current nib.
    FAliasSelected = !(FManager && FManager->getCurObj());
    ManagerAttached(IsValidIndex(0) ? (hasCommand(lvcSelect) ? GetSelectIndex() : 0) : -1, FOnChangeManager);
}

CPenShapeMngr* TPenNibListView::Detach()
{
    CPenShapeMngr* m = std::exchange(FManager, nullptr);
    ManagerDetached();
    return m;
}

bool TPenNibListView::IsValidIndex(int32_t AIndex)
{
    // While the alias is in use it is item 0, and every set nib sits one index higher.
    if (FUseAlias && AIndex == 0) return FAlias != nullptr;
    return FManager && FManager->isValid(FUseAlias ? AIndex - 1 : AIndex);
}

int32_t TPenNibListView::GetItemCount() { return (FManager ? FManager->Count() : 0) + (FUseAlias ? 1 : 0); }

CPenShapeObj* TPenNibListView::GetItemRef(int32_t AIndex)
{
    if (FUseAlias && AIndex == 0) return FAlias.get();
    if (!IsValidIndex(AIndex)) return nullptr;
    return FManager->getObj(FUseAlias ? AIndex - 1 : AIndex);
}

void TPenNibListView::SetItem(int32_t AIndex, const CPenShapeObj& Item)
{
    if (CPenShapeObj* o = GetItemRef(AIndex)) o->copy(Item);
    FCache.clear();
}

CPenShapeObj* TPenNibListView::GetSelectItemRef()
{
    // The alias stands for the selection without the select command, while the alias is chosen, or
    // when there is no set.
    if (!hasCommand(lvcSelect) || FAliasSelected || !FManager) return FAlias.get();
    return FManager->getCurObj();
}

void TPenNibListView::SetSelectItem(const CPenShapeObj& Item)
{
    CPenShapeObj* o = GetSelectItemRef();
    if (o) o->copy(Item);
    FCache.clear();
    // Only changing a set's nib marks the list modified; editing the alias does not.
    if (o != FAlias.get()) SetModified(true);
    DoChange();
}

void TPenNibListView::SetAlias(const CPenShapeObj& Item, bool Select)
{
    FAlias->copy(Item);
    FCache.clear();
    if (Select && FUseAlias) SetSelectIndex(0);
    else DoChange();
    DrawItems();
}

void TPenNibListView::SetUseAlias(bool Value)
{
    if (Value == FUseAlias) return;
    const int32_t sel = GetSelectIndex();
    FUseAlias = Value;
    FAliasSelected = false;
    // The same nib stays selected across the index shift: selection 3 without the alias becomes 4
    // with it, and the reverse.
    if (FManager) SetSelectIndex(Value ? sel + 1 : sel - 1);
    DrawItems();
}

void TPenNibListView::SetDrawRadius(bool Value)
{
    if (Value == FDrawRadius) return;
    FDrawRadius = Value;
    FCache.clear();
    DrawItems();
}

bool TPenNibListView::AppendItem(std::unique_ptr<CPenShapeObj> Item, bool Updt)
{
    if (!FManager) return false;
    // The set's index is converted to a list index by adding one when the alias is in use.
    const int32_t i = FManager->appendShape(std::move(Item)) + (FUseAlias ? 1 : 0);
    if (!IsValidIndex(i)) return false;
    SetModified(true);
    SelectItem(i, Updt);
    return true;
}

bool TPenNibListView::InsertItem(int32_t AIndex, std::unique_ptr<CPenShapeObj> Item, bool Updt)
{
    if (!FManager) return false;
    if (!IsValidIndex(AIndex)) return AppendItem(std::move(Item), Updt);
    if (GetItemType(AIndex) & lviBit(lviFixedIndex)) return false;
    const int32_t s = FUseAlias ? AIndex - 1 : AIndex;
    if (!FManager->isValid(FManager->insertShape(s, std::move(Item)))) return false;
    SetModified(true);
    SelectItem(AIndex, Updt);
    return true;
}

std::string TPenNibListView::GetItemName(int32_t AIndex)
{
    const CPenShapeObj* o = GetItemRef(AIndex);
    // With no set, or an index that names nothing, the name is the "undefined" string.
    if (!FManager || !o) return zbRes::loadString(S_LV_UNDEFINED);
    char buf[128];
    // The name format receives the real radius and the minimum radius as a percentage.
    std::snprintf(buf, sizeof buf, zbRes::loadStr(S_LV_NIB_NAME), double(o->getRealRadiusSingle()),
                  double(o->getRadiusMinSingle() * 100));
    return buf;
}

TListViewItemTypes TPenNibListView::GetItemType(int32_t AIndex)
{
    return FUseAlias && AIndex == 0 ? lviAllFixed : lviBit(lviFixedName);
}

int32_t TPenNibListView::GetSelectIndex()
{
    // The result is 0, the alias's slot, both without the select command and while the alias is
    // chosen.
    if (!hasCommand(lvcSelect) || FAliasSelected) return 0;
    if (!FManager) return -1;
    return FManager->getCurIndex() + (FUseAlias ? 1 : 0);
}

void TPenNibListView::SetSelectIndex(int32_t AIndex)
{
    if (!IsValidIndex(AIndex)) return;
    // Without the select command a choice counts as the alias whenever the alias is in use; the
    // set's current nib is left alone.
    if (!hasCommand(lvcSelect)) FAliasSelected = FUseAlias;
    else if (FUseAlias) {
        FAliasSelected = AIndex == 0;
        if (AIndex > 0) FManager->setCurIndex(AIndex - 1);
    } else FManager->setCurIndex(AIndex);
    FLastIndex = AIndex;
    DoChange();
}

bool TPenNibListView::CanDeleteItem(int32_t Dst)
{
    // Deletion must leave at least one set nib, which means more than two items with the alias and
    // more than one without.
    return TzBListView::CanDeleteItem(Dst) && GetItemCount() > (FUseAlias ? 2 : 1);
}

bool TPenNibListView::CreateItem(bool Updt) { return runEditor(this, PresetListHooks::newPenNibItem, Updt); }

bool TPenNibListView::DeleteItem(int32_t Dst, bool Updt)
{
    return deleteAndReselect(this, Dst, Updt, [&] { return FManager->deleteShape(FUseAlias ? Dst - 1 : Dst); });
}

bool TPenNibListView::DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt)
{
    const CPenShapeObj* src = GetItemRef(Src);
    auto* dst = dynamic_cast<TPenNibListView*>(DstView);
    if (!src || !dst || !dst->CanDuplicateItem(Dst, this, Src)) return false;
    auto copy = std::make_unique<CPenShapeObj>();
    if (!copy->copy(*src)) return false;
    return dst->InsertItem(Dst, std::move(copy), Updt);
}

bool TPenNibListView::EditItemValue(int32_t) { return runEditor(this, PresetListHooks::editPenNib, true); }

bool TPenNibListView::GetModified() { return FManager ? FManager->Modified() : FModified; }

void TPenNibListView::SetModified(bool Value) { storeModified(this, FManager, &CPenShapeMngr::setModified, Value); }

void TPenNibListView::DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                                      TListViewItemStatus State)
{
    const CPenShapeObj* o = GetItemRef(AIndex);
    const int32_t w = rw(ARect), h = rh(ARect);
    // The largest radius drawn at full size is half the shorter side minus 1.5. A 32×24 cell gives
    // 10.5, and below 1 nothing is drawn.
    const float limit = float(std::min(w, h)) / 2 - 1.5f;
    if (!o || limit < 1) return;
    const bool sel = isSel(State);
    // Bit 0 of the extra flags marks the selected look and bit 1 the radius label, so each
    // combination is cached apart.
    const uint64_t key = itemKey(o, 0, (sel ? 1u : 0u) | (FDrawRadius ? 2u : 0u));
    const TPreviewCache::Entry* e = FCache.find(key, w, h);
    if (!e) {
        FNibWork.FColor = sel ? clWindow32 : clBtnFace32;
        FNibWork.SetSize(w, h);
        FNibWork.Clear();
        TShapeImageParam p;
        modedef2::initShapeImageParam(p);
        modedef2::getPenShapeImageParam(o, p);
        const float radius = p.Radius;
        // Nibs larger than the cell are scaled down to fit: radius 21 with limit 10.5 draws at
        // 0.5.
        FLastScale = radius <= limit ? 1.0f : limit / radius;
        modedef2::drawShapeImage(FNibWork, p, clWindowText32, clWindowText32, true, FLastScale);
        modedef2::freeShapeImageParam(p);
        FLastLabel.clear();
        // The radius label appears only on shrunk nibs, when the list shows radii.
        if (FLastScale < 1 && FDrawRadius) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%1.0f", double(radius));
            FLastLabel = buf;
            const QString text = QString::fromLatin1(buf);
            // The preview has device pixels: so has its label.
            const QFont labelFont = devicePixels::scaledFont(font(), Ratio());
            TRectL m{0, 0, w, h};
            // DT_CALCRECT only measures the text, shrinking m to the text's size.
            memoryGraphicDevice::DrawText(FNibWork, text, m, labelFont, clWindowText32, ttcPainter::DT_CALCRECT |
                                                                                         ttcPainter::DT_SINGLELINE);
            const int32_t tw = rw(m), th = rh(m);
            const TRectL t{w - tw, h - th, w, h};
            // A translucent window-coloured ellipse (alpha 204) sits behind the label in the
            // bottom-right corner, so the text stays readable over the nib.
            FNibWork.FillEllipse({float(t.left + t.right) / 2, float(t.top + t.bottom) / 2},
                                 {float(tw) / 2, float(th) / 2}, 0, withAlpha32(clWindow32, 204), blendLinear,
                                 blendKeep);
            // DrawText makes its rectangle opaque; the work image is opaque anyway.
            TRectL tr = t;
            memoryGraphicDevice::DrawText(FNibWork, text, tr, labelFont, clWindowText32,
                                          ttcPainter::DT_SINGLELINE | ttcPainter::DT_VCENTER);
        }
        TPreviewCache::Entry& ne = FCache.store(key, w, h);
        FNibWork.CopyTo(ne.pixels.data(), 0, 0, w, h, w, h, 0, 0);
        e = &ne;
    }
    // The cell's alpha is kept and only the nib's colours are put.
    putBlock(AImage, ARect.left, ARect.top, *e, true);
    if (sel) frameRGB(AImage, ARect, Ratio(), clHighlight32);
}

// ===================================================================== gradients

TGradientListView::TGradientListView(QWidget* parent) : TzBListView(parent)
{
    // Gradient previews are drawn over a checkerboard.
    FUseCheckBoard = true;
    FSupportTypes = lvAllTypes;
    SetDisplayType(lvIconM);
}

TGradientListView::~TGradientListView() = default;

void TGradientListView::Attach(CGradMngr* AManager)
{
    FManager = AManager;
    // The common attributes are read from the set before the first draw uses them.
    if (FManager) takeCommonAttr(FManager->getCommonAttr());
    ManagerAttached(hasCommand(lvcSelect) ? GetSelectIndex() : IsValidIndex(0) ? 0 : -1, FOnChangeManager);
}

CGradMngr* TGradientListView::Detach()
{
    CGradMngr* m = std::exchange(FManager, nullptr);
    ManagerDetached();
    return m;
}

bool TGradientListView::IsValidIndex(int32_t AIndex) { return FManager && FManager->isValidIndex(AIndex); }
int32_t TGradientListView::GetItemCount() { return FManager ? FManager->Count() : 0; }
CGradObj* TGradientListView::GetItemRef(int32_t AIndex) { return FManager ? FManager->getGrad(AIndex) : nullptr; }

void TGradientListView::SetItem(int32_t AIndex, const CGradObj& Item)
{
    CGradObj* g = GetItemRef(AIndex);
    if (!g) return;
    g->copy(Item);
    FCache.clear();
    SetModified(true);
    DoChange();
}

CGradObj* TGradientListView::GetSelectItemRef()
{
    return hasCommand(lvcSelect) && FManager ? FManager->getCurGrad() : nullptr;
}

void TGradientListView::SetSelectItem(const CGradObj& Item)
{
    // Without the select command there is no selected gradient to replace, and nothing happens.
    if (hasCommand(lvcSelect)) SetItem(GetSelectIndex(), Item);
}

bool TGradientListView::AppendItem(std::unique_ptr<CGradObj> Item, bool Updt)
{
    if (!FManager) return false;
    const int32_t i = FManager->appendGrad(std::move(Item));
    if (i < 0) return false;
    SetModified(true);
    SelectItem(i, Updt);
    return true;
}

bool TGradientListView::InsertItem(int32_t AIndex, std::unique_ptr<CGradObj> Item, bool Updt)
{
    if (!FManager) return false;
    if (!IsValidIndex(AIndex)) return AppendItem(std::move(Item), Updt);
    if (GetItemType(AIndex) & lviBit(lviFixedIndex)) return false;
    if (FManager->insertGrad(AIndex, std::move(Item)) != AIndex) return false;
    SetModified(true);
    SelectItem(AIndex, Updt);
    return true;
}

bool TGradientListView::SetColor(TColor32 Foreground, TColor32 BackGround)
{
    if (!FManager || FManager->Count() <= 0) return false;
    auto slot = [](TColor32 c) {
        // The slot layout holds red and blue exchanged, alpha 255.
        sRGBA s;
        s.all = color32(red32(c), green32(c), blue32(c), 255);
        return s;
    };
    FManager->setColors(slot(Foreground), slot(BackGround));
    FCache.clear();
    DrawItems();
    DoChange();
    return true;
}

void TGradientListView::GetCommonAttr(SGradAttr& Attr) const
{
    gradate::initGradAttr(Attr);
    // The list's common type, round and repeat settings map to the set's attribute record, and
    // takeCommonAttr maps them back. Types other than radial and circular are treated as linear,
    // and enbAttr 0 marks the record as the common one.
    Attr.gradType = FCommonType == gtRadial ? gtRot : FCommonType == gtCircular ? gtGrade : gtLinear;
    Attr.gradMap = FCommonRound ? gmReturn : gmNormal;
    Attr.gradRep = FCommonInfinity ? grEndless : grTimes;
    Attr.gradRepCnt = FCommonRepeat;
    Attr.enbAttr = 0;
}

void TGradientListView::takeCommonAttr(const SGradAttr& Attr)
{
    FCommonType = Attr.gradType == gtRot ? gtRadial : Attr.gradType == gtGrade ? gtCircular : gtStandard;
    FCommonRound = Attr.gradMap == gmReturn;
    FCommonInfinity = Attr.gradRep == grEndless;
    FCommonRepeat = Attr.gradRepCnt;
}

void TGradientListView::FollowSet()
{
    if (!FManager) return;
    takeCommonAttr(FManager->getCommonAttr());
    FCache.clear();
    // The cache is dropped on every call, but only one DrawItems is queued until it runs, so a
    // burst of set changes repaints once.
    if (FRedrawPending) return;
    FRedrawPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FRedrawPending = false;
            DrawItems();
        },
        Qt::QueuedConnection);
}

void TGradientListView::SetCommonAttr(const SGradAttr& Attr)
{
    takeCommonAttr(Attr);
    if (FManager) FManager->setCommonAttr(Attr);
    FCache.clear();
    DrawItems();
    DoChange();
}

std::string TGradientListView::GetItemName(int32_t AIndex)
{
    const CGradObj* g = GetItemRef(AIndex);
    return g && g->crsg ? g->crsg->name : std::string();
}

void TGradientListView::SetItemName(int32_t AIndex, const std::string& Name)
{
    CGradObj* g = GetItemRef(AIndex);
    // Fixed names, items without a name record and unchanged names are all left alone.
    if (!g || !g->crsg || (GetItemType(AIndex) & lviBit(lviFixedName)) || g->crsg->name == Name) return;
    g->crsg->setName(Name);
    SetModified(true);
    DoChange();
}

TListViewItemTypes TGradientListView::GetItemType(int32_t AIndex)
{
    // Special gradients, and every item while there is no set, are fully fixed. When the set has a
    // special gradient, the others are index-fixed only while the set holds at most one item.
    if (!FManager || FManager->isSpecialIdx(AIndex)) return lviAllFixed;
    if (!FManager->hasSpecialGrad()) return 0;
    return FManager->Count() > 1 ? 0 : lviBit(lviFixedIndex);
}

int32_t TGradientListView::GetSelectIndex()
{
    return hasCommand(lvcSelect) && FManager ? FManager->getCurIndex() : -1;
}

void TGradientListView::SetSelectIndex(int32_t AIndex)
{
    if (!IsValidIndex(AIndex)) return;
    if (hasCommand(lvcSelect)) FManager->setCurGrad(AIndex);
    // The set's modified gradient is rebuilt even without the select command.
    FManager->makeModifiedGrad();
    FLastIndex = AIndex;
    DoChange();
}

bool TGradientListView::CanMoveItem(int32_t Dst, int32_t Src)
{
    // Nothing may be moved onto the special gradient's index; CanInsertItem below refuses the same
    // index.
    return TzBListView::CanMoveItem(Dst, Src) && !(FManager && FManager->isSpecialIdx(Dst));
}

bool TGradientListView::CanInsertItem(int32_t Dst, TzBListView* SrcView, int32_t Src)
{
    return TzBListView::CanInsertItem(Dst, SrcView, Src) && !(FManager && FManager->isSpecialIdx(Dst));
}

bool TGradientListView::CanDeleteItem(int32_t Dst)
{
    return TzBListView::CanDeleteItem(Dst) && GetItemCount() > 1 && !FManager->isSpecialIdx(Dst);
}

bool TGradientListView::CreateItem(bool Updt) { return runEditor(this, PresetListHooks::newGradItem, Updt); }

bool TGradientListView::DeleteItem(int32_t Dst, bool Updt)
{
    return deleteAndReselect(this, Dst, Updt, [&] { return FManager->deleteGrad(Dst); });
}

bool TGradientListView::DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt)
{
    const CGradObj* src = GetItemRef(Src);
    auto* dst = dynamic_cast<TGradientListView*>(DstView);
    if (!src || !dst || !dst->CanDuplicateItem(Dst, this, Src)) return false;
    return dst->InsertItem(Dst, std::make_unique<CGradObj>(*src), Updt);
}

bool TGradientListView::EditItemValue(int32_t) { return runEditor(this, PresetListHooks::editGrad, true); }

void TGradientListView::SetSupportCommand(TListViewCommandTypes ACommand) { setFramedCommands(this, ACommand); }

bool TGradientListView::GetModified() { return FManager ? FManager->getModified() : FModified; }

void TGradientListView::SetModified(bool Value) { storeModified(this, FManager, &CGradMngr::setModified, Value); }

void TGradientListView::DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                                        TListViewItemStatus State)
{
    const CGradObj* g = GetItemRef(AIndex);
    const int32_t w = rw(ARect), h = rh(ARect);
    if (!g || w <= 0 || h <= 0) return;
    // An item draws with its own attributes when it enables them and is not special, and the key
    // records which set it used.
    const bool own = g->attr.enbAttr && !FManager->isSpecialIdx(AIndex);
    const uint64_t key = itemKey(g, g->Fid, own ? 1u : 0u);
    const TPreviewCache::Entry* e = FCache.find(key, w, h);
    if (!e) {
        SGradAttr attr;
        if (own) attr = g->attr;
        else GetCommonAttr(attr);
        FWorkTC.Resize(w, h);
        // When the preview cannot be drawn, nothing is cached or put, and the cell keeps what it
        // had.
        if (!gradate::drawGradientPreview(FWorkTC, *g, attr)) return;
        TPreviewCache::Entry& ne = FCache.store(key, w, h);
        // The work image is copied row by row at 4 bytes per pixel into the cached entry.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(ne.pixels.data() + size_t(y) * size_t(w), FWorkTC.seek(0, y), size_t(w) * 4);
        e = &ne;
    }
    putBlock(AImage, ARect.left, ARect.top, *e, false);
    // The gradient frame is twice the swatch frame's thickness.
    if (isSel(State)) frameRGB(AImage, ARect, 2 * Ratio(), clHighlight32);
}

// ===================================================================== tones

TToneListView::TToneListView(QWidget* parent)
    : TzBListView(parent), FBackground(clWindow32), FBody(clWindowText32)
{
    FSupportTypes = lvAllTypes;
    SetDisplayType(lvIconM);
}

TToneListView::~TToneListView() = default;

void TToneListView::Attach(CToneMngr* AManager)
{
    FManager = AManager;
    ManagerAttached(hasCommand(lvcSelect) ? GetSelectIndex() : IsValidIndex(0) ? 0 : -1, FOnChangeManager);
}

CToneMngr* TToneListView::Detach()
{
    CToneMngr* m = std::exchange(FManager, nullptr);
    ManagerDetached();
    return m;
}

bool TToneListView::IsValidIndex(int32_t AIndex) { return FManager && FManager->isValidIndex(AIndex); }
int32_t TToneListView::GetItemCount() { return FManager ? FManager->Count() : 0; }
CPatObj* TToneListView::GetItemRef(int32_t AIndex) { return FManager ? FManager->getPattern(AIndex) : nullptr; }

CPatObj* TToneListView::GetSelectItemRef()
{
    return hasCommand(lvcSelect) && FManager ? FManager->getActiveTone() : nullptr;
}

bool TToneListView::AppendItem(std::unique_ptr<CPatObj> Item, bool Updt)
{
    if (!FManager) return false;
    const int32_t i = FManager->appendPattern(std::move(Item));
    if (i < 0) return false;
    SetModified(true);
    SelectItem(i, Updt);
    return true;
}

bool TToneListView::InsertItem(int32_t AIndex, std::unique_ptr<CPatObj> Item, bool Updt)
{
    if (!FManager) return false;
    if (!IsValidIndex(AIndex)) return AppendItem(std::move(Item), Updt);
    if (FManager->insertPattern(AIndex, std::move(Item)) != AIndex) return false;
    SetModified(true);
    SelectItem(AIndex, Updt);
    return true;
}

bool TToneListView::SetAliasAttr(TPoint Offset, int32_t Scale, bool Nega)
{
    CPatObj* p = GetSelectItemRef();
    if (!p) return false;
    // Unchanged attributes return false without marking or notifying.
    if (p->ofs.x == Offset.x && p->ofs.y == Offset.y && p->zoom == Scale && p->Fnega == Nega) return false;
    const bool zoomChanged = p->zoom != Scale;
    p->ofs = Offset;
    p->zoom = Scale;
    p->Fnega = Nega;
    // A zoom change rebuilds the set's modified tone; offset and negation only update its pattern
    // parameters.
    if (zoomChanged) FManager->makeModifiedTone();
    else FManager->updateModifiedPatParam();
    SetModified(true);
    DoChange();
    return true;
}

std::string TToneListView::GetItemName(int32_t AIndex)
{
    const CPatObj* p = GetItemRef(AIndex);
    return p ? p->Fname : std::string();
}

void TToneListView::SetItemName(int32_t AIndex, const std::string& Name)
{
    CPatObj* p = GetItemRef(AIndex);
    if (!p || p->Fname == Name) return;
    p->setName(Name);
    SetModified(true);
    DoChange();
}

int32_t TToneListView::GetSelectIndex() { return hasCommand(lvcSelect) && FManager ? FManager->patIdx : -1; }

void TToneListView::SetSelectIndex(int32_t AIndex)
{
    if (!IsValidIndex(AIndex)) return;
    if (hasCommand(lvcSelect)) FManager->setCurPat(AIndex);
    FLastIndex = AIndex;
    DoChange();
}

bool TToneListView::CanDeleteItem(int32_t Dst) { return TzBListView::CanDeleteItem(Dst) && GetItemCount() > 1; }

bool TToneListView::CreateItem(bool Updt) { return runEditor(this, PresetListHooks::newToneItem, Updt); }

bool TToneListView::DeleteItem(int32_t Dst, bool Updt)
{
    return deleteAndReselect(this, Dst, Updt, [&] { return FManager->deletePattern(Dst); });
}

bool TToneListView::DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt)
{
    const CPatObj* src = GetItemRef(Src);
    auto* dst = dynamic_cast<TToneListView*>(DstView);
    if (!src || !dst || !dst->CanDuplicateItem(Dst, this, Src)) return false;
    // The copy gets a new ID, so its previews and identity differ from the source.
    std::unique_ptr<CPat8> copy = CToneMngr::copyPattern(src);
    if (!copy) return false;
    copy->setNewID();
    return dst->InsertItem(Dst, std::move(copy), Updt);
}

bool TToneListView::EditItemValue(int32_t) { return runEditor(this, PresetListHooks::editTone, true); }

void TToneListView::SetSupportCommand(TListViewCommandTypes ACommand) { setFramedCommands(this, ACommand); }

bool TToneListView::GetModified() { return FManager ? FManager->Modified() : FModified; }

void TToneListView::SetModified(bool Value) { storeModified(this, FManager, &CPatMngrBase::setModified, Value); }

void TToneListView::DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                                    TListViewItemStatus State)
{
    const CPatObj* p = GetItemRef(AIndex);
    const int32_t w = rw(ARect), h = rh(ARect);
    if (!p) return;
    // A selected cell gets the window colour before drawing, even when it is too small for a
    // preview.
    if (isSel(State)) fillRGB(AImage, ARect, clWindow32);
    if (w < 1 || h < 1) return;
    // The key includes zoom and negation, so changing either draws the preview again.
    const uint64_t key = itemKey(p, p->Fid, uint32_t(p->zoom) << 1 ^ uint32_t(p->Fnega));
    const TPreviewCache::Entry* e = FCache.find(key, w, h);
    if (!e) {
        FWorkTC.Resize(w, h);
        // The preview is drawn on white, which the multiply below leaves as the cell's own colour.
        FWorkTC.fillAll(0xFFFFFFFFu);
        p->drawPreview(FWorkTC, sBox{{{0, 0, w, h}}});
        TPreviewCache::Entry& ne = FCache.store(key, w, h);
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(ne.pixels.data() + size_t(y) * size_t(w), FWorkTC.seek(0, y), size_t(w) * 4);
        e = &ne;
    }
    // Multiplied onto the cell: the tone darkens its background.
    for (int32_t y = 0; y < h; ++y) {
        const int32_t ty = ARect.top + y;
        if (ty < 0 || ty >= AImage.FHeight) continue;
        const TColor32* s = e->pixels.data() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t tx = ARect.left + x;
            if (tx < 0 || tx >= AImage.FWidth) continue;
            TColor32* d = AImage.Seek(tx, ty);
            uint32_t out = *d & 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8)
                out |= ((((*d >> sh) & 0xFF) * ((s[x] >> sh) & 0xFF) + 127) / 255) << sh;
            *d = out;
        }
    }
}

// ===================================================================== pop-ups

bool TSwatchListView::CreatePopupForm()
{
    // Only one pop-up exists at a time; a second request returns false.
    if (FPopupForm) return false;
    FPopupForm = TPresetPopupForm::createSwatchPopup(this, FManager.get(), GetSelectIndex());
    return FPopupForm != nullptr;
}

void TSwatchListView::PopupListChange(TzBListView* Sender) { TakePopupSelection(Sender); }

bool TPenMethodListView::CreatePopupForm()
{
    // The stored old pens are no presets: they have no pop-up.
    if (FPopupForm || IsOldPens()) return false;
    FPopupForm = TPresetPopupForm::createPenMethodPopup(this, FManager);
    return FPopupForm != nullptr;
}

void TPenMethodListView::PopupListChange(TzBListView* Sender)
{
    // The owner follows the pop-up list's brush kind before the usual selection handling.
    if (auto* list = qobject_cast<TPenMethodListView*>(Sender); list && list->FPenMtdType != FPenMtdType)
        SetPenMtdType(list->FPenMtdType);
    TzBListView::PopupListChange(Sender);
}

void TPenMethodListView::PopupFormClose(TPopupBaseForm* Sender)
{
    auto* f = qobject_cast<TPresetPopupForm*>(Sender);
    // Confirmed pop-ups, pop-ups of another form and lists without a set get the usual close
    // handling.
    if (!f || f->PopupResult() == mrOK || !FManager) {
        TzBListView::PopupFormClose(Sender);
        return;
    }
    // Cancelled: the brush from before, of its own kind (which takes its
    // tool back) when the pop-up had moved to another kind.
    const int32_t b = f->OldIndex();
    if (const CPenMethodObj* o = FManager->getObj(b)) {
        // The set's brush first: the kind's change reads it.
        FManager->setCurIndex(b);
        SetPenMtdType(modedef2::penMethodToPenMethodType(o->getRenderAttr()));
        // The reselect maps the set index to the list's coordinates, as SetSelectIndex expects.
        SetSelectIndex(FShowAll ? b : IndexToTypePos(b));
    }
    EndPopupForm();
}

bool TPenNibListView::CreatePopupForm()
{
    if (FPopupForm) return false;
    FPopupForm = TPresetPopupForm::createPenNibPopup(this, FManager, FAlias.get(), GetSelectIndex());
    return FPopupForm != nullptr;
}

void TPenNibListView::PopupListChange(TzBListView* Sender) { TakePopupSelection(Sender); }

namespace {
// The pop-up's set commands become the owner's routines, when it has them.
TPresetPopupForm* offerRoutines(TPresetPopupForm* f, const TSetRoutines& r)
{
    // The owner's routines replace the pop-up's set commands only when both load and save are
    // present.
    if (f && r.load && r.save) {
        f->SetCommands.load = r.load;
        f->SetCommands.save = r.save;
        f->SetCommands.firstAfterReplace = true;
    }
    return f;
}
}  // namespace

bool TGradientListView::CreatePopupForm()
{
    if (FPopupForm) return false;
    FPopupForm = offerRoutines(TPresetPopupForm::createGradientPopup(this, FManager), FSetRoutines);
    return FPopupForm != nullptr;
}

void TGradientListView::PopupListChange(TzBListView* Sender)
{
    // The pop-up reads the gradient attributes before the base class takes the list's selection.
    if (auto* f = qobject_cast<TPresetPopupForm*>(FPopupForm.data())) f->ReadGradAttr();
    TzBListView::PopupListChange(Sender);
}

bool TToneListView::CreatePopupForm()
{
    if (FPopupForm) return false;
    FPopupForm = offerRoutines(TPresetPopupForm::createTonePopup(this, FManager), FSetRoutines);
    return FPopupForm != nullptr;
}

void TToneListView::PopupListChange(TzBListView* Sender)
{
    // The pop-up reads the tone attributes before the base class takes the list's selection.
    if (auto* f = qobject_cast<TPresetPopupForm*>(FPopupForm.data())) f->ReadToneAttr();
    TzBListView::PopupListChange(Sender);
}
