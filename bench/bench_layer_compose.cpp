// Compositing one fully painted 4096 x 4096 layer image onto another, per
// blend mode, beside pixman's operator of the same mode, a memcpy of the same
// bytes and the memory's read-read-write bound; the same onto a flat image,
// in cache (the arithmetic alone), at the AVX2 and SSE2 levels and with the
// plain loops.
//
// The program ends with the comparisons, each the median CPU time of one
// case over the other's: the normal mode onto a layer and onto a flat image
// against the read-read-write bound (goal 0.85 or more), the add mode both
// ways against pixman's ADD (goal 1.2 or more), and every mode against its
// pixman peer. Unless the command line says otherwise every case runs 5
// times, in random order with the others', as the machine's memory speed
// drifts within a run. The normal mode is also timed in pairs with the
// bound, which holds up better to a load that comes and goes. Onto a flat image it is also paired
// with the same block walk doing no arithmetic: what the memory gives that
// walk's pattern, the destination's rows touched a block's width at a time.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_rate.h"

#include "document/layer_mode.h"
#include "raster/block_vmtc.h"
#include "raster/row_put.h"

#ifdef LORVANE_BENCH_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSide = 4096;
constexpr double kPixels = double(kSide) * kSide;
// Two layers of this side fit the second-level cache: their rate is the
// arithmetic's, without the memory's.
constexpr int kHotSide = 256;

// Every block committed, pixels varied in colour and alpha.
std::unique_ptr<CBlockVMTC> paintedLayer(uint32_t seed, int side = kSide)
{
    auto img = std::make_unique<CBlockVMTC>(side, side);
    TMTC row(side, 32);
    for (int band = 0; band < side; band += 32) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < side; ++x) {
                uint32_t v = (uint32_t(x) * 2654435761u) ^ (uint32_t(band + y) * 40503u) ^ seed;
                row.seekBGRA(x, y)->all = v * 2246822519u | 0x20000000u;
            }
        img->bltFrom(&row, 0, band, 255);
    }
    return img;
}

void setRate(benchmark::State& state) { setPixelRate(state, double(kPixels)); }

// The flat destination, written once before any timing (its pages are then
// in memory, not faulted in by the first case that uses it).
TMTC& flatImage()
{
    static TMTC* flat = [] {
        auto* t = new TMTC(kSide, kSide);
        t->fillAll(0x80808080u);
        return t;
    }();
    return *flat;
}

// Both reads and the write of compositing with no arithmetic: each
// destination word or-ed with the source word.
void readReadWrite(std::vector<uint64_t>& d, const std::vector<uint64_t>& s)
{
    for (size_t i = 0; i < d.size(); ++i) d[i] |= s[i];
    benchmark::ClobberMemory();
}

// The walk of compositing a layer onto a flat image with no arithmetic: each
// destination word or-ed with the source word, block by block in the same
// order, asking for the same lines ahead (the destination's two blocks on,
// the source's next block). The memory's rate for that walk's pattern.
void walkReadReadWrite(const CBlockVMTC& src, TMTC& flat)
{
    constexpr int32_t kCols = kSide / 32, kBlocks = kCols * kCols;
    static const std::vector<const uint64_t*> blocks = [&] {
        std::vector<const uint64_t*> b(kBlocks);
        for (int32_t k = 0; k < kBlocks; ++k)
            b[size_t(k)] = reinterpret_cast<const uint64_t*>(src.peekBlockBP(k % kCols, k / kCols)->vAddr);
        return b;
    }();
    auto* const base = reinterpret_cast<uint64_t*>(flat.seekBGRA(0, 0));
    const intptr_t stride = reinterpret_cast<uint64_t*>(flat.seekBGRA(0, 1)) - base;
    auto dstOf = [&](int32_t k) { return base + (k / kCols) * 32 * stride + (k % kCols) * 16; };
    for (int32_t k = 0; k < kBlocks; ++k) {
        uint64_t* d = dstOf(k);
        const uint64_t* s = blocks[size_t(k)];
        const bool ahead = k + 2 < kBlocks;
        uint64_t* dn = ahead ? dstOf(k + 2) : nullptr;
        const uint64_t* sn = ahead ? blocks[size_t(k) + 1] : nullptr;
        for (int32_t y = 0; y < 32; ++y, d += stride, s += 16) {
            if (ahead) {
                __builtin_prefetch(sn + y * 16);
                __builtin_prefetch(dn + y * stride);
                __builtin_prefetch(sn + y * 16 + 8);
                __builtin_prefetch(dn + y * stride + 8);
            }
            for (int32_t i = 0; i < 16; ++i) d[i] |= s[i];
        }
    }
    benchmark::ClobberMemory();
}

