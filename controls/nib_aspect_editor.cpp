/*
 * Edits a nib's radius, minimum radius, aspect and rotation, or a shape image's scale. It draws an
 * ellipse of radius bigRadius with the current aspect and rotation, and puts handles at FPoints[0]
 * (radius or shape scale), FMinPoints[0] (minimum radius) and FPoints[8] (aspect and rotation).
 * GetAreaType maps a position to a part. A press picks the part to drag, toggles the gradient
 * switch, calls OnShowPopupForm for the drop arrow, or opens the capture number editor over a
 * label. Setters clamp, recompute the outline with UpdatePoints when the shape changes, report
 * through OnChange and refill FWork through OnDrawPreview. Aspect and rotation live in TNumMngr
 * objects, so the label editor writes them directly.
 */
#include "controls/nib_aspect_editor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QCursor>
#include <QFontMetrics>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "brush/paint_param.h"
#include "controls/device_pixels.h"
#include "controls/hover.h"
#include "controls/appearance_manager.h"
#include "controls/item_pickers.h"
#include "controls/num_controls.h"
#include "controls/system_colors.h"
#include "platform/qt/memory_graphic_device.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace Appearance;

namespace {

QColor qc(TColor32 c, int alpha = 255) { return ModCtrls::colorOf(c, alpha); }

constexpr double kPi = 3.14159265358979323846;

// A handle's box: the point rounded, 4 pixels before and 7 after.
bool inHandle(QPointF p, QPoint at)
{
    // For example, the point (40.4, 20.6) rounds to (40, 21), giving a box of x 36..47 and y
    // 17..28.
    const int px = int(std::trunc(p.x() + 0.5)), py = int(std::trunc(p.y() + 0.5));
    return at.x() >= px - 4 && at.x() <= px + 7 && at.y() >= py - 4 && at.y() <= py + 7;
}

}  // namespace

TAspectRotation::TAspectRotation(QWidget* parent) : QWidget(parent)
{
    FAspect.SetValues(nullptr, 0, 0, 99);
    FRotation.SetValues(nullptr, 0, -999, 999);
    FRotation.SetWraps(nullptr, true, -180, 180);
    // A value typed into a label's editor reshapes the nib at once.
    for (TNumMngr* m : {&FAspect, &FRotation})
        m->OnChange = [this](TNumMngr*) {
            // Changes made while no label editor is open are ignored here, so the code that set
            // them decides what follows.
            if (!FEditing) return;
            UpdatePoints();
            if (OnChange) OnChange(this);
            DrawShape();
        };
    setMouseTracking(true);
    resize(86, 88);
}

TAspectRotation::~TAspectRotation()
{
    // If the widget dies mid-edit, the editor is detached first: its exit callback and associate
    // point into this object.
    if (FEditing) {
        TCaptureNumEdit* ed = captureNumEdit();
        ed->OnExit = nullptr;
        ed->SetAssociate(nullptr);
        ed->hide();
        ed->setParent(nullptr);
    }
    // These callbacks capture this, so they are cleared.
    FAspect.OnChange = nullptr;
    FRotation.OnChange = nullptr;
}

QRect TAspectRotation::labelRect(TAspectRotationPart part) const
{
    // Each label holds its widest value; the rotation label follows the
    // aspect label and its unit.
    const QFontMetrics fm(font());
    // Each width is capped at 86, the width the constructor gives the widget.
    const auto wide = [&](const QString& t) { return std::min(fm.horizontalAdvance(t), 86); };
    const QRect aspect(6, height() - 15, wide(QStringLiteral("999")), 14);
    if (part == arAspectLabel) return aspect;
    // The rotation label starts 8 pixels after the aspect unit. For example, with "999" 18 wide
    // and a unit 10 wide, the aspect label spans x 6..23 and the rotation label starts at 23 + 1 +
    // 10 + 8 = 42.
    return QRect(aspect.right() + 1 + wide(FAspectUnit) + 8, height() - 15, wide(QStringLiteral("-999")), 14);
}

