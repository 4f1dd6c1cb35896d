// The new-document dialog: a name, a size chosen from the list of standard
// sizes (a QComboBox with a separator after each group) or typed in pixels,
// inches, centimetres or millimetres, a resolution and a background. The
// list follows what is typed; every value stays within 8 .. 10000 pixels.
// The five user settings are edited in place and written back to the table
// they came from when the dialog goes, whichever button closed it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "controls/base_forms.h"
#include "shell/app_profile.h"
#include "shell/new_doc_sizes.h"

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

struct TNewDocumentValue {
    std::string Name;
    int Width = 0, Height = 0, DPI = 72;
    bool Transparent = false;
};

class TFormNew : public TDialogBaseForm {
public:
    // userTable: the profile's paper-size records (index 1..5 are the user
    // settings). clipSize: the size of an image on the clipboard, if any.
    TFormNew(QWidget* parent, appPrf::TPaperSizeParam* userTable, std::optional<QSize> clipSize);
    ~TFormNew() override;

    void setName(const std::string& name);
    TNewDocumentValue value() const;

    void DocumentSizeChange(QObject* sender);

    QLineEdit* EdtFileName = nullptr;
    QComboBox* CmbType = nullptr;
    QRadioButton* RadHorizontal = nullptr;
    QRadioButton* RadVertical = nullptr;
    QDoubleSpinBox* NumWidth = nullptr;
    QComboBox* CmbWidth = nullptr;
    QDoubleSpinBox* NumHeight = nullptr;
    QComboBox* CmbHeight = nullptr;
    QDoubleSpinBox* NumResolution = nullptr;
    QRadioButton* RadWhite = nullptr;
    QRadioButton* RadTransparent = nullptr;
    QGroupBox* GrpImage = nullptr;

private:
    void CmbTypeChange(int index);
    void UpdateUserSettings();
    void setUnitFormat(QDoubleSpinBox* box, TUnitType unit);
    void setLimits(QDoubleSpinBox* box, TUnitType unit, float dpi);
    TDocumentSizeType selectedType() const;
    TUnitType widthUnit() const;
    TUnitType heightUnit() const;

    int FTypeIndex = 0;
    float FWidth = 512, FHeight = 512;
    TUnitType FWidthUnitIndex = utpixel, FHeightUnitIndex = utpixel;
    bool FDocumentSizeChanging = false;
    newDoc::TDocumentSize FUserSettings[5];
    appPrf::TPaperSizeParam* FUserTable;
};

// Shows the dialog with value.Name (through show when given, else exec); on
// OK fills value and answers true.
bool execNewDocument(QWidget* parent, TNewDocumentValue& value, const std::function<int(QDialog*)>& show = {});
