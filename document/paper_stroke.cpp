// Paint levels and the stroke glue of the paper: which engine a paper paints
// with, the begin, add and end of a stroke at each level, the draw
// procedures, laying the colour through the work alpha, and the view kept up
// to date while painting with the work image standing in for its layer.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "brush/engine_interfaces.h"
#include "brush/ex_paint2.h"
#include "brush/nib_math.h"
#include "brush/pen_shape_obj.h"
#include "document/layer_mode.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "document/paper_glue.h"
#include "raster/channel.h"
#include "recording/event_mngr.h"
#include "raster/ex_utils.h"
#include "raster/paper_pixel.h"

// ---- the glue and its adapters ----

void TPaper::SPaperGlueFree::operator()(SPaperGlue* g) const
{
    // The shared pixel procedures must not keep reading a paper that is gone.
    if (g && Paper::activeDrawWindow() == static_cast<const Paper::IPaintWindow*>(&g->owner))
        Paper::setActiveDrawWindow(nullptr);
    delete g;
}

TPaper::SPaperGlue& TPaper::glue()
{
    // The glue is made on first use and kept until the paper frees it; nowStroking and cntStroking
    // read m_glue directly, so before any stroke they answer false and 0 without making one.
    if (!m_glue) m_glue.reset(new SPaperGlue(*this));
    return *m_glue;
}

int32_t CPaperStrokeLink::getStrokeLayerMode(int32_t index) const { return paper.getStrokeLayerMode(index); }
bool CPaperStrokeLink::isDrawProcNew() const { return paper.isDrawProcNew(); }
int32_t CPaperStrokeLink::ActiveLayer() const { return paper.ActiveLayer(); }
int32_t CPaperStrokeLink::MaxLayer() const { return paper.MaxLayer(); }
void CPaperStrokeLink::convVramPosToLayerPos(int32_t idx, float& x, float& y) const
{
    paper.convVramPosToLayerPos(idx, x, y);
}
void CPaperStrokeLink::convLayerPosToVramPos(int32_t idx, TPoint& pos) const { paper.convLayerPosToVramPos(idx, pos); }
bool CPaperStrokeLink::isEventPlaying() const { return paper.eventPlaying(); }
// Without an event manager the version reads as 0.
uint8_t CPaperStrokeLink::eventFileVersion() const { return paper.eventMngr ? paper.eventMngr->fileVersion : 0; }
// The active nib as the renderers take it; a stand-in that is not a nib
// preset object gives none.
CPenShapeObj* CPaperStrokeLink::GetActivePenShapeObj() const
{
    return dynamic_cast<CPenShapeObj*>(paper.GetActivePenShapeObj());
}
CBlockVMTC* CPaperStrokeLink::getLayerImage(int32_t idx) const
{
    CLayerData* ld = paper.getLayerData(idx);
    // A missing layer, or one with no image yet, gives null, and the renderers must take null as
    // no target.
    return ld ? ld->imageTC : nullptr;
}

// This reads the paper's current level, not the level the running stroke began at.
bool CPaperStrokeLink::isPaintLevel5() const { return paper.actPaintLevel == PAINT_LEVEL_zB5; }
int32_t CPaperStrokeLink::getStrokeLM(const TStroke& stroke) const { return paper.getStrokeLM(&stroke); }
const Paper::IPaintMask* CPaperStrokeLink::activeMask() const { return paper.activeMask(); }
TPoint CPaperStrokeLink::maskOffset() const { return paper.maskOffset(); }

TMTC& CFlowTargetLink::flowImage() { return flow->image(); }
TChannel& CFlowTargetLink::flowAlpha() { return flow->alpha(); }
// Only the view position copes with no bound flow, answering the origin; flowImage and flowAlpha
// need flow set, which beginEngine and Draw4/Draw5 do before the managers call them.
TPoint CFlowTargetLink::flowViewPos() const { return flow ? flow->viewPos : TPoint{0, 0}; }

namespace {

// Both helpers answer null when the paper's renderer is absent or of another kind, and every
// caller treats that as having no renderer.
IDabRender4* activeDabRender(TPaper& paper) { return dynamic_cast<IDabRender4*>(paper.getActivePenRender()); }
CPenRender5* activeRender5(TPaper& paper) { return dynamic_cast<CPenRender5*>(paper.getActivePenRender5()); }

sBox toLayerBox(const TPaper& paper, int32_t idx, const sBox& box)
{
    // Only the position moves; for example box (10, 20, 5, 5) under a layer offset of (3, -4)
    // becomes (13, 16, 5, 5).
    const TPoint o = paper.getLayerOfs(idx);
    return sBox{.x = box.x + o.x, .y = box.y + o.y, .w = box.w, .h = box.h};
}

bool boxEmpty(const sBox& b) { return b.w <= 0 || b.h <= 0; }

sBox andBox(const sBox& a, const sBox& b)
{
    // Boxes from streams may end beyond 32 bits.
    const int64_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    // Ends are summed in 64 bits; for a = (0, 0, 10, 10) and b = (5, 5, 10, 10), x0 = 5 and x1 =
    // 10, giving width 5.
    const int64_t x1 = std::min(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
    const int64_t y1 = std::min(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
    // A negative side means the boxes miss each other and clamps to 0, so boxEmpty then holds; for
    // x spans 0..10 and 20..30 the width is 10 - 20, which becomes 0.
    auto side = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX)); };
    return sBox{.x = int32_t(x0), .y = int32_t(y0), .w = side(x1 - x0), .h = side(y1 - y0)};
}

// The flow is loaded with layer idx (a call that found it loaded already
// answers false, so the state is what tells).
bool flowHolds(const TFlowImage* flow, int32_t idx)
{
    // All three must hold; a flow of the right index but another image type, or not allocated,
    // does not count as loaded.
    return flow->m_layerIdx == idx && flow->m_imageType == fitActiveLayer && flow->allocated();
}

}  // namespace

// ---- paint levels ----

