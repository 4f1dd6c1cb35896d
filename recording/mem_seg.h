// One fixed-size segment of a paper's event stream. The event manager keeps
// its stream as a list of these and never moves bytes once written.
//
// Allocation never throws: a segment whose buffer could not be had simply
// stays without one (isValid() false). Copies are clipped to the segment.
#pragma once

#include <cstdint>

enum eEvSegStat : uint8_t {
    essNoUse = 0,   // no buffer
    essMemory = 1,  // buffer in memory
    essDisk = 2,    // declared for the stored format; never entered
};

class CMemSeg {
public:
    CMemSeg();
    explicit CMemSeg(int32_t sz);  // allocation failure leaves it without buffer
    ~CMemSeg();
    CMemSeg(const CMemSeg&) = delete;
    CMemSeg& operator=(const CMemSeg&) = delete;

    // A new buffer of sz bytes; on success the old one is freed. On failure
    // (or sz < 1) nothing changes and the answer is false.
    bool alloc(int32_t sz);
    void freeBuf();
    bool isValid() const { return buffer != nullptr; }

    // Copy up to len bytes at offset ofs, clipped to the segment's end; the
    // count moved, 0 without buffer or with ofs at or past the end.
    uint32_t writeData(const void* src, uint32_t ofs, uint32_t len);
    uint32_t readData(uint32_t ofs, void* dst, uint32_t len) const;

    uint8_t* buffer;
    uint32_t length;
    eEvSegStat status;

    // Where segment memory comes from (std::malloc by default). Tests replace
    // it to run out of memory, or to throw, at a chosen allocation; nullptr
    // restores the default. Answers the previous hook.
    using AllocHook = void* (*)(uint32_t size);
    static AllocHook setAllocHook(AllocHook hook);
};
