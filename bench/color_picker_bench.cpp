// A drag across the colour pickers at 256 x 256: every step is a real mouse
// move through the picker's handler, which sets the colour, rebuilds the
// background and composes the markers (what a drag costs per pointer event;
// the window system's copy to the screen is not counted). One thread. A 120 Hz
// display needs 240 redraws per second without lag; "goal" gives the rate
// over 240 per second (1 or more: met).
#include <cmath>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include "bench/bench_widget_main.h"
#include "controls/appearance_manager.h"
#include "controls/color_pickers.h"
#include "controls/color_ring_pickers.h"

namespace {

constexpr double kGoal = 240;

// A point moving on a circle of radius r around (cx, cy), one step per call.
QPointF circlePoint(int i, double cx, double cy, double r)
{
    const double a = i * 0.05;
    return {cx + r * std::cos(a), cy + r * std::sin(a)};
}

void drag(benchmark::State& state, TCustomColorPicker* picker, QPointF press, double cx, double cy, double r)
{
    QWidget host;
    host.resize(300, 300);
    picker->setParent(&host);
    picker->setGeometry(0, 0, 256 + (qobject_cast<TTriangleColorPicker*>(picker) ? 0 : 18), 256);
    host.show();
    QMouseEvent down(QEvent::MouseButtonPress, press, picker->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(picker, &down);
    int i = 0;
    for (auto _ : state) {
        const QPointF p = circlePoint(i++, cx, cy, r);
        QMouseEvent move(QEvent::MouseMove, p, picker->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(picker, &move);
    }
    const QPointF end = circlePoint(i, cx, cy, r);
    QMouseEvent up(QEvent::MouseButtonRelease, end, picker->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(picker, &up);
    state.counters["redraws"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["goal"] = benchmark::Counter(double(state.iterations()) / kGoal, benchmark::Counter::kIsRate);
    delete picker;
}

void BM_square_field_drag(benchmark::State& state)
{
    drag(state, new TColorPicker, {128, 128}, 128, 128, 100);
}
void BM_square_hue_bar_drag(benchmark::State& state)
{
    // The bar sits right of the 256-pixel field: a vertical sweep along it.
    drag(state, new TColorPicker, {264, 128}, 264, 128, 110);
}
void BM_hue_ring_drag_hsl(benchmark::State& state)
{
    drag(state, new TTriangleColorPicker, {128, 10}, 128, 128, 118);
}
void BM_hue_ring_drag_hsv(benchmark::State& state)
{
    auto* p = new TTriangleColorPicker;
    p->SetColorSpace(cpHSV);
    drag(state, p, {128, 10}, 128, 128, 118);
}

BENCHMARK(BM_square_field_drag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_square_hue_bar_drag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hue_ring_drag_hsl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hue_ring_drag_hsv)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, [] { Appearance::initAppearance(); }, [] { Appearance::finalAppearance(); });
}
