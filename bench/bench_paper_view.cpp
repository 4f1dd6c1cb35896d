// A 4000 x 3000 paper of 20 painted layers (two groups, two clipping groups)
// shown turned by 15 degrees at 100 %, 50 % and 33 %: the whole recomposition
// (layers, zoom caches, view image) and the recomposition of one 256 x 256
// dirty rectangle, which bounds the latency of painting.
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_rate.h"

#include "document/flow_image.h"
#include "document/paper.h"
#include "bench/bench_null_window.h"
#include "raster/row_bands.h"

namespace {

constexpr int kW = 4000, kH = 3000;

struct Scene {
    NullWindow window;
    std::unique_ptr<TPaper> paper;
    std::unique_ptr<TFlowImage> flow;
};

// Layer i is painted over a 1600 x 1200 area that wanders across the paper.
Scene* scene()
{
    static Scene* s = [] {
        auto* sc = new Scene;
        sc->paper = TPaper::Create(&sc->window);
        sc->flow = std::make_unique<TFlowImage>(sc->paper.get());
        TPaper& p = *sc->paper;
        p.eventEditCreate("bench", sc->flow.get(), kW, kH, kW, kH, 72, false, false);
        TMTC patch(1600, 1200);
        for (int i = 1; i < 20; ++i) {
            p.CreateLayer(i, i % 5 == 3 ? LM_MUL : LM_STD, uint8_t(160 + i * 4), true);
            CLayerData* ld = p.getLayerData(i);
            if (i == 4 || i == 11) ld->trans = 200;                   // group heads
            if ((i >= 5 && i <= 7) || (i >= 12 && i <= 13)) ld->setGroupLevel(1);
            if (i == 9 || i == 10 || i == 16) ld->underLyrClip = true;  // clipped onto 8 and 15
            for (int y = 0; y < 1200; ++y)
                for (int x = 0; x < 1600; ++x) {
                    const uint32_t v = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u) ^ uint32_t(i * 977);
                    patch.seekBGRA(x, y)->all = (v * 2246822519u) | 0x40000000u;
                }
            ld->imageTC->bltFrom(&patch, (i * 131) % (kW - 1600), (i * 97) % (kH - 1200), 255);
        }
        p.SetViewRotPoint(kW / 2, kH / 2);
        p.SetViewDegree(15);
        return sc;
    }();
    return s;
}

// split 0: one whole-box pass per layer (the composition before row bands);
// 1: row bands on the calling thread; 2: row bands on every hardware thread.
void BM_FullRecompose(benchmark::State& state)
{
    TPaper& p = *scene()->paper;
    p.SetZoomFraction(1, int32_t(state.range(0)));
    const rowBands::SConfig keep = rowBands::config();
    if (state.range(1) == 0) rowBands::config().rows = 0;
    if (state.range(1) == 1) rowBands::config().threads = 1;
    for (auto _ : state) {
        p.UpdateVRAM(false, true);
        p.makeRotVRAM2();
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = rowBands::threadsFor(int64_t(kW) * kH);
    rowBands::config() = keep;
    setPixelRate(state, double(kW) * kH);
}

// The layers alone into the composed image (no caches, no view), as the split above.
void BM_ComposeOnly(benchmark::State& state)
{
    TPaper& p = *scene()->paper;
    const rowBands::SConfig keep = rowBands::config();
    if (state.range(0) == 0) rowBands::config().rows = 0;
    if (state.range(0) == 1) rowBands::config().threads = 1;
    for (auto _ : state) {
        p.UpdateVRAMPart(sBox{.x = 0, .y = 0, .w = kW, .h = kH}, false, false);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = rowBands::threadsFor(int64_t(kW) * kH);
    rowBands::config() = keep;
    setPixelRate(state, double(kW) * kH);
}

void BM_DirtyRect256(benchmark::State& state)
{
    Scene* sc = scene();
    TPaper& p = *sc->paper;
    p.SetZoomFraction(1, int32_t(state.range(0)));
    p.UpdateVRAM(false, true);
    p.makeRotVRAM2();
    const sRect r{.x0 = 1800, .y0 = 1300, .x1 = 1800 + 256, .y1 = 1300 + 256};
    for (auto _ : state) {
        p.UpdateVRAMPart(sBox{.x = r.x0, .y = r.y0, .w = 256, .h = 256}, false, true);
        p.updateViewPart(&sc->window, &r);
        benchmark::ClobberMemory();
    }
    setPixelRate(state, 256.0 * 256);
}

// The yardstick read in the same run: one copy of the composed bytes.
void BM_MemcpyComposed(benchmark::State& state)
{
    std::vector<uint8_t> from(size_t(kW) * kH * 4, 0x5A), to(size_t(kW) * kH * 4);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
    setPixelRate(state, double(kW) * kH);
}

BENCHMARK(BM_MemcpyComposed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRecompose)
    ->ArgNames({"zoom_1_over", "split"})
    ->ArgsProduct({{1, 2, 3}, {0, 1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeOnly)->ArgName("split")->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirtyRect256)->ArgName("zoom_1_over")->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
