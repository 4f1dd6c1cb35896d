/*
 * Keeps owned undo records in a vector, newest at index 0. Every removal goes through takeAt,
 * which checks the range, and deleteAll repeats deleteBottom until it fails on the empty list.
 * copy empties this list before filling it with duplicates of src's records.
 */
#include "document/undo_list.h"

#include <algorithm>

CUndoList::CUndoList(int32_t max, bool ext) { changeLimit(max, ext); }

CUndoList::~CUndoList() { deleteAll(); }

void CUndoList::changeLimit(int32_t lmt, bool ext)
{
    bCanExtend = ext;
    m_capacity = std::max(lmt, 4);
    // A fixed list above its new capacity would never meet "full" again and
    // grow without bound; it keeps its newest records instead.
    if (!bCanExtend)
        while (getCount() > m_capacity) deleteBottom();
}

void CUndoList::addTop(CUndoData* undo)
{
    if (!undo) return;
    // The >= drops the bottom before the insert, so a fixed list never exceeds capacity: with
    // capacity 4 and 4 records, one is deleted and the count stays 4.
    if (!bCanExtend)
        while (getCount() >= m_capacity) deleteBottom();
    m_items.insert(m_items.begin(), undo);
}

CUndoData* CUndoList::getAt(int32_t idx) const
{
    return idx >= 0 && idx < getCount() ? m_items[size_t(idx)] : nullptr;
}

CUndoData* CUndoList::takeAt(int32_t idx)
{
    if (idx < 0 || idx >= getCount()) return nullptr;
    CUndoData* ud = m_items[size_t(idx)];
    m_items.erase(m_items.begin() + idx);
    return ud;
}

bool CUndoList::deleteAt(int32_t idx)
{
    CUndoData* ud = takeAt(idx);
    if (!ud) return false;
    delete ud;
    return true;
}

int32_t CUndoList::deleteAll()
{
    const int32_t n = getCount();
    while (deleteBottom()) {
    }
    return n;
}

void CUndoList::copy(const CUndoList& src)
{
    // Copying into itself would delete the very records it then duplicates.
    if (&src == this) return;
    bCanExtend = src.bCanExtend;
    m_capacity = src.m_capacity;
    deleteAll();
    m_items.reserve(src.m_items.size());
    for (const CUndoData* ud : src.m_items) m_items.push_back(new CUndoData(ud));
}

int64_t CUndoList::getUsedMemSize() const
{
    int64_t sum = 0;
    for (const CUndoData* ud : m_items) sum += ud->getUsedMemSize();
    return sum;
}
