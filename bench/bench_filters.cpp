// Filter kernels on a 4000 x 3000 layer without a selection, in megapixels of
// layer per second: gaussian blur (radius 5 and 50), median (radius 3) and
// levels, motion blur, hue/saturation, lighting (point and spot), free rotation by 15 degrees with each
// sampler generation, clouds, colour plasma and clouds/rock.
#include <cstdint>
#include <memory>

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

// threads 1 keeps the row bands on the calling thread; 0 uses the pool.
void runKernel(benchmark::State& state, fptrFilter4 fn, const void* rec, int32_t len, int64_t threads = 0)
{
    SLayerRig& r = rig();
    const rowBands::SConfig keep = rowBands::config();
    if (threads == 1) rowBands::config().threads = 1;
    for (auto _ : state) {
        if (!fn(&r.p, rec, len)) state.SkipWithError("kernel refused");
        benchmark::ClobberMemory();
    }
    rowBands::config() = keep;
    setPixelRate(state, double(kW) * kH);
}

// The argument is sigma in tenths. The radius is 1 + the farthest distance
// whose normalised weight is at least 0.01: sigma 1.6 gives radius 5; the
// largest radius the rule reaches is 25 (sigma 22); from sigma 40 on no weight
// reaches 0.01 and the radius is 0 (sigma 50 measures that case).
void BM_gaussianBlur(benchmark::State& state)
{
    sFltObj2 rec{};
    rec.data0._float = float(state.range(0)) / 10;
    runKernel(state, Filters4::gaussianBlur, &rec, kFltObj2Len, state.range(1));
}
BENCHMARK(BM_gaussianBlur)
    ->ArgsProduct({{16, 220, 500}, {1, 0}})
    ->ArgNames({"sigma10", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_median(benchmark::State& state)
{
    sFltObj2 rec{};
    rec.data0.b0 = 3;
    runKernel(state, Filters4::median, &rec, kFltObj2Len);
}
BENCHMARK(BM_median)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_levels(benchmark::State& state)
{
    sFltObj6 rec{};
    uint8_t* b = reinterpret_cast<uint8_t*>(&rec);
    for (int k = 0; k < 4; ++k) b[k] = 10, b[4 + k] = 80, b[8 + k] = 240, b[16 + k] = 255;
    runKernel(state, Filters4::levels, &rec, kFltObj6Len);
}
BENCHMARK(BM_levels)->Unit(benchmark::kMillisecond)->Iterations(3);

// The second algorithm, distance 20; the argument is the angle in degrees.
void BM_motionBlur(benchmark::State& state)
{
    sFltObj2 rec{};
    rec.data0.b0 = 20;
    rec.data0.b1 = 1;
    rec.data0.s1 = int16_t(state.range(0));
    runKernel(state, Filters4::motionBlur, &rec, kFltObj2Len, state.range(1));
}
BENCHMARK(BM_motionBlur)
    ->ArgsProduct({{0, 30}, {1, 0}})
    ->ArgNames({"angle", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Hue +40, saturation +20, lightness 0 on the lightness curve.
void BM_hueSaturation(benchmark::State& state)
{
    sFltObj4 rec{};
    rec.data0.all = 40;
    rec.data1.all = 20;
    runKernel(state, Filters4::hueSaturation, &rec, kFltObj4Len);
}
BENCHMARK(BM_hueSaturation)->Unit(benchmark::kMillisecond)->Iterations(2);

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

}  // namespace
