// A stroke of 2000 samples, shaped like a recorded one (a wavering sweep at
// tablet pace with the pressure rising and falling), painted headless on a
// 4000 x 3000 paper at radius 20 and 100, with the view recomposed after
// every sample as while painting. Samples per second say whether painting
// keeps up with a 200 Hz tablet; dabs per second what the engine placed.
// The paper paints with the newest engine; the fourth generation runs too,
// for comparison.
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "document/flow_image.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "bench/bench_null_window.h"

namespace {

constexpr int kW = 4000, kH = 3000, kSamples = 2000;

class BenchMain : public IMainWindow {
public:
    BenchMain()
    {
        stroke.m_drawColor = 0x00305080;
        stroke.m_opaque = 0.8f;
    }
    TStroke* GetStroke() override { return &stroke; }
    IPenRender* FpenRender() override { return &render; }
    IPenRender5* FPenRender5() override { return &render5; }
    uint8_t paintLevel() const override { return PAINT_LEVEL_zB5; }
    IToneMngr* getToneMngr() override { return nullptr; }
    IGradMngr* getGradMngr() override { return nullptr; }
    TStroke stroke;
    CPenRender render{&stroke};
    CPenRender5 render5{&stroke};
};

struct Scene {
    BenchMain main;
    NullWindow window;
    std::unique_ptr<TPaper> paper;
    std::unique_ptr<TFlowImage> flow;
    std::vector<SStrokeData> samples;
};

Scene* scene()
{
    static Scene* s = [] {
        Paper::initPixelProcs();
        auto* sc = new Scene;
        sc->window.smooth = false;
        paperServices::paperEnv().main = &sc->main;
        sc->paper = TPaper::Create(&sc->window);
        sc->flow = std::make_unique<TFlowImage>(sc->paper.get());
        sc->window.flow = sc->flow.get();
        sc->paper->eventEditCreate("bench", sc->flow.get(), kW, kH, kW, kH, 72, false, false);
        sc->paper->startPaintModeZB5();
        // About 1.6 pixels a sample along the sweep, waving up and down.
        for (int i = 0; i < kSamples; ++i) {
            const float t = float(i) / float(kSamples);
            sc->samples.push_back(SStrokeData{400.0f + 3200.0f * t, 1500.0f + 600.0f * std::sin(t * 12.0f),
                                              0.3f + 0.7f * std::fabs(std::sin(t * 5.0f))});
        }
        return sc;
    }();
    return s;
}

// range(0): radius in pixels; range(1): the paint level.
void BM_PaintStroke(benchmark::State& state)
{
    Scene& s = *scene();
    SPenParam pp{int32_t(state.range(0)) * 100, 1000, 0, 300};
    s.main.render.changePenParam(&pp);
    s.main.render5.changePenParam(&pp);
    TPaper& p = *s.paper;
    p.changePaintLevel(ePaintLevel(state.range(1)));
    TStroke* st = &s.main.stroke;
    double dabs = 0;
    for (auto _ : state) {
        const SStrokeData& a = s.samples[0];
        p.strokeBegin(s.flow.get(), st, a.x, a.y, a.p, false);
        for (int i = 1; i < kSamples; ++i) {
            const SStrokeData& b = s.samples[size_t(i)];
            p.strokeAdd(s.flow.get(), st, b.x, b.y, b.p, &s.window, false);
        }
        dabs += double(p.actPaintLevel == PAINT_LEVEL_zB5 ? p.strokeMngr5->getPenPutCount()
                                                          : p.strokeMngr4->getPenPutCount());
        sBox box{};
        p.strokeEnd(s.flow.get(), st, &s.window, box, false);
    }
    state.counters["samples"] =
        benchmark::Counter(double(kSamples) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["dabs"] = benchmark::Counter(dabs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintStroke)
    ->Args({20, PAINT_LEVEL_zB5})
    ->Args({100, PAINT_LEVEL_zB5})
    ->Args({20, PAINT_LEVEL_zB4})
    ->Args({100, PAINT_LEVEL_zB4})
    ->Unit(benchmark::kMillisecond);

}  // namespace
