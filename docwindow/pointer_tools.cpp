/*
 * Pointer-tool handlers of the drawing window. They move the active layer group and/or the
 * selection ants by mouse drag or arrow keys, run crop and gradient drags, hand transform drags to
 * drawTransform, pick colours and run click fills, and convert between view and canvas
 * coordinates. A drag keeps its state in the window's ptrDrag. dragLDown records the start and the
 * variant, and dragHold shows each step as an offset from that start. dragLUp or endKeyMove
 * records the move as one paper event after putting the layers back at their start offsets, while
 * cancelDrag only restores them. Keyboard moves run in the stKeyOnly state and use lastPos as the
 * offset gathered from zero.
 */
#include "docwindow/pointer_tools.h"
#include "docwindow/tool_settings.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QTimer>

#include "brush/stroke.h"
#include "docwindow/cursors.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "docwindow/draw_window_keys.h"
#include "docwindow/figure_tools.h"
#include "docwindow/grid_snap.h"
#include "docwindow/transform_window.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace drawProcs {

namespace {

int32_t roundi(float v) { return int32_t(std::nearbyint(v)); }

bool oldShortCut() { return toolSettings::get().UseOldShortCut; }

int32_t dragVariantOf(const TDrawWindow& w)
{
    // Gives -1 when the current sub kind has no drag variant.
    int32_t v = -1;
    return mode::subKindToDragVariant(w.currentSubKind(), v) ? v : -1;
}

// The part of a drag variant that moves the layer, the selection.
bool movesLayer(int32_t v) { return v == dvLayer || v == dvBoth || v == dvKeyLayer || v == dvKeyBoth; }
bool movesSelection(int32_t v) { return v == dvSelect || v == dvBoth || v == dvKeySelect || v == dvKeyBoth; }

sBox viewBox(const TDrawWindow& w)
{
    const sRect& r = w.viewRect;
    return sBox{.x = r.x0, .y = r.y0, .w = r.x1 - r.x0, .h = r.y1 - r.y0};
}

// ---- layer moves ----

void beginLayerMove(TDrawWindow& w, bool keepInTmp2)
{
    TPaper* p = w.paper();
    SPointerDrag& d = w.ptrDrag;
    // Smooth zoom stays off until restoreSmoothZoom runs at the drag's end or cancel.
    w.disableSmoothZoom();
    w.calcViewRect();
    w.beginLayerCache(false);
    const int32_t act = p->ActiveLayer();
    // The count covers the active layer plus the members of its group, which follow it by index;
    // the loop also stops at the layer count.
    const int32_t n = p->layerMngr->countGroupMember(act, true) + 1;
    // The start view positions are kept so that each step places the layers from them rather than
    // from the previous step.
    d.lyrPosList.clear();
    // After the loop the active layer's offset is stored. It goes to tmpPos2 when keepInTmp2 is
    // set, because beginSelectMove then writes the ants start to tmpPos in a combined move.
    for (int32_t i = act; i < act + n && i < p->getLayerCount(); ++i) d.lyrPosList.push_back(p->getLayerData(i)->viewPos);
    (keepInTmp2 ? d.tmpPos2 : d.tmpPos) = p->getLayerOfs(act);
}

// The layer and its group at their start offsets less the canvas delta.
void placeLayers(TDrawWindow& w, TPoint delta)
{
    TPaper* p = w.paper();
    const int32_t act = p->ActiveLayer();
    for (size_t k = 0; k < w.ptrDrag.lyrPosList.size(); ++k) {
        // Entry k belongs to layer act + k, so the active layer must stay the same for the whole
        // drag.
        CLayerData* ld = p->getLayerData(act + int32_t(k));
        if (ld) ld->viewPos = layerData::offsetOf(w.ptrDrag.lyrPosList[k], delta);
    }
}

void redrawMovedLayer(TDrawWindow& w)
{
    w.calcViewRect();
    // The visible part is redrawn through the view cache begun in beginLayerMove.
    w.UpdateAllPartWithVramCache(viewBox(w));
    w.canvas()->update();
}

// ---- selection moves ----

void beginSelectMove(TDrawWindow& w)
{
    TPaper* p = w.paper();
    CMaskMngr* mm = p->maskMngr.get();
    if (!mm || !p->hasActiveMaskImage()) return;
    // The ants are rebuilt for the active mask before their offset is read as the start.
    mm->createAntsEx(-1);
    mm->getAntsOfs(w.ptrDrag.tmpPos);
    w.setState(stDirty, true);
}

void placeAnts(TDrawWindow& w, TPoint delta)
{
    TPaper* p = w.paper();
    if (!p->maskMngr || !p->hasActiveMaskImage()) return;
    // The ants are placed absolutely from the start offset, so repeated calls with growing deltas
    // do not add up.
    const TPoint s = w.ptrDrag.tmpPos;
    p->maskMngr->setAntsOfs(TPoint{s.x + delta.x, s.y + delta.y});
    w.canvas()->update();
}

void showDelta(TDrawWindow& w, TPoint d)
{
    w.setState(stDirty, true);
    // cancelDrag restores the start state only when this flag is set.
    w.ptrDrag.moved = d.x != 0 || d.y != 0;
}

// Shows the moved layer and/or ants at canvas delta d from the start.
void moveTo(TDrawWindow& w, int32_t v, TPoint d)
{
    if (movesLayer(v)) {
        placeLayers(w, d);
        redrawMovedLayer(w);
    }
    if (movesSelection(v)) placeAnts(w, d);
    showDelta(w, d);
    w.showInformation(float(d.x), float(d.y), iuoOffsetUV);
}

void layerMoveFailed() { zbConfig::showWarning(zbRes::loadString(zbStr::S_DW_LAYER_MOVE_FAILED)); }

// Records the move by canvas delta d as one event; the layers first get
// their start offsets back, so that the event moves them.
void commitMove(TDrawWindow& w, int32_t v, TPoint d)
{
    TPaper* p = w.paper();
    const int32_t act = p->ActiveLayer();
    // The layers return to their start positions even for a zero delta, because during the drag
    // they moved for display only.
    if (movesLayer(v)) placeLayers(w, TPoint{0, 0});
    if (d.x == 0 && d.y == 0) return;
    if (movesLayer(v) && movesSelection(v)) {
        // Gives -1 when the paper has no mask manager.
        const int32_t m = p->maskMngr ? p->maskMngr->curIndex : -1;
        if (!p->eventLayerSelectMove(w.flowImage(), act, m, d, true)) layerMoveFailed();
    } else if (movesLayer(v)) {
        if (!p->eventLayerMove(w.flowImage(), act, d.x, d.y, true)) layerMoveFailed();
    } else if (movesSelection(v)) {
        p->eventMoveActiveMask(d, true);
    }
}

void endDragState(TDrawWindow& w)
{
    // A variant of -1 means that no drag is running, and every handler checks for it.
    w.ptrDrag.variant = -1;
    w.ptrDrag.figure = false;
    w.ptrDrag.moved = false;
    w.ptrDrag.lyrPosList.clear();
    w.freeViewCache();
}

// ---- keyboard moves ----

bool arrowStep(int vkey, TPoint& step)
{
    switch (vkey) {
    case VK_LEFT: step = {-1, 0}; return true;
    case VK_UP: step = {0, -1}; return true;
    case VK_RIGHT: step = {1, 0}; return true;
    case VK_DOWN: step = {0, 1}; return true;
    default: return false;
    }
}

void keyMove(TDrawWindow& w, int vkey)
{
    if (!w.isInKeyOnly()) return;
    TPoint step{};
    if (arrowStep(vkey, step)) {
        // Shift makes each arrow press a 10-pixel step.
        const int32_t n = exUtils::isKeyDown(VK_SHIFT) ? 10 : 1;
        // lastPos holds the total offset from zero, and moveTo takes it as the delta. Three
        // Shift+Right presses give a delta of (30, 0).
        w.lastPos.x += step.x * n;
        w.lastPos.y += step.y * n;
        moveTo(w, w.ptrDrag.variant, w.lastPos);
        return;
    }
    // Escape drops the move; Return or Space records it.
    if (vkey == VK_ESCAPE)
        endKeyMove(w, nullptr, false);
    else if (vkey == VK_RETURN || vkey == VK_SPACE)
        endKeyMove(w, nullptr, true);
}

// The crop rectangle of the drag in canvas pixels, normalised; squared
// while the constrain key is held.
sBox cropBox(const TDrawWindow& w, const TPoint& pos)
{
    // For crop drags tmpFPos was already rounded at the press.
    const TPoint p0{roundi(w.ptrDrag.tmpFPos.x), roundi(w.ptrDrag.tmpFPos.y)};
    TPoint p1 = convToCanvasPoint(w, pos);
    const bool constrain = exUtils::isKeyDown(VK_SHIFT) || (oldShortCut() && exUtils::isKeyDown(VK_CONTROL));
    if (constrain) gridSnap::squareConstrain(p0, p1);
    // Example: p0 (50, 40) and p1 (10, 100) give x 10, y 40, w 40, h 60.
    const int32_t x0 = std::min(p0.x, p1.x), y0 = std::min(p0.y, p1.y);
    return sBox{.x = x0, .y = y0, .w = std::max(p0.x, p1.x) - x0, .h = std::max(p0.y, p1.y) - y0};
}

void applyCrop(TDrawWindow& w, const TPoint& pos)
{
    TPaper* p = w.paper();
    sBox b = cropBox(w, pos);
    // The extend key is Shift under the old shortcuts and Alt otherwise. Without it the box is
    // clipped to the paper; with it the box may reach outside.
    const bool extend = exUtils::isKeyDown(oldShortCut() ? VK_SHIFT : VK_MENU);
    if (!extend) {
        // Paper 640x480 and a box with x = -20, w = 100 give x1 = 80, then x = 0, w = 80.
        const int32_t x1 = std::min(b.x + b.w, p->m_paperSize.x), y1 = std::min(b.y + b.h, p->m_paperSize.y);
        b.x = std::max(b.x, 0), b.y = std::max(b.y, 0);
        b.w = x1 - b.x, b.h = y1 - b.y;
    }
    // A box clipped to nothing, or a drag with no width or height, crops nothing.
    if (b.w < 1 || b.h < 1) return;
    if (!p->eventEditCrop(w.flowImage(), p->ActiveLayer(), b, true, 1)) return;
    // Auto zoom and the palette refresh run only after a crop that succeeded.
    if (w.CheckZoomAuto()) w.ZoomAuto(false, (w.host().profile().EnbAutoSize & 4) == 0);
    w.host().refreshPalette(&w, true, true);
}

void applyGradient(TDrawWindow& w)
{
    TPaper* p = w.paper();
    const int32_t act = p->ActiveLayer();
    const TPoint o = p->getLayerOfs(act);
    // The drag ends are canvas positions; adding the active layer's offset gives positions in the
    // layer.
    const sFPos a{w.ptrDrag.tmpFPos.x + float(o.x), w.ptrDrag.tmpFPos.y + float(o.y)};
    const sFPos b{w.ptrDrag.tmpFPos2.x + float(o.x), w.ptrDrag.tmpFPos2.y + float(o.y)};
    const bool setonly = exUtils::isKeyDown(oldShortCut() ? VK_SHIFT : VK_MENU);
    p->dispatchGradType();
    p->eventLayerGradation(w.flowImage(), act, a, b, setonly, true);
}

}  // namespace

