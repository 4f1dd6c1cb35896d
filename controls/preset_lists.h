// The preset lists: TzBListView views over the swatch, pen-method (brush),
// nib, gradient and tone sets. Each view keeps no items of its own; it reads
// and edits its set and draws previews with the preset layer's renderers.
// Previews that cost a renderer call are kept per item and size in a cache
// that any change made through the view (or InvalidatePreviews) drops.
//
// The editors these lists open (colour picker, brush, nib, gradient and tone
// editors) belong to other windows: they are reached through the hooks in
// PresetListHooks, and a list without its hook answers false.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "brush/grad_attr.h"
#include "brush/mode_tables.h"
#include "controls/list_view.h"
#include "raster/mtc.h"

class CGradMngr;
class CGradObj;
class CPatObj;
class CPenMethodMngr;
class CPenMethodObj;
class CPenShapeMngr;
class CPenShapeObj;
class CToneMngr;
class TPaintParam;
class TStroke;
class TSwatchMngr;
class TSwatchListView;
class TPenMethodListView;
class TPenNibListView;
class TGradientListView;
class TToneListView;

namespace PresetListHooks {
// Modal colour picker: starts at colour (0x00RRGGBB), true with the pick.
extern std::function<bool(QWidget* parent, TColor32& colour)> pickColour;
extern std::function<bool(TPenMethodListView*)> newPenMtdItem, editPenMtd;
extern std::function<bool(TPenNibListView*)> newPenNibItem, editPenNib;
extern std::function<bool(TGradientListView*)> newGradItem, editGrad;
extern std::function<bool(TToneListView*)> newToneItem, editTone;
}  // namespace PresetListHooks

// Rendered previews by item key and size.
class TPreviewCache {
public:
    struct Entry {
        int32_t w = 0, h = 0;
        std::vector<TColor32> pixels;
    };
    // The entry for key at w x h, or nullptr.
    const Entry* find(uint64_t key, int32_t w, int32_t h) const;
    Entry& store(uint64_t key, int32_t w, int32_t h);
    void clear() { FMap.clear(); }

private:
    std::unordered_map<uint64_t, Entry> FMap;
};

class TSwatchListView : public TzBListView {
    Q_OBJECT
public:
    using TSwatchListPutItem = std::function<void(TSwatchListView* Sender, TColor32& Item)>;

    explicit TSwatchListView(QWidget* parent = nullptr);
    ~TSwatchListView() override;

    void Attach(TSwatchMngr* AManager);  // takes ownership
    TSwatchMngr* Detach();                // hands ownership back
    TSwatchMngr* Manager() const { return FManager.get(); }
    TColor32 GetItemColor(int32_t AIndex);
    TColor32 GetSelectColor();
    void SetItemColor(int32_t AIndex, TColor32 AColor);
    void DoPutItem(TColor32& Item);
    bool InsertItem(int32_t AIndex, TColor32 Item, bool Updt);

    int32_t GetItemCount() override;
    std::string GetItemName(int32_t AIndex) override;
    TListViewItemTypes GetItemType(int32_t AIndex) override;
    void SetItemSize(Appearance::tagSIZE ASize) override;
    bool CreateItem(bool Updt) override;
    bool DeleteItem(int32_t Dst, bool Updt) override;
    bool PutItem(int32_t Dst, bool Updt) override;
    bool DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt) override;
    bool DuplicateItem(TzBListView* DstView, int32_t Dst, bool Updt) override;
    using TzBListView::DuplicateItem;
    bool EditItemValue(int32_t AIndex) override;
    void SetSupportCommand(TListViewCommandTypes ACommand) override;
    bool GetModified() override;
    void SetModified(bool Value) override;
    void DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                         TListViewItemStatus State) override;
    bool CreatePopupForm() override;
    void PopupListChange(TzBListView* Sender) override;

    TColor32 FSelectItem;
    TSwatchListPutItem FOnPutItem;
    TNotifyEvent FOnChangeManager;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void writeGrid();
    std::unique_ptr<TSwatchMngr> FManager;
};

