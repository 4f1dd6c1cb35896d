// A bounded stack of fixed-size elements that also serves as a queue: push
// adds on top, pop takes the newest, unshift takes the oldest. The seed fill
// uses it as its work list.
//
// The capacity is fixed at construction; a refused push sets `overflow`
// until the next resetStack. The elements sit in a circular window of
// `dataAry`, so unshift costs the same as pop.
#pragma once

#include <cstdint>

#include "raster/dyn_array.h"

class CDynStack {
public:
    // Element size sz bytes, room for len elements; isOk() is false when the
    // memory could not be had (or sz, len are not positive).
    CDynStack(int32_t sz, int32_t len);
    virtual ~CDynStack();
    CDynStack(const CDynStack&) = delete;
    CDynStack& operator=(const CDynStack&) = delete;

    bool isOk() const { return dataAry.ptr != nullptr; }
    bool isEmpty() const { return count < 1; }
    bool isFull() const { return count >= dataAry.num; }

    bool resetStack();
    bool push(const void* item);
    bool pop(void* item);
    bool unshift(void* item);

    SDynArray dataAry;  // num = capacity, size = element size
    bool overflow;      // a push was refused since the last reset
    uint8_t* dataTop;   // where the next element goes
    int32_t count;

private:
    uint8_t* dataBottom;  // the oldest element
    uint8_t* wrapUp(uint8_t* p) const;
    uint8_t* wrapDown(uint8_t* p) const;
};
