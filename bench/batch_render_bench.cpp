// Batch render as a whole process: a drawing (2000 x 1500 paper, 150 strokes
// of the newest engine, 100 samples each as a tablet gives them at 200 per
// second, a layer added every 50 strokes) is recorded live once and saved as
// an event file; each iteration starts the built program with
// -render -png -txt on it and waits for it to exit (start, replay, write,
// exit). Counters: the seconds the drawing took to draw ("drawn_s"), the
// seconds of one render process ("render_s") and how many times faster than
// it was drawn the render runs ("x_faster"). The process's own CPU time is
// read too ("x_faster_cpu"): on a machine shared with other work the wall
// clock measures the others as well.
//
// Then a stroke-less event file of a 4000 x 3000 paper rendered the same
// way, beside its yardstick measured in the same run inside this process:
// creating the paper and writing its picture the plain way (the composed
// image copied to 24-bit rows and saved by Qt's PNG writer; the render writes
// its rows with the program's own banded writer). The program ends with the
// ratio (goal: the render costs no more than the yardstick).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <sys/resource.h>

#include <cstdio>

#include <benchmark/benchmark.h>

#include "bench/bench_null_window.h"
#include "bench/bench_paper_env.h"
#include "bench/bench_random_stroke.h"
#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "raster/dib_core.h"
#include "raster/row_bands.h"
#include "raster/ttc.h"
#include "recording/event_file.h"
#include "tests/document/paint_main.h"

namespace {

constexpr int32_t kW = 2000, kH = 1500;
constexpr int kStrokes = 150, kSamples = 100;
constexpr double kSamplesPerSecond = 200.0;

constexpr int32_t kEmptyW = 4000, kEmptyH = 3000;

struct Recording {
    std::string dir, file, emptyFile, tinyFile;
    int samples = 0;
};

const Recording& recording()
{
    static const Recording rec = [] {
        Recording r;
        BenchEnv& e = benchEnv();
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
            r.samples += benchRandomStroke(*paper, flow, e.main.stroke, rnd, kW, kH, kSamples);
        }
        eventFile::SaveEventFile(r.file, *paper, true, true, -1, -1);
        Paper::setActiveDrawWindow(nullptr);
        // The stroke-less file: a new paper and nothing drawn on it.
        r.emptyFile = r.dir + "/empty.le5";
        NullWindow w2;
        auto empty = TPaper::Create(&w2);
        TFlowImage flow2(empty.get());
        w2.flow = &flow2;
        empty->eventEditCreate("empty.lvn", &flow2, kEmptyW, kEmptyH, kEmptyW, kEmptyH, 72, false, false);
        eventFile::SaveEventFile(r.emptyFile, *empty, true, true, -1, -1);
        // And one of 32 x 32: the program's own start-up and end.
        r.tinyFile = r.dir + "/tiny.le5";
        NullWindow w3;
        auto tiny = TPaper::Create(&w3);
        TFlowImage flow3(tiny.get());
        w3.flow = &flow3;
        tiny->eventEditCreate("tiny.lvn", &flow3, 32, 32, 32, 32, 72, false, false);
        eventFile::SaveEventFile(r.tinyFile, *tiny, true, true, -1, -1);
        return r;
    }();
    return rec;
}

// CPU seconds of the children that ended so far (user and system).
double childCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the program's render of file once; false when it did not end with status 8.
bool renderOnce(const std::string& file, const std::string& out, double& wall, double& cpu)
{
    QProcess p;
    p.setProgram(QStringLiteral(LORVANE_EXE));
    p.setArguments({"-render", "-png", "-txt", QString::fromStdString("-o:" + out), QString::fromStdString(file)});
    const double cpu0 = childCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    p.start();
    if (!p.waitForFinished(600000) || p.exitCode() != 8) return false;
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu = childCpuSeconds() - cpu0;
    return true;
}

std::map<std::string, double>& figures()
{
    static std::map<std::string, double> f;
    return f;
}

// Renders file once per iteration; wall and CPU seconds of one render.
bool renderRuns(benchmark::State& state, const std::string& file, double& wall, double& cpu)
{
    const std::string out = recording().dir + "/out";
    std::filesystem::create_directories(out);
    double total = 0, used = 0;
    for (auto _ : state) {
        double w = 0, c = 0;
        if (!renderOnce(file, out, w, c)) {
            state.SkipWithError("the render did not end with status 8");
            return false;
        }
        total += w;
        used += c;
    }
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    wall = total / n;
    cpu = used / n;
    state.counters["render_s"] = wall;
    state.counters["cpu_s"] = cpu;
    return true;
}

