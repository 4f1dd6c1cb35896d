// The dialogs of the rendering filters: mosaic, colour halftone, tiles,
// clouds/rock and plasma; and the hook-up of every filter dialog to the
// commands (installFilterDialogs).
#pragma once

#include <functional>

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "filters/dialogs/flt_win.h"
#include "filters/render_last.h"

// A colour swatch; a click picks a new colour.
class TColorCell : public QWidget {
    Q_OBJECT
public:
    explicit TColorCell(QWidget* parent = nullptr);
    uint32_t Color() const { return FColor; }  // 0x00RRGGBB
    void SetColor(uint32_t c);
    std::function<void(TColorCell*)> OnChange;
    // The colour chooser (replaceable for tests): false keeps the colour.
    static std::function<bool(QWidget* parent, uint32_t& c)> PickColor;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    uint32_t FColor = 0;
};

class TFormMosaic4 : public TFormFilterPreview, public TFormFilterRec<sFltObj2> {
    Q_OBJECT
public:
    explicit TFormMosaic4(QWidget* parent = nullptr);
    LORVANE_FILTER_RECORD_SLOTS(sFltObj2)
    int32_t GetParamSize() override { return kFltObj2Len; }
    void ReadParam() override;
    void InitControls() override;
    int ControlChanged(const void* Sender) override;
    void ButtonOKClick() override;

    fltWin::SNumRow L;
};

class TFormColorHalftone4 : public TFormFilterPreview, public TFormFilterRec<sFltObj4> {
    Q_OBJECT
public:
    explicit TFormColorHalftone4(QWidget* parent = nullptr);
    LORVANE_FILTER_RECORD_SLOTS(sFltObj4)
    int32_t GetParamSize() override { return kFltObj4Len; }
    void ReadParam() override;
    void InitControls() override;
    int ControlChanged(const void* Sender) override;
    void ButtonOKClick() override;

    fltWin::SNumRow D, R, G, B;
    QGroupBox* GroupBoxA;
};

class TFormTiles4 : public TFormFilterPreview, public TFormFilterRec<sFltObj4> {
    Q_OBJECT
public:
    explicit TFormTiles4(QWidget* parent = nullptr);
    LORVANE_FILTER_RECORD_SLOTS(sFltObj4)
    int32_t GetParamSize() override { return kFltObj4Len; }
    void ReadParam() override;
    void InitControls() override;
    int ControlChanged(const void* Sender) override;
    void ButtonOKClick() override;

    QLabel* LabelS;
    QRadioButton* RadS;
    QRadioButton* RadT;
    fltWin::SNumRow W, O1, O2, O3;
    QLabel* LabelC1;
    QLabel* LabelC2;
    TColorCell* Color1;
    TColorCell* Color2;
    TColorCell* Color3;
    QCheckBox* Chk3;

private:
    void enableColor3();
};

class TFormClouds4 : public TFormFilter, public TFormFilterRec<sFltObj6> {
    Q_OBJECT
public:
    explicit TFormClouds4(QWidget* parent = nullptr);
    LORVANE_FILTER_RECORD_SLOTS(sFltObj6)
    int32_t GetParamSize() override { return kFltObj6Len; }
    void ReadParam() override;
    void InitControls() override;
    int ControlChanged(const void* Sender) override;
    void ButtonOKClick() override;

    QLabel* LabelK;
    QRadioButton* RadC;
    QRadioButton* RadR;
    fltWin::SNumRow C, S, W, H;
    QCheckBox* CheckA;
    QWidget* GrpSize;
    TColorCell* FCell1;
    TColorCell* FCell2;
    QPushButton* ButtonD;
    QPushButton* ButtonR;
    uint32_t FSeed = 0;

private:
    int FKind = 0;  // the kind whose contrast is shown
    int kind() const { return RadR->isChecked() ? 1 : 0; }
    void enableControls();
};

class TFormPlasma4 : public TFormFilter, public TFormFilterRec<sFltObj4> {
    Q_OBJECT
public:
    explicit TFormPlasma4(QWidget* parent = nullptr);
    LORVANE_FILTER_RECORD_SLOTS(sFltObj4)
    int32_t GetParamSize() override { return kFltObj4Len; }
    void ReadParam() override;
    void InitControls() override;
    int ControlChanged(const void* Sender) override;
    void ButtonOKClick() override;

    QLabel* LabelK;
    QRadioButton* RadC;
    QRadioButton* RadG;
    fltWin::SNumRow C, O;
    QLabel* LabelM;
    QComboBox* CmbM;
    QPushButton* BtnR;
    uint32_t FSeed = 0;
};

namespace Mosaic4 {
bool executeDialog(sFltObj2& rec, CFlt4Core& core);
}
namespace ColorHalftone4 {
bool executeDialog(sFltObj4& rec, CFlt4Core& core);
}
namespace Tiles4 {
bool executeDialog(sFltObj4& rec, CFlt4Core& core);
}
namespace Clouds4 {
bool executeDialog(sFltObj6& rec, CFlt4Core& core);
}
namespace DlgPlasma {
bool executeDialog(sFltObj4& rec, CFlt4Core& core);
}

namespace fltWin {
// Hands every dialog above and in geometry_dialogs.h to the filter commands,
// so that a command run from the menu opens its dialog.
void installFilterDialogs();
}  // namespace fltWin
