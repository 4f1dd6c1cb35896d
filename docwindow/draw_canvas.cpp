/*
 * Provides the Qt widget that is the document window's drawing surface. It converts Qt mouse,
 * tablet, wheel and key events into calls on its owning window, with positions in device pixels
 * scaled by viewRatio. The owner also answers most of its queries and does the actual painting in
 * paintView. Blits and stretched copies write into backBuffer, add the touched area to repainted
 * and schedule a repaint. A counter nests the wait cursor so that only the outermost begin and end
 * change it.
 */
#include "docwindow/draw_canvas.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QWheelEvent>

#include "docwindow/doc_commands.h"
#include "docwindow/draw_window.h"
#include "document/flow_image.h"
#include "document/paper.h"
#include "platform/key_state.h"
#include "platform/qt/qt_virtual_keys.h"

namespace {

// Combines keyboard modifiers and the buttons held down into the platform's shift-state flags.
uint32_t shiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b)
{
    uint32_t s = 0;
    if (m & Qt::ShiftModifier) s |= platform::ssShift;
    if (m & Qt::AltModifier) s |= platform::ssAlt;
    if (m & Qt::ControlModifier) s |= platform::ssCtrl;
    if (b & Qt::LeftButton) s |= platform::ssLeft;
    if (b & Qt::RightButton) s |= platform::ssRight;
    if (b & Qt::MiddleButton) s |= platform::ssMiddle;
    return s;
}

// Returns false for any other button, so its press, release or double click is dropped.
bool buttonOf(Qt::MouseButton b, TMouseButton& out)
{
    switch (b) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
    }
}

}  // namespace

