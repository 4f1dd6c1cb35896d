// What an open picture costs. A new empty document (paper, work image,
// first layer made active, as File → New does) beside the yardstick measured
// in the same run: a plain fill of 4 bytes per pixel of the same size in
// fresh memory (and the same in memory asking for large pages). Then how
// the cost grows: documents of 1000², 4000² and 10000² pixels, with 1, 10,
// 50 and 100 layers added as the layer panel adds them, and the undo memory
// of strokes against the bound the undo depth sets. Counters: resident
// memory the document added ("rss_MB", read from /proc), bytes per pixel,
// and time per megapixel or per layer. The program ends with the table of
// ratios (goals: creation at most 1.5× the fill, at most 600 MB for 10000²,
// growth linear, undo within its bound).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_null_window.h"
#include "bench/bench_paper_env.h"
#include "bench/bench_random_stroke.h"
#include "document/flow_image.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "tests/document/paint_main.h"

namespace {

// Resident bytes of this process.
int64_t residentBytes()
{
    std::ifstream f("/proc/self/statm");
    int64_t size = 0, resident = 0;
    f >> size >> resident;
    return resident * int64_t(sysconf(_SC_PAGESIZE));
}

// Freed memory handed back first, so that the next figure starts clean.
int64_t settledResident()
{
    malloc_trim(0);
    return residentBytes();
}

struct Doc {
    NullWindow window;
    std::unique_ptr<TPaper> paper;
    std::unique_ptr<TFlowImage> flow;
};

// File → New: the paper, its work image, the first layer made active.
std::unique_ptr<Doc> newDocument(int32_t w, int32_t h)
{
    benchEnv();
    auto d = std::make_unique<Doc>();
    d->paper = TPaper::Create(&d->window);
    d->flow = std::make_unique<TFlowImage>(d->paper.get());
    d->window.flow = d->flow.get();
    if (!d->paper->EventEditCreate("bench.lvn", d->flow.get(), w, h, 72, false, true) ||
        !d->paper->EventLayerActive(d->flow.get(), 0))
        return nullptr;
    return d;
}

void closeDocument(std::unique_ptr<Doc>& d)
{
    d.reset();
    Paper::setActiveDrawWindow(nullptr);
}

// The figures the ratio table is made of, by name.
std::map<std::string, double>& figures()
{
    static std::map<std::string, double> f;
    return f;
}

double seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PlainFill(benchmark::State& state)
{
    const int64_t n = state.range(0) * state.range(0);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto* p = static_cast<uint32_t*>(std::malloc(size_t(n) * 4));
        std::fill_n(p, n, 0xFFFFFFFFu);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
        total += seconds(t0);
        state.PauseTiming();
        std::free(p);
        state.ResumeTiming();
    }
    const double per = total / double(state.iterations());
    figures()["fill " + std::to_string(state.range(0))] = per;
    state.counters["ms"] = per * 1e3;
}

// The same fill in fresh memory that asks for large pages, as the
// document's large images do: where touching fresh memory is slow this is
// the fairer yardstick.
void BM_LargePageFill(benchmark::State& state)
{
    const int64_t n = state.range(0) * state.range(0);
    const size_t bytes = size_t(n) * 4;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) {
            state.SkipWithError("no memory");
            break;
        }
        madvise(m, bytes, MADV_HUGEPAGE);
        auto* p = static_cast<uint32_t*>(m);
        std::fill_n(p, n, 0xFFFFFFFFu);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
        total += seconds(t0);
        state.PauseTiming();
        munmap(m, bytes);
        state.ResumeTiming();
    }
    const double per = total / double(std::max<int64_t>(state.iterations(), 1));
    figures()["large fill " + std::to_string(state.range(0))] = per;
    state.counters["ms"] = per * 1e3;
}

// Creating the document is timed; measuring and closing it is not.
void BM_NewDocument(benchmark::State& state)
{
    const int32_t side = int32_t(state.range(0));
    double total = 0, rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t before = settledResident();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        auto d = newDocument(side, side);
        total += seconds(t0);
        state.PauseTiming();
        if (!d) {
            state.SkipWithError("the document was refused");
            break;
        }
        rss = double(residentBytes() - before);
        closeDocument(d);
        state.ResumeTiming();
    }
    const double per = total / double(std::max<int64_t>(state.iterations(), 1));
    const double px = double(side) * side;
    figures()["new " + std::to_string(side)] = per;
    figures()["rss " + std::to_string(side)] = rss;
    state.counters["ms"] = per * 1e3;
    state.counters["rss_MB"] = rss / 1e6;
    state.counters["B_per_px"] = rss / px;
    state.counters["ns_per_px"] = per * 1e9 / px;
}

// A document of side² pixels to which layers - 1 layers are added as the
// layer panel adds them (one event each); the adding is timed.
void BM_Layers(benchmark::State& state)
{
    const int32_t side = int32_t(state.range(0));
    const int32_t layers = int32_t(state.range(1));
    double total = 0, rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t before = settledResident();
        auto d = newDocument(side, side);
        if (!d) {
            state.SkipWithError("the document was refused");
            break;
        }
        d->paper->makeUndoMngrEx();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int32_t i = 1; i < layers; ++i)
            d->paper->eventLayerAdd(d->flow.get(), d->paper->getLayerCount(), side, side, LM_STD, 255, true, true);
        total += seconds(t0);
        state.PauseTiming();
        if (d->paper->getLayerCount() != layers) {
            state.SkipWithError("a layer was refused");
            break;
        }
        rss = double(residentBytes() - before);
        closeDocument(d);
        state.ResumeTiming();
    }
    const double per = total / double(std::max<int64_t>(state.iterations(), 1));
    const std::string key = std::to_string(side) + " x " + std::to_string(layers);
    figures()["layers time " + key] = per;
    figures()["layers rss " + key] = rss;
    state.counters["rss_MB"] = rss / 1e6;
    state.counters["ms_per_layer"] = layers > 1 ? per * 1e3 / (layers - 1) : 0;
}