int TAspectRotation::unitWidth(TAspectRotationPart part) const
{
    return std::min(QFontMetrics(font()).horizontalAdvance(part == arAspectLabel ? FAspectUnit : FRotationUnit), 86);
}

TCaptureNumEdit* TAspectRotation::LabelEditor() const { return FEditing ? captureNumEdit() : nullptr; }

void TAspectRotation::beginLabelEdit(TAspectRotationPart part)
{
    // Only one edit runs at a time, and a parent is required because the editor is placed among
    // the parent's children.
    if (FEditing || !parentWidget()) return;
    TNumMngr& m = part == arAspectLabel ? FAspect : FRotation;
    TCaptureNumEdit* ed = captureNumEdit();
    FEditing = &m;
    // The value is kept so that a cancelled edit can restore it.
    FOldValue = m.Value();
    ed->SetAssociate(&m);
    ed->SetFormatString(QStringLiteral("%1.0f"));
    ed->setFrame(false);
    ed->setFont(font());
    ed->OnExit = [this] { endLabelEdit(); };
    ed->setParent(parentWidget());
    // The label rectangle is moved by the widget's position because the editor belongs to the
    // parent.
    ed->setGeometry(labelRect(part).translated(pos()));
    ed->show();
    ed->raise();
    const QString t = QString::asprintf("%1.0f", double(m.Value()));
    ed->setText(t);
    // All selected with the cursor at the start, so a leading minus may replace it.
    ed->setSelection(int(t.size()), -int(t.size()));
    ed->setFocus();
    ed->DoEnter();
}

void TAspectRotation::endLabelEdit()
{
    TCaptureNumEdit* ed = captureNumEdit();
    TNumMngr* m = FEditing;
    if (!m) return;
    // An OK result parses the text into the manager; any other result restores the value held at
    // the start.
    if (ed->EditResult() == mrOK)
        m->SetString(nullptr, ed->text().toStdString());
    else
        m->SetValue(FOldValue);
    FEditing = nullptr;
    ed->OnExit = nullptr;
    ed->hide();
    ed->setParent(nullptr);
    ed->SetAssociate(nullptr);
    update();
}

float TAspectRotation::radiusStep(float r)
{
    // The drag step per pixel grows with the radius. For example, radius 1.5 moves by 0.1 per
    // pixel, 30 by 2, and 50 and above by 5.
    return r < 2 ? 0.1f : r < 5 ? 0.2f : r < 10 ? 0.5f : r < 20 ? 1.0f : r < 50 ? 2.0f : 5.0f;
}

float TAspectRotation::scaleStep(float s)
{
    // Same scheme for the shape scale, reaching 10 per pixel from 100 up.
    return s < 2 ? 0.1f : s < 5 ? 0.2f : s < 10 ? 0.5f : s < 20 ? 1.0f : s < 50 ? 2.0f : s < 100 ? 5.0f : 10.0f;
}