// The same onto a layer: each destination block's words or-ed with the
// source block's, block by block in the walk's order.
void walkLayerReadReadWrite(const CBlockVMTC& src, const CBlockVMTC& dst)
{
    constexpr int32_t kCols = kSide / 32;
    for (int32_t by = 0; by < kCols; ++by)
        for (int32_t bx = 0; bx < kCols; ++bx) {
            auto* d = reinterpret_cast<uint64_t*>(dst.peekBlockBP(bx, by)->vAddr);
            const auto* s = reinterpret_cast<const uint64_t*>(src.peekBlockBP(bx, by)->vAddr);
            for (int32_t i = 0; i < 512; ++i) d[i] |= s[i];
        }
    benchmark::ClobberMemory();
}

double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The normal mode against the bound in pairs: each iteration times the bound,
// the compositing and the bound again, so that both meet the same load of a
// shared machine; "of_bound" is the median of the bound's time over the
// compositing's. Argument: 0 onto a layer, 1 onto a flat image, 2 onto a
// flat image against the same walk with no arithmetic, 3 onto a layer
// against its walk with no arithmetic.
void BM_NormalAgainstBound(benchmark::State& state)
{
    static auto src = paintedLayer(1);
    static auto dst = paintedLayer(2);
    const bool flat = state.range(0) == 1 || state.range(0) == 2, walk = state.range(0) == 2;
    const bool layerWalk = state.range(0) == 3;
    std::vector<uint64_t> a(size_t(kPixels) / 2, 1), b(size_t(kPixels) / 2, 2);
    const fptrPixelPut4core put = getLayerModeInfo(LM_STD)->fnPutA;
    const sBox all{{{0, 0, kSide, kSide}}};
    std::vector<double> ratios;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        layerWalk ? walkLayerReadReadWrite(*src, *dst) : walk ? walkReadReadWrite(*src, flatImage()) : readReadWrite(b, a);
        const double t1 = threadSeconds();
        if (flat)
            src->layerBltTo(&flatImage(), TPoint{0, 0}, all, 200, put);
        else
            dst->layerBlt(src.get(), TPoint{0, 0}, all, 200, put);
        benchmark::ClobberMemory();
        const double t2 = threadSeconds();
        layerWalk ? walkLayerReadReadWrite(*src, *dst) : walk ? walkReadReadWrite(*src, flatImage()) : readReadWrite(b, a);
        const double t3 = threadSeconds();
        ratios.push_back((t1 - t0 + t3 - t2) / 2 / (t2 - t1));
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["of_bound"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.SetLabel(layerWalk ? "normal onto a layer, paired with its walk without arithmetic"
                   : walk    ? "normal onto a flat image, paired with its walk without arithmetic"
                   : flat ? "normal onto a flat image, paired with the bound"
                          : "normal onto a layer, paired with the bound");
}

void BM_LayerBlt(benchmark::State& state)
{
    static auto src = paintedLayer(1);
    static auto dst = paintedLayer(2);
    const SLayerParam* row = getLayerModeInfo(int(state.range(0)));
    std::string name;
    getLayerModeName(int(state.range(0)), name);
    state.SetLabel(name);
    const sBox all{{{0, 0, kSide, kSide}}};
    for (auto _ : state) {
        dst->layerBlt(src.get(), TPoint{0, 0}, all, 200, row->fnPutA);
        benchmark::ClobberMemory();
    }
    setRate(state);
}

// The same layer onto a flat image, as the view composes.
void BM_LayerBltToFlat(benchmark::State& state)
{
    static auto src = paintedLayer(1);
    static TMTC& flat = flatImage();
    const SLayerParam* row = getLayerModeInfo(int(state.range(0)));
    std::string name;
    getLayerModeName(int(state.range(0)), name);
    state.SetLabel(name + ", onto a flat image");
    const sBox all{{{0, 0, kSide, kSide}}};
    for (auto _ : state) {
        src->layerBltTo(&flat, TPoint{0, 0}, all, 200, row->fnPutA);
        benchmark::ClobberMemory();
    }
    setRate(state);
}

void BM_LayerBltHot(benchmark::State& state)
{
    static auto src = paintedLayer(1, kHotSide);
    static auto dst = paintedLayer(2, kHotSide);
    const SLayerParam* row = getLayerModeInfo(int(state.range(0)));
    std::string name;
    getLayerModeName(int(state.range(0)), name);
    state.SetLabel(name + ", in cache");
    const sBox all{{{0, 0, kHotSide, kHotSide}}};
    for (auto _ : state) {
        dst->layerBlt(src.get(), TPoint{0, 0}, all, 200, row->fnPutA);
        benchmark::ClobberMemory();
    }
    setPixelRate(state, double(kHotSide) * kHotSide);
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t bytes = size_t(kSide) * kSide * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetLabel("memcpy of the same bytes");
    setRate(state);
}

// Each destination byte or-ed with the source byte: the reads and the write of
// compositing with no arithmetic, the memory's bound on its rate (memcpy
// writes without reading the destination first).
void BM_ReadReadWrite(benchmark::State& state)
{
    const size_t words = size_t(kSide) * kSide;
    std::vector<uint64_t> a(words / 2, 1), b(words / 2, 2);
    for (auto _ : state) readReadWrite(b, a);
    state.SetLabel("d |= s over the same bytes");
    setRate(state);
}

// The same compositing with the SIMD kernels switched off: the plain row loops.
void BM_LayerBltPlain(benchmark::State& state)
{
    const int saved = rowPut::simdLevel();
    rowPut::setSimdLevel(rowPut::kSimdPlain);
    BM_LayerBlt(state);
    rowPut::setSimdLevel(saved);
}

// The same at the baseline level, for processors without AVX2.
void BM_LayerBltSSE2(benchmark::State& state)
{
    const int saved = rowPut::simdLevel();
    rowPut::setSimdLevel(rowPut::kSimdSSE2);
    BM_LayerBlt(state);
    rowPut::setSimdLevel(saved);
}

// And at the AVX2 level, for processors without AVX-512.
void BM_LayerBltAVX2(benchmark::State& state)
{
    const int saved = rowPut::simdLevel();
    rowPut::setSimdLevel(rowPut::kSimdAVX2);
    BM_LayerBlt(state);
    rowPut::setSimdLevel(saved);
}

#ifdef LORVANE_BENCH_PIXMAN
// The peer: pixman compositing premultiplied 4096 x 4096 images with the
// operator of the same blend mode, through a solid mask of the same opacity.
struct PixmanPeer {
    int mode;
    pixman_op_t op;
};
constexpr PixmanPeer kPeers[] = {
    {LM_STD, PIXMAN_OP_OVER},           {LM_ADD, PIXMAN_OP_ADD},
    {LM_MUL, PIXMAN_OP_MULTIPLY},       {LM_SCR, PIXMAN_OP_SCREEN},
    {LM_OVLY, PIXMAN_OP_OVERLAY},       {LM_HARDLIGHT, PIXMAN_OP_HARD_LIGHT},
    {LM_SOFTLIGHT, PIXMAN_OP_SOFT_LIGHT}, {LM_DIF, PIXMAN_OP_DIFFERENCE},
    {LM_EXCLUSION, PIXMAN_OP_EXCLUSION}, {LM_DARK, PIXMAN_OP_DARKEN},
    {LM_LIGHT, PIXMAN_OP_LIGHTEN},      {LM_BURN, PIXMAN_OP_COLOR_BURN},
    {LM_DODGE, PIXMAN_OP_COLOR_DODGE},  {LM_HUE, PIXMAN_OP_HSL_HUE},
    {LM_SATURATION, PIXMAN_OP_HSL_SATURATION}, {LM_COLOR, PIXMAN_OP_HSL_COLOR},
    {LM_LUMINOSITY, PIXMAN_OP_HSL_LUMINOSITY},
};

std::vector<uint32_t> premultipliedPixels(uint32_t seed)
{
    std::vector<uint32_t> px(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t v = ((uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u) ^ seed) * 2246822519u | 0x20000000u;
            const uint32_t a = v >> 24;
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            px[size_t(y) * kSide + x] = a << 24 | pm((v >> 16) & 255) << 16 | pm((v >> 8) & 255) << 8 | pm(v & 255);
        }
    return px;
}

void BM_PixmanPeer(benchmark::State& state)
{
    const PixmanPeer& peer = kPeers[state.range(0)];
    static std::vector<uint32_t> srcPx = premultipliedPixels(1), dstPx = premultipliedPixels(2);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, srcPx.data(), kSide * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, dstPx.data(), kSide * 4);
    const pixman_color_t opacity{0, 0, 0, uint16_t(200 * 257)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&opacity);
    std::string name;
    getLayerModeName(peer.mode, name);
    state.SetLabel("pixman, the peer of " + name);
    for (auto _ : state) {
        pixman_image_composite32(peer.op, src, mask, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    pixman_image_unref(dst);
    pixman_image_unref(src);
    setRate(state);
}
#endif

// The comparisons of the cases' medians, printed after the runs.
class SRatioReporter : public SMedianReporter {
public:
    SRatioReporter() : SMedianReporter("of_bound") {}
    // "label: ratio" of the reference's median time over the case's, when both ran.
    void ratio(const char* label, const std::string& ours, const std::string& reference, double goal) const
    {
        const double a = median(ours), b = median(reference);
        if (a <= 0 || b <= 0) return;
        print(label, b / a, goal);
    }
    // The paired ratio's median over the runs of a case.
    void pairedRatio(const char* label, const std::string& name, double goal) const
    {
        const double r = counterMedian(name);
        if (r > 0) print(label, r, goal);
    }

private:
    static void print(const char* label, double r, double goal)
    {
        std::printf("  %-44s %6.2f", label, r);
        if (goal > 0) std::printf("  (goal %.2f%s)", goal, r >= goal ? ", met" : ", NOT MET");
        std::printf("\n");
    }
};

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerBlt)->DenseRange(0, LM_MAX_NUM - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerBltToFlat)->Arg(LM_STD)->Arg(LM_ADD)->Arg(LM_MUL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerBltHot)->DenseRange(0, LM_MAX_NUM - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerBltPlain)->Arg(LM_STD)->Arg(LM_ADD)->Arg(LM_MUL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerBltSSE2)
    ->Arg(LM_STD)->Arg(LM_ADD)->Arg(LM_MUL)->Arg(LM_SOFTLIGHT)->Arg(LM_HUE)->Arg(LM_LUMINOSITY)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerBltAVX2)->Arg(LM_STD)->Arg(LM_ADD)->Arg(LM_MUL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalAgainstBound)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(10)->Unit(benchmark::kMillisecond);
