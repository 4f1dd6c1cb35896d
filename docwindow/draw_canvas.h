// The client area of a document window: owns the paper, its work image and
// the 32-bit back buffer the paper draws its view into. Pointer, tablet,
// wheel and key events go to the window's handlers; the paint event copies
// the back buffer and draws the overlays after it.
//
// The view works in device pixels: the back buffer, the window's client size,
// the paper's view positions, pointer positions and overlay coordinates are
// device pixels, so that at 100 % one picture pixel is one screen pixel on a
// high-density screen too. Only the widget's own geometry (its size, the
// scroll bars, update rectangles) is in Qt's logical pixels.
#pragma once

#include <memory>

#include <QWidget>

#include "document/paper_services.h"
#include "raster/mtc.h"

class TDrawWindow;
class TPaper;

class TDrawCanvas : public QWidget, public IDrawWindow {
    Q_OBJECT
public:
    explicit TDrawCanvas(TDrawWindow* owner);
    ~TDrawCanvas() override;

    std::unique_ptr<TPaper> paper;
    std::unique_ptr<TFlowImage> flow;
    // The back buffer: client-sized once the first resize happened, empty before.
    TMTC backBuffer;
    // The buffer must be composed again before it is shown.
    bool stale = true;
    // The marching ants drawn clear of the picture, laid over it in the paint event.
    TMTC antsOverlay;
    // The client rectangle repainted since it was last taken.
    QRect repainted;
    // The paint event composes the buffer: copies into it need no repaint.
    bool inPaint = false;

    // Device pixels per logical pixel.
    qreal viewRatio() const { return devicePixelRatio(); }
    // The client area in device pixels.
    sSize viewSize() const;
    QRect viewRect() const;
    // A logical widget position as a view position.
    TPoint toView(const QPointF& logical) const;
    // A view rectangle as the logical rectangle covering it.
    QRect toLogical(const QRect& view) const;
    // Repaints a view rectangle.
    void updateView(const QRect& view) { update(toLogical(view)); }

    // ---- IDrawWindow ----
    TFlowImage* flowImage() override { return flow.get(); }
    bool eventPlaying() const override;
    bool smoothZoom() const override;
    sSize clientSize() const override;
    bool isModified() const override;
    bool setModified(bool sw) override;
    void invalidate(bool erase) override;
    void updateWindow() override;
    void blitToWindow(const TMTC& src, const sBox& box, TPoint dst) override;
    void stretchToWindow(const TMTC& src, const sBox& box, TPoint dst, int32_t k) override;
    uint32_t marginColor() const override { return kBackground; }
    void resetScrollBars() override;
    void updateCaption(bool clr) override;
    void canvasSizeChanged(bool repos) override;
    void EraseBrushGhost() override;
    void showGrid(const sBox&) override {}
    void showGrid() override {}
    TStroke* playStroke() override { return nullptr; }
    int32_t playKind() const override { return 0; }
    bool visibleCanvasRect(sRect& r) const override;
    // The hourglass while the paper works (undo, transforms, merges,
    // creation); nested calls keep it until the outermost end.
    void beginWait() override;
    void endWait() override;
    // The window's free transform (docwindow/transform_window.cpp).
    TSelectTransform* createSelectTransform() override;

    // The margin and workspace grey.
    static constexpr uint32_t kBackground = 0xCCCCCC;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void tabletEvent(QTabletEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void markRepainted(const QRect& r);
    TDrawWindow* m_owner;
    int m_waitDepth = 0;
};