// ---- coordinates ----

TPoint convFromCanvasScale(const TDrawWindow& w, const TPoint& src)
{
    const TPaper* p = w.paper();
    const float z = w.zoom();
    // Without a paper, or with a zoom of zero or less, the delta is returned unchanged.
    if (!p || z <= 0) return src;
    // Without rotation or mirroring this is a plain division truncated toward zero: at zoom 2, (5,
    // -5) gives (2, -2).
    if (p->m_degree == 0.0f && !p->bVisReverse)
        return TPoint{int32_t(std::trunc(float(src.x) / z)), int32_t(std::trunc(float(src.y) / z))};
    // A mirrored view negates x first. The vector is then rotated by the paper's cos and sin and
    // divided by the zoom.
    const float x = p->bVisReverse ? -float(src.x) : float(src.x), y = float(src.y);
    return TPoint{int32_t(std::trunc((x * p->m_cos - y * p->m_sin) / z)),
                  int32_t(std::trunc((x * p->m_sin + y * p->m_cos) / z))};
}

// Rotates the opposite way from convFromCanvasScale and multiplies by the zoom, rounding with
// roundi.
TPoint convToCanvasScale(const TDrawWindow& w, const TPoint& src)
{
    const TPaper* p = w.paper();
    const float z = w.zoom();
    if (!p) return src;
    const float c = p->m_cos, s = p->m_sin;
    float x = float(src.x), y = float(src.y);
    if (!p->bVisReverse) return TPoint{roundi((x * c + y * s) * z), roundi((-x * s + y * c) * z)};
    // With mirroring, x is negated before the rotation.
    x = -x;
    return TPoint{roundi((x * c - y * s) * z), roundi((x * s + y * c) * z)};
}

