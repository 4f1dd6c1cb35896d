/*
 * Extends the base manager to the whole document: image, alpha, self-inverse pixel command, layer
 * attribute, stack and mask records, chosen by undoCmd::getDataType of the command. Both lists are
 * extendable, so their size is held by counting heavy records (an image or a heavy update type)
 * rather than all records. Each push ends in commitPush, which adds the record, may trim and
 * clears redo. Each step runs through step, which dispatches on the top record's data type and
 * moves the record or its inverse to the other list; stackUndo builds and steps stack and mask
 * records.
 */
#include "document/undo_mngr_ex.h"

#include <algorithm>
#include <memory>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/stack_undo.h"
#include "document/undo_cmd_table.h"
#include "raster/block_vmtc.h"
#include "raster/ex_utils.h"

namespace {

// The box of the whole layer image at the origin, or an empty box when the layer or its image is
// missing; it serves as the redraw box of whole-layer changes.
sBox imageBoxOf(const CLayerData* ld)
{
    if (!ld || !ld->imageTC) return sBox{{{0, 0, 0, 0}}};
    return sBox{{{0, 0, ld->imageTC->imageSize.x, ld->imageTC->imageSize.y}}};
}

}  // namespace

CUndoMngrEx::CUndoMngrEx(IUndoPaper* pp, CLayerMngr* obj, int32_t undo, int32_t redo, int32_t ext)
    : CUndoMngr(undo, redo), ownerPaper(pp), ownerObj(obj), autoExtCnt(ext)
{
    // The base constructor made fixed lists; these calls make them extendable, so addTop no longer
    // drops by count and limitedAdd trims by heavy records instead.
    undoList.changeLimit(undo, true);
    redoList.changeLimit(redo, true);
}

CUndoMngrEx::~CUndoMngrEx() = default;

// ---- limits ----

bool CUndoMngrEx::isHeavy(const CUndoData* ud)
{
    // Only records holding an image, or whose update type carries udutHeavy, count toward a limit;
    // light value and command records do not.
    return ud && (ud->hasImage() || (ud->getUpdateType() & udutHeavy));
}

int32_t CUndoMngrEx::countHeavy(const CUndoList& list)
{
    int32_t n = 0;
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (isHeavy(list.getAt(i))) ++n;
    return n;
}

// Heavy records are counted again after each deletion, so a light bottom record is dropped without
// lowering the count.
void CUndoMngrEx::trimHeavy(CUndoList& list, int32_t limit)
{
    while (list.getCount() > 0 && countHeavy(list) > limit) list.deleteBottom();
}

bool CUndoMngrEx::changeLimit(int32_t undo, int32_t redo)
{
    // An undo limit below 1 disables both lists. Redo is clamped into 0..undo, so undo 5 with redo
    // 9 gives redo 5.
    if (undo < 1) undo = redo = 0;
    redo = std::max(0, std::min(undo, redo));
    const bool undoChanged = undo != undoMaxCnt, redoChanged = redo != redoMaxCnt;
    undoMaxCnt = undo;
    redoMaxCnt = redo;
    undoList.changeLimit(undo, true);
    redoList.changeLimit(redo, true);
    // Only a list whose limit changed is trimmed, and only by its heavy records.
    if (undoChanged) trimHeavy(undoList, undo);
    if (redoChanged) trimHeavy(redoList, redo);
    return undoChanged || redoChanged;
}

CLayerMngr* CUndoMngrEx::__replaceOwner(CLayerMngr* obj)
{
    CLayerMngr* old = ownerObj;
    ownerObj = obj;
    return old;
}

void CUndoMngrEx::limitedAdd(CUndoList& list, int32_t limit, CUndoData* ud)
{
    if (!ud) return;
    // A fixed list keeps its count limit inside addTop.
    if (!list.bCanExtend) {
        list.addTop(ud);
        return;
    }
    while (list.getCount() > 0 && countHeavy(list) >= limit) list.deleteBottom();
    list.addTop(ud);
}

void CUndoMngrEx::addUndoTop(CUndoData* undo) { limitedAdd(undoList, undoMaxCnt, undo); }

