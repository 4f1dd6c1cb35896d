// Filter kernels on a 4000 x 3000 layer without a selection, in megapixels of
// layer per second: gaussian blur (radius 5 and 25, and sigma 50 where no
// weight reaches the cut), median (radius 3) and levels, motion blur,
// hue/saturation, lighting (point and spot), free rotation by 15 degrees with
// each sampler generation, clouds, colour plasma and clouds/rock, and polar
// coordinates written only where a preview's 800 x 600 view shows them.
//
// With libvips found (LORVANE_BENCH_VIPS) the same run measures its nearest
// operations on the same pixels, on one thread and on its default threads:
// the gaussian as premultiply, gaussblur of the same tap count and
// unpremultiply (the alpha-weighted meaning), median 7 x 7, a 21-tap line
// convolution at 0 and 30 degrees for the motion blur, maplut for levels and
// an HSV chain for hue/saturation. The program ends with a table of each
// ratio: this program on one thread against libvips on one thread, and on its
// worker pool against libvips on its default threads.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_rate.h"

#include "document/mask_data.h"
#include "filters/clouds.h"
#include "filters/filter_core.h"
#include "filters/filters4.h"
#include "filters/flt_obj.h"
#include "filters/geometry_filters.h"
#include "raster/block_vmtc.h"
#include "raster/channel.h"
#include "raster/mtc.h"
#include "raster/row_bands.h"

#ifdef LORVANE_BENCH_VIPS
#include <vips/vips.h>
#endif

namespace {

constexpr int32_t kW = 4000, kH = 3000;

// The kernel record of a whole-layer run, its images built once.
struct SLayerRig {
    CBlockVMTC layer{kW, kH};
    std::unique_ptr<CBlockVMTC> backup;
    TMTC flow{kW, kH};
    TChannel alpha{kW, kH};
    CMaskData mask{0};
    sFlt4Params p;

    SLayerRig()
    {
        uint32_t v = 12345;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                v = v * 134775813u + 1u;
                const uint32_t c = (v >> 8) | 0xC0000000u;
                layer.setPixel(x, y, c);
                flow.seekBGRA(x, y)->all = c;
            }
        backup = std::make_unique<CBlockVMTC>(&layer);
        alpha.PixelFill(0);
        p.layerTC = &layer;
        p.maskData = &mask;
        p.maskRect = sRect{.x0 = 0, .y0 = 0, .x1 = kW, .y1 = kH};
        p.dstRect = p.maskRect;
        p.bkupTC = backup.get();
        p.flowTC = &flow;
        p.flowCh = &alpha;
        p.fnEffectMask = FilterUtil4::maskWeightFull;
    }
};

SLayerRig& rig()
{
    static SLayerRig r;
    return r;
}

// Megapixels per second of each measured case by its name, for the ratio table.
std::map<std::string, double>& rates()
{
    static std::map<std::string, double> r;
    return r;
}

// Runs body once per iteration, timed on the wall clock; records the rate under name.
template <class Body> void timed(benchmark::State& state, const std::string& name, Body&& body)
{
    double secs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!body()) {
            state.SkipWithError("operation refused");
            return;
        }
        benchmark::ClobberMemory();
        secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    setPixelRate(state, double(kW) * kH);
    if (secs > 0) rates()[name] = double(kW) * kH * double(state.iterations()) / secs / 1e6;
}

// threads 1 keeps the row bands on the calling thread; 0 uses the pool.
void runKernel(benchmark::State& state, fptrFilter4 fn, const void* rec, int32_t len, int64_t threads = 0,
               const std::string& name = {})
{
    SLayerRig& r = rig();
    const rowBands::SConfig keep = rowBands::config();
    if (threads == 1) rowBands::config().threads = 1;
    timed(state, name.empty() ? std::string() : name + (threads == 1 ? " 1" : " pool"),
          [&] { return fn(&r.p, rec, len); });
    rowBands::config() = keep;
}

