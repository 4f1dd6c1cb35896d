// The paper's layer-group and clipping-group events: into and out of a
// group, group visibility, moving a group in the stack and on the paper,
// deleting a head or a whole group, merging a group, dissolving every group;
// clipping on and off, releasing and merging a clipping group.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "document/paper.h"
#include "document/undo_layer_list.h"
#include "platform/zb_config.h"
#include "raster/std_paint.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// A group-level table the undo record owns; nullptr when memory is short.
void* tableBlock(const std::vector<uint8_t>& t) { return undoBlock::duplicate(t.data(), t.size()); }

// Writes each layer's group level from the table, bottom up, stopping at whichever runs out first
// (stack or table), then rebuilds groupAry so it matches the levels just written.
void setLevels(CLayerMngr& lm, const std::vector<uint8_t>& t)
{
    for (int32_t i = 0; i < lm.getLayerCount() && size_t(i) < t.size(); ++i) lm.getLayer(i)->setGroupLevel(t[size_t(i)]);
    lm.makeGroupAry();
}

// The table is rebuilt before it is copied, so the copy reflects the levels as they are now rather
// than a stale build.
std::vector<uint8_t> levelsOf(CLayerMngr& lm)
{
    lm.makeGroupAry();
    return lm.groupAry;
}

// cnt layers from idx out of the stack, in stack order; the stack renumbered.
std::unique_ptr<CLayerList> takeRun(CLayerMngr& lm, int32_t idx, int32_t cnt)
{
    // Each extraction takes from the same index because the layers above drop down one place. For
    // idx 3 and cnt 2, the old layers 3 and 4 come out in that order. The current index is checked
    // before the remaining layers are renumbered.
    auto list = std::make_unique<CLayerList>();
    for (int32_t k = 0; k < cnt; ++k) list->add(lm.extractAt(idx));
    lm.chkCurIndex();
    lm.renumberIndex();
    return list;
}

}  // namespace

// ---- queries ----

bool TPaper::hasLayerGroup() const { return layerMngr->getMaxGroupLevel() > 0; }

// A negative member count is treated as 0, and one is added for the head itself. A head with 3
// members gives 4; a layer outside any group gives 1.
int32_t TPaper::getLayerGroupCount(int32_t idx) const
{
    return std::max(layerMngr->countGroupMember(idx, true), 0) + 1;
}

// Asks the layer manager whether the layer can go one group in (_in true) or out; mk is passed
// through unchanged.
bool TPaper::canGroup(int32_t idx, bool _in, bool mk) const
{
    return _in ? layerMngr->canGroupIn(idx, mk) : layerMngr->canGroupOut(idx, mk);
}

// The group count checked is that of the active layer's group, not idx's. The layer at idx must
// exist, be visible and be in LM_STD mode.
bool TPaper::canLayerGroupBind(int32_t idx) const
{
    const CLayerData* ld = getLayerData(idx);
    return ld && getActiveLayerGroupCount() > 1 && ld->visible && ld->mode == LM_STD;
}

// At least two layers must be in the active group, and fewer than all of the paper's layers, so a
// deletion never empties the stack.
bool TPaper::canGroupDelLayers(int32_t idx) const
{
    const int32_t n = getActiveLayerGroupCount();
    return isIndexValid(idx) && n >= 2 && n < getLayerCount();
}

// ---- into and out of groups ----

