// TMyMemory: a growable byte buffer with a read position and a written length.
// Writes append little-endian values at the written end (or patch bytes near
// it with a non-zero index); reads consume from the read position. Decoders of
// outside data ask ReadRemain before every read the data might not hold: the
// typed reads do not check the written length. A read outside the allocated
// memory answers 0 instead of touching foreign memory.
// Growth that runs out of memory throws std::bad_alloc; nothing else throws.
#pragma once

#include <cstdint>
#include <string>

class TMyMemory {
public:
    explicit TMyMemory(int32_t inc);
    ~TMyMemory();
    TMyMemory(const TMyMemory&) = delete;
    TMyMemory& operator=(const TMyMemory&) = delete;

    // Room for size more bytes after the written end; grows by max(m_inc, size).
    void AllocateBuffer(int32_t size);

    void WriteBYTE(uint8_t data, int32_t index = 0);
    void WriteShort(int8_t data, int32_t index = 0);
    void WriteWORD(uint16_t data, int32_t index = 0);
    void WriteSmall(int16_t data, int32_t index = 0);
    void WriteDWORD(uint32_t data, int32_t index = 0);
    void WriteInteger(int32_t data, int32_t index = 0);
    void WriteFromBuffer(const void* buf, int32_t size);

    uint8_t ReadBYTE(int32_t index = 0);
    int8_t ReadShort(int32_t index = 0);
    uint16_t ReadWORD(int32_t index = 0);
    int16_t ReadSmall(int32_t index = 0);
    uint32_t ReadDWORD(int32_t index = 0);
    int32_t ReadInteger(int32_t index = 0);
    // Copies size bytes when that many remain; otherwise does nothing.
    void ReadToBuffer(void* buf, int32_t size);
    int32_t ReadRemain() const { return m_writed - m_position; }

    void Seek(int32_t index);
    void WritedSeek(int32_t index) { m_writed += index; }
    void SetPosition(int32_t pos) { m_position = pos; }
    void SetWrited(int32_t pos) { m_writed = pos; }
    void First() { m_position = 0; }
    void Last() { m_position = m_writed; }
    void Clear() { m_position = m_writed = 0; }
    // Fresh memory of size bytes, all counted as written (contents undefined).
    void SetStreamSize(int32_t size);

    uint8_t* BeginBuffer() { return m_buffer; }
    uint8_t* PositionBuffer() { return m_buffer + m_position; }
    uint8_t* WritedBuffer() { return m_buffer + m_writed; }

    float Progress() const;

    // Replaces the contents with the whole file. False (contents unchanged)
    // when the file cannot be opened, is 2^31 bytes or more, or reads short.
    bool LoadFromFile(const std::string& filename);
    // Writes the m_writed bytes through a temporary file renamed over the
    // target; false (old file untouched) when any step fails.
    bool SaveToFile(const std::string& filename) const;

    int32_t m_position = 0;
    int32_t m_allocated = 0;
    int32_t m_writed = 0;
    int32_t m_inc = 0;

private:
    template <class T> void putLE(T v, int32_t index);
    template <class T> T getLE(int32_t index);

    uint8_t* m_buffer = nullptr;
};
