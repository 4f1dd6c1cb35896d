// The paper's selection events: shapes combined into the active mask,
// select all, delete, invert, grow and shrink, the selection state and
// offset; the mask list (activate, insert, duplicate, remove, reorder,
// merge, rename, cut to the paper, a mask from a layer); and selections
// copied into a layer's transparency.
//
// A method that changes the list first and records after takes its change
// back when the packet cannot be written, so the stream and the document
// never part.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "document/flow_image.h"
#include "document/paper.h"
#include "document/paper_undo.h"
#include "document/stack_undo.h"
#include "document/undo_object.h"
#include "raster/scan_fill.h"
#include "recording/chunk_file.h"

namespace {

int32_t maskIdOf(const CMaskMngr& mm, int32_t m)
{
    // Returns 0 when there is no mask at m.
    const CMaskData* md = mm.getMask(m);
    return md ? md->uniqueID : 0;
}

// This relies on the combine types lying in one range from matNew to matAnd.
bool validMat(int32_t mat) { return mat >= matNew && mat <= matAnd; }

}  // namespace

// ---- combination type from the keyboard ----

eMaskAddType TPaper::maskAddTypeFromKeys(bool hasSelection, bool shift, bool ctrl, bool alt, bool oldShortCut)
{
    // With no selection every key gives a new selection. The old scheme uses ctrl for subtract and
    // intersect, the new one alt; shift alone adds. In the new scheme alt+shift gives matAnd and
    // ctrl is ignored.
    if (!hasSelection) return matNew;
    if (oldShortCut) {
        if (ctrl) return shift ? matAnd : matSub;
        return shift ? matAdd : matNew;
    }
    if (alt) return shift ? matAnd : matSub;
    return shift ? matAdd : matNew;
}

eMaskAddType TPaper::getMaskAddType(bool shift, bool ctrl, bool alt, bool oldShortCut) const
{
    return maskAddTypeFromKeys(hasActiveMaskImage(), shift, ctrl, alt, oldShortCut);
}

bool TPaper::hasActiveMaskImage() const
{
    // A missing mask manager counts as no selection.
    const CMaskData* md = maskMngr ? maskMngr->getActiveMask() : nullptr;
    return md && md->hasMask();
}

void TPaper::refreshSelection()
{
    if (m_undoView) m_undoView->remakeAnts();
    invalidateView(false);
}

// ---- the replaced mask's record ----

bool TPaper::commitMaskReplace(int32_t idx, int32_t m, CMaskData* old, const std::function<bool()>& record,
                               bool undo)
{
    // On entry mask m has already been replaced and old holds the one it replaced, which may be
    // null. The record is written only now, so the list change comes first.
    if (undo && !recorded(record())) {
        // Put the old mask back; the new one goes.
        CMaskData* back = old;
        if (old) {
            maskMngr->replaceMask(m, back);
            delete back;
        }
        return false;
    }
    // Without undo, or with nothing replaced, the old mask is deleted and the change stands.
    if (!undo || !old) {
        delete old;
        return true;
    }
    // The record keeps the selection's switches too: the command shows the
    // selection, its undo gives back what was shown before.
    const int32_t flags = stackUndo::kMaskFlagsHeld | (bVisMask ? 1 : 0) | (bEnbMask ? 2 : 0);
    // The record names the layer, the mask index and the id of the mask now in place.
    const bool kept = pushUndo(old, udcnMaskReplace, UDATA(idx), UDATA(m), UDATA(maskIdOf(*maskMngr, m)), UDATA(flags));
    if (!kept) delete old;
    alignAfterPush(kept);
    return true;
}

bool TPaper::replaceSelectMask(int32_t idx, int32_t m, const TChannel* ch, sSize sz, TPoint ofs,
                               const std::function<bool()>& record, bool undo)
{
    // The channel replaces mask mi outright (matNew) at offset ofs, and both switches are then
    // turned on.
    if (!getLayerData(idx) || !maskMngr || !ch) return false;
    const int32_t mi = m < 0 ? maskMngr->curIndex : m;
    CMaskData* old = nullptr;
    if (!maskMngr->replaceMask(mi, ch, sz, ofs, old, matNew)) return false;
    if (!commitMaskReplace(idx, mi, old, record, undo)) return false;
    bEnbMask = bVisMask = true;
    refreshSelection();
    return true;
}

