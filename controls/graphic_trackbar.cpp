/*
 * Implements a slider that stores a 0..1 position and draws it into a device-pixel image: a framed
 * track with a thumb picture, or a circle with a needle for the two dial orientations.
 * updateLayout computes the logical inner rectangle and resizes the image on resize or a
 * device-ratio change. It then calls redraw. Presses and drags map the pointer through PositionAt,
 * store the result directly and call DoChange, which raises OnChange. SetPosition and GetPosition
 * pass the value through the owner's filters.
 */
#include "controls/graphic_trackbar.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/appearance_manager.h"
#include "controls/device_pixels.h"
#include "controls/hover.h"
#include "controls/system_colors.h"

using namespace Appearance;

TGraphicTrackbar::TGraphicTrackbar(QWidget* parent) : QWidget(parent), FImage(clBtnFace32)
{
    // Gives the image a size before the first layout, so it is already prepared.
    FImage.SetSize(4, 4);
    // Without mouse tracking, Qt delivers move events only while a button is held, so moves here
    // are drags.
    setMouseTracking(false);
    resize(100, 16);
    updateLayout();
}

void TGraphicTrackbar::DoChange()
{
    if (OnChange) OnChange(this);
}

void TGraphicTrackbar::SetOrientation(TGraphicTrackbarOrientation value)
{
    if (value == FOrientation) return;
    FOrientation = value;
    updateLayout();
}

void TGraphicTrackbar::SetCenterLine(bool value)
{
    if (value == FCenterLine) return;
    FCenterLine = value;
    redraw();
}

void TGraphicTrackbar::SetPosition(float value)
{
    // Values below 0 become 0 and values of 1 or more become 1, before the in filter may change
    // them further.
    float v = value < 0 ? 0.0f : (value >= 1 ? 1.0f : value);
    if (OnInFilter) OnInFilter(this, v);
    // The comparison uses the filtered value, so a filter that maps to the current position
    // suppresses the redraw and OnChange.
    if (v == FPosition) return;
    FPosition = v;
    redraw();
    DoChange();
}

float TGraphicTrackbar::GetPosition() const
{
    float v = FPosition;
    // The const_cast exists only because the filter signature takes a non-const sender; the stored
    // position is not changed.
    if (OnOutFilter) OnOutFilter(const_cast<TGraphicTrackbar*>(this), v);
    return v;
}

void TGraphicTrackbar::updateLayout()
{
    const int W = width(), H = height();
    switch (FOrientation) {
    case gtHorizontal:
        // Horizontal: an 8-pixel-high track along the top with 3-pixel side margins, e.g. width
        // 100 gives {3,0,97,8}.
        FInnerRect = {3, 0, 3 + (W - 6), 8};
        break;
    case gtVertical:
        // Vertical: an 8-pixel-wide track centred across the width with 2-pixel end margins.
        FInnerRect = {(W - 8) / 2, 2, (W - 8) / 2 + 8, 2 + (H - 4)};
        break;
    default: {
        // Dials: a square of the shorter side minus 2, inset by 1.
        const int s = std::min(W, H) - 2;
        FInnerRect = {1, 1, 1 + s, 1 + s};
        break;
    }
    }
    FRatio = devicePixels::ratioOf(this);
    devicePixels::resize(FImage, std::max(W, 4), std::max(H, 4), FRatio);
    redraw();
}

float TGraphicTrackbar::PositionAt(int X, int Y) const
{
    const int W = width(), H = height();
    float p;
    switch (FOrientation) {
    case gtHorizontal: {
        // Example at width 100 and X=48: w=91, x=45, so p is about 0.495; points at or left of X=4
        // give 0, points at or past X=94 give 1.
        const int w = W - 9, x = X - 3;
        p = (w < 1 || x < 1) ? 0.0f : (w > x ? float(x) / float(w) : 1.0f);
        break;
    }
    case gtVertical: {
        const int h = H - 7, y = Y - 3;
        // The vertical scale is inverted so the top reads 1; points at or above Y=3 give 1, the
        // bottom gives 0.
        p = (h < 1 || y < 1) ? 1.0f : (h <= y ? 0.0f : float(h - y) / float(h));
        break;
    }
    default: {
        const float dx = float(X) - float(W) / 2, dy = float(Y) - float(H) / 2;
        // Both start at the left; the clockwise dial reads 0.25 below the
        // centre, the counter-clockwise one above it. So the view-angle dial
        // (counter-clockwise, -180..180) points where the view grabber's knob
        // does, -90 straight up.
        const float a = FOrientation == gtClockWise ? std::atan2(-dy, dx) : std::atan2(dy, dx);
        // atan2 spans -pi..pi, so this gives -1..0 before wrapping into 0..1; a point straight
        // left of centre yields pi and reads 0.
        p = a / (2 * std::numbers::pi_v<float>) - 0.5f;
        while (p < 0) p += 1;
        while (p > 1) p -= 1;
        break;
    }
    }
    return std::clamp(p, 0.0f, 1.0f);
}

