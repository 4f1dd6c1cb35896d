// Memory of an empty 10000 x 10000 layer image (every heap byte taken for
// it: block records, block views, row table) and of the same image after one
// dab-sized write.
#include <malloc.h>

#include <memory>

#include <benchmark/benchmark.h>

#include "raster/block_vmtc.h"

namespace {

size_t heapInUse() { return mallinfo2().uordblks; }

void BM_EmptyLayerMemory(benchmark::State& state)
{
    double empty = 0, afterDab = 0, pixelBytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto img = std::make_unique<CBlockVMTC>(10000, 10000);
        empty = double(heapInUse() - before);
        // A 64 x 64 dab off the block grid touches 3 x 3 blocks.
        img->setAlpha(sBox{{{5000, 5000, 64, 64}}}, 255);
        afterDab = double(heapInUse() - before);
        pixelBytes = double(img->getImageDataBytes());
        benchmark::DoNotOptimize(img.get());
    }
    state.counters["empty_bytes"] = empty;
    state.counters["after_dab_bytes"] = afterDab;
    state.counters["block_pixel_bytes"] = pixelBytes;
    state.counters["blocks"] = double(((10000 + 31) / 32) * ((10000 + 31) / 32));
}

}  // namespace

BENCHMARK(BM_EmptyLayerMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
