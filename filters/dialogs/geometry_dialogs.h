// The dialogs of the geometric filters: rotate, scale, polar coordinates,
// wave and twirl. Each unit's executeDialog is what its command opens when
// run from the menu.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "filters/dialogs/flt_win.h"
#include "filters/geometry_filters.h"

class TFormRotate4 : public TFormFilter, public TFormFilterRec<sFltObj2> {
    Q_OBJECT
public:
    explicit TFormRotate4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj2, kFltObj2Len)

    fltWin::SNumRow A;  // NumA, EditA, TrackA, LabelA
    QPushButton* ButtonR;
};

class TFormScale4 : public TFormFilter, public TFormFilterRec<sFltObj4> {
    Q_OBJECT
public:
    explicit TFormScale4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj4, kFltObj4Len)

    fltWin::SNumRow W, WS, H, HS;  // NumW/EditW, NumWS/EditWS/TrackWS, ...
    QCheckBox* ChkH;
    QCheckBox* ChkV;
    QCheckBox* ChkC;
    QPushButton* ButtonR;

private:
    void setWidthPx(float value);
    void setHeightPx(float value);
    float FW = 1, FH = 1;  // the filter rectangle's size
};

class TFormPolarCoordinates4 : public TFormFilterPreview, public TFormFilterRec<sFltObj2> {
    Q_OBJECT
public:
    explicit TFormPolarCoordinates4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj2, kFltObj2Len)
    // The mapping follows the filter rectangle: the reduced picture takes the record as it is.
    const void* ReducedParam(int32_t) override { return &FCurParam; }

    QGroupBox* RadM;
    QRadioButton* RadM0;
    QRadioButton* RadM1;
};

class TFormWave4 : public TFormFilterPreview, public TFormFilterRec<sFltObj2> {
    Q_OBJECT
public:
    explicit TFormWave4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj2, kFltObj2Len)

    fltWin::SNumRow V, E, H, O, A;
};

class TFormTwirl4 : public TFormFilterPreview, public TFormFilterRec<sFltObj2> {
    Q_OBJECT
public:
    explicit TFormTwirl4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj2, kFltObj2Len)

    fltWin::SNumRow A;
};

namespace Rotate4 {
bool executeDialog(sFltObj2& rec, CFlt4Core& core);
}
namespace Scale4 {
bool executeDialog(sFltObj4& rec, CFlt4Core& core);
}
namespace PolarCoordinates4 {
bool executeDialog(sFltObj2& rec, CFlt4Core& core);
}
namespace Wave4 {
bool executeDialog(sFltObj2& rec, CFlt4Core& core);
}
namespace Twirl4 {
bool executeDialog(sFltObj2& rec, CFlt4Core& core);
}
