// A pointer sample to pixels on the screen through the document window: a
// 2000-sample stroke on a 4000 x 3000 paper of 20 layers, each sample taken
// by the window's stroke road (thinning, recording, the engine, recomposing
// the changed rectangle into the back buffer) and the paint event that copies
// it to the window. Samples per second at 100 % and at 33 % turned by 15
// degrees; argument: the pen radius in pixels. A 200 Hz tablet needs 200
// samples per second; the goal is ten times that, and "goal" gives the rate
// over 2000 samples per second (1 or more: met). Wall-clock time, as the view
// work is shared with worker threads.
#include <chrono>
#include <cmath>
#include <vector>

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

// The test main window with a round pen of the given radius.
class BenchMain : public papertest::PaintMain {
public:
    explicit BenchMain(int32_t radius)
    {
        stroke.m_penWidth = radius;
        SPenParam p{radius * 100, 1000, 0, 300};
        render.changePenParam(&p);
        render5.changePenParam(&p);
    }
};

// A wandering curve across a 1600 x 1000 client area, about 3 pixels apart,
// pressure swelling and fading.
std::vector<std::pair<QPointF, float>> samples()
{
    std::vector<std::pair<QPointF, float>> s;
    constexpr int kSamples = 2000;
    for (int i = 0; i < kSamples; ++i) {
        const double t = double(i) / kSamples, a = t * 6.283;
        const double x = 800 + 600 * std::sin(a * 1.3) + 20 * std::sin(a * 37);
        const double y = 500 + 380 * std::sin(a * 0.9 + 1) + 20 * std::cos(a * 29);
        s.push_back({QPointF(x, y), float(0.3 + 0.7 * std::sin(t * 3.1416))});
    }
    return s;
}

void strokeThroughWindow(benchmark::State& state, bool turned)
{
    BenchMain main(int32_t(state.range(0)));
    const SPaperEnv saved = paperServices::paperEnv();
    paperServices::paperEnv() = SPaperEnv{&main, nullptr, nullptr};
    {
        QMdiArea area;
        area.resize(1700, 1150);
        area.show();
        TDrawWindow* w = TDrawWindow::createNew(&area, 4000, 3000, 72);
        w->showNormal();
        w->canvas()->setFixedSize(1600, 1000);
        w->adjustSize();
        QApplication::processEvents();
        w->FormResize();
        TPaper* p = w->paper();
        for (int i = 1; i < 20; ++i) p->CreateLayer(i, LM_STD, 255, true);
        p->UpdateVRAM(true, true);
        if (turned) {
            w->changeZoom(1, 3, false);
            w->dispatchRotate(15, true);
        } else {
            w->changeZoom(1, 1, false);
        }
        QApplication::processEvents();
        const auto s = samples();
        TStroke* st = w->currentStroke();
        int64_t taken = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (auto _ : state) {
            for (const auto& [pt, prs] : s) {
                w->doPaint(float(pt.x()), float(pt.y()), prs, st, false);
                QApplication::processEvents();
            }
            w->chkStrokeEnd(float(s.back().first.x()), float(s.back().first.y()), st, false, true);
            QApplication::processEvents();
            taken += int64_t(s.size());
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["samples"] = benchmark::Counter(double(taken), benchmark::Counter::kIsRate);
        state.counters["goal"] = secs > 0 ? double(taken) / secs / 2000.0 : 0.0;
        w->setModified(false);
        delete w;
    }
    paperServices::paperEnv() = saved;
}

void BM_draw_window_100(benchmark::State& state) { strokeThroughWindow(state, false); }
void BM_draw_window_33_rot15(benchmark::State& state) { strokeThroughWindow(state, true); }

BENCHMARK(BM_draw_window_100)->ArgName("radius")->Arg(100)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_draw_window_33_rot15)
    ->ArgName("radius")
    ->Arg(100)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, [] { Paper::initPixelProcs(); });
}