void CUndoMngrEx::addRedoTop(CUndoData* undo) { limitedAdd(redoList, redoMaxCnt, undo); }

int32_t CUndoMngrEx::cleanUndoLimit()
{
    // The total counts light records too: undoMaxCnt 20 with autoExtCnt 10 allows 30 records. A
    // negative autoExtCnt counts as 0, and the 64-bit sum cannot overflow.
    const int64_t most = int64_t(undoMaxCnt) + std::max(autoExtCnt, 0);
    int32_t n = 0;
    while (undoList.getCount() > most && undoList.deleteBottom()) ++n;
    return n;
}

void CUndoMngrEx::copy(const CUndoMngr& src)
{
    CUndoMngr::copy(src);
    // The owner layer manager is shared only when src is also a CUndoMngrEx; ownerPaper stays as
    // it was.
    if (const auto* ex = dynamic_cast<const CUndoMngrEx*>(&src)) ownerObj = ex->ownerObj;
}

void CUndoMngrEx::commitPush(CUndoData* ud, bool trim)
{
    addUndoTop(ud);
    // With trim false the total is left to the next trimmed push, but redo is always cleared.
    if (trim) cleanUndoLimit();
    cleanRedoAll();
}

// ---- tops ----

bool CUndoMngrEx::getTopUndo(CUndoData*& undo) const
{
    undo = undoList.getAt(0);
    return undo != nullptr;
}

bool CUndoMngrEx::getTopRedo(CUndoData*& redo) const
{
    redo = redoList.getAt(0);
    return redo != nullptr;
}

int32_t CUndoMngrEx::getTopUndoLayerID() const
{
    const CUndoData* ud = undoList.getAt(0);
    return ud ? ud->layerID : -1;
}

int32_t CUndoMngrEx::getTopRedoLayerID() const
{
    const CUndoData* ud = redoList.getAt(0);
    return ud ? ud->layerID : -1;
}

// ---- pushes ----

bool CUndoMngrEx::pushUndo(CLayerData* obj, sBox& box, udCmdName cn, bool visOnly)
{
    if (!isUndoEnable() || !obj || !obj->imageTC) return false;
    // A box that misses the image (or is empty) has nothing to take back: a
    // record of it could never step, and dropping it then would leave the
    // recorder a unit ahead of the history.
    sBox inside = box;
    // inside is only tested; the record itself is made from box.
    if (box.w <= 0 || box.h <= 0 || !exUtils::clipBoxByBox(inside, imageBoxOf(obj))) return false;
    switch (undoCmd::getDataType(cn)) {
    case uddtImage:
        // The base push trims to undoMaxCnt; the document keeps its light records.
        {
            sBox widened = box;
            // Widening works on a copy that is written back into box only once the record exists,
            // so a failed push leaves the caller's box as given.
            std::unique_ptr<CUndoData> ud = saveBox(obj->index, obj->uniqueID, obj->imageTC, widened, cn);
            if (!ud) return false;
            box = widened;
            commitPush(ud.release(), true);
            return true;
        }
    case uddtAlpha: {
        auto ud = std::make_unique<CUndoData>(obj->uniqueID);
        // The alpha record keeps the clipped box, and box is not written back.
        if (!ud->setAlpha(obj->uniqueID, obj->imageTC, box, cn)) return false;
        ud->setIndex(obj->index);
        commitPush(ud.release(), true);
        return true;
    }
    case uddtCmd: {
        auto ud = std::make_unique<CUndoData>(obj->uniqueID);
        ud->setCmd(obj->uniqueID, box, cn);
        ud->setIndex(obj->index);
        // dataVal0 is 1 when the command touched only visible layers; stepCmd reads it for the
        // whole-stack commands.
        ud->dataVal0 = UDATA(visOnly ? 1 : 0);
        commitPush(ud.release(), true);
        return true;
    }
    default:
        return false;
    }
}

bool CUndoMngrEx::pushUndo(CUndoObject* obj, UDATA val1, UDATA val2, udCmdName cn)
{
    return pushValue(obj, val1, val2, UDATA(), cn);
}

