// Pointer input of the document window: the input records, the button
// handlers that call them, and the freehand stroke road from a sample to the
// paper's engine.
#include <chrono>
#include <cmath>

#include <QCursor>
#include <QTimer>

#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "docwindow/draw_window_keys.h"
#include "docwindow/figure_tools.h"
#include "docwindow/grid_snap.h"
#include "docwindow/pointer_tools.h"
#include "docwindow/text_tool.h"
#include "document/flow_image.h"
#include "document/paper.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"

namespace {

// Milliseconds from the steady clock, cut to 32 bits, so the value wraps after about 49.7 days; it
// only stamps the host's m_lastStroke.
uint32_t nowMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The middle button's temporary tools by the profile's index, as (set, variant).
constexpr struct {
    // Eleven entries, indices 0 to 10, the range of the profile's mouseMBtnFunc; enterMButtonTool
    // refuses any other index. set is the event set that eventProcsOfSet takes, and variant goes
    // with it to drawKeys::enterTempTool.
    uint8_t set;
    int32_t variant;
} kMButtonTools[] = {
    {3, 0}, {3, 1}, {3, 2}, {5, 0}, {5, 3}, {7, 0}, {7, 3}, {4, 2}, {8, 0}, {8, 3}, {4, 3},
};

}  // namespace