bool TPaper::selectShape(TFlowImage* flow, int32_t idx, int32_t mat,
                         const std::function<bool(TChannel&, sSize)>& fill,
                         const std::function<bool()>& record, bool undo)
{
    // The flow's alpha channel is the scratch surface, in the layer's pixels. It must be at least
    // the layer's image size, and it is cleared before and after so the flow is left empty either
    // way.
    CLayerData* ld = getLayerData(idx);
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (!ld || !ld->imageTC || !f || !maskMngr || !maskMngr->hasActiveMask() || !validMat(mat)) return false;
    setFlow(f, idx, false);  // false also when already loaded
    const sSize sz = ld->imageTC->imageSize;
    TChannel& ch = f->alpha();
    if (ch.m_dwWidth < sz.x || ch.m_dwHeight < sz.y) return false;
    ch.PixelFill(0);
    // The points are the layer's pixels, as the channel is.
    const bool any = fill(ch, sz);
    CMaskData* old = nullptr;
    const int32_t m = maskMngr->curIndex;
    // A shape that covers nothing fails here and is never recorded. Otherwise it is combined by
    // mat at the layer's view position.
    const bool ok = any && maskMngr->replaceMask(m, &ch, sz, ld->viewPos, old, eMaskAddType(mat));
    ch.PixelFill(0);
    if (!ok) return false;
    if (!commitMaskReplace(idx, m, old, record, undo)) return false;
    bEnbMask = bVisMask = true;
    refreshSelection();
    return true;
}

bool TPaper::eventSelectRect(TFlowImage* flow, int32_t idx, const sFPos& p0, const sFPos& p1, int32_t mat,
                             bool undo)
{
    // The current mask index is captured for the record before the selection changes.
    const int32_t m = maskMngr ? maskMngr->curIndex : -1;
    return selectShape(
        flow, idx, mat, [&](TChannel& ch, sSize sz) { return scanFill::box(ch, sz, p0, p1, 1.0f, true); },
        [&] { return eventMngr->pushEventSelectDrawCmd(idx, m, &p0, &p1, uint8_t(mat), 16); }, undo);
}

// The packet (code 19) replays as version 1: a recorded selection is drawn so.
bool TPaper::eventSelectEllipse(TFlowImage* flow, int32_t idx, int32_t ver, const sFPos& p0, const sFPos& p1,
                                int32_t mat, bool undo)
{
    const int32_t m = maskMngr ? maskMngr->curIndex : -1;
    return selectShape(
        flow, idx, mat, [&](TChannel& ch, sSize sz) { return scanFill::ellipse(ch, sz, undo ? 1 : ver, p0, p1, 1.0f, true); },
        [&] { return eventMngr->pushEventSelectDrawCmd(idx, m, &p0, &p1, uint8_t(mat), 19); }, undo);
}

bool TPaper::eventSelectPolygon(TFlowImage* flow, int32_t idx, const sFPos* plist, int32_t n, int32_t mat, bool undo)
{
    // A polygon needs 3 to 65535 points.
    if (!plist || n < 3 || n > 65535) return false;
    const int32_t m = maskMngr ? maskMngr->curIndex : -1;
    return selectShape(
        flow, idx, mat, [&](TChannel& ch, sSize sz) { return scanFill::polygon(ch, sz, plist, n, 1.0f, true); },
        [&] { return eventMngr->pushEventSelectPoly(idx, m, n, plist, uint8_t(mat)); }, undo);
}

bool TPaper::eventSelectAll(TFlowImage* flow, int32_t idx, bool undo)
{
    const int32_t m = maskMngr ? maskMngr->curIndex : -1;
    // Select all always replaces the selection, whatever the keys were.
    return selectShape(
        flow, idx, matNew,
        [&](TChannel& ch, sSize sz) { return scanFill::whole(ch, sz); },
        [&] { return eventMngr->pushEventSelectCmd(idx, m, 20); }, undo);
}

