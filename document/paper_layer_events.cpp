// The paper's layer events: the active layer, adding, duplicating, deleting
// and reordering layers, names, transparency protection, visibility,
// opacity, dithering and blend modes.
#include <algorithm>
#include <vector>

#include "recording/chunk_file.h"
#include "document/paper.h"
#include "platform/zb_config.h"
#include "raster/ex_utils.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

// Returns true when the push succeeded or when nothing is being recorded, so callers go on in
// either case. Only a refusal during recording returns false.
bool TPaper::recorded(bool pushed) const
{
    if (pushed || !eventMngr || !eventMngr->isRecording()) return true;
    // A refused write leaves no status records behind and gives back the
    // undone units it cleared: both histories stay as they were.
    eventMngr->abandonOpenUnit();
    return false;
}

// For events pushed before the edit itself failed. Drops the last recorded unit.
void TPaper::withdrawEvent()
{
    if (!eventMngr || !eventMngr->isRecording()) return;
    eventMngr->dropLastUnit();
    // The recorder gets its undone units back; a command that had already
    // cleared the document's redo list clears the recorder's too.
    if (undoMngrEx && undoMngrEx->getRedoCnt() == 0 && eventMngr->getRedoCnt() > 0) eventMngr->clearRedo();
}

// A negative chklm skips the layer-mode check.
bool TPaper::CanLayerAdd(int32_t chklm) const
{
    return layerMngr->canAddLayer() && (chklm < 0 || isLayerModeValid(chklm));
}

// A layer inserted just below a deeper group joins that group: below at level 0 and above at level
// 1 puts it at level 1. If either neighbour or the layer is missing, it returns false.
bool TPaper::chgGroupLevelOnInsertLayer(int32_t idx)
{
    CLayerData* ld = getLayerData(idx);
    const CLayerData* below = getLayerData(idx - 1);
    const CLayerData* above = getLayerData(idx + 1);
    if (!ld || !below || !above || below->groupLevel >= above->groupLevel) return false;
    ld->setGroupLevel(above->groupLevel);
    layerMngr->makeGroupAry();
    return true;
}

// Sets the opacity directly, with no record and no redraw.
void TPaper::SetLayerTrans(int32_t index, uint8_t alpha)
{
    if (CLayerData* ld = getLayerData(index)) ld->trans = alpha;
}

namespace {

// The paper rectangle grown by the image rectangle of each layer of the
// range that `take` accepts; answers how many were taken.
template <class Take>
int32_t growOverLayers(const TPaper& p, int32_t idx, int32_t cnt, sRect& ar, Take take)
{
    // Positional: clang 14 refuses designators of the anonymous members in a template.
    ar = sRect{{{0, 0, p.m_paperSize.x, p.m_paperSize.y}}};
    // The start is raised to 0 and the end capped at the stack. The end is compared in 64 bits so
    // idx + cnt cannot wrap. Layers without an image are neither merged in nor counted.
    int32_t n = 0;
    for (int32_t i = std::max(idx, 0); i < p.getLayerCount() && i < int64_t(idx) + cnt; ++i) {
        const CLayerData* ld = p.getLayerData(i);
        if (!ld->imageTC || !take(ld)) continue;
        exUtils::unionRect(ar, ld->getLayerRect());
        ++n;
    }
    return n;
}

}  // namespace

int32_t TPaper::findMaxRect(sRect& ar) const { return findMaxRect(0, getLayerCount(), ar); }

int32_t TPaper::findMaxRect(int32_t idx, int32_t cnt, sRect& ar) const
{
    return growOverLayers(*this, idx, cnt, ar, [](const CLayerData*) { return true; });
}

int32_t TPaper::findMaxVisRect(sRect& ar, bool vis) const { return findMaxVisRect(0, getLayerCount(), ar, vis); }

int32_t TPaper::findMaxVisRect(int32_t idx, int32_t cnt, sRect& ar, bool vis) const
{
    // vis picks whether visible or hidden layers grow the rectangle.
    return growOverLayers(*this, idx, cnt, ar, [vis](const CLayerData* ld) { return ld->visible == vis; });
}

