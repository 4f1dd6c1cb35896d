/*
 * Runs the undo and redo ring on one zeroed block of backMax + foreMax entries, with topPtr on the
 * current entry. addValue advances the top and drops the redo side, last and next move the top one
 * slot while shifting one entry between backCnt and foreCnt, and entryAt does all wrapping by slot
 * index. realloc copies the kept entries in ring order to the start of a new block, so the top
 * lands at slot keepBack - 1.
 */
#include "raster/ring_buf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "raster/dyn_array.h"

CRingBuf::CRingBuf(uint32_t elm)
    : bufLen(0), bufPtr(nullptr), elmLen(elm), backMax(0), foreMax(0), backCnt(0), foreCnt(0), topPtr(nullptr)
{
}

CRingBuf::CRingBuf(uint32_t elm, int32_t bk, int32_t fr) : CRingBuf(elm) { alloc(elm, bk, fr); }

CRingBuf::~CRingBuf() { std::free(bufPtr); }

bool CRingBuf::alloc(uint32_t elm, int32_t bk, int32_t fr)
{
    int32_t bytes;
    // Validated before freeBuf, so a rejected request leaves the old ring intact.
    if (bk < 1 || fr < 0 || !dynArray::checkedBytes(elm, int64_t(bk) + fr, bytes)) return false;
    freeBuf();
    elmLen = elm;
    // calloc zeroes every slot, so a slot never written reads as zeros.
    void* p = std::calloc(1, size_t(bytes));
    if (!p) return false;
    bufPtr = p;
    bufLen = uint32_t(bytes);
    backMax = bk;
    foreMax = fr;
    topPtr = static_cast<uint8_t*>(p);
    return true;
}

void CRingBuf::freeBuf()
{
    std::free(bufPtr);
    bufLen = 0;
    bufPtr = nullptr;
    elmLen = 0;
    backMax = foreMax = 0;
    backCnt = foreCnt = 0;
    topPtr = nullptr;
}

// backMax > 0 holds only after a successful alloc or realloc.
bool CRingBuf::isValid() const { return bufPtr && topPtr && backMax > 0; }

bool CRingBuf::restart()
{
    if (!isValid()) return false;
    topPtr = static_cast<uint8_t*>(bufPtr);
    backCnt = foreCnt = 0;
    return true;
}

uint8_t* CRingBuf::entryAt(int32_t n) const
{
    int64_t slots = int64_t(backMax) + foreMax;
    int64_t top = (topPtr - static_cast<uint8_t*>(bufPtr)) / elmLen;
    // The double modulo keeps negative offsets in range: with 5 slots and the top in slot 0, n =
    // -1 gives (-1 % 5 + 5) % 5 = 4.
    int64_t idx = ((top + n) % slots + slots) % slots;
    return static_cast<uint8_t*>(bufPtr) + idx * elmLen;
}

bool CRingBuf::setValue(const void* src)
{
    if (!isValid()) return false;
    std::memcpy(topPtr, src, elmLen);
    // Writing the top of an empty back side makes it the first undoable entry.
    if (backCnt < 1) backCnt = 1;
    // A top written over the farthest redo entry (possible with no fore
    // capacity) must not leave that entry counted.
    foreCnt = std::min(foreCnt, backMax + foreMax - backCnt);
    return true;
}

bool CRingBuf::addValue(const void* src)
{
    if (!isValid()) return false;
    topPtr = entryAt(1);
    std::memcpy(topPtr, src, elmLen);
    // The new top overwrites the oldest back entry once the back side is full, or a redo slot, so
    // every redo entry is dropped.
    backCnt = std::min(backCnt + 1, backMax);
    foreCnt = 0;
    return true;
}

bool CRingBuf::delValue()
{
    // Unlike last, the removed entry is not kept for redo.
    if (!isValid() || backCnt < 1) return false;
    topPtr = entryAt(-1);
    --backCnt;
    foreCnt = 0;
    return true;
}

bool CRingBuf::last()
{
    if (!isValid() || backCnt < 1) return false;
    topPtr = entryAt(-1);
    --backCnt;
    ++foreCnt;
    return true;
}

bool CRingBuf::next()
{
    if (!isValid() || foreCnt < 1) return false;
    topPtr = entryAt(1);
    ++backCnt;
    --foreCnt;
    return true;
}

bool CRingBuf::getTopValue(void* dst) const
{
    if (!isValid() || backCnt < 1) return false;
    std::memcpy(dst, topPtr, elmLen);
    return true;
}

bool CRingBuf::getValue(int32_t idx, void* dst) const
{
    if (!isValid()) return false;
    if (idx == 0) return getTopValue(dst);
    // Negation in 64 bits keeps idx = INT32_MIN from overflowing.
    if (idx > 0 ? idx > foreCnt : int64_t(-int64_t(idx)) > int64_t(backCnt) - 1) return false;
    std::memcpy(dst, entryAt(idx), elmLen);
    return true;
}

int32_t CRingBuf::clearForeCnt()
{
    int32_t old = foreCnt;
    foreCnt = 0;
    return old;
}

bool CRingBuf::realloc(int32_t bk, int32_t fr)
{
    if (bk == backMax && fr == foreMax) return true;
    if (bk < 1 || fr < 0 || elmLen == 0) return false;
    int32_t keepBack = bufPtr ? std::min(backCnt, bk) : 0;
    int32_t keepFore = bufPtr ? std::min(foreCnt, fr) : 0;
    // Fore entries can only be placed after a top entry, so keeping some without any back entry is
    // refused.
    if (keepFore >= 1 && keepBack < 1) return false;
    int32_t bytes;
    if (!dynArray::checkedBytes(elmLen, int64_t(bk) + fr, bytes)) return false;
    auto* p = static_cast<uint8_t*>(std::calloc(1, size_t(bytes)));
    if (!p) return false;
    uint8_t* d = p;
    // Copies from the oldest kept back entry forward: keepBack 3 and keepFore 1 copy offsets -2..1
    // into slots 0..3, leaving the top in slot 2.
    for (int32_t n = -(keepBack - 1); n <= keepFore; ++n, d += elmLen) std::memcpy(d, entryAt(n), elmLen);
    std::free(bufPtr);
    bufPtr = p;
    bufLen = uint32_t(bytes);
    backMax = bk;
    foreMax = fr;
    backCnt = keepBack;
    foreCnt = keepFore;
    topPtr = p + (keepBack > 0 ? int64_t(keepBack - 1) * elmLen : 0);
    return true;
}

CRingBufDWORD::CRingBufDWORD() : CRingBuf(4) {}

CRingBufDWORD::CRingBufDWORD(int32_t bk, int32_t fr) : CRingBuf(4, bk, fr) {}

bool CRingBufDWORD::alloc(int32_t bk, int32_t fr) { return CRingBuf::alloc(4, bk, fr); }

bool CRingBufDWORD::setValue(uint32_t val) { return CRingBuf::setValue(&val); }

bool CRingBufDWORD::addValue(uint32_t val) { return CRingBuf::addValue(&val); }

uint32_t CRingBufDWORD::getTopValue() const
{
    uint32_t v = 0;
    // Reads the top even when backCnt is 0, unlike CRingBuf::getTopValue.
    if (bufPtr && topPtr) std::memcpy(&v, topPtr, 4);
    return v;
}

bool CRingBufDWORD::getValue(int32_t idx, uint32_t& val) const { return CRingBuf::getValue(idx, &val); }