bool CUndoMngrEx::pushValue(CUndoObject* obj, UDATA val1, UDATA val2, UDATA val3, udCmdName cn)
{
    (void)val3;
    // val3 is not stored; only value commands are taken.
    if (!isUndoEnable() || !obj || undoCmd::getDataType(cn) != uddtValue) return false;
    auto ud = std::make_unique<CUndoData>(-1);
    if (cn == udcnValuePaperColor) {
        auto* pp = dynamic_cast<IUndoPaper*>(obj);
        if (!pp) return false;
        // The layer stack drops a record whose layer it cannot find; the
        // colour record names the active layer so that it stays reachable.
        const int32_t id = ownerObj ? ownerObj->index2id(ownerObj->curIndex) : -1;
        ud->setValue(id, cn, UDATA(int32_t(pp->getPaperColor())), val1, val2, UDATA());
        ud->setIndex(ownerObj ? ownerObj->curIndex : -1);
        // The paper itself is kept as dataObj and found again with dynamic_cast in stepValue.
        ud->dataObj = pp;
        commitPush(ud.release(), true);
        return true;
    }
    auto* ld = dynamic_cast<CLayerData*>(obj);
    if (!ld) return false;
    // v0 is the present value, which an undo puts back; v1 and v2 come from the caller, and v3 is
    // used only by the selection move.
    UDATA v0, v1 = val1, v2 = val2, v3;
    switch (cn) {
    case udcnValueLayerTrans:
    case udcnValueLayerGroupTrans:
        v0 = UDATA(int32_t(ld->trans));
        break;
    case udcnValueLayerDither:
        // The enable flag sits in bit 0 and the dither value from bit 8: enabled with dither 3
        // gives 1 | 3 << 8 = 0x301.
        v0 = UDATA(int32_t((ld->ditherEnable ? 1 : 0) | (uint32_t(ld->dither) << 8)));
        break;
    case udcnValueLayerMode:
        v0 = UDATA(int32_t(ld->mode));
        break;
    case udcnValueLayerVisible:
        v0 = UDATA(ld->visible ? 1 : 0);
        break;
    case udcnValueLayerPos:
        v0 = UDATA(ld->index);
        break;
    case udcnValueLayerSelectPos: {
        IUndoMaskList* ml = ownerPaper ? ownerPaper->undoMaskList() : nullptr;
        const int32_t midx = ml ? ml->getCurIndex() : -1;
        const int32_t mid = ml ? ml->maskIdOf(ml->getMaskObj(midx)) : -1;
        // The selection move keeps the layer's index and id in dataVal0 and the current mask's
        // index and id in dataVal3; stepValue refuses the step unless both ids still match.
        v0 = UDATA::halves(ld->index, ld->uniqueID);
        v3 = UDATA::halves(midx, mid);
        break;
    }
    case udcnValueLayerName:
        // The old and the new name: memory blocks the record owns from here.
        v0 = val1;
        v1 = val2;
        v2 = UDATA();
        break;
    case udcnValueLayerMaskProtected:
        v0 = UDATA(ld->maskProtected ? 1 : 0);
        break;
    case udcnValueLayerClipping:
        v0 = UDATA(ld->underLyrClip ? 1 : 0);
        break;
    default:
        return false;
    }
    ud->setValue(ld->uniqueID, cn, v0, v1, v2, v3);
    ud->setIndex(ld->index);
    ud->setBox(imageBoxOf(ld));
    commitPush(ud.release(), true);
    return true;
}

bool CUndoMngrEx::pushUndo(CUndoObject* obj, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3)
{
    if (!isUndoEnable()) return false;
    switch (undoCmd::getDataType(cn)) {
    case uddtValue:
        return pushUndo(obj, n0, n1, cn);
    case uddtComplex: {
        CUndoData* ud = stackUndo::makeComplex(*this, obj, cn, n0, n1, n2, n3);
        if (!ud) return false;
        commitPush(ud, true);
        return true;
    }
    case uddtMask: {
        CUndoData* ud = stackUndo::makeMask(*this, obj, cn, n0, n1, n2, n3);
        if (!ud) return false;
        // The total is trimmed again by the next push of another kind.
        commitPush(ud, false);
        return true;
    }
    default:
        return false;
    }
}

