// One fixed-size segment of a paper's event stream. The event manager keeps
// its stream as a list of these and never moves bytes once written.
//
// Allocation never throws: a segment whose buffer could not be had simply
// stays without one (isValid() false). Copies are clipped to the segment.
//
// A full segment may be packed: its bytes are then kept compressed and read
// the same; a write gives it its plain buffer back first.
#pragma once

#include <cstdint>

enum eEvSegStat : uint8_t {
    essNoUse = 0,   // no buffer
    essMemory = 1,  // buffer in memory (plain or packed)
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
    bool isValid() const { return buffer != nullptr || packed != nullptr; }

    // Copy up to len bytes at offset ofs, clipped to the segment's end; the
    // count moved, 0 without buffer or with ofs at or past the end (or, for a
    // packed segment, when its plain buffer cannot be had again).
    uint32_t writeData(const void* src, uint32_t ofs, uint32_t len);
    uint32_t readData(uint32_t ofs, void* dst, uint32_t len) const;

    // The segment's bytes to read, plain or unpacked into this thread's one
    // cache (valid until the next call on a packed segment); nullptr without
    // buffer.
    const uint8_t* view() const;

    // Keeps the bytes compressed when that saves at least an eighth; true
    // when the segment is packed afterwards.
    bool pack();
    bool isPacked() const { return packed != nullptr; }
    uint32_t heldBytes() const { return packed ? packedLen : buffer ? length : 0; }

    uint8_t* buffer;  // the plain bytes; nullptr while packed
    uint32_t length;
    eEvSegStat status;

    // Where segment memory comes from (std::malloc by default). Tests replace
    // it to run out of memory, or to throw, at a chosen allocation; nullptr
    // restores the default. Answers the previous hook.
    using AllocHook = void* (*)(uint32_t size);
    static AllocHook setAllocHook(AllocHook hook);

private:
    bool unpack();

    uint8_t* packed;
    uint32_t packedLen;
    uint64_t packId;  // names these packed bytes in the unpacking cache
    bool packedDiff;  // packed as differences from the pixel before
};
