// TPressureGamma: the pen-pressure response of a brush as one exponent; a
// pressure p in 0..1 becomes p to the power gamma. The control draws the
// curve as a filled area in a small framed graph with a dotted cross and the
// value in its corner. Dragging right or down raises gamma (0.05 a pixel
// above 1, 0.01 below), crossing 1 stops at 1, Shift snaps to multiples of
// 0.05, a double click resets it to 1. Gamma is kept within 0.05 .. 6 by the
// drag; code may set any value that is not negative.
#pragma once

#include <functional>

#include <QImage>
#include <QPoint>
#include <QWidget>

class TPressureGamma : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TPressureGamma* Sender)>;

    explicit TPressureGamma(QWidget* parent = nullptr);

    float Gamma() const { return FGamma; }
    // Negative values become 0; a change fires OnChange (from code too).
    void SetGamma(float AValue);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue);
    // The filled height of each column of the curve graph at four times its
    // resolution: column x of w reaches up to trunc(h - (x / w)^gamma * h + 0.5).
    static int curveTop(int x, int w, int h, float gamma);
    // The drag step: gamma in hundredths g moved by d pixels (Shift snapping).
    static float dragGamma(float gamma, int d, bool shift);
    const QImage& image() const { return FImage; }

    TNotifyEvent OnChange;

protected:
    virtual void DoChange();
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void DrawImages();

    QImage FImage;
    float FGamma = 1.0f;
    QPoint FLastPos{65536, 65536};
    bool FDragging = false;
    bool FReadOnly = false;
};
