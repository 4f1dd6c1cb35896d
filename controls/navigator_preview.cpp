/*
 * Keeps the navigator's geometry and picture. UpdatePreviewRect fits a box of the document's
 * aspect into the widget, or into the forced size, giving FRate (preview pixels per document
 * pixel). UpdateBorder maps the four corners of the shown area through the centre, the rotation
 * and FBorderRate into that box. UpdatePreview composes the owner's picture FPreview, the view
 * frame and the sunken edge into FImage, which paintEvent only copies. Setters return early on
 * unchanged values. A preview rectangle that moves replaces FPreview with a blank image and calls
 * OnResize, so the owner can render again.
 */
#include "controls/navigator_preview.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "controls/device_pixels.h"
#include "controls/dock_view.h"
#include "controls/hover.h"
#include "controls/system_colors.h"

namespace {

QColor qc(TColor32 c) { return QColor::fromRgba(c); }

}  // namespace

TPreviewControl::TPreviewControl(QWidget* parent) : QWidget(parent)
{
    FBorderColor = qc(Appearance::clHighlight32);
    setMouseTracking(true);
}

void TPreviewControl::SetWindow(QObject* AWindow)
{
    // Setting the same window does nothing; a different one calls OnResize, so the owner renders
    // the new document.
    if (AWindow == FWindow) return;
    FWindow = AWindow;
    if (OnResize) OnResize();
}

void TPreviewControl::previewRectChanged()
{
    // The image is at least 1 x 1, so it is never null even when the inner size is 0 or less; it
    // shows the button face until the owner draws.
    FPreview = QImage(std::max(GetInnerWidth(), 1), std::max(GetInnerHeight(), 1), QImage::Format_ARGB32_Premultiplied);
    FPreview.fill(qc(Appearance::clBtnFace32));
    if (OnResize) OnResize();
}

void TPreviewControl::SetClientSize(QSize s)
{
    if (s == FClientSize) return;
    FClientSize = s;
    // The frame corners depend on the client size, so the border is rebuilt even when the preview
    // rectangle stays put.
    if (UpdatePreviewRect()) previewRectChanged();
    UpdateBorder();
    UpdatePreview(psModifyBorder);
}

void TPreviewControl::SetDisplaySize(QSize s)
{
    if (s == FDisplaySize) return;
    FDisplaySize = s;
    if (UpdatePreviewRect()) previewRectChanged();
}

void TPreviewControl::SetForceSize(QSize s)
{
    // Sizes below 5 in either direction are ignored.
    if (s.width() < 5 || s.height() < 5 || s == FForceSize) return;
    FForceSize = s;
    if (UpdatePreviewRect()) previewRectChanged();
}

void TPreviewControl::SetUseForce(bool on)
{
    if (on == FUseForce) return;
    FUseForce = on;
    if (UpdatePreviewRect()) previewRectChanged();
}

void TPreviewControl::SetDisplayCenter(QPoint p)
{
    if (p == FDisplayCenter) return;
    FDisplayCenter = p;
    UpdateBorder();
    UpdatePreview(psModifyBorder);
    if (OnDisplayCenterChange) OnDisplayCenterChange(p.x(), p.y());
}

void TPreviewControl::SetDisplayScale(float v)
{
    // Zero, negative and NaN scales are rejected (the negated test catches NaN), because the value
    // divides FRate.
    if (v == FDisplayScale || !(v > 0.0f)) return;
    FDisplayScale = v;
    // The frame shrinks as the view zooms in. For example, FRate 0.25 at scale 2 gives 0.125
    // preview pixels per client pixel.
    FBorderRate = FRate / v;
    UpdateBorder();
    UpdatePreview(psModifyBorder);
}