void TPaper::changeDrawProc(fptrDraw fn, ePaintLevel lv)
{
    // The draw procedure is set before the level, and the level 1 undo set-up below runs only when
    // the oldest procedure is chosen.
    m_fnDraw = fn;
    if (fn == paperDraw::drawEntry) {
        // The oldest level keeps its history in the layers themselves.
        undoMngrEx.reset();
        // kUndoMax is passed for both arguments, and only layers that have no undo manager get
        // one; existing histories are kept.
        const int32_t n = CLayerData::kUndoMax;
        for (int32_t i = 0; i < getLayerCount(); ++i) {
            CLayerData* ld = getLayerData(i);
            if (ld && !ld->undoMngr) ld->undoMngr = std::make_unique<CUndoMngr>(n, n);
        }
    }
    // The highest level only ever rises here; the active level follows lv either way.
    if (maxPaintLevel < lv) maxPaintLevel = lv;
    actPaintLevel = lv;
}

void TPaper::setDrawProcOld() { changeDrawProc(paperDraw::drawEntry, PAINT_LEVEL_zB1); }
void TPaper::setDrawProcZB2() { changeDrawProc(paperDraw::drawEntry2, PAINT_LEVEL_zB2); }
void TPaper::setDrawProcZB4() { changeDrawProc(paperDraw::drawEntry4, PAINT_LEVEL_zB4); }
void TPaper::setDrawProcZB5() { changeDrawProc(paperDraw::drawEntry5, PAINT_LEVEL_zB5); }

bool TPaper::changePaintLevel(ePaintLevel level)
{
    // Only the levels the paper has been raised to can be chosen; level 1 falls to the default and
    // is refused, so this never returns to the oldest level.
    if (level > maxPaintLevel) return false;
    switch (level) {
    case PAINT_LEVEL_zB2:
        m_fnDraw = paperDraw::drawEntry2;
        // Level 2 points at the level 4 manager, which may be null when that manager could not be
        // made.
        strokeMngr = strokeMngr4.get();
        break;
    case PAINT_LEVEL_zB4:
        if (!strokeMngr4) return false;
        m_fnDraw = paperDraw::drawEntry4;
        strokeMngr = strokeMngr4.get();
        break;
    case PAINT_LEVEL_zB5:
        if (!strokeMngr5) return false;
        m_fnDraw = paperDraw::drawEntry5;
        strokeMngr = strokeMngr5;
        break;
    default: return false;
    }
    // The recorder is told of the new manager before the level changes, without a stroke sync; the
    // level is set only once the switch succeeded.
    dispatchStrokeMngr(false);
    actPaintLevel = level;
    return true;
}

bool TPaper::startPaintModeZB5()
{
    if (maxPaintLevel < PAINT_LEVEL_zB5) {
        TStroke* st = getActiveStroke();
        if (!strokeMngr4) {
            try {
                // A manager that throws while being built leaves its slot null, and the levels
                // below are raised only as far as the managers that exist.
                strokeMngr4 = std::make_unique<CStrokeMngr>(st, activeDabRender(*this));
            } catch (...) {
                strokeMngr4.reset();
            }
        }
        SPaperGlue& g = glue();
        if (!g.mngr5) {
            try {
                g.mngr5 = std::make_unique<CStrokeMngr5>(st, activeRender5(*this));
            } catch (...) {
                g.mngr5.reset();
            }
        }
        // strokeMngr5 is a plain pointer to the manager the glue owns, so it must be cleared
        // whenever the glue's manager is freed.
        strokeMngr5 = g.mngr5.get();
        if (strokeMngr4 && strokeMngr5) {
            // Level 5 needs both managers; with only the level 4 manager the highest level stops
            // at 4.
            maxPaintLevel = PAINT_LEVEL_zB5;
        } else if (strokeMngr4 && maxPaintLevel < PAINT_LEVEL_zB4) {
            maxPaintLevel = PAINT_LEVEL_zB4;
        }
    }
    const IMainWindow* mw = paperServices::paperEnv().main;
    // The main window's level is capped at 5 and then at what this paper reaches; for example a
    // window asking for 5 on a paper with only the level 4 manager gets 4.
    ePaintLevel want = mw ? ePaintLevel(std::min<int>(mw->paintLevel(), PAINT_LEVEL_zB5)) : maxPaintLevel;
    want = std::min(want, maxPaintLevel);
    // When the wanted level is refused, the highest level is tried; if that is level 1 both calls
    // fail and the active level stays as it was.
    if (!changePaintLevel(want)) changePaintLevel(maxPaintLevel);
    dispatchStrokeMngr(true);
    setActiveObject();
    // True only when both managers exist, even though the paper may have been raised to level 4.
    return strokeMngr4 != nullptr && strokeMngr5 != nullptr;
}

void TPaper::closePaintModeZB5()
{
    // Nothing is done unless at least one manager exists.
    if (!strokeMngr4 && !strokeMngr5) return;
    // The current manager pointer is cleared before the managers it may point to are freed, so it
    // never points at a freed manager.
    strokeMngr = nullptr;
    strokeMngr4.reset();
    strokeMngr5 = nullptr;
    glue().mngr5.reset();
    // The highest level drops to 2, and an active level above it falls back to 2 with level 2's
    // draw procedure.
    maxPaintLevel = PAINT_LEVEL_zB2;
    if (actPaintLevel > PAINT_LEVEL_zB2) {
        actPaintLevel = PAINT_LEVEL_zB2;
        m_fnDraw = paperDraw::drawEntry2;
    }
    // The recorder is told last, once every manager pointer has been cleared.
    if (eventMngr) eventMngr->updateStrokeMngr();
}

void TPaper::changePaintModeZB1toZB2()
{
    m_fnDraw = paperDraw::drawEntry2;
    // Level 2 keeps its history in the paper's undo manager, so each layer's own undo is freed and
    // its alpha made fully opaque.
    makeUndoMngrEx();
    m_select.reset();
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        if (CLayerData* ld = getLayerData(i)) {
            ld->fillAlpha(255);
            ld->freeUndo();
        }
    }
    // A work image that is in use is made opaque as well, so it matches the layers.
    if (TFlowImage* fl = getActiveFlow(); fl && fl->image().isEnable()) fl->image().setAlphaAll(255);
    maxPaintLevel = PAINT_LEVEL_zB2;
    actPaintLevel = PAINT_LEVEL_zB2;
    // Levels 4 and 5 are then set up again from level 2.
    startPaintModeZB5();
}

