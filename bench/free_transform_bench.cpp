// The free transform of a large layer. The preview while a corner of a
// 2000 x 2000 layer's frame is dragged: one mouse move through the window
// (the frame's new corners) and the repaint that shows it, in moves per
// second; "goal" is the rate over 60 moves per second (1 or more: met). And
// the applied rendering of a 4000 x 3000 layer at half size (area averaged
// through the frame) beside the area-average scaler making the same half
// size in the same run; "ratio" is the transform's time over the scaler's
// (2 or less: met). Wall-clock time, as the view work is shared with worker
// threads.
#include <chrono>
#include <cmath>

#include <QApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include "bench/bench_widget_main.h"
#include "bench/bench_picture.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "docwindow/select_transform.h"
#include "docwindow/transform_resample.h"
#include "docwindow/transform_window.h"
#include "document/layer_data.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "document/paper_services.h"
#include "raster/scale_image.h"
#include "tests/document/paint_main.h"

namespace {

void paint(TMTC& tc) { paintNoise(tc); }

void send(QWidget* c, QEvent::Type t, Qt::MouseButton b, QPoint p, Qt::MouseButtons held)
{
    QMouseEvent e(t, QPointF(p), c->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
    QApplication::sendEvent(c, &e);
}

void BM_corner_drag_preview(benchmark::State& state)
{
    papertest::PaintMain main;
    const SPaperEnv saved = paperServices::paperEnv();
    paperServices::paperEnv() = SPaperEnv{&main, nullptr, nullptr};
    {
        QMdiArea area;
        area.resize(1300, 950);
        area.show();
        TDrawWindow* w = TDrawWindow::createNew(&area, 2000, 2000, 72);
        w->showNormal();
        w->canvas()->setFixedSize(1200, 860);
        w->adjustSize();
        QApplication::processEvents();
        w->FormResize();
        w->changeZoom(1, 3, false);
        TPaper* p = w->paper();
        drawTransform::transformLayer(*w);
        TFreeTransform* t = drawTransform::transformOf(*w);
        // The palette would have switched to the transform tool; the window
        // takes the drag through the transform procedures directly.
        sFPos c = t->FViewPoints[2];
        p->convToViewPos(c);
        const TPoint at{int32_t(std::lround(c.x)), int32_t(std::lround(c.y))};
        drawTransform::dragStart(*w, at);
        int64_t moves = 0;
        int step = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (auto _ : state) {
            // Back and forth over 40 window pixels.
            const int k = step++ % 80;
            const int d = k < 40 ? k : 80 - k;
            drawTransform::drag(*w, TPoint{at.x - d - 1, at.y - d / 2 - 1});
            // The paint the move asked for.
            QApplication::processEvents();
            ++moves;
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["moves"] = benchmark::Counter(double(moves), benchmark::Counter::kIsRate);
        state.counters["goal"] = secs > 0 ? double(moves) / secs / 60.0 : 0.0;
        drawTransform::dragEnd(*w);
        drawTransform::transformEnd(*w, false);
        w->setModified(false);
        delete w;
    }
    paperServices::paperEnv() = saved;
}
BENCHMARK(BM_corner_drag_preview)->Iterations(400)->UseRealTime()->Unit(benchmark::kMillisecond);

struct SHalf {
    TTC src{4002, 3002, false};
    SHalf() { paint(src); }
};
SHalf& half()
{
    static SHalf h;
    return h;
}
double g_scalerSeconds = 0;

void BM_area_average_scaler(benchmark::State& state)
{
    TMTC dst(2000, 1500);
    CScaleImageTMTC scaler(&half().src, &dst);
    const sBox from{.x = 1, .y = 1, .w = 4000, .h = 3000}, to{.x = 0, .y = 0, .w = 2000, .h = 1500};
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scaler.scale2(from, to);
        benchmark::DoNotOptimize(dst.m_pBuffer);
    }
    g_scalerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                      double(state.iterations());
}
BENCHMARK(BM_area_average_scaler)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_applied_transform_half(benchmark::State& state)
{
    CBlockVMTC dst(4000, 3000);
    const sFPos corners[4] = {{0, 0}, {2000, 0}, {2000, 1500}, {0, 1500}};
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        transformPix::transformImage(dst, half().src, corners, true, int32_t(state.range(0)));
        benchmark::DoNotOptimize(dst.imageSize);
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(state.iterations());
    state.counters["ratio"] = g_scalerSeconds > 0 ? secs / g_scalerSeconds : 0.0;
}
// Argument: the threads (1: the plain loop; 0: one per hardware thread).
BENCHMARK(BM_applied_transform_half)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, [] { Paper::initPixelProcs(); });
}