void TAspectRotation::SetParams(float ARadius, float AMinRadius, float AAspect, float ARotation, float AFlat,
                                float AAdd, bool AAntiAlias)
{
    // A non-finite radius, or one of 0.1 or less, becomes 0.1.
    if (ARadius <= 0.1f || !std::isfinite(ARadius)) ARadius = 0.1f;
    // Without a maximum yet the radius stays at its least, never 0: a nib of
    // radius 0 draws nothing and would be handed back to the tool as such.
    if (ARadius >= FMaxRadius && FMaxRadius > 0) ARadius = FMaxRadius;
    AMinRadius = AMinRadius <= 1 ? 1 : AMinRadius >= 100 ? 100 : AMinRadius;
    AAspect = AAspect <= 0 ? 0 : AAspect >= 99 ? 99 : AAspect;
    if (!std::isfinite(ARotation)) ARotation = 0;
    // fmod, then folding into -180..180 (180 itself becomes -180). For example, 540 gives 180,
    // which becomes -180, and -190 becomes 170.
    ARotation = float(std::fmod(double(ARotation), 360.0));
    while (ARotation >= 180) ARotation -= 360;
    while (ARotation < -180) ARotation += 360;
    AFlat = AFlat <= 0 ? 0 : AFlat >= 100 ? 100 : AFlat;
    AAdd = AAdd <= 0 ? 0 : AAdd >= 100 ? 100 : AAdd;
    // The values are compared with the current ones before they are stored.
    const bool shapeChanged = AAspect != GetAspect() || ARotation != GetRotation();
    const bool changed = shapeChanged || ARadius != FRadius || AMinRadius != FMinRadius || AFlat != FFlat ||
                         AAdd != FAdd || AAntiAlias != FAntiAlias;
    FRadius = ARadius;
    FMinRadius = AMinRadius;
    FFlat = AFlat;
    FAdd = AAdd;
    FAntiAlias = AAntiAlias;
    FAspect.SetValue(AAspect);
    FRotation.SetValue(ARotation);
    if (shapeChanged) UpdatePoints();
    // With a shape image, the change is reported and the preview redrawn even when nothing
    // changed.
    if (!changed && !FUseShapeImage) return;
    if (OnChange) OnChange(this);
    DrawShape();
}

void TAspectRotation::SetMaxRadius(float v)
{
    // The maximum is capped at 500 with a floor of 0.1, so SetParams' upper clamp stays positive.
    FMaxRadius = std::min(v, 500.0f);
    if (FMaxRadius <= 0.1f) FMaxRadius = 0.1f;
}

void TAspectRotation::SetShapeImage(bool AUseShapeImage, sSize AShapeSize, float AShapeScale)
{
    FUseShapeImage = AUseShapeImage;
    if (AUseShapeImage) {
        FShapeSize = AShapeSize;
        FShapeScale = AShapeScale;
    } else {
        FShapeScale = 100;
    }
    if (OnChange) OnChange(this);
}

void TAspectRotation::SetShapeScale(float v)
{
    float lo = 0, hi = 0;
    // The range comes from the shape size and is multiplied by 100. An upper bound below the lower
    // one is raised to it, keeping clamp's bounds ordered; for example, 0.5..2 gives 50..200.
    modedef2::getShapeImageScaleRange(lo, hi, FShapeSize);
    v = std::clamp(v, lo * 100.0f, std::max(lo, hi) * 100.0f);
    if (v == FShapeScale) return;
    FShapeScale = v;
    if (OnChange) OnChange(this);
    DrawShape();
}

void TAspectRotation::SetSupportAspect(bool v)
{
    if (v == FSupportAspect) return;
    FSupportAspect = v;
    update();
}

void TAspectRotation::SetSupportDrop(bool v)
{
    if (v == FSupportDrop) return;
    FSupportDrop = v;
    update();
}

void TAspectRotation::SetGradient(bool v)
{
    if (v == FGradient) return;
    FGradient = v;
    DrawShape();
}

void TAspectRotation::SetDisplayScale(float v)
{
    if (v == FDisplayScale) return;
    FDisplayScale = v;
    DrawShape();
}

void TAspectRotation::SetAspectUnit(const QString& t)
{
    // The rotation label moves with the unit's width (labelRect).
    FAspectUnit = t;
    update();
}

void TAspectRotation::SetRotationUnit(const QString& t)
{
    FRotationUnit = t;
    update();
}

QPointF TAspectRotation::centre() const
{
    // This is the centre of the area above the label strip. At 86 x 88 it is (42.5, 36), and
    // bigRadius is min(42.5, 36) - 4 = 32.
    return QPointF((width() - 2) / 2.0 + 0.5, (height() - 17) / 2.0 + 0.5);
}

