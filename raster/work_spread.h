// Independent pieces of work spread over threads: fn(i) for i in [0, n),
// each index once, on up to `threads` threads (the calling one among them).
// Only for work whose pieces write disjoint memory and read nothing another
// piece writes: then the result does not depend on the threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace workSpread {

// Threads worth using: one per hardware thread, at most 8.
inline int32_t defaultThreads()
{
    return int32_t(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// Returns when every piece is done; an exception from a piece is thrown
// again here after the other threads stop taking pieces.
template <class Fn>
void run(int32_t n, int32_t threads, Fn&& fn)
{
    threads = std::clamp(threads, 1, std::max(n, 1));
    if (threads == 1) {
        for (int32_t i = 0; i < n; ++i) fn(i);
        return;
    }
    std::atomic<int32_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        try {
            for (int32_t i = next++; i < n; i = next++) fn(i);
        } catch (...) {
            const std::lock_guard<std::mutex> g(failureLock);
            if (!failure) failure = std::current_exception();
            next = n;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads - 1));
    // A thread the system refuses leaves its share to the others.
    try {
        for (int32_t t = 1; t < threads; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
    }
    work();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace workSpread