bool TPaper::eventLayerGroup(TFlowImage* flow, int32_t idx, bool _in, bool undo)
{
    // A successful makeGroupAry makes the snapshot on the next line current; the check runs with
    // mk false.
    if (!layerMngr->makeGroupAry() || !canGroup(idx, _in, false)) return false;
    const std::vector<uint8_t> before = layerMngr->groupAry;
    const int32_t id = layerMngr->index2id(idx);
    if (!layerMngr->doGroup(idx, _in, false)) return false;
    const std::vector<uint8_t> after = levelsOf(*layerMngr);
    if (undo) {
        // If the recorder refuses the event, the levels are put back from the snapshot, so the
        // document and the recording still agree.
        if (!recorded(eventMngr->pushEventGroupIn(idx, _in, getLayerCount(), before.data(), after.data()))) {
            setLevels(*layerMngr, before);
            return false;
        }
        // Both tables are copied into blocks the undo record owns. If either copy or the push
        // fails, the blocks are released and the undo history is cleared, because it could no
        // longer step back over this change. The regrouping itself still stands.
        void* b = tableBlock(before);
        void* a = tableBlock(after);
        if (!(b && a && pushStackUndo(nullptr, udcnComplexLayerGroup, idx, id, UDATA::fromPtr(b), UDATA::fromPtr(a)))) {
            undoBlock::release(b);
            undoBlock::release(a);
            disposeUndoAll();
        }
    }
    setModified();
    // The work image is rebound only when it targets this layer, so it picks up the layer's new
    // group.
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f && f->m_layerIdx == idx) setFlow(f, idx, true);
    dispatchLayerView(idx, true);
    return true;
}

// Fails when the head already has the wanted visibility. The count is clamped to the layers from
// idx to the top.
bool TPaper::eventLayerGroupVisible(int32_t idx, int32_t cnt, bool vis, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld || cnt < 1 || ld->visible == vis) return false;
    const int32_t n = std::min(cnt, getLayerCount() - idx);
    // Visibility goes in the low half and the layer count in the high half: showing 4 layers gives
    // 1 + 4 × 65536 = 262145.
    const uint32_t state = (vis ? 1u : 0u) + uint32_t(n) * 65536u;
    if (undo) {
        if (!recorded(eventMngr->pushEventGroupData2(16, idx, uint16_t(getLayerCount()), state, 0))) return false;
        alignAfterPush(pushStackUndo(nullptr, udcnComplexVisLayerGroup, idx, UDATA(int32_t(state)), 0, 0));
    }
    layerMngr->changeVis(idx, n, vis);
    setModified();
    dispatchLayerView(idx, true);
    return true;
}

// ---- moving a group in the stack ----

bool TPaper::eventLayerGroupInsert(TFlowImage* flow, int32_t src, int32_t cnt, int32_t dst, bool undo)
{
    // The head's level and id are read before the move, because afterwards src may hold another
    // layer.
    if (!layerMngr->canMoveLayers(dst, src, cnt, true)) return false;
    const int32_t level = getLayerData(src)->groupLevel, id = layerMngr->index2id(src);
    if (undo && !recorded(eventMngr->pushEventGroupData2(11, src, uint16_t(dst), uint32_t(cnt) + uint32_t(level) * 65536u, 0)))
        return false;
    // moveLayers answers the run's new index, or a negative value on failure. With undo, a failure
    // warns about memory, withdraws the recorded event and clears the undo history.
    const int32_t r = layerMngr->moveLayers(dst, src, cnt);
    if (r < 0) {
        if (undo) {
            zbConfig::showWarning(zbRes::loadString(zbStr::S_EVENT_LAYER_NO_MEMORY));
            withdrawEvent();
            disposeUndoAll();
        }
        return false;
    }
    if (undo) {
        // The record keeps src and dst, the head's level before and after the move (read at r),
        // its id with the count, and r.
        pushStackUndo(nullptr, udcnComplexMoveLayerGroup, UDATA::halves(src, dst),
                      UDATA::halves(level, getLayerData(r)->groupLevel), UDATA::halves(id, cnt), r);
    }
    TFlowImage* f = flow ? flow : getActiveFlow();
    // Setting -1 makes EventLayerActive rebind the work image, since its old index may now point
    // at a moved layer.
    if (f) f->m_layerIdx = -1;
    EventLayerActive(f, r);
    UpdateVRAM(true, true);
    return true;
}

// ---- deleting ----

