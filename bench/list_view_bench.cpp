// A gradient list of 10,000 preview tiles at 1920 x 1080 (48-pixel icons,
// 40 x 22 tiles a page) scrolled a page at a time: each repaint recomposes
// the visible tiles into the list's image and paints it as the widget's
// paint event does (the scroll bar beside it is Qt's own and not counted).
// The goal is a repaint under 8 ms with the tiles' previews cached; the
// first visit of each page, which renders every preview, is measured in the
// same run for comparison, with a goal of its own: under 100 ms a page. It
// renders 880 previews, once per page, so the frame goal of a cached repaint
// does not apply; a page turned within a tenth of a second still answers the
// key or click at once. Both are judged on the 95th percentile of at least
// 200 repaints in CPU time (bench_latency.h says why); a list holds about a
// dozen pages, so the first visits take fresh lists until 200 pages were
// visited. Counters: those of bench_latency.h, and compose_ms, the mean CPU
// time of composing the list's image.
#include "brush/grad_mngr.h"
#include "brush/grad_obj.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "bench/bench_widget_main.h"
#include "bench/bench_latency.h"
#include "controls/appearance_manager.h"
#include "controls/preset_lists.h"

namespace {

struct Setup {
    CGradMngr set{false};
    std::unique_ptr<TGradientListView> list;
    QImage screen{1920, 1080, QImage::Format_RGB32};  // as a window's backing store
    double drawMs = 0;  // CPU time of composing the list's image
    int64_t draws = 0;
    Setup()
    {
        for (int i = 0; i < 10000; ++i) {
            sRGBA a, b;
            a.all = 0xFF000000u | uint32_t(i * 2654435761u & 0xFFFFFFu);
            b.all = 0xFF000000u | uint32_t((i * 40503u + 0x7F7F7Fu) & 0xFFFFFFu);
            set.appendGrad(std::make_unique<CGradObj>(a, b, "g" + std::to_string(i)));
        }
        list = std::make_unique<TGradientListView>();
        list->SetSupportCommand(lvcBit(lvcSelect));
        list->SetDisplayType(lvIconL);
        list->SetBounds(0, 0, 1920, 1080);
        list->Attach(&set);
    }
    // One page down (wrapping to the top) and the paint of the whole list.
    void repaintNextPage()
    {
        const double t0 = benchLatency::cpuMs();
        int next = list->GetScrollPos() + list->GetVisibleRows();
        if (next > list->FVertScroll->maximum()) next = 0;
        // A list of one page does not scroll: it is repainted in place.
        if (next == list->GetScrollPos()) list->DrawItems();
        else list->SetScrollPos(next);
        drawMs += benchLatency::cpuMs() - t0;
        ++draws;
        QPainter p(&screen);
        list->PaintTo(p);
        p.end();
    }
    int pages() const { return list->FVertScroll->maximum() / list->GetVisibleRows() + 1; }
};

void report(benchmark::State& state, const benchLatency::CSteps& steps, double drawMs, int64_t draws, double goalMs)
{
    steps.report(state, goalMs);
    state.counters["compose_ms"] = drawMs / double(std::max<int64_t>(draws, 1));
}

// Every page visited once before timing: previews come from the cache.
void BM_list_page_cached(benchmark::State& state)
{
    Setup s;
    for (int i = 0; i <= s.pages(); ++i) s.repaintNextPage();
    s.drawMs = 0;
    s.draws = 0;
    benchLatency::CSteps steps;
    for (auto _ : state) steps.time([&] { s.repaintNextPage(); });
    report(state, steps, s.drawMs, s.draws, 8.0);
}

// Each page's first visit: every preview is rendered. Fresh lists are
// visited through until 200 pages were.
void BM_list_page_first_visit(benchmark::State& state)
{
    benchLatency::CSteps steps;
    double drawMs = 0;
    int64_t draws = 0;
    for (auto _ : state) {
        while (steps.count() < 200) {
            state.PauseTiming();
            Setup s;
            state.ResumeTiming();
            for (int i = 0, n = s.pages(); i < n; ++i) steps.time([&] { s.repaintNextPage(); });
            drawMs += s.drawMs;
            draws += s.draws;
        }
    }
    report(state, steps, drawMs, draws, 100.0);
}

BENCHMARK(BM_list_page_cached)->Iterations(200)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_list_page_first_visit)->Iterations(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, [] { Appearance::initAppearance(); }, [] { Appearance::finalAppearance(); });
}
