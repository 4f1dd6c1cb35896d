/*
 * Records layer-stack and selection-mask edits as undo entries and replays them in either
 * direction. makeComplex and makeMask check the owning stack or mask list, gather a command's
 * arguments into SFields and hand them to build. stepComplex and stepMask choose a step helper by
 * the record's command name. Each step trades what the record holds (layer objects, lists, saved
 * stacks, bytes, indices) with what is live, so one record can be stepped back and forth. Most
 * steps first check that the live state matches the record and return false when it does not; on
 * success they report the touched index and image box and usually flip bNowRedo.
 */
#include "document/stack_undo.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/undo_layer_list.h"
#include "document/undo_mngr_ex.h"
#include "document/undo_paper.h"
#include "raster/block_vmtc.h"
#include "raster/byte_rect.h"

namespace stackUndo {

namespace {

// The box starts at the origin and spans the layer's image; a null layer or a layer without an
// image gives an empty box, so callers may pass a lookup that found nothing.
sBox imageBox(const CLayerData* ld)
{
    if (!ld || !ld->imageTC) return sBox{{{0, 0, 0, 0}}};
    return sBox{{{0, 0, ld->imageTC->imageSize.x, ld->imageTC->imageSize.y}}};
}

sBox sizeBox(sSize s) { return sBox{{{0, 0, s.x, s.y}}}; }

// The record's fields, collected before the record takes anything.
struct SFields {
    // -1 in idx and id means no layer; kinds that leave them unset give the record no position.
    int32_t idx = -1, id = -1;
    UDATA v0, v1, v2, v3;
    // build copies these pointers as they stand, so a kind that sets none leaves the record with
    // no object, byte block or image.
    CUndoObject* obj = nullptr;
    void* ptr = nullptr;
    CBlockVMTC* image = nullptr;
    sBox box{{{0, 0, 0, 0}}};
};

// build checks nothing: every makeComplex and makeMask case validates its arguments first and
// returns nullptr on failure, so no record is created from bad input.
CUndoData* build(udDataType dt, udCmdName cn, const SFields& f)
{
    auto* ud = new CUndoData(f.id);
    ud->setAttr(true, f.id, dt, cn, f.v0, f.v1, f.v2, f.v3);
    ud->setIndex(f.idx);
    ud->setBox(f.box);
    ud->dataObj = f.obj;
    ud->dataPtr = f.ptr;
    ud->image = f.image;
    return ud;
}

// Used after raw insertAt and extractAt calls, which bypass putIn. The current index is checked
// first, then every layer's stored index is rewritten to its place in the stack.
void tidy(CLayerMngr* lm)
{
    lm->chkCurIndex();
    lm->renumberIndex();
}

// The sum is done in 64 bits. Example: 98 layers with limitNum 100 admit n = 2 (100 <= 100) but
// not n = 3.
bool roomFor(const CLayerMngr* lm, int64_t n) { return lm->getLayerCount() + n <= lm->limitNum; }

// dynamic_cast gives null for any object that is not a layer, and each caller rejects the record
// then.
CLayerData* layerOf(CUndoObject* o) { return dynamic_cast<CLayerData*>(o); }

// Takes a layer that is out of the stack back in at idx (appended past the end).
int32_t putIn(CLayerMngr* lm, int32_t idx, CLayerData* ld)
{
    // A null layer, a negative index or a failed insert all give -1 and leave the stack as it was.
    if (!ld || idx < 0) return -1;
    const int32_t pos = lm->insertAt(idx, ld);
    if (pos < 0) return -1;
    // An empty stack has no current layer (-1); the inserted layer becomes current.
    if (lm->curIndex == -1) lm->curIndex = 0;
    lm->renumberIndex();
    return pos;
}

// -1 stands for no manager, and also for whatever index2id returns for a bad index.
int32_t idOf(const CLayerMngr* lm, int32_t idx) { return lm ? lm->index2id(idx) : -1; }

// ---- complex steps ----

// The listed layers back at index.., and the bound layer at index + val0 out
// into the list (undo); the other way round (redo).
bool stepBindGroup(CLayerMngr* lm, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    // val0 holds n, the number of listed layers; the list holds those n on redo and only the bound
    // layer on undo.
    auto* list = dynamic_cast<CLayerList*>(ud->dataObj);
    const int32_t index = ud->layerIdx, n = ud->dataVal0.val();
    if (!list || n < 1 || index < 0 || index > lm->getLayerCount()) return false;
    if (!redo) {
        // Room for n, not n - 1, is needed because all n layers go in before the bound layer comes
        // out.
        if (list->getCount() != n || !lm->chkIndex(index) || !roomFor(lm, n)) return false;
        std::vector<CLayerData*> layers = list->takeAll();
        for (int32_t k = 0; k < n; ++k) lm->insertAt(index + k, layers[size_t(k)]);
        list->add(lm->extractAt(index + n));
    } else {
        // The 64-bit sum keeps index + n from overflowing; room for 1 covers the bound layer going
        // in before the others come out.
        if (list->getCount() != 1 || index + int64_t(n) > lm->getLayerCount() || !roomFor(lm, 1)) return false;
        lm->insertAt(index, list->take(0));
        // Each extraction shifts the next layer down to index + 1. With index 2 and n 3 this takes
        // the layers at 3, 4 and 5 in order, so the list gets them back in their stack order.
        for (int32_t k = 0; k < n; ++k) list->add(lm->extractAt(index + 1));
    }
    tidy(lm);
    idx = index;
    box = imageBox(lm->getLayer(index));
    ud->bNowRedo = !ud->bNowRedo;
    return true;
}

bool stepAddLayer(CLayerMngr* lm, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    // The record keeps the added layer itself; undo takes it out of the stack and redo puts the
    // same object back.
    CLayerData* ld = layerOf(ud->dataObj);
    if (!ld) return false;
    if (!redo) {
        int32_t at = -1;
        CLayerData* found = nullptr;
        // Both the id and the object must match, so a different layer that later got this id is
        // never removed.
        if (!lm->findLayer(ud->layerID, at, found) || found != ld) return false;
        lm->removeAt(at);
        // val1 holds the current index saved when the record was made, which is restored once the
        // added layer is gone.
        lm->setCurIndex(ud->dataVal1.val());
        idx = lm->curIndex;
        box = imageBox(lm->getLayer(idx));
    } else {
        // The layer must not already be in the stack, so stepping redo twice cannot insert it
        // twice.
        if (lm->findLayer(ld->uniqueID) >= 0) return false;
        const int32_t pos = putIn(lm, ud->dataVal0.val(), ld);
        if (pos < 0) return false;
        idx = pos;
        box = imageBox(ld);
    }
    ud->bNowRedo = !ud->bNowRedo;
    return true;
}

bool stepDelLayer(CLayerMngr* lm, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    // Mirror of stepAddLayer: undo puts the deleted layer back at val0, and redo removes it again
    // after checking both id and object.
    CLayerData* ld = layerOf(ud->dataObj);
    if (!ld) return false;
    if (!redo) {
        if (lm->findLayer(ld->uniqueID) >= 0) return false;
        const int32_t pos = putIn(lm, ud->dataVal0.val(), ld);
        if (pos < 0) return false;
        idx = pos;
        box = imageBox(ld);
    } else {
        int32_t at = -1;
        CLayerData* found = nullptr;
        if (!lm->findLayer(ud->layerID, at, found) || found != ld) return false;
        lm->removeAt(at);
        idx = lm->curIndex;
        box = imageBox(lm->getLayer(idx));
    }
    ud->bNowRedo = !ud->bNowRedo;
    return true;
}

bool stepMoveLayer(CLayerMngr* lm, CUndoData* ud, int32_t& idx, sBox& box)
{
    // The layer must now sit at val1; swapValue01 then turns (3, 5) into (5, 3), so the next step,
    // undo or redo, checks index 3 and moves the layer back. Direction comes only from that swap.
    const int32_t from = ud->dataVal0.val(), now = ud->dataVal1.val();
    if (lm->index2id(now) != ud->layerID) return false;
    const int32_t r = lm->moveLayer(from, now);
    if (r < 0) return false;
    idx = r;
    box = imageBox(lm->getLayer(r));
    ud->swapValue01();
    ud->bNowRedo = !ud->bNowRedo;
    return true;
}

bool stepBindLayer(CLayerMngr* lm, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    // On undo dataObj holds the lower layer as recorded; after a step it holds the layer that
    // __replaceLayerData hands back, so the name fits the undo side only.
    CLayerData* lower = layerOf(ud->dataObj);
    CLayerData* upper = layerOf(ud->dataVal2.obj());
    // The merged layer keeps the lower layer's id, so this id finds it before and after each step.
    const int32_t lowerId = ud->dataVal1.val();
    if (!lower || !upper) return false;
    if (!redo) {
        if (lm->findLayer(lowerId) < 0 || lm->findLayer(upper->uniqueID) >= 0 || !roomFor(lm, 1)) return false;
        // val0 packs the upper layer's index (lo) and the lower layer's index (hi); a negative lo
        // is taken as 0.
        const int32_t pos = putIn(lm, std::max(ud->dataVal0.lo(), 0), upper);
        if (pos < 0) return false;
        // The upper layer's actual position is stored back in lo, where the redo step looks for
        // it.
        ud->dataVal0 = UDATA::halves(pos, ud->dataVal0.hi());
        // The lookup runs again because inserting the upper layer may have shifted the lower one.
        const int32_t li = lm->findLayer(lowerId);
        ud->dataObj = lm->__replaceLayerData(li, lower);
        // bNowRedo is set outright rather than toggled, so it follows the direction just stepped.
        ud->bNowRedo = true;
        // The layer that was merged down (the active one) is touched again.
        idx = pos;
    } else {
        const int32_t ui = ud->dataVal0.lo();
        // Redo only goes ahead when the upper layer is still at the position undo stored.
        if (lm->getLayer(ui) != upper) return false;
        int32_t li = -1;
        CLayerData* merged = nullptr;
        if (!lm->findLayer(lowerId, li, merged) || merged == upper) return false;
        lm->extractAt(ui);
        // Taking the upper layer out may shift the lower one, hence the fresh lookup before the
        // swap.
        li = lm->findLayer(lowerId);
        ud->dataObj = lm->__replaceLayerData(li, lower);
        ud->bNowRedo = false;
        idx = li;
    }
    tidy(lm);
    box = imageBox(lm->getLayer(idx));
    return true;
}

bool stepBindAll(CLayerMngr* lm, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    // The saved stack holds the layers from before the merge-all, the merged layer sitting at
    // index 0 of the other stack; val1 is 0 while the merged layer is live and 1 after undo.
    auto* saved = dynamic_cast<CLayerMngr*>(ud->dataObj);
    if (!saved || saved->getLayerCount() < 1) return false;
    const int32_t above = saved->getLayerCount() - 1;
    if (!redo) {
        if (ud->dataVal1.val() != 0 || lm->index2id(0) != ud->layerID || !roomFor(lm, above)) return false;
        // Layer 0 is traded between the two stacks: undo gives the live stack the saved bottom
        // layer and the saved stack the merged one; redo trades them back.
        lm->swapLayer(0, saved, 0, false);
        // Each layer goes back where it was: hidden layers that stayed may
        // lie between them, so their own index, not their place in the
        // saved stack, says where.
        for (int32_t i = 1; i <= above; ++i) lm->insertAt(saved->getLayer(i)->index, saved->getLayer(i));
        ud->dataVal1 = UDATA(1);
    } else {
        if (ud->dataVal1.val() != 1 || !lm->chkIndex(0)) return false;
        std::vector<int32_t> ids;
        // The ids are collected before anything moves, and each must be live, so a redo onto a
        // changed stack returns false before any swap.
        for (int32_t i = 1; i <= above; ++i) ids.push_back(saved->index2id(i));
        for (const int32_t id : ids)
            if (lm->findLayer(id) < 0) return false;
        lm->swapLayer(0, saved, 0, false);
        // Going from the top down keeps the indices still to visit valid, since each extraction
        // shifts only the layers above it.
        for (int32_t i = lm->getMaxIndex(); i >= 0; --i)
            if (std::find(ids.begin(), ids.end(), lm->index2id(i)) != ids.end()) lm->extractAt(i);
        ud->dataVal1 = UDATA(0);
    }
    tidy(lm);
    // The layer active before the merge is active again (when the event
    // method kept its id: val3 set).
    if (!redo && ud->dataVal3.val() == 1) {
        const int32_t was = lm->findLayer(ud->dataVal2.val());
        if (was >= 0) lm->setCurIndex(was);
    }
    // After redo the merged layer at 0 is reported; after undo it is the current layer, and a
    // current index of -1 is clamped to 0 for the box.
    idx = redo ? 0 : lm->curIndex;
    box = imageBox(lm->getLayer(std::max(idx, 0)));
    ud->bNowRedo = !ud->bNowRedo;
    return true;
}

bool stepReplaceLayer(CLayerMngr* lm, CUndoData* ud, int32_t& idx, sBox& box)
{
    // The same call serves both directions: the record's layer goes in at the position of the
    // record's id, and the one taken out goes into the record.
    CLayerData* kept = layerOf(ud->dataObj);
    int32_t at = -1;
    CLayerData* cur = nullptr;
    if (!kept || !lm->findLayer(ud->layerID, at, cur)) return false;
    // The record's id becomes the incoming layer's id, so the next step finds the layer now live.
    ud->__replaceLayerID(kept->uniqueID);
    ud->dataObj = lm->__replaceLayerData(at, kept);
    box = imageBox(kept);
    ud->setBox(box);
    // val2 flips between 0 and 1 on every step.
    ud->dataVal2 = UDATA(ud->dataVal2.val() ? 0 : 1);
    idx = at;
    return true;
}

bool stepMoveLayerSelectPos(CUndoMngrEx& um, CLayerMngr* lm, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    CLayerData* kept = layerOf(ud->dataObj);
    IUndoPaper* pp = um.ownerPaper;
    IUndoMaskList* ml = pp ? pp->undoMaskList() : nullptr;
    int32_t at = -1;
    CLayerData* cur = nullptr;
    if (!kept || !ml || !lm->findLayer(ud->layerID, at, cur)) return false;
    // val1's lo half is the mask index; the mask must exist and carry an image before anything
    // changes.
    const int32_t midx = ud->dataVal1.lo();
    if (!ml->getMaskObj(midx) || !ml->hasMaskImage(midx)) return false;
    // The hi half of val0 records the id of the layer being taken out, keeping the lo half.
    ud->dataVal0 = UDATA::halves(ud->dataVal0.lo(), cur->uniqueID);
    ud->__replaceLayerID(kept->uniqueID);
    ud->dataObj = lm->__replaceLayerData(at, kept);
    // Redo moves the selection by (val2, val3) and undo by the opposite offset, so the two steps
    // cancel.
    const int32_t s = redo ? 1 : -1;
    pp->moveSelect(midx, TPoint{s * ud->dataVal2.val(), s * ud->dataVal3.val()}, false);
    box = imageBox(kept);
    ud->setBox(box);
    idx = at;
    ud->bNowRedo = !ud->bNowRedo;
    return true;
}

bool stepSplit(CLayerMngr* lm, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    // split is the layer made by the split and src the layer it came from; dataPtr holds a byte
    // rectangle of ud->size.
    CLayerData* split = layerOf(ud->dataObj);
    int32_t si = -1;
    CLayerData* src = nullptr;
    if (!split || !ud->dataPtr || !lm->findLayer(ud->layerID, si, src) || !src->imageTC) return false;
    // The bytes are only used when their size matches the source image exactly, since the
    // rectangle is read with the record's size.
    if (src->imageTC->imageSize.x != ud->size.x || src->imageTC->imageSize.y != ud->size.y) return false;
    const int32_t pi = lm->findLayer(split->uniqueID);
    // Redo requires the split layer to be absent and room for it; undo requires it to be present.
    if (redo ? (pi >= 0 || !roomFor(lm, 1)) : pi < 0) return false;
    SByteRect rect{ud->size.x, ud->size.y, static_cast<uint8_t*>(ud->dataPtr)};
    // swapAlphaWithByteRect exchanges the source's alpha with the stored bytes, so the same call
    // restores either side and the bytes hold the other state afterwards.
    if (!vtc::swapAlphaWithByteRect(rect, src->imageTC)) return false;
    src->updatePreview();
    if (!redo) {
        lm->removeAt(pi);
        idx = lm->findLayer(ud->layerID);
        box = imageBox(src);
    } else {
        // The split layer returns at val0, its index when the record was made.
        idx = putIn(lm, ud->dataVal0.val(), split);
        box = imageBox(split);
    }
    ud->bNowRedo = !ud->bNowRedo;
    return true;
}

bool stepLayerGroup(CLayerMngr* lm, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    const int32_t at = lm->findLayer(ud->layerID);
    // Two group-level tables are kept, one byte per layer: val1 is applied on undo and val2 on
    // redo.
    const auto* tbl = static_cast<const uint8_t*>((redo ? ud->dataVal2 : ud->dataVal1).ptr());
    if (at < 0 || !tbl) return false;
    // val0 is the layer count at record time; the smaller count bounds the table reads. Example: 5
    // live layers and a record of 7 apply 5 entries.
    const int32_t n = std::min(lm->getLayerCount(), ud->dataVal0.val());
    for (int32_t i = 0; i < n; ++i) lm->getLayer(i)->setGroupLevel(tbl[i]);
    // The group array is rebuilt from the new levels after all of them are set.
    lm->makeGroupAry();
    idx = at;
    box = imageBox(lm->getLayer(at));
    ud->bNowRedo = !ud->bNowRedo;
    return true;
}

bool stepDelLayerGroup(CLayerMngr* lm, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    CLayerData* folder = layerOf(ud->dataObj);
    // val2 is the number of member layers that lay just below the folder's slot.
    const int32_t members = ud->dataVal2.val();
    if (!folder) return false;
    if (!redo) {
        if (lm->findLayer(folder->uniqueID) >= 0) return false;
        const int32_t pos = putIn(lm, ud->layerIdx, folder);
        if (pos < 0) return false;
        // The folder goes back first and its members, now starting at pos + 1, are lowered into it
        // by one group level.
        if (members > 0) lm->modifyGroup(pos + 1, members, 1, true);
        idx = pos;
        box = imageBox(folder);
    } else {
        int32_t at = -1;
        CLayerData* found = nullptr;
        if (!lm->findLayer(ud->layerID, at, found) || found != folder) return false;
        // On redo the members are raised one level while the folder still sits at at, so at + 1
        // still names the first member; then the folder is removed.
        if (members > 0) lm->modifyGroup(at + 1, members, -1, true);
        lm->removeAt(at);
        idx = lm->curIndex;
        box = imageBox(lm->getLayer(idx));
    }
    ud->bNowRedo = !ud->bNowRedo;
    return true;
}

bool stepDelGroupLayers(CLayerMngr* lm, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    auto* list = dynamic_cast<CLayerList*>(ud->dataObj);
    // val0 is the first index of the removed run and val1 its length; a length of 0 is accepted
    // and moves nothing.
    const int32_t first = ud->dataVal0.val(), n = ud->dataVal1.val();
    if (!list || n < 0 || first < 0) return false;
    if (!redo) {
        // The list must hold exactly the removed layers, and first may equal the count to append
        // at the end.
        if (list->getCount() != n || first > lm->getLayerCount() || !roomFor(lm, n)) return false;
        std::vector<CLayerData*> layers = list->takeAll();
        for (int32_t k = 0; k < n; ++k) lm->insertAt(first + k, layers[size_t(k)]);
        idx = first;
    } else {
        if (list->getCount() != 0 || first + int64_t(n) > lm->getLayerCount()) return false;
        // Each extraction at first takes the next layer of the run, so the list ends up in stack
        // order.
        for (int32_t k = 0; k < n; ++k) list->add(lm->extractAt(first));
        idx = ud->layerIdx;
    }
    tidy(lm);
    box = imageBox(lm->getLayer(idx));
    ud->bNowRedo = !ud->bNowRedo;
    return true;
}

bool stepMoveLayerGroup(CLayerMngr* lm, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    // index is where the block started, dst the destination given to moveLayers, cnt the block's
    // size and ended where the block began after the move.
    const int32_t index = ud->layerIdx, dst = ud->dataVal0.val(), cnt = ud->dataVal2.val(),
                  ended = ud->dataVal3.val();
    int32_t r;
    if (!redo) {
        // back is the destination that returns the block from ended to index. Example: ended 5,
        // index 2, dst 8 and cnt 3 give back = 5 + 2 - 8 + 3 = 2. The 64-bit sum is range-checked
        // before use.
        const int64_t back = int64_t(ended) + index - dst + cnt;
        if (back < 0 || back > lm->getLayerCount() || lm->index2id(ended) != ud->layerID) return false;
        if (!lm->canMoveLayers(int32_t(back), ended, cnt, true)) return false;
        r = lm->moveLayers(int32_t(back), ended, cnt);
        // A move that lands anywhere but the recorded start is reported as failure.
        if (r != index) return false;
        // val1's lo half is the first layer's group level before the move; the difference d is
        // added to every moved layer, so the block keeps its relative levels.
        const int32_t d = ud->dataVal1.lo() - lm->getLayer(r)->groupLevel;
        if (d != 0)
            for (int32_t k = 0; k < cnt; ++k) lm->getLayer(r + k)->addGroupLevel(d);
        lm->makeGroupAry();
    } else {
        if (lm->index2id(index) != ud->layerID || !lm->canMoveLayers(dst, index, cnt, true)) return false;
        r = lm->moveLayers(dst, index, cnt);
        if (r != ended) return false;
    }
    idx = r;
    box = imageBox(lm->getLayer(r));
    ud->bNowRedo = !ud->bNowRedo;
    return true;
}

bool stepMoveGroupPos(CUndoMngrEx& um, CLayerMngr* lm, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    // Each list slot belongs to the layer at index + i: a non-null slot holds a whole layer object
    // to trade places with, a null slot means that layer is shifted in place by the offset.
    auto* list = dynamic_cast<CLayerList*>(ud->dataObj);
    const int32_t index = ud->layerIdx, n = ud->dataVal0.val();
    const bool withMask = ud->cmdName == udcnComplexMoveLayerGroupSelPos;
    IUndoPaper* pp = um.ownerPaper;
    if (!list || list->getCount() != n || index < 0 || index + int64_t(n) > lm->getLayerCount()) return false;
    if (lm->index2id(index) != ud->layerID) return false;
    IUndoMaskList* ml = pp ? pp->undoMaskList() : nullptr;
    // With the selection variant, val3 is the mask index and that mask must carry an image.
    if (withMask && (!ml || !ml->hasMaskImage(ud->dataVal3.val()))) return false;
    const int32_t s = redo ? 1 : -1;
    // (val1, val2) is the recorded offset; redo applies it and undo its negation.
    const TPoint ofs{s * ud->dataVal1.val(), s * ud->dataVal2.val()};
    for (int32_t i = 0; i < n; ++i) {
        if (CLayerData* kept = list->getAt(i)) {
            // After exchange the list holds the layer just taken out, ready for the opposite step.
            list->exchange(i, lm->__replaceLayerData(index + i, kept));
        } else {
            lm->getLayer(index + i)->moveParallel(ofs);
        }
    }
    bool ok = true;
    // The layers have already changed when the mask move runs, so a false result here comes after
    // the layer change.
    if (withMask) ok = pp->moveSelect(ud->dataVal3.val(), ofs, false);
    // The first layer may be a new object: the record follows it.
    ud->__replaceLayerID(lm->index2id(index));
    idx = index;
    box = imageBox(lm->getLayer(index));
    ud->setBox(box);
    ud->bNowRedo = !ud->bNowRedo;
    return ok;
}

bool stepVis(CLayerMngr* lm, CUndoData* ud, int32_t& idx, sBox& box)
{
    const int32_t at = lm->findLayer(ud->layerID);
    // dataPtr holds one byte per layer, nonzero meaning visible.
    auto* bytes = static_cast<uint8_t*>(ud->dataPtr);
    if (at < 0) return false;
    // val1 is the layer count at record time; the smaller count bounds the byte reads.
    const int32_t n = std::min(lm->getLayerCount(), ud->dataVal1.val());
    for (int32_t i = 0; i < n && bytes; ++i) {
        CLayerData* ld = lm->getLayer(i);
        const uint8_t was = ld->visible ? 1 : 0;
        ld->visible = bytes[i] != 0;
        // Each byte receives the state it replaces, so the same call serves undo and redo. With no
        // byte block the loop does nothing and the step still succeeds.
        bytes[i] = was;
    }
    idx = at;
    box = imageBox(lm->getLayer(at));
    return true;
}

bool stepRot90(CUndoMngrEx& um, CUndoData* ud, int32_t& idx, sBox& box)
{
    IUndoPaper* pp = um.ownerPaper;
    // val1 == 0 picks one rotation direction; val1 flips after a successful rotation so the next
    // step turns the other way.
    if (!pp || !pp->doRot90(ud->dataVal1.val() == 0)) return false;
    // The recorded width and height trade places to match the rotated canvas.
    ud->setSize(ud->size.y, ud->size.x);
    ud->dataVal1 = UDATA(ud->dataVal1.val() ? 0 : 1);
    CLayerMngr* lm = um.ownerObj;
    const int32_t at = lm ? lm->findLayer(ud->layerID) : -1;
    // The record's layer is reported when it still exists, else the current layer.
    idx = at >= 0 ? at : (lm ? lm->curIndex : -1);
    box = ud->getBox();
    return true;
}

// The paper takes the record's saved stack; the record keeps the one taken out.
CLayerMngr* exchangeStack(CUndoMngrEx& um, CUndoData* ud)
{
    // saved becomes the paper's stack and also the undo manager's owner, so later steps work on
    // it.
    auto* saved = dynamic_cast<CLayerMngr*>(ud->dataObj);
    CLayerMngr* taken = um.ownerPaper->__replaceLayerMngr(saved);
    um.__replaceOwner(saved);
    ud->dataObj = taken;
    return taken;
}

bool stepCanvas(CUndoMngrEx& um, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    IUndoPaper* pp = um.ownerPaper;
    auto* saved = dynamic_cast<CLayerMngr*>(ud->dataObj);
    if (!pp || !saved) return false;
    switch (ud->cmdName) {
    case udcnComplexResize: {
        // The record keeps two canvas sizes, (val1, val2) and size; each step trades them, so they
        // describe the other side for the next step.
        const sSize other{ud->dataVal1.val(), ud->dataVal2.val()};
        const sSize savedSize = saved->wholeSize;
        CLayerMngr* taken = exchangeStack(um, ud);
        TPoint ofs;
        if (!redo) {
            // Undo uses the offset the resize gave between the saved stack's size and the other
            // size, negated, to move the masks back.
            const TPoint p = placeOffset(ud->dataVal0.val(), savedSize, other);
            ofs = TPoint{-p.x, -p.y};
        } else {
            ofs = placeOffset(ud->dataVal0.val(), taken ? taken->wholeSize : sSize{0, 0}, ud->size);
        }
        pp->moveMask(ofs);
        pp->updateMaskPreviewAll();
        ud->dataVal1 = UDATA(ud->size.x);
        ud->dataVal2 = UDATA(ud->size.y);
        ud->setSize(other);
        break;
    }
    case udcnComplexReso: {
        const sSize other{ud->dataVal1.val(), ud->dataVal2.val()};
        exchangeStack(um, ud);
        // When val0 holds a mask manager, it is traded with the paper's, and the record keeps the
        // one taken out.
        if (ud->dataVal0.obj()) ud->dataVal0 = UDATA::fromObj(pp->__replaceMaskMngr(ud->dataVal0.obj()));
        ud->dataVal1 = UDATA(ud->size.x);
        ud->dataVal2 = UDATA(ud->size.y);
        ud->setSize(other);
        break;
    }
    case udcnComplexCrop: {
        exchangeStack(um, ud);
        // (val0, val1) is the crop's origin: undo moves the masks by it and redo by its negation.
        const int32_t s = redo ? -1 : 1;
        pp->moveMask(TPoint{s * ud->dataVal0.val(), s * ud->dataVal1.val()});
        pp->updateMaskPreviewAll();
        break;
    }
    default:
        return false;
    }
    // saved is the stack now live after the exchange, so its current index and size are reported.
    idx = saved->curIndex;
    box = sizeBox(saved->wholeSize);
    ud->bNowRedo = !ud->bNowRedo;
    return true;
}

// ---- mask steps ----

int32_t maskFlagsOf(const IUndoPaper& pp)
{
    // Example: a shown but disabled selection gives kMaskFlagsHeld | 1; kMaskFlagsHeld marks that
    // the flags are held at all.
    return kMaskFlagsHeld | (pp.getMaskVisible() ? 1 : 0) | (pp.getMaskEnable() ? 2 : 0);
}

int32_t maskIdAt(const IUndoMaskList* ml, int32_t idx) { return ml->maskIdOf(ml->getMaskObj(idx)); }

bool maskCarries(const IUndoMaskList* ml, int32_t idx, int32_t id)
{
    // Both the mask's presence at idx and its id must match, so a step is refused when the list
    // has changed under the record.
    return ml->getMaskObj(idx) && maskIdAt(ml, idx) == id;
}

bool runMaskStep(IUndoPaper* pp, IUndoMaskList* ml, CUndoData* ud, bool redo)
{
    const int32_t v0 = ud->dataVal0.val(), v1 = ud->dataVal1.val(), v2 = ud->dataVal2.val();
    switch (ud->cmdName) {
    // v0 is the mask index, v1 its id, and val2 packs the current index to restore on undo (lo)
    // and redo (hi); the removed mask is kept in dataObj between steps.
    case udcnMaskInsert:
        if (!redo) {
            if (!maskCarries(ml, v0, v1)) return false;
            CUndoObject* taken = ml->removeMask(v0);
            if (!taken) return false;
            ud->dataObj = taken;
            ml->setCurIndex(ud->dataVal2.lo());
        } else {
            if (!ud->dataObj || ml->insertMask(v0, ud->dataObj) < 0) return false;
            ud->dataObj = nullptr;
            ml->setCurIndex(ud->dataVal2.hi());
        }
        // The caption counter goes forward on redo and back on undo by the recorded amount.
        ml->stepCaptionCounter(redo ? ud->captionStep : -ud->captionStep);
        return true;
    case udcnMaskInsert2:
        // Unlike udcnMaskInsert, the record keeps its mask pointer in both directions and only
        // checks it on undo.
        if (!ud->dataObj) return false;
        if (!redo) {
            if (ml->getMaskObj(v0) != ud->dataObj || !ml->removeMask(v0)) return false;
            ml->setCurIndex(ud->dataVal2.lo());
        } else {
            if (ml->insertMask(v0, ud->dataObj) < 0) return false;
            ml->setCurIndex(ud->dataVal2.hi());
        }
        return true;
    case udcnMaskRemove:
        if (!redo) {
            if (!ud->dataObj || ml->insertMask(v0, ud->dataObj) < 0) return false;
            ud->dataObj = nullptr;
            ml->setCurIndex(ud->dataVal2.lo());
        } else {
            // Redo requires an empty dataObj, so a record that already holds the mask cannot take
            // a second one.
            if (ud->dataObj || !maskCarries(ml, v0, v1)) return false;
            CUndoObject* taken = ml->removeMask(v0);
            if (!taken) return false;
            ud->dataObj = taken;
            ml->setCurIndex(ud->dataVal2.hi());
        }
        return true;
    case udcnMaskReplace:
        if (!ud->dataObj || !maskCarries(ml, v0, v1)) return false;
        ud->dataObj = ml->exchangeMask(v0, ud->dataObj);
        // val1 is reset to the id of the mask now in the list, so the next step's check finds it.
        ud->dataVal1 = UDATA(maskIdAt(ml, v0));
        ml->updatePreview(v0);
        // The selection's shown and enabled switches go back and forth with
        // the mask, where the record holds them.
        if (v2 & kMaskFlagsHeld) {
            // The current switches are saved in val2 before the record's switches are applied, so
            // the next step restores these.
            ud->dataVal2 = UDATA(maskFlagsOf(*pp));
            pp->eventMaskEnable((v2 & 2) != 0, false);
            pp->eventMaskVisible((v2 & 1) != 0, false);
        }
        return true;
    case udcnMaskActivate:
        // Redo activates v0 and undo v2.
        ml->setCurIndex(redo ? v0 : v2);
        return true;
    case udcnMaskMove:
        if (!maskCarries(ml, redo ? v0 : v1, v2)) return false;
        // Redo moves the mask found at v0 to v1 and undo moves it back; the destination becomes
        // current.
        if ((redo ? ml->moveMask(v1, v0) : ml->moveMask(v0, v1)) < 0) return false;
        ml->setCurIndex(redo ? v1 : v0);
        return true;
    case udcnMaskInvert:
        if (!maskCarries(ml, v0, v1) || !ml->invertMask(v0)) return false;
        ml->updatePreview(v0);
        return true;
    case udcnMaskMovePos: {
        if (!maskCarries(ml, v0, v1)) return false;
        // Redo shifts the mask view by -(v2, val3) and undo by +(v2, val3).
        const int32_t s = redo ? -1 : 1;
        ml->moveMaskViewPos(v0, TPoint{s * v2, s * ud->dataVal3.val()});
        ml->updatePreview(v0);
        return true;
    }
    case udcnMaskState:
        // val0 packs enable (hi) and visible (lo); swapValue01 puts the other pair in val0 for the
        // next step.
        pp->eventMaskEnable(ud->dataVal0.hi() != 0, false);
        pp->eventMaskVisible(ud->dataVal0.lo() != 0, false);
        ud->swapValue01();
        return true;
    case udcnMaskBind:
        if (!ud->dataObj || !ml->getMaskObj(v1)) return false;
        // The mask at v1 and the record's object trade places, so each step reverses the last.
        ud->dataObj = ml->exchangeMask(v1, ud->dataObj);
        ml->updatePreview(v1);
        return true;
    case udcnMaskName:
        if (!ml->getMaskObj(v0)) return false;
        // The title comes from val1 on undo and val2 on redo.
        return ml->setMaskTitle(v0, undoBlock::text((redo ? ud->dataVal2 : ud->dataVal1).ptr()));
    default:
        return false;
    }
}

}  // namespace

// place 0..8 selects a column (place / 3) and a row (place % 3); each takes 0, half or all of the
// size change. Example: place 4, old 100 x 80, now 120 x 60 gives (10, -10). Other places give (0,
// 0); differences are taken in 64 bits and halves truncate toward zero.
TPoint placeOffset(int32_t place, sSize old, sSize now)
{
    if (place < 0 || place > 8) return TPoint{0, 0};
    const int64_t dx = int64_t(now.x) - old.x, dy = int64_t(now.y) - old.y;
    const int32_t col = place / 3, row = place % 3;
    return TPoint{int32_t(col == 0 ? 0 : (col == 1 ? dx / 2 : dx)), int32_t(row == 0 ? 0 : (row == 1 ? dy / 2 : dy))};
}

// Each case maps the caller's four arguments to record fields matching what its step reads, and
// returns nullptr without a record when a check fails.
CUndoData* makeComplex(CUndoMngrEx& um, CUndoObject* obj, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3)
{
    CLayerMngr* lm = um.ownerObj;
    if (!lm) return nullptr;
    SFields f;
    switch (cn) {
    case udcnComplexLayerBindClippingGroup:
    case udcnComplexBindLayerGroup: {
        auto* list = dynamic_cast<CLayerList*>(obj);
        // The list must hold n1 layers, at least one; n3 is taken as the record's id without a
        // lookup.
        if (!list || list->getCount() != n1.val() || n1.val() < 1 || !lm->chkIndex(n0.val())) return nullptr;
        f.idx = n0.val();
        f.id = n3.val();
        f.v0 = n1;
        f.v1 = n2;
        f.obj = list;
        f.box = imageBox(lm->getLayer(f.idx));
        break;
    }
    case udcnComplexLayerReleaseClippingGroup:
        if (!lm->chkIndex(n0.val())) return nullptr;
        f.idx = n0.val();
        f.id = idOf(lm, f.idx);
        // v0 is the base layer's clip state before the change and v1 the number of clipped layers
        // above it.
        f.v0 = n1;
        f.v1 = n2;
        f.box = imageBox(lm->getLayer(f.idx));
        break;
    case udcnComplexLayerAndMaskFreeTransform: {
        CLayerData* ld = lm->getLayer(n0.val());
        IUndoMaskList* ml = um.ownerPaper ? um.ownerPaper->undoMaskList() : nullptr;
        if (!obj || !ld || !ld->imageTC || !ml || !ml->getMaskObj(n1.val())) return nullptr;
        // The copy of the layer image is freed by unique_ptr on any rejection and handed to the
        // record only at release.
        auto copy = std::make_unique<CBlockVMTC>(ld->imageTC);
        if (!copy->isEnable()) return nullptr;
        f.idx = ld->index;
        f.id = ld->uniqueID;
        f.v0 = n1;
        f.image = copy.release();
        f.obj = obj;
        f.box = imageBox(ld);
        break;
    }
    case udcnComplexAddLayer:
    case udcnComplexDupLayer:
    case udcnComplexPasteLayer:
    case udcnComplexDelLayer: {
        int32_t at = -1;
        CLayerData* ld = nullptr;
        // The layer must exist by id n1; n0 is the index undo and redo insert at, n2 the current
        // index restored on undo.
        if (!lm->findLayer(n1.val(), at, ld)) return nullptr;
        f.idx = n0.val();
        f.id = n1.val();
        f.v0 = n0;
        f.v1 = n2;
        if (cn != udcnComplexDelLayer) f.v2 = n3;
        f.obj = ld;
        f.box = imageBox(ld);
        break;
    }
    case udcnComplexMoveLayer:
        if (lm->findLayer(n2.val()) < 0) return nullptr;
        f.idx = n1.val();
        f.id = n2.val();
        f.v0 = n0;
        f.v1 = n1;
        f.box = imageBox(lm->getLayer(lm->findLayer(n2.val())));
        break;
    case udcnComplexBindLayer: {
        CLayerData* upper = nullptr;
        int32_t ui = -1;
        CLayerData* lower = lm->getLayer(n1.val());
        if (!lm->findLayer(n2.val(), ui, upper) || !lower || lower == upper) return nullptr;
        f.idx = n1.val();
        f.id = n2.val();
        // v0 packs the upper layer's index (lo) and the lower's (hi); v2 keeps the upper layer
        // object itself.
        f.v0 = UDATA::halves(n0.val(), n1.val());
        f.v1 = UDATA(lower->uniqueID);
        f.v2 = UDATA::fromObj(upper);
        f.v3 = n3;
        f.obj = lower;
        f.box = imageBox(lower);
        break;
    }
    case udcnComplexBindAllLayers: {
        auto* saved = dynamic_cast<CLayerMngr*>(obj);
        if (!saved || saved->getLayerCount() < 1 || saved == lm) return nullptr;
        f.idx = 0;
        f.id = n1.val();
        f.v0 = n0;
        // 0 marks the merged state that the undo step expects.
        f.v1 = UDATA(0);
        f.v2 = n2;  // the active layer's id before the merge, when n3 is 1
        f.v3 = n3;
        f.obj = saved;
        f.box = imageBox(lm->getLayer(lm->findLayer(n1.val())));
        break;
    }
    case udcnComplexMoveLayerPos:
    case udcnComplexReplaceLayer: {
        CLayerData* kept = layerOf(obj);
        const int32_t at = lm->findLayer(n1.val());
        // The incoming layer must differ from the live one at n1's position, and n2 must be
        // nonzero.
        if (!kept || at < 0 || n2.all == 0 || lm->getLayer(at) == kept) return nullptr;
        f.idx = n0.val();
        f.id = n1.val();
        f.v0 = n0;
        f.v1 = n2;
        f.obj = kept;
        f.box = imageBox(lm->getLayer(at));
        break;
    }
    case udcnComplexMoveLayerSelectPos: {
        CLayerData* kept = layerOf(obj);
        // n0 packs the layer's index (lo) and id (hi).
        const int32_t at = lm->findLayer(n0.hi());
        if (!kept || at < 0 || lm->getLayer(at) == kept) return nullptr;
        f.idx = n0.lo();
        f.id = n0.hi();
        f.v0 = n0;
        f.v1 = n1;
        f.v2 = n2;
        f.v3 = n3;
        f.obj = kept;
        f.box = imageBox(lm->getLayer(at));
        break;
    }
    case udcnComplexSplitWithMask: {
        CLayerData* split = layerOf(obj);
        int32_t si = -1;
        CLayerData* src = nullptr;
        if (!split || !n3.ptr() || !lm->findLayer(n1.val(), si, src) || !src->imageTC) return nullptr;
        // The split layer must already be in the stack; its current index goes into v0 for redo.
        if (lm->findLayer(split->uniqueID) < 0 || split == src) return nullptr;
        f.idx = n0.val();
        f.id = n1.val();
        f.v0 = UDATA(lm->findLayer(split->uniqueID));
        f.v1 = n2;
        f.obj = split;
        f.ptr = n3.ptr();
        f.box = imageBox(src);
        break;
    }
    case udcnComplexLayerGroup:
        if (lm->findLayer(n1.val()) < 0 || !n2.ptr() || !n3.ptr()) return nullptr;
        f.idx = n0.val();
        f.id = n1.val();
        // The layer count now bounds the tables later.
        f.v0 = UDATA(lm->getLayerCount());
        f.v1 = n2;
        f.v2 = n3;
        f.box = imageBox(lm->getLayer(lm->findLayer(n1.val())));
        break;
    case udcnComplexDelLayerGroup: {
        int32_t at = -1;
        CLayerData* folder = nullptr;
        // n1 packs the folder id (lo) and a value for v0 (hi); n2's hi half is the member count.
        if (!lm->findLayer(n1.lo(), at, folder)) return nullptr;
        f.idx = n0.val();
        f.id = n1.lo();
        f.v0 = UDATA(n1.hi());
        f.v1 = UDATA(n2.lo());
        f.v2 = UDATA(n2.hi());
        f.ptr = n3.ptr();
        f.obj = folder;
        f.box = imageBox(folder);
        break;
    }
    case udcnComplexDelGroupLayers: {
        auto* list = dynamic_cast<CLayerList*>(obj);
        if (!list || list->getCount() != n1.val()) return nullptr;
        // n3 packs the reported index (lo) and id (hi).
        f.idx = n3.lo();
        f.id = n3.hi();
        f.v0 = n0;
        f.v1 = n1;
        f.v2 = n2;
        f.obj = list;
        f.box = imageBox(lm->getLayer(f.idx));
        break;
    }
    case udcnComplexMoveLayerGroup:
        if (lm->findLayer(n2.lo()) < 0) return nullptr;
        // n0 packs the start index (lo) and destination (hi); n2 packs the id (lo) and block size
        // (hi); n3 is the end index.
        f.idx = n0.lo();
        f.id = n2.lo();
        f.v0 = UDATA(n0.hi());
        f.v1 = n1;
        f.v2 = UDATA(n2.hi());
        f.v3 = n3;
        f.box = imageBox(lm->getLayer(lm->findLayer(n2.lo())));
        break;
    case udcnComplexMoveLayerGroupPos:
    case udcnComplexMoveLayerGroupSelPos: {
        auto* list = dynamic_cast<CLayerList*>(obj);
        // n2 points to an offset whose x and y are copied into v1 and v2 as values.
        const auto* ofs = static_cast<const TPoint*>(n2.ptr());
        if (!list || !ofs || list->getCount() != n1.val() || !lm->chkIndex(n0.val())) return nullptr;
        f.idx = n0.val();
        f.id = idOf(lm, f.idx);
        f.v0 = n1;
        f.v1 = UDATA(ofs->x);
        f.v2 = UDATA(ofs->y);
        f.v3 = n3;
        f.obj = list;
        f.box = imageBox(lm->getLayer(f.idx));
        break;
    }
    case udcnComplexVisOnlyLayer:
    case udcnComplexVisAllLayer:
    case udcnComplexVisFlipLayer:
    case udcnComplexVisLayerGroup: {
        if (!lm->chkIndex(n0.val())) return nullptr;
        std::vector<uint8_t> vis;
        lm->makeVisBackup(vis, true);
        // The backup is copied into a separate block that the record holds; a failed copy rejects
        // the record.
        void* bytes = undoBlock::duplicate(vis.data(), vis.size());
        if (!bytes) return nullptr;
        f.idx = n0.val();
        f.id = idOf(lm, f.idx);
        f.v0 = n0;
        f.v1 = UDATA(lm->getLayerCount());
        f.v2 = n1;
        f.v3 = n2;
        f.ptr = bytes;
        f.box = imageBox(lm->getLayer(f.idx));
        break;
    }
    case udcnComplexRot90All: {
        auto* pp = dynamic_cast<IUndoPaper*>(obj);
        // Only this manager's own paper is accepted; v1 is normalised to 0 or 1.
        if (!pp || pp != um.ownerPaper) return nullptr;
        f.idx = n0.val();
        f.id = idOf(lm, f.idx);
        f.v0 = n0;
        f.v1 = UDATA(n1.val() ? 1 : 0);
        f.v2 = UDATA::fromObj(pp);
        f.box = imageBox(lm->getLayer(f.idx));
        break;
    }
    case udcnComplexResize:
    case udcnComplexReso:
    case udcnComplexCrop: {
        auto* saved = dynamic_cast<CLayerMngr*>(obj);
        if (!saved || saved == lm || !um.ownerPaper) return nullptr;
        f.idx = n0.val();
        f.id = idOf(lm, f.idx);
        f.obj = saved;
        f.box = sizeBox(saved->wholeSize);
        if (cn == udcnComplexCrop) {
            // n1 points to the crop box, whose fields are copied as values.
            const auto* crop = static_cast<const sBox*>(n1.ptr());
            if (!crop) return nullptr;
            f.v0 = UDATA(crop->x);
            f.v1 = UDATA(crop->y);
            f.v2 = UDATA(crop->w);
            f.v3 = UDATA(crop->h);
        } else {
            // For resize n3 is the placement code used by placeOffset; for resolution it is the
            // mask manager to trade.
            f.v0 = cn == udcnComplexResize ? n3 : UDATA::fromObj(n3.obj());
            f.v1 = n1;
            f.v2 = n2;
            f.v3 = UDATA::fromObj(um.ownerPaper);
        }
        break;
    }
    default:
        return nullptr;
    }
    return build(uddtComplex, cn, f);
}

// All kinds need the layer at n0 and a mask list; the arguments shift by one field (n1 to v0, n2
// to v1, n3 to v2), then each case adjusts.
CUndoData* makeMask(CUndoMngrEx& um, CUndoObject* obj, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3)
{
    CLayerMngr* lm = um.ownerObj;
    IUndoMaskList* ml = um.ownerPaper ? um.ownerPaper->undoMaskList() : nullptr;
    CLayerData* ld = lm ? lm->getLayer(n0.val()) : nullptr;
    if (!ld || !ml) return nullptr;
    SFields f;
    f.idx = ld->index;
    f.id = ld->uniqueID;
    f.box = imageBox(ld);
    f.v0 = n1;
    f.v1 = n2;
    f.v2 = n3;
    switch (cn) {
    case udcnMaskInsert:
    case udcnMaskActivate:
    case udcnMaskMove:
    case udcnMaskName:
        break;
    case udcnMaskInsert2:
        if (!obj || ml->getMaskObj(n1.val()) != obj) return nullptr;
        f.obj = obj;
        break;
    case udcnMaskRemove:
    case udcnMaskReplace:
        if (!obj) return nullptr;
        f.obj = obj;
        // A replaced mask's record may hold the selection switches (from
        // maskFlagsOf), nothing else.
        if (cn == udcnMaskReplace && !(n3.val() & kMaskFlagsHeld)) f.v2 = UDATA();
        break;
    case udcnMaskInvert:
        f.v2 = UDATA();
        break;
    case udcnMaskMovePos:
        if (!ml->getMaskObj(n1.val())) return nullptr;
        // v1 becomes the id of the mask at n1, and (n2, n3) become the offset in v2 and v3.
        f.v1 = UDATA(maskIdAt(ml, n1.val()));
        f.v2 = n2;
        f.v3 = n3;
        break;
    case udcnMaskState:
        // v0 and v1 hold the two switch pairs that the step trades.
        f.v0 = n2;
        f.v1 = n3;
        f.v2 = n1;
        break;
    case udcnMaskBind:
        if (!obj || !ml->getMaskObj(n1.val())) return nullptr;
        f.obj = obj;
        // v2 packs the id of the mask at n1 (lo) and the incoming mask's id (hi).
        f.v2 = UDATA::halves(maskIdAt(ml, n1.val()), ml->maskIdOf(obj));
        f.v3 = n3;
        break;
    default:
        return nullptr;
    }
    return build(uddtMask, cn, f);
}

bool stepComplex(CUndoMngrEx& um, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    CLayerMngr* lm = um.ownerObj;
    if (!ud || !lm) return false;
    switch (ud->cmdName) {
    case udcnComplexLayerBindClippingGroup:
    case udcnComplexBindLayerGroup:
        return stepBindGroup(lm, ud, redo, idx, box);
    case udcnComplexLayerReleaseClippingGroup: {
        const int32_t index = ud->layerIdx, n = ud->dataVal1.val();
        // n clipped layers lie above index, and index + n must not pass the top.
        if (!lm->chkIndex(index) || n < 0 || index + int64_t(n) > lm->getMaxIndex()) return false;
        // Example: index 3, n 2, val0 1: undo sets layers 3, 4 and 5 clipped; redo clears all
        // three.
        lm->getLayer(index)->underLyrClip = !redo && ud->dataVal0.val() != 0;
        for (int32_t i = 1; i <= n; ++i) lm->getLayer(index + i)->underLyrClip = !redo;
        idx = index;
        box = imageBox(lm->getLayer(index));
        ud->bNowRedo = !ud->bNowRedo;
        return true;
    }
    case udcnComplexLayerAndMaskFreeTransform: {
        IUndoMaskList* ml = um.ownerPaper ? um.ownerPaper->undoMaskList() : nullptr;
        int32_t at = -1;
        CLayerData* ld = nullptr;
        const int32_t midx = ud->dataVal0.val();
        if (!ml || !ud->image || !ud->dataObj || !lm->findLayer(ud->layerID, at, ld) || !ml->getMaskObj(midx))
            return false;
        // The layer image and the mask are traded with the record's copies, so the next step
        // reverses them; the marching ants are remade after the mask changes.
        ud->image = ld->replaceImage(ud->image);
        ud->dataObj = ml->exchangeMask(midx, ud->dataObj);
        ld->updatePreview();
        ml->updatePreview(midx);
        um.ownerPaper->remakeAnts();
        idx = at;
        box = imageBox(ld);
        ud->bNowRedo = !ud->bNowRedo;
        return true;
    }
    case udcnComplexAddLayer:
    case udcnComplexPasteLayer:
        // These named the layer from the caption counter. The event stream
        // takes the add back with the undo, so the counter goes back too:
        // the next new layer gets the caption a replay gives it.
        if (!stepAddLayer(lm, ud, redo, idx, box)) return false;
        lm->totalNum += redo ? 1 : -1;
        return true;
    case udcnComplexDupLayer:
        return stepAddLayer(lm, ud, redo, idx, box);
    case udcnComplexDelLayer:
        return stepDelLayer(lm, ud, redo, idx, box);
    case udcnComplexMoveLayer:
        return stepMoveLayer(lm, ud, idx, box);
    case udcnComplexBindLayer:
        return stepBindLayer(lm, ud, redo, idx, box);
    case udcnComplexBindAllLayers:
        return stepBindAll(lm, ud, redo, idx, box);
    case udcnComplexMoveLayerPos:
    case udcnComplexReplaceLayer:
        return stepReplaceLayer(lm, ud, idx, box);
    case udcnComplexMoveLayerSelectPos:
        return stepMoveLayerSelectPos(um, lm, ud, redo, idx, box);
    case udcnComplexSplitWithMask:
        return stepSplit(lm, ud, redo, idx, box);
    case udcnComplexLayerGroup:
        return stepLayerGroup(lm, ud, redo, idx, box);
    case udcnComplexDelLayerGroup:
        return stepDelLayerGroup(lm, ud, redo, idx, box);
    case udcnComplexDelGroupLayers:
        return stepDelGroupLayers(lm, ud, redo, idx, box);
    case udcnComplexMoveLayerGroup:
        return stepMoveLayerGroup(lm, ud, redo, idx, box);
    case udcnComplexMoveLayerGroupPos:
    case udcnComplexMoveLayerGroupSelPos:
        return stepMoveGroupPos(um, lm, ud, redo, idx, box);
    case udcnComplexVisOnlyLayer:
    case udcnComplexVisAllLayer:
    case udcnComplexVisFlipLayer:
    case udcnComplexVisLayerGroup:
        return stepVis(lm, ud, idx, box);
    case udcnComplexRot90All:
        return stepRot90(um, ud, idx, box);
    case udcnComplexResize:
    case udcnComplexReso:
    case udcnComplexCrop:
        return stepCanvas(um, ud, redo, idx, box);
    default:
        return false;
    }
}

bool stepMask(CUndoMngrEx& um, CUndoData* ud, bool redo, int32_t& idx, sBox& box)
{
    IUndoPaper* pp = um.ownerPaper;
    IUndoMaskList* ml = pp ? pp->undoMaskList() : nullptr;
    if (!ud || !ml || !runMaskStep(pp, ml, ud, redo)) return false;
    // The flag flips only after the mask step succeeds.
    ud->bNowRedo = !ud->bNowRedo;
    // idx stays as the layer stack found it; the box is that layer's image
    // (the record's own layer when idx names none).
    if (CLayerMngr* lm = um.ownerObj) {
        // The box falls back to the record's layer when idx names no layer, and stays unchanged
        // without a layer manager.
        const CLayerData* ld = lm->getLayer(idx);
        box = imageBox(ld ? ld : lm->getLayer(lm->findLayer(ud->layerID)));
    }
    return true;
}

}  // namespace stackUndo
