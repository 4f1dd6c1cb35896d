/*
 * Edits one pressure exponent. SetGamma stores the value, fires OnChange and rebuilds the cached
 * image FImage. paintEvent copies that image and prints the value over it, rebuilding it first
 * when the widget's size or device ratio no longer matches. A left press starts a drag, and each
 * move turns pointer travel into a gamma step through dragGamma. ReadOnly stops press, release and
 * double-click handling and switches the standard events through setNoStdEvents.
 */
#include "controls/pressure_curve.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "controls/device_pixels.h"
#include "controls/hover.h"
#include "controls/item_pickers.h"
#include "controls/system_colors.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace Appearance;

namespace {

QColor qc(TColor32 c, int alpha = 255) { return ModCtrls::colorOf(c, alpha); }

}  // namespace

TPressureGamma::TPressureGamma(QWidget* parent) : QWidget(parent)
{
    setToolTip(QString::fromUtf8(zbRes::loadStr(zbStr::S_TPO_PRESSURE_GAMMA_HINT)));
    resize(64, 48);
}

// A w of 0 or less returns h, which leaves the column empty. Example: x = 50, w = 100, h = 100,
// gamma = 2 gives t = 0.5 and 0.5^2 * 100 = 25, so trunc(75.5) = 75, and rows 75 to 99 are filled.
int TPressureGamma::curveTop(int x, int w, int h, float gamma)
{
    if (w <= 0) return h;
    const double t = double(x) / double(w);
    return int(std::trunc(double(h) - std::pow(t, double(gamma)) * double(h) + 0.5));
}

float TPressureGamma::dragGamma(float gamma, int d, bool shift)
{
    const int g = int(std::trunc(double(gamma) * 100.0 + 0.5));
    if (g > 100 || (g == 100 && d >= 1)) d *= 5;
    int n = g + d;
    if ((g < 100 && n > 100) || (g > 100 && n < 100)) return 1.0f;
    if (shift) n = 5 * (g / 5 + d);
    n = std::clamp(n, 5, 600);
    return float(n) / 100.0f;
}

void TPressureGamma::SetGamma(float AValue)
{
    // The negated test also turns NaN into 0.
    if (!(AValue >= 0)) AValue = 0;
    // An unchanged value fires no OnChange and causes no redraw.
    if (AValue == FGamma) return;
    FGamma = AValue;
    DoChange();
    DrawImages();
}

void TPressureGamma::SetReadOnly(bool AValue)
{
    if (AValue == FReadOnly) return;
    FReadOnly = AValue;
    ModCtrls::setNoStdEvents(this, AValue);
}

void TPressureGamma::DoChange()
{
    if (OnChange) OnChange(this);
}

void TPressureGamma::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    DrawImages();
}

void TPressureGamma::DrawImages()
{
    // Device pixels, drawn in logical positions through the image's ratio.
    const int w = std::max(1, width()), h = std::max(1, height()), k = devicePixels::ratioOf(this);
    // Logical size w by h at k device pixels each, so the frame and text keep their place on dense
    // screens.
    FImage = QImage(w * k, h * k, QImage::Format_ARGB32);
    FImage.setDevicePixelRatio(k);
    FImage.fill(qc(clBtnFace32));
    QPainter p(&FImage);
    devicePixels::outline(p, QRect(0, 0, w, h), qc(clGrayText32));
    devicePixels::outline(p, QRect(1, 1, w - 2, h - 2), qc(clWindow32));
    const QRect B(2, 2, w - 4, h - 4);
    if (B.width() > 0 && B.height() > 0) {
        // The curve at four times the resolution, scaled down for a smooth edge.
        const int W4 = B.width() * 4 * k, H4 = B.height() * 4 * k;
        QImage work(W4, H4, QImage::Format_ARGB32);
        work.fill(qc(clBtnFace32));
        QPainter wp(&work);
        wp.setPen(qc(clHighlight32, 128));
        for (int x = 0; x < W4; ++x) {
            // At x = 0 and any positive gamma the top is H4, so the test below skips that column.
            const int y = curveTop(x, W4, H4, FGamma);
            if (y < H4) wp.drawLine(x, y, x, H4 - 1);
        }
        wp.end();
        p.drawImage(B, work.scaled(B.size() * k, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // The dotted cross through the middle, a dot a logical pixel.
        const QColor dot = qc(clWindowText32, 51);
        // Dots every second pixel from each end toward the middle: a width of 60 gives i = 0..14,
        // which is offsets 0..28 from the left and 59..31 from the right.
        const int mx = B.x() + (B.width() - 1) / 2, my = B.y() + (B.height() - 1) / 2;
        for (int i = 0; i <= (B.width() - 1) / 4; ++i) {
            p.fillRect(B.x() + 2 * i, my, 1, 1, dot);
            p.fillRect(B.x() + B.width() - 2 * i - 1, my, 1, 1, dot);
        }
        for (int i = 0; i <= (B.height() - 1) / 4; ++i) {
            p.fillRect(mx, B.y() + 2 * i, 1, 1, dot);
            p.fillRect(mx, B.y() + B.height() - 2 * i - 1, 1, 1, dot);
        }
    }
    p.end();
    update();
}

void TPressureGamma::paintEvent(QPaintEvent*)
{
    // Covers a resize that came without a resizeEvent and a move to a screen of another density.
    if (FImage.deviceIndependentSize() != QSizeF(size()) || int(FImage.devicePixelRatio()) != devicePixels::ratioOf(this))
        DrawImages();
    QPainter p(this);
    p.drawImage(0, 0, FImage);
    p.setPen(qc(clWindowFrame32));
    p.drawText(rect().adjusted(2, 2, -2, -2), Qt::AlignBottom | Qt::AlignRight | Qt::TextSingleLine,
               QString::asprintf("%0.2f", double(FGamma)));
}

void TPressureGamma::mousePressEvent(QMouseEvent* e)
{
    if (FReadOnly || !isEnabled() || e->button() != Qt::LeftButton) return;
    // Seeds the delta of the first move.
    FLastPos = e->position().toPoint();
    FDragging = true;
}

void TPressureGamma::mouseMoveEvent(QMouseEvent* e)
{
    if (!FDragging) return;
    const QPoint pos = e->position().toPoint();
    // Right and down both count as positive, so 3 right and 1 up give d = 2.
    const int d = (pos.x() - FLastPos.x()) + (pos.y() - FLastPos.y());
    FLastPos = pos;
    // A move with no net change still applies: with Shift it snaps to 0.05.
    SetGamma(dragGamma(FGamma, d, e->modifiers() & Qt::ShiftModifier));
}

void TPressureGamma::mouseReleaseEvent(QMouseEvent* e)
{
    if (!FReadOnly && e->button() == Qt::LeftButton) FDragging = false;
}

void TPressureGamma::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The reset goes through SetGamma and so fires OnChange unless gamma is already 1.
    if (!FReadOnly && e->button() == Qt::LeftButton) SetGamma(1.0f);
}