void TPaper::setActiveObject()
{
    // Renderers and stroke are bound only when both managers exist; with one missing neither is
    // touched.
    if (!strokeMngr4 || !strokeMngr5) return;
    strokeMngr4->setRender(activeDabRender(*this));
    strokeMngr5->setRender(activeRender5(*this));
    strokeMngr4->setObject(getActiveStroke(), false);
    strokeMngr5->setObject(getActiveStroke(), false);
}

void TPaper::resetStrokeManagers()
{
    if (!strokeMngr4 || !strokeMngr5) return;
    // The casts choose which setRender overload receives the null.
    strokeMngr4->setRender(static_cast<IDabRender4*>(nullptr));
    strokeMngr5->setRender(static_cast<CPenRender5*>(nullptr));
    strokeMngr4->setObject(nullptr, false);
    strokeMngr5->setObject(nullptr, false);
}

void TPaper::dispatchStrokeMngr(bool act)
{
    if (eventMngr) eventMngr->updateStrokeMngr();
    // A replay does not sync the stroke from the live settings.
    if (act && !eventPlaying()) syncStroke();
}

void TPaper::syncStroke()
{
    if (eventPlaying()) return;
    if (strokeMngr4) strokeMngr4->syncStroke();
    if (strokeMngr5) strokeMngr5->syncStroke();
}

void TPaper::setOldMaskMode(int32_t idx, int lm)
{
    // Only modes from 0 up to, but not including, LM_STD fill the layer alpha with 255; any other
    // mode leaves the layer untouched.
    if (lm < 0 || lm >= LM_STD) return;
    if (CLayerData* ld = getLayerData(idx)) ld->fillAlpha(255);
}

bool TPaper::chkOldMaskMode(int32_t idx, int lm)
{
    // At levels 2 and above nothing is done and false is returned; at the oldest level the mask
    // mode is applied and true returned.
    if (isDrawProcNew()) return false;
    setOldMaskMode(idx, lm);
    return true;
}

int TPaper::getStrokeLM(const TStroke* stroke) const
{
    // -1 stands for a null stroke or a stroke whose drawing layer does not exist.
    const CLayerData* ld = stroke ? getLayerData(stroke->m_drawLayer) : nullptr;
    return ld ? int(ld->mode) : -1;
}

bool TPaper::nowStroking() const { return m_glue && m_glue->nowStroking; }
int32_t TPaper::cntStroking() const { return m_glue ? m_glue->cntStroking : 0; }

// ---- strokes ----

bool TPaper::beginEngine(TFlowImage* flow, TStroke* stroke, float x, float y, float p, bool undo, ePaintLevel lv)
{
    // Each refusal up to the recorder push returns before anything is painted or recorded.
    if (!flow || !stroke || !layerMngr) return false;
    SPaperGlue& g = glue();
    const int32_t idx = stroke->m_drawLayer;
    CLayerData* ld = getLayerData(idx);
    if (!ld || !ld->imageTC) return false;
    // A position or pressure that is NaN or infinite is refused outright, before it can reach the
    // stroke or the stream.
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(p))) return false;
    // The gradient is brought up to date before any dab can use it.
    if (stroke->m_bUseGradation) syncGradation();
    IDabRender4* render = nullptr;
    CPenRender5* render5 = nullptr;
    if (lv == PAINT_LEVEL_zB4) {
        render = activeDabRender(*this);
        // Levels 4 and 5 need both their manager and a renderer of the matching kind.
        if (!strokeMngr4 || !render) return false;
    } else if (lv == PAINT_LEVEL_zB5) {
        render5 = activeRender5(*this);
        if (!strokeMngr5 || !render5) return false;
    }
    // Everything that can refuse is checked before anything is recorded, so
    // that a refused begin leaves no unfinished unit in the stream.
    // A stroke still under way is ended first, so that its paint reaches
    // its layer and each recorded unit holds one whole stroke.
    if (g.nowStroking && g.strokeFlow && g.strokeObj) {
        sBox prev{};
        // The earlier stroke ends with its own flow, stroke and level, and with no window handle,
        // so no view is updated for it here.
        endEngine(g.strokeFlow, g.strokeObj, nullptr, prev, undo, g.strokeLevel);
    }
    g.nowStroking = false;
    // The flow is loaded with the stroke's layer, and flowHolds then checks the state because
    // setFlow's answer does not tell whether it holds.
    setFlow(flow, idx, false);
    if (!flowHolds(flow, idx)) return false;

    // The active draw window is set before the stroke procedures run; the glue's deleter clears it
    // again if this paper goes away.
    Paper::setActiveDrawWindow(this);
    if (lv == PAINT_LEVEL_zB1 || lv == PAINT_LEVEL_zB2) {
        // The oldest level records no strokes; level 2 refuses a begin the
        // stream cannot hold.
        if (undo && eventMngr && eventMngr->isRecording() && !eventMngr->pushEventStrokeBegin(x, y, p) &&
            lv == PAINT_LEVEL_zB2)
            return false;
        if (lv == PAINT_LEVEL_zB1) {
            // The oldest level starts on the work image alone, while level 2 also takes the flow's
            // view position.
            stroke->InitBeginStrokeOld(this, x, y, p, flow->image());
        } else {
            stroke->initBeginStroke(this, flow->image(), flow->viewPos, x, y, p);
        }
    } else {
        // The flow link is rebound to this flow before the manager is reset with it.
        g.flowLink.flow = flow;
        const SStrokeData sd{x, y, p};
        // A live stroke paints with the palette's nib (a replay takes the
        // player's inside start); without one the renderer keeps its own.
        CPenShapeObj* nib = eventPlaying() ? nullptr : g.paperLink.GetActivePenShapeObj();
        if (lv == PAINT_LEVEL_zB4) {
            if (nib) render->setPenShapeObj(nib, false, false, false);
            strokeMngr4->setRender(render);
            // reset binds the layer index, both links and the stroke, and start then lays the
            // first sample.
            strokeMngr4->reset(idx, &g.flowLink, &g.paperLink, stroke);
            if (!strokeMngr4->start(&sd)) return false;
        } else {
            if (nib) render5->setPenShapeObj(nib, false, false, false);
            strokeMngr5->setRender(render5);
            strokeMngr5->reset(idx, &g.flowLink, &g.paperLink, stroke);
            if (!strokeMngr5->start(&sd)) return false;
        }
        // A stroke the stream cannot hold would paint what no replay
        // repeats: its first dab is taken back and the begin refused.
        if (undo && eventMngr && eventMngr->isRecording() && !eventMngr->pushEventStrokeBegin(x, y, p)) {
            if (lv == PAINT_LEVEL_zB4) {
                strokeMngr4->endStroke();
            } else {
                strokeMngr5->endStroke();
            }
            setFlow(flow, idx, true);
            return false;
        }
    }
    // Resetting the old direction makes Draw2 begin the stroke with no earlier direction.
    m_bDirWold = -1;
    // The pixel procedures are set up from the stroke before the stroke is marked as running.
    Paper::setupStrokeProcs(*stroke, this);
    g.nowStroking = true;
    g.cntStroking = 0;
    // The begin level, flow and stroke are kept, so that adds for another level are refused and
    // the end goes through this same engine.
    g.strokeLevel = lv;
    g.strokeFlow = flow;
    g.strokeObj = stroke;
    return true;
}