bool TPaper::eventSelectDelete(TFlowImage* flow, int32_t idx, bool undo)
{
    (void)flow;
    // Only an existing selection image can be deleted; the result is false when the delete or its
    // record fails.
    if (!getLayerData(idx) || !hasActiveMaskImage()) return false;
    const int32_t m = maskMngr->curIndex;
    CMaskData* old = nullptr;
    const bool deleted = maskMngr->deleteMask(m, old);
    const bool ok =
        deleted && commitMaskReplace(idx, m, old, [&] { return eventMngr->pushEventSelectCmd(idx, m, 1); }, undo);
    // A selection gone without its record would leave the history pointing
    // at masks that are no longer there.
    if (!deleted || !undo) disposeUndoAll();
    refreshSelection();
    return ok;
}

bool TPaper::eventSelectInvert(TFlowImage* flow, int32_t idx, bool undo)
{
    (void)flow;
    if (!getLayerData(idx) || !hasActiveMaskImage()) return false;
    const int32_t m = maskMngr->curIndex;
    CMaskData* old = nullptr;
    // invertMaskEx either hands back a replaced mask in old or inverts in place and leaves old
    // null.
    if (!maskMngr->invertMaskEx(m, old)) return false;
    auto record = [&] { return eventMngr->pushEventSelectCmd(idx, m, 3); };
    if (old) {
        if (!commitMaskReplace(idx, m, old, record, undo)) return false;
    } else if (undo) {
        if (!recorded(record())) {
            // An in-place inversion is undone by inverting again. That is also why the undo record
            // needs no object.
            maskMngr->invertMask(m);
            maskMngr->updatePreview(maskMngr->getMask(m));
            return false;
        }
        alignAfterPush(pushUndo(nullptr, udcnMaskInvert, UDATA(idx), UDATA(m), UDATA(maskIdOf(*maskMngr, m)), UDATA()));
    }
    maskMngr->updatePreview(maskMngr->getMask(m));
    refreshSelection();
    return true;
}

bool TPaper::inflateSelect(int32_t idx, int32_t midx, bool grow, bool edges, bool undo)
{
    // A missing mask manager or no active selection refuses; a negative midx means the current
    // mask.
    if (!getLayerData(idx) || !maskMngr || !hasActiveMaskImage()) return false;
    const int32_t m = midx < 0 ? maskMngr->curIndex : midx;
    const CMaskData* md = maskMngr->getMask(m);
    if (!md || !md->hasMask()) return false;
    const sSize os = md->maskTC->imageSize;
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (edges) {
        // A selection touching an edge of its image gets an unselected
        // margin there, whichever way it goes: it grows one more pixel
        // there, or shrinks from that edge as from any other (as the
        // dialog's shrink does).
        sRect er{}, mr{};
        if (!md->getMaskEnbRect(er)) return false;
        md->getMaskRect(mr);
        // Each margin is 1 where the enabled rectangle reaches that edge of the mask rectangle,
        // else 0.
        l = er.x0 <= mr.x0, t = er.y0 <= mr.y0, r = er.x1 >= mr.x1, b = er.y1 >= mr.y1;
    }
    // For a 100x50 mask touching its left and top edges, the new image is 101x51 and the old
    // pixels are copied to (1,1).
    const int64_t w = int64_t(os.x) + l + r, h = int64_t(os.y) + t + b;
    if (w > CMaskData::kMaxSide || h > CMaskData::kMaxSide) return false;
    auto nm = std::make_unique<CMaskData>(m);
    nm->maskTC = CMaskData::newImage(w, h);
    if (!nm->maskTC) return false;
    CBlockVCH* src = md->maskTC.get();
    std::unique_ptr<CBlockVCH> scratch;
    if (edges && (l || t || r || b)) {
        scratch = CMaskData::newImage(w, h);
        if (!scratch || !scratch->copyArea(src, l, t)) return false;
        src = scratch.get();
    }
    // Growing with edges uses the fast inflate, growing without them the old one, and shrinking
    // the deflate.
    const bool made = grow ? (edges ? nm->maskTC->makeInflateFast(src) : nm->maskTC->makeInflateFast_Old(src))
                           : nm->maskTC->makeDeflateFast(src);
    if (!made) return false;
    // The view position moves by the margins, so the old pixels keep their place on the paper.
    nm->viewPos = TPoint{md->viewPos.x + l, md->viewPos.y + t};
    nm->title = md->title;
    nm->makePreview(m_paperSize.x, m_paperSize.y);
    CMaskData* old = nm.release();
    // replaceMask takes the new mask and hands back the one it replaced in old; on failure old
    // still holds the new mask, which is deleted.
    if (!maskMngr->replaceMask(m, old)) {
        delete old;
        return false;
    }
    const int32_t inf = grow ? 1 : 0;
    // Packet code 10 carries grow and edges as 0 or 1.
    if (!commitMaskReplace(idx, m, old,
                           [&] { return eventMngr->pushEventSelectCmdData2(idx, m, inf, edges ? 1 : 0, 10); }, undo))
        return false;
    bEnbMask = bVisMask = true;
    refreshSelection();
    return true;
}

