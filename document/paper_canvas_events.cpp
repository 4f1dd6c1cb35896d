// The paper's canvas events: the canvas size with a placement of the old
// canvas, cropping to a box and the resolution change with its three
// resamplers. Each builds a whole new layer stack; the old one goes to the
// complex undo record, which exchanges them back.
#include <memory>
#include <vector>

#include "document/layer_transform.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/stack_undo.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

std::string filledText(int text, int word)
{
    std::string s = zbRes::loadString(text);
    const size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, zbRes::loadString(word));
    return s;
}

bool anySelection(const CMaskMngr* mm)
{
    if (!mm) return false;
    for (int32_t i = 0; i < mm->getMaskCount(); ++i)
        if (mm->getMask(i)->hasMask()) return true;
    return false;
}

// Memory holds no second stack: asks whether to go on without undo when
// the change would have kept one (recorded, undo enabled); true to go on.
bool goOnWithoutUndo(TPaper& p, bool undo)
{
    if (!undo || !p.isUndoEnable()) return true;
    std::string text = filledText(zbStr::S_CANVAS_NO_UNDO_ASK, zbStr::S_CANVAS_UNDO);
    if (p.m_ownerDW && p.m_ownerDW->isModified()) text += "\r" + zbRes::loadString(zbStr::S_CANVAS_SAVE_FIRST);
    return zbConfig::confirmDlg(text, platform::mbOKCancel) == platform::mrOk;
}

// Resolution change in place, layer by layer, without undo.
bool resampleInPlace(TPaper& p, TFlowImage* flow, int32_t kind, const sSize& size, int32_t ver, bool undo)
{
    p.EventEditUndoDispose();
    if (p.m_ownerDW) p.m_ownerDW->beginWait();
    bool ok = true;
    if (p.maskMngr && anySelection(p.maskMngr.get()))
        ok = kind == 0 ? p.maskMngr->changeResolutionOld(size) : p.maskMngr->changeResolutionHQ(size);
    ok = ok && layer2::zoomLayersInPlace(*p.layerMngr, size, ver != 0, kind);
    if (p.m_ownerDW) p.m_ownerDW->endWait();
    if (!ok) {
        if (undo) p.withdrawEvent();
        zbConfig::showWarning(zbRes::loadString(zbStr::S_EVENT_NO_MEMORY));
        return false;
    }
    p.changePaperSize(nullptr, size.x, size.y);
    p.undoView()->remakeAnts();
    p.afterCanvasChanged(flow);
    return true;
}

}  // namespace

// The old stack goes to a record of cn when undo is kept, else it is freed
// and every undo disposed of (the history refers to the old stack).
void TPaper::keepOldStack(CLayerMngr* old, bool keep, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3)
{
    if (keep) {
        if (!pushStackUndo(old, cn, n0, n1, n2, n3)) delete old;
        return;
    }
    delete old;
    EventEditUndoDispose();
}

void TPaper::afterCanvasChanged(TFlowImage* flow)
{
    undoView()->updateMaskPreviewAll();
    setModified();
    UpdateVRAM(true, true);
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f && isIndexValid(ActiveLayer())) EventLayerActive(f, ActiveLayer());
}

bool TPaper::eventEditResize(TFlowImage* flow, int32_t w, int32_t h, int32_t place, int32_t ver, bool undo)
{
    if (!isPaperSizeValid(w, h) || place < 0 || place > 8 || !layerMngr) return false;
    const sSize size{w, h};
    const TPoint ofs = stackUndo::placeOffset(place, m_paperSize, size);
    if (undo && !recorded(eventMngr->pushEventResize(w, h, uint8_t(place), ver))) return false;
    if (m_ownerDW) m_ownerDW->beginWait();
    std::unique_ptr<CLayerMngr> st = layer2::makeResizeLayerEx(*layerMngr, ofs, size, ver != 0);
    if (m_ownerDW) m_ownerDW->endWait();
    if (!st) {
        // No room for a second stack: with the user's leave, in place and
        // without undo. What does not change is not recorded either, so that
        // a replay never resizes what the user did not see resized.
        if (!goOnWithoutUndo(*this, undo)) {
            if (undo) withdrawEvent();
            return false;
        }
        EventEditUndoDispose();
        if (m_ownerDW) m_ownerDW->beginWait();
        const bool ok = layer2::resizeLayersInPlace(*layerMngr, ofs, size, ver != 0);
        if (m_ownerDW) m_ownerDW->endWait();
        if (!ok) {
            if (undo) withdrawEvent();
            zbConfig::showWarning(zbRes::loadString(zbStr::S_EVENT_NO_MEMORY));
            return false;
        }
        changePaperSize(nullptr, w, h);
        undoView()->moveMask(ofs);
        afterCanvasChanged(flow);
        return true;
    }
    const int32_t active = ActiveLayer();
    CLayerMngr* old = undoView()->__replaceLayerMngr(st.release());
    undoView()->moveMask(ofs);
    keepOldStack(old, undo && isUndoEnable(), udcnComplexResize, UDATA(active), UDATA(w), UDATA(h), UDATA(place));
    afterCanvasChanged(flow);
    return true;
}

