// View resampling and zoom-cache reduction of a large picture, in megapixels
// of destination per second.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/bench_picture.h"
#include "bench/bench_rate.h"

#include "raster/mtc.h"
#include "raster/scale_image.h"
#include "raster/view_resample.h"

namespace {

// Times two reductions of a 4096 x 4096 noise-painted source. One is a rotated, zoomed stretch
// into a 1920 x 1080 target through a scaler bound to both images. The other halves the source
// into 2048 x 2048, with alpha off and on. Each benchmark reports destination pixels per second.
void paint(TMTC& tc) { paintNoise(tc); }

void setRate(benchmark::State& state, int64_t pixelsPerIteration) { setPixelRate(state, double(pixelsPerIteration)); }

void BM_stretchZoomRotate(benchmark::State& state)
{
    TMTC src(4096, 4096), dst(1920, 1080);
    paint(src);
    CScaleImageTMTC scaler(&src, &dst);
    sBox box{};
    box.w = 1920;
    box.h = 1080;
    // Thirty degrees turned into radians.
    const float angle = 30.0f * 3.14159265f / 180.0f;
    for (auto _ : state) {
        // The point (2048, 2048) is the source's centre, and the scale is 0.33.
        gutil::stretchZoomRotate(&dst, &src, &scaler, TPoint{2048, 2048}, box, angle, 0.33f, 0xFFFFFFFFu);
        benchmark::DoNotOptimize(dst.m_pBuffer);
    }
    // The rate counts destination pixels: 1920 * 1080 = 2,073,600 per iteration.
    setRate(state, int64_t(1920) * 1080);
}
BENCHMARK(BM_stretchZoomRotate)->Unit(benchmark::kMillisecond);

void BM_halveImage(benchmark::State& state)
{
    // The registration passes 0 and 1, so both the alpha and non-alpha paths are timed.
    const bool alpha = state.range(0) != 0;
    TMTC src(4096, 4096), dst(2048, 2048);
    paint(src);
    sBox box{};
    box.w = 2048;
    box.h = 2048;
    for (auto _ : state) {
        gutil::halveImage(&dst, &src, box, alpha, 0xFFFFFFFFu);
        benchmark::DoNotOptimize(dst.m_pBuffer);
    }
    setRate(state, int64_t(2048) * 2048);
}
BENCHMARK(BM_halveImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
