// The layer panel over a 4000 x 3000 paper of 100 layers (sparse tiled: each
// holds a painted 256 x 256 patch): a stroke's thumbnail refresh (the dirty
// part of the layer's thumbnail shrunk anew, then the stroke layer's row
// recomposed and the list painted) against, in the same run, the same with
// every shown row recomposed (the whole panel's refresh) and with the whole
// thumbnail shrunk afresh; and scrolling the panel a page at a time. Goals:
// the refresh under 5 ms, a scrolled repaint under 8 ms, judged on the 95th
// percentile of 200 steps in CPU time (bench_latency.h says why). Counters:
// those of bench_latency.h; the comparisons also print "speedup", their mean
// over the stroke refresh's.
#include <algorithm>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "bench/bench_widget_main.h"
#include "bench/bench_latency.h"
#include "bench/bench_null_window.h"
#include "bench/bench_paper_env.h"
#include "controls/appearance_manager.h"
#include "controls/glyph_manager.h"
#include "controls/layer_list_view.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"

namespace {

constexpr int kW = 4000, kH = 3000, kLayers = 100;

// The list's window: always accepting, refreshing nothing.
class BenchListWindow : public IListViewWindow {
public:
    TPaper* p = nullptr;
    TFlowImage* f = nullptr;
    TPaper* paper() const override { return p; }
    TFlowImage* flowImage() const override { return f; }
    bool canAcceptEditCmd(bool, bool, bool) override { return true; }
    bool isInKeyOnly() const override { return false; }
    void updateEventProcs(bool) override {}
    void refreshAfterEvent(bool, bool, bool) override {}
    bool doLayerVisAll(bool) override { return false; }
};

// The palette the paper tells about thumbnail changes: the list redraws,
// wholly or the one row.
class ListPalette : public BenchPalette {
public:
    TLayerListView* list = nullptr;
    void UpdateLayerView() override
    {
        if (list) list->DrawItems();
    }
    void UpdateLayerView(int32_t AIndex) override
    {
        if (list) list->RedrawItem(AIndex);
    }
};

struct Scene {
    NullWindow window;
    BenchListWindow link;
    ListPalette palette;
    BenchProfile profile;
    std::unique_ptr<TPaper> paper;
    std::unique_ptr<TFlowImage> flow;
    std::unique_ptr<TLayerListView> list;
    QImage screen{260, 1000, QImage::Format_RGB32};

    Scene()
    {
        paperServices::paperEnv() = SPaperEnv{nullptr, &palette, &profile};
        paper = TPaper::Create(&window);
        flow = std::make_unique<TFlowImage>(paper.get());
        window.flow = flow.get();
        paper->eventEditCreate("bench", flow.get(), kW, kH, kW, kH, 72, false, false);
        TMTC patch(256, 256);
        for (int i = 1; i < kLayers; ++i) {
            paper->CreateLayer(i, LM_STD, 255, true);
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x) patch.seekBGRA(x, y)->all = 0xFF000000u | uint32_t(x * 977 + y * 131 + i);
            paper->getLayerData(i)->imageTC->bltFrom(&patch, (i * 37) % (kW - 256), (i * 29) % (kH - 256), 255);
        }
        link.p = paper.get();
        link.f = flow.get();
        list = std::make_unique<TLayerListView>();
        list->SetSupportCommand(lvcBit(lvcSelect));
        list->SetBounds(0, 0, 260, 1000);
        list->Attach(&link);
        palette.list = list.get();
        for (int i = 0; i < kLayers; ++i) paper->getLayerData(i)->updatePreview();
        list->DrawItems();
        // In the program the list is on screen before any stroke: the
        // painter's one-time set-up (some 20 to 30 ms) is no stroke's cost.
        paint();
    }
    void paint()
    {
        QPainter p(&screen);
        list->PaintTo(p);
    }
};

Scene& scene()
{
    static Scene* s = new Scene;
    return *s;
}

// The stroke refresh's mean, for the comparisons' speedups.
double g_strokeMean = 0;

// Times step once per iteration (prepare runs untimed before it) and
// reports it against the goal; answers the mean.
template <class Prepare, class Step>
double timed(benchmark::State& state, double goal, Prepare prepare, Step step)
{
    benchLatency::CSteps steps;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        steps.time(step);
    }
    steps.report(state, goal);
    return steps.mean();
}

// A 64 x 64 dab on the top layer (the active one, shown first), then the
// stroke's refresh (its thumbnail part, its row) and the paint; whole: the
// palette told to refresh the whole panel instead, every shown row
// recomposed (the comparison). Answers the mean.
double strokeRefresh(benchmark::State& state, bool whole)
{
    Scene& s = scene();
    TPaper& p = *s.paper;
    const int32_t top = p.getLayerCount() - 1;
    CLayerData* ld = p.getLayerData(top);
    int k = 0;
    sBox box{};
    auto dab = [&] {
        ++k;
        box = sBox{.x = 200 + (k * 97) % 3500, .y = 200 + (k * 61) % 2500, .w = 64, .h = 64};
        for (int yy = 0; yy < 64; ++yy)
            for (int xx = 0; xx < 64; ++xx) ld->imageTC->setPixel(box.x + xx, box.y + yy, 0xFF102030u + uint32_t(k));
    };
    return timed(state, 5.0, dab, [&] {
        if (whole) p.PreviewRefresh(false, top, box);
        else p.strokePreviewRefresh(top, box);
        s.paint();
    });
}

void BM_stroke_thumbnail_refresh(benchmark::State& state) { g_strokeMean = strokeRefresh(state, false); }

void BM_stroke_refresh_whole_list(benchmark::State& state)
{
    state.counters["speedup"] = strokeRefresh(state, true) / std::max(g_strokeMean, 1e-9);
}

// The same with the whole thumbnail shrunk afresh (the comparison).
void BM_whole_thumbnail_refresh(benchmark::State& state)
{
    Scene& s = scene();
    CLayerData* ld = s.paper->getLayerData(s.paper->getLayerCount() - 1);
    const double mean = timed(state, 5.0, [] {}, [&] {
        ld->updatePreview();
        s.list->DrawItems();
        s.paint();
    });
    state.counters["speedup"] = mean / std::max(g_strokeMean, 1e-9);
}

// One page down (wrapping to the top) and the paint.
void BM_scroll_repaint(benchmark::State& state)
{
    Scene& s = scene();
    TLayerListView& l = *s.list;
    timed(state, 8.0, [] {}, [&] {
        int next = l.GetScrollPos() + std::max(l.GetVisibleRows() - 1, 1);
        if (next > l.FVertScroll->maximum()) next = 0;
        l.SetScrollPos(next);
        s.paint();
    });
}

BENCHMARK(BM_stroke_thumbnail_refresh)->Iterations(200)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stroke_refresh_whole_list)->Iterations(200)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_whole_thumbnail_refresh)->Iterations(200)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scroll_repaint)->Iterations(200)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(
        argc, argv,
        [] {
            Appearance::initAppearance();
            initGlyphManager();
        },
        [] {
            finalGlyphManager();
            Appearance::finalAppearance();
        });
}
