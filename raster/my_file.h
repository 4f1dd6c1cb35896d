// TMyFile: one open file with reads and writes that succeed only when the
// full count moved.
// A file opened with OpenWrite is written to a temporary file beside the
// target; Close renames it over the target only when every write succeeded,
// so a failed save leaves the previous file as it was. Discard drops the
// temporary file instead (for callers that detect their own failure).
// Never throws.
#pragma once

#include <cstdint>
#include <string>

class TMyFile {
public:
    TMyFile() = default;
    ~TMyFile();
    TMyFile(const TMyFile&) = delete;
    TMyFile& operator=(const TMyFile&) = delete;

    bool OpenRead(const std::string& filename);
    bool OpenWrite(const std::string& filename);
    bool IsOpen() const { return m_fd >= 0; }

    bool Read(void* p, int32_t size);
    bool Write(const void* p, int32_t size);

    // Missing bytes read as 0; a failed typed write makes Close fail.
    uint8_t ReadBYTE();
    uint16_t ReadWORD();
    uint32_t ReadDWORD();
    void WriteBYTE(uint8_t data);
    void WriteWORD(uint16_t data);
    void WriteDWORD(uint32_t data);

    // Moves by size bytes from the current position; false when refused.
    bool Seek(int32_t size);
    // The file's size in bytes, -1 when nothing is open.
    int64_t Size() const;

    // Closes the file. For a file opened for writing, puts the written file in
    // place; false when a write failed or the file could not be put in place
    // (the old file is then untouched). True when nothing is open.
    bool Close();
    // Closes a file opened for writing without putting it in place.
    void Discard();

private:
    void closeFd();

    int m_fd = -1;
    bool m_failed = false;
    std::string m_target;  // non-empty while writing
    std::string m_temp;
};

namespace myFile {

// Opens an existing file with open(2)'s flags only when it is a regular
// file: a FIFO, a device or a folder is refused at once (-1) instead of
// blocking in the open or reading without end.
int openRegular(const std::string& path, int flags);

}  // namespace myFile