namespace drawProcs {

// Do-nothing procedures for the slots of a record whose tool ignores that event; emptyExe answers
// false, which callExeProc passes on.
void emptyMouse(TDrawWindow*, uint32_t, const TPoint*) {}
void emptyKey(TDrawWindow*, int, uint32_t) {}
bool emptyShow(TDrawWindow*, QPainter*) { return false; }
bool emptyExe(TDrawWindow*, const TPoint*, const TPoint*) { return false; }
void emptyForceEnd(TDrawWindow*, const TPoint*) {}

namespace {

// Short names so that each record of the tables below fits on a line or two.
constexpr TMouseProc E = emptyMouse;
constexpr TKeyProc EK = emptyKey;
constexpr TShowProc ES = emptyShow;
constexpr TExeProc EX = emptyExe;

// Sets 0 to 5; sets 6 to 8 (lines and shapes, fill shapes, selection
// shapes) are the figure tools' own records.
const SEventProcs kRecords[6] = {
    // 0 freehand
    {locusLDown, locusDrag, locusLUp, resetGrabberScale, pickerRDown, E, E, E, trackMouseMove, EK, ES, EX,
     commonForceEnd},
    // 1 zoom
    {zoomLDown, E, E, resetGrabberScale, zoomLDown, E, E, E, trackMouseMove, EK, ES, EX, commonForceEnd},
    // 2 colour pick
    {spuitDown, E, E, resetGrabberScale, spuitDown, E, E, E, spuitMouseMove, EK, ES, EX, commonForceEnd},
    // 3 view drag
    {viewDragDown, viewDragHold, viewDragUp, resetGrabberScale, viewDragDown, viewDragHold, viewDragUp, E,
     trackMouseMove, viewDragKeyDown, ES, EX, commonForceEnd},
    // 4 click fill
    {clickFillLDown, E, E, resetGrabberScale, pickerRDown, E, E, E, clickFillMouseMove, EK, ES, EX, commonForceEnd},
    // 5 drag and transform
    {dragLDown, dragHold, dragLUp, resetGrabberScale, dragRDown, E, E, E, dragMouseMove, dragKeyDown, dragShow, EX,
     dragForceEnd},
};
// 9 text
const SEventProcs kText = {textTool::textLDown, E, E, resetGrabberScale, pickerRDown, E, E, E, trackMouseMove, EK, ES,
                           EX, commonForceEnd};

// Every slot is empty, the force end included: the record that emptyEventProcs hands out.
const SEventProcs kEmpty = {E, E, E, E, E, E, E, E, E, EK, ES, EX, emptyForceEnd};

}  // namespace

// Figure tools answer first (their own sets), then set 9 is text; anything else below 6 indexes
// the table, and every other set falls back to freehand, e.g. set 12 gives kRecords[0].
PSEventProcs eventProcsOfSet(uint8_t set)
{
    if (PSEventProcs figures = figureTools::eventProcsOfSet(set)) return figures;
    if (set == 9) return &kText;
    return &kRecords[set < 6 ? set : 0];
}
PSEventProcs emptyEventProcs() { return &kEmpty; }

// A mouse press begins a freehand stroke at pressure 1 (doPaint's first sample only begins it).
// When the tablet recognises the pen, tabletPacket drives the stroke, so the mouse does nothing.
void locusLDown(TDrawWindow* w, uint32_t, const TPoint* pos)
{
    if (!pos || w->host().tabletRecognised()) return;
    w->doPaint(float(pos->x), float(pos->y), 1.0f, w->currentStroke(), false);
}

// The pointer position is kept even while the pen paints, so the loupe and information follow it.
// The auto-scroll timer is started again on each mouse sample.
void locusDrag(TDrawWindow* w, uint32_t, const TPoint* pos)
{
    if (!pos) return;
    w->updateMousePos(*pos);
    if (w->host().tabletRecognised() || w->nowTabletPaint) return;
    w->doPaint(float(pos->x), float(pos->y), 1.0f, w->currentStroke(), false);
    w->TimerAutoScroll()->start();
}

// The release adds a last sample and ends the stroke; smooth zoom comes back even without a
// position.
void locusLUp(TDrawWindow* w, uint32_t, const TPoint* pos)
{
    if (pos) w->chkStrokeEnd(float(pos->x), float(pos->y), w->currentStroke(), false, true);
    w->restoreSmoothZoom();
}

// Before the paper is ready the pointer's canvas position is not tracked.
void trackMouseMove(TDrawWindow* w, uint32_t, const TPoint* pos)
{
    if (pos && w->paper() && w->paper()->m_ready) w->updateMousePos(*pos);
}

// Set 1 uses this for both buttons: the right button inverts the tool. Zoom-in tool with the left
// button: false == false, in; with the right: false == true, out. The zoom-out tool with the left
// gives true == false, out.
void zoomLDown(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    if (!pos) return;
    const bool in = (w->currentSubKind() == tskZoomOut) == ((shift & platform::ssRight) != 0);
    w->doZoom(*pos, in);
}

void viewDragDown(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    if (pos) w->viewDragDown(shift, *pos);
}
void viewDragHold(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    if (pos) w->viewDragHold(shift, *pos);
}
void viewDragUp(TDrawWindow* w, uint32_t shift, const TPoint* pos)
{
    if (pos) w->viewDragUp(shift, *pos);
}
void viewDragKeyDown(TDrawWindow* w, int vkey, uint32_t) { w->viewDragKeyDown(vkey); }

// Puts a visible grabber control back to scale 1 on this event.
void resetGrabberScale(TDrawWindow* w, uint32_t, const TPoint*)
{
    IGrabberControl* g = w->host().grabberControl();
    if (g && g->isVisible()) g->setScale(1.0f);
}

// Releases whichever button is held, checked left, right, middle. The middle button runs the left
// up procedure, as it drives the left procedures. Without a position no up procedure runs but the
// flag is still cleared. The glyph flag is read first because the line below clears it; the view
// is then painted again, and showGlyph draws nothing once the flag is gone.
void commonForceEnd(TDrawWindow* w, const TPoint* pos)
{
    const bool glyph = w->hasState(stShowGlyph);
    const PSEventProcs r = w->eventProcs;
    if (w->hasState(stLBtn)) {
        if (pos) r->onLUp(w, platform::ssLeft, pos);
        w->setState(stLBtn, false);
    } else if (w->hasState(stRBtn)) {
        if (pos) r->onRUp(w, platform::ssRight, pos);
        w->setState(stRBtn, false);
    } else if (w->hasState(stMBtn)) {
        if (pos) r->onLUp(w, platform::ssLeft, pos);
        w->setState(stMBtn, false);
    }
    w->leaveTempTool(false);
    w->drawState &= ~(stFirst | stDirty | stIgnore | stMultiSelect | stShowGlyph);
    w->stopAutoScroll();
    if (glyph) w->UpdateView(false);
    if (pos)
        w->UpdateControls(pos->x, pos->y);
    else
        w->UpdateControls();
}

}  // namespace drawProcs

