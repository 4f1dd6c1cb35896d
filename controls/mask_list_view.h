// TMaskListView: the masks (selection channels) of one document window's
// paper, with a thumbnail and a name each. Besides selecting, moving,
// duplicating, renaming and deleting masks through the paper's recorded
// events, a modifier click or the right-button menu combines the clicked
// mask into the active one.
#pragma once

#include "controls/layer_list_view.h"

class CMaskData;

class TMaskListView : public TPaperListView {
    Q_OBJECT
public:
    explicit TMaskListView(QWidget* parent = nullptr);

    CMaskData* GetItemRef(int32_t AIndex) const;
    CMaskData* GetSelectItemRef() const;
    int32_t GetPreviewSize() const;

    int32_t GetItemCount() override;
    std::string GetItemName(int32_t AIndex) override;
    void SetItemName(int32_t AIndex, const std::string& AName) override;
    TListViewItemTypes GetItemType(int32_t AIndex) override;
    int32_t GetSelectIndex() override;
    void SetSelectIndex(int32_t AIndex) override;
    void GetItemPreviewSize(int32_t AIndex, Appearance::tagSIZE& Size) override;
    bool CanMoveItem(int32_t Dst, int32_t Src) override;
    bool CanAppendItem(TzBListView* SrcView, int32_t Src) override;
    bool CanInsertItem(int32_t Dst, TzBListView* SrcView, int32_t Src) override;
    bool CanDeleteItem(int32_t Dst) override;
    bool CanDuplicateItem(int32_t Dst, TzBListView* SrcView, int32_t Src) override;
    bool DeleteItem(int32_t Dst, bool Updt) override;
    bool MoveItem(int32_t Dst, int32_t Src, bool Updt) override;
    using TzBListView::DuplicateItem;
    bool DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt) override;
    bool EditItemValue(int32_t AIndex) override;
    void SetItemSize(Appearance::tagSIZE ASize) override;
    int32_t GetHitArea(int32_t X, int32_t Y) override;
    void DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                         TListViewItemStatus State) override;

    // The combination a menu choice or modifier click runs (eMaskAddType);
    // false when refused.
    bool CombineInto(int32_t ASrc, int32_t AType);
    // The combination menu; tests replace it (answers the chosen type or -1).
    std::function<int32_t(const QPoint& global)> FChooseCombination;

    bool FIgnoreAreaType = false;

protected:
    void AfterAttach() override;
    void mousePressEvent(QMouseEvent* event) override;
};
