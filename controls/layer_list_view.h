// TLayerListView and the window link the paper lists share. The list shows
// the layer stack of one document window's paper, top layer first, and
// edits it only through the paper's recorded events; it holds no layer data
// of its own. It also decides the thumbnail size of every layer.
//
// The control library sits below the document window, so the window is
// reached through IListViewWindow; the palette links a real window in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "controls/list_view.h"

class TPaper;
class TFlowImage;
class CLayerData;
class TMTC;

// What the layer and mask lists need of a document window.
class IListViewWindow {
public:
    virtual ~IListViewWindow() = default;
    virtual TPaper* paper() const = 0;
    virtual TFlowImage* flowImage() const = 0;
    virtual bool canAcceptEditCmd(bool netOK, bool playOK, bool needPause) = 0;
    virtual bool isInKeyOnly() const = 0;
    virtual void updateEventProcs(bool forceEnd) = 0;
    virtual void refreshAfterEvent(bool formsize, bool prev, bool mk) = 0;
    // Every layer shown (or hidden); false when nothing changed.
    virtual bool doLayerVisAll(bool vis) = 0;
    // The property dialogs of the active layer and mask; false when the
    // window has none (the list then renames in place).
    virtual bool doLayerInfoWin() { return false; }
    virtual bool doMaskInfoWin() { return false; }
    virtual void beginWait() {}
    virtual void endWait() {}
};

// The in-place name editor both paper lists open on a double-click.
class TPaperListView : public TzBListView {
    Q_OBJECT
public:
    explicit TPaperListView(QWidget* parent = nullptr);
    ~TPaperListView() override;

    void Attach(IListViewWindow* AWindow);
    IListViewWindow* Detach();
    IListViewWindow* Window() const { return FDrawWindow; }
    TPaper* Paper() const { return FPaper; }
    // The attached window accepts an edit command as the lists ask it.
    bool Accepting() const;
    bool CreateItem(bool) override { return false; }
    // Lets go of a window whose paper went (closed, or replaced by a load).
    void Validate();

    TNotifyEvent FOnChangeManager;

protected:
    virtual void AfterAttach() = 0;
    // The edit gate wrapped around an item's fixed state.
    TListViewItemTypes FixedUnlessAccepting() const;
    // After a recorded edit: the window refreshes (prev: the palette's
    // preview too), the list is modified and tells its owner; Updt scrolls
    // to the current item.
    void Edited(bool prev, bool mk, bool Updt);
    // A thumbnail copied into the rectangle of AImage; withAlpha: its alpha
    // too (shown over the board), else the cell's alpha is kept.
    // Not static: the list's ratio enlarges the thumbnail's logical pixels.
    void CopyThumbnail(TMemoryGraphic& AImage, const TRectL& ARect, const TMTC& ATC, bool withAlpha) const;

    IListViewWindow* FDrawWindow = nullptr;
    TPaper* FPaper = nullptr;
};

class TLayerListView : public TPaperListView {
    Q_OBJECT
public:
    explicit TLayerListView(QWidget* parent = nullptr);

    CLayerData* GetItemRef(int32_t AIndex) const;
    CLayerData* GetSelectItemRef() const;
    void SelectPreviousVisible();
    void SelectNextVisible();
    int32_t GetPreviewSize() const;

    int32_t GetItemCount() override;
    std::string GetItemName(int32_t AIndex) override;
    void SetItemName(int32_t AIndex, const std::string& AName) override;
    TListViewItemTypes GetItemType(int32_t AIndex) override;
    int32_t GetSelectIndex() override;
    void SetSelectIndex(int32_t AIndex) override;
    TListViewItemStatus GetItemState(int32_t AIndex) override;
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
    void DrawItemList(const TRectL& ARect, int32_t AIndex, TListViewItemStatus State) override;
    void DrawItemText(const TRectL& ARect, int32_t AIndex, TListViewItemStatus State) override;
    void DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                         TListViewItemStatus State) override;

    // The visibility column's right edge (control coordinates).
    static constexpr int32_t kEyeColumn = 17;

    void GetItemTextRect(int32_t AIndex, TRectL& R) override;

protected:
    void AfterAttach() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The text starts right of the eye, the group indent and the clip mark.
    int32_t ContentLeft(int32_t AIndex) const;
    int32_t TextLeft(int32_t AIndex) const;
};
