// TzBListView: the owner-drawn scrolling item list behind every preset list
// (and the layer, mask and event lists). It knows nothing about its items:
// count, names, restrictions, previews and every edit are asked through the
// virtual item protocol below, which each view implements over its manager.
//
// All items are composed into FImage (one reused FWork per item) and the
// paint event only copies FImage. Both hold device pixels, FRatio of them to
// a logical pixel (see controls/device_pixels.h): item sizes, rectangles and
// mouse positions are logical, and DrawPreviewIcon gets its rectangle in the
// surface's device pixels. The scroll bar is a child placed in the
// 14-pixel column right of the item area. Drag and drop between lists is the
// list's own: the pressed list keeps the mouse and forwards drag-over and drop
// to whichever list lies under the pointer (QDrag would run a platform loop
// that offscreen tests and a windowless control cannot drive).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "controls/base_forms.h"
#include "raster/appearance_math.h"
#include "raster/geometry.h"
#include "raster/memory_graphic.h"

class QPainter;
class QScrollBar;
class QTimer;

enum TListViewType : uint8_t { lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL, lvText, lvDrop, lvCheckDrop, lvDropMulti };
typedef uint16_t TListViewTypes;
constexpr TListViewTypes lvTypeBit(TListViewType t) { return TListViewTypes(1u << t); }
constexpr TListViewTypes lvAllTypes = 0x3FF;

enum TListViewItemType : uint8_t { lviDisableDrag, lviFixedIndex, lviFixedName, lviFixedValue };
typedef uint8_t TListViewItemTypes;
constexpr TListViewItemTypes lviBit(TListViewItemType t) { return TListViewItemTypes(1u << t); }
constexpr TListViewItemTypes lviAllFixed = 0x0F;

enum TListViewCommandType : uint8_t {
    lvcSelect, lvcMove, lvcAppend, lvcInsert, lvcReplace, lvcDuplicate, lvcDelete, lvcDrag, lvcDrop, lvcEditDialog
};
typedef uint16_t TListViewCommandTypes;
constexpr TListViewCommandTypes lvcBit(TListViewCommandType c) { return TListViewCommandTypes(1u << c); }

enum TListViewDirection : uint8_t { lvdTopDown, lvdBottomUp };

enum TListViewItemState : uint8_t { lviNone, lviSelect, lviDragTarget };
typedef uint8_t TListViewItemStatus;
constexpr TListViewItemStatus lvsBit(TListViewItemState s) { return TListViewItemStatus(1u << s); }

// GetHitArea answers.
enum : int32_t { haItem = 0, haCheck = 1, haDropButton = 2, haEmpty = 3, haOutside = 4, haSpecial = 5 };

// The default item sizes per display type (the drop types take theirs from the control).
extern const std::array<Appearance::tagSIZE, 10> kListViewItemSizes;