// ---- dispatch ----

void TDrawWindow::updateEventProcs(bool forceEnd)
{
    // With forceEnd the old record ends its operation at the cursor before the record is replaced
    // by the one for the palette's current sub-kind.
    if (forceEnd && eventProcs) callForceEnd(eventProcs->forceEnd, true);
    const uint8_t set = mode::subKindToEventSet(currentSubKind());
    eventProcs = drawProcs::eventProcsOfSet(set);
}

void TDrawWindow::callEventProc(uint32_t shift, const TPoint* pos, TMouseProc proc)
{
    if (proc) proc(this, shift, pos);
}

// stForceEnd is set for the call's length, so WMKeyDown passes no keys to the record meanwhile.
// The position given is the cursor's current position mapped into the canvas and through its
// toView.
void TDrawWindow::callForceEnd(TForceEndProc proc, bool withPos)
{
    if (!proc) return;
    setState(stForceEnd, true);
    const TPoint p = m_canvas->toView(m_canvas->mapFromGlobal(QCursor::pos()));
    proc(this, withPos ? &p : nullptr);
    setState(stForceEnd, false);
}

// Objects are synchronised before every execute procedure runs.
bool TDrawWindow::callExeProc(const TPoint* first, const TPoint* second, TExeProc proc)
{
    if (!proc) return false;
    syncObjects();
    return proc(this, first, second);
}

// Outside a replay any input starts; during one, only tools whose event set does not edit the
// document.
bool TDrawWindow::canStartInput() const
{
    if (!m_eventPlaying) return true;
    return !mode::isDocumentEditSet(mode::subKindToEventSet(currentSubKind()));
}

void TDrawWindow::beepRefused() { m_host->beep(); }

bool TDrawWindow::enterMButtonTool(int32_t func)
{
    // An index outside the table means no middle-button tool, so the press uses the palette's
    // tool.
    if (func < 0 || func >= int32_t(std::size(kMButtonTools))) return false;
    return drawKeys::enterTempTool(*this, kMButtonTools[func].set, kMButtonTools[func].variant);
}

void TDrawWindow::leaveTempTool(bool withPos)
{
    // No force end on the way back: the up procedure (or the abandoned
    // drag's cancel) has already ended the operation, and a forced end would
    // end it a second time.
    (void)withPos;
    // Only a temporary tool (stHookSysMode) has something to undo: the palette goes back to the
    // saved sub-kind and the record is rebuilt directly, with no force end.
    if (!hasState(stHookSysMode)) return;
    m_host->changeToolSubMode(FOldToolSubKind);
    drawState &= ~(stShowGlyph | stHookSysMode);
    eventProcs = drawProcs::eventProcsOfSet(mode::subKindToEventSet(currentSubKind()));
}

// While stDirty is set and the tool belongs to set 5, 6 or 7 the view must not be refreshed;
// otherwise it may.
bool TDrawWindow::canRefreshView() const
{
    if (!hasState(stDirty)) return true;
    const uint8_t set = mode::subKindToEventSet(currentSubKind());
    return !(set == 5 || set == 6 || set == 7);
}

// Answers true whenever the glyph flag is set and a record exists, whatever the show procedure
// answers.
bool TDrawWindow::showGlyph(QPainter* dc)
{
    if (!hasState(stShowGlyph) || !eventProcs) return false;
    eventProcs->showProc(this, dc);
    return true;
}

// Keys go to the record unless a force end is running; the controls are updated either way.
void TDrawWindow::WMKeyDown(int vkey, uint32_t data)
{
    if (!hasState(stForceEnd) && eventProcs) eventProcs->onKeyDown(this, vkey, data);
    UpdateControls();
}