bool TPaper::addPoint(TFlowImage* flow, TStroke* stroke, float x, float y, float p, IDrawWindow* handle, bool undo,
                      ePaintLevel lv)
{
    SPaperGlue& g = glue();
    // A sample for another level than the stroke began at is refused.
    if (!g.nowStroking || !flow || !stroke || lv != g.strokeLevel) return false;
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(p))) return false;
    // The sample is recorded and counted before the level's manager is checked.
    if (undo && eventMngr) eventMngr->pushEventStrokeAdd(x, y, p);
    ++g.cntStroking;
    sBox box{};
    if (lv == PAINT_LEVEL_zB5) {
        if (!strokeMngr5) return false;
        // A pen lift is added until the smoothed path has caught up with it.
        const SStrokeData sd{x, y, p};
        // Each repeat adds the same sample again, draws, and updates the view for the box that
        // repeat changed; a count of 0 draws nothing but still answers true.
        const int32_t n = strokeMngr5->getAddRepeat(sd);
        for (int32_t i = 0; i < n; ++i) {
            strokeMngr5->add(&sd);
            Draw5(flow, stroke);
            strokeMngr5->getUpdateBox(box);
            updateStrokeView(flow, stroke, box, handle);
        }
        return true;
    }
    if (lv == PAINT_LEVEL_zB4) {
        if (!strokeMngr4) return false;
        const SStrokeData sd{x, y, p};
        strokeMngr4->add(&sd);
        Draw4(flow, stroke);
        strokeMngr4->getUpdateBox(box);
    } else {
        // Levels 1 and 2 add the sample to the stroke itself and draw the newest segment, then
        // take the smallest box that the move touched.
        stroke->AddStroke(x, y, p);
        if (lv == PAINT_LEVEL_zB1) {
            Draw(flow, stroke);
        } else {
            Draw2(flow, stroke);
        }
        stroke->GetMinimumMoveRange(box);
    }
    updateStrokeView(flow, stroke, box, handle);
    return true;
}

bool TPaper::endEngine(TFlowImage* flow, TStroke* stroke, IDrawWindow* handle, sBox& box, bool undo, ePaintLevel lv)
{
    SPaperGlue& g = glue();
    if (!g.nowStroking || !flow || !stroke) return false;
    // The stroke ends through the engine it began with.
    lv = g.strokeLevel;
    const int32_t idx = stroke->m_drawLayer;
    if (lv == PAINT_LEVEL_zB4 && strokeMngr4) {
        strokeMngr4->getUpdateAllBox(box);
    } else if (lv == PAINT_LEVEL_zB5 && strokeMngr5) {
        strokeMngr5->getUpdateAllBox(box);
    } else {
        stroke->GetMinimumStrokeRange(box);
    }
    // The engines give the box in paper pixels; from here on it is in layer pixels.
    box = toLayerBox(*this, idx, box);
    CLayerData* ld = getLayerData(idx);
    sBox lb = box;
    if (ld && ld->imageTC) {
        // The box is cut to the layer image, so that the copy and the undo stay within the layer.
        const sBox whole{.x = 0, .y = 0, .w = ld->imageTC->imageSize.x, .h = ld->imageTC->imageSize.y};
        lb = andBox(lb, whole);
    }
    if (undo) {
        if (eventMngr) eventMngr->pushEventStrokeEnd();
        // Every recorded stroke is one undo step even when it changed
        // nothing, so that both histories keep the same count.
        sBox ub = lb;
        // An empty box still stocks a 1 by 1 undo at the layer origin, keeping one step per
        // recorded stroke.
        if (boxEmpty(ub)) ub = sBox{.x = 0, .y = 0, .w = 1, .h = 1};
        // The undo is stocked before the work image is copied, so it holds the layer as it was
        // before the stroke.
        undoStockPart(idx, ub, udcnImageStroke);
    }
    if (!boxEmpty(lb)) {
        const TPoint dpos{lb.x, lb.y};
        // The work image is copied at full opacity, since the stroke's opacity was already laid
        // through the work alpha.
        bltToLayer(idx, &flow->image(), &dpos, &lb, 255);
    }
    // The unclipped box is passed, so paint that went past the layer's edge is dropped here.
    if (ld && ld->imageTC) flow->resetBeyond(ld->imageTC->imageSize, box);
    if (lv == PAINT_LEVEL_zB4 && strokeMngr4) {
        // The work alpha is cleared only over the clipped box, before the manager ends its stroke.
        strokeMngr4->clearFlowAlpha(&lb, false);
        strokeMngr4->endStroke();
    } else if (lv == PAINT_LEVEL_zB5 && strokeMngr5) {
        strokeMngr5->clearFlowAlpha(&lb, false);
        strokeMngr5->endStroke();
    } else {
        // Levels 1 and 2 clear the work alpha themselves, and only when the stroke painted through
        // it.
        if (isUsingAlphaPaint(stroke) && !boxEmpty(lb)) {
            sBox ab = lb;
            flow->alpha().fillBox(ab, 0);
        }
        if (m_paperMode == PM_NETWORK) {
            // In network mode the box is moved back to paper pixels, as updateStrokeView takes
            // them, to show the finished stroke.
            sBox pb = box;
            const TPoint o = getLayerOfs(idx);
            pb.x -= o.x;
            pb.y -= o.y;
            updateStrokeView(flow, stroke, pb, handle);
        }
    }
    g.nowStroking = false;
    return true;
}

