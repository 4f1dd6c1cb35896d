/*
 * Keeps the replay event log as a vector of owned items, newest last, and serves it to the base
 * list view through the item count, name and preview-icon overrides. AppendItem folds a repeat of
 * the last logged kind into that row's count; otherwise it drops the oldest rows to stay within
 * the capacity, appends a row and selects it. FLastItem points at the row a repeat can fold into
 * and is cleared whenever that row goes. FRedraws goes up on each redraw request, whether made
 * through redraw() or just before selecting a new last row.
 */
#include "controls/event_list_view.h"

#include <algorithm>
#include <cstdio>

#include "controls/glyph_manager.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace Appearance;

TEventItem::TEventItem(TEventCode ACode)
    : FCode(ACode), FName(evnt::getEventCaption(ACode)), FGlyph(evnt::getEventGlyph(ACode)),
      FStroke(ACode == ecLayer_Draw_Stroke)
{
}

TEventListView::TEventListView(QWidget* parent) : TzBListView(parent)
{
    // Each display type from lvIconS through lvText gets a square item size taken from the table
    // by the type's value.
    FSupportTypes = lvTypeBit(lvListS) | lvTypeBit(lvListM) | lvTypeBit(lvListL) | lvTypeBit(lvText);
    // Select only, set directly: previews get neither padding nor border.
    FSupportCommand = lvcBit(lvcSelect);
    static constexpr int32_t sizes[7] = {16, 24, 32, 20, 24, 32, 20};
    for (int t = lvIconS; t <= lvText; ++t) FItemSizes[size_t(t)] = {sizes[t], sizes[t]};
    SetDisplayType(lvListM);
}

TEventListView::~TEventListView() = default;

const TEventItem* TEventListView::Item(int32_t i) const
{
    return i >= 0 && size_t(i) < FList.size() ? FList[size_t(i)].get() : nullptr;
}

int32_t TEventListView::GetItemCount() { return int32_t(FList.size()); }

std::string TEventListView::GetItemName(int32_t AIndex)
{
    const TEventItem* e = Item(AIndex);
    if (!e) return {};
    // A kind seen once shows its bare caption; from two on, the repeat word and the count follow,
    // e.g. the caption, the repeat word and 3 after three in a row. snprintf cuts the text to 255
    // characters.
    if (e->FCount < 2) return e->FName;
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s %s %d", e->FName.c_str(), zbRes::loadString(zbStr::S_EVLIST_REPEAT).c_str(),
                  e->FCount);
    return buf;
}

void TEventListView::redraw()
{
    ++FRedraws;
    UpdateDisplayPosition(true);
}

void TEventListView::dropOldest(size_t n)
{
    // n is clamped to the rows there are. FLastItem is cleared if its row is dropped, so a later
    // repeat cannot fold into a freed item.
    n = std::min(n, FList.size());
    for (size_t i = 0; i < n; ++i)
        if (FList[i].get() == FLastItem) FLastItem = nullptr;
    FList.erase(FList.begin(), FList.begin() + std::ptrdiff_t(n));
    // The selection moves up with the rows and becomes -1 when its own row went: selection 3 with
    // 5 dropped gives max(-1, -2) = -1.
    if (FSelectIndex >= 0) FSelectIndex = std::max<int32_t>(-1, FSelectIndex - int32_t(n));
}

bool TEventListView::AppendItem(TEventCode ACode)
{
    // A log that is switched off or has a capacity of 0 takes nothing. Undo, no-op, the two
    // property-activate codes and out-of-range codes are never logged.
    if (!FCanAppend || FCapacity <= 0) return false;
    if (ACode == ecNop || ACode == ecEvent_Undo || ACode == ecLayer_Property_Activate ||
        ACode == ecMask_Property_Activate || ACode >= zbEventCodeCount)
        return false;
    // A repeat of the last kind only bumps that row's count; it adds no row and moves no
    // selection.
    if (FLastItem && FLastItem->FCode == ACode) {
        ++FLastItem->FCount;
        // A run of strokes repaints every tenth only.
        if (!FLastItem->FStroke || FLastItem->FCount % 10 == 0) redraw();
        return true;
    }
    // Full at a capacity of 10 with 10 rows, one row is dropped, so the push leaves 10.
    if (FList.size() >= size_t(FCapacity)) dropOldest(FList.size() - size_t(FCapacity) + 1);
    FList.push_back(std::make_unique<TEventItem>(ACode));
    FLastItem = FList.back().get();
    ++FRedraws;
    SelectItem(int32_t(FList.size()) - 1, true);
    return true;
}

void TEventListView::Clear()
{
    while (!FList.empty()) FList.pop_back();
    // Resetting FLastItem keeps a later repeat from folding into a freed row, and -1 leaves no
    // selection pointing past the empty list.
    FLastItem = nullptr;
    FSelectIndex = -1;
    redraw();
}

void TEventListView::SetDisplayCount(int32_t ACount)
{
    // The request is clamped to 0..50: 60 keeps 50. Shrinking from 12 rows to 5 drops the oldest
    // 7.
    const int32_t c = std::clamp(ACount, 0, kMaxDisplayCount);
    if (c == FCapacity) return;
    if (FList.size() > size_t(c)) dropOldest(FList.size() - size_t(c));
    FCapacity = c;
    // An empty log is drawn and redrawn; otherwise the last row is selected again.
    if (FList.empty()) {
        DrawItems();
        redraw();
    } else {
        ++FRedraws;
        SelectItem(int32_t(FList.size()) - 1, true);
    }
}

void TEventListView::DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                                     TListViewItemStatus)
{
    const TEventItem* e = Item(AIndex);
    if (!e || !zBGlyphManager) return;
    // The glyph of the surface's resolution (ARect is in its device pixels).
    const TMemoryGraphic& g = zBGlyphManager->GetGlyphs(e->FGlyph, gsNone, Ratio());
    if (!g.GetPrepared()) return;
    // The glyph is centred in the cell: a cell 32 wide with a glyph 24 wide puts it at left + 4.
    const int32_t x = ARect.left + (ARect.right - ARect.left - g.FWidth) / 2;
    const int32_t y = ARect.top + (ARect.bottom - ARect.top - g.FHeight) / 2;
    AImage.BlendImage(x, y, g.FWidth, g.FHeight, g, 0, 0, blendLinear, blendKeep);
}