// The main timer is disabled before anything else, even for an ignored press, and m_timerHeld
// records it; FormMouseUp or pressAbandoned enables it again.
void TDrawWindow::FormMouseDown(TMouseButton Button, uint32_t Shift, int32_t X, int32_t Y)
{
    m_host->setMainTimerEnabled(false);
    m_timerHeld = true;
    if (hasState(stIgnore)) return;
    TPoint pos{X, Y};
    const bool dbl = (Shift & ssDouble) != 0;
    if (!dbl) {
        // A second single press while the left or right button is held is dropped.
        if (hasState(stLBtn) || hasState(stRBtn)) return;
        if (hasState(stMBtn) && Button != mbMiddle) {
            // A left or right press takes over from the middle button; its
            // temporary tool stays until the new button is released.
            setState(stMBtn, false);
            const bool hook = hasState(stHookSysMode);
            setState(stHookSysMode, false);
            // stLBtn is clear here (the return above), so this release runs no procedure: it
            // clears the ignore, multi-select and glyph flags, repaints if a glyph showed and
            // stops auto scrolling.
            releaseLeftOrRight(true, nullptr);
            setState(stHookSysMode, hook);
            beepRefused();
        }
    }
    switch (Button) {
    case mbLeft:
        // A double click with Ctrl is a single press.
        if (dbl && !(Shift & platform::ssCtrl)) {
            // The left double click snaps the pointer before its procedure; the right one does
            // not.
            snapPointer(pos, true);
            doubleClick(eventProcs->onLDblClk, Shift, pos);
            return;
        }
        // Reached also by a Ctrl double click, which skipped the checks above, so a held right
        // button still blocks it.
        if (hasState(stRBtn)) return;
        // The press sets its button and stFirst and clears stDirty left by an earlier operation.
        drawState = (drawState | stLBtn | stFirst) & ~stDirty;
        // In multi-select the first position of the earlier press is kept.
        if (!isMultiSelect()) firstPos = pos;
        drawKeys::enterTempToolOnPress(*this, false);
        // The press catches the grid lines: a tool lands on them, the brush
        // follows the caught line until the release.
        if (snapPointer(pos, true) && !isMultiSelect()) firstPos = pos;
        beginPress(mbLeft, platform::ssLeft, Shift, pos);
        break;
    case mbRight:
        if (dbl) {
            doubleClick(eventProcs->onRDblClk, Shift, pos);
            return;
        }
        if (hasState(stLBtn)) return;
        drawState = (drawState | stRBtn | stFirst) & ~stDirty;
        if (!isMultiSelect()) firstPos = pos;
        drawKeys::enterTempToolOnPress(*this, true);
        beginPress(mbRight, platform::ssRight, Shift, pos);
        break;
    case mbMiddle:
        if (hasState(stMBtn)) return;
        drawState = (drawState | stMBtn | stFirst) & ~stDirty;
        if (!isMultiSelect()) firstPos = pos;
        // The middle button drives the left-button procedures of its tool.
        // An editing tool refused during a replay beeps: the press does not
        // fall back to the palette's tool.
        if (!enterMButtonTool(m_host->profile().mouseMBtnFunc) && m_eventPlaying && !isHookSysMode()) {
            // Released without a position: no up procedure runs and a pointer tool's drag is
            // cancelled. Outside a replay a failed lookup instead falls through and drives the
            // palette's tool.
            buttonUpDispatch(mbMiddle, platform::ssMiddle, nullptr);
            beepRefused();
            break;
        }
        beginPress(mbMiddle, platform::ssMiddle, Shift, pos);
        break;
    }
}

// A refused double click only beeps; no button flag is involved.
void TDrawWindow::doubleClick(TMouseProc proc, uint32_t Shift, const TPoint& pos)
{
    if (canStartInput())
        proc(this, Shift, &pos);
    else
        beepRefused();
}

// A tool that snaps gets pos moved onto the nearest grid lines and the snap position set,
// answering true. For the brush only a press catches lines; the answer stays false so the caller
// keeps firstPos.
bool TDrawWindow::snapPointer(TPoint& pos, bool press)
{
    if (gridSnap::canSnapWithTool(*this)) {
        gridSnap::getNearGrid(*this, pos);
        gridSnap::setSnapPos(*this, pos, pos);
        return true;
    }
    // The brush's samples take the line the press caught in the stroke road.
    if (press && gridSnap::canSnapWithBrush(*this)) gridSnap::getNearGrid(*this, pos);
    return false;
}