class TPenMethodListView : public TzBListView {
    Q_OBJECT
public:
    explicit TPenMethodListView(QWidget* parent = nullptr);
    ~TPenMethodListView() override;

    // The set, the stroke the old engines paint from and the palette's
    // stored old pens; none is owned.
    void Attach(CPenMethodMngr* AManager, TStroke* AStroke = nullptr, PPenParamZB2Array APenParams = nullptr);
    CPenMethodMngr* Detach();
    CPenMethodMngr* Manager() const { return FManager; }
    CPenMethodObj* GetPenMtdObjRef(int32_t AIndex);
    // A copy of slot AIndex of the current old pen kind (all zero without
    // the table or outside it).
    SPenParamZB2 GetPenParamZB2(int32_t AIndex) const;
    TPaintParam* GetAliasParam() const { return FAliasParam.get(); }
    // The alias into the selected brush, or for the old engines into the
    // selected stored pen.
    bool SaveAlias();
    // Follows the tool: the brushes of the mode's kind, or for the two old
    // engine levels the five stored pens of its old pen kind; the alias
    // takes the one last chosen there.
    void SetPaintMode(TPaintMode AMode);
    TPaintMode GetPaintMode() const;
    // The list shows the stored old pens instead of brushes.
    bool IsOldPens() const { return modedef2::isOldPaintLevel(FPaintLevel); }
    void SetPenMtdType(TPenMethodType AType);
    void SetShowAll(bool Value);
    bool AppendItem(std::unique_ptr<CPenMethodObj> Item, bool Updt);
    bool InsertItem(int32_t AIndex, std::unique_ptr<CPenMethodObj> Item, bool Updt);
    // The brush of a type position (by-type mode), -1 when out of range.
    int32_t TypePosToIndex(int32_t p) const;
    int32_t IndexToTypePos(int32_t b) const;
    void InvalidatePreviews() override { FCache.clear(); }

    bool IsValidIndex(int32_t AIndex) override;
    int32_t GetItemCount() override;
    std::string GetItemName(int32_t AIndex) override;
    void SetItemName(int32_t AIndex, const std::string& Name) override;
    TListViewItemTypes GetItemType(int32_t AIndex) override;
    int32_t GetSelectIndex() override;
    void SetSelectIndex(int32_t AIndex) override;
    bool CanDeleteItem(int32_t Dst) override;
    bool CreateItem(bool Updt) override;
    bool DeleteItem(int32_t Dst, bool Updt) override;
    bool DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt) override;
    using TzBListView::DuplicateItem;
    bool EditItemValue(int32_t AIndex) override;
    bool GetModified() override;
    void SetModified(bool Value) override;
    void DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                         TListViewItemStatus State) override;
    // The brush pop-up shows every brush: its list's kind is taken over
    // first, and its old index is a brush, not a position of a kind.
    bool CreatePopupForm() override;
    void PopupListChange(TzBListView* Sender) override;
    void PopupFormClose(TPopupBaseForm* Sender) override;

    CPenMethodMngr* FManager = nullptr;
    TPaintLevel FPaintLevel = pl5;
    TPenMethodType FPenMtdType = pmtPencil5;
    std::array<int32_t, 13> FPenMtdIndexs{};
    PPenParamZB2Array FPenParams = nullptr;
    TPenParamZB2Type FPenParamType = pp2Pencil;
    std::array<int32_t, zbPenParamZB2TypeCount> FPenParamIndexs{};
    TStroke* FStroke = nullptr;
    std::unique_ptr<TPaintParam> FAliasParam;
    bool FShowAll = false;
    TNotifyEvent FOnChangeManager;
    TNotifyEvent FOnChangePaintMode;

private:
    TPreviewCache FCache;
};

