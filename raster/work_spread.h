// Independent pieces of work spread over threads: fn(i) for i in [0, n),
// each index once, on up to `threads` threads (the calling one among them),
// through the row bands' worker pool. Only for work whose pieces write
// disjoint memory and read nothing another piece writes: then the result
// does not depend on the threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <thread>

#include "raster/row_bands.h"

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
    rowBands::spread(n, threads, std::function<void(int32_t)>(std::ref(fn)));
}

}  // namespace workSpread
