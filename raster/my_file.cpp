/*
 * Wraps one POSIX file descriptor so that reads and writes either move the whole count or fail.
 * Reads open only regular files through openRegular. Writes go to a temporary file from
 * saveFile::createTemp. m_failed records any failed write since OpenWrite, and a non-empty
 * m_target marks the writing state. Close then hands the descriptor to saveFile::discard or
 * saveFile::commit, chosen by m_failed. Both Open calls first run Close on whatever was open, so a
 * pending save is committed or discarded before the object is reused.
 */
#include "raster/my_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "raster/save_file.h"

namespace myFile {

int openRegular(const std::string& path, int flags)
{
    // Without waiting for a FIFO's other end; blocking again once it is known
    // to be a file.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    // The status flags are fetched before the checks so the added O_NONBLOCK can be cleared from
    // them. Any failed check closes fd before returning -1, so no descriptor is left open.
    const int status = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
        ((flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace myFile

TMyFile::~TMyFile() { Close(); }

void TMyFile::closeFd()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// m_target stays empty for a read handle, so a later Close only closes the descriptor.
bool TMyFile::OpenRead(const std::string& filename)
{
    Close();
    m_fd = myFile::openRegular(filename, O_RDONLY);
    return m_fd >= 0;
}

// An empty name fails only after the earlier file has been closed. m_temp keeps the temporary path
// for commit or discard. Resetting m_failed starts each save with a clean record.
bool TMyFile::OpenWrite(const std::string& filename)
{
    Close();
    if (filename.empty()) return false;
    std::string temp;
    int fd = saveFile::createTemp(filename, temp);
    if (fd < 0) return false;
    m_fd = fd;
    m_failed = false;
    m_target = filename;
    m_temp = temp;
    return true;
}

// Loops until size bytes arrive and retries on EINTR. End of file (0) or an error fails, possibly
// after part of the buffer was already filled. A size of 0 succeeds without any read.
bool TMyFile::Read(void* p, int32_t size)
{
    if (m_fd < 0 || size < 0) return false;
    auto* b = static_cast<uint8_t*>(p);
    int32_t done = 0;
    while (done < size) {
        ssize_t n = ::read(m_fd, b + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += int32_t(n);
    }
    return true;
}

// A partial write keeps looping, so only an error or a zero return fails. Every refusal sets
// m_failed, which turns the later Close into a discard.
bool TMyFile::Write(const void* p, int32_t size)
{
    if (m_fd < 0 || size < 0) {
        m_failed = true;
        return false;
    }
    auto* b = static_cast<const uint8_t*>(p);
    int32_t done = 0;
    while (done < size) {
        ssize_t n = ::write(m_fd, b + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        done += int32_t(n);
    }
    return true;
}

namespace {
// Reads byte by byte so a short file leaves the remaining bytes zero, then assembles them
// little-endian: 0x34 then 0x12 give 0x1234 for uint16_t.
template <class T> T readLE(TMyFile& f)
{
    uint8_t b[sizeof(T)] = {};
    // Bytes that could not be read stay 0; ReadBYTE and friends report nothing.
    for (size_t i = 0; i < sizeof(T); ++i)
        if (!f.Read(&b[i], 1)) break;
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v = T(v | T(T(b[i]) << (8 * i)));
    return v;
}
// The result of Write is dropped here; a failure is still kept in m_failed.
template <class T> void writeLE(TMyFile& f, T v)
{
    uint8_t b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = uint8_t(v >> (8 * i));
    f.Write(b, int32_t(sizeof(T)));
}
}  // namespace

uint8_t TMyFile::ReadBYTE() { return readLE<uint8_t>(*this); }
uint16_t TMyFile::ReadWORD() { return readLE<uint16_t>(*this); }
uint32_t TMyFile::ReadDWORD() { return readLE<uint32_t>(*this); }
void TMyFile::WriteBYTE(uint8_t data) { writeLE(*this, data); }
void TMyFile::WriteWORD(uint16_t data) { writeLE(*this, data); }
void TMyFile::WriteDWORD(uint32_t data) { writeLE(*this, data); }

// A relative lseek, so a negative size moves backwards.
bool TMyFile::Seek(int32_t size)
{
    if (m_fd < 0) return false;
    return ::lseek(m_fd, size, SEEK_CUR) >= 0;
}

int64_t TMyFile::Size() const
{
    if (m_fd < 0) return -1;
    struct stat st;
    if (::fstat(m_fd, &st) != 0) return -1;
    return int64_t(st.st_size);
}

// For a write handle, m_fd is handed to saveFile::discard or commit and then only forgotten;
// closeFd is not called on it.
bool TMyFile::Close()
{
    if (m_fd < 0) return true;
    if (m_target.empty()) {
        closeFd();
        return true;
    }
    bool ok;
    if (m_failed) {
        saveFile::discard(m_fd, m_temp);
        ok = false;
    } else {
        ok = saveFile::commit(m_fd, m_temp, m_target);
    }
    m_fd = -1;
    m_target.clear();
    m_temp.clear();
    return ok;
}

// Unlike Close, this ignores m_failed and always drops the temporary file, leaving the target as
// it was.
void TMyFile::Discard()
{
    if (m_fd < 0) return;
    if (m_target.empty()) {
        closeFd();
        return;
    }
    saveFile::discard(m_fd, m_temp);
    m_fd = -1;
    m_target.clear();
    m_temp.clear();
}