bool getDragDelta(const TDrawWindow& w, const TPoint& pos, int32_t& dx, int32_t& dy)
{
    // The delta is measured from the press position in view pixels.
    const TPoint d{pos.x - w.firstPos.x, pos.y - w.firstPos.y};
    // Returns false, with a zero delta, when the pointer is back at the press position.
    if (d.x == 0 && d.y == 0) {
        dx = dy = 0;
        return false;
    }
    const TPoint c = convFromCanvasScale(w, d);
    dx = c.x;
    dy = c.y;
    return true;
}

void calcViewBound(const TDrawWindow& w, TPoint& pos)
{
    const float z = w.zoom();
    // Below zoom 2 the position is left as it is.
    if (z < 2.0f) return;
    const int32_t zi = std::max(1, roundi(z));
    // Rounds down to a multiple of the rounded zoom, toward negative infinity. At zoom 3, 7 gives
    // 6 and -1 gives -3.
    const auto down = [zi](int32_t v) { return (v >= 0 ? v / zi : -((-v + zi - 1) / zi)) * zi; };
    pos.x = down(pos.x);
    pos.y = down(pos.y);
}

TPoint convToCanvasPoint(const TDrawWindow& w, const TPoint& pos)
{
    const sFPos f = w.convToCanvasPos(pos);
    return TPoint{roundi(f.x), roundi(f.y)};
}

