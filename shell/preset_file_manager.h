// TFormPresetFile: the modal dialog that rearranges preset set files. For each
// of the five preset kinds it shows two lists side by side (the default set on
// the left, an empty set on the right) between which items are dragged, and
// each side has a menu to duplicate, delete, change the display, revert,
// append, replace and save its set. It works on ten sets of its own and never
// touches the tool palette's; its only lasting effect is what it saves.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "controls/base_forms.h"
#include "controls/list_view.h"

class QAction;
class QListWidget;
class QMenu;
class CGradMngr;
class CPenMethodMngr;
class CPenShapeMngr;
class CToneMngr;
class TDropDownMenu;
class TPathLabel;
class TPresetPreview;
class TSwatchMngr;

enum TPresetType : uint8_t { ptPenMtd, ptPenNib, ptSwatch, ptGrad, ptTone };

class TFormPresetFile : public TDialogBaseForm {
    Q_OBJECT
public:
    // Asks for a set file of a kind to open (forSave false) or to save under;
    // path starts as the set's last file. False when cancelled.
    using TAskPath = std::function<bool(TPresetType kind, bool forSave, std::string& path)>;
    static TAskPath AskPath;
    // Asks whether changed sets may be dropped; true to close.
    static std::function<bool(QWidget* parent)> AskDiscard;

    explicit TFormPresetFile(QWidget* parent = nullptr);
    ~TFormPresetFile() override;

    void SetPage(TPresetType page);
    void LstPageClick();
    void PopupPopup(TzBListView* L);
    void MenuClick(QAction* Sender);
    void PageChange();
    bool FormMouseWheel(Qt::KeyboardModifiers Shift, int32_t WheelDelta, TPoint MousePos);
    // Whether any of the ten sets has unsaved changes.
    bool AnyModified() const;
    void done(int r) override;

    // The side's set operations (0 left, 1 right) of the shown page.
    bool LoadSet(int side, const std::string& path, bool append);
    bool SaveSet(int side, const std::string& path);
    std::string LastPath(int side) const;

    QListWidget* LstPage;
    TPathLabel* LblPath[2];
    TDropDownMenu* MenuLR[2];
    QWidget* BoxListView[2];
    QWidget* BoxPreview[2];
    QMenu* Popup;
    QAction* MenuItemDuplicate;
    QAction* MenuItemDelete;
    QAction* MenuDisp[7];
    QAction* MenuSetRevert;
    QAction* MenuSetAppend;
    QAction* MenuSetSave;
    QAction* MenuSetOpen;

    int FType = 255;
    TzBListView* ListView[2] = {nullptr, nullptr};
    TPresetPreview* Preview[2] = {nullptr, nullptr};
    std::unique_ptr<CPenMethodMngr> PenMtdMngr[2];
    std::unique_ptr<CPenShapeMngr> PenNibMngr[2];
    std::unique_ptr<TSwatchMngr> SwatchMngr[2];
    std::unique_ptr<CGradMngr> GradMngr[2];
    std::unique_ptr<CToneMngr> ToneMngr[2];
    TzBListView* FLastMenu = nullptr;
    std::array<TListViewType, 2> FLastListTypes{lvListS, lvListS};

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    TzBListView* makeList(int side);
    TPresetPreview* makePreview(int side);
    void detachList(TzBListView* l);
    void refreshSide(int side);
};

namespace DlgPrsFile {
// Creates the dialog, runs it modally and frees it; true when it was made.
bool editPresetFile(QWidget* parent);
}  // namespace DlgPrsFile
