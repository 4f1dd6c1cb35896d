// A stack of owned undo records, newest at index 0, oldest ("bottom") at the
// last index. A list that cannot extend never holds more records than its
// capacity (at least 4): a push onto a full list first drops the bottom
// record. An extendable list grows, and its owner trims it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/undo_data.h"

class CUndoList {
public:
    CUndoList(int32_t max, bool ext);  // Create(max, ext)
    ~CUndoList();
    CUndoList(const CUndoList&) = delete;
    CUndoList& operator=(const CUndoList&) = delete;

    bool bCanExtend = false;

    // Capacity max(lmt, 4). A list that cannot extend drops bottom records
    // down to the new capacity.
    void changeLimit(int32_t lmt, bool ext);
    int32_t getCapacity() const { return m_capacity; }
    int32_t getCount() const { return int32_t(m_items.size()); }

    // Takes ownership of undo (nullptr is ignored).
    void addTop(CUndoData* undo);
    // nullptr when idx is out of range.
    CUndoData* getAt(int32_t idx) const;
    // Removes the record at idx and hands it to the caller unfreed; nullptr
    // when idx is out of range.
    CUndoData* takeAt(int32_t idx);
    // Frees the record at idx; false when idx is out of range.
    bool deleteAt(int32_t idx);
    bool deleteBottom() { return deleteAt(getCount() - 1); }
    // Frees every record from the bottom up; answers how many there were.
    int32_t deleteAll();

    // src's capacity and bCanExtend, and a duplicate of each of its records.
    void copy(const CUndoList& src);

    int64_t getUsedMemSize() const;

private:
    int32_t m_capacity = 4;
    std::vector<CUndoData*> m_items;  // owned
};