TPoint convToCanvasPosEx(const TDrawWindow& w, const TPoint& pos)
{
    TPoint c = convToCanvasPoint(w, pos);
    if (const TPaper* p = w.paper()) {
        // Adding the active layer's offset gives a position in its image.
        const TPoint o = p->getLayerOfs(p->ActiveLayer());
        c.x += o.x;
        c.y += o.y;
    }
    return c;
}

// ---- colour pick ----

uint32_t pickUpColor(TDrawWindow& w, const TPoint& pos, uint32_t shift)
{
    TPaper* p = w.paper();
    if (!p) return 0;
    const TPoint c = convToCanvasPoint(w, pos);
    // Ctrl picks from the active layer's own image; otherwise the composited view image is read at
    // the canvas point.
    if (shift & platform::ssCtrl) {
        const CLayerData* ld = p->getActiveLayerData();
        if (!ld || !ld->imageTC || !ld->imageTC->isEnable()) return 0;
        return ld->imageTC->PixelGet(c.x + ld->viewPos.x, c.y + ld->viewPos.y);
    }
    return p->m_vram ? p->m_vram->PixelGet(c.x, c.y) : 0;
}

void doColorPicker(TDrawWindow& w, const TPoint& pos, uint32_t shift)
{
    if (w.isStrokingNow()) return;
    // Alpha is dropped for the comparison and set to opaque when the colour is stored.
    const uint32_t c = pickUpColor(w, pos, shift) & 0x00FFFFFFu;
    const TStroke* s = w.currentStroke();
    // The right button sets the background and any other button the foreground. A colour equal to
    // the current one is not set again.
    if (shift & platform::ssRight) {
        if (!s || c != (s->m_bgCol & 0x00FFFFFFu)) w.host().setBackgroundColor(c | 0xFF000000u);
    } else if (!s || c != (s->m_drawColor & 0x00FFFFFFu)) {
        w.host().setForegroundColor(c | 0xFF000000u);
    }
}

void spuitDown(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    if (pos) doColorPicker(*w, *pos, shift);
}

void spuitMouseMove(TDrawWindow* w, uint32_t shift, const TPoint* pos) { trackMouseMove(w, shift, pos); }

