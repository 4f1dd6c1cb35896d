/*
 * Matches key messages against an ordered accelerator table and runs the first row that fits,
 * either directly or through the SDrawKeyOps callbacks, so the caller supplies what lies outside
 * the window. A row fits when its modifiers are held, its modsUp keys are up, and its condition
 * holds for the window's focus, replay, transform and tool state. A second part works out which
 * temporary tool the held modifiers ask for. enterTempTool then stores the palette's sub-mode in
 * FOldToolSubKind, switches to the temporary tool and sets stHookSysMode. While that state is set,
 * modifierSubKind and enterTempTool leave the temporary tool alone.
 */
#include "docwindow/draw_window_keys.h"

#include <QApplication>

#include <cmath>

#include "brush/stroke.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "document/layer_mode.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/select_transform.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "raster/draw_trunc.h"

namespace drawKeys {

using A = EKeyAction;
using C = EKeyCond;

// Row order decides shared keys. Escape during a replay with Ctrl up toggles the pause, even while
// a transform runs, because that row comes before the transform row. Extra modifiers are ignored
// unless listed in modsUp, so Ctrl+Shift+'+' still zooms in. F6 with Ctrl held matches the
// switchWindow row first; the plain F6 row also refuses Ctrl.
const std::array<SAccelRow, 23> accelTable = {{
    {VK_BACK, 0, 0, C::noTransform, A::deleteOrClear, false},
    {VK_DELETE, 0, 0, C::noTransform, A::deleteOrClear, false},
    {VK_RETURN, 0, 0, C::replayNoCtrl, A::togglePause, true},
    {VK_ESCAPE, 0, 0, C::replayNoCtrl, A::togglePause, true},
    {VK_RETURN, 0, 0, C::transform, A::transformEnd, false},
    {VK_ESCAPE, 0, 0, C::transform, A::transformEnd, false},
    {VK_RETURN, 0, 0, C::toolKeyMove, A::toolKey, true},
    {VK_ESCAPE, 0, 0, C::toolKeyMove, A::toolKey, true},
    // Space commits a keyboard move as Enter does, wherever the keyboard is.
    {VK_SPACE, 0, 0, C::toolKeyMove, A::toolKey, true},
    {VK_LEFT, 0, 0, C::unfocused, A::toolKey, true},
    {VK_UP, 0, 0, C::unfocused, A::toolKey, true},
    {VK_RIGHT, 0, 0, C::unfocused, A::toolKey, true},
    {VK_DOWN, 0, 0, C::unfocused, A::toolKey, true},
    {VK_INSERT, 0, 0, C::noTransform, A::selectFill, false},
    {'F', kmCtrl | kmAlt, 0, C::always, A::filterRepeat, true},
    {'N', kmCtrl | kmShift | kmAlt, 0, C::always, A::newLayer, true},
    {VK_ADD, kmCtrl, 0, C::notMinimised, A::zoomIn, true},
    {VK_OEM_PLUS, kmCtrl, 0, C::notMinimised, A::zoomIn, true},
    {VK_SUBTRACT, kmCtrl, 0, C::notMinimised, A::zoomOut, true},
    {VK_OEM_MINUS, kmCtrl, 0, C::notMinimised, A::zoomOut, true},
    {VK_F1 + 4, 0, 0, C::always, A::zoomIn, true},               // F5
    {VK_F1 + 5, kmCtrl, 0, C::always, A::switchWindow, true},    // Ctrl+F6
    {VK_F1 + 5, 0, kmCtrl, C::always, A::zoomOut, true},         // F6
}};

namespace {

bool hasFocus(const TDrawWindow& w)
{
    const QWidget* f = QApplication::focusWidget();
    // With no focused widget this is false, so the unfocused conditions hold.
    return f && (f == &w || w.isAncestorOf(f));
}

bool isKeyMoveTool(TToolSubKind k)
{
    return k == tskSelectKeyMove || k == tskLayerKeyMove || k == tskLayerKeyMoveWithSelection;
}

struct SKeyFacts {
    std::uint8_t mods = 0;
    bool transform = false;
};

bool condHolds(const TDrawWindow& w, const SAccelRow& r, const SKeyFacts& k)
{
    // Example for the plain F6 row (mods 0, modsUp kmCtrl): held Ctrl gives k.mods 4, and 4 & 4 is
    // not 0, so the row is rejected.
    if ((k.mods & r.mods) != r.mods || (k.mods & r.modsUp) != 0) return false;
    switch (r.cond) {
    case C::always: return true;
    case C::noTransform: return !k.transform;
    case C::replayNoCtrl: return w.m_eventPlaying && !(k.mods & kmCtrl);
    case C::transform: return k.transform;
    case C::toolKeyMove:
        return !w.hasState(stForceEnd) && !hasFocus(w) && isKeyMoveTool(w.currentSubKind());
    case C::unfocused: return !w.hasState(stForceEnd) && !hasFocus(w);
    case C::notMinimised: return !w.isMinimized();
    }
    // Reached only for a condition value outside the enum.
    return false;
}

const SAccelRow* findRow(const TDrawWindow& w, int vkey, const SKeyFacts& k)
{
    // Table order is the priority: the first row that fits wins.
    for (const SAccelRow& r : accelTable)
        if (r.vkey == vkey && condHolds(w, r, k)) return &r;
    return nullptr;
}

// Clears the active layer when the edit gate lets it.
bool clearActiveLayer(TDrawWindow& w)
{
    TPaper* p = w.paper();
    if (!p || !w.canAcceptEditCmd(true, false, true)) return false;
    // A clear the paper refuses still counts as handled but skips the redraw.
    if (!p->EventLayerClear(w.flowImage(), p->ActiveLayer(), true)) return true;
    p->UpdateVRAM(true, true);
    w.UpdateAll();
    return true;
}

}  // namespace

bool canDeleteWithSelect(const TDrawWindow& w)
{
    const TPaper* p = w.paper();
    return p && p->hasActiveMaskImage() && p->bEnbMask && !w.isInKeyOnly();
}

bool doSelectFill(TDrawWindow& w, std::int32_t idx, std::uint32_t color, bool undo, bool rec)
{
    TPaper* p = w.paper();
    // The edit gate is asked only when recording; an unrecorded fill goes ahead without it.
    if (!p || (rec && !w.canAcceptEditCmd(true, false, true))) return false;
    const bool ok = p->eventFillAll(w.flowImage(), idx, color, undo, rec);
    // The view is refreshed whether or not the fill succeeded.
    p->UpdateView(true);
    w.UpdateAll();
    return ok;
}

bool doSelectDelete(TDrawWindow& w)
{
    TPaper* p = w.paper();
    if (!p) return false;
    const bool ok = p->eventDeleteSelected(w.flowImage(), p->ActiveLayer(), p->m_canvascolor, true, true);
    p->UpdateView(true);
    w.UpdateAll();
    return ok;
}

bool createLayer(TDrawWindow& w, int lm)
{
    TPaper* p = w.paper();
    if (!p || !p->CanLayerAdd(-1)) return false;
    // The redraw happens only when the add succeeds, but true is returned either way once
    // CanLayerAdd allows it.
    if (p->eventLayerAdd(w.flowImage(), lm, true)) {
        p->syncStroke();
        p->UpdateVRAM(true, true);
        w.UpdateAll();
    }
    return true;
}

bool checkKeyboardAccelarator(TDrawWindow& w, int vkey, std::uint32_t data, const SDrawKeyOps& ops)
{
    // Auto-repeats take no accelerator, so holding F5 zooms in only once.
    if (data & kKeyRepeatBit) return false;
    SKeyFacts k;
    // The message's own shift state is preferred over the keys held now, which may have changed
    // since the message was sent.
    if (ops.shift) {
        if (*ops.shift & platform::ssCtrl) k.mods |= kmCtrl;
        if (*ops.shift & platform::ssShift) k.mods |= kmShift;
        if (*ops.shift & platform::ssAlt) k.mods |= kmAlt;
    } else {
        if (exUtils::isKeyDown(VK_CONTROL)) k.mods |= kmCtrl;
        if (exUtils::isKeyDown(VK_SHIFT)) k.mods |= kmShift;
        if (exUtils::isKeyDown(VK_MENU)) k.mods |= kmAlt;
    }
    k.transform = ops.isFreeTransform ? ops.isFreeTransform(w) : isFreeTransform(w);
    w.syncObjects();
    const SAccelRow* r = findRow(w, vkey, k);
    if (!r) return false;

    // Zoom keys zoom about the client area's centre: an 800x600 client zooms about (400,300).
    const TPoint centre{w.clnSize.x / 2, w.clnSize.y / 2};
    TPaper* p = w.paper();
    switch (r->action) {
    case A::deleteOrClear:
        // The selection path answers its own result; otherwise the whole active layer is cleared.
        if (canDeleteWithSelect(w)) return ops.selectDelete ? ops.selectDelete(w) : doSelectDelete(w);
        return clearActiveLayer(w);
    case A::togglePause:
        if (ops.togglePause) ops.togglePause(w);
        break;
    case A::transformEnd:
        if (ops.transformEnd) ops.transformEnd(w, vkey == VK_RETURN);
        break;
    case A::toolKey:
        if (w.eventProcs) w.eventProcs->onKeyDown(&w, vkey, data);
        break;
    case A::selectFill: {
        if (!p) return false;
        const TStroke* s = w.currentStroke();
        // With no stroke the fill colour is 0; with Shift held it is the background colour instead
        // of the drawing colour.
        const std::uint32_t col = !s ? 0 : (k.mods & kmShift) ? s->m_bgCol : s->m_drawColor;
        return doSelectFill(w, p->ActiveLayer(), col, true, true);
    }
    case A::filterRepeat:
        if (ops.filterRepeat) ops.filterRepeat();
        break;
    case A::newLayer: createLayer(w, LM_STD); break;
    case A::zoomIn: w.doZoom(centre, true); break;
    case A::zoomOut: w.doZoom(centre, false); break;
    case A::switchWindow:
        if (ops.switchWindow) ops.switchWindow((k.mods & kmShift) != 0);
        break;
    }
    // Rows that fall through here answer their taken flag, even when their callback slot is empty.
    return r->taken;
}

bool checkSysKeyAccelarator(TDrawWindow&, int vkey, std::uint32_t, const SDrawKeyOps& ops)
{
    // Only the key code is checked here; the caller's system-key route supplies the Alt.
    if (vkey != VK_F1 + 3) return false;  // F4
    if (ops.closeMain) ops.closeMain();
    return true;
}

bool isFreeTransform(const TDrawWindow& w)
{
    const TPaper* p = w.paper();
    const TSelectTransform* t = p ? p->FFreeTransformer : nullptr;
    // With no paper or no transformer this is false.
    return t && (t->FIsTransformSelect || t->FIsTransformImage);
}

namespace {

// The active selection holds the pointer's pixel.
bool pointerOverSelection(const TDrawWindow& w)
{
    const TPaper* p = w.paper();
    const CMaskData* m = p && p->maskMngr ? p->maskMngr->getActiveMask() : nullptr;
    if (!m || !p->hasActiveMaskImage()) return false;
    // Without a canvas the pointer counts as being at the view origin.
    const TPoint c = w.canvas() ? w.canvas()->toView(w.canvas()->mapFromGlobal(QCursor::pos())) : TPoint{0, 0};
    // Canvas positions count from pixel centres: the nearest is the pixel under it.
    const sFPos cp = w.convToCanvasPos(c);
    // Rounding picks the nearest pixel; any mask value above zero counts as selected.
    return m->getMaskValue(drawTrunc::round32(cp.x), drawTrunc::round32(cp.y)) > 0;
}

}  // namespace

bool chooseModifierTool(const TDrawWindow& w, std::uint8_t& set, std::int32_t& variant, bool noSelMove)
{
    const TToolSubKind cur = w.host().toolSubMode();
    set = mode::subKindToEventSet(cur);
    variant = mode::subKindToVariant(cur);
    const TPaper* p = w.paper();
    // Selection-like tools suppress the colour pick and the pen-size shortcut, so their own
    // modifier uses stay free.
    const bool selLike = (set == 4 && variant == 3 && p && p->hasActiveMaskImage()) || set == 8;
    const bool alt = exUtils::isKeyDown(VK_MENU), ctrl = exUtils::isKeyDown(VK_CONTROL),
               shift = exUtils::isKeyDown(VK_SHIFT), space = exUtils::isKeyDown(VK_SPACE);
    const bool transform = isFreeTransform(w);
    const bool ctrlSpace = ctrl && space;
    const bool penSize = ctrl && alt && !space && !selLike && !transform;
    // The shortcut preference chooses between two key layouts. In layout 0, Alt+Space without Ctrl
    // means rotation; in layout 1, Alt alone means rotation (with no transform running) and Shift
    // alone picks.
    const int mode = w.host().profile().UseOldShortCut ? 1 : 0;
    bool rotation, hand, pick, zoomOutKey;
    if (mode == 0) {
        rotation = alt && space && !ctrl;
        hand = space && !ctrl && !alt;
        pick = alt && !ctrl && !space && !selLike && set != 1 && !transform;
        zoomOutKey = alt;
    } else {
        rotation = alt && !ctrl && !shift && !space && !transform;
        hand = space && !ctrl && !alt;
        pick = shift && !ctrl && !alt && !space && !selLike && set != 3 && set != 1 && !transform;
        zoomOutKey = ctrl;
    }
    // The order of these branches is the priority. Ctrl+Alt+Space gives set 1, variant 1, because
    // penSize already needs Space up. When nothing matches, set and variant keep the palette's
    // values and the result is false.
    if (ctrlSpace) {
        set = 1;
        variant = alt ? 1 : 0;
    } else if (penSize) {
        set = 3;
        variant = 2;
    } else if (hand) {
        set = 3;
        variant = 0;
    } else if (rotation) {
        set = 3;
        variant = 1;
    } else if (pick) {
        set = 2;
        variant = 0;
    } else if (set == 1 && zoomOutKey) {
        variant = 1;
    } else if (!noSelMove && set == 8 && !shift && !(mode == 1 ? ctrl : alt) && pointerOverSelection(w)) {
        set = 5;
        variant = 1;
    } else {
        return false;
    }
    return true;
}

TToolSubKind modifierSubKind(const TDrawWindow& w)
{
    // While a temporary tool is in force, the current sub-kind is shown as it stands.
    if (w.isHookSysMode()) return w.currentSubKind();
    std::uint8_t set = 0;
    std::int32_t variant = 0;
    // Over selected pixels a selection tool shows the drag cursor itself.
    if (chooseModifierTool(w, set, variant, true)) {
        const TToolSubKind k = mode::subKindOfSet(set, variant);
        // A set and variant with no sub-kind fall back to the palette's sub-kind.
        if (k != mode::noSubKind) return k;
    }
    return w.currentSubKind();
}

bool enterTempTool(TDrawWindow& w, std::uint8_t set, std::int32_t variant)
{
    if (w.isHookSysMode()) return false;
    if (w.m_eventPlaying && mode::isDocumentEditSet(set)) return false;
    const TToolSubKind k = mode::subKindOfSet(set, variant);
    if (k == mode::noSubKind) return false;
    // The palette's sub-mode must be read before the change below, or the temporary tool would be
    // stored as the one to return to.
    w.FOldToolSubKind = w.host().toolSubMode();
    w.host().changeToolSubMode(k);
    w.setState(stHookSysMode, true);
    // Event procs are rebuilt only after the state flag is set, so they see the temporary tool.
    w.updateEventProcs(false);
    return true;
}

bool enterTempToolOnPress(TDrawWindow& w, bool right)
{
    std::uint8_t set = 0;
    std::int32_t variant = 0;
    if (!chooseModifierTool(w, set, variant, false)) return false;
    // The right button accepts only sets 1, 2 and 3; anything else leaves the palette's tool in
    // place.
    if (right && set != 1 && set != 2 && set != 3) return false;
    return enterTempTool(w, set, variant);
}

}  // namespace drawKeys
