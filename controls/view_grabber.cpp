/*
 * The handle's look is kept in a device-pixel TMemoryGraphic. DrawImages builds the whole image,
 * and DrawPart redraws single parts as the hot part changes. PaintTo copies that image onto the
 * owner's painter and adds the two knobs, placed from FRotation and FScale. A press picks a part
 * through GetAreaType. Ring and slider drags go through DragTo, which turns the pointer into an
 * angle or a scale for SetRotation and SetScale; each fires OnChange on a change. Buttons act on
 * release. Zoom snapping and buttons step through TPaper::tblZoomStep with NextZoomStep and
 * PrevZoomStep.
 */
#include "controls/view_grabber.h"

#include <cmath>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QToolTip>

#include "controls/appearance_manager.h"
#include "controls/device_pixels.h"
#include "document/paper.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace Appearance;

namespace {

// A part and its rectangle, with the right and bottom edges excluded as inside tests them.
struct SPartRect {
    TGrabberControlPart part;
    TRectL r;
};
// Tested in this order.
const SPartRect kButtons[] = {
    {gcButton000, {118, 59, 129, 70}},   {gcButton090, {59, 118, 70, 129}}, {gcButton180, {0, 59, 11, 70}},
    {gcButton270, {59, 0, 70, 11}},      {gcButtonZoomOut, {0, 133, 11, 144}},
    {gcButtonZoomIn, {118, 133, 129, 144}},
};
const TRectL kSlider{14, 133, 115, 144};
const TRectL kRing{14, 14, 115, 115};

bool inside(const TRectL& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The arrow picture index handed to GetArrowImage; -1 for parts without an arrow, which DrawPart
// then leaves undrawn.
int arrowKind(TGrabberControlPart p)
{
    switch (p) {
    case gcButton000: return 7;
    case gcButton090: return 8;
    case gcButton180: return 9;
    case gcButton270: return 10;
    case gcButtonZoomIn: return 11;
    case gcButtonZoomOut: return 12;
    default: return -1;
    }
}

double stepValue(const TFraction& f) { return double(f.Numerator) / f.Denominator; }

}  // namespace

// Scans in table order for the first value above f; if none is above, it returns the last entry.
double TGrabberControl::NextZoomStep(double f)
{
    for (const TFraction& s : TPaper::tblZoomStep)
        if (stepValue(s) > f) return stepValue(s);
    return stepValue(TPaper::tblZoomStep[TPaper::kZoomStepCount - 1]);
}

// Scans from the end for the first value below f; if none is below, it returns entry 0.
double TGrabberControl::PrevZoomStep(double f)
{
    for (int32_t i = TPaper::kZoomStepCount - 1; i >= 0; --i)
        if (stepValue(TPaper::tblZoomStep[i]) < f) return stepValue(TPaper::tblZoomStep[i]);
    return stepValue(TPaper::tblZoomStep[0]);
}

namespace {

double stepAbove(double f) { return TGrabberControl::NextZoomStep(f); }
double stepBelow(double f) { return TGrabberControl::PrevZoomStep(f); }

QImage imageOf(const TMemoryGraphic& g)
{
    // The QImage uses the graphic's buffer at 4 bytes a pixel and does not own it, so the result
    // must not outlive that buffer.
    return QImage(reinterpret_cast<const uchar*>(g.FImage), g.FWidth, g.FHeight, g.FWidth * 4, QImage::Format_ARGB32);
}

}  // namespace

namespace {
// The rotation ring: 37 to 50 pixels from (64, 64).
bool onRing(int32_t X, int32_t Y)
{
    // r is 50 by integer division, so the test is 1369 <= d2 <= 2500: (104, 64) gives 1600 and is
    // on the ring, while (94, 64) gives 900 and is not.
    const int32_t r = (115 - 14) / 2;
    const int32_t dx = X - 64, dy = Y - 64, d2 = dx * dx + dy * dy;
    return (r - 13) * (r - 13) <= d2 && d2 <= r * r;
}
}  // namespace

TGrabberControl::TGrabberControl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    // Moves arrive without a pressed button, so hovering can light parts and change the hint.
    setMouseTracking(true);
    FImage.FColor = clTransparent32;
    setGeometry(0, 0, kWidth, kHeight);
    // The mouse is taken over the parts only.
    QRegion m(kSlider.left, kSlider.top, kSlider.right - kSlider.left, kSlider.bottom - kSlider.top);
    // The ring pixel by pixel as the hit test sees it, so that a press the
    // ring does not take reaches the canvas below.
    for (int32_t y = kRing.top - 1; y <= kRing.bottom; ++y)
        for (int32_t x = kRing.left - 1, start = -1; x <= kRing.right + 1; ++x) {
            const bool in = onRing(x, y);
            if (in && start < 0) start = x;
            if (!in && start >= 0) {
                m += QRegion(start, y, x - start, 1);
                start = -1;
            }
        }
    for (const SPartRect& b : kButtons) m += QRegion(b.r.left, b.r.top, b.r.right - b.r.left, b.r.bottom - b.r.top);
    // Presses outside the mask go to the widget below.
    setMask(m);
    DrawImages();
}

