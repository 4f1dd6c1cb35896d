// The newest dab renderer: dabs per second into a 2048 x 2048 work image,
// opacity 50 %, dabs along a diagonal line at 10 % of the radius apart.
// Arguments: radius in pixels, hardness in per cent: the share of the radius
// kept at full density (100 a hard nib, 0 the soft one falling all the way).
//
// With libmypaint found (LORVANE_BENCH_MYPAINT), BM_mypaint_dab paints the
// same dabs (radius, opacity, positions, spacing) with a default libmypaint
// brush on its fixed tiled surface of the same size, single-threaded, at the
// same hardness (0.5 for the soft one, its default). Its dabs are rendered
// when the surface's atomic section ends, so every 16 dabs end one.
//
// The program ends with the ratio of each case: libmypaint's CPU time per
// dab over this renderer's, the median over repetitions. Unless the command
// line says otherwise, every case runs 9 times in random order with the
// others', so that a case and its peer meet the same drifts of the machine.
// The median, not the mean, because one repetition that met a slow phase
// moves it least; beside each median the spread of its repetitions,
// (slowest - fastest) / median: small dabs varied by 19 to 40 % between
// repetitions, so a ratio whose distance from its goal is within the
// spreads is not decided by one run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_rate.h"

#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "document/paint_procs.h"
#include "raster/mtc.h"

#ifdef LORVANE_BENCH_MYPAINT
#include <dlfcn.h>
extern "C" {
#include <libmypaint/mypaint-brush.h>
#include <libmypaint/mypaint-fixed-tiled-surface.h>
}
#endif

namespace {

constexpr int32_t kSide = 2048;

// The dab centres both renderers visit: along the diagonal, wrapping at the far end.
struct SDabWalk {
    float lo, hi, step, pos;
    SDabWalk(float r, float s) : lo(r + 1), hi(kSide - 1 - r - 1), step(s), pos(r + 1) {}
    float next()
    {
        const float p = pos;
        pos += step;
        if (pos > hi) pos = lo;
        return p;
    }
};

void BM_dab5(benchmark::State& state)
{
    const float r = static_cast<float>(state.range(0));
    const int hardness = int(state.range(1));
    Paper::initPixelProcs();
    TStroke stroke;
    Paper::setupPixelProcs(stroke);
    CPenRender5 ren(&stroke);
    SPenParam prm{};
    initPenParam(prm, r);
    ren.changePenParam(&prm);
    SGradeMapParam g{};
    g.mapType = GMAP_LINEAR;
    g.flatRate = hardness * 10;
    ren.changeGradeParam(&g);

    TMTC tc(kSide, kSide);
    tc.fillAll(0x00FFFFFF);
    SDabWalk walk(r, ren.calcPenSpace(r, 0.1f));
    for (auto _ : state) {
        const float pos = walk.next();
        const SStrokeData l{pos, pos, 0.5f};
        ren.render4chPen(tc, &l, r, 0xFF204080);
    }
    benchmark::DoNotOptimize(tc.m_pBuffer);
    state.counters["dabs"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// The cases both renderers paint, each with its fastest and slowest repetition.
void dabCases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"radius", "hardness"})->ArgsProduct({{5, 20, 100}, {100, 0}})->Args({5, 80})->Args({5, 30});
    withRange(b);
}
BENCHMARK(BM_dab5)->Apply(dabCases);

#ifdef LORVANE_BENCH_MYPAINT
// libmypaint may render tiles on OpenMP threads; the comparison is single-threaded.
void singleThreadedPeer()
{
    typedef void (*fptrSetThreads)(int);
    if (auto fn = reinterpret_cast<fptrSetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) fn(1);
}

void BM_mypaint_dab(benchmark::State& state)
{
    const float r = static_cast<float>(state.range(0));
    const int percent = int(state.range(1));
    singleThreadedPeer();
    MyPaintBrush* brush = mypaint_brush_new();
    mypaint_brush_from_defaults(brush);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, std::log(r));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_HARDNESS, percent == 0 ? 0.5f : percent / 100.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE, 0.5f);
    const float radius = std::exp(mypaint_brush_get_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC));
    const float hardness = mypaint_brush_get_base_value(brush, MYPAINT_BRUSH_SETTING_HARDNESS);
    const float opaque = mypaint_brush_get_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE);

    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kSide, kSide);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    SDabWalk walk(radius, radius * 0.1f);
    int32_t pending = 0;
    mypaint_surface_begin_atomic(surface);
    for (auto _ : state) {
        const float pos = walk.next();
        // Colour 0x204080; alpha_eraser 1 paints (0 would erase); round, no lock, no colourise.
        mypaint_surface_draw_dab(surface, pos, pos, radius, 0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f, opaque,
                                 hardness, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        if (++pending == 16) {
            mypaint_surface_end_atomic(surface, nullptr);
            mypaint_surface_begin_atomic(surface);
            pending = 0;
        }
    }
    mypaint_surface_end_atomic(surface, nullptr);
    mypaint_surface_unref(surface);
    mypaint_brush_unref(brush);
    state.counters["dabs"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_mypaint_dab)->Apply(dabCases);
#endif

}  // namespace

int main(int argc, char** argv)
{
    initializeInterleaved(&argc, argv, 9, 0.1);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nlibmypaint time / this renderer's time per dab (median CPU time, spread of the repetitions):\n");
    for (const std::string& name : reporter.names()) {
        if (name.rfind("BM_dab5/", 0) != 0) continue;
        const std::string peerName = "BM_mypaint_dab/" + name.substr(8);
        const double ours = reporter.median(name), peer = reporter.median(peerName);
        if (peer <= 0) continue;
        const double ratio = peer / ours;
        std::printf("  %-22s %8.0f ns (spread %3.0f %%)  libmypaint %8.0f ns (spread %3.0f %%)  %.2fx",
                    name.substr(8).c_str(), ours, 100 * reporter.spread(name), peer, 100 * reporter.spread(peerName),
                    ratio);
        // Small dabs are most of a fine stroke's work: 1.2 times the peer's rate is their goal.
        if (name.rfind("BM_dab5/radius:5/", 0) == 0) std::printf("  (goal 1.20%s)", ratio >= 1.2 ? ", met" : ", NOT MET");
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
