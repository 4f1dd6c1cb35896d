// The newest dab renderer: dabs per second into a 2048 x 2048 work image,
// opacity 50 %, dabs along a diagonal line at 10 % of the radius apart.
// Arguments: radius in pixels, profile (0 hard, 1 soft).
#include <cstdint>

#include <benchmark/benchmark.h>

#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "document/paint_procs.h"
#include "raster/mtc.h"

namespace {

void BM_dab5(benchmark::State& state)
{
    const float r = static_cast<float>(state.range(0));
    const bool soft = state.range(1) != 0;
    Paper::initPixelProcs();
    TStroke stroke;
    Paper::setupPixelProcs(stroke);
    CPenRender5 ren(&stroke);
    SPenParam prm{};
    initPenParam(prm, r);
    ren.changePenParam(&prm);
    SGradeMapParam g{};
    g.mapType = GMAP_LINEAR;
    g.flatRate = soft ? 0 : 1000;
    ren.changeGradeParam(&g);

    TMTC tc(2048, 2048);
    tc.fillAll(0x00FFFFFF);
    const float step = ren.calcPenSpace(r, 0.1f);
    const float lo = r + 1, hi = 2047 - r - 1;
    float pos = lo;
    for (auto _ : state) {
        const SStrokeData l{pos, pos, 0.5f};
        ren.render4chPen(tc, &l, r, 0xFF204080);
        pos += step;
        if (pos > hi) pos = lo;
    }
    benchmark::DoNotOptimize(tc.m_pBuffer);
    state.counters["dabs"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_dab5)->ArgNames({"radius", "soft"})->ArgsProduct({{5, 20, 100}, {0, 1}});

}  // namespace
