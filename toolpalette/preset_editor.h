// TFormPresetEditor: the base of the modal preset editors. On its left a
// list view over one preset set (placed by the derived editor at BoxListView),
// a preview tile under it and the set's path above it; at the bottom Apply and
// Close. The base owns the item and display menu, the Apply protocol and the
// hooks through which each editor names its list, its file and its remembered
// display type.
//
// TFormValue asks for one number with an edit field and a slider; TFormSplit
// asks how many parts a gradient segment is split into.
#pragma once

#include <QDialog>

#include "controls/base_forms.h"
#include "controls/list_view.h"
#include "controls/num_mngr.h"

class QAction;
class QLabel;
class QMenu;
class TDropDownMenu;
class TGraphicTrackbar;
class TNumEdit;
class TPathLabel;

class TFormPresetEditor : public TDialogBaseForm {
    Q_OBJECT
public:
    explicit TFormPresetEditor(QWidget* parent = nullptr);

    // RestoreListType, the modal loop, StoreListType.
    int ShowModal();
    virtual void RestoreListType() {}
    virtual void StoreListType() {}
    virtual TzBListView* GetActiveListView() { return nullptr; }
    virtual void UpdatePathLabel() {}
    virtual std::string GetLastPath() { return {}; }

    // The base part of Apply: commits a field being edited, marks the path
    // modified and disables Apply.
    void ButtonOKClick() override;
    void MenuItemDuplicateClick();
    void MenuItemDeleteClick();
    void MenuDispClick(QAction* Sender);
    void PopupPopup();
    bool FormMouseWheel(Qt::KeyboardModifiers Shift, int32_t WheelDelta, TPoint MousePos);
    // The display type an item of the display group stands for; -1 for others.
    int DisplayTypeOf(const QAction* a) const;

    QWidget* BoxListView;
    QWidget* BoxPreview;
    TPathLabel* LblPath;
    TDropDownMenu* Menu;
    QMenu* Popup;
    QAction* MenuItemDuplicate;
    QAction* MenuItemDelete;
    QAction* MenuDisp[7];  // text, icons S/M/L, lists S/M/L
    QAction* MenuSetRevert;
    QAction* MenuSetAppend;
    QAction* MenuSetSave;
    QAction* MenuSetOpen;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class TFormValue : public TDialogBaseForm {
    Q_OBJECT
public:
    explicit TFormValue(QWidget* parent = nullptr);
    ~TFormValue() override;
    void NumValueChange();
    void TrackValueChange();

    TNumMngr NumValue;
    QLabel* StaticValue;
    TNumEdit* EdtValue;
    QWidget* BoxValue;
    QLabel* StaticValueUnit;
    TGraphicTrackbar* TrackValue;
};

class TFormSplit : public TFormValue {
    Q_OBJECT
public:
    explicit TFormSplit(QWidget* parent = nullptr);
};

namespace DlgSplit {
// Asks for a part count (2 .. min(16, limit)); true with count set on OK.
bool askSplitCount(int32_t& count, int32_t limit, QWidget* parent = nullptr);
// The dialog runs through this; tests replace it to answer without a click.
extern std::function<int(TFormSplit&)> runModal;
}  // namespace DlgSplit