// ---- protection, adding, deleting, duplicating, reordering ----

bool TPaper::eventLayerMaskProtected(int32_t idx, int32_t val, bool undo)
{
    // A negative idx means the active layer. A negative val toggles; 1 or more turns protection
    // on; 0 turns it off.
    if (idx < 0) idx = ActiveLayer();
    CLayerData* ld = getLayerData(idx);
    if (!ld) return false;
    const bool now = val < 0 ? !ld->maskProtected : val >= 1;
    // The resulting value is recorded, not the toggle, and the layer by its
    // index: a replay must not depend on which layer was active.
    if (undo) {
        if (!recorded(eventMngr->pushEventLayerMaskProtected(idx, now))) return false;
        alignAfterPush(pushUndo(ld, UDATA(now ? 1 : 0), UDATA(0), udcnValueLayerMaskProtected));
    }
    ld->maskProtected = now;
    // The active stroke follows the new value only when the changed layer is the active one.
    if (idx == ActiveLayer()) {
        if (TStroke* st = getActiveStroke()) st->switchMaskProtection(now, true);
    }
    if (IToolPalette* t = paperServices::paperEnv().tool) t->UpdateLayerView();
    return true;
}

bool TPaper::eventLayerAdd(TFlowImage* flow, int lm, bool undo)
{
    // Adds a paper-sized, visible layer with full opacity just above the active layer.
    return eventLayerAdd(flow, ActiveLayer() + 1, m_paperSize.x, m_paperSize.y, lm, 255, true, undo);
}

namespace {

// What a new layer's insert position, size and mode must satisfy.
bool canInsertLayer(const TPaper& p, int32_t idx, int32_t w, int32_t h, int lm)
{
    // idx may equal the layer count, which puts the new layer on top. lm >= 0 is checked
    // separately because CanLayerAdd skips its mode check for negative modes.
    return idx >= 0 && idx <= p.getLayerCount() && TPaper::isPaperSizeValid(w, h) && p.CanLayerAdd(lm) && lm >= 0;
}

void warnNoMemory() { zbConfig::showWarning(zbRes::loadString(zbStr::S_EVENT_LAYER_NO_MEMORY)); }

// The new layer of an add, captioned and in its group; -1 (the recorded
// event withdrawn) when it cannot be made.
int32_t createRecordedLayer(TPaper& p, int32_t idx, int32_t w, int32_t h, int lm, uint8_t trans, bool vis, bool undo)
{
    // CreateLayer answers the new layer's index, or a negative value on failure.
    const int32_t n = p.CreateLayer(idx, w, h, lm, trans, vis);
    if (n < 0) {
        if (undo) {
            warnNoMemory();
            p.withdrawEvent();
        }
        return -1;
    }
    p.layerMngr->setDefaultCaption(n, 1);
    p.chgGroupLevelOnInsertLayer(n);
    return n;
}

}  // namespace

bool TPaper::eventLayerAdd(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, int lm, uint8_t trans, bool vis,
                           bool undo)
{
    // Validity is checked before recording, so a refused add leaves no event behind.
    if (!canInsertLayer(*this, idx, w, h, lm)) return false;
    if (undo && !recorded(eventMngr->pushEventLayerCreate(idx, w, h, TLayerMode(lm), trans, vis, false)))
        return false;
    // The active layer is noted before the insert shifts indices, so undo can make it active
    // again.
    const int32_t prev = ActiveLayer(), prevId = layerMngr->index2id(prev);
    const int32_t n = createRecordedLayer(*this, idx, w, h, lm, trans, vis, undo);
    if (n < 0) return false;
    CLayerData* ld = getLayerData(n);
    if (undo) pushStackUndo(nullptr, udcnComplexAddLayer, n, ld->uniqueID, prev, prevId);
    ld->clearImage();
    // The alpha starts at 0 for the new drawing process and at 255 otherwise.
    ld->fillAlpha(isDrawProcNew() ? 0 : 255);
    ld->initPreview(isDrawProcNew());
    EventLayerActive(flow ? flow : getActiveFlow(), n);
    dispatchLayerView(n, true);
    setModified();
    return true;
}