bool TPaper::eventLayerGroupDelete(TFlowImage* flow, int32_t idx, bool undo)
{
    // Only the head is removed; its members stay. A head without members falls back to the
    // single-layer delete.
    CLayerData* head = getLayerData(idx);
    if (!head || !CanLayerDelete()) return false;
    const int32_t members = layerMngr->countGroupMember(idx, true);
    if (members <= 0) return EventLayerDelete(flow, idx, undo);
    const int32_t count = getLayerCount();
    bool kept = false;
    if (undo) {
        // The group table is copied before anything changes. If memory runs out, the call fails
        // with nothing recorded.
        void* table = tableBlock(layerMngr->groupAry);
        if (!table) return false;
        if (!recorded(eventMngr->pushEventGroupData2(8, idx, uint16_t(members), uint32_t(count), 0))) {
            undoBlock::release(table);
            return false;
        }
        // Pushed while the head is in the stack: an accepted record owns it.
        kept = pushStackUndo(nullptr, udcnComplexDelLayerGroup, idx,
                             UDATA::halves(head->uniqueID, layerMngr->index2id(ActiveLayer())),
                             UDATA::halves(count, members), UDATA::fromPtr(table));
        if (!kept) undoBlock::release(table);
    }
    // Called with the run of members just above the head and -1, while their indices still hold,
    // before the head leaves the stack.
    layerMngr->modifyGroup(idx + 1, members, -1, true);
    CLayerData* out = layerMngr->removeAt(idx);
    // The removed head is freed here unless the accepted undo record took it.
    if (!kept) delete out;
    layerMngr->makeGroupAry();
    setModified();
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f) f->m_layerIdx = -1;
    EventLayerActive(f, layerMngr->curIndex);
    UpdateVRAM(true, true);
    return true;
}

// cnt must be below the layer count so at least one layer remains; idx + cnt is summed in 64 bits
// so a huge cnt cannot wrap.
bool TPaper::eventGroupDelLayers(TFlowImage* flow, int32_t idx, int32_t cnt, bool undo)
{
    const int32_t count = getLayerCount();
    if (!isIndexValid(idx) || cnt < 1 || cnt >= count || int64_t(idx) + cnt > count) return false;
    const int32_t level = getLayerData(idx)->groupLevel;
    if (undo && !recorded(eventMngr->pushEventGroupData2(13, idx, uint16_t(cnt), uint32_t(level) + uint32_t(count) * 65536u, 0)))
        return false;
    std::unique_ptr<CLayerList> list = takeRun(*layerMngr, idx, cnt);
    // The layer just below the removed run becomes active, or layer 0 when the run started at the
    // bottom.
    const int32_t act = std::max(idx - 1, 0);
    // The undo record takes the removed layers only when it accepts them; otherwise the unique_ptr
    // frees them when the function returns.
    if (undo && pushStackUndo(list.get(), udcnComplexDelGroupLayers, idx, cnt, getLayerCount(),
                              UDATA::halves(act, layerMngr->index2id(act))))
        list.release();
    layerMngr->makeGroupAry();
    setModified();
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f) f->m_layerIdx = -1;
    EventLayerActive(f, act);
    updatePreviewAll();
    UpdateVRAM(true, true);
    return true;
}

// A layer with group members is deleted as a group head; any other goes through the plain delete.
bool TPaper::doLayerDelete(TFlowImage* flow, int32_t idx, bool undo)
{
    if (layerMngr->countGroupMember(idx, true) > 0) return eventLayerGroupDelete(flow, idx, undo);
    return EventLayerDelete(flow, idx, undo);
}

// A head with 3 members changes the visibility of 4 layers: itself and its members.
bool TPaper::doLayerVisible(int32_t idx, bool vis, bool undo)
{
    const int32_t members = layerMngr->countGroupMember(idx, true);
    if (members > 0) return eventLayerGroupVisible(idx, members + 1, vis, undo);
    return EventLayerVisible(idx, vis, undo);
}

// ---- merging a group ----

