// Headless replay of a recorded drawing: a 4000 x 3000 paper, 200 strokes of
// each engine generation (100 samples each, as a tablet gives them at 200
// samples per second) with layer commands between them, recorded live once,
// then replayed onto a fresh paper per iteration. Counters: the seconds the
// drawing took to draw at 200 samples per second ("drawn_s"), the live
// computation of the same drawing ("live_s"), and how many times faster than
// it was drawn the replay runs ("x_faster"; the goal is at least 200). The
// same by the process's CPU time over the replays, all threads
// ("x_faster_cpu"): on a machine shared with other work the wall clock
// counts the others too, so both are shown. Each replay's paper takes its
// layer blocks from the memory the previous paper gave back, as a document
// opened after another one closed does.
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_null_window.h"
#include "bench/bench_paper_env.h"
#include "bench/bench_random_stroke.h"
#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "raster/memory_stream.h"
#include "recording/event_mngr.h"
#include "tests/document/paint_main.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;
constexpr int kStrokesPerEngine = 200, kSamples = 100;
constexpr double kSamplesPerSecond = 200.0;

struct Recording {
    std::vector<uint8_t> bytes;
    uint32_t units = 0;
    int samples = 0;
    double liveSeconds = 0;
};

const Recording& recording()
{
    static const Recording rec = [] {
        Recording r;
        BenchEnv& e = benchEnv();
        NullWindow window;
        auto paper = TPaper::Create(&window);
        TFlowImage flow(paper.get());
        window.flow = &flow;
        paper->eventEditCreate("bench.lvn", &flow, kW, kH, kW, kH, 72, false, false);
        paper->makeUndoMngrEx();
        paper->startPaintModeZB5();
        const auto t0 = std::chrono::steady_clock::now();
        static const ePaintLevel kLevels[] = {PAINT_LEVEL_zB2, PAINT_LEVEL_zB4, PAINT_LEVEL_zB5};
        BenchRandom rnd{12345};
        for (int s = 0; s < kStrokesPerEngine; ++s) {
            if (s % 40 == 0) {
                paper->eventLayerAdd(&flow, paper->getLayerCount(), kW, kH, LM_STD, 255, true, true);
                paper->EventLayerTrans(paper->ActiveLayer(), 200 + s % 50, true);
            }
            for (ePaintLevel lv : kLevels) {
                paper->changePaintLevel(lv);
                r.samples += benchRandomStroke(*paper, flow, e.main.stroke, rnd, kW, kH, kSamples);
            }
        }
        r.liveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        TMemoryStream ms;
        paper->eventMngr->saveDataAll(ms);
        r.bytes = ms.Bytes();
        r.bytes.resize(size_t(ms.Size()));
        r.units = paper->eventMngr->eventCnt;
        Paper::setActiveDrawWindow(nullptr);
        return r;
    }();
    return rec;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_replay_drawing(benchmark::State& state)
{
    const Recording& rec = recording();
    double played = 0, cpu = 0;
    for (auto _ : state) {
        NullWindow window;
        auto paper = TPaper::Create(&window);
        TFlowImage flow(paper.get());
        window.flow = &flow;
        TMemoryStream ms;
        ms.Write(rec.bytes.data(), int64_t(rec.bytes.size()));
        ms.SetPosition(0);
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = processCpuSeconds();
        CEventMngr& m = *paper->eventMngr;
        m.loadData(ms, int32_t(rec.bytes.size()), int32_t(rec.units));
        m.playAtOnce = state.range(0) != 0;
        if (m.startPlayingLoaded() != ersOK) {
            state.SkipWithError("the recording does not start");
            break;
        }
        paper->startPaintModeZB5();
        eEvPlayStat r = epsContinue;
        while (r == epsContinue) r = m.playEventSingle();
        played += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += processCpuSeconds() - c0;
        if (r != epsEnd) {
            state.SkipWithError("the replay did not reach the end");
            break;
        }
        Paper::setActiveDrawWindow(nullptr);
    }
    const double drawn = double(rec.samples) / kSamplesPerSecond;
    const double perReplay = played / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["drawn_s"] = drawn;
    state.counters["live_s"] = rec.liveSeconds;
    state.counters["replay_s"] = perReplay;
    state.counters["x_faster"] = perReplay > 0 ? drawn / perReplay : 0;
    const double cpuPerReplay = cpu / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["cpu_s"] = cpuPerReplay;
    state.counters["x_faster_cpu"] = cpuPerReplay > 0 ? drawn / cpuPerReplay : 0;
    state.counters["units"] = rec.units;
}
// Arg 0: the view redrawn per dab as a window shows it; 1: played at once,
// the view work held back until the end.
BENCHMARK(BM_replay_drawing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