void TGraphicTrackbar::redraw()
{
    if (!FImage.GetPrepared()) return;
    FImage.Clear();
    // The image holds k device pixels to a logical one; the layout is logical.
    const int k = FRatio, W = FImage.FWidth / k, H = FImage.FHeight / k;
    const TRectL& r = FInnerRect;
    if (FOrientation == gtHorizontal || FOrientation == gtVertical) {
        devicePixels::frame(FImage, k, r, 1, clBtnShadow32, clBtnHighlight32, blendCopy, blendKeep);
        const TRectL in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        devicePixels::frame(FImage, k, in, 1, clWindowFrame32, blendCopy, blendKeep);
        TMemoryGraphic* thumb = nullptr;
        if (FOrientation == gtHorizontal) {
            if (FCenterLine) {
                const int x = r.left + (r.right - r.left) / 2;
                devicePixels::fill(FImage, k, {x, r.top, x + 1, r.bottom}, clWindowFrame32, blendCopy, blendKeep);
            }
            if (AppearanceManager) {
                thumb = &AppearanceManager->GetPosImage(1);
                // The thumb is placed proportionally across the width left after the thumb,
                // rounded half up, at y=2 inside the track.
                const int x = int(std::trunc(float(W - thumb->FWidth) * FPosition + 0.5f));
                devicePixels::blendPicture(FImage, k, x, 2, *thumb, blendLinear, blendKeep);
            }
        } else {
            if (FCenterLine) {
                const int y = r.top + (r.bottom - r.top) / 2;
                devicePixels::fill(FImage, k, {r.left, y, r.right, y + 1}, clWindowFrame32, blendCopy, blendKeep);
            }
            if (AppearanceManager) {
                thumb = &AppearanceManager->GetPosImage(7);
                // Position 1 puts the thumb at the top. Example: H=100, thumb height 10, position
                // 0.25 gives trunc(0.75*90+0.5)=68.
                const int y = int(std::trunc((1 - FPosition) * float(H - thumb->FHeight) + 0.5f));
                devicePixels::blendPicture(FImage, k, (W - 10) / 2, y, *thumb, blendLinear, blendKeep);
            }
        }
    } else {
        const int d = std::min(r.right - r.left, r.bottom - r.top);
        FImage.DrawCircle({r.left * k, r.top * k}, d * k, k, clWindowFrame32, blendLinear, blendKeep);
        // The needle is a hairline of one device pixel.
        const float cx = float(W) / 2, cy = float(H) / 2, rad = std::min(cx, cy) - 2, fk = float(k);
        const float a = 2 * std::numbers::pi_v<float> * FPosition;
        // From the left, a clockwise needle falls first, a counter-clockwise one rises.
        const float ey = FOrientation == gtClockWise ? cy + rad * std::sin(a) : cy - rad * std::sin(a);
        // The end x, cx - rad*cos(a), puts position 0 at the left, matching PositionAt, so a click
        // on the dial lands under the needle.
        FImage.DrawLine({cx * fk, cy * fk}, {(cx - rad * std::cos(a)) * fk, ey * fk}, clWindowFrame32, blendLinear,
                        blendKeep);
    }
    // A disabled control keeps its picture but is washed over with the face colour.
    if (!isEnabled()) FImage.FillRectangle({0, 0, FImage.FWidth, FImage.FHeight}, clBtnFaceTwoThirds32, blendLinear, blendKeep);
    update();
}

void TGraphicTrackbar::paintEvent(QPaintEvent*)
{
    // A change of scale factor rebuilds the layout and image before painting.
    if (devicePixels::ratioOf(this) != FRatio) updateLayout();
    QPainter p(this);
    devicePixels::paint(p, 0, 0, FImage, FRatio);
}

void TGraphicTrackbar::resizeEvent(QResizeEvent*) { updateLayout(); }

void TGraphicTrackbar::changeEvent(QEvent* event)
{
    // Redraws so the disabled wash is added or removed at once.
    if (event->type() == QEvent::EnabledChange) redraw();
    QWidget::changeEvent(event);
}

void TGraphicTrackbar::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    event->accept();
    if (event->button() != Qt::LeftButton || !ModCtrls::controlAcceptsMouse(this)) return;
    // Only the left button arms a drag, and only while the control accepts the mouse.
    FDown = true;
    if (FocusControl) FocusControl->setFocus();
    const QPoint p = event->position().toPoint();
    // Press and drag store the raw position, bypassing clamping into the in filter, and notify
    // even when the value is unchanged.
    FPosition = PositionAt(p.x(), p.y());
    redraw();
    DoChange();
}

void TGraphicTrackbar::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    // First the owner's hook, which may press the bar: a drag carried on
    // into it moves the thumb from its very first move.
    if (OnMouseMove) OnMouseMove(this, event);
    // hoverMouseMove also sends Leave to sibling widgets; a drag needs FDown, set by a press here
    // or by the owner through SetDown.
    if (ModCtrls::hoverMouseMove(this) && FDown) {
        const QPoint p = event->position().toPoint();
        FPosition = PositionAt(p.x(), p.y());
        redraw();
        DoChange();
    }
}

void TGraphicTrackbar::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    FDown = false;
    // A hold taken for a drag ends with the button: the next press goes to
    // whatever lies under the pointer.
    if (QWidget::mouseGrabber() == this) releaseMouse();
}
