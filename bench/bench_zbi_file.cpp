// Saving and loading a native document of painted 4000 x 3000 layers beside
// libpng writing and reading the composite of the same size in the same
// run. Counters: bytes per second of pixel memory (MB/s), file bytes per
// layer against the PNG's bytes. LORVANE_BENCH_ZBI_LAYERS sets the layer
// count (default 4; the stated figure is for 20, which needs about 1 GB).
// The program ends with the speed of opening the document (paper creation
// included) against libpng decoding the composed picture, per picture: the
// decode into an image made once, and into a fresh image per decode, as
// opening a picture must (goal: at least 0.5).
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_null_window.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "raster/memory_stream.h"
#include "recording/zbi_file.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;

int32_t layerCount()
{
    const char* v = std::getenv("LORVANE_BENCH_ZBI_LAYERS");
    return v ? std::max(1, std::atoi(v)) : 4;
}

// A painted layer: soft gradients and strokes over part of it, the rest
// transparent, as a drawing's layers are.
void paint(CBlockVMTC& img, int32_t n)
{
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const int32_t band = (x + y * (n + 1) / 3 + n * 397) % 1600;
            if (band > 1100) continue;
            const uint32_t r = uint32_t((x / 16 + n * 30) & 0xFF), g = uint32_t((y / 12) & 0xFF);
            const uint32_t b = uint32_t((band / 5) & 0xFF), a = band < 40 ? uint32_t(band * 6) : 255u;
            img.setPixel(x, y, a << 24 | r << 16 | g << 8 | b);
        }
}

struct Doc {
    NullWindow window;
    std::unique_ptr<TPaper> paper;
    std::unique_ptr<TFlowImage> flow;
    Doc()
    {
        Paper::initPixelProcs();
        paper = TPaper::Create(&window);
        flow = std::make_unique<TFlowImage>(paper.get());
        window.flow = flow.get();
        paper->eventEditCreate("bench.zbi", flow.get(), kW, kH, kW, kH, 72, false, true);
        for (int32_t i = 1; i < layerCount(); ++i) paper->CreateLayer(i, LM_STD, 255, true);
        for (int32_t i = 0; i < layerCount(); ++i) paint(*paper->getLayerData(i)->imageTC, i);
        paper->UpdateVRAM(false, false);
    }
};

Doc& doc()
{
    static Doc d;
    return d;
}

void pngWrite(png_structp png, png_bytep data, png_size_t len)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + len);
}

