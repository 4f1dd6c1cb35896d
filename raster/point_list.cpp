/*
 * Keeps the point list: start frees every table and allocates the first, addPos writes at posTop
 * and opens a new zero-filled table when remain reaches 0, and the counts come from the number of
 * tables and remain. Failures of new or of the vector's growth become false answers instead of
 * exceptions.
 */
#include "raster/point_list.h"

#include <cstddef>
#include <new>

CPointList::CPointList(int32_t cap)
{
    try {
        if (cap > 0) tables.reserve(std::size_t(cap));
    } catch (...) {
        // The capacity is only a hint.
    }
}

CPointList::~CPointList() { deleteAll(); }

bool CPointList::addTable()
{
    // Checked before allocating, so reaching maxTables fails exactly like an allocation failure.
    if (Count() >= maxTables) return false;
    TPoint* t = new (std::nothrow) TPoint[kTableSize]();
    if (!t) return false;
    try {
        tables.push_back(t);
    } catch (...) {
        delete[] t;
        return false;
    }
    // posTop and remain change only after push_back succeeds, so a failure leaves the list as it
    // was.
    posTop = t;
    remain = kTableSize;
    return true;
}

bool CPointList::start()
{
    deleteAll();
    return addTable();
}

bool CPointList::addPos(const TPoint& pos)
{
    // With no table yet remain is 0, so addPos also works before start by allocating the first
    // table.
    if (remain < 1 && !addTable()) return false;
    *posTop++ = pos;
    --remain;
    return true;
}

int64_t CPointList::getCount() const
{
    if (tables.empty()) return 0;
    // For example, 3 tables with remain 1000 give 2 * 1024 + 24 = 2072 points.
    return int64_t(tables.size() - 1) * kTableSize + getTopCount();
}

int32_t CPointList::getTopCount() const { return tables.empty() ? 0 : kTableSize - remain; }

const TPoint* CPointList::getTable(int32_t idx) const
{
    if (idx < 0 || idx >= Count()) return nullptr;
    return tables[std::size_t(idx)];
}

int32_t CPointList::getTableCount(int32_t idx) const
{
    const int32_t n = Count();
    if (idx < 0 || idx >= n) return 0;
    return idx == n - 1 ? getTopCount() : kTableSize;
}

bool CPointList::offsetList(const TPoint& pos)
{
    if (getCount() == 0) return false;
    for (int32_t i = 0; i < Count(); ++i) {
        TPoint* p = tables[std::size_t(i)];
        const int32_t n = getTableCount(i);
        // Wrapping adds: an offset never makes the list undefined.
        for (int32_t k = 0; k < n; ++k) {
            p[k].x = int32_t(uint32_t(p[k].x) + uint32_t(pos.x));
            p[k].y = int32_t(uint32_t(p[k].y) + uint32_t(pos.y));
        }
    }
    return true;
}

int32_t CPointList::deleteAll()
{
    const int32_t n = Count();
    for (TPoint* t : tables) delete[] t;
    tables.clear();
    // remain 0 makes the next addPos allocate a fresh table.
    remain = 0;
    posTop = nullptr;
    return n;
}