bool TPaper::eventSelectInflate(TFlowImage* flow, int32_t idx, int32_t midx, bool inf, bool undo)
{
    (void)flow;
    return inflateSelect(idx, midx, inf, false, undo);
}

bool TPaper::eventSelectInflate2(TFlowImage* flow, int32_t idx, int32_t midx, bool inf, bool undo)
{
    (void)flow;
    return inflateSelect(idx, midx, inf, true, undo);
}

bool TPaper::setMaskState(bool sw, bool enable, bool undo)
{
    // Without an active mask nothing changes, and the switch's current value is returned.
    if (!maskMngr || !maskMngr->hasActiveMask()) return enable ? bEnbMask : bVisMask;
    // Each state packs visible in the low half and enabled times 65536 above it. Visible on and
    // enabled off is 1; enabling it then gives 65537.
    const int32_t before = int32_t(bVisMask) + int32_t(bEnbMask) * 65536;
    const int32_t after = enable ? int32_t(bVisMask) + int32_t(sw) * 65536 : int32_t(sw) + int32_t(bEnbMask) * 65536;
    if (undo && before != after) {
        const int32_t idx = ActiveLayer(), m = maskMngr->curIndex;
        // Code 14 records the enabled switch and 13 the visible one; a failed record leaves the
        // switch as it was.
        if (!recorded(eventMngr->pushEventSelectCmdData2(idx, m, before, after, enable ? 14 : 13)))
            return enable ? bEnbMask : bVisMask;
        // The record keeps each state as (visible, enabled) halves.
        alignAfterPush(pushUndo(nullptr, udcnMaskState, UDATA(idx), UDATA(m), UDATA::halves(before & 0xFFFF, before >> 16),
                                UDATA::halves(after & 0xFFFF, after >> 16)));
    }
    (enable ? bEnbMask : bVisMask) = sw;
    // Only a visibility change redraws the view.
    if (!enable) invalidateView(false);
    return sw;
}

bool TPaper::eventMaskVisible(bool sw, bool undo) { return setMaskState(sw, false, undo); }

bool TPaper::eventMaskEnable(bool sw, bool undo) { return setMaskState(sw, true, undo); }

bool TPaper::eventMoveActiveMask(TPoint ofs, bool undo)
{
    // Unlike a layer move, a zero move returns false.
    if (!hasActiveMaskImage() || (ofs.x == 0 && ofs.y == 0)) return false;
    CMaskData* md = maskMngr->getActiveMask();
    // The mask's view position moves opposite to ofs and is kept within half the int32 range.
    const int64_t nx = int64_t(md->viewPos.x) - ofs.x, ny = int64_t(md->viewPos.y) - ofs.y;
    constexpr int64_t lim = std::numeric_limits<int32_t>::max() / 2;
    if (nx < -lim || nx > lim || ny < -lim || ny > lim) return false;
    if (undo) {
        const int32_t idx = ActiveLayer(), m = maskMngr->curIndex;
        // The event is written before the position changes, so a failed record leaves nothing to
        // take back; packet code 8 carries the offset.
        if (!recorded(eventMngr->pushEventSelectCmdData2(idx, m, ofs.x, ofs.y, 8))) return false;
        alignAfterPush(pushUndo(nullptr, udcnMaskMovePos, UDATA(idx), UDATA(m), UDATA(ofs.x), UDATA(ofs.y)));
    }
    md->viewPos = TPoint{int32_t(nx), int32_t(ny)};
    maskMngr->updatePreview(md);
    refreshSelection();
    return true;
}