class TzBListView : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TzBListView* Sender)>;

    explicit TzBListView(QWidget* parent = nullptr);
    ~TzBListView() override;

    // The component library's bounds; lays out the item area.
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);

    // ---- item protocol (permissions) ----
    virtual bool CanPutItem(int32_t Dst);
    virtual bool CanDropItem(int32_t Dst, TzBListView* SrcView, int32_t Src);
    virtual bool CanMoveItem(int32_t Dst, int32_t Src);
    virtual bool CanAppendItem(TzBListView* SrcView, int32_t Src);
    virtual bool CanInsertItem(int32_t Dst, TzBListView* SrcView, int32_t Src);
    virtual bool CanDeleteItem(int32_t Dst);
    virtual bool CanDuplicateItem(int32_t Dst, TzBListView* SrcView, int32_t Src);
    virtual bool CanEditItem(int32_t Dst);
    virtual bool AcceptDropItem(int32_t Dst, TzBListView* SrcView, int32_t Src);

    // ---- drawing ----
    virtual void DrawItems();
    virtual void DrawItemsNormal();
    virtual void DrawItemsDrop();
    virtual void DrawItemNormal(int32_t AIndex, TListViewItemStatus State);
    // Draws one item anew and repaints only its cell, when it is in sight;
    // the image then holds what DrawItems would have drawn, as long as
    // nothing else of the list changed since.
    void RedrawItem(int32_t AIndex);
    virtual void DrawItemDrop(int32_t AIndex, const TRectL& ARect, TListViewItemStatus State);
    virtual void DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex, TListViewItemStatus State);
    virtual void DrawDragPos(int32_t AIndex);
    virtual void DrawItemIcon(const TRectL& ARect, int32_t AIndex, TListViewItemStatus State);
    virtual void DrawItemList(const TRectL& ARect, int32_t AIndex, TListViewItemStatus State);
    virtual void DrawItemText(const TRectL& ARect, int32_t AIndex, TListViewItemStatus State);
    void DrawDropButton();

    // ---- geometry and scrolling ----
    virtual void UpdateItemHint(int32_t X, int32_t Y);
    virtual void UpdateScrollBar(int32_t AIndex);
    virtual void UpdateScrollBar();
    virtual int32_t GetItemCount();
    virtual void SetItemCount(int32_t) {}
    virtual int32_t GetHitArea(int32_t X, int32_t Y);
    virtual int32_t GetItemIndexAt(int32_t X, int32_t Y);
    virtual int32_t GetGridIndexAt(int32_t X, int32_t Y);
    virtual int32_t GetStripIndexAt(int32_t X, int32_t Y);
    virtual int32_t GetDropIndexAt(int32_t X, int32_t Y);
    virtual TListViewItemTypes GetItemType(int32_t AIndex);
    virtual TListViewItemStatus GetItemState(int32_t AIndex);
    virtual std::string GetItemName(int32_t AIndex);
    virtual void SetItemName(int32_t, const std::string&) {}
    virtual void GetItemRect(int32_t AIndex, TRectL& R);
    virtual void GetGridItemRect(int32_t AIndex, TRectL& R);
    virtual void GetStripItemRect(int32_t AIndex, TRectL& R);
    virtual void GetItemPreviewSize(int32_t AIndex, Appearance::tagSIZE& Size);
    virtual bool IsValidIndex(int32_t AIndex);
    virtual bool IsDisplayIndex(int32_t AIndex);
    virtual void GetItemSize(Appearance::tagSIZE& Size) const;
    virtual void SetItemSize(Appearance::tagSIZE ASize);
    virtual int32_t GetItemWidth() const;
    virtual int32_t GetItemHeight() const;
    virtual void SetItemWidth(int32_t W);
    virtual void SetItemHeight(int32_t H);
    virtual void GetItemTextRect(int32_t AIndex, TRectL& R);

    // ---- commands ----
    virtual bool SelectItem(int32_t Dst, bool Updt);
    virtual bool CreateItem(bool Updt) = 0;
    virtual bool DeleteItem(int32_t Dst, bool Updt) = 0;
    virtual bool ReplaceItem(int32_t Dst, int32_t Src, bool Updt);
    virtual bool MoveItem(int32_t Dst, int32_t Src, bool Updt);
    virtual bool DuplicateItem(int32_t Dst, int32_t Src, bool Updt);
    virtual bool DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt) = 0;
    virtual bool PutItem(int32_t Dst, bool Updt);
    virtual bool DuplicateItem(int32_t Dst, bool Updt);
    virtual bool DuplicateItem(TzBListView* DstView, int32_t Dst, bool Updt);
    virtual bool EditItemName(int32_t) { return false; }
    virtual bool EditItemValue(int32_t) { return false; }

    virtual int32_t GetDisplayCapacity();
    virtual int32_t GetDisplayItemCount();
    virtual int32_t GetDisplayLast();
    virtual int32_t GetSelectIndex();
    virtual void SetSelectIndex(int32_t AIndex);
    virtual void SetDisplayType(TListViewType AType);
    virtual void SetSupportCommand(TListViewCommandTypes ACommand);
    virtual void DoChange();
    // The pop-up of the drop button. A view that has one creates it into
    // FPopupForm (true) when none exists; the base has none. The pop-up's
    // list, when it holds one, is a second list over the same set.
    virtual bool CreatePopupForm() { return false; }
    // Frees the pop-up (later: it may be closing from its own handler).
    virtual bool DestroyPopupForm();
    // The pop-up protocol: the pop-up list takes this list's modified flag
    // and reports its changes here while open; closing with Cancel gives
    // back the selection from before it opened.
    virtual void PopupFormOpen(TPopupBaseForm* Sender);
    virtual void PopupFormClose(TPopupBaseForm* Sender);
    virtual void PopupListChange(TzBListView* Sender);
    virtual void PopupListModified(TzBListView* Sender);
    // The list the pop-up holds, nullptr without a pop-up or list.
    TzBListView* PopupList() const;
    // The end of PopupFormClose: the display position again, the pop-up
    // list's handlers cleared, the pop-up freed.
    void EndPopupForm();
    // For views that keep their selection themselves (not in their set):
    // the pop-up list's selection becomes this list's.
    void TakePopupSelection(TzBListView* Sender);
    // Opens the pop-up below the control (the drop button's press); false
    // when the view has none.
    bool ShowPopupForm();
    virtual bool GetModified();
    virtual void SetModified(bool Value);
    // Drops the previews a view keeps, after its set changed behind its back.
    virtual void InvalidatePreviews() {}
    // A preset view took or dropped its set: previews, the last index, the
    // scroll position and the drop button follow it.
    void ManagerAttached(int32_t LastIndex, const TNotifyEvent& OnChangeManager);
    void ManagerDetached();

    // The display type as the editors' menus call it.
    void SetViewType(TListViewType AType) { SetDisplayType(AType); }
    void UpdateDisplayPosition(bool Force);
    void UpdateDisplayFirst(int32_t AIndex, bool Updt);
    // Owners call this from their wheel handlers; MousePos in screen coordinates.
    bool Scroll(Qt::KeyboardModifiers Shift, int32_t WheelDelta, TPoint MousePos);
    void SetDirection(TListViewDirection Value);
    void SetChecked(bool Value);

    int32_t GetScrollPos() const;
    void SetScrollPos(int32_t P);
    int32_t GetScrollMax() const;
    int32_t GetColumnCount() const;
    int32_t GetVisibleRows() const;
    int32_t GetColumnOfIndex(int32_t AIndex);
    int32_t GetRowOfIndex(int32_t AIndex);

    // ---- state (the fields the views and owners set directly) ----
    TRectL FInnerRect{2, 2, 2, 2};
    TRectL FCheckRect{0, 0, 0, 0};
    TMemoryGraphic FImage;
    std::vector<TColor32> FShown;  // FImage at the last whole repaint; empty: unknown
    bool FShownStale = false;      // FShown older than a scroll's repaint
    bool FScrolled = false;        // the repaint under way follows a scroll
    TMemoryGraphic FWork;
    TMemoryGraphic FButton;
    int FRatio = 1;
    QScrollBar* FVertScroll = nullptr;
    QTimer* FScrollTimer = nullptr;
    TListViewTypes FSupportTypes = 0;
    TListViewType FType = lvIconM;
    TListViewDirection FDirection = lvdTopDown;
    std::array<Appearance::tagSIZE, 10> FItemSizes;
    bool FPadding = false;
    bool FBorder = false;
    bool FHilight = false;
    TListViewCommandTypes FSupportCommand = 0;
    bool FModified = false;
    bool FChecked = false;
    bool FDown = false;
    bool FDragging = false;
    bool FDragScrollbar = false;
    int32_t FWheelRest = 0;  // the part of a wheel notch not yet turned into a row
    int32_t FSelectIndex = -1;
    int32_t FLastIndex = -1;
    int32_t FDragIndex = -1;
    int32_t FDropIndex = -1;
    int32_t FHintIndex = -1;
    int32_t FDisplayFirst = 0;
    Appearance::TGlyphState FLeftArrowState = Appearance::gsNone;
    Appearance::TGlyphState FRightArrowState = Appearance::gsNone;
    Appearance::TGlyphState FCheckState = Appearance::gsNone;
    TPoint FLastPos{65536, 65536};
    bool FLastAccept = false;
    bool FUseCheckBoard = false;
    TColor32 FCheckColor1;
    TColor32 FCheckColor2;
    Appearance::tagSIZE FCheckSize{4, 4};
    // The pop-up while it exists (the list is its owner).
    QPointer<TPopupBaseForm> FPopupForm;
    TNotifyEvent FOnChange;
    TNotifyEvent FOnModified;
    // A drag of this list over (or dropped on) a widget that is no list of
    // its kind, such as a panel's delete button: answers whether it takes it.
    std::function<bool(TzBListView* Source, QWidget* Target, bool Drop)> OnDragOutside;
    // The hint the last UpdateItemHint made (short|long).
    QString FHint;

    bool hasCommand(TListViewCommandType c) const { return (FSupportCommand & lvcBit(c)) != 0; }
    bool isSupported(TListViewType t) const { return (FSupportTypes & lvTypeBit(t)) != 0; }
    static bool isDropType(TListViewType t) { return t >= lvDrop; }
    static bool isIconType(TListViewType t) { return t <= lvIconL; }
    static bool isListType(TListViewType t) { return t >= lvListS && t <= lvListL; }
    // The list a drag started from while it is under way (one at a time).
    static TzBListView* dragSource() { return s_dragSource; }
    // The widget under a screen point (offscreen platforms included).
    static QWidget* widgetAtGlobal(const QPoint& global);
    // The screen point of the drag's last move or drop.
    QPoint FDragGlobal;

    // Drag over and drop as the target list sees them (control coordinates);
    // Entering is true for the first move over this list.
    void DragOver(TzBListView* Source, int32_t X, int32_t Y, bool& Accept);
    void DragDrop(TzBListView* Source, int32_t X, int32_t Y);
    void DragLeave();
    // The frame, the item image and the drop button onto a painter at the
    // control's origin: all that the paint event does.
    void PaintTo(QPainter& p);
    void ScrollTimerTimer();
    int Ratio() const { return FRatio; }
    void SetDragging(bool Value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

    // Repaints the rectangle of FImage (image coordinates) on the screen.
    void InvalidateImage(const TRectL& r);
    // Repaints the whole list, unless FImage holds exactly what the last
    // whole repaint showed: a periodic refresh of an unchanged list costs
    // no repaint.
    void InvalidateImage();
    void UpdateCursor(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
    void UpdateArrowStates(int32_t X, int32_t Y);
    void UpdateCheckState(int32_t X, int32_t Y);
    // The warning a failed append by click shows; replaceable by tests.
    virtual void ShowFailure();
    // Places FWork into FImage at R's top left (over the checkerboard when set).
    void PlaceWork(const TRectL& R);

private:
    // The first and last index DrawItemsNormal draws.
    void NormalRange(int32_t& first, int32_t& last);
    // FImage cleared outside the cells of items first to last.
    void ClearOutsideCells(int32_t first, int32_t last);
    void layout(bool sizeChanged);
    // Takes the screen's ratio when it changed (true, after a new layout).
    bool followRatio();
    void placeCheckRect();
    void setInnerWidth(bool dropType);
    void VertScrollScroll(int action);
    void VertScrollChange(int value);
    TzBListView* listAtGlobal(const QPoint& global) const;
    void forwardDrag(const QPoint& global, bool drop);

    TzBListView* FDragTarget = nullptr;
    bool FSettingScroll = false;
    int32_t FScrollMax = 1;
    static TzBListView* s_dragSource;
};