bool TPaper::EventStrokeBeginOld(TFlowImage* flow, TStroke* stroke, float x, float y, float p, bool undo)
{
    return beginEngine(flow, stroke, x, y, p, undo, PAINT_LEVEL_zB1);
}
bool TPaper::eventStrokeBegin(TFlowImage* flow, TStroke* stroke, float x, float y, float p, bool undo)
{
    return beginEngine(flow, stroke, x, y, p, undo, PAINT_LEVEL_zB2);
}
bool TPaper::EventStrokeAdd(TFlowImage* flow, TStroke* stroke, float mx, float my, float Press, IDrawWindow* handle,
                            bool undo)
{
    // The level is taken from the draw procedure, which only tells the oldest level from level 2;
    // levels 4 and 5 use their own entries.
    return addPoint(flow, stroke, mx, my, Press, handle, undo, isDrawProcNew() ? PAINT_LEVEL_zB2 : PAINT_LEVEL_zB1);
}
bool TPaper::EventStrokeEnd(TFlowImage* flow, TStroke* stroke, IDrawWindow* handle, sBox& box, bool undo)
{
    return endEngine(flow, stroke, handle, box, undo, isDrawProcNew() ? PAINT_LEVEL_zB2 : PAINT_LEVEL_zB1);
}
bool TPaper::eventStrokeBegin4(TFlowImage* flow, TStroke* stroke, float x, float y, float p, bool undo)
{
    return beginEngine(flow, stroke, x, y, p, undo, PAINT_LEVEL_zB4);
}
bool TPaper::eventStrokeAdd4(TFlowImage* flow, TStroke* stroke, float mx, float my, float Press, IDrawWindow* handle,
                             bool undo)
{
    return addPoint(flow, stroke, mx, my, Press, handle, undo, PAINT_LEVEL_zB4);
}
bool TPaper::eventStrokeEnd4(TFlowImage* flow, TStroke* stroke, IDrawWindow* handle, sBox& box, bool undo)
{
    return endEngine(flow, stroke, handle, box, undo, PAINT_LEVEL_zB4);
}
bool TPaper::eventStrokeBegin5(TFlowImage* flow, TStroke* stroke, float x, float y, float p, bool undo)
{
    return beginEngine(flow, stroke, x, y, p, undo, PAINT_LEVEL_zB5);
}
bool TPaper::eventStrokeAdd5(TFlowImage* flow, TStroke* stroke, float mx, float my, float Press, IDrawWindow* handle,
                             bool undo)
{
    return addPoint(flow, stroke, mx, my, Press, handle, undo, PAINT_LEVEL_zB5);
}
bool TPaper::eventStrokeEnd5(TFlowImage* flow, TStroke* stroke, IDrawWindow* handle, sBox& box, bool undo)
{
    return endEngine(flow, stroke, handle, box, undo, PAINT_LEVEL_zB5);
}

bool TPaper::strokeBegin(TFlowImage* flow, TStroke* stroke, float x, float y, float p, bool undo)
{
    // The draw procedure tells the oldest level from the second.
    if (!isDrawProcNew()) return EventStrokeBeginOld(flow, stroke, x, y, p, undo);
    // With the new procedure an active level of 1 still begins at level 2.
    switch (actPaintLevel) {
    case PAINT_LEVEL_zB1:
    case PAINT_LEVEL_zB2: return eventStrokeBegin(flow, stroke, x, y, p, undo);
    case PAINT_LEVEL_zB4: return eventStrokeBegin4(flow, stroke, x, y, p, undo);
    case PAINT_LEVEL_zB5: return eventStrokeBegin5(flow, stroke, x, y, p, undo);
    default: return false;
    }
}

bool TPaper::strokeAdd(TFlowImage* flow, TStroke* stroke, float x, float y, float p, IDrawWindow* handle, bool undo)
{
    switch (actPaintLevel) {
    case PAINT_LEVEL_zB4: return eventStrokeAdd4(flow, stroke, x, y, p, handle, undo);
    case PAINT_LEVEL_zB5: return eventStrokeAdd5(flow, stroke, x, y, p, handle, undo);
    // Levels 1 and 2 share the entry that picks its level from the draw procedure.
    default: return EventStrokeAdd(flow, stroke, x, y, p, handle, undo);
    }
}

bool TPaper::strokeEnd(TFlowImage* flow, TStroke* stroke, IDrawWindow* handle, sBox& box, bool undo)
{
    switch (actPaintLevel) {
    case PAINT_LEVEL_zB4: return eventStrokeEnd4(flow, stroke, handle, box, undo);
    case PAINT_LEVEL_zB5: return eventStrokeEnd5(flow, stroke, handle, box, undo);
    default: return EventStrokeEnd(flow, stroke, handle, box, undo);
    }
}

// ---- draw procedures ----

bool TPaper::Draw(TFlowImage* flow, TStroke* stroke)
{
    if (!flow || !stroke) return false;
    SStrokeData a{}, b{};
    // The stroke's samples numbered 2 and 1 give the segment's two ends; if either is missing
    // nothing is drawn.
    if (!stroke->getSD(a, 2) || !stroke->getSD(b, 1)) return false;
    if (stroke->m_penGamma != 0.0f) {
        // A pressure outside 0..1 would make the power undefined.
        a.p = std::clamp(std::pow(std::clamp(a.p, 0.0f, 1.0f), stroke->m_penGamma), 0.0f, 1.0f);
        b.p = std::clamp(std::pow(std::clamp(b.p, 0.0f, 1.0f), stroke->m_penGamma), 0.0f, 1.0f);
    }
    stroke->DrawLine(a.x, a.y, a.p, b.x, b.y, b.p, flow->image(), flow->alpha(), stroke->m_drawLayer);
    return true;
}

bool TPaper::Draw2(TFlowImage* flow, TStroke* stroke)
{
    if (!flow || !stroke) return false;
    const SLineEngine2Dir dir{m_bDirW, m_bDirWold, m_lastPos};
    // The level 2 engine reads the direction state and the paper through the glue's paper link.
    lineEngine2::Draw2(glue().paperLink, dir, flow->image(), flow->alpha(), *stroke);
    return true;
}