bool TPaper::eventLayerAddEx(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, int lm, uint32_t trans,
                             uint32_t col, const std::u16string* str, bool vis, bool undo)
{
    if (!canInsertLayer(*this, idx, w, h, lm)) return false;
    // An empty name is recorded when no string is given.
    const std::u16string none;
    if (undo && !recorded(eventMngr->pushEventLayerCreateEx(idx, w, h, TLayerMode(lm), trans, col, str ? *str : none,
                                                            vis, false)))
        return false;
    const int32_t prev = ActiveLayer(), prevId = layerMngr->index2id(prev);
    // Only the low byte of trans is used as the opacity.
    const int32_t n = createRecordedLayer(*this, idx, w, h, lm, uint8_t(trans & 0xFF), vis, undo);
    if (n < 0) return false;
    CLayerData* ld = getLayerData(n);
    if (str && !str->empty()) ld->title = zbFile::utf16ToUtf8(*str);
    ld->imageTC->fillImageAll(col);
    // The colour's top byte becomes every pixel's alpha: 0x80FFFFFF gives alpha 0x80.
    ld->imageTC->setAlphaAll(col >> 24);
    ld->imageTC->shrinkMemory();
    if (ld->previewTC && ld->previewTC->isEnable()) ld->previewTC->fillAll(col);
    if (undo) pushStackUndo(nullptr, udcnComplexAddLayer, n, ld->uniqueID, prev, prevId);
    dispatchLayerView(n, true);
    EventLayerActive(flow ? flow : getActiveFlow(), n);
    setModified();
    return true;
}

bool TPaper::EventLayerDelete(TFlowImage* flow, int32_t index, bool undo)
{
    CLayerData* ld = getLayerData(index);
    if (!ld || !CanLayerDelete()) return false;
    // Nothing is removed when the recorder refuses the event.
    if (undo && !recorded(eventMngr->pushEventLayerCmd(index, index, 1))) return false;
    // Pushed while the layer is still in the stack: an accepted record owns it.
    const bool kept = undo && pushStackUndo(nullptr, udcnComplexDelLayer, index, ld->uniqueID,
                                            layerMngr->index2id(ActiveLayer()), 0);
    CLayerData* out = layerMngr->removeAt(index);
    if (!kept) delete out;
    layerMngr->makeGroupAry();
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f) f->m_layerIdx = -1;  // the index it held may now name another layer
    EventLayerActive(f, layerMngr->curIndex);
    UpdateVRAM(true, true);
    return true;
}

// Both layers must exist, differ, have images and match in image size. Pixels, view position, view
// size and title are copied; mode and opacity are not.
bool TPaper::CopyLayer(int32_t src, int32_t dest)
{
    const CLayerData* s = getLayerData(src);
    CLayerData* d = getLayerData(dest);
    if (!s || !d || s == d || !s->imageTC || !d->imageTC) return false;
    if (d->imageTC->imageSize.x != s->imageTC->imageSize.x || d->imageTC->imageSize.y != s->imageTC->imageSize.y)
        return false;
    if (!d->imageTC->copyArea(s->imageTC)) return false;
    d->viewPos = s->viewPos;
    d->viewSize = s->viewSize;
    d->title = s->title;
    return true;
}

bool TPaper::ResizePreview(int32_t index) { return layerMngr->resizeLayerPreview(index); }