void pickerRDown(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    // Right-button picking works only when the profile enables it.
    if (!pos || !w->host().profile().useRBtnPicker) return;
    // Without Shift the right click acts as a left one and sets the foreground; with Shift it sets
    // the background.
    if (!(shift & platform::ssShift)) shift = (shift & ~platform::ssRight) | platform::ssLeft;
    doColorPicker(*w, *pos, shift);
}

// ---- click fills ----

void clickFillLDown(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    (void)shift;
    TPaper* p = w->paper();
    int32_t v = -1;
    // The sub kind maps to fill variants 0 to 4; any other value does nothing.
    if (!pos || !p || !mode::subKindToClickFillVariant(w->currentSubKind(), v)) return;
    const int32_t act = p->ActiveLayer();
    TFlowImage* flow = w->flowImage();
    w->syncObjects();
    const SToolSettings prf = toolSettings::get();
    // The seed tools start inside the active layer's image only.
    const auto inLayer = [&](TPoint& lp) {
        lp = convToCanvasPosEx(*w, *pos);
        const CLayerData* ld = p->getActiveLayerData();
        return ld && ld->imageTC && lp.x >= 0 && lp.y >= 0 && lp.x < ld->imageTC->imageSize.x &&
               lp.y < ld->imageTC->imageSize.y;
    };
    TPoint lp{};
    switch (v) {
    case 0: {
        const TStroke* s = w->currentStroke();
        // Fills with the stroke's draw colour, or with 0 when there is no stroke.
        p->eventFillAll(flow, act, s ? s->m_drawColor : 0u, true, true);
        break;
    }
    case 1: p->EventLayerClear(flow, act, true); break;
    // Variants 2 and 4 run the same seed fill and differ only in the flag v == 4.
    case 2:
    case 4:
        if (!inLayer(lp)) return;
        p->eventSeedFill(flow, act, lp, prf.fillAntiAlias, v == 4, true);
        break;
    case 3: {
        if (!inLayer(lp)) return;
        // The modifier keys decide how the wand's result joins the existing mask.
        const bool sh = exUtils::isKeyDown(VK_SHIFT), ct = exUtils::isKeyDown(VK_CONTROL),
                   al = exUtils::isKeyDown(VK_MENU);
        p->eventMagicWand(flow, act, lp, p->getMaskAddType(sh, ct, al, prf.UseOldShortCut), prf.wandAntiAlias, true);
        break;
    }
    default: return;
    }
    // These updates run only after a fill was dispatched; the early returns leave the window
    // untouched.
    w->setModified(true);
    w->UpdateAll();
    w->host().refreshPalette(w, false, false);
    w->setState(stDirty, true);
}

int wandCursorIndex(const TDrawWindow& w)
{
    // -1 leaves the cursor alone: the tool is not the wand, the window is in hook mode, or a
    // modifier picks another tool.
    if (w.currentSubKind() != tskMagicWand || w.isHookSysMode()) return -1;
    std::uint8_t set = 0;
    std::int32_t variant = 0;
    if (drawKeys::chooseModifierTool(w, set, variant, false)) return -1;
    const TPaper* p = w.paper();
    // The alternate cursor set starts 12 entries further on.
    const int fine = toolSettings::get().OtherToolCursor != 0 ? 12 : 0;
    // Without an active mask image the cursor is 22, whatever the cursor setting.
    if (!p || !p->hasActiveMaskImage()) return 22;
    const bool add = exUtils::isKeyDown(VK_SHIFT);
    const bool sub = exUtils::isKeyDown(oldShortCut() ? VK_CONTROL : VK_MENU);
    // Add gives 1, subtract 2, both 3. With the alternate set, Shift plus the subtract key gives
    // 22 + 12 + 3 = 37.
    const int k = add && sub ? 3 : (sub ? 2 : (add ? 1 : 0));
    return 22 + fine + k;
}

void clickFillMouseMove(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    trackMouseMove(w, shift, pos);
    const int c = wandCursorIndex(*w);
    if (c >= 0 && zBCursor::hasScreenCursor(c)) w->canvas()->setCursor(zBCursor::screenCursor(c));
}

// ---- drags ----

