// The fuzz input as a file, for readers that open a path: an anonymous
// memory file reached through /proc/self/fd, so no input touches the disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzInputFile {
public:
    FuzzInputFile(const uint8_t* data, size_t size) : m_fd(memfd_create("fuzz_input", MFD_CLOEXEC))
    {
        for (size_t done = 0; m_fd >= 0 && done < size;) {
            const ssize_t n = ::write(m_fd, data + done, size - done);
            if (n <= 0) break;
            done += size_t(n);
        }
    }
    ~FuzzInputFile()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    std::string path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};
