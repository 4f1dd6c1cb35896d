// The lighting dialog: one light (point, warm or spot) and the ambient term.
// Instead of the zoomable pane it has a top view, where the light is dragged
// over a lit thumbnail of the filter rectangle, and a side view, where its
// height, tilt and spread are dragged. Both views draw into an image of their
// own; painting only copies that image.
#pragma once

#include <functional>

#include <QComboBox>
#include <QImage>
#include <QPushButton>

#include "filters/dialogs/flt_win.h"
#include "filters/dialogs/render_dialogs.h"
#include "filters/flt_obj.h"

enum TLightKind { lkPoint, lkWarm, lkSpot };

// The top view. Angles in degrees; the relative position is the light's
// offset from the thumbnail's centre in thumbnail sizes (-1.5 .. 1.5).
class TLightPreview : public QWidget {
    Q_OBJECT
public:
    enum TLightPreviewPart { lppNull, lppPos, lppAngle, lppDiffuse };
    static constexpr int kGlyph = 69;

    explicit TLightPreview(QWidget* parent = nullptr);
    // The thumbnail of the core's filter rectangle; false when it has no area.
    bool Attach(CFlt4Core* AMngr);
    void SetParams(const SFltLight& AParam, uint32_t Ambient, int32_t A, bool Update);
    void SetRelativeX(float v);
    void SetRelativeY(float v);
    void SetHeading(float v);
    void SetPitch(float v);
    void SetDiffuse(float v);
    // Plain setters: store and redraw, no notification.
    void SetZ(int32_t v);
    void SetSourceColor(uint32_t c);
    void SetIntensity(int32_t v);
    void SetRange(int32_t v);
    void SetAmbientColor(uint32_t c);
    void SetLightness(int32_t v);

    std::function<void(TLightPreview*)> OnChange;

    TLightKind FKind = lkPoint;
    QImage FImage;  // what Paint copies
    QImage FWork;   // the lit thumbnail over its checkerboard
    TMTC FSrcTC;    // the thumbnail
    QPoint FPos;    // the light's centre in control pixels
    float FRelX = 0, FRelY = 0;
    QPoint FTargetPos;
    QSize FTargetSize{160, 160};
    QSize FSrcSize{160, 160};
    float FHeading = 0, FPitch = 0, FDiffuse = 0;
    QPointF FAnglePos, FDiffusePos0, FDiffusePos1;  // offsets from FPos
    int32_t FZ = 50;
    uint32_t FSourceColor = 0x00FCF9E9u, FAmbientColor = 0x00FFFEC7u;  // 0x00RRGGBB
    int32_t FIntensity = 300, FRange = 100, FLightness = 0;
    TLightPreviewPart FDragPart = lppNull;

    TLightPreviewPart HitTest(int x, int y) const;
    // The light record the thumbnail is lit with.
    SFltLight thumbnailLight() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void UpdatePos();
    void UpdateAnglePos();
    void DragPos(int x, int y);
    void DragAngle(int x, int y);
    void DragDiffuse(int x, int y);
    void SetAngle(float tilt, float heading);
    void RenderLight();
    void DrawImages();
    void changed();
};

// The side view: the light on a vertical travel line over the ground, its
// pattern laid flat and turned by the tilt.
class TLightControl : public QWidget {
    Q_OBJECT
public:
    enum TLightControlPart { lcpNull, lcpDistance, lcpPitch, lcpDiffuse };

    explicit TLightControl(QWidget* parent = nullptr);
    // Distance 0 .. 1 on the travel line; intensity and range as fractions.
    void SetParams(float ADistance, float AIntensity, float ARange, float APitch, float ADiffuse);
    void SetDistance(float v) { SetParams(v, FIntensity, FRange, FPitch, FDiffuse); }
    void SetIntensity(float v) { SetParams(FDistance, v, FRange, FPitch, FDiffuse); }
    void SetRange(float v) { SetParams(FDistance, FIntensity, v, FPitch, FDiffuse); }
    void SetPitch(float v) { SetParams(FDistance, FIntensity, FRange, v, FDiffuse); }
    void SetDiffuse(float v) { SetParams(FDistance, FIntensity, FRange, FPitch, v); }
    void SetKind(TLightKind k);

    std::function<void(TLightControl*)> OnChange;

    QImage FImage, FWork;
    float FDistance = 0.5f, FIntensity = 100, FRange = 100, FPitch = 0, FDiffuse = 45;
    QPointF FDistancePos, FPitchPos, FDiffusePos0, FDiffusePos1;
    int FInnerTop = 38, FInnerHeight = 132;
    TLightControlPart FDragPart = lcpNull;
    TLightKind FKind = lkPoint;

    TLightControlPart HitTest(int x, int y) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void updateHandles();
    void dragTo(int x, int y);
    void DrawPreview();
    void DrawControl();
};

class TFormLighting4 : public TFormFilter {
    Q_OBJECT
public:
    explicit TFormLighting4(QWidget* parent = nullptr);
    ~TFormLighting4() override;

    void* GetCurParam() override { return &FCurParam; }
    void* GetPreParam() override { return &FPreParam; }
    int32_t GetParamSize() override { return kFltObjComplexLen; }
    void SetPreParam(const void* p) override;
    void ReadParam() override;
    void InitControls() override;
    int ControlChanged(const void* Sender) override;
    bool NeedUpdate() override;
    bool Attach(CFlt4Core* AMngr) override;
    void ButtonOKClick() override;

    // The kind's default row; the side view and the enabled fields follow.
    void ApplyKindDefaults(int kind, bool notify);

    sFltObjComplex FCurParam{}, FPreParam{};
    SFltLight FCurData{}, FPreData{};
    TLightPreview* FPreview;
    TLightControl* FLight;
    TColorCell* FCell1;  // the light's colour
    TColorCell* FCell2;  // the ambient colour
    QLabel* LabelK;
    QComboBox* CmbK;
    QLabel* LabelC1;
    QLabel* LabelC2;
    fltWin::SNumRow I, R, L, X, Y, D, H, P, F;
    QPushButton* ButtonD;

private:
    void makeNumber(fltWin::SNumRow& row, int captionId, int unitId);
};

namespace Lighting4 {
// The dialog's record into rec (its block pointer still at light) and light;
// false on Cancel or when the filter rectangle has no area.
bool executeDialog(sFltObjComplex& rec, SFltLight& light, CFlt4Core& core);
}  // namespace Lighting4
