/*
 * Wraps a POSIX file descriptor as a TStream. Open either writes a temporary file beside the
 * target for fmCreate, or opens the named file for the access the low mode bits choose. Read,
 * Write, Seek and SetSize loop over or forward to the system calls. A failed write sets m_failed,
 * which Commit checks so a created file is dropped instead of put in place. Commit and Discard
 * both close the descriptor and set it to -1, after which the other calls do nothing.
 */
#include "raster/file_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "raster/my_file.h"
#include "raster/save_file.h"

std::unique_ptr<TFileStream> TFileStream::Open(const std::string& filename, uint16_t mode)
{
    if (filename.empty()) return nullptr;
    std::unique_ptr<TFileStream> s(new TFileStream);
    s->m_name = filename;
    // fmCreate is 0xFF00, so every one of those bits must be set; a mode with only some of them
    // falls through to the access switch.
    if ((mode & fmCreate) == fmCreate) {
        s->m_fd = saveFile::createTemp(filename, s->m_temp);
        if (s->m_fd < 0) return nullptr;
        return s;
    }
    int flags = O_CLOEXEC;
    // A value of 3 in the two access bits opens read-only, like fmOpenRead.
    switch (mode & 3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    s->m_fd = myFile::openRegular(filename, flags);
    if (s->m_fd < 0) return nullptr;
    return s;
}

TFileStream::~TFileStream() { Commit(); }

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    if (m_fd < 0 || count <= 0) return 0;
    auto* b = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::read(m_fd, b + done, size_t(count - done));
        // An interrupted call is retried; end of file or another error ends the loop with the
        // bytes read so far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    if (m_fd < 0 || count < 0) {
        m_failed = true;
        return 0;
    }
    auto* b = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(m_fd, b + done, size_t(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failed = true;
            break;
        }
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (m_fd < 0) return -1;
    int whence = origin == soBeginning ? SEEK_SET : origin == soEnd ? SEEK_END : SEEK_CUR;
    off_t r = ::lseek(m_fd, off_t(offset), whence);
    return r < 0 ? -1 : int64_t(r);
}

bool TFileStream::SetSize(int64_t newSize)
{
    if (m_fd < 0 || newSize < 0) return false;
    if (::ftruncate(m_fd, off_t(newSize)) != 0) return false;
    // Keeps the position inside the shortened file.
    if (Position() > newSize) Seek(newSize, soBeginning);
    return true;
}

bool TFileStream::Commit()
{
    // A repeated Commit, or a Commit after Discard, returns the stored result without touching
    // anything.
    if (m_fd < 0) return m_result;
    bool ok = true;
    if (m_temp.empty()) {
        ::close(m_fd);
    } else if (m_failed) {
        saveFile::discard(m_fd, m_temp);
        ok = false;
    } else {
        ok = saveFile::commit(m_fd, m_temp, m_name);
    }
    m_fd = -1;
    m_temp.clear();
    m_result = ok;
    return ok;
}

void TFileStream::Discard()
{
    if (m_fd < 0) return;
    if (m_temp.empty()) ::close(m_fd);
    else {
        saveFile::discard(m_fd, m_temp);
        m_result = false;
    }
    m_fd = -1;
    m_temp.clear();
}
