// Opacity blits of a 4096 x 4096 image, in megapixels per second, beside a
// plain copy of the same bytes so that the figures can be read against the
// machine's memory speed.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_rate.h"

#include "raster/mtc.h"
#include "raster/std_paint.h"

namespace {

constexpr int kSide = 4096;
constexpr double kMegapixels = double(kSide) * kSide / 1e6;

void fillPattern(TMTC& tc, uint32_t seed)
{
    uint32_t v = seed;
    for (int y = 0; y < tc.m_dwHeight; ++y) {
        psBGRA row = tc.seekBGRA(0, y);
        for (int x = 0; x < tc.m_dwWidth; ++x) {
            v = v * 134775813u + 1;
            row[x].all = v;
        }
    }
}

struct Images {
    TMTC src{kSide, kSide};
    TMTC dst{kSide, kSide};
    Images()
    {
        fillPattern(src, 1);
        fillPattern(dst, 2);
    }
};

Images& images()
{
    static Images im;
    return im;
}

void report(benchmark::State& state)
{
    setPixelRate(state, kMegapixels * 1e6);
}

// bltEx with an opacity between 0 and 255: the colour blend, target alpha kept.
void BM_BltExOpacity(benchmark::State& state)
{
    Images& im = images();
    const uint32_t a = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        im.src.bltEx(&im.dst, 0, 0, a);
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_BltExOpacity)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);

// The same blend through the per-pixel put (bltPartEx2 with putAlphaRGB),
// the shape the layer composition uses.
void BM_BltPartEx2PutAlpha(benchmark::State& state)
{
    Images& im = images();
    for (auto _ : state) {
        im.src.bltPartEx2(&im.dst, 0, 0, kSide, kSide, 0, 0, 128, stdPaint::putAlphaRGB);
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_BltPartEx2PutAlpha)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state)
{
    Images& im = images();
    const size_t bytes = size_t(kSide) * kSide * 4;
    for (auto _ : state) {
        std::memcpy(im.dst.m_pBuffer, im.src.m_pBuffer, bytes);
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace
