// The program's own colour dialog: a picker of three kinds, a cell showing
// the initial colour above the new one, HSV, HSL and RGB number entries and
// a hexadecimal entry, all kept in step by ColorChange (guarded against the
// change events its own assignments fire). OK returns the new colour,
// Cancel nothing.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "controls/base_forms.h"
#include "controls/color_cell.h"
#include "controls/color_pickers.h"
#include "controls/num_controls.h"
#include "controls/num_mngr.h"

class TColorPickerForm : public TDialogBaseForm {
    Q_OBJECT
public:
    explicit TColorPickerForm(QWidget* parent = nullptr);
    ~TColorPickerForm() override;

    void SetInitialValue(const TColorPickerValue& V);
    void SetValue(const TColorPickerValue& V);
    void GetValue(TColorPickerValue& V) const;

    void ComboBoxKChange();
    void SelectColorSpace(TColorPickerSpace space);
    void CheckBoxCClick();
    // Sender: the picker, the cell, a number manager or EditSharp.
    void ColorChange(const void* Sender);
    void ColorCellMouseDown(TCustomColorCell* Sender, Qt::MouseButton Button, TPoint Pos);
    // Hexadecimal digits and Backspace pass; every other character is dropped.
    static bool EditSharpKeyPress(QChar Key);

    TCustomColorPicker* ColorPicker() const { return FColorPicker; }
    TPickerColorCell* ColorCell() const { return FColorCell; }

    QComboBox* ComboBoxK;
    QCheckBox* CheckBoxC;
    QLineEdit* EditSharp;
    // H, S, V, U, A, L, R, G, B in that order.
    enum TEntry { eH, eS, eV, eU, eA, eL, eR, eG, eB, kEntries };
    QRadioButton* Radio[kEntries];
    TNumEdit* Edit[kEntries];
    TNumMngr Num[kEntries];

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Numbers and text from a colour (the picker's or the cell's).
    void NumbersFromColor(const TColorPickerValue& X);
    void TextFromNumbers();
    void PickerToCell();
    void SyncRadios();

    TCustomColorPicker* FColorPicker = nullptr;
    TPickerColorCell* FColorCell = nullptr;
    TColorPickerSpace FColorSpaces[3] = {cpHSV, cpHSL, cpLHS};
    bool FColorUpdate = false;
};

namespace ColPicks {

// The modal colour dialog opened with Value as initial and current colour;
// on OK Value becomes the chosen colour and the answer is true.
bool executeColorPickerDialog(TColorPickerValue& Value, QWidget* parent = nullptr);

}  // namespace ColPicks