void TGrabberControl::SetScale(float v)
{
    // No range check here; an equal value fires no OnChange.
    if (v == FScale) return;
    FScale = v;
    if (OnChange) OnChange(this);
    update();
}

void TGrabberControl::SetRotation(float v)
{
    while (v >= 180.0f) v -= 360.0f;
    while (v < -180.0f) v += 360.0f;
    if (v == FRotation) return;
    FRotation = v;
    if (OnChange) OnChange(this);
    update();
}

TGrabberControlPart TGrabberControl::GetAreaType(int32_t X, int32_t Y) const
{
    // Buttons first, then the slider, then the ring; otherwise gcNone.
    for (const SPartRect& b : kButtons)
        if (inside(b.r, X, Y)) return b.part;
    if (inside(kSlider, X, Y)) return gcScale;
    return onRing(X, Y) ? gcRotation : gcNone;
}

void TGrabberControl::DrawPart(TGrabberControlPart part, bool hot)
{
    // The RGB of the highlight or grey text colour with alpha 0x80.
    const TColor32 look = hot ? ((clHighlight32 & 0x00FFFFFFu) | 0x80000000u) : ((clGrayText32 & 0x00FFFFFFu) | 0x80000000u);
    const TGlyphState st = hot ? gsActive : gsNone;
    // Logical layout, k device pixels to each: the rings are drawn per device pixel.
    const int k = FRatio;
    if (part == gcRotation) {
        // The ring's box grown by 2 is cleared before the circles are drawn again.
        devicePixels::fill(FImage, k, {kRing.left - 2, kRing.top - 2, kRing.right + 2, kRing.bottom + 2}, clTransparent32,
                           blendKeep, blendCopy);
        FImage.DrawCircle(TPoint{12 * k, 12 * k}, 105 * k, k, clBtnFace32 | 0xFF000000u, blendCopy, blendCopy);
        FImage.DrawCircle(TPoint{28 * k, 28 * k}, 73 * k, k, clBtnFace32 | 0xFF000000u, blendCopy, blendCopy);
        FImage.DrawCircle(TPoint{14 * k, 14 * k}, 101 * k, 13 * k, look, blendCopy, blendCopy);
    } else if (part == gcScale) {
        devicePixels::fill(FImage, k, kSlider, look, blendCopy, blendCopy);
        devicePixels::frame(FImage, k, {kSlider.left - 2, kSlider.top - 2, kSlider.right + 2, kSlider.bottom + 2}, 1,
                            clBtnFace32 | 0xFF000000u, blendCopy, blendCopy);
    } else if (const int kind = arrowKind(part); kind >= 0 && AppearanceManager) {
        for (const SPartRect& b : kButtons) {
            if (b.part != part) continue;
            const TMemoryGraphic& g = AppearanceManager->GetArrowImage(kind, st);
            devicePixels::fill(FImage, k, b.r, clTransparent32, blendKeep, blendCopy);
            devicePixels::blendPicture(FImage, k, b.r.left, b.r.top, g, blendLinear, blendCopy);
        }
    }
}

