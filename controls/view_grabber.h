// TGrabberControl: the circular rotate-and-zoom handle shown over a document
// window: a ring whose knob sets the view rotation, a slider whose knob sets
// the zoom, four buttons for 0, 90, 180 and -90 degrees and zoom-in and
// zoom-out buttons. It draws nothing on its own: the document window
// composes it with PaintTo. It takes the mouse only over its parts (its
// mask), and only reports values; the owner applies them to the view.
#pragma once

#include <cstdint>
#include <functional>

#include <QWidget>

#include "raster/memory_graphic.h"

enum TGrabberControlPart : uint8_t {
    gcNone, gcRotation, gcScale, gcButton000, gcButton090, gcButton180, gcButton270, gcButtonZoomIn, gcButtonZoomOut
};

class QPainter;

class TGrabberControl : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TGrabberControl*)>;
    explicit TGrabberControl(QWidget* parent = nullptr);

    float Scale() const { return FScale; }
    void SetScale(float v);
    float Rotation() const { return FRotation; }
    void SetRotation(float v);
    bool FIsReverse = false;
    // Snapping with Shift is inverted by the ForceDispParam preference.
    bool FForceDispParam = false;

    TGrabberControlPart GetAreaType(int32_t X, int32_t Y) const;
    // At (X, Y) of a painter in logical pixels, the rings at the screen's resolution.
    void PaintTo(QPainter& dc, int32_t X, int32_t Y);
    TGrabberControlPart ActivePart() const { return FActivePart; }
    // The hint of a part (short|long), empty for none.
    static QString PartHint(TGrabberControlPart part, bool reverse);

    TNotifyEvent OnChange, OnGrabberEnter, OnGrabberExit;

    // The first of the document view's 17 zoom steps above f / the last
    // below it (the largest or smallest at the ends).
    static double NextZoomStep(double f);
    static double PrevZoomStep(double f);

    static constexpr int32_t kWidth = 129, kHeight = 146;

protected:
    void paintEvent(QPaintEvent*) override {}
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void DrawImages();
    void DrawPart(TGrabberControlPart part, bool hot);
    void SetActivePart(TGrabberControlPart part);
    void DragTo(int32_t X, int32_t Y, bool shift);

    TMemoryGraphic FImage;  // device pixels, FRatio to a logical pixel
    int FRatio = 1;
    float FScale = 1.0f;
    float FRotation = 0.0f;
    TGrabberControlPart FActivePart = gcNone;
    TGrabberControlPart FDragPart = gcNone;
};