bool TPaper::eventSelectText(TFlowImage* flow, int32_t idx, const sBox& box, int32_t mat, bool undo,
                             const std::function<bool(const TChannel&)>& record)
{
    (void)box;
    const CLayerData* ld = getLayerData(idx);
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (!ld || !ld->imageTC || !f || !maskMngr || !maskMngr->hasActiveMask() || !validMat(mat)) {
        // The coverage the caller drew into the flow's alpha is cleared on every path that has a
        // flow.
        if (f) f->clearAlpha();
        return false;
    }
    const sSize sz = ld->imageTC->imageSize;
    const int32_t m = maskMngr->curIndex;
    CMaskData* old = nullptr;
    // Recorded only once the mask took the coverage: a combine that fails
    // (an intersection with no mask) leaves no event the replay would miss.
    const bool ok = f->alpha().m_dwWidth >= sz.x && f->alpha().m_dwHeight >= sz.y &&
                    maskMngr->replaceMask(m, &f->alpha(), sz, ld->viewPos, old, eMaskAddType(mat)) &&
                    commitMaskReplace(idx, m, old, [&] { return !record || record(f->alpha()); }, undo);
    f->clearAlpha();
    if (!ok) return false;
    bEnbMask = bVisMask = true;
    refreshSelection();
    return true;
}

// ---- the mask list ----

bool TPaper::eventSelectActivate(TFlowImage* flow, int32_t idx, int32_t midx, bool undo)
{
    (void)flow;
    // midx must be a valid mask index.
    if (!getLayerData(idx) || !maskMngr || !maskMngr->chkIndex(midx)) return false;
    const int32_t prev = maskMngr->curIndex;
    if (undo) {
        if (!recorded(eventMngr->pushEventSelectCmd(idx, midx, 5))) return false;
        // The undo record keeps the mask's id and the index that was active before.
        alignAfterPush(pushUndo(nullptr, udcnMaskActivate, UDATA(idx), UDATA(midx), UDATA(maskIdOf(*maskMngr, midx)),
                                UDATA(prev)));
    }
    // Success means the manager actually made midx current.
    const bool ok = maskMngr->setCurIndex(midx) == midx;
    refreshSelection();
    return ok;
}

bool TPaper::listChanged(TFlowImage* flow, int32_t idx, int32_t result, const std::function<bool()>& record,
                         const std::function<void()>& takeBack, const std::function<bool()>& pushRecord, bool undo)
{
    // The list change has already happened. If its record fails, takeBack reverses it. The result
    // index is activated without a record of its own.
    if (undo) {
        if (!recorded(record())) {
            takeBack();
            return false;
        }
        alignAfterPush(pushRecord());
    }
    eventSelectActivate(flow, idx, result, false);
    return true;
}

bool TPaper::insertOrDuplicateMask(TFlowImage* flow, int32_t idx, int32_t midx, bool dup, bool undo)
{
    // An insert may go after the last mask (index = count), as an insert
    // after the current last one records.
    if (!getLayerData(idx) || !maskMngr) return false;
    // A negative midx inserts above the current mask; an index equal to the count is accepted only
    // for an insert.
    if (midx >= 0 && !maskMngr->chkIndex(midx) && (dup || midx != maskMngr->getMaskCount())) return false;
    const int32_t prev = maskMngr->curIndex;
    const int32_t n = dup ? maskMngr->duplicateMask(midx) : maskMngr->insertMask(midx < 0 ? prev + 1 : midx);
    if (n < 0) return false;
    return listChanged(
        flow, idx, n, [&] { return eventMngr->pushEventSelectCmd(idx, n, dup ? 4 : 0); },
        [&] {
            // The take-back deletes the mask, restores the current index and renumbers; an insert
            // also returns the name counter.
            maskMngr->deleteAt(n);
            maskMngr->setCurIndex(prev);
            maskMngr->renumberIndex();
            if (!dup) --maskMngr->totalNum;  // the stream never named it
        },
        [&] {
            if (!pushUndo(nullptr, udcnMaskInsert, UDATA(idx), UDATA(n), UDATA(maskIdOf(*maskMngr, n)),
                          UDATA::halves(prev, n)))
                return false;
            // A new mask took a name from the counter; its undo gives it back.
            CUndoData* top = nullptr;
            // The caption step is marked only on this insert's own record.
            if (!dup && undoMngrEx->getTopUndo(top) && top->cmdName == udcnMaskInsert) top->captionStep = 1;
            return true;
        },
        undo);
}