void TGrabberControl::DrawImages()
{
    FRatio = devicePixels::ratioOf(this);
    devicePixels::resize(FImage, kWidth, kHeight, FRatio);
    FImage.Clear();
    // Draws every part from gcRotation to gcButtonZoomOut unlit.
    for (int p = gcRotation; p <= gcButtonZoomOut; ++p) DrawPart(TGrabberControlPart(p), false);
}

namespace {
// The hint of the part under the pointer; the tip of another part that is
// on screen goes first.
void showPartHint(QWidget* w, const QString& hint)
{
    // An unchanged hint leaves a tip that is on screen alone.
    if (hint == w->toolTip()) return;
    QToolTip::hideText();
    w->setToolTip(hint);
}
}  // namespace

void TGrabberControl::SetActivePart(TGrabberControlPart part)
{
    if (part == FActivePart) return;
    // The old part is drawn unlit before the new one is lit, since parts are patched in place.
    if (FActivePart != gcNone) DrawPart(FActivePart, false);
    FActivePart = part;
    if (part != gcNone) DrawPart(part, true);
    showPartHint(this, PartHint(part, FIsReverse));
    update();
}

QString TGrabberControl::PartHint(TGrabberControlPart part, bool reverse)
{
    int id = -1;
    switch (part) {
    case gcRotation: id = zbStr::S_GRB_HINT_ROTATION; break;
    case gcScale: id = zbStr::S_GRB_HINT_SCALE; break;
    // With FIsReverse the 0 and 180 buttons swap hints, matching the swapped rotations they set on
    // release.
    case gcButton000: id = reverse ? zbStr::S_GRB_HINT_180 : zbStr::S_GRB_HINT_RESET; break;
    case gcButton180: id = reverse ? zbStr::S_GRB_HINT_RESET : zbStr::S_GRB_HINT_180; break;
    case gcButton090: id = zbStr::S_GRB_HINT_090; break;
    case gcButton270: id = zbStr::S_GRB_HINT_270; break;
    case gcButtonZoomIn: id = zbStr::S_GRB_HINT_ZOOM_IN; break;
    case gcButtonZoomOut: id = zbStr::S_GRB_HINT_ZOOM_OUT; break;
    default: break;
    }
    return id < 0 ? QString() : QString::fromUtf8(zbRes::loadStr(id));
}

void TGrabberControl::PaintTo(QPainter& dc, int32_t X, int32_t Y)
{
    // On a screen of another density (moved there): drawn anew for it.
    if (devicePixels::ratioOf(this) != FRatio) DrawImages();
    QImage img = imageOf(FImage);
    img.setDevicePixelRatio(FRatio);
    dc.drawImage(X, Y, img);
    if (!AppearanceManager) return;
    const TMemoryGraphic& knob = AppearanceManager->GetPosImage(0);
    const QImage k = imageOf(knob);
    // R = 50.5 - 5.5 = 45. At rotation 0 the knob goes to (X + 104, Y + 59), or to (X + 14, Y +
    // 59) when reversed; at 90 it goes to (X + 59, Y + 104).
    const double rad = double(FRotation) * M_PI / 180.0, R = 101.0 / 2 - 5.5;
    int32_t dx = int32_t(std::trunc(std::cos(rad) * R)), dy = int32_t(std::trunc(std::sin(rad) * R));
    if (FIsReverse) dx = -dx;
    dc.drawImage(X + 14 + 45 + dx, Y + 14 + 45 + dy, k);
    // The inverse of DragTo's slider mapping: scale 1/16 gives t = 0, scale 1 gives 15 / 30 = 0.5
    // (knob at X + 59), and scale 16 gives 255 / 255 = 1.
    const double t = (16.0 * FScale - 1.0) / (15.0 * FScale + 15.0);
    dc.drawImage(X + 14 + int32_t(std::trunc(90.0 * t + 0.5)), Y + 133, k);
}

