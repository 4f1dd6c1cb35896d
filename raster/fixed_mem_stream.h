// CFixedMemStream: a read-only stream over a block of memory that somebody
// else owns (built-in pictures, clipboard data), so stream readers can read it
// without a copy. It never grows, writes or frees the block and must not
// outlive it; Detach gives the block back and empties the stream.
#pragma once

#include "raster/memory_stream.h"

class CFixedMemStream : public TCustomMemoryStream {
public:
    CFixedMemStream(const void* ptr, int64_t size);

    // Writing into a borrowed block is not allowed: nothing is written.
    int64_t Write(const void* buffer, int64_t count) override;
    // The size stays that of the block.
    bool SetSize(int64_t newSize) override;
    const void* Detach();
};