bool TPaper::eventLayerCopy(TFlowImage* flow, int32_t index, bool undo)
{
    CLayerData* src = getLayerData(index);
    // A negative mode tells CanLayerAdd to check only for room.
    if (!src || !src->imageTC || !CanLayerAdd(-1)) return false;
    const sSize s = src->imageTC->imageSize;
    if (undo && !recorded(eventMngr->pushEventLayerCmd(index, index, 3))) return false;
    // The copy goes just above the source, with its size and mode, at full opacity and visible.
    const int32_t n = CreateLayer(index + 1, s.x, s.y, src->mode, 255, true);
    if (n < 0 || !CopyLayer(index, n)) {
        // A layer that was made but could not be filled is taken out and freed.
        if (n >= 0) delete layerMngr->removeAt(n);
        if (undo) {
            warnNoMemory();
            withdrawEvent();
        }
        return false;
    }
    CLayerData* dup = getLayerData(n);
    ResizePreview(n);
    dup->updatePreview();
    if (undo) pushStackUndo(nullptr, udcnComplexDupLayer, n, dup->uniqueID, index, getLayerData(index)->uniqueID);
    UpdateVRAM(true, true);
    EventLayerActive(flow ? flow : getActiveFlow(), n);
    return true;
}

bool TPaper::EventLayerInsert(TFlowImage* flow, int32_t src, int32_t dst, bool undo)
{
    // Both indices must be valid and differ, and there must be room to add a layer.
    if (!isIndexValid(src) || !isIndexValid(dst) || src == dst || !CanLayerAdd(-1)) return false;
    const int32_t id = layerMngr->index2id(src);
    if (undo && !recorded(eventMngr->pushEventLayerCmd(src, dst, 4))) return false;
    // moveLayer answers the layer's new index, or a negative value on failure.
    const int32_t r = layerMngr->moveLayer(dst, src);
    if (r < 0) {
        if (undo) {
            warnNoMemory();
            withdrawEvent();
        }
        return false;
    }
    layerMngr->makeGroupAry();
    if (undo) pushStackUndo(nullptr, udcnComplexMoveLayer, src, r, id, 0);
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f) f->m_layerIdx = -1;
    EventLayerActive(f, r);
    UpdateVRAM(true, true);
    return true;
}

// ---- attributes ----

bool TPaper::eventLayerName(TFlowImage* flow, int32_t idx, const std::u16string& name, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld) return false;
    // The name is converted once and used for both the undo text and the layer.
    const std::string title = zbFile::utf16ToUtf8(name);
    if (undo) {
        if (!recorded(eventMngr->pushEventLayerName(idx, name.c_str()))) return false;
        // Old and new titles are copied for the undo record. If either copy or the push fails,
        // both are released and the undo history is cleared; the rename still happens.
        char* was = undoBlock::makeText(ld->title);
        char* now = undoBlock::makeText(title);
        if (!(was && now && pushUndo(ld, UDATA::fromPtr(was), UDATA::fromPtr(now), udcnValueLayerName))) {
            undoBlock::release(was);
            undoBlock::release(now);
            disposeUndoAll();
        }
    }
    ld->title = title;
    EventLayerActive(flow ? flow : getActiveFlow(), idx);
    return true;
}

bool TPaper::EventLayerVisible(int32_t index, bool vis, bool undo)
{
    CLayerData* ld = getLayerData(index);
    // An unchanged visibility returns false, so no empty step is recorded.
    if (!ld || ld->visible == vis) return false;
    if (undo) {
        if (!recorded(eventMngr->pushEventLayerVisible(index, vis))) return false;
        alignAfterPush(pushUndo(ld, UDATA(vis ? 1 : 0), UDATA(0), udcnValueLayerVisible));
    }
    ld->visible = vis;
    dispatchLayerView(index, true);
    return true;
}

bool TPaper::EventLayerTrans(int32_t index, int32_t alpha, bool undo)
{
    CLayerData* ld = getLayerData(index);
    // Only 0 to 255 is accepted. A group head records its member count under a separate undo kind.
    if (!ld || alpha < 0 || alpha > 255) return false;
    if (undo) {
        if (!recorded(eventMngr->pushEventLayerTrans(index, uint8_t(alpha)))) return false;
        const int32_t members = layerMngr->countGroupMember(index, true);
        alignAfterPush(members > 0
                                  ? pushUndo(ld, UDATA(alpha), UDATA(members), udcnValueLayerGroupTrans)
                                  : pushUndo(ld, UDATA(alpha), UDATA(0), udcnValueLayerTrans));
    }
    ld->trans = uint8_t(alpha);
    dispatchLayerView(index, true);
    return true;
}

