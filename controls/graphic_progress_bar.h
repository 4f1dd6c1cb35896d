// The owner-drawn progress bar of the palette's playback panel: a framed
// strip whose translucent bar shows position over maximum, with a text that
// shows the per cent, the position, the elapsed or the estimated remaining
// time. Times are milliseconds of a 64-bit monotonic clock, so neither a
// long replay nor a clock past 2^32 ms wraps them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QWidget>

#include "raster/geometry.h"
#include "raster/memory_graphic.h"

enum TGraphicProgressBarType : uint8_t { gpbPercent, gpbPosition, gpbPastTime, gpbRestTime };

namespace graphicProgress {

// Milliseconds of the monotonic clock (std::chrono::steady_clock).
uint64_t nowMs();
// The remaining time (max - position) x elapsed / position without
// overflow; 0 for a position below 1, and for a position at or past max.
uint64_t restTime(int32_t position, int32_t max, uint64_t elapsed);
// "h:mm:ss.mmm" through the string-table format fmtId.
std::string timeText(int fmtId, uint64_t ms);
// The bar's text for a type (elapsed: milliseconds since the start).
std::string progressText(TGraphicProgressBarType type, int32_t position, int32_t max, uint64_t elapsed);
// The type a click on the bar gives: per cent, position, elapsed, per cent.
TGraphicProgressBarType nextTextType(TGraphicProgressBarType t);

}  // namespace graphicProgress

class TGraphicProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit TGraphicProgressBar(QWidget* parent = nullptr);

    // Start time, position and maximum; always redraws.
    void SetPositions(int32_t APosition, int32_t AMax, uint64_t ATime);
    void SetPosition(int32_t APosition);
    void SetTextType(TGraphicProgressBarType AValue);
    TGraphicProgressBarType TextType() const { return FTextType; }
    int32_t Position() const { return FFraction.Numerator; }
    int32_t Max() const { return FFraction.Denominator; }
    uint64_t StartTime() const { return FStartTime; }
    // The text the last redraw showed, and the bar's end in logical pixels.
    const std::string& Text() const { return FText; }
    int32_t BarRight() const { return FBarRight; }
    // The control's image in device pixels (Ratio() to a logical pixel).
    const TMemoryGraphic& Image() const { return FImage; }
    int Ratio() const { return FRatio; }
    void Redraw();

    // The clock the times are read from (graphicProgress::nowMs unless replaced).
    std::function<uint64_t()> Clock;
    std::function<void(TGraphicProgressBar* Sender, QMouseEvent* event)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int deviceRatio() const;
    void resizeImage();

    TMemoryGraphic FImage;
    int FRatio = 1;
    TFraction FFraction{0, 100};
    uint64_t FStartTime = 0;
    TGraphicProgressBarType FTextType = gpbPercent;
    std::string FText;
    int32_t FBarRight = 0;
};