bool TPaper::eventSelectInsert(TFlowImage* flow, int32_t idx, int32_t midx, bool undo)
{
    return insertOrDuplicateMask(flow, idx, midx, false, undo);
}

bool TPaper::eventSelectDuplicate(TFlowImage* flow, int32_t idx, int32_t midx, bool undo)
{
    return insertOrDuplicateMask(flow, idx, midx, true, undo);
}

bool TPaper::eventSelectRemove(TFlowImage* flow, int32_t idx, int32_t midx, bool undo)
{
    // The last remaining mask cannot be removed.
    if (!getLayerData(idx) || !maskMngr || maskMngr->getMaskCount() <= 1) return false;
    const int32_t prev = maskMngr->curIndex, m = midx < 0 ? prev : midx;
    if (!maskMngr->chkIndex(m)) return false;
    const int32_t id = maskIdOf(*maskMngr, m);
    // Recorded before the list changes, so that the target record names the
    // mask active before: the replay keeps that one active, as live does.
    if (undo && !recorded(eventMngr->pushEventSelectCmd(idx, m, 2))) return false;
    CMaskData* out = nullptr;
    if (!maskMngr->removeMask(m, out) || !out) {
        if (undo) withdrawEvent();
        return false;
    }
    maskMngr->renumberIndex();
    // The active index follows its mask down past a removed one and is capped at the new maximum.
    // prev 3 with m 1 gives 2; three masks with prev = m = 2 give 1.
    const int32_t now = std::min(prev > m ? prev - 1 : prev, maskMngr->getMaxIndex());
    const bool kept = undo && pushUndo(out, udcnMaskRemove, UDATA(idx), UDATA(m), UDATA(id), UDATA::halves(prev, now));
    if (undo) alignAfterPush(kept);
    // The removed mask is deleted unless the undo record keeps it.
    if (!kept) delete out;
    eventSelectActivate(flow, idx, now, false);
    return true;
}

bool TPaper::eventSelectCutOutside(TFlowImage* flow, int32_t idx, int32_t midx, bool undo)
{
    (void)flow;
    if (!getLayerData(idx) || !maskMngr) return false;
    const int32_t m = midx < 0 ? maskMngr->curIndex : midx;
    CMaskData* old = nullptr;
    // Only a cut that actually replaced the mask, handing back the old one, continues.
    if (!maskMngr->chkIndex(m) || !maskMngr->cutOutside(m, old) || !old) return false;
    if (!commitMaskReplace(idx, m, old, [&] { return eventMngr->pushEventSelectCmd(idx, m, 6); }, undo)) return false;
    eventSelectActivate(flow, idx, m, false);
    return true;
}

bool TPaper::eventSelectMove(TFlowImage* flow, int32_t idx, int32_t midxDst, int32_t midxSrc, bool undo)
{
    if (!getLayerData(idx) || !maskMngr || !maskMngr->chkIndex(midxSrc) || !maskMngr->chkIndex(midxDst)) return false;
    const int32_t prev = maskMngr->curIndex;
    // Both indices are checked first, and a failed move changes nothing.
    if (maskMngr->moveMask(midxDst, midxSrc) < 0) return false;
    return listChanged(
        flow, idx, midxDst, [&] { return eventMngr->pushEventSelectCmdData2(idx, midxSrc, midxDst, 0, 7); },
        [&] {
            // The take-back moves the mask back and restores the current index.
            maskMngr->moveMask(midxSrc, midxDst);
            maskMngr->setCurIndex(prev);
        },
        [&] {
            return pushUndo(nullptr, udcnMaskMove, UDATA(idx), UDATA(midxSrc), UDATA(midxDst),
                            UDATA(maskIdOf(*maskMngr, midxDst)));
        },
        undo);
}

