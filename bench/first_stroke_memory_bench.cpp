// What the first short stroke on a new empty 10000 x 10000 document costs in
// memory, taken through the document window's stroke road (the same calls a
// pointer drag makes). Counters: resident memory before the stroke, the
// peak during it and what stays after it, all read from /proc; "added_MB"
// is the peak less the memory before. Goal: the stroke adds memory in
// proportion to the area it touches (under 100 MB; "goal" 1 when met).
#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

#include <QApplication>
#include <QMdiArea>
#include <benchmark/benchmark.h>

#include "bench/bench_widget_main.h"
#include "brush/stroke.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "document/paper_services.h"
#include "tests/document/paint_main.h"

namespace {

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
double statusBytes(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(f, line))
        if (line.compare(0, k.size(), k) == 0) return std::stod(line.substr(k.size())) * 1024.0;
    return 0;
}

// The peak starts again from what is resident now.
void resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_FirstStrokeMemory(benchmark::State& state)
{
    const int32_t side = int32_t(state.range(0));
    papertest::PaintMain main;
    main.stroke.m_penWidth = 10;
    const SPaperEnv saved = paperServices::paperEnv();
    paperServices::paperEnv() = SPaperEnv{&main, nullptr, nullptr};
    double before = 0, peak = 0, after = 0;
    for (auto _ : state) {
        QMdiArea area;
        area.resize(1700, 1150);
        area.show();
        TDrawWindow* w = TDrawWindow::createNew(&area, side, side, 72);
        if (!w) {
            state.SkipWithError("the document was refused");
            break;
        }
        w->showNormal();
        w->canvas()->setFixedSize(1600, 1000);
        w->adjustSize();
        QApplication::processEvents();
        w->FormResize();
        QApplication::processEvents();
        resetPeak();
        before = statusBytes("VmRSS");
        // A short stroke of 60 samples across the middle of the client area.
        TStroke* st = w->currentStroke();
        for (int i = 0; i < 60; ++i) {
            const float t = float(i) / 60.0f;
            w->doPaint(700.0f + 200.0f * t, 500.0f + 30.0f * std::sin(t * 6.0f), 0.5f, st, false);
            QApplication::processEvents();
        }
        w->chkStrokeEnd(900.0f, 500.0f, st, false, true);
        QApplication::processEvents();
        peak = statusBytes("VmHWM");
        malloc_trim(0);
        after = statusBytes("VmRSS");
        w->setModified(false);
        delete w;
    }
    state.counters["before_MB"] = before / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["after_MB"] = after / 1e6;
    state.counters["added_MB"] = (peak - before) / 1e6;
    state.counters["goal"] = peak - before < 100e6 ? 1 : 0;
    paperServices::paperEnv() = saved;
}

BENCHMARK(BM_FirstStrokeMemory)->ArgName("side")->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, [] { Paper::initPixelProcs(); });
}