float TAspectRotation::bigRadius() const
{
    const QPointF c = centre();
    return float(std::min(c.x(), c.y()) - 4);
}

void TAspectRotation::UpdatePoints()
{
    const QPointF C = centre();
    const double R = bigRadius();
    const double rho = double(GetRotation()) * kPi / 180.0;
    // flat is the minor axis as a fraction of the major one: aspect 0 gives a circle, 50 half the
    // height, and 99 nearly a line.
    const double flat = (100.0 - double(GetAspect())) / 100.0;
    const auto fill = [&](auto& pts, double rx, double ry) {
        const size_t n = pts.size();
        for (size_t k = 0; k < n; ++k) {
            // Angles run from 0 to 2π, so the last point repeats the first and the polyline
            // closes. k = 0 lies along the rotated x axis, which is where the radius handles sit.
            const double th = double(k) * 2.0 * kPi / double(n - 1);
            const double x = rx * std::cos(th), y = ry * std::sin(th);
            pts[k] = QPointF(x * std::cos(rho) - y * std::sin(rho) + C.x(), x * std::sin(rho) + y * std::cos(rho) + C.y());
        }
    };
    fill(FPoints, R, R * flat);
    // The minimum outline is the same ellipse at half size.
    fill(FMinPoints, R / 2, R * flat / 2);
}

void TAspectRotation::DrawShape()
{
    const int k = devicePixels::ratioOf(this);
    // FWork covers the preview area (width - 4 by height - 19) at device resolution and starts
    // white, for OnDrawPreview to fill.
    FWork = QImage(std::max(1, width() - 4) * k, std::max(1, height() - 19) * k, QImage::Format_ARGB32);
    FWork.setDevicePixelRatio(k);
    FWork.fill(Qt::white);
    if (OnDrawPreview) OnDrawPreview(this);
    update();
}

void TAspectRotation::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    UpdatePoints();
    DrawShape();
}

TAspectRotationPart TAspectRotation::GetAreaType(QPoint pos) const
{
    // The order of the tests sets priority where boxes overlap: radius, then minimum radius, then
    // aspect handle, then the buttons and the labels.
    if (inHandle(FPoints[0], pos)) return FUseShapeImage ? arShapeScale : arRadius;
    if (inHandle(FMinPoints[0], pos)) return arMinRadius;
    if (FSupportAspect && inHandle(FPoints[8], pos)) return arAspectRotation;
    // The drop arrow and the gradient switch are 11 x 11 boxes just above the label strip; the
    // switch counts only without a shape image.
    if (FSupportDrop && QRect(width() - 13, height() - 28, 11, 11).contains(pos)) return arDrop;
    if (!FUseShapeImage && QRect(2, height() - 28, 11, 11).contains(pos)) return arGradient;
    if (FSupportAspect && labelRect(arAspectLabel).contains(pos)) return arAspectLabel;
    if (FSupportAspect && labelRect(arRotationLabel).contains(pos)) return arRotationLabel;
    if (QRect(2, 2, width() - 4, height() - 19).contains(pos)) return arPreview;
    return arNone;
}

