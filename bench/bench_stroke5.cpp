// The newest stroke engine end to end: one stroke of 2000 tablet-like samples
// (a wandering curve about 4 pixels per sample, pressure swelling and
// fading, the pen lift flushing the smoother) smoothed, interpolated as a
// B-spline and laid as dabs at 10 % of the radius into a 4000 x 3000 work
// image. Samples per second and dabs per second; argument: radius in pixels.
// BM_stroke5 times the engine alone; BM_stroke5_view paints into a paper's
// work image and recomposes each point's touched box (layers, zoom caches,
// view) as painting does.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr5.h"
#include "document/flow_image.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "bench/bench_null_window.h"
#include "raster/channel.h"
#include "raster/mtc.h"

namespace {

struct HeadlessPaper : IStrokeMngr5Paper {
    int32_t getStrokeLayerMode(int32_t) const override { return 3; }
    bool isDrawProcNew() const override { return true; }
    int32_t ActiveLayer() const override { return 0; }
    int32_t MaxLayer() const override { return 0; }
    void convVramPosToLayerPos(int32_t, float&, float&) const override {}
    void convLayerPosToVramPos(int32_t, TPoint&) const override {}
    bool isEventPlaying() const override { return false; }
    uint8_t eventFileVersion() const override { return 40; }
    CPenShapeObj* GetActivePenShapeObj() const override { return nullptr; }
    CBlockVMTC* getLayerImage(int32_t) const override { return nullptr; }
    bool isPaintLevel5() const override { return true; }
    int32_t getStrokeLM(const TStroke&) const override { return 3; }
    const Paper::IPaintMask* activeMask() const override { return nullptr; }
    TPoint maskOffset() const override { return {0, 0}; }
};

struct HeadlessFlow : IFlowTarget {
    TMTC image;
    TChannel alpha;
    TMTC& flowImage() override { return image; }
    TChannel& flowAlpha() override { return alpha; }
    TPoint flowViewPos() const override { return {0, 0}; }
};

// The paper's work image as the manager sees it.
struct PaperFlow : IFlowTarget {
    TFlowImage* flow = nullptr;
    TMTC& flowImage() override { return flow->image(); }
    TChannel& flowAlpha() override { return flow->alpha(); }
    TPoint flowViewPos() const override { return flow->viewPos; }
};

std::vector<SStrokeData> recordedStroke()
{
    constexpr int kSamples = 2000;
    std::vector<SStrokeData> s;
    s.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const double t = double(i) / kSamples;
        const double a = t * 6.2831853;
        const float x = float(2000 + 1600 * std::sin(a * 1.3) + 40 * std::sin(a * 37));
        const float y = float(1500 + 1200 * std::sin(a * 2.1 + 0.5) + 30 * std::cos(a * 29));
        const float p = float(0.2 + 0.8 * std::sin(3.14159265 * t));
        s.push_back(SStrokeData{x, y, p});
    }
    return s;
}

// The engine of one benchmark: renderer and manager set up as a soft,
// pressure-sized pencil of radius r.
struct Engine {
    TStroke stroke;
    CPenRender5 ren{&stroke};
    CStrokeMngr5 mngr{&stroke, &ren};
    std::vector<SStrokeData> samples = recordedStroke();

    explicit Engine(float r)
    {
        Paper::initPixelProcs();
        stroke.setOpaque(0.8f);
        Paper::setupPixelProcs(stroke);
        SPenParam prm{};
        initPenParam(prm, r);
        prm.radiusMin = 300;
        ren.changePenParam(&prm);
        SGradeMapParam g{};
        g.mapType = GMAP_LINEAR;
        g.flatRate = 500;
        ren.changeGradeParam(&g);
        SStrokeParam sp{};
        mngr.getParam(sp);
        sp.enbPrsRadius = 1;
        sp.enbPrsOpaque = 1;
        sp.spacing = 100;
        sp.smooth = 2;
        sp.interpolateType = iptBSpline;
        mngr.setParam(&sp);
        SStrokeData lift = samples.back();
        lift.p = 0;
        samples.push_back(lift);
    }
    // One whole stroke; after each point, afterPoint(update box).
    template <class F>
    void stroke1(IFlowTarget& flow, IStrokeMngr5Paper& paper, F afterPoint)
    {
        mngr.reset(0, &flow, &paper, &stroke);
        mngr.start(&samples[0]);
        sBox box{};
        for (size_t i = 1; i < samples.size(); ++i) {
            for (int32_t k = mngr.getAddRepeat(samples[i]); k > 0; --k) {
                mngr.add(&samples[i]);
                mngr.stroker();
                mngr.getUpdateBox(box);
                afterPoint(box);
            }
        }
        mngr.endStroke();
    }
};

void setRates(benchmark::State& state, int64_t samples, int64_t dabs)
{
    state.counters["samples"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
    state.counters["dabs"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
}

void BM_stroke5(benchmark::State& state)
{
    Engine e(static_cast<float>(state.range(0)));
    HeadlessPaper paper;
    HeadlessFlow flow;
    flow.image.Resize(4000, 3000);
    flow.image.fillAll(0x00FFFFFF);
    int64_t dabs = 0, added = 0;
    for (auto _ : state) {
        e.stroke1(flow, paper, [](const sBox&) {});
        dabs += e.mngr.getPenPutCount();
        added += int64_t(e.samples.size());
    }
    benchmark::DoNotOptimize(flow.image.m_pBuffer);
    setRates(state, added, dabs);
}

void BM_stroke5_view(benchmark::State& state)
{
    Engine e(static_cast<float>(state.range(0)));
    NullWindow window;
    std::unique_ptr<TPaper> paper = TPaper::Create(&window);
    auto flowImage = std::make_unique<TFlowImage>(paper.get());
    window.flow = flowImage.get();
    paper->eventEditCreate("bench", flowImage.get(), 4000, 3000, 4000, 3000, 72, false, false);
    paper->CreateLayer(1, LM_STD, 255, true);
    paper->setActiveLayer(flowImage.get(), 1);
    paper->UpdateVRAM(false, true);
    if (!flowImage->image().isEnable() || flowImage->image().m_dwWidth < 4000) {
        state.SkipWithError("the paper gave no work image");
        return;
    }
    PaperFlow flow;
    flow.flow = flowImage.get();
    HeadlessPaper layerView;  // the paper's layers all sit at the origin
    int64_t dabs = 0, added = 0;
    for (auto _ : state) {
        e.stroke1(flow, layerView, [&](const sBox& b) {
            paper->UpdateVRAMPart(b, false, true);
            const sRect r{.x0 = b.x, .y0 = b.y, .x1 = b.x + b.w, .y1 = b.y + b.h};
            paper->updateViewPart(&window, &r);
        });
        dabs += e.mngr.getPenPutCount();
        added += int64_t(e.samples.size());
    }
    setRates(state, added, dabs);
}

BENCHMARK(BM_stroke5)->ArgName("radius")->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stroke5_view)->ArgName("radius")->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
