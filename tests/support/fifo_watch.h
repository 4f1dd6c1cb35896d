// A FIFO for tests of code that must not read one. Opening a FIFO to read
// blocks until a writer comes: while the watch lives, a writer comes to
// every reader that waits and gives it a line, so that code which opens the
// FIFO fails its test instead of hanging it.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class FifoWatch {
public:
    explicit FifoWatch(std::string path);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool made() const { return m_made; }
    // True while the path is still this FIFO (nothing wrote a file over it).
    bool stillAFifo() const;

private:
    std::string m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::thread m_writer;
};

}  // namespace testsupport
