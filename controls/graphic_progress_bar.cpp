/*
 * Draws a progress bar into an off-screen image held in device pixels, and shows it through
 * paintEvent. The free functions in graphicProgress turn a position, a maximum and an elapsed time
 * into the bar's text. Setters store the position, maximum and start time, then call Redraw, which
 * repaints frame, bar and text and queues a repaint. resizeImage keeps the image at the widget's
 * size times the device ratio. Clock is read on each redraw, so a replaced clock drives the time
 * texts.
 */
#include "controls/graphic_progress_bar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "controls/device_pixels.h"
#include "controls/system_colors.h"
#include "platform/qt/memory_graphic_device.h"
#include "platform/qt/ttc_painter.h"
#include "raster/ex_utils.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace Appearance;

namespace graphicProgress {

uint64_t nowMs()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Projects the remaining time from the average speed so far, e.g. position 25, max 100, elapsed
// 10000 ms: 75 * 10000 / 25 = 30000 ms.
uint64_t restTime(int32_t position, int32_t max, uint64_t elapsed)
{
    // A position of 0 would divide by zero, and a finished or overrun bar has nothing left.
    if (position < 1 || max <= position) return 0;
    // Remaining steps times elapsed milliseconds passes 2^64 only after
    // centuries; 128 bits keep the product exact on the way.
    const unsigned __int128 p = (unsigned __int128)uint64_t(int64_t(max) - position) * elapsed / uint64_t(position);
    // Saturates rather than truncating if the quotient still exceeds 64 bits.
    return p > UINT64_MAX ? UINT64_MAX : uint64_t(p);
}

// Splits milliseconds into fields, e.g. 3723004 gives h=1, then 123004 gives m=2, then 3004 gives
// s=3 and ms=4.
std::string timeText(int fmtId, uint64_t t)
{
    const uint64_t h = t / 3600000;
    t %= 3600000;
    const int m = int(t / 60000);
    t %= 60000;
    const int s = int(t / 1000), ms = int(t % 1000);
    // Hours can pass what an int holds: they go in as text.
    std::string fmt = zbRes::loadString(fmtId);
    // Only the first %d, the hours field, becomes %s; the later fields stay ints.
    if (const size_t at = fmt.find("%d"); at != std::string::npos) fmt.replace(at, 2, "%s");
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt.c_str(), std::to_string(h).c_str(), m, s, ms);
    return buf;
}

std::string progressText(TGraphicProgressBarType type, int32_t position, int32_t max, uint64_t elapsed)
{
    char buf[64];
    switch (type) {
    case gpbPosition:
        std::snprintf(buf, sizeof buf, "%d / %d", position, max);
        return buf;
    case gpbPastTime:
        return timeText(zbStr::S_GPB_PAST_FMT, elapsed);
    case gpbRestTime:
        return timeText(zbStr::S_GPB_REST_FMT, restTime(position, max, elapsed));
    case gpbPercent:
    default: {
        const float p = exUtils::fractionToFloat({position, max}) * 100.0f;
        // The per cent is clamped to 0..100 so an overrun or negative fraction still prints a sane
        // figure.
        std::snprintf(buf, sizeof buf, "%1.2f%%", p <= 0 ? 0.0 : (p >= 100 ? 100.0 : double(p)));
        return buf;
    }
    }
}

// gpbRestTime falls to the default and returns to per cent.
TGraphicProgressBarType nextTextType(TGraphicProgressBarType t)
{
    switch (t) {
    case gpbPercent: return gpbPosition;
    case gpbPosition: return gpbPastTime;
    default: return gpbPercent;
    }
}

}  // namespace graphicProgress

TGraphicProgressBar::TGraphicProgressBar(QWidget* parent) : QWidget(parent), FImage(clBtnFace32)
{
    // Set here so Redraw finds a clock; an owner may replace it, for example with a fixed value.
    Clock = graphicProgress::nowMs;
    resize(100, 16);
}

void TGraphicProgressBar::SetPositions(int32_t APosition, int32_t AMax, uint64_t ATime)
{
    // Unlike SetPosition this never skips unchanged values, so it also refreshes the time text.
    FStartTime = ATime;
    FFraction = {APosition, AMax};
    Redraw();
}

