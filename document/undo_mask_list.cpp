/*
 * Forwards each mask operation to the current CMaskMngr and answers an empty result (nullptr, 0,
 * -1 or false) when no list is set. Incoming objects are checked with dynamic_cast against
 * CMaskData. Index-taking operations look the mask up through at first, so a bad index or a
 * foreign object changes nothing.
 */
#include "document/undo_mask_list.h"

#include "document/mask_data.h"
#include "document/mask_mngr.h"

CMaskData* CUndoMaskList::at(int32_t idx) const { return m_list ? m_list->getMask(idx) : nullptr; }

int32_t CUndoMaskList::getMaskCount() const { return m_list ? m_list->getMaskCount() : 0; }

int32_t CUndoMaskList::getCurIndex() const { return m_list ? m_list->curIndex : -1; }

void CUndoMaskList::setCurIndex(int32_t idx)
{
    // at answers nullptr when m_list is null, so the call runs only with a list and an existing
    // mask.
    if (at(idx)) m_list->setCurIndex(idx);
}

CUndoObject* CUndoMaskList::getMaskObj(int32_t idx) const { return at(idx); }

int32_t CUndoMaskList::maskIdOf(const CUndoObject* md) const
{
    const auto* m = dynamic_cast<const CMaskData*>(md);
    return m ? m->uniqueID : -1;
}

bool CUndoMaskList::hasMaskImage(int32_t idx) const
{
    const CMaskData* md = at(idx);
    return md && md->hasMask();
}

int32_t CUndoMaskList::insertMask(int32_t idx, CUndoObject* md)
{
    auto* m = dynamic_cast<CMaskData*>(md);
    if (!m_list || !m || idx < 0) return -1;
    const int32_t pos = m_list->insertAt(idx, m);
    // The renumbering follows only an insert the list accepted (pos >= 0).
    if (pos >= 0) m_list->renumberIndex();
    return pos;
}

CUndoObject* CUndoMaskList::removeMask(int32_t idx)
{
    CMaskData* md = nullptr;
    if (!m_list || !m_list->removeMask(idx, md)) return nullptr;
    return md;
}

CUndoObject* CUndoMaskList::exchangeMask(int32_t idx, CUndoObject* md)
{
    auto* m = dynamic_cast<CMaskData*>(md);
    if (!m || !at(idx)) return nullptr;
    // The mask answered is whatever replaceMask leaves in x; a refused replacement answers
    // nullptr.
    CMaskData* x = m;
    if (!m_list->replaceMask(idx, x)) return nullptr;
    return x;
}

int32_t CUndoMaskList::moveMask(int32_t dst, int32_t src) { return m_list ? m_list->moveMask(dst, src) : -1; }

bool CUndoMaskList::invertMask(int32_t idx) { return m_list && m_list->invertMask(idx); }

bool CUndoMaskList::moveMaskViewPos(int32_t idx, TPoint d)
{
    CMaskData* md = at(idx);
    if (!md) return false;
    md->viewPos = TPoint{md->viewPos.x + d.x, md->viewPos.y + d.y};
    return true;
}

bool CUndoMaskList::setMaskTitle(int32_t idx, const std::string& title)
{
    CMaskData* md = at(idx);
    if (!md) return false;
    md->title = title;
    return true;
}

void CUndoMaskList::updatePreview(int32_t idx)
{
    if (CMaskData* md = at(idx)) m_list->updatePreview(md);
}

void CUndoMaskList::stepCaptionCounter(int32_t d)
{
    // d may be negative: an undo takes the counter back by what the change added.
    if (m_list) m_list->totalNum += d;
}