bool TPaper::eventSelectBind(TFlowImage* flow, int32_t idx, int32_t dst, int32_t src, int32_t mat, bool undo)
{
    // Two distinct valid masks and a valid combine type are required.
    if (!getLayerData(idx) || !maskMngr || !validMat(mat) || !maskMngr->chkIndex(dst) || !maskMngr->chkIndex(src) ||
        dst == src)
        return false;
    CMaskData* old = nullptr;
    // Mask dst takes the combination, and old holds its previous version.
    if (!maskMngr->bindMask(dst, src, old, eMaskAddType(mat)) || !old) return false;
    bool kept = false;
    const bool ok = listChanged(
        flow, idx, dst, [&] { return eventMngr->pushEventSelectCmdData2(idx, src, dst, mat, 9); },
        [&] {
            maskMngr->replaceMask(dst, old);
        },
        [&] { return kept = pushUndo(old, udcnMaskBind, UDATA(idx), UDATA(src), UDATA(dst), UDATA(mat)); }, undo);
    // The undo record owns the old mask only when it accepted it.
    if (!kept) delete old;
    return ok;
}

bool TPaper::eventSelectName(TFlowImage* flow, int32_t idx, int32_t midx, const std::u16string& name, bool undo)
{
    (void)flow;
    if (!getLayerData(idx) || !maskMngr) return false;
    const int32_t m = midx < 0 ? maskMngr->curIndex : midx;
    CMaskData* md = maskMngr->getMask(m);
    if (!md) return false;
    // The name is recorded as UTF-16 and stored as UTF-8.
    const std::string title = zbFile::utf16ToUtf8(name);
    if (undo) {
        if (!recorded(eventMngr->pushEventSelectName(m, name.c_str()))) return false;
        char* was = undoBlock::makeText(md->title);
        char* now = undoBlock::makeText(title);
        // If the undo texts or the record cannot be made, the whole history goes, but the rename
        // still takes effect.
        if (!(was && now &&
              pushUndo(nullptr, udcnMaskName, UDATA(idx), UDATA(m), UDATA::fromPtr(was), UDATA::fromPtr(now)))) {
            undoBlock::release(was);
            undoBlock::release(now);
            disposeUndoAll();
        }
    }
    md->title = title;
    return true;
}

bool TPaper::eventSelectFromLayer(TFlowImage* flow, int32_t idx, int32_t midx, int32_t mlc, int32_t mad, bool undo)
{
    const CLayerData* ld = getLayerData(idx);
    // The mask comes from the layer's values or from its layer mask; any other source is refused.
    if (!ld || !ld->imageTC || !maskMngr || (mlc != mlcValue && mlc != mlcMask) || !validMat(mad)) return false;
    const int32_t prev = maskMngr->curIndex, m = midx < 0 ? prev : midx;
    if (!maskMngr->chkIndex(m)) return false;
    auto nm = std::make_unique<CMaskData>(maskMngr->getMaskCount());
    if (!(mlc == mlcValue ? nm->createMaskFromValue(*ld, true) : nm->createMaskFromLayerMask(*ld))) return false;
    // It is combined only when the keys ask for it, some mask holds an image and mask m does.
    const bool combine = mad != matNew && maskMngr->findLastIndexMaskImage() >= 0 && maskMngr->getMask(m)->hasMask();
    CMaskData* obj = nullptr;
    int32_t result = -1;
    if (!combine) {
        // Without combining, the layer's mask is inserted above m.
        result = maskMngr->insertMask(m + 1, nm.get());
        if (result < 0) return false;
        obj = nm.release();
    } else {
        // Mask m combined with the layer's mask lands at m + 1; mask m stays.
        TChannel ch;
        const sSize sz = nm->maskTC->imageSize;
        // The layer's mask is copied into a channel so that createMask can combine mask m with it.
        if (!ch.Resize(sz.x, sz.y) || !nm->maskTC->copyTo(&ch, 0, 0, false)) return false;
        std::unique_ptr<CMaskData> cm(maskMngr->createMask(m, &ch, sz, nm->viewPos, eMaskAddType(mad)));
        if (!cm) return false;
        cm->title = nm->title;
        result = maskMngr->insertMask(m + 1, cm.get());
        if (result < 0) return false;
        obj = cm.release();
    }
    maskMngr->renumberIndex();
    maskMngr->updatePreview(obj);
    bool kept = false;
    const bool ok = listChanged(
        flow, idx, result, [&] { return eventMngr->pushEventSelectCmdData2(idx, m, mlc, mad, 22); },
        [&] {
            // The take-back removes and deletes the inserted mask and restores the current index.
            delete maskMngr->removeAt(result);
            maskMngr->renumberIndex();
            maskMngr->setCurIndex(prev);
        },
        [&] {
            return kept = pushUndo(obj, udcnMaskInsert2, UDATA(idx), UDATA(result), UDATA(obj->uniqueID),
                                   UDATA::halves(prev, result));
        },
        undo);
    (void)kept;  // the list keeps the mask; the record only points at it
    if (ok) {
        bEnbMask = bVisMask = true;
        refreshSelection();
    }
    return ok;
}

