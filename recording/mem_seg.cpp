#include "recording/mem_seg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

void* defaultAlloc(uint32_t size) { return std::malloc(size); }

CMemSeg::AllocHook g_alloc = defaultAlloc;

}  // namespace

CMemSeg::AllocHook CMemSeg::setAllocHook(AllocHook hook)
{
    AllocHook old = g_alloc;
    g_alloc = hook ? hook : defaultAlloc;
    return old == defaultAlloc ? nullptr : old;
}

CMemSeg::CMemSeg() : buffer(nullptr), length(0), status(essNoUse) {}

CMemSeg::CMemSeg(int32_t sz) : CMemSeg() { alloc(sz); }

CMemSeg::~CMemSeg() { std::free(buffer); }

bool CMemSeg::alloc(int32_t sz)
{
    if (sz < 1) return false;
    auto* p = static_cast<uint8_t*>(g_alloc(uint32_t(sz)));
    if (!p) return false;
    std::free(buffer);
    buffer = p;
    length = uint32_t(sz);
    status = essMemory;
    return true;
}

void CMemSeg::freeBuf()
{
    std::free(buffer);
    buffer = nullptr;
    length = 0;
    status = essNoUse;
}

uint32_t CMemSeg::writeData(const void* src, uint32_t ofs, uint32_t len)
{
    if (!buffer || ofs >= length) return 0;
    uint32_t n = std::min(len, length - ofs);
    if (n) std::memcpy(buffer + ofs, src, n);
    return n;
}

uint32_t CMemSeg::readData(uint32_t ofs, void* dst, uint32_t len) const
{
    if (!buffer || ofs >= length) return 0;
    uint32_t n = std::min(len, length - ofs);
    if (n) std::memcpy(dst, buffer + ofs, n);
    return n;
}