bool CUndoMngrEx::pushUndoOrClearAll(CUndoObject* obj, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3)
{
    if (!isUndoEnable()) return false;
    if (pushUndo(obj, cn, n0, n1, n2, n3)) return true;
    // When the record cannot be made, both lists are emptied and false tells that nothing was
    // pushed.
    cleanAll();
    return false;
}

bool CUndoMngrEx::pushUndo(CBlockVMTC* img, udCmdName cn, int32_t n0, int32_t n1)
{
    if (!isUndoEnable() || !img || !img->isEnable() || undoCmd::getDataType(cn) != uddtImage) return false;
    // The record takes img itself, not a copy, and frees it with itself. n0 is the layer index and
    // n1 its id.
    auto ud = std::make_unique<CUndoData>(n1);
    ud->setImage(n0, n1, img, sBox{{{0, 0, img->imageSize.x, img->imageSize.y}}}, cn);
    commitPush(ud.release(), true);
    return true;
}

// ---- steps ----

bool CUndoMngrEx::popUndo() { return undoList.deleteAt(0); }

bool CUndoMngrEx::popRedo() { return redoList.deleteAt(0); }

bool CUndoMngrEx::popUndo(int32_t& idx, CLayerData* obj, sBox& box) { return step(false, idx, obj, box); }

bool CUndoMngrEx::popRedo(int32_t& idx, CLayerData* obj, sBox& box) { return step(true, idx, obj, box); }

// A record whose layer or image is missing is dropped, since it can never apply; a step short of
// memory keeps its record.
bool CUndoMngrEx::step(bool redo, int32_t& idx, CLayerData* obj, sBox& box)
{
    CUndoList& from = redo ? redoList : undoList;
    CUndoData* top = from.getAt(0);
    if (!top) return false;
    switch (top->dataType) {
    case uddtImage: {
        if (!obj || !obj->imageTC || !top->hasImage()) {
            from.deleteAt(0);
            return false;
        }
        // The base step hands the inverse to the overridden addRedoTop or addUndoTop, so heavy
        // trimming applies to it.
        const bool ok = redo ? CUndoMngr::popRedo(obj->imageTC, box) : CUndoMngr::popUndo(obj->imageTC, box);
        if (ok) {
            idx = obj->index;
            obj->updatePreview();
        }
        return ok;
    }
    case uddtAlpha:
        if (!stepAlpha(redo, obj, box)) return false;
        idx = obj->index;
        return true;
    case uddtCmd:
        if (!stepCmd(redo, obj, box)) return false;
        if (obj) idx = obj->index;
        return true;
    case uddtValue: {
        // Value records are their own inverse: stepValue exchanges the old and new values inside
        // the record, which then moves to the other list.
        std::unique_ptr<CUndoData> ud(from.takeAt(0));
        if (!stepValue(ud.get(), idx, obj, box)) return false;
        // The flag gives the selection move the sign of its offset for the next step.
        ud->bNowRedo = !ud->bNowRedo;
        if (redo)
            addUndoTop(ud.release());
        else
            addRedoTop(ud.release());
        return true;
    }
    case uddtComplex:
    case uddtMask: {
        // The record is out of its list while stepping; a failed step frees it through the
        // unique_ptr.
        std::unique_ptr<CUndoData> ud(from.takeAt(0));
        const bool ok = top->dataType == uddtComplex ? stackUndo::stepComplex(*this, ud.get(), redo, idx, box)
                                                     : stackUndo::stepMask(*this, ud.get(), redo, idx, box);
        if (!ok) return false;
        if (redo)
            addUndoTop(ud.release());
        else
            addRedoTop(ud.release());
        return true;
    }
    default:
        from.deleteAt(0);
        return false;
    }
}

