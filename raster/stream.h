// TStream: the byte stream that file readers and writers work on (a file, a
// growable memory block, or a read-only view of someone else's memory).
// Read and Write answer the count moved; ReadBuffer and WriteBuffer succeed
// only when the full count moved. Never throws.
#pragma once

#include <cstdint>

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // The new position, or -1 when the move is refused (before the start).
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    // Cuts or extends the stream; false when refused.
    virtual bool SetSize(int64_t newSize) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    bool SetPosition(int64_t pos) { return Seek(pos, soBeginning) == pos; }
    int64_t Size();

    bool ReadBuffer(void* buffer, int64_t count) { return count >= 0 && Read(buffer, count) == count; }
    bool WriteBuffer(const void* buffer, int64_t count) { return count >= 0 && Write(buffer, count) == count; }
    // Copies count bytes (all the rest when count is 0) from source, from its
    // current position; answers the count copied.
    int64_t CopyFrom(TStream& source, int64_t count);
};