void TGraphicProgressBar::SetPosition(int32_t APosition)
{
    if (APosition == FFraction.Numerator) return;
    FFraction.Numerator = APosition;
    Redraw();
}

void TGraphicProgressBar::SetTextType(TGraphicProgressBarType AValue)
{
    if (AValue == FTextType) return;
    FTextType = AValue;
    Redraw();
}

void TGraphicProgressBar::Redraw()
{
    // The image holds device pixels: k of them to a logical pixel.
    const int k = FRatio;
    // The frame takes 2k device pixels on each side, so a smaller image leaves no interior; the
    // guard also covers an image not yet sized.
    if (!FImage.GetPrepared() || FImage.FWidth < 4 * k || FImage.FHeight < 4 * k) return;
    TRectL r{0, 0, FImage.FWidth, FImage.FHeight};
    FImage.DrawRectangle(r, k, clGrayText32, blendCopy, blendKeep);
    FImage.DrawRectangle({r.left + k, r.top + k, r.right - k, r.bottom - k}, k, clWindow32, blendCopy, blendKeep);
    r = {r.left + 2 * k, r.top + 2 * k, r.right - 2 * k, r.bottom - 2 * k};
    FImage.FillRectangle(r, clBtnFace32, blendCopy, blendKeep);

    // The bar's end in logical pixels, drawn at the device resolution.
    const float f = exUtils::fractionToFloat(FFraction);
    // Example at k=2 with a 100-pixel-wide widget: the image is 200 wide, the interior runs
    // 4..196, so innerW is 96; at f=0.5 end is 48, FBarRight is 50 (logical, counted from the
    // control's left edge), and the bar is filled up to device x 100.
    const int32_t innerW = (r.right - r.left) / k;
    const double end = std::trunc(double(f) * double(innerW) + 0.5);
    FBarRight = 2 + int32_t(std::clamp(end, 0.0, double(innerW)));
    const int32_t barEnd = FBarRight * k;
    if (barEnd > r.left)
        FImage.FillRectangle({r.left, r.top, barEnd, r.bottom}, clHighlightHalf32, blendLinear, blendKeep);

    // Elapsed time is 0 when the clock reads earlier than the start, so the unsigned subtraction
    // cannot wrap.
    const uint64_t now = Clock ? Clock() : graphicProgress::nowMs();
    FText = graphicProgress::progressText(FTextType, FFraction.Numerator, FFraction.Denominator,
                                          now >= FStartTime ? now - FStartTime : 0);
    TRectL tr = r;
    // The font is scaled by k because the text is drawn into the device-pixel image.
    memoryGraphicDevice::DrawText(FImage, QString::fromStdString(FText), tr, devicePixels::scaledFont(font(), k),
                                  clWindowText32,
                                  ttcPainter::DT_RIGHT | ttcPainter::DT_VCENTER | ttcPainter::DT_SINGLELINE |
                                      ttcPainter::DT_END_ELLIPSIS);
    update();
}

void TGraphicProgressBar::paintEvent(QPaintEvent*)
{
    // A move to a screen with another scale factor is noticed here, before the stale image is
    // painted.
    if (deviceRatio() != FRatio) resizeImage();
    QPainter p(this);
    devicePixels::paint(p, 0, 0, FImage, FRatio);
}

int TGraphicProgressBar::deviceRatio() const { return devicePixels::ratioOf(this); }

void TGraphicProgressBar::resizeImage()
{
    FRatio = deviceRatio();
    // Widths and heights below 5 are raised to 4, so the image is never smaller than Redraw's
    // minimum at ratio 1.
    const int w = width() < 5 ? 4 : width(), h = height() < 5 ? 4 : height();
    // An unchanged size returns without redrawing.
    if (w * FRatio == FImage.FWidth && h * FRatio == FImage.FHeight) return;
    FImage.SetSize(w * FRatio, h * FRatio);
    Redraw();
}

void TGraphicProgressBar::resizeEvent(QResizeEvent*) { resizeImage(); }

void TGraphicProgressBar::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    event->accept();
    // The bar itself takes no action on a press; the owner decides, e.g. by cycling the text type.
    if (OnMouseDown) OnMouseDown(this, event);
}
