// Streams over memory. TCustomMemoryStream reads a block it does not own;
// TMemoryStream owns a growable block and writes into it.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/stream.h"

// Reads and seeks over a block set with SetPointer; the block belongs to someone else and must
// stay valid while the stream reads it.
class TCustomMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    const uint8_t* Memory() const { return m_memory; }
    int64_t MemorySize() const { return m_size; }

protected:
    void SetPointer(const uint8_t* ptr, int64_t size);

    // Base, length and position of the block; the position may exceed m_size.
    const uint8_t* m_memory = nullptr;
    int64_t m_size = 0;
    int64_t m_position = 0;
};

class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    int64_t Write(const void* buffer, int64_t count) override;
    bool SetSize(int64_t newSize) override;
    void Clear();

    uint8_t* MutableMemory() { return m_data.data(); }
    // Changing the vector through Bytes does not update Memory or MemorySize until the next Write,
    // SetSize or Clear.
    std::vector<uint8_t>& Bytes() { return m_data; }

private:
    void sync();

    std::vector<uint8_t> m_data;
};