// ---- selections and a layer's transparency ----

bool TPaper::alphaEvent(TFlowImage* flow, int32_t idx, udCmdName cn, const std::function<bool()>& record,
                        const std::function<bool(CLayerData&)>& apply, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    // The layer must have an image.
    if (!ld || !ld->imageTC) return false;
    bool kept = false;
    if (undo) {
        // The event and the layer's undo record come before the change.
        if (!recorded(record())) return false;
        kept = pushUndo(ld, cn);
        alignAfterPush(kept);
    }
    const bool ok = apply(*ld);
    if (!ok && undo) {
        // Failed after recording: the layer comes back from its record,
        // which goes with the unit, so that no replay meets the failure.
        int32_t i = idx;
        sBox b{};
        // The undo record is popped back into the layer and its redo discarded, and then the event
        // is withdrawn.
        if (kept && undoMngrEx && undoMngrEx->popUndo(i, ld, b)) undoMngrEx->popRedo();
        withdrawEvent();
    }
    TFlowImage* f = flow ? flow : getActiveFlow();
    // The flow reload, preview and layer view run whether or not apply succeeded.
    if (f && f->m_layerIdx == idx) setFlow(f, idx, true);
    ld->updatePreview();
    dispatchLayerView(idx, true);
    return ok;
}

bool TPaper::eventSelectCopyLayerMask(TFlowImage* flow, int32_t idx, int32_t midx, bool undo)
{
    if (!maskMngr) return false;
    const int32_t m = midx < 0 ? maskMngr->curIndex : midx;
    const CMaskData* md = maskMngr->getMask(m);
    const CLayerData* ld = getLayerData(idx);
    // Refused before anything is recorded: a mask off the layer copies nothing.
    if (!md || !ld || !md->canCopyTo(*ld)) return false;
    return alphaEvent(
        flow, idx, udcnAlphaFill, [&] { return eventMngr->pushEventSelectCmd(idx, m, 21); },
        [&](CLayerData& ld) { return md->copyTo(ld); }, undo);
}

bool TPaper::eventLayerMaskFill(TFlowImage* flow, int32_t idx, uint32_t cc, bool undo)
{
    // The fill value must fit a byte; packet code 24 records it.
    if (cc > 255) return false;
    return alphaEvent(
        flow, idx, udcnAlphaFill, [&] { return eventMngr->pushEventLayerCmd(idx, int32_t(cc), 24); },
        [&](CLayerData& ld) {
            ld.fillAlpha(cc);
            return true;
        },
        undo);
}

bool TPaper::eventLayerMaskNega(TFlowImage* flow, int32_t idx, bool undo)
{
    return alphaEvent(
        flow, idx, udcnCmdNotAlpha, [&] { return eventMngr->pushEventLayerCmd(idx, 0, 25); },
        [&](CLayerData& ld) {
            ld.notAlpha();
            return true;
        },
        undo);
}
