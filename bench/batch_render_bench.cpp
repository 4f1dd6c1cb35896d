// Batch render as a whole process: a drawing (2000 x 1500 paper, 150 strokes
// of the newest engine, 100 samples each as a tablet gives them at 200 per
// second, a layer added every 50 strokes) is recorded live once and saved as
// an event file; each iteration starts the built program with
// -render -png -txt on it and waits for it to exit (start, replay, write,
// exit). Counters: the seconds the drawing took to draw ("drawn_s"), the
// seconds of one render process ("render_s") and how many times faster than
// it was drawn the render runs ("x_faster").
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include "bench/bench_null_window.h"
#include "bench/bench_paper_env.h"
#include "bench/bench_random_stroke.h"
#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "recording/event_file.h"
#include "tests/document/paint_main.h"

namespace {

constexpr int32_t kW = 2000, kH = 1500;
constexpr int kStrokes = 150, kSamples = 100;
constexpr double kSamplesPerSecond = 200.0;

struct Recording {
    std::string dir, file;
    int samples = 0;
};

const Recording& recording()
{
    static const Recording rec = [] {
        Recording r;
        static papertest::PaintMain main;
        static BenchPalette palette;
        static BenchProfile profile;
        Paper::initPixelProcs();
        paperServices::paperEnv() = SPaperEnv{&main, &palette, &profile};
        r.dir = (std::filesystem::temp_directory_path() / "lorvane_bench_batch_render").string();
        std::filesystem::create_directories(r.dir);
        r.file = r.dir + "/drawing.le5";
        NullWindow window;
        auto paper = TPaper::Create(&window);
        TFlowImage flow(paper.get());
        window.flow = &flow;
        paper->eventEditCreate("drawing.lvn", &flow, kW, kH, kW, kH, 72, false, false);
        paper->makeUndoMngrEx();
        paper->startPaintModeZB5();
        paper->changePaintLevel(PAINT_LEVEL_zB5);
        BenchRandom rnd{777};
        for (int s = 0; s < kStrokes; ++s) {
            if (s % 50 == 0) paper->eventLayerAdd(&flow, paper->getLayerCount(), kW, kH, LM_STD, 255, true, true);
            r.samples += benchRandomStroke(*paper, flow, main.stroke, rnd, kW, kH, kSamples);
        }
        eventFile::SaveEventFile(r.file, *paper, true, true, -1, -1);
        Paper::setActiveDrawWindow(nullptr);
        return r;
    }();
    return rec;
}

void BM_batch_render_process(benchmark::State& state)
{
    const Recording& rec = recording();
    const std::string out = rec.dir + "/out";
    std::filesystem::create_directories(out);
    double total = 0;
    for (auto _ : state) {
        QProcess p;
        p.setProgram(QStringLiteral(LORVANE_EXE));
        p.setArguments(
            {"-render", "-png", "-txt", QString::fromStdString("-o:" + out), QString::fromStdString(rec.file)});
        const auto t0 = std::chrono::steady_clock::now();
        p.start();
        if (!p.waitForFinished(600000) || p.exitCode() != 8) {
            state.SkipWithError("the render did not end with status 8");
            break;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double drawn = double(rec.samples) / kSamplesPerSecond;
    const double per = total / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["drawn_s"] = drawn;
    state.counters["render_s"] = per;
    state.counters["x_faster"] = per > 0 ? drawn / per : 0;
}
BENCHMARK(BM_batch_render_process)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