bool CUndoMngrEx::stepAlpha(bool redo, CLayerData* obj, sBox& box)
{
    CUndoList& from = redo ? redoList : undoList;
    CUndoData* top = from.getAt(0);
    if (!obj || !obj->imageTC) {
        from.deleteAt(0);
        return false;
    }
    // The inverse first, so that a step short of memory changes nothing.
    auto inverse = std::make_unique<CUndoData>(top->layerID);
    // The inverse saves the present alpha bytes of the same box, so the opposite step puts back
    // what this one overwrites.
    if (!inverse->setAlpha(top->layerID, obj->imageTC, top->getBox(), top->cmdName)) return false;
    inverse->setIndex(top->layerIdx);
    // The alpha copy happens whole or not at all; the record leaves its list
    // only once it has.
    if (!top->doAlpha(obj->imageTC)) return false;
    std::unique_ptr<CUndoData> ud(from.takeAt(0));
    box = ud->getBox();
    obj->updatePreview();
    if (redo)
        addUndoTop(inverse.release());
    else
        addRedoTop(inverse.release());
    return true;
}

bool CUndoMngrEx::doLayerCmd(CLayerData* ld, udCmdName cn, const sBox& box)
{
    if (!ld || !ld->imageTC) return false;
    if (!CUndoData::applyCmd(cn, ld->imageTC, box)) return false;
    const sSize is = ld->imageTC->imageSize;
    const bool lr = cn == udcnCmdFlipLR || cn == udcnCmdVisFlipLR || cn == udcnCmdRot180 || cn == udcnCmdVisRot180;
    const bool tb = cn == udcnCmdFlipTB || cn == udcnCmdVisFlipTB || cn == udcnCmdRot180 || cn == udcnCmdVisRot180;
    // Mirrors the view rectangle inside the image: width 100, viewPos.x 10 and viewSize.x 30 give
    // 100 - 40 = 60. The 64-bit sum cannot overflow.
    if (lr) ld->viewPos.x = int32_t(int64_t(is.x) - (int64_t(ld->viewPos.x) + ld->viewSize.x));
    if (tb) ld->viewPos.y = int32_t(int64_t(is.y) - (int64_t(ld->viewPos.y) + ld->viewSize.y));
    ld->updatePreview();
    return true;
}

bool CUndoMngrEx::stepCmd(bool redo, CLayerData* obj, sBox& box)
{
    CUndoList& from = redo ? redoList : undoList;
    CUndoData* top = from.getAt(0);
    const udCmdName cn = top->cmdName;
    // Relies on the command order: single-layer commands lie from udcnCmdFlipLR to
    // udcnCmdNotAlpha, whole-stack ones from udcnCmdVisFlipLR to udcnCmdVisRot180.
    if (cn >= udcnCmdFlipLR && cn <= udcnCmdNotAlpha) {
        if (!obj || !doLayerCmd(obj, cn, top->getBox())) {
            from.deleteAt(0);
            return false;
        }
    } else if (cn >= udcnCmdVisFlipLR && cn <= udcnCmdVisRot180) {
        if (!ownerObj) {
            from.deleteAt(0);
            return false;
        }
        // Visibility changes are undone in order, so the layers visible now
        // are those the command touched.
        const bool visOnly = top->dataVal0.val() == 1;
        for (int32_t i = 0; i < ownerObj->getLayerCount(); ++i) {
            CLayerData* ld = ownerObj->getLayer(i);
            // Each layer is transformed over its whole image, and a layer the command cannot apply
            // to is skipped without failing the step.
            if (!visOnly || ld->visible) doLayerCmd(ld, cn, imageBoxOf(ld));
        }
    } else {
        from.deleteAt(0);
        return false;
    }
    std::unique_ptr<CUndoData> ud(from.takeAt(0));
    box = ud->getBox();
    // The commands are their own inverse: the same record goes across.
    if (redo)
        addUndoTop(ud.release());
    else
        addRedoTop(ud.release());
    return true;
}