void dragLDown(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    (void)shift;
    TPaper* p = w->paper();
    if (!pos || !p) return;
    // A click during a keyboard move records that move and starts no drag.
    if (w->isInKeyOnly()) {
        endKeyMove(*w, pos, true);
        return;
    }
    // ptrDrag.variant is written only after a case below succeeds.
    const int32_t v = dragVariantOf(*w);
    SPointerDrag& d = w->ptrDrag;
    d.moved = false;
    d.figure = false;
    w->lastPos = *pos;
    switch (v) {
    case dvLayer: beginLayerMove(*w, false); break;
    case dvSelect:
        if (!p->hasActiveMaskImage()) return;
        // The press position and every later position are snapped the same way, so their
        // difference is a multiple of the rounded zoom.
        calcViewBound(*w, w->firstPos);
        beginSelectMove(*w);
        break;
    case dvBoth:
        if (!p->hasActiveMaskImage()) return;
        calcViewBound(*w, w->firstPos);
        // The layer start goes to tmpPos2 because beginSelectMove writes the ants start to tmpPos.
        beginLayerMove(*w, true);
        beginSelectMove(*w);
        break;
    case 9:
    case 10:
    case 11: {
        drawTransform::dragStart(*w, *pos);
        const sFPos f = w->convToCanvasPos(*pos);
        w->showInformation(float(roundi(f.x)), float(roundi(f.y)), iuoSelectStart);
        break;
    }
    case dvGradient:
    case dvCrop:
    case dvCrop2: {
        const sFPos f = w->convToCanvasPos(*pos);
        // The gradient keeps the exact start, while crops round it to a whole canvas pixel.
        d.tmpFPos = v == dvGradient ? f : sFPos{float(roundi(f.x)), float(roundi(f.y))};
        d.tmpFPos2 = d.tmpFPos;
        // Setting figure turns on the XOR preview drawn by dragShow.
        d.figure = true;
        w->setState(stShowGlyph, true);
        w->showInformation(d.tmpFPos.x, d.tmpFPos.y, iuoSelectStart);
        break;
    }
    default: return;
    }
    if (movesLayer(v) || movesSelection(v)) w->showInformation(0, 0, iuoOffsetUV);
    d.variant = v;
}

void dragHold(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    (void)shift;
    SPointerDrag& d = w->ptrDrag;
    // Nothing happens when no drag is running or when the pointer has not moved since the last
    // event.
    if (!pos || d.variant < 0 || (pos->x == w->lastPos.x && pos->y == w->lastPos.y)) return;
    switch (d.variant) {
    case dvLayer:
    case dvSelect:
    case dvBoth: {
        TPoint at = *pos;
        // Selection moves snap the position in the same way the press was snapped.
        if (d.variant != dvLayer) calcViewBound(*w, at);
        TPoint delta{};
        getDragDelta(*w, at, delta.x, delta.y);
        moveTo(*w, d.variant, delta);
        break;
    }
    case dvGradient:
        // The end is taken through correctLinePos from the press position and the pointer, as
        // dragLUp does on release.
        d.tmpFPos2 = w->convToCanvasPos(figureTools::correctLinePos(w, w->firstPos, *pos));
        w->canvas()->update();
        w->showInformation(d.tmpFPos2.x - d.tmpFPos.x, d.tmpFPos2.y - d.tmpFPos.y, iuoSelectEnd);
        break;
    case dvCrop:
    case dvCrop2: {
        w->updateMousePos(*pos);
        w->canvas()->update();
        const sBox b = cropBox(*w, *pos);
        w->showInformation(float(b.w), float(b.h), iuoSelectEnd);
        break;
    }
    case 9:
    case 10:
    case 11: {
        drawTransform::drag(*w, *pos);
        TPoint delta{};
        getDragDelta(*w, *pos, delta.x, delta.y);
        w->showInformation(float(delta.x), float(delta.y), iuoSelectEnd);
        break;
    }
    default: break;
    }
    // Mouse drags keep the last pointer position here, while keyboard moves use lastPos as their
    // offset.
    w->lastPos = *pos;
    w->TimerAutoScroll()->start();
}