// Strokes in a 4000² document with undo: the undo memory held after them,
// against the bound the undo depth sets: the depth times the largest record
// one stroke can leave (every 32 x 32 block its box touches, 4 bytes a pixel).
void BM_UndoMemory(benchmark::State& state)
{
    constexpr int32_t kSide = 4000;
    const int32_t strokes = int32_t(state.range(0));
    BenchEnv& e = benchEnv();
    double held = 0, bound = 0;
    for (auto _ : state) {
        auto d = newDocument(kSide, kSide);
        if (!d) {
            state.SkipWithError("the document was refused");
            break;
        }
        d->paper->makeUndoMngrEx();
        d->paper->startPaintModeZB5();
        d->paper->changePaintLevel(PAINT_LEVEL_zB5);
        BenchRandom rnd{4242};
        int64_t largest = 0;
        for (int32_t s = 0; s < strokes; ++s) {
            sBox b{};
            benchRandomStroke(*d->paper, *d->flow, e.main.stroke, rnd, kSide, kSide, 100, &b);
            if (b.w <= 0 || b.h <= 0) continue;
            const int64_t cols = (int64_t(b.x) + b.w + 31) / 32 - b.x / 32;
            const int64_t rows = (int64_t(b.y) + b.h + 31) / 32 - b.y / 32;
            largest = std::max(largest, cols * rows * 4096);
        }
        held = double(d->paper->calcUndoMemSize());
        bound = double(largest) * e.profile.undoMax();
        closeDocument(d);
    }
    figures()["undo held " + std::to_string(strokes)] = held;
    figures()["undo bound " + std::to_string(strokes)] = bound;
    state.counters["undo_MB"] = held / 1e6;
    state.counters["bound_MB"] = bound / 1e6;
}

BENCHMARK(BM_PlainFill)->ArgName("side")->Arg(1000)->Arg(4000)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargePageFill)->ArgName("side")->Arg(1000)->Arg(4000)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewDocument)->ArgName("side")->Arg(1000)->Arg(4000)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layers)
    ->ArgNames({"side", "layers"})
    ->ArgsProduct({{1000, 4000, 10000}, {1, 10, 50, 100}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoMemory)->ArgName("strokes")->Arg(16)->Arg(64)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond);

double fig(const std::string& k)
{
    const auto it = figures().find(k);
    return it == figures().end() ? 0 : it->second;
}

void printTable()
{
    std::printf("\nnew empty document against a plain 4-byte fill of the same size (same run):\n");
    std::printf("  %-8s %10s %10s %10s %8s %12s %10s %8s\n", "side", "fill ms", "large ms", "new ms", "ratio",
                "large ratio", "rss MB", "B/px");
    for (const int side : {1000, 4000, 10000}) {
        const std::string s = std::to_string(side);
        const double f = fig("fill " + s), l = fig("large fill " + s), n = fig("new " + s), r = fig("rss " + s);
        if (f <= 0 || n <= 0) continue;
        std::printf("  %-8d %10.1f %10.1f %10.1f %7.2fx %11.2fx %10.1f %8.2f\n", side, f * 1e3, l * 1e3, n * 1e3,
                    n / f, l > 0 ? n / l : 0.0, r / 1e6, r / (double(side) * side));
    }
    std::printf("  (goals: ratio at most 1.5, 10000 at most 600 MB; \"large\": the fill in memory asking for large "
                "pages)\n");
    std::printf("\ngrowth with pixels and layers (time to add the layers, memory of the whole document):\n");
    std::printf("  %-14s %12s %12s %14s\n", "side x layers", "add ms", "rss MB", "rss/layer MB");
    for (const int side : {1000, 4000, 10000})
        for (const int layers : {1, 10, 50, 100}) {
            const std::string k = std::to_string(side) + " x " + std::to_string(layers);
            if (!figures().count("layers rss " + k)) continue;
            const double rss = fig("layers rss " + k), t = fig("layers time " + k);
            const double one = fig("layers rss " + std::to_string(side) + " x 1");
            std::printf("  %-14s %12.1f %12.1f %14.3f\n", k.c_str(), t * 1e3, rss / 1e6,
                        layers > 1 ? (rss - one) / 1e6 / (layers - 1) : 0.0);
        }
    std::printf("\nundo memory against the undo depth's bound:\n");
    for (const int n : {16, 64, 256}) {
        const std::string s = std::to_string(n);
        if (!figures().count("undo held " + s)) continue;
        const double h = fig("undo held " + s), b = fig("undo bound " + s);
        std::printf("  %3d strokes: %8.1f MB held, bound %8.1f MB, %.2f of it\n", n, h / 1e6, b / 1e6,
                    b > 0 ? h / b : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    benchmark::Shutdown();
    return 0;
}
