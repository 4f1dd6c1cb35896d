// The preferences dialog: the user's settings of the profile on four pages
// (tools, cursors and grid, canvas, start-up files). The controls are loaded
// from the profile when the dialog is made and written back only on OK;
// Cancel leaves the profile as it was (the folders the Browse buttons'
// file dialogs remember stay changed). Every number is held to its range,
// so a value out of range in the settings file comes back inside it.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "controls/base_forms.h"
#include "filters/dialogs/flt_win.h"
#include "recording/file_types.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TColorCell;

namespace DlgPref {

// field := name when that file exists, else empty. A name whose extension
// does not belong to kind gets the kind's default extension first.
void keepExistingFile(std::string& field, const std::string& name, TOpenFilterType kind);

}  // namespace DlgPref

class TFormPreference : public TDialogBaseForm {
public:
    explicit TFormPreference(QWidget* parent = nullptr);

    QListWidget* LstPage;
    std::array<QWidget*, 4> GrpPage{};

    // ---- tools
    QComboBox* CmbMButtonProc;
    fltWin::SNumRow NumUndo;
    QCheckBox *ChkRightButton, *ChkUseGrabCtrl, *ChkToolFindNext, *ChkShortCut, *ChkDrawToolAutoSave,
        *ChkGrabToolDblClk, *ChkZoomToolDblClk, *ChkExColor, *ChkAutoFreeHand, *ChkVerticalPopup;
    // ---- cursors and grid
    QRadioButton *RadDrawCursorS, *RadDrawCursorP, *RadOtherCursorT, *RadOtherCursorE;
    QLineEdit* EdtCursorPath;
    QPushButton* BtnCursorPath;
    QCheckBox *ChkBrushGhost, *ChkGhostCenter;
    fltWin::SNumRow NumGridX, NumGridY, NumGridOpaque;
    TColorCell* CelGrid;
    // ---- canvas
    QCheckBox *ChkDispScrollBar, *ChkDispFullPath, *ChkUseAutoScroll, *ChkForceDisp, *ChkAutoSize,
        *ChkAutoSizeOnlyEvent, *ChkAutoSizeOnlyZoomOut, *ChkPlayAntiOff, *ChkSaveConfirm, *ChkPriorityFilePath,
        *ChkImageIOOtherPath;
    QComboBox* CmbPSD;
    // ---- start-up files: brush, nib, swatch, gradient, tone
    QCheckBox* ChkUseLastFile;
    QComboBox* CmbSaveAsQuit;
    struct SStartFile {
        QGroupBox* group = nullptr;
        QLineEdit* edit = nullptr;
        QPushButton* browse = nullptr;
        TOpenFilterType kind = ofPenMethodsR;
    };
    std::array<SStartFile, 5> StartFiles;
    QPushButton* BtnInitialize;

    bool LoadProfile();
    bool SaveProfile();
    void ButtonOKClick() override;
    void LstPageClick();
    void ValueChange(const void* Sender);
    void RadDrawCursorClick();
    void ChkAutoSizeClick();
    void ChkUseLastFileClick();
    void BtnInitializeClick();
    void BtnPathClick();
    void BtnStartFileClick(int i);

    // The file dialog the Browse buttons run (path in and out, kind, folder
    // remembered); replaceable so that tests answer it.
    std::function<bool(std::string& path, TOpenFilterType kind, std::string* folder)> FileDialog;

private:
    bool FUpdateValue = false;
};

// Runs the dialog through show; afterwards, whichever button closed it,
// applied runs (the palette and the active window take the settings).
// False when the dialog could not be made.
bool execPreferences(QWidget* parent, const std::function<int(QDialog*)>& show, const std::function<void()>& applied);
