// The dialogs of the neighbourhood filters: sharpen with amount, custom 5x5,
// emboss, gaussian, motion and radial blur, median, noise and diffuse. All
// have the preview pane; each unit's executeDialog is what its command opens
// when run from the menu.
#pragma once

#include <array>
#include <memory>

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "filters/dialogs/flt_win.h"

class TFormGaussianBlur4 : public TFormFilterPreview, public TFormFilterRec<sFltObj2> {
    Q_OBJECT
public:
    explicit TFormGaussianBlur4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj2, kFltObj2Len)
    const void* ReducedParam(int32_t s) override;

    fltWin::SNumRow A;
    sFltObj2 FRedParam{};
};

class TFormMedian4 : public TFormFilterPreview, public TFormFilterRec<sFltObj2> {
    Q_OBJECT
public:
    explicit TFormMedian4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj2, kFltObj2Len)

    fltWin::SNumRow L;
};

class TFormMotionBlur4 : public TFormFilterPreview, public TFormFilterRec<sFltObj2> {
    Q_OBJECT
public:
    explicit TFormMotionBlur4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj2, kFltObj2Len)

    fltWin::SNumRow A, M;  // angle (a dial), distance
};

class TFormNoise4 : public TFormFilterPreview, public TFormFilterRec<sFltObj4> {
    Q_OBJECT
public:
    explicit TFormNoise4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj4, kFltObj4Len)

    fltWin::SNumRow A;
    QCheckBox* ChkG;
    QPushButton* ButtonR;
    uint32_t FSeed = 0;
};

class TFormSharpenCustom4 : public TFormFilterPreview, public TFormFilterRec<sFltObj2> {
    Q_OBJECT
public:
    explicit TFormSharpenCustom4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj2, kFltObj2Len)

    fltWin::SNumRow A;
};

class TFormEmboss4 : public TFormFilterPreview, public TFormFilterRec<sFltObj4> {
    Q_OBJECT
public:
    explicit TFormEmboss4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj4, kFltObj4Len)

    fltWin::SNumRow A, H, M;  // angle (a dial), height, amount
};

class TFormDifuse4 : public TFormFilterPreview, public TFormFilterRec<sFltObj4> {
    Q_OBJECT
public:
    explicit TFormDifuse4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj4, kFltObj4Len)

    fltWin::SNumRow R;
    QGroupBox* RadM;
    std::array<QRadioButton*, 3> RadMItems{};
    QCheckBox* ChkS;
    QPushButton* ButtonR;
    uint32_t FSeed = 0;

private:
    int modeIndex() const;
};

// The centre picker: a square with a grid and a marker at the position
// (0..1 across and down); clicking or dragging moves the marker.
class TTrackArea : public QWidget {
    Q_OBJECT
public:
    explicit TTrackArea(QWidget* parent = nullptr);
    float HorzPos() const { return FPosition[0]; }
    float VertPos() const { return FPosition[1]; }
    // Silent when unchanged; otherwise stores, reports, redraws.
    void SetPosition(float x, float y);
    QWidget* FocusControl = nullptr;
    std::function<void(TTrackArea*)> OnChange;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void moveTo(QPointF p);
    float FPosition[2] = {0.5f, 0.5f};
    bool FDown = false;
};

class TFormRadialBlur4 : public TFormFilterPreview, public TFormFilterRec<sFltObj2> {
    Q_OBJECT
public:
    explicit TFormRadialBlur4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj2, kFltObj2Len)

    QLabel* LabelC;
    TTrackArea* TrackLT;
    fltWin::SNumRow L, T, A;  // centre offsets (no track bar), amount
};

class TFormCustom4 : public TFormFilterPreview {
    Q_OBJECT
public:
    explicit TFormCustom4(QWidget* parent = nullptr);
    ~TFormCustom4() override;
    void* GetCurParam() override { return &FCurParam; }
    void* GetPreParam() override { return &FPreParam; }
    int32_t GetParamSize() override { return kFltObjComplexLen; }
    void SetPreParam(const void* p) override;
    bool NeedUpdate() override;
    void ReadParam() override;
    void InitControls() override;
    int ControlChanged(const void*) override { return 2; }
    void ButtonOKClick() override;

    sFltObjComplex FCurParam{}, FPreParam{};
    SFltCustom FCurData{}, FPreData{};
    std::array<std::unique_ptr<TNumMngr>, 25> NumM;
    std::array<TNumEdit*, 25> EditM{};
    fltWin::SNumRow S, O;  // scale, offset (no track bars)
};

namespace GaussianBlur4 {
bool executeDialog(sFltObj2& rec, CFlt4Core& core);
}
namespace Median4 {
bool executeDialog(sFltObj2& rec, CFlt4Core& core);
}
namespace MotionBlur4 {
bool executeDialog(sFltObj2& rec, CFlt4Core& core);
}
namespace Noise4 {
bool executeDialog(sFltObj4& rec, CFlt4Core& core);
}
namespace SharpenCustom4 {
bool executeDialog(sFltObj2& rec, CFlt4Core& core);
}
namespace Emboss4 {
bool executeDialog(sFltObj4& rec, CFlt4Core& core);
}
namespace Difuse4 {
bool executeDialog(sFltObj4& rec, CFlt4Core& core);
}
namespace RadialBlur4 {
bool executeDialog(sFltObj2& rec, CFlt4Core& core);
}
namespace Custom4 {
// On OK rec keeps pointing at block, which takes the dialog's matrix.
bool executeDialog(sFltObjComplex& rec, SFltCustom& block, CFlt4Core& core);
}