void TAspectRotation::paintEvent(QPaintEvent*)
{
    // The preview is rebuilt after a move to a screen of another density.
    if (int(FWork.devicePixelRatio()) != devicePixels::ratioOf(this)) DrawShape();
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), qc(clWindow32));
    devicePixels::outline(p, rect(), qc(clGrayText32));
    p.fillRect(QRect(2, h - 16, w - 4, 14), qc(clBtnFace32));
    // The labels are grey when aspect is not supported.
    p.setPen(qc(FSupportAspect ? clWindowText32 : clGrayText32));
    for (TAspectRotationPart part : {arAspectLabel, arRotationLabel}) {
        const bool aspect = part == arAspectLabel;
        // The rectangle is widened by the unit's width, so the right-aligned number ends with its
        // unit.
        p.drawText(labelRect(part).adjusted(0, 0, unitWidth(part), 0), Qt::AlignRight | Qt::TextSingleLine,
                   QString::asprintf("%1.0f", double(aspect ? GetAspect() : GetRotation())) +
                       (aspect ? FAspectUnit : FRotationUnit));
    }
    p.drawImage(2, 2, FWork);
    // The display switch, and the nib list's drop arrow when there is one.
    if (AppearanceManager) {
        const auto glyph = [&](int kind, TGlyphState st, QPoint at) {
            p.drawImage(at, memoryGraphicDevice::imageOf(AppearanceManager->GetArrowImage(kind, st)));
        };
        // The gradient switch shows disabled while a shape image is used.
        glyph(5, FUseShapeImage ? gsDisabled : FHotPart == arGradient ? gsActive : gsNone, QPoint(2, h - 28));
        if (FSupportDrop) glyph(1, FHotPart == arDrop ? gsActive : gsNone, QPoint(w - 13, h - 28));
    }
    // The outline and handles are drawn only while hovering or dragging.
    if (FHover || FDragPart != arNone) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(qc(clHighlight32, 128));
        p.drawPolyline(FPoints.data(), int(FPoints.size()));
        p.drawLine(FMinPoints[0], FPoints[0]);
        const auto dot = [&](QPointF c) {
            p.setPen(Qt::NoPen);
            p.setBrush(qc(clHighlight32));
            p.drawEllipse(c, 2.25, 2.25);
            p.setBrush(qc(clHighlightText32));
            p.drawEllipse(c, 1.25, 1.25);
        };
        dot(FPoints[0]);
        dot(FMinPoints[0]);
        if (FSupportAspect) dot(FPoints[8]);
    }
}

void TAspectRotation::mousePressEvent(QMouseEvent* e)
{
    if (!ModCtrls::controlAcceptsMouse(this) || e->button() != Qt::LeftButton) return;
    FLastPos = e->position().toPoint();
    FDragPart = GetAreaType(FLastPos);
    // The pop-up is placed at the widget's bottom-left, at the top of the label strip, in screen
    // coordinates.
    if (FDragPart == arDrop && OnShowPopupForm) {
        const QPoint g = mapToGlobal(QPoint(0, height() - 16));
        OnShowPopupForm(this, g.x(), g.y());
    } else if (FDragPart == arGradient) {
        SetGradient(!FGradient);
    } else if (FDragPart == arAspectLabel || FDragPart == arRotationLabel) {
        beginLabelEdit(FDragPart);
        // A label click starts no drag.
        FDragPart = arNone;
    }
}

void TAspectRotation::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // Radius, scale and minimum-radius drags use only horizontal movement.
    const int dx = pos.x() - FLastPos.x();
    FLastPos = pos;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (FDragPart) {
    // For example, radius 30 dragged 3 pixels right becomes 30 + 3*2 = 36.
    case arRadius: SetRadius(FRadius + float(dx) * radiusStep(FRadius)); break;
    case arShapeScale: SetShapeScale(FShapeScale + float(dx) * scaleStep(FShapeScale)); break;
    case arMinRadius:
        // Shift drops the rounded value to a multiple of 5 and moves it in steps of 5. For
        // example, 23 with dx 1 gives 5*(4 + 1) = 25, and with dx 0 gives 20.
        SetMinRadius(shift ? float(5 * (int(std::trunc(FMinRadius + 0.5f)) / 5 + dx)) : FMinRadius + float(dx));
        break;
    case arAspectRotation: {
        const QPointF d = QPointF(pos) - centre();
        // At the ring the aspect is 0, and near the centre it reaches 99. For example, 16 pixels
        // out on a radius of 32 gives 50.
        float aspect = 100.0f - 100.0f * float(std::hypot(d.x(), d.y())) / bigRadius();
        aspect = aspect <= 0 ? 0 : aspect >= 99 ? 99 : aspect;
        if (shift) aspect = float(5 * (int(std::trunc(aspect + 0.5f)) / 5));
        const float a = float(std::atan2(d.y(), d.x()) * 180.0 / kPi);
        // Screen y points down, so a pointer straight below the centre gives 0, right of it -90,
        // left 90, and straight above 180.
        float rot = a > -90 ? a - 90 : a + 270;
        // Shift snaps to 15 degrees; int truncation rounds negative values toward zero.
        if (shift) rot = float(15 * (int(std::trunc(rot + 0.5f)) / 15));
        const auto mods = e->modifiers();
        // Ctrl keeps the rotation, and Alt keeps the aspect.
        if (mods & Qt::ControlModifier)
            SetAspectRotation(aspect, GetRotation());
        else if (mods & Qt::AltModifier)
            SetAspectRotation(GetAspect(), rot);
        else
            SetAspectRotation(aspect, rot);
        break;
    }
    default:
        // With no drag, the hover state turns on and the hot part follows the pointer.
        if (!FHover) {
            FHover = true;
            update();
        }
        followPointer(pos);
        break;
    }
}

