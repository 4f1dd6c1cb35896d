// What opening a 10000 x 10000 PNG costs in memory, measured from outside as
// a user meets it: the built program is started on the file and its resident
// memory read from /proc until it settles. Two pictures: a smooth one (a
// drawing's gradients) and a grainy one (a photograph's noise on the same
// gradients). Counters: the peak and the settled memory, and whether each
// meets its goal (peak 1,100 MB, settled 900 MB, with the picture recorded
// for replay).
//
// Set LORVANE_BENCH_BASE_EXE to another build of the program to measure it
// beside this one in the same run (the "base_" counters).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <png.h>

namespace {

constexpr int32_t kSide = 10000;

// The picture, written once per kind; grain 0 is smooth.
std::string picture(int grain)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lorvane_bench_open_picture";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / ("picture" + std::to_string(grain) + ".png")).string();
    if (std::filesystem::exists(path)) return path;
    FILE* f = std::fopen((path + ".part").c_str(), "wb");
    if (!f) return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(kSide) * 3);
    uint32_t v = 1;
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            const double a = std::sin(x * 0.0007 + y * 0.0003) * 0.5 + 0.5;
            const double b = std::cos(y * 0.0009 - x * 0.0002) * 0.5 + 0.5;
            int c[3] = {int(40 + 180 * a), int(60 + 150 * b), int(90 + 120 * a * b)};
            if (grain) {
                v = v * 1103515245u + 12345u;
                const int n = int((v >> 16) % uint32_t(2 * grain + 1)) - grain;
                for (int& k : c) k += n;
            }
            for (int k = 0; k < 3; ++k) row[size_t(x) * 3 + size_t(k)] = uint8_t(std::clamp(c[k], 0, 255));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::filesystem::rename(path + ".part", path);
    return path;
}

// A field of /proc/<pid>/status in MB (VmRSS, VmHWM); -1 when gone.
double statusMB(pid_t pid, const char* key)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    const std::string k = std::string(key) + ":";
    for (std::string line; std::getline(f, line);)
        if (line.compare(0, k.size(), k) == 0) return std::stod(line.substr(k.size())) / 1024.0;
    return -1;
}

struct Figures {
    double peak = 0, settled = 0;
};

// Starts exe on the picture and waits until its memory has stood still for
// two seconds past the picture's own size.
Figures openIn(const std::string& exe, const std::string& path)
{
    const std::string home = (std::filesystem::temp_directory_path() / "lorvane_bench_open_home").string();
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execl(exe.c_str(), exe.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Figures fig;
    double last = -1;
    int still = 0;
    for (int i = 0; i < 600 && still < 8; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const double rss = statusMB(pid, "VmRSS");
        if (rss < 0) break;
        still = rss > 600 && std::abs(rss - last) < 1 ? still + 1 : 0;
        last = rss;
        fig.settled = rss;
        fig.peak = statusMB(pid, "VmHWM");
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return fig;
}

void BM_OpenPictureMemory(benchmark::State& state)
{
    const int grain = int(state.range(0));
    const std::string path = picture(grain);
    if (path.empty()) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    const char* base = std::getenv("LORVANE_BENCH_BASE_EXE");
    Figures now, before;
    for (auto _ : state) {
        now = openIn(LORVANE_EXE, path);
        if (base && *base) before = openIn(base, path);
    }
    state.counters["peak_MB"] = now.peak;
    state.counters["settled_MB"] = now.settled;
    state.counters["goal_peak"] = now.peak <= 1100 ? 1 : 0;
    state.counters["goal_settled"] = now.settled <= 900 ? 1 : 0;
    if (base && *base) {
        state.counters["base_peak_MB"] = before.peak;
        state.counters["base_settled_MB"] = before.settled;
    }
}

BENCHMARK(BM_OpenPictureMemory)->ArgName("grain")->Arg(0)->Arg(6)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
