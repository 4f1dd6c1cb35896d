/*
 * Holds fixed-size elements in a ring over dataAry: push copies in at dataTop and advances it, pop
 * steps dataTop back and copies out, unshift copies out at dataBottom and advances that. Top and
 * bottom meet both when empty and when full, so count alone tells them apart.
 */
#include "raster/dyn_stack.h"

#include <cstring>

CDynStack::CDynStack(int32_t sz, int32_t len)
    : dataAry{}, overflow(false), dataTop(nullptr), count(0), dataBottom(nullptr)
{
    if (dynArray::allocDynArray(dataAry, sz, len)) dataTop = dataBottom = static_cast<uint8_t*>(dataAry.ptr);
}

CDynStack::~CDynStack() { dynArray::freeDynArray(dataAry); }

uint8_t* CDynStack::wrapUp(uint8_t* p) const
{
    p += dataAry.size;
    uint8_t* start = static_cast<uint8_t*>(dataAry.ptr);
    // Stepping past the last slot wraps to the start: with size 8 and dynArrayBytes 32, p at 24
    // steps to 32 and becomes start.
    return p == start + dynArray::dynArrayBytes(dataAry) ? start : p;
}

uint8_t* CDynStack::wrapDown(uint8_t* p) const
{
    uint8_t* start = static_cast<uint8_t*>(dataAry.ptr);
    if (p == start) p = start + dynArray::dynArrayBytes(dataAry);
    return p - dataAry.size;
}

bool CDynStack::resetStack()
{
    if (!isOk()) return false;
    count = 0;
    overflow = false;
    dataTop = dataBottom = static_cast<uint8_t*>(dataAry.ptr);
    return true;
}

bool CDynStack::push(const void* item)
{
    if (!isOk() || count >= dataAry.num) {
        overflow = true;
        return false;
    }
    std::memcpy(dataTop, item, size_t(dataAry.size));
    dataTop = wrapUp(dataTop);
    ++count;
    return true;
}

bool CDynStack::pop(void* item)
{
    if (count < 1) return false;
    dataTop = wrapDown(dataTop);
    std::memcpy(item, dataTop, size_t(dataAry.size));
    // An emptied stack puts both ends back at the first slot.
    if (--count == 0) dataTop = dataBottom = static_cast<uint8_t*>(dataAry.ptr);
    return true;
}

bool CDynStack::unshift(void* item)
{
    if (count < 1) return false;
    std::memcpy(item, dataBottom, size_t(dataAry.size));
    dataBottom = wrapUp(dataBottom);
    if (--count == 0) dataTop = dataBottom = static_cast<uint8_t*>(dataAry.ptr);
    return true;
}