class TPenNibListView : public TzBListView {
    Q_OBJECT
public:
    explicit TPenNibListView(QWidget* parent = nullptr);
    ~TPenNibListView() override;

    void Attach(CPenShapeMngr* AManager);
    CPenShapeMngr* Detach();
    CPenShapeMngr* Manager() const { return FManager; }
    CPenShapeObj* GetItemRef(int32_t AIndex);
    void SetItem(int32_t AIndex, const CPenShapeObj& Item);
    CPenShapeObj* GetSelectItemRef();
    void SetSelectItem(const CPenShapeObj& Item);
    void SetAlias(const CPenShapeObj& Item, bool Select);
    void SetUseAlias(bool Value);
    void SetDrawRadius(bool Value);
    bool AppendItem(std::unique_ptr<CPenShapeObj> Item, bool Updt);
    bool InsertItem(int32_t AIndex, std::unique_ptr<CPenShapeObj> Item, bool Updt);
    void InvalidatePreviews() override { FCache.clear(); }

    bool IsValidIndex(int32_t AIndex) override;
    int32_t GetItemCount() override;
    std::string GetItemName(int32_t AIndex) override;
    TListViewItemTypes GetItemType(int32_t AIndex) override;
    int32_t GetSelectIndex() override;
    void SetSelectIndex(int32_t AIndex) override;
    bool CanDeleteItem(int32_t Dst) override;
    bool CreateItem(bool Updt) override;
    bool DeleteItem(int32_t Dst, bool Updt) override;
    bool DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt) override;
    using TzBListView::DuplicateItem;
    bool EditItemValue(int32_t AIndex) override;
    bool GetModified() override;
    void SetModified(bool Value) override;
    void DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                         TListViewItemStatus State) override;
    bool CreatePopupForm() override;
    // The alias's selection is the list's own: the pop-up's is taken over.
    void PopupListChange(TzBListView* Sender) override;

    CPenShapeMngr* FManager = nullptr;
    bool FUseAlias = true;
    std::unique_ptr<CPenShapeObj> FAlias;
    bool FAliasSelected = true;
    TMemoryGraphic FNibWork;
    bool FDrawRadius = true;
    TNotifyEvent FOnChangeManager;
    // The scale and label of the last drawn nib (what the preview rule chose).
    float FLastScale = 1;
    std::string FLastLabel;

private:
    TPreviewCache FCache;
};

enum TGradientType : uint8_t { gtStandard, gtRadial, gtCircular };

// A set's load and save as the list's owner runs them, with the owner's
// steps after a load (a replacing load selects the first item); the list's
// pop-up offers them instead of the set's own when given.
struct TSetRoutines {
    std::function<bool(bool append, bool choose)> load;
    std::function<bool()> save;
};

class TGradientListView : public TzBListView {
    Q_OBJECT
public:
    explicit TGradientListView(QWidget* parent = nullptr);
    ~TGradientListView() override;

    void Attach(CGradMngr* AManager);
    CGradMngr* Detach();
    CGradMngr* Manager() const { return FManager; }
    CGradObj* GetItemRef(int32_t AIndex);
    void SetItem(int32_t AIndex, const CGradObj& Item);
    CGradObj* GetSelectItemRef();
    void SetSelectItem(const CGradObj& Item);
    bool AppendItem(std::unique_ptr<CGradObj> Item, bool Updt);
    bool InsertItem(int32_t AIndex, std::unique_ptr<CGradObj> Item, bool Updt);
    bool SetColor(TColor32 Foreground, TColor32 BackGround);
    void GetCommonAttr(SGradAttr& Attr) const;
    TSetRoutines FSetRoutines;
    void SetCommonAttr(const SGradAttr& Attr);
    void InvalidatePreviews() override { FCache.clear(); }
    // After the set changed through another list or a pop-up over it: its
    // common attributes again, and every preview drawn anew (once the
    // changes in hand are done).
    void FollowSet();