void TGrabberControl::DragTo(int32_t X, int32_t Y, bool shift)
{
    // Snapping is on when exactly one of Shift and FForceDispParam holds.
    const bool snap = shift != FForceDispParam;
    if (FDragPart == gcRotation) {
        double px = X - 14, py = Y - 14;
        if (FIsReverse) px = 101.0 - px;
        // Degrees around the ring's centre at 50.5, 50.5 in the ring box, with px mirrored when
        // reversed.
        double a = std::atan2(py - 50.5, px - 50.5) * 180.0 / M_PI;
        // Rounds to multiples of 15: 40 gives trunc(3.17) = 3, so 45.
        if (snap) a = 15.0 * std::trunc(a / 15.0 + 0.5);
        SetRotation(float(a));
    } else if (FDragPart == gcScale) {
        // The slider's track runs from X = 20 to X = 110. t = 0, 0.5 and 1 give s = 0, 7.5 and 15,
        // so the scale is 1/16, 1 and 16.
        double t = (X - 14 - 6) / 90.0;
        t = t <= 0 ? 0 : (t >= 1 ? 1 : t);
        const double s = 15.0 * t;
        double scale = (s + 1.0) / (16.0 - s);
        if (snap) {
            // u is the step above a value just under scale, so a scale already on a step keeps it;
            // l is the same from above. The nearer of the two wins, and a tie goes to u.
            const double u = stepAbove((std::floor(scale * 10000.0) - 1.0) / 10000.0);
            const double l = stepBelow((std::ceil(scale * 10000.0) + 1.0) / 10000.0);
            scale = 2.0 * scale >= u + l ? u : l;
        }
        SetScale(float(scale));
    }
}

void TGrabberControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    FDragPart = GetAreaType(p.x(), p.y());
    if (FDragPart == gcRotation || FDragPart == gcScale) {
        if (OnGrabberEnter) OnGrabberEnter(this);
        // Applied at once, so a single click on the ring or slider sets the value.
        DragTo(p.x(), p.y(), event->modifiers() & Qt::ShiftModifier);
    }
}

void TGrabberControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (FDragPart == gcRotation || FDragPart == gcScale) {
        DragTo(p.x(), p.y(), event->modifiers() & Qt::ShiftModifier);
        // The pressed part stays hot; the hint names the part under the pointer.
        showPartHint(this, PartHint(GetAreaType(p.x(), p.y()), FIsReverse));
    } else SetActivePart(GetAreaType(p.x(), p.y()));
}

void TGrabberControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    switch (FDragPart) {
    case gcRotation:
    case gcScale:
        if (OnGrabberExit) OnGrabberExit(this);
        break;
    case gcButton000: SetRotation(FIsReverse ? -180.0f : 0.0f); break;
    case gcButton180: SetRotation(FIsReverse ? 0.0f : -180.0f); break;
    case gcButton090: SetRotation(90.0f); break;
    case gcButton270: SetRotation(-90.0f); break;
    // Starts just above FScale, so a scale sitting on a step moves to the next one: 1 becomes
    // 1.0001 before the lookup.
    case gcButtonZoomIn: SetScale(float(stepAbove((std::ceil(FScale * 10000.0) + 1.0) / 10000.0))); break;
    case gcButtonZoomOut: SetScale(float(stepBelow((std::floor(FScale * 10000.0) - 1.0) / 10000.0))); break;
    default: break;
    }
    FDragPart = gcNone;
    const QPoint p = event->position().toPoint();
    // The drag is over, so the part under the pointer takes the light back.
    SetActivePart(GetAreaType(p.x(), p.y()));
}

void TGrabberControl::leaveEvent(QEvent*)
{
    // During a drag the pressed part stays lit after the pointer leaves.
    if (FDragPart == gcNone) SetActivePart(gcNone);
}
