#include "raster/row_bands.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace rowBands {

SConfig& config()
{
    static SConfig c;
    return c;
}

int32_t threadsFor(int64_t pixels)
{
    const SConfig& c = config();
    if (c.rows <= 0 || pixels < c.minPixelsForThreads) return 1;
    int64_t n = c.threads > 0 ? c.threads : int64_t(std::thread::hardware_concurrency());
    // Each thread gets at least the threshold's worth of pixels: waking a
    // thread costs more than a small share of a pass.
    if (c.minPixelsForThreads > 0) n = std::min(n, pixels / c.minPixelsForThreads);
    return int32_t(std::clamp<int64_t>(n, 1, 64));
}

void run(int32_t top, int32_t bottom, int64_t pixelsPerRow, const std::function<void(int32_t, int32_t)>& fn)
{
    if (bottom <= top) return;
    const int32_t rows = config().rows;
    if (rows <= 0) {
        fn(top, bottom);
        return;
    }
    // Band k covers [first + k * rows, first + (k + 1) * rows) within [top, bottom).
    const int64_t first = int64_t(top) - ((int64_t(top) % rows) + rows) % rows;
    const int32_t count = int32_t((int64_t(bottom) - first + rows - 1) / rows);
    auto band = [&](int32_t k) {
        const int32_t y0 = int32_t(std::max<int64_t>(top, first + int64_t(k) * rows));
        const int32_t y1 = int32_t(std::min<int64_t>(bottom, first + int64_t(k + 1) * rows));
        fn(y0, y1);
    };
    const int32_t threads = std::min(count, threadsFor(pixelsPerRow * (int64_t(bottom) - top)));
    if (threads <= 1) {
        for (int32_t k = 0; k < count; ++k) band(k);
        return;
    }
    // Bands go out in order to whichever thread is free, which evens out
    // bands of unequal work.
    std::atomic<int32_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        try {
            for (int32_t k = next++; k < count; k = next++) band(k);
        } catch (...) {
            const std::lock_guard<std::mutex> g(failureLock);
            if (!failure) failure = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads - 1));
    // A thread the system refuses leaves its bands to the others.
    try {
        for (int32_t t = 1; t < threads; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
    }
    work();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace rowBands
