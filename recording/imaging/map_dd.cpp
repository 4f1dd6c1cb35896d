/*
 * Keeps a 32-bit to 32-bit unordered_map behind an opaque handle. C-style functions check the
 * handle and turn allocation failures into GDLLERR_MEMORY, and CMapDD forwards to them. Positions
 * are counts rather than iterators: position p names entry p-1 in the map's current order, so each
 * step walks from the beginning.
 */
#include "recording/imaging/map_dd.h"

#include <cstddef>
#include <new>
#include <unordered_map>

namespace gutil {

struct SMapDD {
    // A position is the iteration index of the next entry plus one: iterators
    // of an unordered_map cannot travel through an integer.
    std::unordered_map<uint32_t, uint32_t> map;
};

namespace {

// Gives the nth entry in iteration order, or cend when the map holds n entries or fewer.
std::unordered_map<uint32_t, uint32_t>::const_iterator nth(const SMapDD& m, uintptr_t n)
{
    auto it = m.map.cbegin();
    // The maps hold one entry per tone or nib image of a stream: walking from
    // the start is cheap enough and needs no state in the handle.
    for (uintptr_t i = 0; i < n && it != m.map.cend(); ++i) ++it;
    return it;
}

}  // namespace

GDllErr mapDDCreate(HMapDD& handle, int tableSize)
{
    // Null on every failure, so a CMapDD whose creation failed makes the handle functions answer
    // GDLLERR_PARAM.
    handle = nullptr;
    SMapDD* m = new (std::nothrow) SMapDD;
    if (!m) return GDLLERR_MEMORY;
    try {
        // A size of zero or below reserves nothing.
        if (tableSize > 0) m->map.reserve(static_cast<size_t>(tableSize));
    } catch (...) {
        delete m;
        return GDLLERR_MEMORY;
    }
    handle = m;
    return GDLLERR_NOTHING;
}

GDllErr mapDDDestroy(HMapDD handle)
{
    if (!handle) return GDLLERR_PARAM;
    delete handle;
    return GDLLERR_NOTHING;
}

bool mapDDIsValid(HMapDD handle) { return handle != nullptr; }

// val is left untouched when the key is absent or the handle is null.
int mapDDLookup(HMapDD handle, uint32_t key, uint32_t& val)
{
    if (!handle) return 0;
    auto it = handle->map.find(key);
    if (it == handle->map.end()) return 0;
    val = it->second;
    return 1;
}

GDllErr mapDDSetAt(HMapDD handle, uint32_t key, uint32_t val)
{
    if (!handle) return GDLLERR_PARAM;
    try {
        // Inserts a new key or overwrites the value of an existing one.
        handle->map[key] = val;
    } catch (...) {
        return GDLLERR_MEMORY;
    }
    return GDLLERR_NOTHING;
}

GDllErr mapDDRemoveKey(HMapDD handle, uint32_t key)
{
    if (!handle) return GDLLERR_PARAM;
    return handle->map.erase(key) ? GDLLERR_NOTHING : GDLLERR_NOT_FOUND;
}

GDllErr mapDDRemoveAll(HMapDD handle)
{
    if (!handle) return GDLLERR_PARAM;
    handle->map.clear();
    return GDLLERR_NOTHING;
}

GDllErr mapDDGetCount(HMapDD handle, int& count)
{
    count = 0;
    if (!handle) return GDLLERR_PARAM;
    count = static_cast<int>(handle->map.size());
    return GDLLERR_NOTHING;
}

MapDDPos mapDDGetStartPosition(HMapDD handle)
{
    if (!handle || handle->map.empty()) return 0;
    return 1;
}

GDllErr mapDDGetNextAssoc(HMapDD handle, MapDDPos& pos, uint32_t& key, uint32_t& val)
{
    if (!handle) return GDLLERR_PARAM;
    if (pos == 0) return GDLLERR_NOT_FOUND;
    auto it = nth(*handle, pos - 1);
    // A position left pointing past the end by a removal gives GDLLERR_NOT_FOUND and resets pos to
    // 0.
    if (it == handle->map.cend()) {
        pos = 0;
        return GDLLERR_NOT_FOUND;
    }
    key = it->first;
    val = it->second;
    // Example with three entries: positions 1, 2 and 3 give entries 0, 1 and 2 and move pos to 2,
    // to 3, then to 0 because 3 is not below the size. Each call walks from the start, so a full
    // pass costs about n*n/2 steps.
    pos = (pos < handle->map.size()) ? pos + 1 : 0;
    return GDLLERR_NOTHING;
}

}  // namespace gutil

using namespace gutil;

CMapDD::CMapDD(int nBlockSize) { lastErr = mapDDCreate(handle, nBlockSize); }

CMapDD::~CMapDD()
{
    if (handle) mapDDDestroy(handle);
}

bool CMapDD::isValid() const { return mapDDIsValid(handle); }

// Unlike the other wrappers, lookup leaves lastErr as it was.
bool CMapDD::lookup(uint32_t key, uint32_t& val) { return mapDDLookup(handle, key, val) != 0; }

bool CMapDD::setAt(uint32_t key, uint32_t val) { return (lastErr = mapDDSetAt(handle, key, val)) == GDLLERR_NOTHING; }

bool CMapDD::removeKey(uint32_t key) { return (lastErr = mapDDRemoveKey(handle, key)) == GDLLERR_NOTHING; }

bool CMapDD::removeAll() { return (lastErr = mapDDRemoveAll(handle)) == GDLLERR_NOTHING; }

bool CMapDD::getCount(int& count) { return (lastErr = mapDDGetCount(handle, count)) == GDLLERR_NOTHING; }

MapDDPos CMapDD::getStartPosition() { return mapDDGetStartPosition(handle); }

bool CMapDD::getNextAssoc(MapDDPos& pos, uint32_t& key, uint32_t& val)
{
    return (lastErr = mapDDGetNextAssoc(handle, pos, key, val)) == GDLLERR_NOTHING;
}
