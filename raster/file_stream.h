// TFileStream: a stream on a file, opened by name and mode (fm... flags).
// fmCreate never empties the existing file in place: it writes a temporary
// file beside it, put in place by Commit, or by the destructor unless a write
// failed or Discard was called; the old file stays as it was until then.
// Sharing flags are accepted and ignored. Open through Open (nullptr when the
// file cannot be opened or created) or vclUtil::tryCreateFileStream.
#pragma once

#include <memory>
#include <string>

#include "raster/stream.h"

constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFF00;

class TFileStream : public TStream {
public:
    static std::unique_ptr<TFileStream> Open(const std::string& filename, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    bool SetSize(int64_t newSize) override;

    const std::string& FileName() const { return m_name; }
    // Created files: puts the file in place; false (old file untouched) when a
    // write failed or the rename failed. Other files: closes; true.
    // The stream is closed afterwards either way.
    bool Commit();
    // Created files: drops the new file and keeps the old one.
    void Discard();

private:
    TFileStream() = default;

    int m_fd = -1;
    bool m_failed = false;
    bool m_result = true;  // of the Commit or Discard that closed it
    std::string m_name;
    std::string m_temp;  // non-empty for created files until committed
};
