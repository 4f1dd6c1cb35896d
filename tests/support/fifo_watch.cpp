/*
 * Makes the FIFO and, only when mkfifo succeeds, starts a thread that every 5 ms opens the FIFO
 * for writing without blocking and writes one line to any reader that is waiting. The destructor
 * sets the stop flag and joins the thread before the path is removed.
 */
#include "tests/support/fifo_watch.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

FifoWatch::FifoWatch(std::string path) : m_path(std::move(path))
{
    m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
    // mkfifo fails when the path already exists, and then no writer thread is started.
    if (!m_made) return;
    m_writer = std::thread([this] {
        while (!m_stop) {
            // Succeeds only while a reader has the FIFO open or waits in its open.
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                const char line[] = "x=1\n";
                (void)!::write(fd, line, sizeof line - 1);
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

FifoWatch::~FifoWatch()
{
    m_stop = true;
    if (m_writer.joinable()) m_writer.join();
    // lstat does not follow links, so a file or link that replaced the FIFO is left in place.
    if (stillAFifo()) ::unlink(m_path.c_str());
}

bool FifoWatch::stillAFifo() const
{
    struct stat st;
    return ::lstat(m_path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace testsupport
