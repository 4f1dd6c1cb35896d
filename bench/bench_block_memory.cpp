// Memory of an empty 10000 x 10000 layer image (every heap byte taken for
// it: row table, block records, block views) and of the same image after one
// dab-sized write; the same for a mask; and what 20 empty layers add to a
// 4000 x 3000 paper.
#include <malloc.h>

#include <memory>

#include <benchmark/benchmark.h>

#include "bench/bench_null_window.h"
#include "document/flow_image.h"
#include "document/paper.h"
#include "raster/block_vch.h"
#include "raster/block_vmtc.h"

namespace {

size_t heapInUse() { return mallinfo2().uordblks; }

void BM_EmptyLayerMemory(benchmark::State& state)
{
    double empty = 0, afterDab = 0, pixelBytes = 0, records = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto img = std::make_unique<CBlockVMTC>(10000, 10000);
        empty = double(heapInUse() - before);
        // A 64 x 64 dab off the block grid touches 3 x 3 blocks.
        img->setAlpha(sBox{{{5000, 5000, 64, 64}}}, 255);
        afterDab = double(heapInUse() - before);
        pixelBytes = double(img->getImageDataBytes());
        records = double(img->getRecordBytes());
        benchmark::DoNotOptimize(img.get());
    }
    state.counters["empty_bytes"] = empty;
    state.counters["after_dab_bytes"] = afterDab;
    state.counters["block_pixel_bytes"] = pixelBytes;
    state.counters["after_dab_record_bytes"] = records;
    state.counters["blocks"] = double(((10000 + 31) / 32) * ((10000 + 31) / 32));
    state.counters["goal_empty_under_64KiB"] = empty < 64 * 1024 ? 1 : 0;
}

void BM_EmptyMaskMemory(benchmark::State& state)
{
    double empty = 0, afterDab = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto img = std::make_unique<CBlockVCH>(10000, 10000);
        empty = double(heapInUse() - before);
        img->fillArea(sBox{{{5000, 5000, 64, 64}}}, 255);
        afterDab = double(heapInUse() - before);
        benchmark::DoNotOptimize(img.get());
    }
    state.counters["empty_bytes"] = empty;
    state.counters["after_dab_bytes"] = afterDab;
}

// 20 empty normal layers on a 4000 x 3000 paper: the heap they add, layer
// records, previews and undo state included.
void BM_PaperTwentyEmptyLayers(benchmark::State& state)
{
    double added = 0;
    for (auto _ : state) {
        NullWindow window;
        auto paper = TPaper::Create(&window);
        auto flow = std::make_unique<TFlowImage>(paper.get());
        paper->eventEditCreate("bench", flow.get(), 4000, 3000, 4000, 3000, 72, false, false);
        const size_t before = heapInUse();
        for (int i = 1; i <= 20; ++i) paper->CreateLayer(i, LM_STD, 255, true);
        added = double(heapInUse() - before);
        benchmark::DoNotOptimize(paper.get());
    }
    state.counters["added_bytes"] = added;
    state.counters["goal_under_1MB"] = added < 1000 * 1000 ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_EmptyLayerMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmptyMaskMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PaperTwentyEmptyLayers)->Unit(benchmark::kMillisecond)->Iterations(1);