void TAspectRotation::mouseReleaseEvent(QMouseEvent* e)
{
    // A release of any button ends the drag.
    FDragPart = arNone;
    followPointer(e->position().toPoint());
    update();
}

void TAspectRotation::followPointer(QPoint pos)
{
    const TAspectRotationPart part = GetAreaType(pos);
    setHintPart(part);
    setCursor(part == arRadius || part == arMinRadius || part == arAspectRotation || part == arShapeScale
                  ? Qt::PointingHandCursor
                  : part == arAspectLabel || part == arRotationLabel ? Qt::IBeamCursor : Qt::ArrowCursor);
    if (part == FHotPart) return;
    // Only the switch and arrow glyphs depend on FHotPart, so the widget repaints only when one of
    // them gains or loses it.
    const bool buttons = part == arDrop || part == arGradient || FHotPart == arDrop || FHotPart == arGradient;
    FHotPart = part;
    if (buttons) update();
}

void TAspectRotation::setHintPart(TAspectRotationPart part)
{
    if (part == FHintPart) return;
    FHintPart = part;
    int id = -1;
    switch (part) {
    case arPreview: id = zbStr::S_AR_HINT_PREVIEW; break;
    case arRadius: id = zbStr::S_AR_HINT_RADIUS; break;
    case arShapeScale: id = zbStr::S_AR_HINT_SHAPE_SCALE; break;
    case arMinRadius: id = zbStr::S_AR_HINT_MIN_RADIUS; break;
    case arAspectRotation: id = zbStr::S_AR_HINT_ASPECT_ROTATION; break;
    case arGradient: id = zbStr::S_AR_HINT_GRADIENT; break;
    case arDrop: id = zbStr::S_AR_HINT_DROP; break;
    case arAspectLabel: id = zbStr::S_AR_HINT_ASPECT_LABEL; break;
    case arRotationLabel: id = zbStr::S_AR_HINT_ROTATION_LABEL; break;
    case arNone: break;
    }
    // The old tooltip is hidden, so its text does not stay up for the new part.
    QToolTip::hideText();
    setToolTip(id < 0 ? QString() : QString::fromUtf8(zbRes::loadStr(id)));
}

void TAspectRotation::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!ModCtrls::controlAcceptsMouse(this)) return;
    // A double click on the preview resets aspect and rotation to 0.
    if (GetAreaType(e->position().toPoint()) == arPreview) SetAspectRotation(0, 0);
}

void TAspectRotation::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    FHover = true;
    followPointer(e->position().toPoint());
    update();
}

void TAspectRotation::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    FHover = false;
    // While dragging, the hot part is kept; otherwise it is worked out again at the cursor.
    if (FDragPart == arNone) followPointer(mapFromGlobal(QCursor::pos()));
    update();
}