bool TPaper::eventLayerGroupBind(TFlowImage* flow, int32_t idx, int32_t cnt, bool undo)
{
    const int32_t count = getLayerCount();
    CLayerData* head = getLayerData(idx);
    // A merge needs at least two layers and a run that stays inside the stack.
    if (!head || cnt < 2 || int64_t(idx) + cnt > count) return false;
    sRect r{};
    // The rectangle starts as the paper and grows over every visible layer of the run, so the
    // merged image keeps pixels that hang off the paper.
    findMaxVisRect(idx, cnt, r, true);
    auto nl = std::make_unique<CLayerData>(idx, head->hasUndo());
    // If the layer cannot be made, nothing has been recorded yet. The memory warning shows only
    // for undoable calls.
    if (!nl->createLayer(r.x1 - r.x0, r.y1 - r.y0, head->mode)) {
        if (undo) zbConfig::showWarning(zbRes::loadString(zbStr::S_EVENT_LAYER_NO_MEMORY));
        return false;
    }
    // Created in the head's mode but cleared to transparent and forced to LM_STD, because the
    // members' modes are baked into the pixels by the mixing below.
    nl->clearImage();
    nl->fillAlpha(0);
    nl->mode = LM_STD;
    // Places the merged image's pixel (0,0) at the rectangle's top-left corner on the paper.
    nl->viewPos = TPoint{-r.x0, -r.y0};
    nl->viewSize = m_paperSize;
    nl->title = head->title;
    nl->setGroupLevel(head->groupLevel);
    // The table as the view walk leaves it below the group, with the levels
    // up to the head's opened fully: the group is merged as it looks inside,
    // and its enclosing groups keep acting on the merged layer.
    tblLyrGrpAttr.fill(SLyrGrpAttr{0, 0, 0});
    // Replays the layers below the group so the table holds the state of the enclosing groups.
    for (int32_t i = 0; i < idx; ++i) updtGrpLyrTbl(i);
    for (int32_t l = 0; l <= std::min(head->groupLevel, kGroupTableSize - 1); ++l) tblLyrGrpAttr[size_t(l)].trans = 255;
    for (int32_t i = idx; i < idx + cnt; ++i) {
        CLayerData* ld = getLayerData(i);
        // updtGrpLyrTbl answers the layer's opacity within its groups; 0 means the layer shows
        // nothing, so it is skipped. That opacity is lent to the layer's trans for the mix and
        // then restored, so the source layers go into the undo list unchanged.
        const uint8_t e = updtGrpLyrTbl(i);
        if (!ld->visible || e == 0 || !ld->imageTC) continue;
        const uint8_t was = ld->trans;
        ld->trans = e;
        // Converts the layer's image origin into the merged image's coordinates by way of its view
        // position and the rectangle's corner.
        const TPoint pos{-ld->viewPos.x - r.x0, -ld->viewPos.y - r.y0};
        const sBox box{.x = 0, .y = 0, .w = ld->imageTC->imageSize.x, .h = ld->imageTC->imageSize.y};
        nl->mixWithEx(*ld, pos, box, 0x30003);
        ld->trans = was;
    }
    nl->imageTC->shrinkMemory();
    nl->resizePreview(layerMngr->prevSize.x, layerMngr->prevSize.y);
    nl->updatePreview();
    // Recording is tried only after the merge is built. If it is refused, the unique_ptr frees the
    // new layer and the stack is untouched.
    if (undo && !recorded(eventMngr->pushEventGroupData2(12, idx, uint16_t(cnt),
                                                         uint32_t(head->groupLevel) + uint32_t(count) * 65536u, 0)))
        return false;
    putMergedRun(flow, idx, cnt, std::move(nl), undo, udcnComplexBindLayerGroup, count, head->uniqueID);
    return true;
}

// Swaps the run for the merged layer at the same index, then renumbers. The undo record gets the
// removed run if it accepts it; otherwise the run is freed here. The current index is checked and
// the group table rebuilt after the swap.
void TPaper::putMergedRun(TFlowImage* flow, int32_t idx, int32_t cnt, std::unique_ptr<CLayerData> nl, bool undo,
                          udCmdName cn, UDATA n2, UDATA n3)
{
    std::unique_ptr<CLayerList> list = takeRun(*layerMngr, idx, cnt);
    layerMngr->insertAt(idx, nl.release());
    layerMngr->renumberIndex();
    if (undo && pushStackUndo(list.get(), cn, idx, cnt, n2, n3)) list.release();
    layerMngr->chkCurIndex();
    layerMngr->makeGroupAry();
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f) f->m_layerIdx = -1;
    EventLayerActive(f, idx);
    setModified();
    updatePreviewAll();
    UpdateVRAM(true, true);
}

// ---- moving a group on the paper ----