bool TPaper::Draw4(TFlowImage* flow, TStroke* stroke)
{
    if (!strokeMngr4 || !flow) return false;
    SPaperGlue& g = glue();
    // The target and stroke are bound again on every draw, so the manager always draws into the
    // flow of this call.
    g.flowLink.flow = flow;
    strokeMngr4->setTarget(&g.flowLink, &g.paperLink);
    strokeMngr4->setObject(stroke, true);
    strokeMngr4->stroker();
    return true;
}

bool TPaper::Draw5(TFlowImage* flow, TStroke* stroke)
{
    if (!strokeMngr5 || !flow) return false;
    SPaperGlue& g = glue();
    g.flowLink.flow = flow;
    strokeMngr5->setTarget(&g.flowLink, &g.paperLink);
    strokeMngr5->setObject(stroke, true);
    strokeMngr5->stroker();
    return true;
}

// ---- alpha painting ----

bool TPaper::isUsingAlphaPaint(const TStroke* stroke) const
{
    if (!stroke) return false;
    // The renderer lookups take a non-const paper, though nothing here is changed.
    TPaper& self = const_cast<TPaper&>(*this);
    if (actPaintLevel == PAINT_LEVEL_zB5) {
        const CPenRender5* r = activeRender5(self);
        return r && r->isEnbRender1();
    }
    if (actPaintLevel == PAINT_LEVEL_zB4) {
        const IDabRender4* r = activeDabRender(self);
        return r && r->isEnbRender1();
    }
    // Below level 4 only the pen and the second blur paint through the work alpha.
    return stroke->m_drawMode == DM_PEN || stroke->m_drawMode == DM_BLUR2;
}

bool TPaper::effectAlphaPaint(TFlowImage* flow, TStroke* stroke, const sBox& box)
{
    if (!isUsingAlphaPaint(stroke)) return false;
    // Levels 4 and 5 share one path; levels 1 and 2 choose by the stroke's draw mode.
    if (actPaintLevel >= PAINT_LEVEL_zB4) return flowBltAlphaZB4(flow, stroke, box);
    return flowBltAlphaZB2(flow, stroke, box);
}

bool TPaper::flowBltAlphaZB2(TFlowImage* flow, TStroke* stroke, const sBox& box)
{
    if (!stroke) return false;
    if (stroke->m_drawMode == DM_PEN) return flowBltAlphaStd(flow, stroke, box);
    if (stroke->m_drawMode == DM_BLUR2) return flowBltAlphaBlur2(flow, stroke, box);
    return false;
}

bool TPaper::flowBltAlphaZB4(TFlowImage* flow, TStroke* stroke, const sBox& box)
{
    // An eraser whose dabs went to the work alpha erases through it rather
    // than laying the stroke colour.
    uint8_t mode = PRMODE_Std;
    // Level 5 reads the render mode straight from the renderer; level 4 asks its renderer for its
    // attributes.
    if (actPaintLevel == PAINT_LEVEL_zB5) {
        if (const CPenRender5* r = activeRender5(*this)) mode = r->FRenderAttr.renderMode;
    } else if (const IDabRender4* r = activeDabRender(*this)) {
        SPenRenderAttr a{};
        r->getRenderAttr(a);
        mode = a.renderMode;
    }
    // The opacity in whole per mille, as the stroke managers keep it and
    // the stream records it: the stroke's own float would lay what no
    // replay can repeat.
    const float keep = stroke->m_opaque;
    // The stroke's opacity is swapped only while the alpha is laid, and put back even when laying
    // fails.
    stroke->m_opaque = nibMath::perMilleOpacity(keep);
    const bool ok = mode == PRMODE_Erase ? flowBltAlphaEraseMask(flow, stroke, box) : flowBltAlphaStd(flow, stroke, box);
    stroke->m_opaque = keep;
    return ok;
}

bool TPaper::flowBltAlphaStd(TFlowImage* flow, TStroke* stroke, const sBox& box)
{
    if (!flow || !stroke) return false;
    CLayerData* ld = getLayerData(stroke->m_drawLayer);
    if (!ld || !ld->imageTC || boxEmpty(box)) return false;
    sBox b = box;
    // The box is cut to the flow's shape; nothing is laid when nothing of it remains.
    if (!flow->shape().clipping(b)) return false;
    // The layer under the box, then the stroke through the work alpha.
    ld->imageTC->bltTo(&flow->image(), TPoint{b.x, b.y}, b, 255, false);
    const uint32_t op = stroke->OpaqueDWORD();
    // The gradient is used only when the stroke asks for it and the paper has one; otherwise the
    // flat draw colour is laid.
    if (stroke->m_bUseGradation && m_grad) {
        return exPaint2::bltAlphaGradation(flow->image(), flow->alpha(), *m_grad, op, b, TPoint{b.x, b.y},
                                           Paper::fnPutBase);
    }
    return exPaint2::bltAlphaColor(flow->image(), flow->alpha(), TPoint{b.x, b.y}, op, stroke->m_drawColor, b);
}

bool TPaper::flowBltAlphaEraseMask(TFlowImage* flow, TStroke* stroke, const sBox& box)
{
    if (!flow || !stroke) return false;
    CLayerData* ld = getLayerData(stroke->m_drawLayer);
    if (!ld || !ld->imageTC || boxEmpty(box)) return false;
    sBox b = box;
    if (!flow->shape().clipping(b)) return false;
    ld->imageTC->bltTo(&flow->image(), TPoint{b.x, b.y}, b, 255, false);
    // Under transparency protection the neutral colour is painted instead.
    Paper::CPixelProcSaver<fptrPixelPut4core> keep(Paper::fnPutBase);
    if (!stroke->m_bProtectMask) Paper::fnPutBase = Paper::alphaErase;
    // The colour laid is the background colour of the layer's mode, at the stroke's opacity.
    return exPaint2::bltAlphaColor(flow->image(), flow->alpha(), TPoint{b.x, b.y}, stroke->OpaqueDWORD(),
                                   getLayerModeBgColor(ld->mode), b);
}

