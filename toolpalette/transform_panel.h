// The palette's transform panel: while a free transform runs in the bound
// window, the anchor, scale, rotation and shear as typed values. Values the
// transform reports are shown without going back to it; values the user
// types move the transform at once.
#pragma once

#include <array>

#include <QPointer>
#include <QWidget>

#include "controls/num_mngr.h"
#include "docwindow/transform_window.h"

class QLabel;
class QPushButton;
class TDrawWindow;
class TFreeTransform;
class TNumLabelEditPopup;
class TToolForm;
class TzBGlyphButton;

class TTransformPanel : public QWidget, public drawTransform::ITransformPanel {
    Q_OBJECT
public:
    TTransformPanel(TToolForm& form, QWidget* optionView);
    ~TTransformPanel() override;

    void SetWindow(TDrawWindow* w);

    // ITransformPanel (for the bound window only).
    void setTransPopup(TDrawWindow& w) override;
    void setTransDat(TDrawWindow& w, float x, float y) override;
    void setTransScale(TDrawWindow& w, float wPercent, float hPercent) override;
    void setTransAngle(TDrawWindow& w, float degree) override;
    void transformEnded(TDrawWindow& w) override;
    // The shear angles (degrees).
    void setTransDist(float h, float v);

    // A value model changed (Sender one of the Num... models).
    void TransformParamChange(const TNumMngr* Sender);
    // A scale, rotation or shear edit ended (its typing or its slider):
    // the value becomes the transform's base.
    void OptTransEditExit(const TNumMngr* Sender);
    void BtnTransformApplyClick();
    void BtnTransformCancelClick();

    TNumMngr NumOptDatXRange, NumOptDatYRange, NumOptScaleWRange, NumOptScaleHRange, NumOptRotRange,
        NumOptShrHRange, NumOptShrVRange;
    // The seven values' pop-up edits, in the order of the models above.
    std::array<TNumLabelEditPopup*, 7> Edits{};
    TzBGlyphButton* FBtnScaleFix = nullptr;
    QPushButton* BtnTransformApply = nullptr;
    QPushButton* BtnTransformCancel = nullptr;

private:
    TFreeTransform* transform() const;
    std::array<TNumMngr*, 7> models();

    TToolForm& FForm;
    QPointer<TDrawWindow> FWindow;
};

namespace transformPanel {

TTransformPanel* create(TToolForm& form);

}  // namespace transformPanel
