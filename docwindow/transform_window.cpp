/*
 * Connects the document window to the free transform. start has the paper begin a selection or
 * layer transform, saves the palette's tool sub-mode on the transform and switches the tool.
 * transformEnd restores that sub-mode after the paper ends the transform. Canvases create the
 * transform with a TWindowTransformHost, which turns its frame and layer changes into repaints and
 * forwards values to the one panel set through setTransformPanel (s_panel, shared by all windows).
 * Pointer drags take a fixed order: dragStart sets firstPos and lastPos, drag moves by the
 * client-pixel delta from lastPos, and dragEnd recomposes the old and new boxes. hoverCursor picks
 * a cursor number from the marker under the pointer and the frame's angle.
 */
#include "docwindow/transform_window.h"

#include <cmath>
#include <memory>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include "docwindow/cursors.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "docwindow/draw_window_keys.h"
#include "docwindow/select_transform.h"
#include "document/paper.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/virtual_keys.h"
#include "platform/zb_config.h"
#include "raster/ex_utils.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// The window as the transform sees it: the frame is an overlay of the
// paint event, the pixels are recomposed through the view cache.
class TWindowTransformHost : public ITransformHost {
public:
    explicit TWindowTransformHost(TDrawWindow& w) : m_w(w) {}
    void frameChanged(const sRect& r) override
    {
        // The half-open sRect becomes QRect's inclusive corners: (10, 10, 20, 20) gives (10,
        // 10)-(19, 19).
        const QRect now(QPoint(r.x0, r.y0), QPoint(r.x1 - 1, r.y1 - 1));
        // The union with where the frame was last shown also repaints the old overlay, so it is
        // erased.
        if (m_w.canvas()) m_w.canvas()->update(m_shown.united(now));
        m_shown = now;
    }
    void layerChanged(const sBox& box) override
    {
        const TPaper* p = m_w.paper();
        if (!p) return;
        sBox b = box;
        // Only the part on the paper is recomposed through the view cache; the canvas repaints
        // either way.
        if (exUtils::clipBoxByBox(b, sBox{.x = 0, .y = 0, .w = p->m_paperSize.x, .h = p->m_paperSize.y}))
            m_w.UpdateAllPartWithVramCache(b);
        if (m_w.canvas()) m_w.canvas()->update();
    }
    void setTransDat(float x, float y) override
    {
        if (auto* panel = drawTransform::transformPanel()) panel->setTransDat(m_w, x, y);
    }
    void setTransScale(float w, float h) override
    {
        if (auto* panel = drawTransform::transformPanel()) panel->setTransScale(m_w, w, h);
    }
    void setTransAngle(float degree) override
    {
        if (auto* panel = drawTransform::transformPanel()) panel->setTransAngle(m_w, degree);
    }

private:
    TDrawWindow& m_w;
    // Starts as a null QRect, whose union with the first frame is that frame alone.
    QRect m_shown;  // where the frame was last shown
};

QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// One panel pointer shared by every window; nullptr means panel calls are skipped.
drawTransform::ITransformPanel* s_panel = nullptr;

// The paper's start, then the palette's transform tool.
bool start(TDrawWindow& w, bool layer)
{
    TPaper* p = w.paper();
    if (!p || drawTransform::isFreeTransform(w)) return false;
    // Read before the paper starts the transform, then stored on it, so transformEnd can return
    // the palette to this sub-mode.
    const TToolSubKind was = w.host().toolSubMode();
    if (!(layer ? p->doLayerTransform() : p->doSelectTransform())) return false;
    TFreeTransform* t = drawTransform::transformOf(w);
    if (!t) return false;
    t->FLastToolSubKind = was;
    // The layer cache and the tool follow the transform's own FIsTransformImage, not the layer
    // argument.
    const bool withLayer = t->FIsTransformImage;
    if (withLayer) w.beginLayerCache(true);
    w.host().changeToolSubMode(withLayer ? tskTransformSelectionWithLayer : tskTransformSelection);
    w.updateEventProcs(true);
    w.canvas()->update();
    if (s_panel) {
        s_panel->setTransPopup(w);
        // The option values are set up only when a panel is present.
        t->initOptionFormValue();
    }
    return true;
}

}  // namespace

TSelectTransform* TDrawCanvas::createSelectTransform()
{
    if (!paper) return nullptr;
    // The host keeps a reference to the owner window; the transform owns the host.
    return new TFreeTransform(*paper, std::make_unique<TWindowTransformHost>(*m_owner));
}