// Right presses go to onRDown; left and middle presses both go to onLDown.
void TDrawWindow::beginPress(TMouseButton b, uint32_t ss, uint32_t Shift, const TPoint& pos)
{
    if (!canStartInput()) {
        // Refused: the button is released at once, no procedure runs.
        buttonUpDispatch(b, ss, nullptr);
        beepRefused();
        return;
    }
    (b == mbRight ? eventProcs->onRDown : eventProcs->onLDown)(this, Shift, &pos);
}

// With grid snapping active, a move exactly onto firstPos is dropped, the nearby grid lines are
// drawn, and while the left button is held the position snaps. Moves go to the right hold, then
// the left hold, then (only under a middle temporary tool) the left hold, else the plain move
// unless the double flag is set. The brush outline follows for freehand with BrushGhost or the
// pen-size tool.
void TDrawWindow::FormMouseMove(uint32_t Shift, int32_t X, int32_t Y)
{
    if (hasState(stIgnore) || !eventProcs) return;
    TPoint pos{X, Y};
    if (gridSnap::canSnapWithBrush(*this) || gridSnap::canSnapWithTool(*this)) {
        if (pos.x == firstPos.x && pos.y == firstPos.y) return;
        gridSnap::drawNearGrid(*this, pos);
        if (hasState(stLBtn)) snapPointer(pos, false);
    }
    if (hasState(stRBtn)) {
        eventProcs->onRHold(this, Shift, &pos);
    } else if (hasState(stLBtn)) {
        eventProcs->onLHold(this, Shift, &pos);
    } else if (Shift & platform::ssMiddle) {
        if (hasState(stMBtn) && hasState(stHookSysMode)) eventProcs->onLHold(this, Shift, &pos);
    } else if (!(Shift & ssDouble)) {
        eventProcs->onMouseMove(this, Shift, &pos);
    }
    const TToolSubKind tsk = currentSubKind();
    const SDrawWindowProfile& pr = m_host->profile();
    if ((tsk == tskDrawLocus && pr.BrushGhost) || tsk == tskChangePenSize) DrawBrushGhost(X, Y, true);
}

// The timer is enabled before the dispatch, matching the disable in FormMouseDown.
void TDrawWindow::FormMouseUp(TMouseButton Button, uint32_t Shift, int32_t X, int32_t Y)
{
    m_timerHeld = false;
    m_host->setMainTimerEnabled(true);
    TPoint pos{X, Y};
    snapPointer(pos, false);
    buttonUpDispatch(Button, Shift, &pos);
    // The caught lines last from the press to the release (the brush's
    // last sample still follows them).
    FSnap = SGridCatch{};
}

// Only a press that still holds the timer is abandoned; a second call does nothing.
void TDrawWindow::pressAbandoned()
{
    if (!m_timerHeld) return;
    // The release will not come: end what the press holds and let the main
    // timer run again.
    stopCurrentEvent();
    m_timerHeld = false;
    m_host->setMainTimerEnabled(true);
}

// The up procedure and the temporary tool's end run only if this button's flag is set; auto
// scrolling stops in every case.
void TDrawWindow::buttonUpDispatch(TMouseButton Button, uint32_t Shift, const TPoint* pos)
{
    const BDrawStateFlag f = Button == mbLeft ? stLBtn : (Button == mbRight ? stRBtn : stMBtn);
    if (hasState(f)) {
        // Without a position the operation is abandoned: no up procedure,
        // and a pointer tool's drag puts back what it moved.
        if (pos) (Button == mbRight ? eventProcs->onRUp : eventProcs->onLUp)(this, Shift, pos);
        else drawProcs::cancelDrag(*this);
        leaveTempTool(pos != nullptr);
        drawState &= ~(f | stFirst | stIgnore);
    }
    stopAutoScroll();
}

// The glyph flag is read before the dispatch so the view is repainted after the flag is cleared.
void TDrawWindow::releaseButton(TMouseButton Button, uint32_t Shift, const TPoint* pos)
{
    const bool glyph = hasState(stShowGlyph);
    buttonUpDispatch(Button, Shift, pos);
    drawState &= ~(stIgnore | stMultiSelect | stShowGlyph);
    if (glyph) UpdateView(true);
}

void TDrawWindow::releaseLeftOrRight(bool left, const TPoint* pos)
{
    if (left)
        releaseButton(mbLeft, platform::ssLeft, pos);
    else
        releaseButton(mbRight, platform::ssRight, pos);
}

