// TFramePenMtdEditor: the brush editor's frame for the brush-level values of
// a TPaintParam: the brush kind, name and icon, density, spacing, the three
// effect amounts of the kind and the pen-pressure settings. GetPaintParam
// first resets the whole parameter set to the chosen kind's defaults (nib
// included), so the editor lets the nib frame write after this one.
#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "brush/paint_param.h"
#include "controls/num_mngr.h"
#include "toolpalette/brush_editor_parts.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMTC;
class TPressureGamma;
class TTC;
class TzBGlyphLabel;

class TFramePenMtdEditor : public QWidget {
    Q_OBJECT
public:
    explicit TFramePenMtdEditor(QWidget* parent = nullptr);
    ~TFramePenMtdEditor() override;

    bool SetPaintParam(const TPaintParam* AParam);
    bool GetPaintParam(TPaintParam* AParam) const;
    void BtnIconLoadClick();
    void BtnIconRemoveClick();
    void UpdateTypeControls();
    void ValueChange(const void* Sender);
    // The kind the active list shows.
    TPaintMode Mode() const;
    const TMTC* IconTC() const { return FIconTC.get(); }
    bool UserIcon() const { return FUserIcon; }

    TNumMngr NumDensity, NumSpace, NumEffect1, NumEffect2, NumEffect3, NumGamma;
    QGroupBox* GrpGeneral;
    QGroupBox* GrpBrush;
    QGroupBox* GrpPressure;
    QComboBox* PM4CmbType;
    QComboBox* PM5CmbType;
    QComboBox* FActiveCmbType;
    QLineEdit* EdtName;
    QWidget* BoxIcon;
    QPushButton* BtnIconLoad;
    QPushButton* BtnIconRemove;
    brushEditorParts::NumRow RowDensity, RowSpace, RowEffect[3], RowGamma;
    QCheckBox* ChkPrsRadius;
    QCheckBox* ChkPrsDensity;
    TzBGlyphLabel* FLblPrsDensity;
    TzBGlyphLabel* FLblPrsRadius;
    TPressureGamma* FPrsGamma;
    std::unique_ptr<TTC> FWorkTC;
    std::unique_ptr<TMTC> FIconTC;
    bool FUserIcon = false;
    std::function<void()> FOnChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetIconTC(const TMTC* image);
    void showList(bool level5);

    bool FValueUpdate = false;
};