bool CUndoMngrEx::stepValue(CUndoData* ud, int32_t& idx, CLayerData* obj, sBox& box)
{
    if (ud->cmdName == udcnValuePaperColor) {
        auto* pp = dynamic_cast<IUndoPaper*>(ud->dataObj);
        if (!pp) return false;
        pp->changePaperColor(uint32_t(ud->dataVal0.val()));
        ud->swapValue01();
        box = imageBoxOf(obj);
        if (obj) idx = obj->index;
        return true;
    }
    CLayerData* ld = obj;
    if (!ld) return false;
    const int32_t v = ud->dataVal0.val();
    switch (ud->cmdName) {
    case udcnValueLayerTrans:
    case udcnValueLayerGroupTrans:
        ld->trans = uint8_t(v);
        break;
    case udcnValueLayerDither:
        ld->ditherEnable = ud->dataVal0.byte(0) != 0;
        ld->dither = ud->dataVal0.byte(1);
        break;
    case udcnValueLayerMode:
        // An invalid stored mode fails the step, and step's unique_ptr then frees the record.
        if (!isLayerModeValid(v)) return false;
        ld->mode = TLayerMode(v);
        break;
    case udcnValueLayerVisible:
        ld->visible = v != 0;
        break;
    case udcnValueLayerPos: {
        const TPoint was = ld->viewPos;
        // The target position is read from dataVal1 and dataVal2, and the position it replaces is
        // written back, so the same record serves the opposite step.
        ld->viewPos = TPoint{ud->dataVal1.val(), ud->dataVal2.val()};
        ud->dataVal1 = UDATA(was.x);
        ud->dataVal2 = UDATA(was.y);
        ld->updatePreview();
        break;
    }
    case udcnValueLayerSelectPos: {
        IUndoMaskList* ml = ownerPaper ? ownerPaper->undoMaskList() : nullptr;
        const int32_t midx = ud->dataVal3.lo();
        if (ud->dataVal0.hi() != ld->uniqueID || !ml || !ml->getMaskObj(midx) ||
            ml->maskIdOf(ml->getMaskObj(midx)) != ud->dataVal3.hi())
            return false;
        // s is 1 on undo and -1 on redo: an offset of (5, -2) moves layer and mask by (5, -2) on
        // undo and by (-5, 2) on redo.
        const int64_t s = ud->bNowRedo ? -1 : 1;
        const TPoint d{int32_t(s * ud->dataVal1.val()), int32_t(s * ud->dataVal2.val())};
        ld->viewPos = TPoint{ld->viewPos.x + d.x, ld->viewPos.y + d.y};
        ml->moveMaskViewPos(midx, d);
        ml->updatePreview(midx);
        ld->updatePreview();
        break;
    }
    case udcnValueLayerName:
        // The layer takes the text of the name block in dataVal0; the swap below brings the other
        // name forward.
        ld->title = undoBlock::text(ud->dataVal0.ptr());
        break;
    case udcnValueLayerMaskProtected:
        ld->maskProtected = v != 0;
        break;
    case udcnValueLayerClipping:
        ld->underLyrClip = v != 0;
        break;
    default:
        return false;
    }
    // Swapping dataVal0 and dataVal1 readies the record for the opposite step; the two position
    // commands keep their own exchange instead.
    if (ud->cmdName != udcnValueLayerPos && ud->cmdName != udcnValueLayerSelectPos) ud->swapValue01();
    box = imageBoxOf(ld);
    idx = ld->index;
    return true;
}

// ---- ILayerStackUndo ----

CUndoData* CUndoMngrEx::getTop(bool redo) { return (redo ? redoList : undoList).getAt(0); }

// These give the stackUndo code access to the tops of the lists.
void CUndoMngrEx::dropTop(bool redo) { (redo ? redoList : undoList).deleteAt(0); }

bool CUndoMngrEx::popTop(bool redo, CLayerData* ld, sRect& rect)
{
    // idx starts as the layer's own index, and the step may replace it.
    int32_t idx = ld ? ld->index : -1;
    return popTop(redo, ld, idx, rect);
}

bool CUndoMngrEx::popTop(bool redo, CLayerData* ld, int32_t& idx, sRect& rect)
{
    sBox box{{{0, 0, 0, 0}}};
    if (!step(redo, idx, ld, box)) return false;
    // rect is written only after a successful step and is left alone otherwise.
    rect = exUtils::boxToRect(box);
    return true;
}
