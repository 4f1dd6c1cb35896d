// Undo on the paper: the pushes every edit makes, the image stock that picks
// the document undo manager or (on the oldest paint level) the layer's own
// history, and the undo and redo steps, which move the recorder's history
// together with the document's and refresh what each step's flags ask for.
#include <algorithm>
#include <new>

#include "document/paper.h"
#include "document/paper_undo.h"
#include "document/undo_mngr_ex.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

int32_t profileUndoMax()
{
    const IAppProfile* p = paperServices::paperEnv().profile;
    return std::max(0, p ? p->undoMax() : paperServices::kDefaultUndoMax);
}

uint32_t eventDepth(int32_t undoMax) { return uint32_t(std::max<int64_t>(8, int64_t(undoMax) + 34)); }

void warn(int id) { zbConfig::showWarning(zbRes::loadString(id)); }

}  // namespace

bool TPaper::makeUndoMngrEx()
{
    if (undoMngrEx) return true;
    const int32_t n = profileUndoMax();
    try {
        undoMngrEx = std::make_unique<CUndoMngrEx>(m_undoView.get(), layerMngr.get(), n, n, 32);
    } catch (...) {
        undoMngrEx.reset();
    }
    if (!undoMngrEx) return false;
    layerMngr->freeUndoMngrAll();
    return true;
}

// ---- pushes ----

bool TPaper::pushUndo(int32_t idx, udCmdName cn) { return pushUndo(getLayerData(idx), cn); }

bool TPaper::pushUndo(CLayerData* ld, udCmdName cn)
{
    if (!ld || !ld->imageTC) return false;
    return pushUndo(ld, sBox{.x = 0, .y = 0, .w = ld->imageTC->imageSize.x, .h = ld->imageTC->imageSize.y}, cn);
}

