#include "raster/row_bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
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

namespace {

// Set on the pool's own threads: a pass started from inside a band runs
// there alone instead of waiting for threads that are busy with its caller.
thread_local bool t_inPool = false;

// One pass's bands, handed out in order to whichever thread is free, which
// evens out bands of unequal work.
struct SJob {
    const std::function<void(int32_t)>* band = nullptr;
    int32_t count = 0;
    std::atomic<int32_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;

    void work()
    {
        try {
            for (int32_t k = next++; k < count; k = next++) (*band)(k);
        } catch (...) {
            const std::lock_guard<std::mutex> g(failureLock);
            if (!failure) failure = std::current_exception();
            next = count;
        }
    }
};

// Worker threads that live as long as the process and sleep between passes:
// starting threads for every pass cost more than the small passes took.
// Never destroyed, so no pass can meet a pool being torn down at exit.
class CPool {
public:
    static CPool& get()
    {
        static CPool* pool = new CPool;
        return *pool;
    }

    // Runs job on the calling thread and on up to helpers pool threads;
    // false when another pass holds the pool (the caller then runs alone).
    bool run(SJob& job, int32_t helpers)
    {
        std::unique_lock<std::mutex> pass(m_passLock, std::try_to_lock);
        if (!pass.owns_lock()) return false;
        grow(helpers);
        {
            const std::lock_guard<std::mutex> g(m_lock);
            m_job = &job;
            m_seats = std::min<int32_t>(helpers, int32_t(m_threads.size()));
            ++m_generation;
        }
        m_wake.notify_all();
        job.work();
        std::unique_lock<std::mutex> lk(m_lock);
        m_seats = 0;  // every band is taken: late wakers must not join
        m_done.wait(lk, [&] { return m_active == 0; });
        m_job = nullptr;
        return true;
    }

private:
    // A thread the system refuses leaves its bands to the others.
    void grow(int32_t n)
    {
        try {
            while (int32_t(m_threads.size()) < n) {
                m_threads.emplace_back([this] { serve(); });
                m_threads.back().detach();
            }
        } catch (const std::system_error&) {
        }
    }

    void serve()
    {
        t_inPool = true;
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lk(m_lock);
        for (;;) {
            m_wake.wait(lk, [&] { return m_generation != seen; });
            seen = m_generation;
            if (m_seats <= 0 || !m_job) continue;
            --m_seats;
            ++m_active;
            SJob* job = m_job;
            lk.unlock();
            job->work();
            lk.lock();
            if (--m_active == 0) m_done.notify_all();
        }
    }

    std::mutex m_passLock;  // one pass at a time
    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;
    SJob* m_job = nullptr;
    uint64_t m_generation = 0;
    int32_t m_seats = 0;
    int32_t m_active = 0;
};

}  // namespace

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
    const std::function<void(int32_t)> band = [&](int32_t k) {
        const int32_t y0 = int32_t(std::max<int64_t>(top, first + int64_t(k) * rows));
        const int32_t y1 = int32_t(std::min<int64_t>(bottom, first + int64_t(k + 1) * rows));
        fn(y0, y1);
    };
    spread(count, threadsFor(pixelsPerRow * (int64_t(bottom) - top)), band);
}

void spread(int32_t n, int32_t threads, const std::function<void(int32_t)>& fn)
{
    if (n <= 0) return;
    threads = std::min(threads, n);
    SJob job;
    job.band = &fn;
    job.count = n;
    if (threads <= 1 || t_inPool || !CPool::get().run(job, threads - 1)) job.work();
    if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace rowBands