bool TPaper::eventEditCrop(TFlowImage* flow, int32_t idx, const sBox& box, bool undo, int32_t ver)
{
    if (!layerMngr || !isPaperSizeValid(box.w, box.h) || (idx != -1 && !isIndexValid(idx))) return false;
    if (m_ownerDW) m_ownerDW->beginWait();
    std::unique_ptr<CLayerMngr> st =
        layer2::makeResizeLayer(*layerMngr, TPoint{box.x, box.y}, sSize{box.w, box.h}, ver != 0);
    if (m_ownerDW) m_ownerDW->endWait();
    if (!st) {
        zbConfig::showWarning(filledText(zbStr::S_CANVAS_FAILED, zbStr::S_CANVAS_CROP));
        return false;
    }
    CLayerMngr* old = undoView()->__replaceLayerMngr(st.release());
    undoView()->moveMask(TPoint{-box.x, -box.y});
    if (undo) {
        sBox b = box;
        if (!recorded(eventMngr->pushEventCropEx(idx, &b, ver))) {
            delete undoView()->__replaceLayerMngr(old);
            undoView()->moveMask(TPoint{box.x, box.y});
            undoView()->updateMaskPreviewAll();
            return false;
        }
        // The record copies the box.
        keepOldStack(old, true, udcnComplexCrop, UDATA(idx), UDATA::fromPtr(&b), 0, 0);
    } else {
        delete old;
    }
    afterCanvasChanged(flow);
    if (m_ownerDW) m_ownerDW->updateCaption(false);
    return true;
}

bool TPaper::editResolution(TFlowImage* flow, int32_t kind, int32_t w, int32_t h, int32_t ver, bool undo)
{
    if (!isPaperSizeValid(w, h) || kind < 0 || kind > 2 || !layerMngr) return false;
    const sSize size{w, h};
    if (undo) {
        const bool pushed = kind == 0   ? eventMngr->pushEventResolutionOld(w, h, ver)
                            : kind == 1 ? eventMngr->pushEventResolutionHQ(w, h, ver)
                                        : eventMngr->pushEventResolutionHQ2(w, h, ver);
        if (!recorded(pushed)) return false;
    }
    const bool keep = undo && isUndoEnable();
    const bool copyAll = ver != 0;
    if (m_ownerDW) m_ownerDW->beginWait();
    std::unique_ptr<CLayerMngr> st = kind == 0   ? layer2::makeZoomLayersOld(*layerMngr, size, copyAll)
                                     : kind == 1 ? layer2::makeZoomLayersHQ(*layerMngr, size, copyAll)
                                                 : layer2::makeZoomLayersHQ2(*layerMngr, size, copyAll);
    // The masks are measured against the current paper: scaled before it changes.
    CMaskMngr* masks = nullptr;
    bool masksOk = true;
    if (st && maskMngr) {
        if (keep && anySelection(maskMngr.get())) {
            masks = kind == 0 ? maskMngr->makeResizeMaskMngrOld(size) : maskMngr->makeResizeMaskMngrHQ(size);
            masksOk = masks != nullptr;
        } else if (!keep && anySelection(maskMngr.get())) {
            // Without a selection the masks stay as they are, as they do
            // live, so that a replay gives the same mask positions.
            masksOk = kind == 0 ? maskMngr->changeResolutionOld(size) : maskMngr->changeResolutionHQ(size);
        }
    }
    if (m_ownerDW) m_ownerDW->endWait();
    if (!st && masksOk && !masks) {
        // No room for a second stack: as the canvas size, in place without undo.
        if (!goOnWithoutUndo(*this, undo)) {
            if (undo) withdrawEvent();
            return false;
        }
        return resampleInPlace(*this, flow, kind, size, ver, undo);
    }
    if (!st || !masksOk) {
        delete masks;
        if (undo) withdrawEvent();
        zbConfig::showWarning(zbRes::loadString(zbStr::S_EVENT_NO_MEMORY));
        return false;
    }
    const int32_t active = ActiveLayer();
    CLayerMngr* old = undoView()->__replaceLayerMngr(st.release());
    CUndoObject* oldMasks = masks ? undoView()->__replaceMaskMngr(masks) : nullptr;
    if (keep) {
        if (!pushStackUndo(old, udcnComplexReso, UDATA(active), UDATA(w), UDATA(h), UDATA::fromObj(oldMasks))) {
            delete old;
            delete oldMasks;
        }
    } else {
        delete oldMasks;
        keepOldStack(old, false, udcnComplexReso, 0, 0, 0, 0);
    }
    undoView()->remakeAnts();
    afterCanvasChanged(flow);
    return true;
}

