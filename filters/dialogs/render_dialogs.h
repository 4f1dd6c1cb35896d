// The dialogs of the rendering filters: mosaic, colour halftone, tiles,
// clouds/rock, plasma and floor; and the hook-up of every filter dialog to the
// commands (installFilterDialogs).
#pragma once

#include <functional>

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "controls/color_cell.h"
#include "filters/dialogs/flt_win.h"
#include "filters/floor.h"
#include "filters/render_last.h"

// A colour cell of a filter dialog holding a plain pixel colour; a click
// opens the program's colour dialog.
class TColorCell : public TPickerColorCell {
    Q_OBJECT
public:
    explicit TColorCell(QWidget* parent = nullptr);
    uint32_t Color() const;  // 0x00RRGGBB
    // Silent: only a colour the user picks fires OnChange.
    void SetColor(uint32_t c);
};

class TFormMosaic4 : public TFormFilterPreview, public TFormFilterRec<sFltObj2> {
    Q_OBJECT
public:
    explicit TFormMosaic4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj2, kFltObj2Len)

    fltWin::SNumRow L;
};

class TFormColorHalftone4 : public TFormFilterPreview, public TFormFilterRec<sFltObj4> {
    Q_OBJECT
public:
    explicit TFormColorHalftone4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj4, kFltObj4Len)

    fltWin::SNumRow D, R, G, B;
    QGroupBox* GroupBoxA;
};

class TFormTiles4 : public TFormFilterPreview, public TFormFilterRec<sFltObj4> {
    Q_OBJECT
public:
    explicit TFormTiles4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj4, kFltObj4Len)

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
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj6, kFltObj6Len)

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
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj4, kFltObj4Len)

    QLabel* LabelK;
    QRadioButton* RadC;
    QRadioButton* RadG;
    fltWin::SNumRow C, O;
    QLabel* LabelM;
    QComboBox* CmbM;
    QPushButton* BtnR;
    uint32_t FSeed = 0;
};

// The floor: camera, fog and the two textures (the layer's own content, or
// an image file the user browses for).
class TFormFloor4 : public TFormFilterPreview {
    Q_OBJECT
public:
    explicit TFormFloor4(QWidget* parent = nullptr);

    void* GetCurParam() override { return &FCurParam; }
    void* GetPreParam() override { return &FPreParam; }
    int32_t GetParamSize() override { return kFltFloorLen; }
    void SetPreParam(const void* p) override;
    void ReadParam() override;
    void InitControls() override;
    int ControlChanged(const void* Sender) override;
    // Every change previews.
    bool NeedUpdate() override { return true; }
    void ButtonOKClick() override;

    // Area-averages rectangle r of src into the texture of slot index.
    bool SetTexture(int index, const TMTC& src, const std::string& path, int32_t dpi, const sRect& r);
    bool LoadTexture(int index);
    bool TextureFromLayer(int index);
    // The image chooser (replaceable for tests): false when cancelled.
    static std::function<bool(QWidget* parent, std::string& path)> ChooseImage;

    fltWin::SNumRow X, Y, Z, H, P, S, E, D, O;
    QCheckBox* ChkL;
    QGroupBox* GroupF;
    QRadioButton* RadC;
    QRadioButton* RadT;
    TColorCell* FCell;
    QCheckBox* ChkI;
    QGroupBox* GrpT;
    QCheckBox* ChkR;
    QPushButton* Btn1;
    QPushButton* Btn2;
    QCheckBox* ChkF;
    QPushButton* Btn3;
    QPushButton* Btn4;

    SFltFloor FCurParam;
    SFltFloor FPreParam;
    TMTC FCurTex[2], FPreTex[2];
    bool FRoofTex = false;
    bool FFloorTex = false;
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
namespace Floor4 {
// The dialog's record; its textures are copied into tex0 (ceiling) and tex1.
bool executeDialog(SFltFloor& rec, CFlt4Core& core, TMTC& tex0, TMTC& tex1);
}  // namespace Floor4

namespace fltWin {
// Hands every dialog above and in geometry_dialogs.h to the filter commands,
// so that a command run from the menu opens its dialog.
void installFilterDialogs();
}  // namespace fltWin