bool TPaper::moveGroup(TFlowImage* flow, int32_t idx, int32_t m, int32_t cnt, TPoint ofs, bool undo)
{
    // m below 0 means no selection moves with the group. A zero offset succeeds without recording
    // anything.
    const int32_t count = getLayerCount();
    if (!isIndexValid(idx) || cnt < 1 || int64_t(idx) + cnt > count || !isMoveInRange(ofs.x, ofs.y)) return false;
    if (ofs.x == 0 && ofs.y == 0) return true;
    // Every member that the move would leave short of the paper grows first;
    // nothing changes when one of them cannot.
    auto list = std::make_unique<CLayerList>();
    for (int32_t i = idx; i < idx + cnt; ++i) {
        CLayerData* ld = getLayerData(i);
        if (!ld->imageTC) return false;
        const int32_t t = calcLayerMoveState(ld, ofs.x, ofs.y);
        std::unique_ptr<CLayerData> grown;
        if (t != 0 && !(grown = makeGrownMovedLayer(*ld, t, ofs.x, ofs.y, 1))) return false;
        list->add(grown.release());
    }
    if (undo) {
        // The event kind depends on whether a selection moves too; with a selection, the mask
        // count goes in the high half of the last value.
        const bool rec = m < 0 ? eventMngr->pushEventGroupMovePos(9, idx, -1, &ofs, uint32_t(cnt), uint32_t(count))
                               : eventMngr->pushEventGroupMovePos(10, idx, m, &ofs, uint32_t(cnt),
                                                                 uint32_t(count) + uint32_t(maskMngr->getMaskCount()) * 65536u);
        if (!recorded(rec)) return false;
    }
    // Grown members are swapped into the stack, and the originals take their places in the list;
    // the others are shifted by d. Calling it again with the negated offset swaps the originals
    // back and shifts the rest back, which undoes the move.
    auto apply = [&](TPoint d) {
        for (int32_t i = 0; i < cnt; ++i) {
            if (CLayerData* kept = list->getAt(i))
                list->exchange(i, layerMngr->__replaceLayerData(idx + i, kept));
            else
                getLayerData(idx + i)->moveParallel(d);
        }
    };
    apply(ofs);
    // If the selection cannot move, the layers are rolled back and the recorded event withdrawn.
    if (m >= 0 && !moveSelect(m, ofs, true)) {
        apply(TPoint{-ofs.x, -ofs.y});
        if (undo) withdrawEvent();
        return false;
    }
    // The list now holds the original, ungrown layers, which the undo record takes when it accepts
    // them.
    if (undo && pushStackUndo(list.get(), m < 0 ? udcnComplexMoveLayerGroupPos : udcnComplexMoveLayerGroupSelPos, idx,
                              cnt, UDATA::fromPtr(&ofs), m))
        list.release();
    setModified();
    TFlowImage* f = flow ? flow : getActiveFlow();
    // Rebinds the work image to the active layer, whose image may have been replaced by a grown
    // copy.
    if (f) setFlow(f, ActiveLayer(), true);
    UpdateVRAM(true, true);
    return true;
}

bool TPaper::eventLayerGroupMove(TFlowImage* flow, int32_t idx, int32_t cnt, TPoint ofs, bool undo)
{
    // A group move with no selection.
    return moveGroup(flow, idx, -1, cnt, ofs, undo);
}

bool TPaper::eventLayerGroupSelectMove(TFlowImage* flow, int32_t idx, int32_t midx, int32_t cnt, TPoint ofs,
                                       bool undo)
{
    // A negative mask index means the current mask. A missing or empty mask falls back to moving
    // the group alone.
    const int32_t m = midx < 0 ? maskMngr->curIndex : midx;
    const CMaskData* md = maskMngr->getMask(m);
    if (!md || !md->hasMask()) return moveGroup(flow, idx, -1, cnt, ofs, undo);
    return moveGroup(flow, idx, m, cnt, ofs, undo);
}

// ---- dissolving every group ----