// On one thread (argument 1), then on the pool or the peer's default threads (0).
void oneThenPool(benchmark::internal::Benchmark* b)
{
    b->ArgName("threads")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// The first argument's values, each on one thread and then on the pool.
void pairWithThreads(benchmark::internal::Benchmark* b, const char* name, std::vector<int64_t> values)
{
    b->ArgsProduct({std::move(values), {1, 0}})->ArgNames({name, "threads"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

// The argument is sigma in tenths. The radius is 1 + the farthest distance
// whose normalised weight is at least 0.01: sigma 1.6 gives radius 5; the
// largest radius the rule reaches is 25 (sigma 22); from sigma 40 on no weight
// reaches 0.01 and the radius is 0 (sigma 50 measures that case).
void BM_gaussianBlur(benchmark::State& state)
{
    sFltObj2 rec{};
    rec.data0._float = float(state.range(0)) / 10;
    runKernel(state, Filters4::gaussianBlur, &rec, kFltObj2Len, state.range(1),
              "gaussian sigma " + std::to_string(state.range(0) / 10.0).substr(0, 4));
}
BENCHMARK(BM_gaussianBlur)
    ->Apply([](benchmark::internal::Benchmark* b) { pairWithThreads(b, "sigma10", {16, 220, 500}); })
    ->Iterations(2);

void BM_median(benchmark::State& state)
{
    sFltObj2 rec{};
    rec.data0.b0 = 3;
    runKernel(state, Filters4::median, &rec, kFltObj2Len, state.range(0), "median 7 x 7");
}
BENCHMARK(BM_median)->Apply(oneThenPool)->Iterations(2);

void BM_levels(benchmark::State& state)
{
    sFltObj6 rec{};
    uint8_t* b = reinterpret_cast<uint8_t*>(&rec);
    for (int k = 0; k < 4; ++k) b[k] = 10, b[4 + k] = 80, b[8 + k] = 240, b[16 + k] = 255;
    runKernel(state, Filters4::levels, &rec, kFltObj6Len, state.range(0), "levels");
}
BENCHMARK(BM_levels)->Apply(oneThenPool)->Iterations(3);

// The second algorithm, distance 20; the argument is the angle in degrees.
void BM_motionBlur(benchmark::State& state)
{
    sFltObj2 rec{};
    rec.data0.b0 = 20;
    rec.data0.b1 = 1;
    rec.data0.s1 = int16_t(state.range(0));
    runKernel(state, Filters4::motionBlur, &rec, kFltObj2Len, state.range(1),
              "motion blur " + std::to_string(state.range(0)) + " deg");
}
// Two calls, like the peer: the first one also sets up the work image the
// later ones reuse.
BENCHMARK(BM_motionBlur)
    ->Apply([](benchmark::internal::Benchmark* b) { pairWithThreads(b, "angle", {0, 30}); })
    ->Iterations(2);

// Hue +40, saturation +20, lightness 0 on the lightness curve.
void BM_hueSaturation(benchmark::State& state)
{
    sFltObj4 rec{};
    rec.data0.all = 40;
    rec.data1.all = 20;
    runKernel(state, Filters4::hueSaturation, &rec, kFltObj4Len, state.range(0), "hue/saturation");
}
BENCHMARK(BM_hueSaturation)
    ->Apply(oneThenPool)
    ->Iterations(2);

// The argument is the light's kind: 0 point, 2 spot.
void BM_lighting(benchmark::State& state)
{
    SFltLight light;
    fltObj::initFltLight(light);
    light.kind = int32_t(state.range(0));
    light.power = 300;
    light.color.all = 0xFFFCF9E9u;
    light.range = 100;
    light.posx = light.posy = 0.5f;
    light.posz = 50;
    light.phi = 0.5f;
    light.wide = light.kind == 0 ? 0 : 60;
    sFltObjComplex rec;
    fltObj::initFltObjComplex(rec, 1, sizeof light);
    rec.data0.all = int32_t(0xFFFFFEC7u);
    rec.data1.all = 50;
    rec.data = reinterpret_cast<const uint8_t*>(&light);
    runKernel(state, Filters4::lighting, &rec, kFltObjComplexLen);
}
BENCHMARK(BM_lighting)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

// Free rotation by 15 degrees; the argument is the sampler generation: 0 the
// clipped boxes (record flag 0), 1 the straight area sampler (event 58), 2
// the alpha-weighted area sampler (event 97).
void BM_rotate15(benchmark::State& state)
{
    sFltObj2 rec{};
    rec.data0._float = 15.0f;
    rec.data1.b1 = state.range(0) == 0 ? 0 : 1;
    runKernel(state, state.range(0) == 2 ? Filters4::rotate : Filters4::rotateOld, &rec, kFltObj2Len);
}
BENCHMARK(BM_rotate15)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

// Polar coordinates as a dialog's canvas preview runs it: the whole layer's
// mapping, written only where an 800 x 600 view shows it (the view plus the
// reach the preview adds is the whole layer's source, so only the written
// rectangle shrinks). Arguments: the direction (0 to polar, 1 back) and the
// threads. The preview's goal is 150 ms from a changed value.
void BM_polarView(benchmark::State& state)
{
    sFltObj2 rec{};
    rec.data0.b0 = uint8_t(state.range(0));
    SLayerRig& r = rig();
    const sRect keep = r.p.dstRect;
    r.p.dstRect = sRect{.x0 = 1600, .y0 = 1200, .x1 = 2400, .y1 = 1800};
    runKernel(state, Filters4::polar, &rec, kFltObj2Len, state.range(1));
    r.p.dstRect = keep;
}
BENCHMARK(BM_polarView)
    ->Apply([](benchmark::internal::Benchmark* b) { pairWithThreads(b, "direction", {0, 1}); })
    ->Iterations(3);

// The argument: 0 clouds (a 4096 x 4096 grid), 1 colour plasma (three
// grids, difference mode), 2 clouds/rock (a 256 x 256 tile, rock).
void BM_clouds(benchmark::State& state)
{
    if (state.range(0) == 2) {
        sFltObj6 rec{};
        rec.data0.all = int32_t(0xFF000000u);
        rec.data1.all = int32_t(0xFFFFFFFFu);
        rec.data2.all = 1234;
        rec.data3.w0 = rec.data3.w1 = 256;
        rec.data4.w0 = 100;
        rec.data4.w1 = 50;
        runKernel(state, Filters4::cloudsRocks, &rec, kFltObj6Len);
        return;
    }
    sFltObj4 rec{};
    if (state.range(0) == 0) {
        rec.data0.all = int32_t(0xFF000000u);
        rec.data1.all = int32_t(0xFFFFFFFFu);
        rec.data2.all = 1234;
        rec.data3.w0 = 256;
        rec.data3.b3 = 255;
        runKernel(state, Filters4::clouds, &rec, kFltObj4Len);
    } else {
        rec.data0.all = 1234;
        rec.data1.w1 = 256;
        rec.data2.b0 = 16;
        rec.data2.b1 = 255;
        runKernel(state, Filters4::plasma, &rec, kFltObj4Len);
    }
}
BENCHMARK(BM_clouds)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

#ifdef LORVANE_BENCH_VIPS
// ---- libvips on the same pixels

struct SVips {
    VipsImage* in = nullptr;
    int defaultThreads = 1;
    SVips()
    {
        if (VIPS_INIT("bench_filters")) return;
        // Each iteration computes: no result is taken from the operation cache.
        vips_cache_set_max(0);
        defaultThreads = vips_concurrency_get();
        SLayerRig& r = rig();
        VipsImage* raw = vips_image_new_from_memory(r.flow.m_pBuffer, size_t(kW) * kH * 4, kW, kH, 4, VIPS_FORMAT_UCHAR);
        if (!raw) return;
        if (vips_copy(raw, &in, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr)) in = nullptr;
        g_object_unref(raw);
    }
};

SVips& vipsRig()
{
    static SVips v;
    return v;
}

// Unreferences the images it holds when it goes.
struct SRefs {
    std::deque<VipsImage*> held;  // slots stay where they are as more are added
    VipsImage** slot()
    {
        held.push_back(nullptr);
        return &held.back();
    }
    ~SRefs()
    {
        for (VipsImage* i : held)
            if (i) g_object_unref(i);
    }
};

// The pipeline built by make(in, refs) computed into memory, per iteration;
// threads 1 on one thread, 0 on libvips's default.
template <class Make> void runVips(benchmark::State& state, int64_t threads, const std::string& name, Make&& make)
{
    SVips& v = vipsRig();
    if (!v.in) {
        state.SkipWithError("libvips did not start");
        return;
    }
    const bool one = threads == 1;
    vips_concurrency_set(one ? 1 : v.defaultThreads);
    timed(state, "vips " + name + (one ? " 1" : " pool"), [&] {
        SRefs refs;
        VipsImage* out = make(v.in, refs);
        if (!out) return false;
        size_t n = 0;
        void* mem = vips_image_write_to_memory(out, &n);
        if (!mem) return false;
        g_free(mem);
        return true;
    });
    vips_concurrency_set(v.defaultThreads);
}

// Lorvane's radius for sigma (1 + the farthest distance whose normalised
// weight reaches 0.01); gaussblur's min_ampl giving the same 2 r + 1 taps.
double sameTaps(double sigma)
{
    const int32_t n = 201, c = n / 2;
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += std::exp(-double((i - c) * (i - c)) / (2 * sigma * sigma));
    int32_t r = 0;
    for (int32_t i = 0; i < n; ++i)
        if (std::exp(-double((i - c) * (i - c)) / (2 * sigma * sigma)) / sum >= 0.01) r = std::abs(i - c) + 1;
    return std::exp(-(r + 0.5) * (r + 0.5) / (2 * sigma * sigma));
}

void BM_vipsGaussian(benchmark::State& state)
{
    const double sigma = double(state.range(0)) / 10;
    runVips(state, state.range(1), "gaussian sigma " + std::to_string(sigma).substr(0, 4), [&](VipsImage* in, SRefs& r) -> VipsImage* {
        VipsImage **pm = r.slot(), **bl = r.slot(), **um = r.slot(), **out = r.slot();
        if (vips_premultiply(in, pm, nullptr) ||
            vips_gaussblur(*pm, bl, sigma, "min_ampl", sameTaps(sigma), "precision", VIPS_PRECISION_FLOAT, nullptr) ||
            vips_unpremultiply(*bl, um, nullptr) || vips_cast(*um, out, VIPS_FORMAT_UCHAR, nullptr))
            return nullptr;
        return *out;
    });
}
BENCHMARK(BM_vipsGaussian)
    ->Apply([](benchmark::internal::Benchmark* b) { pairWithThreads(b, "sigma10", {16, 220}); })
    ->Iterations(2);

void BM_vipsMedian(benchmark::State& state)
{
    runVips(state, state.range(0), "median 7 x 7", [](VipsImage* in, SRefs& r) -> VipsImage* {
        VipsImage** out = r.slot();
        return vips_median(in, out, 7, nullptr) ? nullptr : *out;
    });
}
BENCHMARK(BM_vipsMedian)->Apply(oneThenPool)->Iterations(2);

void BM_vipsLevels(benchmark::State& state)
{
    // The same curve as BM_levels, one table per band.
    static std::vector<uint8_t> lut = [] {
        std::vector<uint8_t> t(256 * 4);
        for (int i = 0; i < 256; ++i)
            for (int b = 0; b < 4; ++b)
                t[size_t(i * 4 + b)] = uint8_t(std::clamp((i - 10) * 255 / 230, 0, 255));
        return t;
    }();
    runVips(state, state.range(0), "levels", [](VipsImage* in, SRefs& r) -> VipsImage* {
        VipsImage *table = vips_image_new_from_memory(lut.data(), lut.size(), 256, 1, 4, VIPS_FORMAT_UCHAR), **out = r.slot();
        if (!table) return nullptr;
        *r.slot() = table;
        return vips_maplut(in, out, table, nullptr) ? nullptr : *out;
    });
}
BENCHMARK(BM_vipsLevels)->Apply(oneThenPool)->Iterations(3);

// A 21-tap line at the angle, as an integer mask with the taps' count as its scale.
void BM_vipsMotionBlur(benchmark::State& state)
{
    const int angle = int(state.range(0));
    runVips(state, state.range(1), "motion blur " + std::to_string(angle) + " deg", [&](VipsImage* in, SRefs& r) -> VipsImage* {
        const double th = angle * 3.14159265358979323846 / 180;
        const int w = 2 * int(std::lround(10 * std::fabs(std::cos(th)))) + 1;
        const int h = 2 * int(std::lround(10 * std::fabs(std::sin(th)))) + 1;
        VipsImage* mask = vips_image_new_matrix(w, h);
        if (!mask) return nullptr;
        *r.slot() = mask;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) *VIPS_MATRIX(mask, x, y) = 0;
        for (int i = -10; i <= 10; ++i)
            *VIPS_MATRIX(mask, w / 2 + int(std::lround(i * std::cos(th))), h / 2 + int(std::lround(i * std::sin(th)))) = 1;
        vips_image_set_double(mask, "scale", 21);
        VipsImage** out = r.slot();
        return vips_conv(in, out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr) ? nullptr : *out;
    });
}
BENCHMARK(BM_vipsMotionBlur)
    ->Apply([](benchmark::internal::Benchmark* b) { pairWithThreads(b, "angle", {0, 30}); })
    ->Iterations(2);

// Hue +40 degrees, saturation x 1.2, back to sRGB.
void BM_vipsHueSaturation(benchmark::State& state)
{
    runVips(state, state.range(0), "hue/saturation", [](VipsImage* in, SRefs& r) -> VipsImage* {
        VipsImage **hsv = r.slot(), **lin = r.slot(), **out = r.slot();
        const double a[] = {1, 1.2, 1, 1}, b[] = {40 * 255.0 / 360, 0, 0, 0};
        if (vips_colourspace(in, hsv, VIPS_INTERPRETATION_HSV, nullptr) ||
            vips_linear(*hsv, lin, a, b, 4, "uchar", TRUE, nullptr) ||
            vips_colourspace(*lin, out, VIPS_INTERPRETATION_sRGB, "source_space", VIPS_INTERPRETATION_HSV, nullptr))
            return nullptr;
        return *out;
    });
}
BENCHMARK(BM_vipsHueSaturation)
    ->Apply(oneThenPool)
    ->Iterations(2);
#endif

// The ratios of the cases measured on both sides.
void printRatios()
{
    bool header = false;
    for (const auto& [name, rate] : rates()) {
        if (name.rfind("vips ", 0) == 0) continue;
        const auto peer = rates().find("vips " + name);
        if (peer == rates().end() || peer->second <= 0) continue;
        if (!header) {
            std::printf("\n%-30s %12s %12s %8s\n", "against libvips (Mpix/s)", "Lorvane", "libvips", "ratio");
            header = true;
        }
        std::printf("%-30s %12.1f %12.1f %7.2fx\n", name.c_str(), rate, peer->second, rate / peer->second);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    benchmark::Shutdown();
    return 0;
}
