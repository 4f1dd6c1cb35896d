// Shared counter of the pixel benchmarks: pixels per second, printed by
// Google Benchmark as e.g. "pixels=1.3G/s" (1300 megapixels per second).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

inline void setPixelRate(benchmark::State& state, double pixelsPerIteration)
{
    state.counters["pixels"] =
        benchmark::Counter(pixelsPerIteration * double(state.iterations()), benchmark::Counter::kIsRate);
}