namespace drawTransform {

TFreeTransform* transformOf(const TDrawWindow& w)
{
    const TPaper* p = w.paper();
    // nullptr both without a paper and when the paper's transformer is not a TFreeTransform.
    return p ? dynamic_cast<TFreeTransform*>(p->FFreeTransformer) : nullptr;
}

bool isFreeTransform(const TDrawWindow& w) { return drawKeys::isFreeTransform(w); }

void setTransformPanel(ITransformPanel* panel) { s_panel = panel; }
ITransformPanel* transformPanel() { return s_panel; }

bool transformSelect(TDrawWindow& w) { return start(w, false); }
bool transformLayer(TDrawWindow& w) { return start(w, true); }

void transformEnd(TDrawWindow& w, bool apply)
{
    TPaper* p = w.paper();
    if (!p || !p->FFreeTransformer) return;
    const TFreeTransform* t = transformOf(w);
    // Falls back to the current sub-mode when the transformer is of another type.
    const TToolSubKind back = t ? t->FLastToolSubKind : w.host().toolSubMode();
    // Taken before the paper ends the transform: only an applied transform that changed something
    // marks the window modified.
    const bool changes = apply && p->FFreeTransformer->FModify;
    p->doTransformEnd(apply);
    w.freeViewCache();
    w.host().changeToolSubMode(back);
    w.updateEventProcs(true);
    if (changes) w.setModified(true);
    w.UpdateAll();
    w.UpdateControls();
    w.host().refreshPalette(&w, false, false);
    if (s_panel) s_panel->transformEnded(w);
}

int showTransformEndDialog(TDrawWindow& w)
{
    // A run without a user discards, as a confirmation answers No there.
    if (zbConfig::isBatchMode() || w.host().batchMode()) return platform::mrNo;
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(zbConfig::warningCaption()),
                    qstr(zbStr::S_DW_TRANSFORM_END_QUERY), QMessageBox::NoButton, &w);
    QPushButton* yes = box.addButton(qstr(zbStr::S_DW_TRANSFORM_APPLY), QMessageBox::YesRole);
    QPushButton* no = box.addButton(qstr(zbStr::S_DW_TRANSFORM_DISCARD), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Enter and Escape both cancel, so leaving the transform needs an explicit choice.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.setObjectName("transformEndQuery");
    box.exec();
    const QAbstractButton* b = box.clickedButton();
    if (b == yes) return platform::mrYes;
    if (b == no) return platform::mrNo;
    // Any other way of closing the box counts as Cancel.
    return platform::mrCancel;
}

bool askTransformEnd(TDrawWindow& w)
{
    // With no transform running, callers may go on.
    if (!isFreeTransform(w)) return true;
    const int r = showTransformEndDialog(w);
    if (r == platform::mrCancel) return false;
    // Yes applies, No discards; both end the transform.
    transformEnd(w, r == platform::mrYes);
    return true;
}

bool isTransformVariant(int32_t v) { return v >= 9 && v <= 11; }

void dragStart(TDrawWindow& w, const TPoint& pos)
{
    TPaper* p = w.paper();
    if (!p || !p->FFreeTransformer) return;
    // Both are reset, so the first drag's delta is measured from the press.
    w.firstPos = pos;
    w.lastPos = pos;
    p->doTransformDragStart(w.convToCanvasPos(pos));
    w.setState(stFirst, false);
}

void drag(TDrawWindow& w, const TPoint& pos)
{
    TPaper* p = w.paper();
    // Pointer moves that land on the same client pixel are dropped; the delta is in client pixels,
    // the position in canvas coordinates.
    if (!p || !p->FFreeTransformer || (pos.x == w.lastPos.x && pos.y == w.lastPos.y)) return;
    p->doTransformDrag(w.convToCanvasPos(pos), float(pos.x - w.lastPos.x), float(pos.y - w.lastPos.y));
    w.lastPos = pos;
}

// The paper recomposed where the layer's pixels were and where they are now;
// the view takes both (the transform keeps only the new frame's box).
static void showChangedBoxes(TDrawWindow& w, const sBox& was)
{
    TPaper* p = w.paper();
    const sBox paper{.x = 0, .y = 0, .w = p->m_paperSize.x, .h = p->m_paperSize.y};
    // For was {5, 5, 10, 10}, the rectangle is (5, 5, 15, 15); a box wholly off the paper is
    // skipped.
    for (sBox b : {was, p->FFreeTransformer->getUpdateBox()}) {
        if (!exUtils::clipBoxByBox(b, paper)) continue;
        const sRect r{b.x, b.y, b.x + b.w, b.y + b.h};
        p->updateViewPart(w.canvas(), &r);
    }
}

void dragEnd(TDrawWindow& w)
{
    TPaper* p = w.paper();
    if (!p || !p->FFreeTransformer) return;
    // Taken before the drag ends, because the transform then reports only the new frame's box.
    const sBox was = p->FFreeTransformer->getUpdateBox();
    p->doTransformDragEnd();
    showChangedBoxes(w, was);
    w.setState(stFirst, false);
    w.canvas()->update();
}

void keyMove(TDrawWindow& w, int vkey)
{
    TPaper* p = w.paper();
    if (!p || !p->FFreeTransformer) return;
    TPoint ofs{};
    switch (vkey) {
    case VK_LEFT: ofs = {-1, 0}; break;
    case VK_UP: ofs = {0, -1}; break;
    case VK_RIGHT: ofs = {1, 0}; break;
    case VK_DOWN: ofs = {0, 1}; break;
    default: return;
    }
    // The main timer stays off while the frame moves and the view is recomposed.
    w.host().setMainTimerEnabled(false);
    const sBox was = p->FFreeTransformer->getUpdateBox();
    p->doTransformKeyMove(ofs);
    showChangedBoxes(w, was);
    w.canvas()->update();
    w.host().setMainTimerEnabled(true);
}

int hoverCursor(TDrawWindow& w, const TPoint& pos)
{
    TFreeTransform* t = transformOf(w);
    // -1 leaves the cursor as it is: no transform, Space held, or the hook mode without the middle
    // button.
    if (!t || exUtils::isKeyDown(VK_SPACE) || (w.isHookSysMode() && !w.hasState(stMBtn))) return -1;
    const sFPos c = w.convToCanvasPos(pos);
    // A key pressed during a drag asks for the cursor too: it shows the
    // marker the press chose, which stays the dragged one.
    const bool dragging = w.hasState(stLBtn) && isTransformVariant(w.ptrDrag.variant);
    const int32_t m = dragging ? t->FMarkerTypeNow : t->markerTypeInPos(c);
    // Degrees per radian.
    constexpr float kDeg = 57.29578f;
    if (m >= 0 && m <= 7) {
        // Ctrl alone over a corner or an edge midpoint gives cursor 53.
        if (exUtils::isKeyDown(VK_CONTROL) && !exUtils::isKeyDown(VK_SHIFT) && !exUtils::isKeyDown(VK_MENU))
            return 53;
        float a = 0;
        if (!t->getCurAngle(m, TFreeTransform::getSymmetricMarker(m), a)) return -1;
        float d = a * 180.0f / 3.14159265358979f;
        if (d < 0) d += 360;
        // Taken modulo 180, so opposite directions share a cursor: an angle of -pi/4 gives 315,
        // then 135, so cursor 43.
        const float s = std::fmod(d, 180.0f);
        if (s < 22.5f || s >= 157.5f) return 40;
        if (s < 67.5f) return 41;
        if (s < 112.5f) return 42;
        return 43;
    }
    if (m == 8) return 52;
    if (m == 10) return 39;
    // The centre, the outside and any other marker get a rotation cursor, set by the view's
    // rotation less the pointer's angle.
    float g = 0;
    t->getAngle(g, c);
    float a = std::fmod(kDeg * w.paper()->m_vr - g * kDeg, 360.0f);
    if (a < 0) a += 360;
    if (a >= 337.5f || a < 22.5f) return 44;
    // The seven 45-degree sectors after the first: 100 degrees gives 1 + 1, cursor 46; 330 gives 6
    // + 1, cursor 51.
    return 44 + std::min(7, int((a - 22.5f) / 45.0f) + 1);
}

void hover(TDrawWindow& w, const TPoint& pos)
{
    const int c = hoverCursor(w, pos);
    // The cursor changes only when a screen cursor exists for that number.
    if (c >= 0 && zBCursor::hasScreenCursor(c)) w.canvas()->setCursor(zBCursor::screenCursor(c));
}

}  // namespace drawTransform
