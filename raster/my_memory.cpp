/*
 * Implements TMyMemory over one malloc'd block. m_allocated is the block's size, m_writed the end
 * of the written data, and m_position the read cursor. Writes go through putLE, which grows the
 * block with AllocateBuffer before it appends or patches. Reads go through getLE, which checks
 * only against m_allocated. LoadFromFile and SaveToFile move the written bytes through TMyFile.
 */
#include "raster/my_memory.h"

#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <new>

#include "platform/debug_out.h"
#include "raster/my_file.h"
#include <type_traits>

namespace {
// Asks for at least one byte so that a zero size still gives a real pointer; a malloc failure
// throws instead of returning null.
void* allocOrThrow(int32_t size)
{
    void* p = std::malloc(size > 0 ? size_t(size) : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

// A negative increment becomes 0, which leaves a one-byte block counted as 0 bytes allocated.
TMyMemory::TMyMemory(int32_t inc)
{
    if (inc < 0) inc = 0;
    m_buffer = static_cast<uint8_t*>(allocOrThrow(inc));
    m_allocated = m_inc = inc;
}

TMyMemory::~TMyMemory() { std::free(m_buffer); }

// Grows by whichever is larger, m_inc or the request. With m_inc 1024 and 10 bytes needed on a
// full block it grows by 1024; a request of 5000 grows by 5000. The sum is formed in 64 bits so it
// cannot wrap before the INT32_MAX check.
void TMyMemory::AllocateBuffer(int32_t size)
{
    if (size < 0) size = 0;
    if (int64_t(m_writed) + size <= m_allocated) return;
    int64_t grown = int64_t(m_allocated) + (m_inc > size ? m_inc : size);
    if (grown > INT32_MAX) throw std::bad_alloc();
    void* p = std::realloc(m_buffer, size_t(grown));
    if (!p) throw std::bad_alloc();
    m_buffer = static_cast<uint8_t*>(p);
    m_allocated = int32_t(grown);
}

// index counts from the written end, and only index 0 appends and advances m_writed. A negative
// index patches bytes already written: WriteWORD(v, -4) rewrites the two bytes that start four
// bytes back.
template <class T> void TMyMemory::putLE(T v, int32_t index)
{
    AllocateBuffer(int32_t(sizeof(T)));
    int64_t at = int64_t(m_writed) + index;
    if (at < 0 || at + int64_t(sizeof(T)) > m_allocated) {
        // A patch outside the memory is a caller's fault; never write there.
        exUtils::debugOut("TMyMemory: write outside the buffer ignored\n");
        return;
    }
    // Converting to unsigned first keeps the shifts defined for the signed types.
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (size_t i = 0; i < sizeof(T); ++i) m_buffer[at + int64_t(i)] = uint8_t(u >> (8 * i));
    if (index == 0) m_writed += int32_t(sizeof(T));
}

// A position outside the block reads 0, yet index 0 still advances m_position. m_writed is not
// consulted here.
template <class T> T TMyMemory::getLE(int32_t index)
{
    int64_t at = int64_t(m_position) + index;
    std::make_unsigned_t<T> u = 0;
    if (at >= 0 && at + int64_t(sizeof(T)) <= m_allocated) {
        for (size_t i = 0; i < sizeof(T); ++i)
            u |= std::make_unsigned_t<T>(std::make_unsigned_t<T>(m_buffer[at + int64_t(i)]) << (8 * i));
    }
    if (index == 0) m_position += int32_t(sizeof(T));
    return static_cast<T>(u);
}

void TMyMemory::WriteBYTE(uint8_t data, int32_t index) { putLE<uint8_t>(data, index); }
void TMyMemory::WriteShort(int8_t data, int32_t index) { putLE<int8_t>(data, index); }
void TMyMemory::WriteWORD(uint16_t data, int32_t index) { putLE<uint16_t>(data, index); }
void TMyMemory::WriteSmall(int16_t data, int32_t index) { putLE<int16_t>(data, index); }
void TMyMemory::WriteDWORD(uint32_t data, int32_t index) { putLE<uint32_t>(data, index); }
void TMyMemory::WriteInteger(int32_t data, int32_t index) { putLE<int32_t>(data, index); }

void TMyMemory::WriteFromBuffer(const void* buf, int32_t size)
{
    if (size <= 0) return;
    AllocateBuffer(size);
    std::memcpy(m_buffer + m_writed, buf, size_t(size));
    m_writed += size;
}

uint8_t TMyMemory::ReadBYTE(int32_t index) { return getLE<uint8_t>(index); }
int8_t TMyMemory::ReadShort(int32_t index) { return getLE<int8_t>(index); }
uint16_t TMyMemory::ReadWORD(int32_t index) { return getLE<uint16_t>(index); }
int16_t TMyMemory::ReadSmall(int32_t index) { return getLE<int16_t>(index); }
uint32_t TMyMemory::ReadDWORD(int32_t index) { return getLE<uint32_t>(index); }
int32_t TMyMemory::ReadInteger(int32_t index) { return getLE<int32_t>(index); }

// This refuses anything past m_writed as well as past the block, so a short read leaves buf
// untouched rather than partly filled.
void TMyMemory::ReadToBuffer(void* buf, int32_t size)
{
    if (size <= 0 || size > ReadRemain() || m_position < 0 || int64_t(m_position) + size > m_allocated) return;
    std::memcpy(buf, m_buffer + m_position, size_t(size));
    m_position += size;
}

// A forward move reserves index bytes past the written end but advances only the read position.
void TMyMemory::Seek(int32_t index)
{
    if (index > 0) AllocateBuffer(index);
    m_position += index;
}

// The old contents are dropped, not copied. The new block is allocated before the old one is
// freed, so a throw leaves the old buffer in place.
void TMyMemory::SetStreamSize(int32_t size)
{
    if (size < 0) size = 0;
    uint8_t* p = static_cast<uint8_t*>(allocOrThrow(size));
    std::free(m_buffer);
    m_buffer = p;
    m_allocated = m_writed = size;
    m_position = 0;
}

// Gives the percentage of written bytes consumed; an empty buffer counts as finished (100).
float TMyMemory::Progress() const
{
    if (m_allocated == 0 || m_writed == 0) return 100.0f;
    return float(m_position) / float(m_writed) * 100.0f;
}

// The file is read into a new block before the old one is freed, so any failure leaves the
// contents and positions as they were.
bool TMyMemory::LoadFromFile(const std::string& filename)
{
    TMyFile f;
    if (!f.OpenRead(filename)) return false;
    int64_t size = f.Size();
    if (size < 0 || size > INT32_MAX) return false;
    void* p = std::malloc(size > 0 ? size_t(size) : 1);
    if (!p) return false;
    if (size > 0 && !f.Read(p, int32_t(size))) {
        std::free(p);
        return false;
    }
    std::free(m_buffer);
    m_buffer = static_cast<uint8_t*>(p);
    m_allocated = m_writed = int32_t(size);
    m_position = 0;
    return true;
}

// A short write discards the temporary file at once; otherwise Close commits it and its result is
// returned. With nothing written, an empty file is still committed.
bool TMyMemory::SaveToFile(const std::string& filename) const
{
    TMyFile f;
    if (!f.OpenWrite(filename)) return false;
    if (m_writed > 0 && !f.Write(m_buffer, m_writed)) {
        f.Discard();
        return false;
    }
    return f.Close();
}