bool TPaper::flowBltAlphaBlur2(TFlowImage* flow, TStroke* stroke, const sBox& box)
{
    if (!flow || !stroke) return false;
    CLayerData* ld = getLayerData(stroke->m_drawLayer);
    if (!ld || !ld->imageTC || boxEmpty(box)) return false;
    sBox b = box;
    if (!flow->shape().clipping(b)) return false;
    // The blur reads the layer and writes the work image through the work alpha over the clipped
    // box.
    exPaint2::applyFlowBlur3x3(flow->image(), *ld->imageTC, flow->alpha(), nullptr, b);
    return true;
}

// ---- the view while painting ----

namespace {

// The work image stands in for the active layer only over the layer's own
// pixels: a stroke may paint past a smaller layer's edge, and that paint is
// dropped at its end, so beyond the edge the layer is composed as it is.
// box is in paper pixels.
template <class In, class Out>
void overActive(const CLayerData& ld, const sBox& box, In&& inside, Out&& outside)
{
    // Positional (x, y, w, h; x0, y0, x1, y1): clang 14 refuses designators of
    // the anonymous members in a template.
    const sBox ib = ld.imageTC ? sBox{{{0, 0, ld.imageTC->imageSize.x, ld.imageTC->imageSize.y}}} : sBox{};
    // The layer's rectangle in paper pixels; for a 100 by 50 layer at view position (20, 10) it
    // runs from (-20, -10) to (80, 40).
    const sRect layer{{{ib.x - ld.viewPos.x, ib.y - ld.viewPos.y, ib.x + ib.w - ld.viewPos.x, ib.y + ib.h - ld.viewPos.y}}};
    const sRect whole{{{box.x, box.y, box.x + box.w, box.y + box.h}}};
    // For a box (70, 30, 20, 20) over that layer, the inside part runs from (70, 30) to (80, 40),
    // that is box (70, 30, 10, 10).
    const sRect in{{{std::max(layer.x0, whole.x0), std::max(layer.y0, whole.y0), std::min(layer.x1, whole.x1),
                     std::min(layer.y1, whole.y1)}}};
    // A box that misses the layer is composed entirely from the layer itself.
    if (in.x0 >= in.x1 || in.y0 >= in.y1) {
        outside(box);
        return;
    }
    inside(sBox{{{in.x0, in.y0, in.x1 - in.x0, in.y1 - in.y0}}});
    sRect rest[4];
    // The rest of the box around the inside part comes in at most four rectangles, each composed
    // from the layer itself.
    const int32_t n = exUtils::subtractRect(in, whole, rest);
    for (int32_t k = 0; k < n; ++k)
        outside(sBox{{{rest[k].x0, rest[k].y0, rest[k].x1 - rest[k].x0, rest[k].y1 - rest[k].y0}}});
}

}  // namespace

void TPaper::updateStrokeView(TFlowImage* flow, TStroke* stroke, const sBox& box, IDrawWindow* handle)
{
    if (!flow || !stroke || boxEmpty(box)) return;
    const int32_t act = stroke->m_drawLayer;
    // The alpha paint is laid first, in layer pixels, so that the work image holds the stroke even
    // when there is no view to show it.
    effectAlphaPaint(flow, stroke, toLayerBox(*this, act, box));
    if (!m_vram || !m_vram->isEnable()) return;
    sBox b = box;
    // The box is cut to the view; a box wholly outside it ends the update.
    if (!m_vram->clipping(b)) return;
    if (m_held.on) {
        // Shown later from the layer, which then holds what the work image
        // holds now.
        SHeldView::gather(m_held.view, b);
        return;
    }

    // The group table is cleared before the layers are walked, since updtGrpLyrTbl fills it as it
    // goes.
    tblLyrGrpAttr.fill(SLyrGrpAttr{0, 0, 0});
    // The canvas colour is laid first, and every shown layer is composed over it from the bottom
    // up.
    fillCanvasColor(m_vram.get(), b);
    m_vramFresh = false;
    notePictureChanged(b);
    const bool newProc = isDrawProcNew();
    const TPoint dpos{b.x, b.y};
    const int32_t count = getLayerCount();
    // Each pass handles a base layer and the clipping layers above it, so i steps past the whole
    // group.
    for (int32_t i = 0; i < count;) {
        CLayerData* ld = getLayerData(i);
        const int32_t n = getClippingLayerCount(i);
        const uint8_t e = updtGrpLyrTbl(i);
        // A layer is shown only when visible, with some transparency of its own and a nonzero
        // effective one from its groups.
        const bool shown = ld->visible && ld->trans > 0 && e > 0;
        if (!shown) {
            i += n + 1;
            continue;
        }
        // When the active layer is in this clipping group, the group's image is built with the
        // work image in place of that layer.
        const bool inGroup = n > 0 && act >= i && act <= i + n;
        const bool clip = n > 0 && (inGroup ? updateClippingImage_inFlow(&flow->image(), i, b, act)
                                            : updateClippingImage(i, b));
        const uint8_t old = ld->trans;
        // The layer composes with its effective transparency, and its own value is put back after.
        ld->trans = e;
        const sBox lb{.x = b.x + ld->viewPos.x, .y = b.y + ld->viewPos.y, .w = b.w, .h = b.h};
        if (bVisCanvasCol) {
            if (clip) {
                bltLayerPart(m_vram.get(), clipTempTC.get(), b, *ld, dpos);
            } else if (i == act) {
                if (newProc) {
                    overActive(*ld, b, [&](const sBox& in) {
                        const sBox sb{.x = in.x + ld->viewPos.x, .y = in.y + ld->viewPos.y, .w = in.w, .h = in.h};
                        bltLayerPart(m_vram.get(), &flow->image(), sb, *ld, TPoint{in.x, in.y});
                    }, [&](const sBox& out) { ld->bltPartTo(m_vram.get(), out.x, out.y, out.w, out.h); });
                } else if (ld->mode <= LM_STD) {
                    // The oldest level blits with the older routines of its modes.
                    const SOldBltProcs& pr = getOldBltProcs(ld->mode);
                    sBox sb = lb;
                    TPoint dp = dpos;
                    // The view and work image positions are cut together, so each line stays
                    // inside both images.
                    if (channel::clipBltArea(m_vram->m_size, flow->image().m_size, dp, sb)) {
                        for (int32_t y = 0; y < sb.h; ++y)
                            pr.fnLine(m_vram->seekBGRA(dp.x, dp.y + y), flow->image().seekBGRA(sb.x, sb.y + y), sb.w,
                                      ld->trans);
                    }
                }
            } else if (newProc) {
                ld->bltPartTo(m_vram.get(), b.x, b.y, b.w, b.h);
            } else {
                ld->oldBltPartTo(m_vram.get(), b.x, b.y, b.w, b.h);
            }
        } else if (clip) {
            mixLayerTC(m_vram.get(), clipTempTC.get(), *ld, 0x30003, dpos, b);
        } else if (i == act) {
            overActive(*ld, b, [&](const sBox& in) {
                const sBox sb{.x = in.x + ld->viewPos.x, .y = in.y + ld->viewPos.y, .w = in.w, .h = in.h};
                mixLayerTC(m_vram.get(), &flow->image(), *ld, 0x30003, TPoint{in.x, in.y}, sb);
            }, [&](const sBox& out) {
                const sBox sb{.x = out.x + ld->viewPos.x, .y = out.y + ld->viewPos.y, .w = out.w, .h = out.h};
                ld->mixToEx(m_vram.get(), TPoint{out.x, out.y}, sb, 0x30003);
            });
        } else {
            ld->mixToEx(m_vram.get(), dpos, lb, 0x30003);
        }
        ld->trans = old;
        i += n + 1;
    }
    // The zoom cache is refreshed before the window is told, so the window shows the new pixels.
    updateZoomCache(b);
    if (handle) {
        const sRect r{.x0 = b.x, .y0 = b.y, .x1 = b.x + b.w, .y1 = b.y + b.h};
        updateViewPart(handle, &r);
    }
}

