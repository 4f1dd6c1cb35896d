// Row bands: a large compositing pass split into bands of whole rows, each
// band worked through completely (every layer onto it) while its rows are in
// the cache, and bands spread over worker threads (a pool that sleeps between
// passes; a pass started inside a band stays on its thread). Only passes whose
// every destination row depends on nothing but the same rows of their sources, and
// whose bands write disjoint rows, may run in bands: then the bytes do not
// depend on the split or on the threads.
#pragma once

#include <cstdint>
#include <functional>

namespace rowBands {

struct SConfig {
    int32_t rows = 32;                      // rows per band; 0: one band on the calling thread
    int32_t threads = 0;                    // 0: one per hardware thread
    int64_t minPixelsForThreads = 1 << 17;  // pixels per thread at least; smaller passes stay on the calling thread
};

// Read by every banded pass; tests and benchmarks change it.
SConfig& config();

// The threads a pass of `pixels` pixels would use.
int32_t threadsFor(int64_t pixels);

// Calls fn(y0, y1) once for each band [y0, y1) of [top, bottom); inner band
// edges fall on multiples of the band height. Returns when every band is
// done; an exception from a band is thrown again here after the others end.
void run(int32_t top, int32_t bottom, int64_t pixelsPerRow, const std::function<void(int32_t, int32_t)>& fn);

// Calls fn(i) once for each i in [0, n) on up to `threads` threads of the same
// pool (the calling one among them). Only for pieces that write disjoint
// memory and read nothing another piece writes. Exceptions as for run.
void spread(int32_t n, int32_t threads, const std::function<void(int32_t)>& fn);

}  // namespace rowBands
