// What compositing costs when the layers hold little: a 10000 x 10000 paper
// of 1,000 layers of one pixel each, its view recomposed with the canvas
// colour hidden (as an opened PSD is shown, alpha kept) and shown, beside the
// same paper holding one fully painted layer; and the PSD of those 1,000
// layers opened into a fresh paper (read, layers put in, view composed).
//
// The program ends with the comparison the goal names: recomposing the
// 1,000 one-pixel layers over recomposing the one full layer (goal: under 2).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_null_window.h"
#include "bench/bench_paper_env.h"
#include "bench/bench_rate.h"

#include "document/flow_image.h"
#include "document/paper.h"
#include "raster/row_bands.h"
#include "recording/psd_exchange.h"

namespace {

constexpr int kSide = 10000;
constexpr int kLayers = 1000;

// Where layer i's pixel lies: spread over the whole paper.
TPoint pixelOf(int i) { return TPoint{(i * 7919) % kSide, (i * 104729) % kSide}; }

struct Scene {
    NullWindow window;
    std::unique_ptr<TPaper> paper;
    std::unique_ptr<TFlowImage> flow;
};

std::unique_ptr<Scene> makeScene(bool canvasHidden)
{
    benchEnv();
    auto sc = std::make_unique<Scene>();
    sc->paper = TPaper::Create(&sc->window);
    sc->flow = std::make_unique<TFlowImage>(sc->paper.get());
    sc->window.flow = sc->flow.get();
    sc->paper->eventEditCreate("bench", sc->flow.get(), kSide, kSide, kSide, kSide, 72, canvasHidden, true);
    return sc;
}

// The sparse paper: 1,000 layers above the first, one pixel each.
Scene* sparse(bool canvasHidden)
{
    static Scene* s[2] = {};
    Scene*& sc = s[canvasHidden];
    if (!sc) {
        sc = makeScene(canvasHidden).release();
        TPaper& p = *sc->paper;
        for (int i = 1; i <= kLayers; ++i) {
            p.CreateLayer(i, LM_STD, 255, true);
            const TPoint at = pixelOf(i);
            p.getLayerData(i)->imageTC->setPixel(at.x, at.y, 0xFF000000u | uint32_t(i * 2654435761u >> 8));
        }
    }
    return sc;
}

// The paper of one fully painted layer.
Scene* full(bool canvasHidden)
{
    static Scene* s[2] = {};
    Scene*& sc = s[canvasHidden];
    if (!sc) {
        sc = makeScene(canvasHidden).release();
        TPaper& p = *sc->paper;
        TMTC band(kSide, 32);
        CBlockVMTC& img = *p.getLayerData(0)->imageTC;
        for (int y0 = 0; y0 < kSide; y0 += 32) {
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < kSide; ++x)
                    band.seekBGRA(x, y)->all = (uint32_t(x) * 2654435761u ^ uint32_t(y0 + y) * 40503u) | 0x40000000u;
            img.bltFrom(&band, 0, y0, 255);
        }
    }
    return sc;
}

void recompose(benchmark::State& state, Scene* sc)
{
    TPaper& p = *sc->paper;
    // On the calling thread, so that its CPU time is the whole work.
    const rowBands::SConfig keep = rowBands::config();
    rowBands::config().threads = 1;
    for (auto _ : state) {
        p.UpdateVRAMPart(sBox{.x = 0, .y = 0, .w = kSide, .h = kSide}, false, false);
        benchmark::ClobberMemory();
    }
    rowBands::config() = keep;
    setPixelRate(state, double(kSide) * kSide);
}

void BM_RecomposeOnePixelLayers(benchmark::State& state) { recompose(state, sparse(state.range(0) != 0)); }
void BM_RecomposeOneFullLayer(benchmark::State& state) { recompose(state, full(state.range(0) != 0)); }

// The PSD bytes: an RGB file of 1,000 one-pixel layers (raw channels) and no
// merged image, 82 KB.
std::vector<uint8_t> psdBytes()
{
    std::vector<uint8_t> b;
    auto be = [](std::vector<uint8_t>& v, uint64_t x, int n) {
        for (int i = n - 1; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i)));
    };
    b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    be(b, 3, 2);
    be(b, kSide, 4);
    be(b, kSide, 4);
    be(b, 8, 2);
    be(b, 3, 2);
    be(b, 0, 4);
    be(b, 0, 4);
    std::vector<uint8_t> info, data;
    be(info, kLayers, 2);
    for (int i = 0; i < kLayers; ++i) {
        const TPoint at = pixelOf(i);
        be(info, uint32_t(at.y), 4);
        be(info, uint32_t(at.x), 4);
        be(info, uint32_t(at.y + 1), 4);
        be(info, uint32_t(at.x + 1), 4);
        be(info, 4, 2);
        const uint16_t ids[4] = {0xFFFF, 0, 1, 2};
        for (int k = 0; k < 4; ++k) {
            be(info, ids[k], 2);
            be(info, 3, 4);
            data.insert(data.end(), {0, 0, uint8_t(k == 0 ? 255 : i * (k * 40 + 1))});
        }
        info.insert(info.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 8, 0});
        be(info, 12, 4);
        info.insert(info.end(), 12, 0);
    }
    info.insert(info.end(), data.begin(), data.end());
    if (info.size() % 2) info.push_back(0);
    std::vector<uint8_t> lm;
    be(lm, info.size(), 4);
    lm.insert(lm.end(), info.begin(), info.end());
    be(lm, 0, 4);
    be(b, lm.size(), 4);
    b.insert(b.end(), lm.begin(), lm.end());
    be(b, 0, 2);
    return b;
}

void BM_OpenPsdOfOnePixelLayers(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = psdBytes();
    for (auto _ : state) {
        auto sc = makeScene(true);
        psdExchange::SPsdImport in;
        if (psdExchange::importPSD(bytes.data(), bytes.size(), in) != 0 ||
            psdExchange::putIntoPaper(in, "bench.psd", *sc->paper, sc->flow.get()) != 0) {
            state.SkipWithError("the file was not read");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.counters["layers"] = kLayers;
}

}  // namespace

BENCHMARK(BM_RecomposeOnePixelLayers)->ArgName("canvas_hidden")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecomposeOneFullLayer)->ArgName("canvas_hidden")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPsdOfOnePixelLayers)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    initializeInterleaved(&argc, argv, 3, 0.1);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nComparisons (median CPU time of the first over the second's):\n");
    for (int hidden : {1, 0}) {
        const std::string arg = "/canvas_hidden:" + std::to_string(hidden);
        const double a = reporter.median("BM_RecomposeOnePixelLayers" + arg);
        const double b = reporter.median("BM_RecomposeOneFullLayer" + arg);
        if (a <= 0 || b <= 0) continue;
        std::printf("  1,000 one-pixel layers / one full layer, canvas %s %8.2f  (goal under 2.00, %s)\n",
                    hidden ? "hidden" : "shown ", a / b, a / b < 2 ? "met" : "NOT MET");
    }
    benchmark::Shutdown();
    return 0;
}
