#include "document/undo_mngr.h"

#include <memory>

#include "raster/block_vmtc.h"

std::unique_ptr<CUndoData> CUndoMngr::saveBox(int32_t idx, int32_t id, CBlockVMTC* tc, sBox& box, udCmdName cn)
{
    if (!tc || !tc->isEnable()) return nullptr;
    auto ud = std::make_unique<CUndoData>(id, box, cn);
    if (!ud->hasImage() || !ud->image->isEnable()) return nullptr;
    ud->setIndex(idx);
    if (!ud->copy(tc, box)) return nullptr;
    return ud;
}

CUndoMngr::CUndoMngr(int32_t undo, int32_t redo)
    : undoMaxCnt(undo), redoMaxCnt(redo), undoList(undo, false), redoList(redo, false)
{
}

CUndoMngr::~CUndoMngr() = default;

int32_t CUndoMngr::cleanUndoLimit()
{
    int32_t n = 0;
    while (undoList.getCount() > undoMaxCnt && undoList.deleteBottom()) ++n;
    return n;
}

void CUndoMngr::copy(const CUndoMngr& src)
{
    if (&src == this) return;
    undoMaxCnt = src.undoMaxCnt;
    redoMaxCnt = src.redoMaxCnt;
    undoList.copy(src.undoList);
    redoList.copy(src.redoList);
}

void CUndoMngr::addUndoTop(CUndoData* undo) { undoList.addTop(undo); }

void CUndoMngr::addRedoTop(CUndoData* undo) { redoList.addTop(undo); }

bool CUndoMngr::pushUndo(int32_t idx, int32_t id, CBlockVMTC* tc, sBox& box)
{
    return pushUndo(idx, id, tc, box, udcnNothing);
}

bool CUndoMngr::pushUndo(int32_t idx, int32_t id, CBlockVMTC* tc, sBox& box, udCmdName cn)
{
    if (!isUndoEnable()) return false;
    sBox widened = box;
    std::unique_ptr<CUndoData> ud = saveBox(idx, id, tc, widened, cn);
    if (!ud) return false;
    box = widened;
    addUndoTop(ud.release());
    cleanUndoLimit();
    cleanRedoAll();
    return true;
}

bool CUndoMngr::step(CUndoList& from, bool toRedo, CBlockVMTC* tc, sBox& box)
{
    CUndoData* top = from.getAt(0);
    if (!top || !top->hasImage()) return false;
    sBox b = top->getBox();
    // The inverse is made before anything is written, so that a step that
    // cannot save the content it replaces leaves everything as it was.
    std::unique_ptr<CUndoData> inverse = saveBox(top->layerIdx, top->layerID, tc, b, top->cmdName);
    if (!inverse) return false;
    // Every buffer and row the copy writes is taken before it starts, so the
    // copy cannot stop halfway (a rollback would need the very blocks the
    // copy released).
    CBlockReserve reserve(tc);
    if (!top->reserveCopyTo(tc, reserve)) return false;
    reserve.keep();
    if (!top->copyTo(tc)) {
        inverse->copyTo(tc);
        return false;
    }
    std::unique_ptr<CUndoData> taken(from.takeAt(0));
    box = taken->getBox();
    taken.reset();
    if (toRedo)
        addRedoTop(inverse.release());
    else
        addUndoTop(inverse.release());
    return true;
}

bool CUndoMngr::popUndo(CBlockVMTC* tc, sBox& box) { return step(undoList, true, tc, box); }

bool CUndoMngr::popRedo(CBlockVMTC* tc, sBox& box) { return step(redoList, false, tc, box); }
