// An append-only list of points kept in tables of 1024 points, so that a long
// outline grows without moving what is already stored. Every table but the
// last is full; the last holds kTableSize - remain points. A list that has
// been started always has at least one table.
//
// Allocation failures are answers (false), never exceptions. Tables are
// zero-filled when allocated.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "raster/geometry.h"

class CPointList {
public:
    static constexpr int32_t kTableSize = 1024;

    // Room for cap tables in the list itself; no table yet.
    explicit CPointList(int32_t cap = 16);
    ~CPointList();
    CPointList(const CPointList&) = delete;
    CPointList& operator=(const CPointList&) = delete;

    int32_t remain = 0;         // free places in the last table
    TPoint* posTop = nullptr;   // the next free place
    // Tables the list may hold; addPos fails like an allocation beyond it.
    int32_t maxTables = INT32_MAX;

    // Deletes every table and allocates the first one.
    bool start();
    bool addPos(const TPoint& pos);
    bool addPos(int32_t x, int32_t y) { return addPos(TPoint{x, y}); }

    int64_t getCount() const;
    int32_t getTopCount() const;
    int32_t Count() const { return int32_t(tables.size()); }
    // nullptr for an index out of range.
    const TPoint* getTable(int32_t idx) const;
    int32_t getTableCount(int32_t idx) const;

    // Adds pos to every point; false when the list holds no point.
    bool offsetList(const TPoint& pos);
    // Frees every table; answers how many there were.
    int32_t deleteAll();

private:
    bool addTable();

    std::vector<TPoint*> tables;
};
