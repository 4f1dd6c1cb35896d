// Row bands on the worker pool: every row once, failures carried back, and
// passes started inside a band or from two threads at once.
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "raster/row_bands.h"

namespace {

// The guard saves the global configuration when constructed and restores it when destroyed. This
// way a test that changes rowBands::config() returns it to its earlier state even when an
// assertion leaves the test early.
struct KeepConfig {
    rowBands::SConfig c = rowBands::config();
    ~KeepConfig() { rowBands::config() = c; }
};

// Rows [top, bottom) as counts of how often each was visited.
std::vector<int> visit(int32_t top, int32_t bottom)
{
    // The counters are atomic because bands may run on several threads at once. They are indexed
    // by y - top, so ranges with a negative top work.
    std::vector<std::atomic<int>> seen(size_t(bottom - top));
    rowBands::run(top, bottom, 1, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) ++seen[size_t(y - top)];
    });
    std::vector<int> out;
    for (auto& s : seen) out.push_back(s.load());
    return out;
}

TEST(RowBands, EveryRowOnceForAnySplitAndThreadCount)
{
    KeepConfig keep;
    struct Case {
        int32_t rows, threads, top, bottom;
    };
    // The cases include zero rows, more threads than bands, a one-row range and ranges starting
    // below zero.
    for (const Case c : {Case{0, 1, 0, 50}, Case{1, 1, -3, 40}, Case{7, 3, -20, 101}, Case{32, 8, 5, 1000},
                         Case{4, 2, 3, 4}, Case{16, 64, 0, 2000}}) {
        rowBands::config() = rowBands::SConfig{.rows = c.rows, .threads = c.threads, .minPixelsForThreads = 0};
        EXPECT_EQ(visit(c.top, c.bottom), std::vector<int>(size_t(c.bottom - c.top), 1))
            << "rows " << c.rows << " threads " << c.threads;
    }
}

TEST(RowBands, AFailingBandIsThrownAgainAndThePoolStaysUsable)
{
    KeepConfig keep;
    rowBands::config() = rowBands::SConfig{.rows = 2, .threads = 4, .minPixelsForThreads = 0};
    // The band starting at row 60 throws, and run must throw the same exception again to its
    // caller.
    EXPECT_THROW(rowBands::run(0, 200, 1,
                               [](int32_t y0, int32_t) {
                                   if (y0 == 60) throw std::runtime_error("band");
                               }),
                 std::runtime_error);
    // A full pass afterwards shows the pool still runs every band.
    EXPECT_EQ(visit(0, 200), std::vector<int>(200, 1));
}

TEST(RowBands, PassesInsideBandsAndFromTwoThreadsComplete)
{
    KeepConfig keep;
    rowBands::config() = rowBands::SConfig{.rows = 4, .threads = 4, .minPixelsForThreads = 0};
    std::atomic<int> inner{0};
    // The 64 rows in bands of 4 give 16 outer calls, each starting a nested 16-row pass. Finishing
    // at all shows that nested passes complete.
    rowBands::run(0, 64, 1, [&](int32_t, int32_t) {
        rowBands::run(0, 16, 1, [&](int32_t y0, int32_t y1) { inner += y1 - y0; });
    });
    EXPECT_EQ(inner.load(), 16 * 16);

    std::vector<int> a, b;
    // Two threads each run 50 passes at the same time, and each must see every row exactly once.
    std::thread other([&] {
        for (int i = 0; i < 50; ++i) a = visit(0, 300);
    });
    for (int i = 0; i < 50; ++i) b = visit(0, 300);
    other.join();
    EXPECT_EQ(a, std::vector<int>(300, 1));
    EXPECT_EQ(b, std::vector<int>(300, 1));
}

}  // namespace