void TPreviewControl::SetDisplayRotation(float v)
{
    if (v == FDisplayRotation) return;
    FDisplayRotation = v;
    // Cosine and sine are cached for UpdateBorder.
    FDisplayCos = std::cos(v);
    FDisplaySin = std::sin(v);
    UpdateBorder();
    UpdatePreview(psModifyBorder);
    if (OnDisplayRotationChange) OnDisplayRotationChange(v);
}

bool TPreviewControl::UpdatePreviewRect()
{
    const int dw = FDisplaySize.width(), dh = FDisplaySize.height();
    // With no document size there is nothing to fit, and the rectangle is kept.
    if (dw < 1 || dh < 1) return false;
    const int W = width(), H = height();
    int fw = FForceSize.width(), fh = FForceSize.height();
    // The forced size takes the document's shape, with the longer side keeping the forced length.
    // For example, forced 32 x 32 and a document of 400 x 200 give fh = trunc(32*200/400 + 0.5) =
    // 16 and fw = 32.
    if (dw >= dh) fh = int(std::trunc(double(fh) * dh / dw + 0.5));
    else fw = int(std::trunc(double(fw) * dw / dh + 0.5));
    int bw = W, bh = H;
    // The forced box, plus 2 pixels of frame on each side, is used only if it fits in the widget;
    // otherwise the whole widget is used.
    if (FUseForce && fw + 4 <= W && fh + 4 <= H) {
        bw = fw + 4;
        bh = fh + 4;
    }
    // Any side below 6 becomes 5, which leaves one inner pixel.
    if (bw < 6) bw = 5;
    if (bh < 6) bh = 5;
    // The smaller of the two ratios fits the document inside the box, and the other side is then
    // shrunk to match it.
    const double sx = double(bw - 4) / dw, sy = double(bh - 4) / dh;
    // The side follows from the exact ratio, not from the rounded rate.
    if (sx >= sy) {
        FRate = float(sy);
        bw = std::max(int(std::trunc(double(dw) * (bh - 4) / dh)) + 4, 5);
    } else {
        // For example, a 104 x 84 widget and a 400 x 200 document give sx = 0.25 and sy = 0.4. So
        // FRate = 0.25, bh = trunc(200*100/400) + 4 = 54, and the rectangle is (0, 15, 104, 54).
        FRate = float(sx);
        bh = std::max(int(std::trunc(double(dh) * (bw - 4) / dw)) + 4, 5);
    }
    FBorderRate = FRate / FDisplayScale;
    const QRect r((W - bw) / 2, (H - bh) / 2, bw, bh);
    // The result is true only when the rectangle changed; callers then rebuild FPreview.
    if (r == FPreviewRect) return false;
    FPreviewRect = r;
    UpdateBorder();
    return true;
}

void TPreviewControl::UpdateBorder()
{
    const QRect in = GetInnerRect();
    // The origin is the display centre, in document pixels scaled by FRate, from the inner
    // rectangle's top-left.
    const QPointF o(in.left() + FDisplayCenter.x() * double(FRate), in.top() + FDisplayCenter.y() * double(FRate));
    // Half extents are measured between outer pixel centres; for example, a client 101 wide gives
    // ±50.
    const double hw = (FClientSize.width() - 1) / 2.0, hh = (FClientSize.height() - 1) / 2.0;
    const QPointF corners[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int k = 0; k < 4; ++k) {
        const double x = corners[k].x(), y = corners[k].y();
        // Each corner is rotated, scaled by FBorderRate and moved to the origin. Unrotated, the
        // corners run top-left, top-right, bottom-right, bottom-left.
        FBorder[size_t(k)] = QPointF(x * FDisplayCos - y * FDisplaySin, x * FDisplaySin + y * FDisplayCos) * FBorderRate + o;
    }
}

