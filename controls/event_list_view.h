// The log of the events a replay plays: one row per event kind with the
// kind's glyph and caption, consecutive repeats of a kind folded into one row
// with a count. Only the newest entries are kept (10 unless the owner says,
// at most 50). Nothing in it can be dragged, renamed, edited or deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/list_view.h"
#include "recording/event_code.h"
#include "resources/glyph_type.h"

struct TEventItem {
    explicit TEventItem(TEventCode ACode);
    TEventCode FCode;
    std::string FName;
    TzBGlyphType FGlyph;
    bool FStroke;
    int32_t FCount = 1;
};

class TEventListView : public TzBListView {
    Q_OBJECT
public:
    static constexpr int32_t kMaxDisplayCount = 50;

    explicit TEventListView(QWidget* parent = nullptr);
    ~TEventListView() override;

    // Logs one event; true when it was logged.
    bool AppendItem(TEventCode ACode);
    void Clear();
    int32_t GetDisplayCount() const { return FCapacity; }
    // The number of entries kept, clamped to 0..50; the oldest go first.
    void SetDisplayCount(int32_t ACount);
    const TEventItem* Item(int32_t i) const;

    int32_t GetItemCount() override;
    std::string GetItemName(int32_t AIndex) override;
    bool CreateItem(bool) override { return false; }
    bool DeleteItem(int32_t, bool) override { return false; }
    bool DuplicateItem(TzBListView*, int32_t, int32_t, bool) override { return false; }
    using TzBListView::DuplicateItem;
    void DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                         TListViewItemStatus State) override;

    // The owner's logging switch (off at creation).
    bool FCanAppend = false;
    // Redraws the log asked for (UpdateDisplayPosition), for the owner's status.
    int32_t FRedraws = 0;

private:
    void redraw();
    void dropOldest(size_t n);

    std::vector<std::unique_ptr<TEventItem>> FList;
    int32_t FCapacity = 10;
    TEventItem* FLastItem = nullptr;
};
