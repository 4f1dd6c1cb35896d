/*
 * Implements the IUndoPaper interface by forwarding to a TPaper. Mask moves shift mask view
 * positions, then refresh the mask previews and rebuild the marching ants. The two exchange
 * methods swap in a new layer stack or mask list and hand the old one back to the caller. They
 * also repoint whatever follows that object: the undo manager's owner and the paper size, or the
 * mask list wrapper.
 */
#include "document/paper_undo.h"

#include "document/paper.h"
#include "document/undo_mngr_ex.h"

TPaperUndo::TPaperUndo(TPaper& paper) : m_paper(paper) {}

uint32_t TPaperUndo::getPaperColor() const { return m_paper.m_canvascolor; }

void TPaperUndo::changePaperColor(uint32_t color) { m_paper.changePaperColor(color); }

IUndoMaskList* TPaperUndo::undoMaskList()
{
    // The list is repointed on each call, so it follows whichever mask manager the paper holds
    // now, including one swapped in by __replaceMaskMngr.
    if (!m_paper.maskMngr) return nullptr;
    m_masks.setList(m_paper.maskMngr.get());
    return &m_masks;
}

bool TPaperUndo::moveSelect(int32_t midx, TPoint ofs, bool updt)
{
    CMaskMngr* mm = m_paper.maskMngr.get();
    // A negative midx means the current mask; a missing or empty mask moves nothing and answers
    // false.
    CMaskData* md = mm ? mm->getMask(midx < 0 ? mm->curIndex : midx) : nullptr;
    if (!md || !md->hasMask()) return false;
    // As a layer moves: its view position goes against the offset.
    md->viewPos.x -= ofs.x;
    md->viewPos.y -= ofs.y;
    mm->updatePreview(md);
    remakeAnts();
    if (updt) m_paper.invalidateView(false);
    return true;
}

void TPaperUndo::moveMask(TPoint ofs)
{
    CMaskMngr* mm = m_paper.maskMngr.get();
    if (!mm) return;
    for (int32_t i = 0; i < mm->getMaskCount(); ++i) {
        CMaskData* md = mm->getMask(i);
        md->viewPos.x -= ofs.x;
        md->viewPos.y -= ofs.y;
    }
    updateMaskPreviewAll();
    remakeAnts();
}

void TPaperUndo::updateMaskPreviewAll()
{
    if (m_paper.maskMngr) m_paper.maskMngr->updatePreviewAll();
}

void TPaperUndo::remakeAnts()
{
    CMaskMngr* mm = m_paper.maskMngr.get();
    if (!mm) return;
    if (mm->hasActiveMask() && mm->getActiveMask()->hasMask()) {
        mm->createAntsEx(mm->curIndex);
    } else {
        mm->deleteAnts();
    }
}

bool TPaperUndo::getMaskVisible() const { return m_paper.bVisMask; }

bool TPaperUndo::getMaskEnable() const { return m_paper.bEnbMask; }

void TPaperUndo::eventMaskEnable(bool enb, bool) { m_paper.bEnbMask = enb; }

void TPaperUndo::eventMaskVisible(bool vis, bool)
{
    m_paper.bVisMask = vis;
    m_paper.invalidateView(false);
}

bool TPaperUndo::doRot90(bool right) { return m_paper.doRot90(right); }

CLayerMngr* TPaperUndo::__replaceLayerMngr(CLayerMngr* stack)
{
    if (!stack) return nullptr;
    // The old stack is released, not deleted, so the caller owns the returned pointer. The undo
    // manager and the paper size are then made to follow the new stack.
    CLayerMngr* old = m_paper.layerMngr.release();
    m_paper.layerMngr.reset(stack);
    if (m_paper.undoMngrEx) m_paper.undoMngrEx->__replaceOwner(stack);
    m_paper.changePaperSize(nullptr, stack->wholeSize.x, stack->wholeSize.y);
    return old;
}

CUndoObject* TPaperUndo::__replaceMaskMngr(CUndoObject* masks)
{
    // Anything that is not a CMaskMngr answers nullptr and leaves the paper's mask list untouched.
    auto* list = dynamic_cast<CMaskMngr*>(masks);
    if (!list) return nullptr;
    CMaskMngr* old = m_paper.maskMngr.release();
    m_paper.maskMngr.reset(list);
    m_masks.setList(list);
    return old;
}