void dragLUp(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    (void)shift;
    SPointerDrag& d = w->ptrDrag;
    const int32_t v = d.variant;
    // Keyboard moves end only through endKeyMove.
    if (!pos || v < 0 || v == dvKeyLayer || v == dvKeyBoth || v == dvKeySelect) return;
    if (drawTransform::isTransformVariant(v)) {
        drawTransform::dragEnd(*w);
        d.variant = -1;
        return;
    }
    // stDirty is read before it is cleared below and is passed to UpdateView.
    const bool redraw = w->hasState(stDirty);
    w->restoreSmoothZoom();
    // A release at the press position records nothing, and layers moved for display are put back.
    if (pos->x != w->firstPos.x || pos->y != w->firstPos.y) {
        TPoint at = *pos;
        if (v == dvSelect || v == dvBoth) calcViewBound(*w, at);
        TPoint delta{};
        getDragDelta(*w, at, delta.x, delta.y);
        switch (v) {
        case dvLayer:
        case dvSelect:
        case dvBoth: commitMove(*w, v, delta); break;
        case dvGradient:
            // The end the drag showed: angle-snapped while the constraint key is held.
            d.tmpFPos2 = w->convToCanvasPos(figureTools::correctLinePos(w, w->firstPos, *pos));
            applyGradient(*w);
            break;
        case dvCrop:
        case dvCrop2: applyCrop(*w, *pos); break;
        default: break;
        }
    } else if (movesLayer(v)) {
        placeLayers(*w, TPoint{0, 0});
    }
    // The ants are rebuilt after any selection move, whether it was recorded or not.
    if (movesSelection(v) && w->paper()->maskMngr) w->paper()->maskMngr->createAntsEx(-1);
    endDragState(*w);
    w->UpdateView(redraw);
    w->UpdateAll();
    w->setModified(true);
    w->setState(stDirty, false);
    w->setState(stShowGlyph, false);
    w->host().refreshPalette(w, false, false);
    w->invalidateView(true, false);
}

void dragRDown(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    if (w->isInKeyOnly()) {
        // A right click cancels a keyboard move; after a non-zero offset the view is first marked
        // dirty.
        if (w->lastPos.x != 0 || w->lastPos.y != 0) w->setState(stDirty, true);
        endKeyMove(*w, pos, false);
        return;
    }
    pickerRDown(w, shift, pos);
}

void dragKeyDown(TDrawWindow* w, int vkey, uint32_t data)
{
    (void)data;
    // While a mouse button is down only Escape acts: it cancels the drag and releases the button.
    if (w->hasState(stLBtn) || w->hasState(stRBtn) || w->hasState(stMBtn)) {
        if (vkey == VK_ESCAPE) {
            cancelDrag(*w);
            w->releaseLeftOrRight(true, nullptr);
        }
        return;
    }
    // Otherwise keys go to the transform tool or to the running keyboard move, or they may start a
    // new one.
    if (drawTransform::isTransformVariant(dragVariantOf(*w)))
        drawTransform::keyMove(*w, vkey);
    else if (w->isInKeyOnly())
        keyMove(*w, vkey);
    else
        startKeyMove(*w, dragVariantOf(*w), vkey);
}

void dragMouseMove(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    trackMouseMove(w, shift, pos);
    if (pos && drawTransform::isTransformVariant(dragVariantOf(*w))) drawTransform::hover(*w, *pos);
}

bool dragShow(TDrawWindow* w, QPainter* dc)
{
    const SPointerDrag& d = w->ptrDrag;
    TPaper* p = w->paper();
    // Only crop and gradient drags set figure.
    if (!dc || !p || !d.figure) return false;
    dc->save();
    if (!w->viewRgn.isEmpty()) dc->setClipRegion(QRegion(w->viewRgn, Qt::WindingFill));
    // XOR drawing: drawing the same shape a second time restores the pixels underneath.
    dc->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc->setPen(QPen(QColor(255, 255, 255), 0));
    dc->setBrush(Qt::NoBrush);
    if (d.variant == dvGradient) {
        sFPos a = d.tmpFPos, b = d.tmpFPos2;
        p->convToViewPos(a);
        p->convToViewPos(b);
        dc->drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
    } else {
        // The crop box is rebuilt from lastPos and each corner is converted separately, so a
        // rotated view gets a rotated outline.
        const sBox b = cropBox(*w, w->lastPos);
        QPolygon poly;
        for (TPoint q : {TPoint{b.x, b.y}, TPoint{b.x + b.w, b.y}, TPoint{b.x + b.w, b.y + b.h}, TPoint{b.x, b.y + b.h}}) {
            p->convToViewPos(q);
            poly << QPoint(q.x, q.y);
        }
        dc->drawPolygon(poly);
    }
    dc->restore();
    return true;
}