// A record that cannot get its memory is a refused push: the event methods
// then keep the histories in step (alignAfterPush, pushStackUndo).
bool TPaper::pushUndo(CLayerData* ld, const sBox& box, udCmdName cn)
{
    if (!undoMngrEx || !ld) return false;
    sBox b = box;
    try {
        return undoMngrEx->pushUndo(ld, b, cn);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TPaper::pushUndo(CLayerData* ld, UDATA val1, UDATA val2, udCmdName cn)
{
    if (!undoMngrEx) return false;
    try {
        return undoMngrEx->pushUndo(static_cast<CUndoObject*>(ld), val1, val2, cn);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TPaper::pushUndo(CUndoObject* obj, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3)
{
    if (!undoMngrEx) return false;
    try {
        return undoMngrEx->pushUndo(obj, cn, n0, n1, n2, n3);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- image stock ----

bool TPaper::UndoStock(int32_t index, udCmdName udcn)
{
    if (undoMngrEx) return pushUndo(index, udcn);
    CLayerData* ld = getLayerData(index);
    return ld && ld->pushImageAll();
}

bool TPaper::undoStockPart(int32_t index, const sBox& box, udCmdName udcn)
{
    if (undoMngrEx) return pushUndo(getLayerData(index), box, udcn);
    CLayerData* ld = getLayerData(index);
    return ld && ld->pushImagePart(box);
}

bool TPaper::UndoStockPart(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h, udCmdName udcn)
{
    return undoStockPart(index, sBox{.x = x, .y = y, .w = w, .h = h}, udcn);
}

bool TPaper::CanLayerUndo(int32_t index) const
{
    if (undoMngrEx) return undoMngrEx->canUndo();
    const CLayerData* ld = getLayerData(index);
    return ld && ld->canUndo();
}

bool TPaper::canLayerRedo(int32_t idx) const
{
    if (undoMngrEx) return undoMngrEx->canRedo();
    const CLayerData* ld = getLayerData(idx);
    return ld && ld->canRedo();
}

// ---- steps ----

bool TPaper::eventLayerUndo(TFlowImage* flow, int32_t index, sRect& rect)
{
    if (!CanLayerUndo(index)) return false;
    if (m_ownerDW) m_ownerDW->beginWait();
    if (!undoMngrEx) {
        // The oldest level: the layer's own last image record, into the work
        // image too when it holds that layer.
        CLayerData* ld = getLayerData(index);
        sBox b{};
        TMTC* view = (flow && flow->m_layerIdx == index && flow->m_imageType == fitActiveLayer) ? &flow->image()
                                                                                              : nullptr;
        const bool ok = ld->doUndo(view, b);
        if (ok) {
            rect = sRect{.x0 = b.x, .y0 = b.y, .x1 = b.x + b.w, .y1 = b.y + b.h};
            refreshAfterStep(flow, index, rect, 0, false);
        }
        if (m_ownerDW) m_ownerDW->endWait();
        return ok;
    }
    const bool rec = eventMngr && eventMngr->isRecording();
    if (rec && eventMngr->getUndoCnt() < undoMngrEx->getUndoCnt()) {
        warn(zbStr::S_PAPER_EVENT_REPAIRED);
        undoMngrEx->cleanUndoLimit();
        // Records the recorder has no unit for lie at the bottom (its ring
        // forgot them): they go too.
        while (eventMngr->getUndoCnt() < undoMngrEx->getUndoCnt() && undoMngrEx->undoList.deleteBottom()) {
        }
        if (eventMngr->getUndoCnt() < undoMngrEx->getUndoCnt()) warn(zbStr::S_PAPER_EVENT_BROKEN);
    }
    // (A recorder holding more units than the history is the usual state:
    // the document creation and the records the manager trimmed under its
    // limit left units below the history's bottom, which undo never reaches.)
    int32_t idx = index;
    udUpdateType ut = 0;
    const int32_t had = undoMngrEx->getUndoCnt();
    if (!layerMngr->doUndo(undoMngrEx.get(), idx, rect, ut)) {
        // A record that could not step was dropped while the recorder keeps
        // its unit on top: the next undo would take that unit with another
        // record's change. Nothing below can be undone in step any more.
        if (rec && undoMngrEx->getUndoCnt() < had) undoMngrEx->cleanAll();
        if (m_ownerDW) m_ownerDW->endWait();
        return false;
    }
    bool result = true;
    if (rec) {
        if (!eventMngr->undoEvent()) {
            warn(zbStr::S_PAPER_UNDO_EVENT_FAILED);
            result = false;
        }
        eventMngr->disableEnbStat();
    }
    refreshAfterStep(flow, idx, rect, ut, false);
    if (rec) appendStepTarget();
    if (m_ownerDW) m_ownerDW->endWait();
    return result;
}

// The step made a layer active (the one it touched, or kept one the layer
// panel made active, which records nothing by itself): the stream, which
// only dropped or took back a unit, is told at once, so that a replay that
// ends here ends on the same layer.
void TPaper::appendStepTarget()
{
    if (eventMngr) eventMngr->appendBasicStatus();
}

bool TPaper::eventLayerRedo(TFlowImage* flow, int32_t index, sRect& rect)
{
    if (!undoMngrEx || !canLayerRedo(index)) return false;
    if (m_ownerDW) m_ownerDW->beginWait();
    const bool rec = eventMngr && eventMngr->isRecording();
    if (rec && eventMngr->getRedoCnt() != undoMngrEx->getRedoCnt()) warn(zbStr::S_PAPER_EVENT_BROKEN);
    int32_t idx = index;
    udUpdateType ut = 0;
    const int32_t had = undoMngrEx->getRedoCnt();
    if (!layerMngr->doRedo(undoMngrEx.get(), idx, rect, ut)) {
        // The same on the redo side: the dropped record's unit goes too.
        if (rec && undoMngrEx->getRedoCnt() < had) disposeRedo();
        if (m_ownerDW) m_ownerDW->endWait();
        return false;
    }
    bool result = true;
    if (rec && !eventMngr->redoEvent()) {
        warn(zbStr::S_PAPER_REDO_EVENT_FAILED);
        result = false;
    }
    refreshAfterStep(flow, idx, rect, ut, true);
    if (rec) appendStepTarget();
    if (m_ownerDW) m_ownerDW->endWait();
    return result;
}

bool TPaper::refreshAfterStep(TFlowImage* flow, int32_t idx, sRect rect, udUpdateType ut, bool redo)
{
    IToolPalette* tool = paperServices::paperEnv().tool;
    if (ut & udutCanvas) {
        // The canvas changed: the work image and the view are made again
        // (no per-layer preview refresh).
        if (flow) flow->changeSize(true);
        if (flow && isIndexValid(ActiveLayer())) setFlow(flow, ActiveLayer(), true);
        UpdateVRAM(false, true);
        if (m_ownerDW) m_ownerDW->canvasSizeChanged((ut & udutRepos) != 0);
        if (ut & udutAnts) {
            if (m_ownerDW) m_ownerDW->invalidate(false);
            if (m_undoView) m_undoView->remakeAnts();
        }
        return true;
    }
    if (idx != ActiveLayer() && !(ut & udutNoActiveLayer) && isIndexValid(idx)) EventLayerActive(flow, idx);
    if ((ut & udutActSize) && getActiveLayerData() && getActiveLayerData()->imageTC) {
        const sSize s = getActiveLayerData()->imageTC->imageSize;
        rect = sRect{.x0 = 0, .y0 = 0, .x1 = s.x, .y1 = s.y};
    }
    const bool reload = redo ? true : idx == ActiveLayer();
    if (flow && reload && !(ut & udutNoRefreshFlow) && isIndexValid(ActiveLayer())) {
        if (flow->m_layerIdx == ActiveLayer() && flow->m_imageType == fitActiveLayer) {
            RefreshFlow(flow, ActiveLayer(), &rect, false);
        } else {
            setFlow(flow, ActiveLayer(), true);
        }
    }
    if (ut & udutMask) {
        if ((ut & udutAnts) && m_undoView) m_undoView->remakeAnts();
        if (ut & udutLayer) {
            ut &= ~udutMask;
        } else if (m_ownerDW) {
            m_ownerDW->invalidate(false);
        }
        if (tool) tool->UpdateMaskView();
    }
    if (!(ut & udutMask)) {
        if (!(ut & udutNoChgView) && isIndexValid(idx)) {
            if (ut & udutChgLayerView) {
                dispatchViewFast(idx, nullptr, true);
            } else {
                const TPoint o = getLayerOfs(idx);
                dispatchView(idx, sRect{.x0 = rect.x0 - o.x, .y0 = rect.y0 - o.y, .x1 = rect.x1 - o.x,
                                        .y1 = rect.y1 - o.y});
            }
        }
        if (ut & udutAll) ut |= udutLayer;
    }
    if ((ut & udutLayer) && tool) tool->UpdateLayerView();
    return true;
}

// ---- disposal and limits ----

void TPaper::disposeRedo()
{
    if (undoMngrEx) undoMngrEx->cleanRedoAll();
    if (eventMngr && eventMngr->isRecording()) eventMngr->clearRedo();
}

void TPaper::disposeUndoAll()
{
    if (undoMngrEx) undoMngrEx->cleanAll();
    if (eventMngr && eventMngr->isRecording()) eventMngr->clearUndo();
}

void TPaper::EventEditUndoDispose()
{
    for (int32_t i = 0; i < getLayerCount(); ++i)
        if (CLayerData* ld = getLayerData(i)) ld->disposeUndo();
    if (undoMngrEx) disposeUndoAll();
}

bool TPaper::dispatchUndoCount()
{
    if (!undoMngrEx) return false;
    const int32_t n = profileUndoMax();
    const uint32_t depth = eventDepth(n);
    if (!eventMngr || !eventMngr->changeBufSize(depth, depth)) {
        warn(zbStr::S_PAPER_UNDO_COUNT_FAILED);
        return false;
    }
    undoMngrEx->changeLimit(n, n);
    return true;
}

// ---- pushes that follow a recorded event ----

void TPaper::alignAfterPush(bool pushed)
{
    if (!pushed && undoMngrEx && undoMngrEx->isUndoEnable()) undoMngrEx->cleanAll();
}

bool TPaper::pushStackUndo(CUndoObject* obj, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3)
{
    if (!undoMngrEx) return false;
    try {
        return undoMngrEx->pushUndoOrClearAll(obj, cn, n0, n1, n2, n3);
    } catch (const std::bad_alloc&) {
        undoMngrEx->cleanAll();
        return false;
    }
}

// ---- the version-1.1 per-layer undo and memory figures ----

bool TPaper::orgEventLayerUndo(TFlowImage* flow, int32_t index, IDrawWindow* handle, bool event, sRect& rect)
{
    (void)handle;
    (void)event;
    CLayerData* ld = getLayerData(index);
    if (!ld || !CanLayerUndo(index) || undoMngrEx) return false;
    if (m_ownerDW) m_ownerDW->beginWait();
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f) setFlow(f, index, true);
    sBox b{};
    const bool ok = ld->doUndo(f && f->m_layerIdx == index ? &f->image() : nullptr, b);
    if (ok) {
        rect = sRect{.x0 = b.x, .y0 = b.y, .x1 = b.x + b.w, .y1 = b.y + b.h};
        const TPoint o = getLayerOfs(index);
        dispatchView(index, sRect{.x0 = rect.x0 - o.x, .y0 = rect.y0 - o.y, .x1 = rect.x1 - o.x, .y1 = rect.y1 - o.y});
        if (f) RefreshFlow(f, index, false);
    }
    if (m_ownerDW) m_ownerDW->endWait();
    return ok;
}

int64_t TPaper::UndoBufferSize(int32_t index) const
{
    const CLayerData* ld = getLayerData(index);
    return ld ? ld->calcUndoMemSize() : 0;
}

int64_t TPaper::calcUndoMemSize() const
{
    if (undoMngrEx) return undoMngrEx->getUsedMemSize();
    return layerMngr->calcUndoMemSize();
}

int64_t TPaper::UsedMemory(int64_t& layer, int64_t& undo) const
{
    auto bytes = [](const TTC* tc) { return tc && tc->isEnable() ? int64_t(tc->m_dwWidth) * tc->m_dwHeight * 4 : 0; };
    layer = layerMngr->calcMemSize();
    undo = calcUndoMemSize();
    return int64_t(m_paperSize.x) * m_paperSize.y * 9 + layer + bytes(m_rotation.get()) + bytes(m_mixTC.get()) +
           (maskMngr ? maskMngr->calcMemSize() : 0) + undo;
}
