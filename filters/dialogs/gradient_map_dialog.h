// The gradient map dialog: the tool palette's gradients in a list, the
// reverse flag, the live preview. Choosing a gradient here maps the layer
// with it but never changes the palette's current gradient for good: the
// dialog puts the gradient set's current index back when it closes, after
// OK as after Cancel.
#pragma once

#include "filters/dialogs/flt_win.h"
#include "filters/flt_obj.h"

class CGradMngr;
class QCheckBox;
class QLabel;
class QMenu;
class TGradientListView;

class TFormGradientMap4 : public TFormFilterPreview, public TFormFilterRec<sFltObjGradientMap> {
    Q_OBJECT
public:
    explicit TFormGradientMap4(QWidget* parent = nullptr);
    ~TFormGradientMap4() override;

    void* GetCurParam() override { return &FCurParam; }
    void* GetPreParam() override { return &FPreParam; }
    void SetPreParam(const void* p) override { FPreParam = *static_cast<const sFltObjGradientMap*>(p); }
    int32_t GetParamSize() override { return kFltObjGradientMapLen; }
    // Only the gradient and the reverse flag change the picture.
    bool NeedUpdate() override;
    void ReadParam() override;
    void InitControls() override;
    int ControlChanged(const void* Sender) override;
    void ButtonOKClick() override;

    TGradientListView* FDrpGrad = nullptr;  // nullptr without a gradient set
    QLabel* LabelG;
    QCheckBox* ChkR;
    QMenu* PopMenu;
    int32_t OldIndex = -1;

private:
    CGradMngr* FManager = nullptr;
};

namespace GradientMap4 {
bool executeDialog(sFltObjGradientMap& rec, CFlt4Core& core);
}
