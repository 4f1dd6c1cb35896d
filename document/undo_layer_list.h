// A list of layers kept by an undo record: the layers of a bound clipping or
// layer group, the layers a group deletion took out, or, for a group moved
// between positions, the old layer object of each member (nullptr where the
// member was moved in place).
//
// Rules of use: the list owns its layers and frees them with itself; take
// hands one back to the caller.
#pragma once

#include <cstdint>
#include <vector>

#include "document/undo_object.h"

class CLayerData;

class CLayerList : public CUndoObject {
public:
    CLayerList() = default;
    ~CLayerList() override;
    CLayerList(const CLayerList&) = delete;
    CLayerList& operator=(const CLayerList&) = delete;

    int32_t getCount() const { return int32_t(m_items.size()); }
    // nullptr for a bad index or an empty place.
    CLayerData* getAt(int32_t idx) const;
    // Appends ld (may be nullptr: an empty place).
    void add(CLayerData* ld) { m_items.push_back(ld); }
    // The layer at idx, out of the list; nullptr for a bad index.
    CLayerData* take(int32_t idx);
    // Puts ld at a valid idx and answers what was there; ld itself for a bad index.
    CLayerData* exchange(int32_t idx, CLayerData* ld);
    // Every place, in order, out of the list.
    std::vector<CLayerData*> takeAll();

    int64_t calcMemSize() const override;

private:
    std::vector<CLayerData*> m_items;
};
