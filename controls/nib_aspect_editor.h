// TAspectRotation: the nib editor of the option panel. A square preview of
// the nib (painted by the owner through OnDrawPreview into Work(), which
// holds the screen's device pixels, so a nib shows as on the canvas) under an
// ellipse whose handles edit the maximum radius (or a nib image's scale),
// the minimum radius and, from the handle on the minor axis, the aspect and
// rotation; two value labels show aspect and rotation. All parameters pass
// through SetParams, which holds each to its range: radius 0.1..MaxRadius,
// minimum 1..100, aspect 0..99 (per cent of flattening), rotation -180 up to
// 180 degrees, flat and add 0..100. Converting to stored units is the owner's.
#pragma once

#include <array>
#include <functional>

#include <QImage>
#include <QPointF>
#include <QWidget>

#include "controls/num_mngr.h"
#include "raster/geometry.h"

enum TAspectRotationPart : std::uint8_t {
    arNone, arPreview, arRadius, arShapeScale, arMinRadius, arAspectRotation, arGradient, arDrop, arAspectLabel,
    arRotationLabel
};

class TAspectRotation : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TAspectRotation* Sender)>;
    using TPopupFormShowEvent = std::function<void(TAspectRotation* Sender, int X, int Y)>;

    explicit TAspectRotation(QWidget* parent = nullptr);
    ~TAspectRotation() override;

    void SetParams(float ARadius, float AMinRadius, float AAspect, float ARotation, float AFlat, float AAdd,
                   bool AAntiAlias);
    void SetRadius(float v) { SetParams(v, FMinRadius, GetAspect(), GetRotation(), FFlat, FAdd, FAntiAlias); }
    void SetMinRadius(float v) { SetParams(FRadius, v, GetAspect(), GetRotation(), FFlat, FAdd, FAntiAlias); }
    void SetAspectRotation(float a, float r) { SetParams(FRadius, FMinRadius, a, r, FFlat, FAdd, FAntiAlias); }
    void SetAntiAlias(bool v) { SetParams(FRadius, FMinRadius, GetAspect(), GetRotation(), FFlat, FAdd, v); }
    float Radius() const { return FRadius; }
    float MinRadius() const { return FMinRadius; }
    float GetAspect() const { return FAspect.Value(); }
    float GetRotation() const { return FRotation.Value(); }
    float Flat() const { return FFlat; }
    float Add() const { return FAdd; }
    bool AntiAlias() const { return FAntiAlias; }
    // At most 500; values up to 0.1 become 0.1. No repaint.
    void SetMaxRadius(float v);
    float MaxRadius() const { return FMaxRadius; }
    void SetShapeImage(bool AUseShapeImage, sSize AShapeSize, float AShapeScale);
    void SetShapeScale(float v);
    bool UseShapeImage() const { return FUseShapeImage; }
    float ShapeScale() const { return FShapeScale; }
    void SetSupportAspect(bool v);
    void SetSupportDrop(bool v);
    bool Gradient() const { return FGradient; }
    void SetGradient(bool v);
    float DisplayScale() const { return FDisplayScale; }
    void SetDisplayScale(float v);
    void SetAspectUnit(const QString& t);
    void SetRotationUnit(const QString& t);
    QColor BodyHeavy() const { return FBodyHeavy; }
    QColor BodyLight() const { return FBodyLight; }
    // The owner's nib image, (width - 4) x (height - 19).
    QImage& Work() { return FWork; }

    TAspectRotationPart GetAreaType(QPoint pos) const;
    // The in-place number editor over the aspect or rotation label while one
    // is edited (the shared one), else nullptr. It ends with OK on Enter or a
    // click elsewhere, keeping the typed value; on Esc the value from before.
    class TCaptureNumEdit* LabelEditor() const;
    // The handle points: outer point 0 the radius, 8 the aspect and rotation;
    // inner point 0 the minimum radius.
    QPointF outerPoint(int k) const { return FPoints[size_t(k)]; }
    QPointF innerPoint(int k) const { return FMinPoints[size_t(k)]; }
    // The radius drag step at a radius (and the scale step at a scale).
    static float radiusStep(float r);
    static float scaleStep(float s);

    TNotifyEvent OnChange;
    TNotifyEvent OnDrawPreview;
    TPopupFormShowEvent OnShowPopupForm;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void UpdatePoints();
    // Hint, cursor and the two buttons' states for the part under the pointer.
    void followPointer(QPoint pos);
    void setHintPart(TAspectRotationPart part);
    void beginLabelEdit(TAspectRotationPart part);
    void endLabelEdit();
    QRect labelRect(TAspectRotationPart part) const;
    int unitWidth(TAspectRotationPart part) const;
    void DrawShape();
    QPointF centre() const;
    float bigRadius() const;

    QImage FWork;
    std::array<QPointF, 33> FPoints{};
    std::array<QPointF, 25> FMinPoints{};
    QColor FBodyHeavy{85, 85, 85}, FBodyLight{170, 170, 170};
    bool FHover = false;
    TAspectRotationPart FDragPart = arNone;
    // The part under the pointer (lights the drop arrow and the switch) and
    // the part whose hint the control carries.
    TAspectRotationPart FHotPart = arNone, FHintPart = arNone;
    QPoint FLastPos;
    bool FUseShapeImage = false;
    sSize FShapeSize{0, 0};
    float FShapeScale = 100;
    float FRadius = 1, FMinRadius = 50, FFlat = 0, FAdd = 0;
    TNumMngr FAspect, FRotation;
    TNumMngr* FEditing = nullptr;  // the model the in-place editor is bound to
    float FOldValue = 0;
    bool FAntiAlias = true;
    float FMaxRadius = 0;
    bool FSupportDrop = false, FSupportAspect = true, FGradient = false;
    float FDisplayScale = 1;
    QString FAspectUnit = QStringLiteral("%"), FRotationUnit = QStringLiteral("d");
};
