/*
 * Holds the record's owned layer pointers in a vector. Each accessor checks the index against
 * getCount first, so a bad index gives nullptr, or ld back from exchange.
 */
#include "document/undo_layer_list.h"

#include "document/layer_data.h"

CLayerList::~CLayerList()
{
    for (CLayerData* ld : m_items) delete ld;
}

CLayerData* CLayerList::getAt(int32_t idx) const
{
    return idx >= 0 && idx < getCount() ? m_items[size_t(idx)] : nullptr;
}

CLayerData* CLayerList::take(int32_t idx)
{
    if (idx < 0 || idx >= getCount()) return nullptr;
    CLayerData* ld = m_items[size_t(idx)];
    m_items.erase(m_items.begin() + idx);
    return ld;
}

CLayerData* CLayerList::exchange(int32_t idx, CLayerData* ld)
{
    if (idx < 0 || idx >= getCount()) return ld;
    CLayerData* old = m_items[size_t(idx)];
    m_items[size_t(idx)] = ld;
    return old;
}

// The swap leaves this list empty, so its destructor frees none of the layers handed out.
std::vector<CLayerData*> CLayerList::takeAll()
{
    std::vector<CLayerData*> v;
    v.swap(m_items);
    return v;
}

int64_t CLayerList::calcMemSize() const
{
    int64_t n = 0;
    for (const CLayerData* ld : m_items)
        if (ld) n += ld->calcMemSize();
    return n;
}
