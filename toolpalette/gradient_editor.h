// TFormGradEditor: the modal editor of a gradient set. On the left the set's
// list and a preview tile; on the right the gradient's attributes, the stop
// bar and the fields of the selected stop and of its joined partner.
//
// The editor works on the set's modified gradient (the working copy of its
// current entry): every stop or name change goes into that copy at once, and
// Apply copies it into the selected entry. Attribute changes reach the
// selected entry (and, for gradients without attributes of their own, the
// set's common attributes) at once. Closing without Apply drops the stop and
// name changes with the working copy the next time the set rebuilds it.
#pragma once

#include <functional>

#include "controls/color_model.h"
#include "controls/num_mngr.h"
#include "toolpalette/preset_editor.h"

class CGradMngr;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class TGradientEdit;
class TGradientListView;
class TGradientPreview;
class TGraphicTrackbar;
class TNumEdit;
class TPickerColorCell;
class TDropDownMenu;
struct SGradAttr;

enum TGradEditorType : uint8_t { geCreateGrad, geEditGrad };

class TFormGradEditor : public TFormPresetEditor {
    Q_OBJECT
public:
    // The set is not owned; fore and back are the palette's drawing colours.
    TFormGradEditor(CGradMngr& set, const TColorPickerValue& fore, const TColorPickerValue& back,
                    QWidget* parent = nullptr);
    ~TFormGradEditor() override;

    // What a value change came from.
    enum TSender {
        sGradEdit, sPosition, sColorCellL, sLFixed, sLFore, sLBack, sLOpaque, sTrkLOpaque, sColorCellR, sRFixed,
        sRFore, sRBack, sROpaque, sTrkROpaque, sType, sAround, sRepeat, sInfinity, sUnique, sName
    };

    void RestoreListType() override;
    void StoreListType() override;
    TzBListView* GetActiveListView() override;
    void UpdatePathLabel() override;
    std::string GetLastPath() override;
    void ButtonOKClick() override;

    void ListViewChange();
    void ValueChange(TSender Sender);
    void GradEditChange();
    void GetGradAttrFromControls(SGradAttr& attr) const;
    void SetGradAttrToControls(const SGradAttr& attr);
    void MenuSetLoadClick(QAction* Sender);
    void MenuSetSaveClick();
    // The stop commands.
    void UnionL();
    void UnionR();
    void Disunion();
    void SplitBy(int32_t parts);  // 0: ask
    // Copy (exchange false) or exchange, from the left or right, for the
    // selected stop (partner false) or its joined partner.
    void CopyOrExchange(bool exchange, bool fromLeft, bool partner);
    // Brings the enabled states of the menu actions up to date.
    void UpdateActions();

    // Whether the set was touched (Apply, attributes, list commands, loads).
    bool SetChanged() const { return FSetChanged; }

    bool FValueUpdate = false;
    TGradEditorType FEditorType = geEditGrad;
    TGradientEdit* FGradEdit;
    TPickerColorCell* FColorCellL;
    TPickerColorCell* FColorCellR;
    TGraphicTrackbar* FTrkLOpaque;
    TGraphicTrackbar* FTrkROpaque;
    CGradMngr* FGradMngr;
    TGradientListView* FGradList;
    TGradientPreview* FGradPreview;

    QGroupBox* GrpGeneral;
    QLabel* StaticName;
    QLineEdit* EdtName;
    QComboBox* CmbType;
    QCheckBox* ChkAround;
    TNumMngr NumRepeat;
    TNumEdit* EdtRepeat;
    QCheckBox* ChkInfinity;
    QCheckBox* ChkUnique;
    QWidget* BoxGradEdit;
    QGroupBox* GrpStop;
    TNumMngr NumPosition;
    QLabel* StaticPosition;
    TNumEdit* EdtPosition;
    QLabel* StaticPositionUnit;
    TDropDownMenu* DropPosition;
    QRadioButton* RadLFixed;
    QRadioButton* RadLFore;
    QRadioButton* RadLBack;
    TNumMngr NumLOpaque;
    QLabel* StaticLOpaque;
    TNumEdit* EdtLOpaque;
    QLabel* StaticLOpaqueUnit;
    QWidget* BoxFore1;
    QWidget* BoxBack1;
    QPushButton* BtnCenter;
    QPushButton* BtnUnionL;
    QPushButton* BtnUnionR;
    QGroupBox* GrpUnion;
    QRadioButton* RadRFixed;
    QRadioButton* RadRFore;
    QRadioButton* RadRBack;
    TNumMngr NumROpaque;
    QLabel* StaticROpaque;
    TNumEdit* EdtROpaque;
    QLabel* StaticROpaqueUnit;
    QWidget* BoxFore2;
    QWidget* BoxBack2;
    TDropDownMenu* DropColor;
    QPushButton* BtnDisunion;
    QPushButton* BtnFlip;
    QPushButton* BtnSplit;
    QMenu* PopPosition;
    QMenu* PopColor;
    QMenu* PopSplit;
    QAction* ActCopyL1;
    QAction* ActCopyR1;
    QAction* ActExchangeL1;
    QAction* ActExchangeR1;
    QAction* ActCopyL2;
    QAction* ActCopyR2;
    QAction* ActExchangeL2;
    QAction* ActExchangeR2;
    QAction* ActSplitN[9];  // 2 .. 10 parts
    QAction* ActSplit;      // asks

private:
    void applyAttr(TSender Sender);
    void showPreview();
    bool FSetChanged = false;
};

namespace DlgGrad {
// The editor over a set (its current entry selected); true when it was
// closed with Close.
bool editGrad(CGradMngr& set, const TColorPickerValue& fore, const TColorPickerValue& back, QWidget* parent = nullptr);
// The list hooks: edit the selected entry; duplicate it to the end and edit the copy.
bool editGrad(TGradientListView* list);
bool newGradItem(TGradientListView* list);
// The modal run; tests replace it to drive the editor.
extern std::function<int(TFormGradEditor&)> runModal;
// The drawing colours the list hooks start the editor with.
extern std::function<void(TColorPickerValue& fore, TColorPickerValue& back)> drawingColours;
// Installs the list hooks.
void installHooks();
}  // namespace DlgGrad

// Opens the editor on entry index of the set; true when the set changed.
bool editGradientPreset(CGradMngr& set, int32_t index, const TColorPickerValue& fore, const TColorPickerValue& back,
                        QWidget* parent = nullptr);