void TPreviewControl::UpdatePreview(unsigned AState)
{
    // psModifyImage asks the owner to draw the picture again; psModifyBorder alone reuses the
    // FPreview already held.
    FState = AState;
    // Device pixels: the frame and the rotated border are drawn at the
    // screen's resolution, in logical positions through the image's ratio.
    const int k = devicePixels::ratioOf(this);
    const QSize device(std::max(width(), 1) * k, std::max(height(), 1) * k);
    // FImage is reallocated only when the widget size or the device ratio changes its pixel size.
    if (FImage.size() != device || FImage.isNull()) {
        FImage = QImage(device, QImage::Format_ARGB32_Premultiplied);
        FImage.setDevicePixelRatio(k);
    }
    const QRect whole(0, 0, std::max(width(), 1), std::max(height(), 1));
    const QColor face = qc(Appearance::clBtnFace32);
    // Without a window the control shows plain face and the pending state is dropped.
    if (!FWindow) {
        FImage.fill(face);
        FState = 0;
        update();
        return;
    }
    // The owner is asked only for image updates and only when the inner area is positive. FPreview
    // is first resized to the inner rectangle if needed.
    if ((FState & psModifyImage) && OnDrawImage && GetInnerWidth() > 0 && GetInnerHeight() > 0) {
        if (FPreview.size() != GetInnerRect().size()) {
            FPreview = QImage(GetInnerWidth(), GetInnerHeight(), QImage::Format_ARGB32_Premultiplied);
            FPreview.fill(face);
        }
        OnDrawImage(FPreview, GetInnerWidth(), GetInnerHeight());
    }
    QPainter g(&FImage);
    g.fillRect(whole, face);
    if (!FPreview.isNull()) g.drawImage(GetInnerRect().topLeft(), FPreview);
    {
        // The picture is kept apart, so the frame is drawn on every rebuild;
        // without rotation it stays sharp.
        g.setRenderHint(QPainter::Antialiasing, FDisplayRotation != 0.0f);
        g.setPen(QPen(FBorderColor, 1.0));
        g.setBrush(Qt::NoBrush);
        g.drawPolygon(FBorder.data(), 4);
        g.setRenderHint(QPainter::Antialiasing, true);
        g.setPen(Qt::NoPen);
        g.setBrush(FBorderColor);
        // The dot sits halfway between corners 0 and 1, the view's top edge, so it shows which way
        // is up after turning.
        g.drawEllipse((FBorder[0] + FBorder[1]) / 2.0, 2.0, 2.0);
    }
    // Outside the preview: button face, then the sunken frame.
    g.setRenderHint(QPainter::Antialiasing, false);
    const QRect r = FPreviewRect;
    // The frame can stretch past the preview box when the view shows more than the document. Face
    // repainted outside the box erases those parts.
    QRegion outside(whole);
    outside -= QRegion(r);
    g.setClipRegion(outside);
    g.fillRect(whole, face);
    g.setClipping(false);
    // Bands, not pen lines: exact at every ratio.
    const QColor shadow = qc(Appearance::clBtnShadow32), light = qc(Appearance::clBtnHighlight32);
    // Shadow on the top and left and highlight on the bottom and right make the sunken edge; the
    // window-frame outline sits 1 pixel inside it.
    devicePixels::hLine(g, r.left(), r.right(), r.top(), shadow);
    devicePixels::vLine(g, r.left(), r.top(), r.bottom(), shadow);
    devicePixels::hLine(g, r.left(), r.right(), r.bottom(), light);
    devicePixels::vLine(g, r.right(), r.top(), r.bottom(), light);
    devicePixels::outline(g, r.adjusted(1, 1, -1, -1), qc(Appearance::clWindowFrame32));
    // State is cleared after composing; the repaint only copies FImage.
    FState = 0;
    update();
}

void TPreviewControl::paintEvent(QPaintEvent*)
{
    if (!FWindow || FImage.isNull()) return;
    // Moved to a screen of another density: drawn anew for it.
    if (int(FImage.devicePixelRatio()) != devicePixels::ratioOf(this)) UpdatePreview(psModifyImage | psModifyBorder);
    QPainter(this).drawImage(0, 0, FImage);
}

