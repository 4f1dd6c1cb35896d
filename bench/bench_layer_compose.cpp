// Compositing one fully painted 4096 x 4096 layer image onto another, per
// blend mode, against a plain memcpy of the same bytes.
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_rate.h"

#include "document/layer_mode.h"
#include "raster/block_vmtc.h"

namespace {

constexpr int kSide = 4096;
constexpr double kPixels = double(kSide) * kSide;

// Every block committed, pixels varied in colour and alpha.
std::unique_ptr<CBlockVMTC> paintedLayer(uint32_t seed)
{
    auto img = std::make_unique<CBlockVMTC>(kSide, kSide);
    TMTC row(kSide, 32);
    for (int band = 0; band < kSide; band += 32) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < kSide; ++x) {
                uint32_t v = (uint32_t(x) * 2654435761u) ^ (uint32_t(band + y) * 40503u) ^ seed;
                row.seekBGRA(x, y)->all = v * 2246822519u | 0x20000000u;
            }
        img->bltFrom(&row, 0, band, 255);
    }
    return img;
}

void setRate(benchmark::State& state) { setPixelRate(state, double(kPixels)); }

void BM_LayerBlt(benchmark::State& state)
{
    static auto src = paintedLayer(1);
    static auto dst = paintedLayer(2);
    const SLayerParam* row = getLayerModeInfo(int(state.range(0)));
    std::string name;
    getLayerModeName(int(state.range(0)), name);
    state.SetLabel(name);
    const sBox all{{{0, 0, kSide, kSide}}};
    for (auto _ : state) {
        dst->layerBlt(src.get(), TPoint{0, 0}, all, 200, row->fnPutA);
        benchmark::ClobberMemory();
    }
    setRate(state);
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t bytes = size_t(kSide) * kSide * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetLabel("memcpy of the same bytes");
    setRate(state);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerBlt)->DenseRange(0, LM_MAX_NUM - 1)->Unit(benchmark::kMillisecond);
