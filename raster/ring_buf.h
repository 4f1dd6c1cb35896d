// A ring of fixed-size entries with an undo side and a redo side, under the
// event recorder's own undo.
//
// The ring has backMax + foreMax slots. The top entry and the backCnt - 1
// entries before it are the back side (what can be undone); the foreCnt
// entries after the top are the fore side (what can be redone). Adding past
// backMax forgets the oldest entry. Stepping back (last) moves an entry from
// the back side to the fore side, so foreCnt may grow past foreMax.
#pragma once

#include <cstdint>

class CRingBuf {
public:
    explicit CRingBuf(uint32_t elm);  // no memory yet
    CRingBuf(uint32_t elm, int32_t bk, int32_t fr);
    virtual ~CRingBuf();
    CRingBuf(const CRingBuf&) = delete;
    CRingBuf& operator=(const CRingBuf&) = delete;

    // False for bk < 1, fr < 0, elm < 1 or a ring above INT32_MAX bytes (the
    // ring is then unchanged); false after an allocation failure (the ring is
    // then empty).
    bool alloc(uint32_t elm, int32_t bk, int32_t fr);
    void freeBuf();
    bool isValid() const;
    bool restart();

    bool setValue(const void* src);
    bool addValue(const void* src);
    bool delValue();
    bool last();
    bool next();
    bool getTopValue(void* dst) const;
    // idx 0: the top; idx > 0: idx entries ahead (idx <= foreCnt); idx < 0:
    // |idx| entries back (|idx| <= backCnt - 1).
    bool getValue(int32_t idx, void* dst) const;
    int32_t clearForeCnt();
    // New capacities keeping the newest back entries and the nearest fore ones.
    bool realloc(int32_t bk, int32_t fr);

    uint32_t bufLen;  // bytes
    void* bufPtr;
    uint32_t elmLen;  // bytes per entry
    int32_t backMax, foreMax;
    int32_t backCnt, foreCnt;
    uint8_t* topPtr;

protected:
    // The entry n slots from the top (negative: back), wrapping.
    uint8_t* entryAt(int32_t n) const;
};

// The ring with 4-byte entries.
class CRingBufDWORD : public CRingBuf {
public:
    CRingBufDWORD();
    CRingBufDWORD(int32_t bk, int32_t fr);

    using CRingBuf::alloc;
    using CRingBuf::setValue;
    using CRingBuf::addValue;
    using CRingBuf::getValue;
    using CRingBuf::getTopValue;
    bool alloc(int32_t bk, int32_t fr);
    bool setValue(uint32_t val);
    bool addValue(uint32_t val);
    // The top slot as it is, even when the back side is empty; 0 without memory.
    uint32_t getTopValue() const;
    bool getValue(int32_t idx, uint32_t& val) const;
};