bool TPaper::ungroupAllLayers()
{
    TFlowImage* f = getActiveFlow();
    // The opacity each layer shows with inside its groups, from the
    // untouched stack, before any of it changes.
    std::vector<uint32_t> shown(static_cast<size_t>(getLayerCount()));
    // Walking bottom to top, latest holds the own opacity of the last layer seen at each level. A
    // layer's shown opacity is its own multiplied by the latest value of each level below its own.
    // Level 2 with 128, over levels holding 255 and 128, gives about 64.
    std::array<uint8_t, kGroupTableSize> latest{};
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        const CLayerData* ld = getLayerData(i);
        const int32_t level = std::clamp(ld->groupLevel, 0, kGroupTableSize - 1);
        uint32_t e = ld->trans;
        for (int32_t l = level - 1; l >= 0; --l) e = stdPaint::mul255(e, latest[size_t(l)]);
        latest[size_t(level)] = ld->trans;
        shown[size_t(i)] = e;
    }
    bool changed = false;
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        // Each changed opacity is applied through the recorded, undoable event, one step per
        // layer.
        if (shown[size_t(i)] != getLayerData(i)->trans) changed |= EventLayerTrans(i, int32_t(shown[size_t(i)]), true);
    }
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        while (getLayerData(i)->groupLevel > 0 && eventLayerGroup(f, i, false, true)) changed = true;
    }
    return changed;
}

// ---- clipping ----

bool TPaper::eventLayerClipping(int32_t idx, bool undo)
{
    // Toggles the clipping flag; the recorded event and the undo record keep the resulting value.
    CLayerData* ld = getLayerData(idx);
    if (!ld) return false;
    const bool now = !ld->underLyrClip;
    if (undo) {
        if (!recorded(eventMngr->pushEventLayerClipping(idx, now))) return false;
        alignAfterPush(pushUndo(ld, UDATA(now ? 1 : 0), UDATA(0), udcnValueLayerClipping));
    }
    ld->ChangeUnderLyrClip(now);
    setModified();
    UpdateVRAM(true, true);
    return true;
}

bool TPaper::eventReleaseClippingGroup(int32_t idx, bool undo)
{
    if (!isIndexValid(idx)) return false;
    // Works on the layer that the clipping group of idx is based on.
    const int32_t base = layerMngr->getClipParent(idx);
    CLayerData* b = getLayerData(base);
    const bool baseClip = b->underLyrClip;
    int32_t members = layerMngr->countClipMember(base);
    // A clipped bottom layer has nothing to clip to: its flag goes, and the
    // layers above it become its members.
    const bool clearBottom = base == 0 && members == 0 && baseClip;
    if (clearBottom) {
        b->underLyrClip = false;
        members = layerMngr->countClipMember(base);
    }
    if (members == 0 && !clearBottom) return false;
    if (undo) {
        // On refusal, the base's flag is restored, so nothing has changed.
        if (!recorded(eventMngr->pushEventLayerClippingGroupData(54, base, uint16_t(members), uint32_t(getLayerCount()), 0))) {
            b->underLyrClip = baseClip;
            return false;
        }
        // The record keeps the base's original flag, so undo can set it back.
        pushStackUndo(nullptr, udcnComplexLayerReleaseClippingGroup, base, baseClip ? 1 : 0, members, 0);
    }
    if (members > 0) layerMngr->releaseClipGroup(base);
    setModified();
    UpdateVRAM(true, true);
    return true;
}

bool TPaper::eventBindClippingGroup(int32_t idx, bool undo)
{
    if (!isIndexValid(idx)) return false;
    const int32_t base = layerMngr->getClipParent(idx);
    const int32_t members = layerMngr->countClipMember(base);
    if (members == 0) return false;
    // The merged layer is built before recording; if recording is refused, the unique_ptr frees
    // it.
    std::unique_ptr<CLayerData> nl(layerMngr->bindClipGroup(base));
    if (!nl) return false;
    const int32_t count = getLayerCount();
    if (undo && !recorded(eventMngr->pushEventLayerClippingGroupData(55, idx, uint16_t(members), uint32_t(count), 0)))
        return false;
    nl->imageTC->shrinkMemory();
    nl->updatePreview();
    // The base and its members are replaced, members + 1 layers in all. The value after it is the
    // new layer count: 10 layers with 3 members leave 7.
    putMergedRun(nullptr, base, members + 1, std::move(nl), undo, udcnComplexLayerBindClippingGroup, count - members,
                 idx);
    return true;
}