TDrawCanvas::TDrawCanvas(TDrawWindow* owner) : QWidget(owner), m_owner(owner)
{
    // Every paint covers its whole rectangle, so Qt need not clear the background first; mouse
    // tracking delivers moves with no button held.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

TDrawCanvas::~TDrawCanvas()
{
    // The paper goes first: its destructor may still ask its window.
    paper.reset();
    flow.reset();
    // Work left by an error without its end gives the cursor back.
    while (m_waitDepth > 0) endWait();
}

// Only the first begin sets the override cursor and only the matching last end restores it: after
// two begins and one end, the wait cursor stays.
void TDrawCanvas::beginWait()
{
    if (m_waitDepth++ == 0) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void TDrawCanvas::endWait()
{
    // An end with no begin outstanding is ignored.
    if (m_waitDepth > 0 && --m_waitDepth == 0) QApplication::restoreOverrideCursor();
}

bool TDrawCanvas::eventPlaying() const { return m_owner->m_eventPlaying; }
bool TDrawCanvas::smoothZoom() const { return m_owner->m_bSmoothZoom; }
sSize TDrawCanvas::clientSize() const { return m_owner->clnSize; }
// Always succeeds.
bool TDrawCanvas::visibleCanvasRect(sRect& r) const
{
    // Worked out afresh: the filter previews ask between scrolls.
    m_owner->calcViewRect();
    r = m_owner->viewRect;
    return true;
}
bool TDrawCanvas::isModified() const { return m_owner->m_bModified; }
bool TDrawCanvas::setModified(bool sw) { return m_owner->setModified(sw); }
void TDrawCanvas::resetScrollBars() { m_owner->resetScrollBars(); }
void TDrawCanvas::updateCaption(bool clr) { m_owner->updateCaption(clr); }
void TDrawCanvas::canvasSizeChanged(bool repos)
{
    // A repositioning change takes the full refit path shared with the size commands.
    if (repos) {
        drawCmds::afterCanvasSize(*m_owner);
        return;
    }
    // The paper recomposed its view image, but a zoomed or turned view is
    // drawn from its own image, which is made again here.
    m_owner->updateCaption(false);
    m_owner->UpdateView(true);
}
void TDrawCanvas::EraseBrushGhost() { m_owner->EraseBrushGhost(); }

sSize TDrawCanvas::viewSize() const
{
    // Rounded up, so the view is never smaller than the widget: 101 by 50 at ratio 1.5 gives 152
    // by 75.
    const qreal k = viewRatio();
    if (k == 1.0) return sSize{width(), height()};
    return sSize{int32_t(std::ceil(width() * k)), int32_t(std::ceil(height() * k))};
}

QRect TDrawCanvas::viewRect() const
{
    const sSize s = viewSize();
    return QRect(0, 0, s.x, s.y);
}

TPoint TDrawCanvas::toView(const QPointF& logical) const
{
    // Rounded to the nearest device pixel.
    const QPoint p = (logical * viewRatio()).toPoint();
    return TPoint{p.x(), p.y()};
}

QRect TDrawCanvas::toLogical(const QRect& view) const
{
    const qreal k = viewRatio();
    // Expands outward so every device pixel stays covered: device columns 3..5 at ratio 2 give
    // logical x 1 with width 2.
    if (k == 1.0 || view.isEmpty()) return view;
    const int x0 = int(std::floor(view.left() / k)), y0 = int(std::floor(view.top() / k));
    const int x1 = int(std::ceil((view.right() + 1) / k)), y1 = int(std::ceil((view.bottom() + 1) / k));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

void TDrawCanvas::invalidate(bool)
{
    // The argument is ignored; the whole view is marked.
    stale = true;
    markRepainted(viewRect());
    update();
}

void TDrawCanvas::updateWindow() { repaint(); }

// Pending damage is accumulated, clipped to the device-size view.
void TDrawCanvas::markRepainted(const QRect& r) { repainted = repainted.united(r.intersected(viewRect())); }

void TDrawCanvas::blitToWindow(const TMTC& src, const sBox& box, TPoint dst)
{
    if (!backBuffer.isEnable()) return;
    sBox b = box;
    TPoint d = dst;
    // Clipped against the buffer by the copy itself.
    if (!backBuffer.copyArea(&src, d, b)) return;
    const QRect r(dst.x, dst.y, box.w, box.h);
    // While painting, no further update is queued; the paint in progress draws the buffer itself.
    if (inPaint) return;
    markRepainted(r);
    updateView(r);
}

void TDrawCanvas::stretchToWindow(const TMTC& src, const sBox& box, TPoint dst, int32_t k)
{
    // Nearest-neighbour enlargement by the whole factor k; a k below 1 does nothing.
    if (!backBuffer.isEnable() || k < 1) return;
    const int32_t bw = backBuffer.m_dwWidth, bh = backBuffer.m_dwHeight;
    const int32_t x0 = std::max(dst.x, 0), y0 = std::max(dst.y, 0);
    // The products are computed in 64 bits so a large box times k cannot overflow before clipping.
    const int32_t x1 = std::min<int64_t>(dst.x + int64_t(box.w) * k, bw);
    const int32_t y1 = std::min<int64_t>(dst.y + int64_t(box.h) * k, bh);
    if (x0 >= x1 || y0 >= y1) return;
    for (int32_t y = y0; y < y1; ++y) {
        // Each target pixel reads its source at offset (x-dst.x)/k; with k=2 and dst.x=-3, column
        // 0 reads box.x+1.
        const sBGRA* srow = src.seekBGRA(0, box.y + (y - dst.y) / k);
        psBGRA out = backBuffer.seekBGRA(x0, y);
        for (int32_t x = x0; x < x1; ++x) *out++ = srow[box.x + (x - dst.x) / k];
    }
    if (inPaint) return;
    const QRect r(x0, y0, x1 - x0, y1 - y0);
    markRepainted(r);
    updateView(r);
}

void TDrawCanvas::paintEvent(QPaintEvent* e)
{
    QPainter dc(this);
    m_owner->paintView(dc, e->rect());
}

void TDrawCanvas::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_owner->FormResize();
}

void TDrawCanvas::mousePressEvent(QMouseEvent* e)
{
    TMouseButton b;
    if (!buttonOf(e->button(), b)) return;
    const TPoint p = toView(e->position());
    m_owner->FormMouseDown(b, shiftOf(e->modifiers(), e->buttons()), p.x, p.y);
    // The brush ghost is handled after the owner has processed the press.
    if (b == mbLeft) m_owner->ghostAfterLeftButton(p.x, p.y, false);
}

void TDrawCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    TMouseButton b;
    if (!buttonOf(e->button(), b)) return;
    const TPoint p = toView(e->position());
    // A double click reaches the owner as a press carrying ssDouble.
    m_owner->FormMouseDown(b, shiftOf(e->modifiers(), e->buttons()) | ssDouble, p.x, p.y);
}

void TDrawCanvas::mouseMoveEvent(QMouseEvent* e)
{
    const TPoint p = toView(e->position());
    m_owner->FormMouseMove(shiftOf(e->modifiers(), e->buttons()), p.x, p.y);
}

void TDrawCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    TMouseButton b;
    if (!buttonOf(e->button(), b)) return;
    const TPoint p = toView(e->position());
    m_owner->FormMouseUp(b, shiftOf(e->modifiers(), e->buttons()), p.x, p.y);
    if (b == mbLeft) m_owner->ghostAfterLeftButton(p.x, p.y, true);
}

