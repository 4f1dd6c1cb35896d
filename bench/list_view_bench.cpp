// A gradient list of 10,000 preview tiles at 1920 x 1080 (48-pixel icons,
// 40 x 22 tiles a page) scrolled a page at a time: each repaint recomposes
// the visible tiles into the list's image and paints it as the widget's
// paint event does (the scroll bar beside it is Qt's own and not counted). The goal is
// every repaint under 8 ms with the tiles' previews cached; the first visit of
// each page, which renders every preview, is measured in the same run for
// comparison, with a goal of its own: under 100 ms a page. It renders 880
// previews, once per page, so the frame goal of a cached repaint does not
// apply; a page turned within a tenth of a second still answers the key or
// click at once. Counters: mean and worst repaint in milliseconds, and
// "goal", the goal over the worst (1 or more: met).
#include "brush/grad_mngr.h"
#include "brush/grad_obj.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "controls/appearance_manager.h"
#include "controls/preset_lists.h"

namespace {

struct Setup {
    CGradMngr set{false};
    std::unique_ptr<TGradientListView> list;
    QImage screen{1920, 1080, QImage::Format_RGB32};  // as a window's backing store
    double drawMs = 0;  // of which composing the list's image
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
    double repaintNextPage()
    {
        const auto t0 = std::chrono::steady_clock::now();
        int next = list->GetScrollPos() + list->GetVisibleRows();
        if (next > list->FVertScroll->maximum()) next = 0;
        // A list of one page does not scroll: it is repainted in place.
        if (next == list->GetScrollPos()) list->DrawItems();
        else list->SetScrollPos(next);
        drawMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        QPainter p(&screen);
        list->PaintTo(p);
        p.end();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
};

void report(benchmark::State& state, double sum, double worst, int64_t n, double drawMs, double goalMs)
{
    state.counters["compose_ms"] = drawMs / double(std::max<int64_t>(n, 1));
    state.counters["mean_ms"] = sum / double(std::max<int64_t>(n, 1));
    state.counters["worst_ms"] = worst;
    state.counters["goal"] = goalMs / std::max(worst, 1e-9);
}

// Every page visited once before timing: previews come from the cache.
void BM_list_page_cached(benchmark::State& state)
{
    Setup s;
    const int pages = s.list->FVertScroll->maximum() / s.list->GetVisibleRows() + 2;
    for (int i = 0; i < pages; ++i) s.repaintNextPage();
    s.drawMs = 0;
    double sum = 0, worst = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const double ms = s.repaintNextPage();
        sum += ms;
        worst = std::max(worst, ms);
        ++n;
    }
    report(state, sum, worst, n, s.drawMs, 8.0);
}

// Each page's first visit: every preview is rendered.
void BM_list_page_first_visit(benchmark::State& state)
{
    double sum = 0, worst = 0, drawMs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Setup s;
        state.ResumeTiming();
        const int pages = s.list->FVertScroll->maximum() / s.list->GetVisibleRows() + 1;
        for (int i = 0; i < pages; ++i) {
            const double ms = s.repaintNextPage();
            sum += ms;
            worst = std::max(worst, ms);
            ++n;
        }
        drawMs += s.drawMs;
    }
    report(state, sum, worst, n, drawMs, 100.0);
}

BENCHMARK(BM_list_page_cached)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_list_page_first_visit)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Appearance::initAppearance();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Appearance::finalAppearance();
    return 0;
}