    bool IsValidIndex(int32_t AIndex) override;
    int32_t GetItemCount() override;
    std::string GetItemName(int32_t AIndex) override;
    void SetItemName(int32_t AIndex, const std::string& Name) override;
    TListViewItemTypes GetItemType(int32_t AIndex) override;
    int32_t GetSelectIndex() override;
    void SetSelectIndex(int32_t AIndex) override;
    bool CanMoveItem(int32_t Dst, int32_t Src) override;
    bool CanInsertItem(int32_t Dst, TzBListView* SrcView, int32_t Src) override;
    bool CanDeleteItem(int32_t Dst) override;
    bool CreateItem(bool Updt) override;
    bool DeleteItem(int32_t Dst, bool Updt) override;
    bool DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt) override;
    using TzBListView::DuplicateItem;
    bool EditItemValue(int32_t AIndex) override;
    void SetSupportCommand(TListViewCommandTypes ACommand) override;
    bool GetModified() override;
    void SetModified(bool Value) override;
    void DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                         TListViewItemStatus State) override;
    // The gradient pop-up; its attribute strip follows its list.
    bool CreatePopupForm() override;
    void PopupListChange(TzBListView* Sender) override;

    CGradMngr* FManager = nullptr;
    TMTC FWorkTC;
    TGradientType FCommonType = gtStandard;
    bool FCommonRound = false;
    bool FCommonInfinity = false;
    int32_t FCommonRepeat = 1;
    TNotifyEvent FOnChangeManager;

private:
    // The common fields from a record of the set's.
    void takeCommonAttr(const SGradAttr& Attr);
    bool FRedrawPending = false;
    TPreviewCache FCache;
};

class TToneListView : public TzBListView {
    Q_OBJECT
public:
    explicit TToneListView(QWidget* parent = nullptr);
    ~TToneListView() override;

    void Attach(CToneMngr* AManager);
    CToneMngr* Detach();
    CToneMngr* Manager() const { return FManager; }
    CPatObj* GetItemRef(int32_t AIndex);
    CPatObj* GetSelectItemRef();
    bool AppendItem(std::unique_ptr<CPatObj> Item, bool Updt);
    bool InsertItem(int32_t AIndex, std::unique_ptr<CPatObj> Item, bool Updt);
    bool SetAliasAttr(TPoint Offset, int32_t Scale, bool Nega);
    void InvalidatePreviews() override { FCache.clear(); }
    TSetRoutines FSetRoutines;

    bool IsValidIndex(int32_t AIndex) override;
    int32_t GetItemCount() override;
    std::string GetItemName(int32_t AIndex) override;
    void SetItemName(int32_t AIndex, const std::string& Name) override;
    TListViewItemTypes GetItemType(int32_t) override { return 0; }
    int32_t GetSelectIndex() override;
    void SetSelectIndex(int32_t AIndex) override;
    bool CanDeleteItem(int32_t Dst) override;
    bool CreateItem(bool Updt) override;
    bool DeleteItem(int32_t Dst, bool Updt) override;
    bool DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt) override;
    using TzBListView::DuplicateItem;
    bool EditItemValue(int32_t AIndex) override;
    void SetSupportCommand(TListViewCommandTypes ACommand) override;
    bool GetModified() override;
    void SetModified(bool Value) override;
    void DrawPreviewIcon(TMemoryGraphic& AImage, const TRectL& ARect, int32_t AIndex,
                         TListViewItemStatus State) override;
    // The tone pop-up; its attribute strip follows its list.
    bool CreatePopupForm() override;
    void PopupListChange(TzBListView* Sender) override;

    CToneMngr* FManager = nullptr;
    TMTC FWorkTC;
    TColor32 FBackground;
    TColor32 FBody;
    TNotifyEvent FOnChangeManager;

private:
    TPreviewCache FCache;
};