void TDrawCanvas::wheelEvent(QWheelEvent* e)
{
    // Accepted only when the owner used it; otherwise the wheel event goes to the parent.
    if (m_owner->CMMouseWheel(e->angleDelta().y(), shiftOf(e->modifiers(), e->buttons())))
        e->accept();
    else
        e->ignore();
}

void TDrawCanvas::tabletEvent(QTabletEvent* e)
{
    const QPointF g = e->globalPosition();
    switch (e->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        // Positions are in global screen coordinates; with no pen button down, the pressure is
        // sent as 0.
        m_owner->tabletPacket(float(g.x()), float(g.y()), e->buttons() ? float(e->pressure()) : 0.0f);
        break;
    case QEvent::TabletRelease: m_owner->tabletPacket(float(g.x()), float(g.y()), 0.0f); break;
    default: return;
    }
    // Taken: no mouse event is made from it.
    e->accept();
}

void TDrawCanvas::keyPressEvent(QKeyEvent* e)
{
    const int vk = platform::qtKeyToVirtualKey(e->key(), e->modifiers());
    // Keys with no virtual-key mapping (0) go to the base class.
    if (vk == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    // Bit 30 of the flags is set for an auto-repeated key.
    m_owner->WMKeyDown(vk, e->isAutoRepeat() ? (1u << 30) : 0u);
}

void TDrawCanvas::keyReleaseEvent(QKeyEvent* e)
{
    QWidget::keyReleaseEvent(e);
    // The owner's controls are refreshed after every key release.
    m_owner->UpdateControls();
}

void TDrawCanvas::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    // The brush ghost is erased when the pointer leaves the canvas.
    m_owner->EraseBrushGhost();
}

bool TDrawCanvas::event(QEvent* e)
{
    switch (e->type()) {
    // A press can end without its release: the pointer grab goes, the focus
    // moves to a dialog, the window hides.
    case QEvent::FocusOut:
    case QEvent::UngrabMouse:
    case QEvent::Hide:
    // The owner drops its pending press so that no stroke is left open.
    case QEvent::WindowDeactivate: m_owner->pressAbandoned(); break;
    // On a screen of another density the buffer takes the new device size.
    case QEvent::ScreenChangeInternal:
        // FormResize runs only when the device size no longer matches the back buffer.
        if (const sSize s = viewSize(); s.x != backBuffer.m_dwWidth || s.y != backBuffer.m_dwHeight)
            m_owner->FormResize();
        break;
    default: break;
    }
    return QWidget::event(e);
}
