// The owner-drawn slider: a 0..1 position shown as a thumb on a horizontal
// or vertical track, or as a needle in a dial turned either way. Dragging
// writes the position directly; only a programmatic position passes the in
// filter, and reading it passes the out filter, so an owner can bend the
// mapping between what is stored and what callers see.
#pragma once

#include <functional>

#include <QWidget>

#include "raster/geometry.h"
#include "raster/memory_graphic.h"

enum TGraphicTrackbarOrientation { gtHorizontal, gtVertical, gtClockWise, gtCounterClockWise };

class TGraphicTrackbar : public QWidget {
    Q_OBJECT
public:
    using TPositionFilterEvent = std::function<void(TGraphicTrackbar* Sender, float& APosition)>;
    using TNotifyEvent = std::function<void(TGraphicTrackbar* Sender)>;

    explicit TGraphicTrackbar(QWidget* parent = nullptr);

    TGraphicTrackbarOrientation Orientation() const { return FOrientation; }
    virtual void SetOrientation(TGraphicTrackbarOrientation value);
    bool CenterLine() const { return FCenterLine; }
    void SetCenterLine(bool value);
    // Clamped to 0..1, then the in filter; a change redraws and notifies.
    virtual void SetPosition(float value);
    // The stored position through the out filter.
    virtual float GetPosition() const;
    // The stored position, unfiltered.
    float StoredPosition() const { return FPosition; }
    const TRectL& InnerRect() const { return FInnerRect; }
    // The picture in device pixels, Ratio() of them to a logical pixel.
    const TMemoryGraphic& Image() const { return FImage; }
    int Ratio() const { return FRatio; }
    // The position under a client point, clamped to 0..1.
    float PositionAt(int X, int Y) const;
    // Puts the bar into its pressed state, so that a continuing drag moves the thumb.
    void SetDown(bool down) { FDown = down; }
    bool Down() const { return FDown; }

    QWidget* FocusControl = nullptr;
    TPositionFilterEvent OnInFilter;
    TPositionFilterEvent OnOutFilter;
    TNotifyEvent OnChange;
    // Called with every mouse move after the bar's own handling.
    std::function<void(TGraphicTrackbar* Sender, QMouseEvent* event)> OnMouseMove;

protected:
    virtual void DoChange();
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateLayout();
    void redraw();

    TGraphicTrackbarOrientation FOrientation = gtHorizontal;
    float FPosition = 0;
    bool FDown = false;
    TRectL FInnerRect{0, 0, 0, 0};
    TMemoryGraphic FImage;
    int FRatio = 1;
    bool FCenterLine = false;
};
