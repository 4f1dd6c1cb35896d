/*
 * Implements in-memory streams. TCustomMemoryStream reads and seeks over a byte block given by
 * pointer and size. TMemoryStream keeps its bytes in a vector and, after every change to it, calls
 * sync to point the base class at the vector's current data, so Read and Memory see the latest
 * bytes. The position may lie past the end of the data.
 */
#include "raster/memory_stream.h"

#include <cstring>
#include <cstdint>
#include <exception>

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count)
{
    // Nothing is read for a non-positive count or when the position is at or past the end.
    if (count <= 0 || m_position >= m_size) return 0;
    // Copies at most the bytes left: 10 bytes, position 7 and count 5 give 3.
    int64_t n = m_size - m_position < count ? m_size - m_position : count;
    std::memcpy(buffer, m_memory + m_position, size_t(n));
    m_position += n;
    return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == soBeginning ? 0 : origin == soEnd ? m_size : m_position;
    // A result below zero or past INT64_MAX is refused with -1 and the position is kept; on size
    // 10, Seek(-4, soEnd) gives 6.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) return -1;
    m_position = base + offset;
    return m_position;
}

void TCustomMemoryStream::SetPointer(const uint8_t* ptr, int64_t size)
{
    m_memory = ptr;
    m_size = size;
}

// Runs after each change to m_data, since a resize may move the vector's storage.
void TMemoryStream::sync() { SetPointer(m_data.data(), int64_t(m_data.size())); }

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    if (m_position > INT64_MAX - count) return 0;
    int64_t end = m_position + count;
    try {
        // Growing zero-fills any gap between the old end and the write position; an allocation
        // error returns 0 with nothing written.
        if (end > int64_t(m_data.size())) m_data.resize(size_t(end));
    } catch (const std::exception&) {
        return 0;
    }
    std::memcpy(m_data.data() + m_position, buffer, size_t(count));
    m_position = end;
    sync();
    return count;
}

bool TMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0) return false;
    try {
        m_data.resize(size_t(newSize));
    } catch (const std::exception&) {
        return false;
    }
    // Shrinking below the position pulls the position back to the new end.
    if (m_position > newSize) m_position = newSize;
    sync();
    return true;
}

void TMemoryStream::Clear()
{
    m_data.clear();
    m_data.shrink_to_fit();
    m_position = 0;
    sync();
}