bool TPaper::eventEditResolutionOld(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool undo)
{
    return editResolution(flow, 0, w, h, ver, undo);
}

bool TPaper::eventEditResolutionHQ(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool undo)
{
    return editResolution(flow, 1, w, h, ver, undo);
}

bool TPaper::eventEditResolutionHQ2(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool undo)
{
    return editResolution(flow, 2, w, h, ver, undo);
}

// ---- turning the document by 90 degrees ----

bool TPaper::doRot90(bool right)
{
    if (!layerMngr) return false;
    const int32_t W = m_paperSize.x, H = m_paperSize.y;
    // Every turned image is made before any layer changes, so that a failure
    // leaves the document as it was.
    std::vector<std::unique_ptr<CBlockVMTC>> turned;
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        CLayerData* ld = getLayerData(i);
        if (!ld || !ld->imageTC) return false;
        const sSize is = ld->imageTC->imageSize;
        auto img = std::make_unique<CBlockVMTC>(is.y, is.x);
        if (img->imageSize.x != is.y || img->imageSize.y != is.x) return false;
        if (!ld->imageTC->rot90(TPoint{0, 0}, img.get(), right)) return false;
        img->shrinkMemory();
        turned.push_back(std::move(img));
    }
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        CLayerData* ld = getLayerData(i);
        const sSize is = ld->imageTC->imageSize;
        const TPoint vp = ld->viewPos;
        const sSize vs = ld->viewSize;
        delete ld->imageTC;
        ld->imageTC = turned[size_t(i)].release();
        ld->viewPos = right ? TPoint{is.y - (vp.y + vs.y), vp.x} : TPoint{vp.y, is.x - (vp.x + vs.x)};
        ld->viewSize = sSize{H, W};
    }
    const bool ok = changePaperSize(nullptr, H, W);
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        getLayerData(i)->resizePreview();
        getLayerData(i)->updatePreview();
    }
    return ok;
}

bool TPaper::EventEditRotate(TFlowImage* flow, bool right, bool undo)
{
    if (m_ownerDW) m_ownerDW->beginWait();
    const bool turned = doRot90(right);
    if (m_ownerDW) m_ownerDW->endWait();
    if (!turned) return false;
    if (undo) {
        if (!recorded(eventMngr->pushEventGlobalCmd(right ? 4 : 5))) {
            doRot90(!right);
            return false;
        }
        alignAfterPush(pushStackUndo(undoView(), udcnComplexRot90All, UDATA(ActiveLayer()), UDATA(right ? 1 : 0), 0, 0));
    }
    UpdateVRAM(true, true);
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f && isIndexValid(ActiveLayer())) EventLayerActive(f, ActiveLayer());
    return true;
}
