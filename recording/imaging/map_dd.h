// A map of 32-bit keys to 32-bit values. The handle functions are the
// library's interface; CMapDD wraps one handle and remembers the last result.
// Iteration: getStartPosition, then getNextAssoc until the position is 0; the
// order is unspecified and any change to the map invalidates a position.
#pragma once

#include <cstdint>

#include "recording/imaging/gdll_err.h"

namespace gutil {

struct SMapDD;
typedef SMapDD* HMapDD;
// An iteration position; 0 means none (the end, or an empty map).
typedef uintptr_t MapDDPos;

GDllErr mapDDCreate(HMapDD& handle, int tableSize);
GDllErr mapDDDestroy(HMapDD handle);
bool mapDDIsValid(HMapDD handle);
// Non-zero when the key is present; val is then its value.
int mapDDLookup(HMapDD handle, uint32_t key, uint32_t& val);
GDllErr mapDDSetAt(HMapDD handle, uint32_t key, uint32_t val);
GDllErr mapDDRemoveKey(HMapDD handle, uint32_t key);
GDllErr mapDDRemoveAll(HMapDD handle);
GDllErr mapDDGetCount(HMapDD handle, int& count);
MapDDPos mapDDGetStartPosition(HMapDD handle);
// Gives the entry at pos and moves pos to the next one (0 after the last).
GDllErr mapDDGetNextAssoc(HMapDD handle, MapDDPos& pos, uint32_t& key, uint32_t& val);

}  // namespace gutil

class CMapDD {
public:
    explicit CMapDD(int nBlockSize = 10);
    ~CMapDD();
    CMapDD(const CMapDD&) = delete;
    CMapDD& operator=(const CMapDD&) = delete;

    bool isValid() const;
    bool lookup(uint32_t key, uint32_t& val);
    // The last five store the library's result in lastErr and answer whether it was 0.
    bool setAt(uint32_t key, uint32_t val);
    bool removeKey(uint32_t key);
    bool removeAll();
    bool getCount(int& count);
    gutil::MapDDPos getStartPosition();
    bool getNextAssoc(gutil::MapDDPos& pos, uint32_t& key, uint32_t& val);

    gutil::HMapDD handle = nullptr;
    gutil::GDllErr lastErr = gutil::GDLLERR_NOTHING;
};