void BM_batch_render_process(benchmark::State& state)
{
    const Recording& rec = recording();
    double per = 0, perCpu = 0;
    if (!renderRuns(state, rec.file, per, perCpu)) return;
    const double drawn = double(rec.samples) / kSamplesPerSecond;
    state.counters["drawn_s"] = drawn;
    state.counters["x_faster"] = per > 0 ? drawn / per : 0;
    state.counters["x_faster_cpu"] = perCpu > 0 ? drawn / perCpu : 0;
    figures()["drawn"] = drawn;
    figures()["render"] = per;
    figures()["render cpu"] = perCpu;
}
BENCHMARK(BM_batch_render_process)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_batch_render_empty(benchmark::State& state)
{
    double per = 0, perCpu = 0;
    if (!renderRuns(state, recording().emptyFile, per, perCpu)) return;
    figures()["empty render"] = per;
    figures()["empty render cpu"] = perCpu;
}
BENCHMARK(BM_batch_render_empty)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_batch_render_startup(benchmark::State& state)
{
    double per = 0, perCpu = 0;
    if (!renderRuns(state, recording().tinyFile, per, perCpu)) return;
    figures()["startup"] = per;
    figures()["startup cpu"] = perCpu;
}
BENCHMARK(BM_batch_render_startup)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The yardstick: the paper of the stroke-less file created and its picture
// written the plain way, in this process.
void BM_create_and_write(benchmark::State& state)
{
    const Recording& rec = recording();
    const std::string png = rec.dir + "/out/yardstick.png";
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        {
            NullWindow window;
            auto paper = TPaper::Create(&window);
            TFlowImage flow(paper.get());
            window.flow = &flow;
            // Creating the paper composes it.
            paper->eventEditCreate("empty.lvn", &flow, kEmptyW, kEmptyH, kEmptyW, kEmptyH, 72, false, false);
            // Converted in 64-row pieces on the pool's threads.
            const TTC& v = *paper->m_vram;
            const int w = v.m_dwWidth, h = v.m_dwHeight;
            const qsizetype stride = (qsizetype(w) * 3 + 3) & ~qsizetype(3);
            uint8_t* bits = dibCore::allocPixels(int64_t(stride) * h);
            QImage img(bits, w, h, stride, QImage::Format_RGB888,
                       [](void* p) { dibCore::freePixels(static_cast<uint8_t*>(p)); }, bits);
            rowBands::spread((h + 63) / 64, rowBands::threadsFor(int64_t(w) * h), [&](int32_t piece) {
                for (int y = piece * 64; y < std::min(h, piece * 64 + 64); ++y) {
                    const uint8_t* s = v.seek(0, y);
                    uint8_t* d = bits + stride * y;
                    for (int x = 0; x < w; ++x, s += 4, d += 3) {
                        d[0] = s[2];
                        d[1] = s[1];
                        d[2] = s[0];
                    }
                }
            });
            if (!img.save(QString::fromStdString(png), "PNG")) {
                state.SkipWithError("the picture was not written");
                break;
            }
            Paper::setActiveDrawWindow(nullptr);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    figures()["yardstick"] = total / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["s"] = figures()["yardstick"];
}
BENCHMARK(BM_create_and_write)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void printRatios()
{
    auto& f = figures();
    std::printf("\nbatch render of the drawing: %.1fx faster than it was drawn (wall), %.1fx by the process's CPU "
                "time (goal: 200)\n",
                f["render"] > 0 ? f["drawn"] / f["render"] : 0.0,
                f["render cpu"] > 0 ? f["drawn"] / f["render cpu"] : 0.0);
    std::printf("stroke-less render %.0f ms (CPU %.0f ms) against creating its paper and writing its picture "
                "%.0f ms: %.2fx (goal: at most 1)\n",
                f["empty render"] * 1e3, f["empty render cpu"] * 1e3, f["yardstick"] * 1e3,
                f["yardstick"] > 0 ? f["empty render"] / f["yardstick"] : 0.0);
    // The process's start-up and end (a 32 x 32 stroke-less file) is a
    // fixed part of every render that the in-process yardstick has not.
    const double rest = f["empty render"] - f["startup"], drawnRest = f["render"] - f["startup"];
    std::printf("the program's start-up and end %.0f ms (CPU %.0f ms); without it: stroke-less render %.2fx the "
                "yardstick, the drawing %.1fx faster than it was drawn\n",
                f["startup"] * 1e3, f["startup cpu"] * 1e3, f["yardstick"] > 0 ? rest / f["yardstick"] : 0.0,
                drawnRest > 0 ? f["drawn"] / drawnRest : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    benchmark::Shutdown();
    return 0;
}