void dragForceEnd(TDrawWindow* w, const TPoint* pos)
{
    if (w->isInKeyOnly())
        endKeyMove(*w, pos, true);
    else
        commonForceEnd(w, pos);
}

bool startKeyMove(TDrawWindow& w, int32_t v, int vkey)
{
    TPoint step{};
    // A move starts only for dvLayer to dvBoth with an arrow key, outside hook mode and with a
    // paper.
    if (v < dvLayer || v > dvBoth || !arrowStep(vkey, step) || w.isHookSysMode() || !w.paper()) return false;
    // Selection moves need an active mask image.
    if (v != dvLayer && !w.paper()->hasActiveMaskImage()) return false;
    // Both positions start at zero, so lastPos becomes the gathered offset.
    w.firstPos = w.lastPos = TPoint{0, 0};
    // A replaying paper is refused by the temporary tool, as its drags are.
    if (!drawKeys::enterTempTool(w, 5, v + dvKeyLayer)) return false;
    w.setState(stKeyOnly, true);
    // The key variant is the drag variant plus dvKeyLayer, which is the range endKeyMove checks.
    w.ptrDrag.variant = v + dvKeyLayer;
    if (movesLayer(v)) beginLayerMove(w, false);
    if (movesSelection(v)) beginSelectMove(w);
    w.host().outputStatusHint(zbRes::loadString(zbStr::S_DW_KEYMOVE_BEGIN));
    w.host().setMoveOkEnabled(true);
    // The key that started the move becomes its first step.
    keyMove(w, vkey);
    return true;
}

void endKeyMove(TDrawWindow& w, const TPoint* pos, bool commit)
{
    const int32_t v = w.ptrDrag.variant;
    if (v < dvKeyLayer || v > dvKeyBoth) return;
    const TPoint ofs = w.lastPos;
    // Committing with a zero offset is handled as a cancel.
    const bool done = commit && (ofs.x != 0 || ofs.y != 0);
    if (done) {
        // The move turned the smoothed view off as a drag does; its end brings it back.
        w.restoreSmoothZoom();
        commitMove(w, v, ofs);
        if (movesSelection(v) && w.paper()->maskMngr) w.paper()->maskMngr->createAntsEx(-1);
        endDragState(w);
        w.UpdateAll();
    } else {
        cancelDrag(w);
    }
    w.setState(stKeyOnly, false);
    // stForceEnd is set only for the commonForceEnd call, and its earlier value is put back
    // afterwards.
    const bool force = w.hasState(stForceEnd);
    w.setState(stForceEnd, true);
    commonForceEnd(&w, pos);
    w.setState(stForceEnd, force);
    if (done) w.setModified(true);
    w.host().outputStatusHint(zbRes::loadString(zbStr::S_DW_KEYMOVE_END));
    w.host().setMoveOkEnabled(false);
    w.host().refreshPalette(&w, false, false);
}

void cancelDrag(TDrawWindow& w)
{
    SPointerDrag& d = w.ptrDrag;
    const int32_t v = d.variant;
    if (v < 0) return;
    w.restoreSmoothZoom();
    TPaper* p = w.paper();
    // The layers and ants are restored only if something was shown moved.
    if (p && d.moved) {
        if (movesLayer(v)) placeLayers(w, TPoint{0, 0});
        if (movesSelection(v) && p->maskMngr) p->maskMngr->createAntsEx(-1);
    }
    // figure is read before endDragState clears it, so the repaint below runs without the preview.
    const bool hadFigure = d.figure;
    endDragState(w);
    w.setState(stShowGlyph, false);
    w.setState(stDirty, false);
    if (p) w.UpdateAll();
    if (hadFigure) w.canvas()->update();
}

}  // namespace drawProcs
