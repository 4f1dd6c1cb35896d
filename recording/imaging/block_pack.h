// Block packing for the document, event and preset files. Each packed block is
// one self-terminating zstd frame that records its unpacked length and a
// checksum, so unpacking needs only the packed bytes and the destination
// length, and damaged data is reported instead of unpacked into garbage.
//
// Pixel blocks may be packed predicted: a 16-byte lead (a zstd skippable
// frame naming the block shape) comes before the frame, which then holds,
// per block, each pixel's difference from left + up - up-left, byte planes
// one after another. Unpacking undoes it byte for byte. Readers that know
// only plain frames refuse such data as damaged (a skippable frame states
// no content).
//
// Buffers that the packer grows are std::malloc / std::realloc blocks (or
// whatever the context's grow callback hands back); the caller frees them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recording/imaging/gdll_err.h"

namespace gutil {

// Takes elemSize * count bytes; answers the number of whole elements taken.
typedef size_t (*TPackWriteProc)(const void* data, size_t elemSize, size_t count, void* user);
// Reallocates block to newSize bytes (keeping its content); nullptr when refused,
// the old block then staying valid.
typedef void* (*TPackGrowProc)(void* block, size_t newSize);

// Whole blocks of `rows` rows of `rowBytes` bytes, pixels of `pixelBytes`
// (1 or 4) bytes: the data is packed predicted.
struct SBlockShape {
    uint16_t rowBytes = 0;
    uint16_t rows = 0;
    uint8_t pixelBytes = 0;
};
constexpr size_t kPredictLeadBytes = 16;

struct SPackContext {
    void* user = nullptr;             // handed to fnWrite
    TPackWriteProc fnWrite = nullptr;  // set: output goes through it, buf is work space
    TPackGrowProc fnGrow = nullptr;    // unset: std::realloc
    size_t packedLen = 0;              // out: the packed length (0 on failure)
    // Set: the data is whole blocks of this shape, packed predicted (data
    // that is not whole blocks is packed plain).
    const SBlockShape* shape = nullptr;
};

// Packs len bytes of src. Without a write callback the packed bytes land at the
// start of buf, which is grown when it is too small for the worst case.
GDllErr packBlock(const void* src, size_t len, void*& buf, size_t& bufSize, SPackContext& ctx);

// Unpacks the frame at the start of packed (avail readable bytes; the frame
// may end before them) into exactly dstLen bytes, plain or predicted. Anything else (a damaged or
// cut frame, a frame of another length) is GDLLERR_CORRUPT and leaves dst
// zeroed. used, when given, receives the frame's packed length.
GDllErr unpackBlock(const void* packed, size_t avail, void* dst, size_t dstLen, size_t* used = nullptr);

// unpackBlock into count buffers of blockLen bytes each, as though they lay
// one after another: the same bytes, written straight into each buffer when
// the data is predicted in blocks of blockLen. On failure every buffer is
// zeroed. Safe to call on several threads at once.
GDllErr unpackBlocks(const void* packed, size_t avail, uint8_t* const* blocks, size_t count, size_t blockLen);

}  // namespace gutil