bool TPaper::eventLayerDither(int32_t idx, bool enb, uint8_t diz, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld) return false;
    if (undo) {
        if (!recorded(eventMngr->pushEventLayerDither(idx, enb, diz, ld->dizRand.val))) return false;
        // Enable goes in the low byte and the dither value above it: on with 3 gives 769. The
        // layer's current random value goes with it.
        alignAfterPush(pushUndo(ld, UDATA(int32_t((enb ? 1 : 0) + diz * 256)), UDATA(int32_t(ld->dizRand.val)),
                                       udcnValueLayerDither));
    }
    ld->ditherEnable = enb;
    ld->dither = diz;
    dispatchLayerView(idx, true);
    return true;
}

bool TPaper::EventLayerMode(int32_t index, int32_t mode, bool undo)
{
    CLayerData* ld = getLayerData(index);
    // Modes that isLayerModeValid rejects leave the layer unchanged.
    if (!ld || !isLayerModeValid(mode)) return false;
    if (undo) {
        if (!recorded(eventMngr->pushEventLayerMode(index, TLayerMode(mode)))) return false;
        alignAfterPush(pushUndo(ld, UDATA(mode), UDATA(0), udcnValueLayerMode));
    }
    ld->mode = TLayerMode(mode);
    dispatchLayerView(index, true);
    return true;
}

// ---- visibility sets ----

namespace {

// Snapshots every layer's visibility so a change can be detected.
std::vector<uint8_t> visibilityOf(const CLayerMngr& lm)
{
    std::vector<uint8_t> v;
    lm.makeVisBackup(v, true);
    return v;
}

}  // namespace

bool TPaper::eventLayerVisOnly(int32_t idx, bool undo)
{
    if (!isIndexValid(idx)) return false;
    const CLayerData* act = getActiveLayerData();
    // Refused when fewer than two layers are visible and the active layer is one of them, since
    // there would be nothing to hide.
    if (getVisibleLayerCount() < 2 && act && act->visible) return false;
    if (undo) {
        if (!recorded(eventMngr->pushEventGlobalVis(idx, 0, 25))) return false;
        pushStackUndo(nullptr, udcnComplexVisOnlyLayer, idx, 0, 0, 0);
    }
    const std::vector<uint8_t> was = visibilityOf(*layerMngr);
    layerMngr->visOnly(idx);
    // The view is redrawn only when the visibility actually changed.
    if (visibilityOf(*layerMngr) != was) UpdateVRAM(true, true);
    return true;
}

bool TPaper::eventLayerVisAll(int32_t idx, bool vis, bool undo)
{
    if (!isIndexValid(idx)) return false;
    const int32_t visible = getVisibleLayerCount();
    if (vis) {
        // Showing all is refused when every layer is already visible; for recorders older than
        // file version 37, one layer fewer counts as all. Hiding is refused when none are visible.
        const bool old = eventMngr && eventMngr->fileVersion < 37;
        if (visible >= getLayerCount() - (old ? 1 : 0)) return false;
    } else if (visible < 1) {
        return false;
    }
    if (undo) {
        if (!recorded(eventMngr->pushEventGlobalVis(idx, vis ? 1 : 0, 24))) return false;
        pushStackUndo(nullptr, udcnComplexVisAllLayer, idx, vis ? 1 : 0, 0, 0);
    }
    const std::vector<uint8_t> was = visibilityOf(*layerMngr);
    layerMngr->visAll(vis);
    if (visibilityOf(*layerMngr) != was) UpdateVRAM(true, true);
    return true;
}

bool TPaper::eventLayerVisFlip(int32_t idx, bool undo)
{
    if (!isIndexValid(idx)) return false;
    if (undo) {
        if (!recorded(eventMngr->pushEventGlobalVis(idx, 0, 26))) return false;
        pushStackUndo(nullptr, udcnComplexVisFlipLayer, idx, 0, 0, 0);
    }
    // Flipping always changes something, so the view is always redrawn.
    layerMngr->visFlip();
    UpdateVRAM(true, true);
    return true;
}