void TPreviewControl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The widget is ignored while either side is below 5.
    if (width() < 5 || height() < 5) return;
    if (UpdatePreviewRect()) previewRectChanged();
    UpdatePreview(psModifyImage | psModifyBorder);
}

QPoint TPreviewControl::PointToCenter(QPoint p) const
{
    const QRect in = GetInnerRect();
    double px = p.x() - in.left(), py = p.y() - in.top();
    // Reverse movement mirrors the point across the inner rectangle on both axes.
    if (FReverseMove) {
        px = in.width() - px;
        py = in.height() - py;
    }
    // The allowed overshoot is half the gap between the frame's diagonal span and the inner size.
    // For example, inner width 100 and a span of 140 give hx = 20, so px is clamped to -20..120.
    const double hx = std::abs(std::abs(FBorder[2].x() - FBorder[0].x()) - in.width()) / 2.0;
    const double hy = std::abs(std::abs(FBorder[2].y() - FBorder[0].y()) - in.height()) / 2.0;
    px = std::clamp(px, -hx, in.width() + hx);
    py = std::clamp(py, -hy, in.height() + hy);
    // A zero or NaN rate keeps the current centre instead of dividing by it.
    if (!(FRate > 0.0f)) return FDisplayCenter;
    // The result is truncated toward zero to whole document pixels.
    return QPoint(int(std::trunc(px / FRate)), int(std::trunc(py / FRate)));
}

float TPreviewControl::PointToAngle(QPoint p) const
{
    const QRect r = FPreviewRect;
    const int cx = (r.left() + r.left() + r.width()) / 2, cy = (r.top() + r.top() + r.height()) / 2;
    // x comes first in atan2, so the angle is measured from the downward vertical; FCounterRotate
    // negates it.
    const float a = float(std::atan2(double(p.x() - cx), double(p.y() - cy)));
    return FCounterRotate ? -a : a;
}

bool TPreviewControl::takesMouse(QPoint p) const
{
    return isEnabled() && ModCtrls::controlAcceptsMouse(this) && GetInnerRect().contains(p);
}

void TPreviewControl::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // A press is ignored during a drag, when the control is disabled, or outside the inner
    // rectangle.
    if (FDragMove || FDragRotate || !takesMouse(p)) return;
    FLastPosition = p;
    FDraged = false;
    const bool alt = e->modifiers() & Qt::AltModifier;
    if (e->button() == Qt::LeftButton && !alt) {
        FDragMove = true;
        // A plain left press moves the centre to the pointer at once.
        SetDisplayCenter(PointToCenter(p));
    } else if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        FDragRotate = true;
        // The button is remembered, so only its release ends the rotation.
        FRotateButton = e->button();
        // During the drag the rotation set is the difference between this press angle and the
        // current one.
        FLastRotation = PointToAngle(p);
    }
}

void TPreviewControl::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (FDragMove) {
        SetDisplayCenter(PointToCenter(p));
    } else if (FDragRotate) {
        // Turning starts only once the pointer has moved past the drag threshold on either axis;
        // smaller moves still count as a click.
        const int t = dockView::dragThreshold();
        if (!FDraged && (std::abs(p.x() - FLastPosition.x()) > t || std::abs(p.y() - FLastPosition.y()) > t))
            FDraged = true;
        if (FDraged) SetDisplayRotation(FLastRotation - PointToAngle(p));
    }
}

void TPreviewControl::mouseReleaseEvent(QMouseEvent* e)
{
    // A move drag ends only on a left-button release.
    if (FDragMove && e->button() == Qt::LeftButton) FDragMove = false;
    if (FDragRotate && e->button() == FRotateButton) {
        FDragRotate = false;
        // A rotate click that never passed the threshold puts the rotation back to 0.
        if (!FDraged) SetDisplayRotation(0.0f);
        FDraged = false;
    }
}
