// Block packing for the document, event and preset files. Each packed block is
// one self-terminating zstd frame that records its unpacked length and a
// checksum, so unpacking needs only the packed bytes and the destination
// length, and damaged data is reported instead of unpacked into garbage.
//
// Buffers that the packer grows are std::malloc / std::realloc blocks (or
// whatever the context's grow callback hands back); the caller frees them.
#pragma once

#include <cstddef>

#include "recording/imaging/gdll_err.h"

namespace gutil {

// Takes elemSize * count bytes; answers the number of whole elements taken.
typedef size_t (*TPackWriteProc)(const void* data, size_t elemSize, size_t count, void* user);
// Reallocates block to newSize bytes (keeping its content); nullptr when refused,
// the old block then staying valid.
typedef void* (*TPackGrowProc)(void* block, size_t newSize);

struct SPackContext {
    void* user = nullptr;             // handed to fnWrite
    TPackWriteProc fnWrite = nullptr;  // set: output goes through it, buf is work space
    TPackGrowProc fnGrow = nullptr;    // unset: std::realloc
    size_t packedLen = 0;              // out: the packed length (0 on failure)
};

// Packs len bytes of src. Without a write callback the packed bytes land at the
// start of buf, which is grown when it is too small for the worst case.
GDllErr packBlock(const void* src, size_t len, void*& buf, size_t& bufSize, SPackContext& ctx);

// Unpacks the frame at the start of packed (avail readable bytes; the frame
// may end before them) into exactly dstLen bytes. Anything else (a damaged or
// cut frame, a frame of another length) is GDLLERR_CORRUPT and leaves dst
// zeroed. used, when given, receives the frame's packed length.
GDllErr unpackBlock(const void* packed, size_t avail, void* dst, size_t dstLen, size_t* used = nullptr);

}  // namespace gutil