#ifdef LORVANE_BENCH_PIXMAN
BENCHMARK(BM_PixmanPeer)->DenseRange(0, int(std::size(kPeers)) - 1)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv)
{
    initializeInterleaved(&argc, argv, 5, 0.1);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto arg = [](int v) { return "/" + std::to_string(v); };
    std::printf("\nComparisons (median CPU time of the second over the first's):\n");
    reporter.ratio("normal onto a layer / read-read-write bound", "BM_LayerBlt" + arg(LM_STD), "BM_ReadReadWrite", 0.85);
    reporter.ratio("normal onto a flat image / the bound", "BM_LayerBltToFlat" + arg(LM_STD), "BM_ReadReadWrite", 0.85);
    reporter.pairedRatio("the same onto a layer, paired", "BM_NormalAgainstBound/0", 0.85);
    reporter.pairedRatio("the same onto a flat image, paired", "BM_NormalAgainstBound/1", 0.85);
    reporter.pairedRatio("onto a flat image / its walk, no arithmetic", "BM_NormalAgainstBound/2", 0);
    reporter.pairedRatio("onto a layer / its walk, no arithmetic", "BM_NormalAgainstBound/3", 0);
#ifdef LORVANE_BENCH_PIXMAN
    for (int i = 0; i < int(std::size(kPeers)); ++i) {
        if (kPeers[i].mode != LM_ADD) continue;
        reporter.ratio("add onto a layer / pixman ADD", "BM_LayerBlt" + arg(LM_ADD), "BM_PixmanPeer" + arg(i), 1.2);
        reporter.ratio("add onto a flat image / pixman ADD", "BM_LayerBltToFlat" + arg(LM_ADD), "BM_PixmanPeer" + arg(i),
                       1.2);
    }
    for (int i = 0; i < int(std::size(kPeers)); ++i) {
        std::string name;
        getLayerModeName(kPeers[i].mode, name);
        const std::string label = "mode " + std::to_string(kPeers[i].mode) + " (" + name + ") / pixman";
        reporter.ratio(label.c_str(), "BM_LayerBlt" + arg(kPeers[i].mode), "BM_PixmanPeer" + arg(i), 0);
    }
#endif
    benchmark::Shutdown();
    return 0;
}