// Buttons are checked left, middle, right, and only one is released; a keyboard-only operation
// gets a force end without a position.
void TDrawWindow::stopCurrentEvent()
{
    if (hasState(stLBtn)) {
        releaseButton(mbLeft, platform::ssLeft, nullptr);
    } else if (hasState(stMBtn)) {
        releaseButton(mbMiddle, platform::ssMiddle, nullptr);
    } else if (hasState(stRBtn)) {
        releaseButton(mbRight, platform::ssRight, nullptr);
    } else if (hasState(stKeyOnly) && eventProcs) {
        callForceEnd(eventProcs->forceEnd, false);
    }
    // An abandoned freehand press leaves no stroke half-way.
    if (isStrokingNow() && paper() && paper()->nowStroking()) endStroke(currentStroke());
}

// ---- the stroke road ----

bool TDrawWindow::isStrokingNow() const
{
    // A stroke counts when the paper strokes or its event manager does.
    const TPaper* p = paper();
    if (!p) return false;
    return p->nowStroking() || (p->eventMngr && p->eventMngr->isStroking());
}

uint32_t TDrawWindow::getStrokingCount() const
{
    const TPaper* p = paper();
    return p ? uint32_t(p->cntStroking()) : 0;
}

// The level is not changed while a stroke runs, during a replay or without a paper.
bool TDrawWindow::switchPaintLevel(uint8_t level)
{
    TPaper* p = paper();
    if (!p || isStrokingNow() || m_eventPlaying) return false;
    return p->switchPaintLevel(ePaintLevel(level));
}

// Mouse samples are already view positions; tablet ones are screen positions. E.g. canvas at
// screen (100, 50), so o = (-100, -50), ratio 2: (300, 200) becomes (400, 300). Then the paper
// corrects for the client size and the brush snap applies.
void TDrawWindow::correctPosition(float& x, float& y, bool tablet)
{
    if (tablet) {
        // A screen position (logical) to a view position (device pixels).
        const QPoint o = m_canvas->mapFromGlobal(QPoint(0, 0));
        const float k = float(m_canvas->viewRatio());
        x = (x + float(o.x())) * k;
        y = (y + float(o.y())) * k;
        // The pen's stroke catches its grid line where it begins, as a press does.
        if (gridSnap::canSnapWithBrush(*this) && !isStrokingNow())
            gridSnap::getNearGrid(*this, TPoint{int32_t(std::trunc(x)), int32_t(std::trunc(y))});
    }
    paper()->CursorCorrection(clnSize.x, clnSize.y, x, y);
    gridSnap::snapBrushSample(*this, x, y);
}

// Answers -1 when no sample is added: refused, the stroke only begun, or ended by its length; 1
// when the sample is added or dropped as too near.
int32_t TDrawWindow::doPaint(float x, float y, float prs, TStroke* strk, bool tb)
{
    TPaper* p = paper();
    if (!p || !strk) return -1;
    // A hand-drawn stroke (not a shape) is refused during a replay and while Shift, Space, Ctrl or
    // Alt is down.
    if (!strk->m_bDrawShape) {
        if (m_eventPlaying) return -1;
        using namespace platform;
        if (exUtils::isKeyDown(VK_SHIFT) || exUtils::isKeyDown(VK_SPACE) || exUtils::isKeyDown(VK_CONTROL) ||
            exUtils::isKeyDown(VK_MENU))
            return -1;
    }
    correctPosition(x, y, tb);
    m_host->csrPos = TPoint{int32_t(std::trunc(x)), int32_t(std::trunc(y))};
    // The first sample only begins the stroke on the active layer and stamps the time.
    if (!isStrokingNow()) {
        strk->SetDrawLayer(p->ActiveLayer());
        p->strokeBegin(flowImage(), strk, x, y, prs, true);
        m_host->m_lastStroke = nowMs();
        return -1;
    }
    // More than 60000 samples end the stroke at once.
    if (getStrokingCount() > 60000) {
        endStroke(strk);
        if (bSnap) bSnap = false;
        return -1;
    }
    setModified(true);
    // The minimum spacing: at level zB4, 4 / zoom above zoom 2 (zoom 8 gives 0.5), else 1; at
    // other levels 4 at zoom 0.25, 3 at 0.5, else 2. zB5 adds every sample.
    const float z = p->GetZoomScale();
    float d = 0;
    SStrokeData last{};
    bool haveLast = false;
    switch (p->actPaintLevel) {
    case PAINT_LEVEL_zB4:
        d = z > 2.0f ? 4.0f / z : 1.0f;
        haveLast = p->strokeMngr4 && p->strokeMngr4->getLast(last);
        break;
    case PAINT_LEVEL_zB5: p->strokeAdd(flowImage(), strk, x, y, prs, m_canvas, true); return 1;
    default:
        d = z == 0.25f ? 4.0f : (z == 0.5f ? 3.0f : 2.0f);
        haveLast = strk->getLastSD(last);
        break;
    }
    // From the second sample on, one within d of the last is dropped: last (10, 10), new (11,
    // 11.5) is about 1.80 away, dropped at d = 2.
    if (haveLast && getStrokingCount() >= 2) {
        const float dx = x - last.x, dy = y - last.y;
        if (std::sqrt(dx * dx + dy * dy) <= d) return 1;
    }
    p->strokeAdd(flowImage(), strk, x, y, prs, m_canvas, true);
    return 1;
}

// nowTabletPaint is cleared even when no stroke runs. The end adds a last sample at pressure 0 at
// the truncated position when add is set.
void TDrawWindow::chkStrokeEnd(float x, float y, TStroke* strk, bool tb, bool add)
{
    TPaper* p = paper();
    if (!p || !strk) return;
    if (!strk->m_bDrawShape && m_eventPlaying) return;
    correctPosition(x, y, tb);
    m_host->csrPos = TPoint{int32_t(std::trunc(x)), int32_t(std::trunc(y))};
    nowTabletPaint = false;
    if (!isStrokingNow()) return;
    if (add) p->strokeAdd(flowImage(), strk, std::trunc(x), std::trunc(y), 0.0f, m_canvas, true);
    endStroke(strk);
}

// strokeEnd fills box with the changed area, which the layer's preview then refreshes.
void TDrawWindow::endStroke(TStroke* strk)
{
    sBox box{};
    paper()->strokeEnd(flowImage(), strk, m_canvas, box, true);
    paper()->strokePreviewRefresh(strk->m_drawLayer, box);
    nowTabletPaint = false;
    m_host->m_lastStroke = nowMs();
}

// The client position and its canvas position are kept together.
void TDrawWindow::updateMousePos(const TPoint& pos)
{
    clientPos = pos;
    vramPos = convToCanvasPos(pos);
}

TPoint TDrawWindow::loupeCenter() const
{
    // Rounds to the nearest pixel in the current rounding mode (ties to even by default), e.g.
    // 10.5 gives 10.
    return TPoint{int32_t(std::nearbyint(vramPos.x)), int32_t(std::nearbyint(vramPos.y))};
}

// The loupe holds still while a stroke runs or Caps Lock is toggled on.
bool TDrawWindow::loupeFix() const { return isStrokingNow() || exUtils::isKeyToggled(VK_CAPITAL); }

void TDrawWindow::tabletPacket(float sx, float sy, float pressure)
{
    // Packets wait while the window is moved or sized.
    if (m_bSizeMove || !paper()) return;
    // Pressure 0 ends a freehand stroke at this position and stops auto scrolling for any tool.
    if (pressure <= 0.0f) {
        if (currentSubKind() == tskDrawLocus) chkStrokeEnd(sx, sy, currentStroke(), true, true);
        m_autoScroll->stop();
        return;
    }
    if (currentSubKind() != tskDrawLocus) return;
    // A stroke only begins with the pen over the canvas; once it runs, packets outside still
    // paint.
    if (!isStrokingNow()) {
        const QPoint c = m_canvas->mapFromGlobal(QPoint(int(std::floor(sx)), int(std::floor(sy))));
        if (!m_canvas->rect().contains(c)) return;
    }
    nowTabletPaint = true;
    doPaint(sx, sy, pressure, currentStroke(), true);
    m_autoScroll->start();
}