std::vector<uint8_t> encodePng(const TMTC& img)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, pngWrite, nullptr);
    png_set_IHDR(png, info, uint32_t(img.m_dwWidth), uint32_t(img.m_dwHeight), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int32_t y = 0; y < img.m_dwHeight; ++y) png_write_row(png, img.seek(0, y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct PngReadState {
    const std::vector<uint8_t>* in;
    size_t pos;
};

void pngRead(png_structp png, png_bytep data, png_size_t len)
{
    auto* s = static_cast<PngReadState*>(png_get_io_ptr(png));
    std::memcpy(data, s->in->data() + s->pos, len);
    s->pos += len;
}

void decodePng(const std::vector<uint8_t>& in, TMTC& img)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngReadState st{&in, 0};
    png_set_read_fn(png, &st, pngRead);
    png_read_info(png, info);
    png_set_bgr(png);
    for (int32_t y = 0; y < img.m_dwHeight; ++y) png_read_row(png, img.seek(0, y), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

const double kLayerBytes = double(kW) * kH * 4;

// The median seconds of one iteration of each timed case, for the table at
// the end (the machine may be shared: the median of several runs).
std::map<std::string, double>& perRun()
{
    static std::map<std::string, double> m;
    return m;
}

void noteTimes(const std::string& name, std::vector<double> t)
{
    if (t.empty()) return;
    std::sort(t.begin(), t.end());
    perRun()[name] = t[t.size() / 2];
}

double since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ZbiSave(benchmark::State& state)
{
    Doc& d = doc();
    int64_t size = 0;
    for (auto _ : state) {
        TMemoryStream s;
        zbiFile::writeZBI(s, *d.paper, zbiFile::kSecLayers, "bench.zbi");
        size = s.Size();
    }
    state.counters["MB/s"] = benchmark::Counter(kLayerBytes * layerCount() * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["bytes/layer"] = double(size) / layerCount();
}

void BM_ZbiLoad(benchmark::State& state)
{
    Doc& d = doc();
    const std::string path = "/tmp/lorvane_bench.zbi";
    zbiFile::saveZBI(path, *d.paper, zbiFile::kSecLayers);
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        NullWindow w;
        auto p = TPaper::Create(&w);
        TFlowImage flow(p.get());
        w.flow = &flow;
        zbiFile::loadZBI(path, *p);
        times.push_back(since(t0));
        // Freeing the document is no part of loading it.
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    noteTimes("open", times);
    std::remove(path.c_str());
    state.counters["MB/s"] = benchmark::Counter(kLayerBytes * layerCount() * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

// The layer chunks alone read into a paper made once: what the reader
// itself costs, without making the document's canvas and view images.
void BM_ZbiReadLayers(benchmark::State& state)
{
    Doc& d = doc();
    TMemoryStream file;
    zbiFile::writeZBI(file, *d.paper, zbiFile::kSecLayers, "bench.zbi");
    NullWindow w;
    auto p = TPaper::Create(&w);
    TFlowImage flow(p.get());
    w.flow = &flow;
    p->eventEditCreate("bench.zbi", &flow, kW, kH, kW, kH, 72, false, true);
    for (auto _ : state) {
        p->layerMngr->deleteAll();
        file.SetPosition(zbiFile::kPaperHeaderBytes);
        zbiFile::SReadCtx ctx;
        ctx.end = file.Size();
        zbiFile::readChunks(file, ctx, *p);
    }
    state.counters["MB/s"] = benchmark::Counter(kLayerBytes * layerCount() * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BM_PngEncode(benchmark::State& state)
{
    Doc& d = doc();
    size_t size = 0;
    for (auto _ : state) size = encodePng(*d.paper->m_vram).size();
    state.counters["MB/s"] =
        benchmark::Counter(kLayerBytes * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(size);
}

void BM_PngDecode(benchmark::State& state)
{
    Doc& d = doc();
    const std::vector<uint8_t> png = encodePng(*d.paper->m_vram);
    TMTC img(kW, kH);
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        decodePng(png, img);
        times.push_back(since(t0));
    }
    noteTimes("png", times);
    state.counters["MB/s"] =
        benchmark::Counter(kLayerBytes * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// The same into a fresh image each time: its memory is new, as a picture
// being opened gets (freeing it is not timed).
void BM_PngDecodeFresh(benchmark::State& state)
{
    Doc& d = doc();
    const std::vector<uint8_t> png = encodePng(*d.paper->m_vram);
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto img = std::make_unique<TMTC>(kW, kH);
        decodePng(png, *img);
        times.push_back(since(t0));
        state.PauseTiming();
        img.reset();
        state.ResumeTiming();
    }
    noteTimes("png fresh", times);
    state.counters["MB/s"] =
        benchmark::Counter(kLayerBytes * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Wall-clock time throughout: the loader unpacks on worker threads.
BENCHMARK(BM_ZbiSave)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ZbiLoad)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ZbiReadLayers)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PngDecodeFresh)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    const auto& t = perRun();
    if (t.count("open") && t.count("png") && t.count("png fresh") && t.at("open") > 0) {
        std::printf("\nopening the %d-layer document %.0f ms; libpng decoding its picture %.0f ms (image made once), "
                    "%.0f ms (fresh image)\n",
                    int(layerCount()), t.at("open") * 1e3, t.at("png") * 1e3, t.at("png fresh") * 1e3);
        std::printf("speed of opening against libpng: %.2fx (image made once), %.2fx (fresh image); goal 0.5\n",
                    t.at("png") / t.at("open"), t.at("png fresh") / t.at("open"));
    }
    benchmark::Shutdown();
    return 0;
}