// ---- the document gradient ----

namespace {

// v pixels in 16.16; false when that does not fit.
bool toFX(double v, int32_t& fx)
{
    // For example 1.5 pixels becomes 98304; a NaN fails the range test as well, since both
    // comparisons are then false.
    const double f = std::nearbyint(v * 65536.0);
    if (!(f >= -2147483648.0 && f <= 2147483647.0)) return false;
    fx = int32_t(f);
    return true;
}

}  // namespace

bool TPaper::setGradation(const TPoint* p0, const TPoint* p1)
{
    TPoint a{}, b{};
    // Any null point or any coordinate out of 16.16 range refuses the whole line, and the gradient
    // keeps its old line.
    if (!p0 || !p1 || !toFX(p0->x, a.x) || !toFX(p0->y, a.y) || !toFX(p1->x, b.x) || !toFX(p1->y, b.y)) return false;
    setGradationFX(a, b);
    return true;
}

bool TPaper::setGradation(const sFPos* p0, const sFPos* p1)
{
    TPoint a{}, b{};
    if (!p0 || !p1 || !toFX(p0->x, a.x) || !toFX(p0->y, a.y) || !toFX(p1->x, b.x) || !toFX(p1->y, b.y)) return false;
    setGradationFX(a, b);
    return true;
}

void TPaper::setGradationFX(const TPoint& p0, const TPoint& p1)
{
    // Without a gradient the line is dropped.
    if (m_grad) m_grad->setPos(p0, p1);
}

const CColorSlotGroup* TPaper::getCurGradColorGroup() const
{
    // A replay paints with the recorded colours, live painting with those
    // the recorder writes beside the command.
    if (playerActive()) return eventMngr->getPlayGradGroup();
    IMainWindow* mw = paperServices::paperEnv().main;
    // Live painting prefers the main window's current slot group, then the tool palette's gradient
    // slots, and answers null when neither exists.
    if (IGradMngr* g = mw ? mw->getGradMngr() : nullptr)
        if (const CColorSlotGroup* s = g->getCurSlotGroup()) return s;
    IToolPalette* t = paperServices::paperEnv().tool;
    return t ? t->GetGradientSlots() : nullptr;
}

IGradMngr* TPaper::bindRecorderGradMngr()
{
    IMainWindow* mw = paperServices::paperEnv().main;
    IGradMngr* g = mw ? mw->getGradMngr() : nullptr;
    // The recorder writes the colours it paints with beside the command.
    if (g && eventMngr) eventMngr->ownerGradMngr = g;
    return g;
}

void TPaper::syncGradation()
{
    if (!m_grad) return;
    // The colour group is refreshed even during a replay, before the replay check.
    m_grad->setGradGroup(getCurGradColorGroup());
    // A replay takes the recorded kind and colours.
    if (playerActive() || eventPlaying()) return;
    // The recorder is bound to the main window's gradient manager before the kind is applied.
    IGradMngr* g = bindRecorderGradMngr();
    // A palette dispatches its kind itself.
    if (paperServices::paperEnv().tool) return;
    if (g && g->getCurSlotGroup()) {
        SGradAttr a{};
        g->getCurGradAttr(a);
        // The kind is taken from the gradient manager only when no tool palette exists and the
        // manager has a current slot group.
        applyGradKind(a.gradType, a.gradMap, a.gradRep, a.gradRepCnt);
    }
}

bool TPaper::applyGradKind(int32_t gt, int32_t gm, int32_t gr, int32_t rep)
{
    // A kind the gradient does not accept leaves it unchanged and answers false.
    if (!m_grad || !m_grad->setGradType(gt, gm, gr, rep)) return false;
    // The line is placed again under the new kind: the gradient's unit then
    // follows the line and the kind in force, as the stream records them,
    // not the kind that was in force when the line was set.
    m_grad->setPos(m_grad->fxpos0, m_grad->fxpos1);
    return true;
}

bool TPaper::setGradType(eGradType gt, eGradMap gm, eGradRep gr, int32_t rep)
{
    if (!m_grad) return false;
    // The colour group is refreshed before the kind, so the new kind is applied with the current
    // colours.
    m_grad->setGradGroup(getCurGradColorGroup());
    return applyGradKind(gt, gm, gr, rep);
}

void TPaper::dispatchDefaultGradType()
{
    SGradAttr a{};
    // The default attributes come from the gradient's own set-up, and a failed set is not
    // reported.
    gradate::initGradAttr(a);
    setGradType(a.gradType, a.gradMap, a.gradRep, a.gradRepCnt);
}
