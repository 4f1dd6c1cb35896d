// Shared parts of the benchmarks: the pixel benchmarks' counter, pixels per
// second, printed by Google Benchmark as e.g. "pixels=1.3G/s" (1300
// megapixels per second); interleaved repetitions; a reporter of medians and
// of their spread.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

inline void setPixelRate(benchmark::State& state, double pixelsPerIteration)
{
    state.counters["pixels"] =
        benchmark::Counter(pixelsPerIteration * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Initialize for a benchmark whose ratios compare cases timed apart, on a
// machine whose memory and clock speed drift within a run: unless the command
// line says otherwise, each case runs `repetitions` times for minSeconds, in
// random order with every other case's, and the reporter sees the aggregates
// (the median of a case is then over phases its peer met too).
inline void initializeInterleaved(int* argc, char** argv, int repetitions, double minSeconds)
{
    static std::vector<std::string> defaults(4);
    defaults[0].assign("--benchmark_repetitions=").append(std::to_string(repetitions));
    defaults[1].assign("--benchmark_enable_random_interleaving=true");
    defaults[2].assign("--benchmark_min_time=").append(std::to_string(minSeconds));
    defaults[3].assign("--benchmark_display_aggregates_only=true");
    // Flags given later on the command line win over these.
    static std::vector<char*> args;
    args.assign(argv, argv + 1);
    for (std::string& d : defaults) args.push_back(d.data());
    args.insert(args.end(), argv + 1, argv + *argc);
    args.push_back(nullptr);
    int n = int(args.size()) - 1;
    benchmark::Initialize(&n, args.data());
    // What benchmark left unparsed goes back to the caller's argv.
    n = std::min(n, *argc);
    for (int i = 0; i < n; ++i) argv[i] = args[size_t(i)];
    *argc = n;
}

// The fastest and the slowest repetition as aggregates of their own (rows
// "min" and "max"), for SMedianReporter::spread.
inline void withRange(benchmark::internal::Benchmark* b)
{
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// Collects each case's CPU time per iteration, and the values of one counter,
// while the console shows the runs. A case's median is the aggregate's when
// repetitions made one, else the median of its runs.
class SMedianReporter : public benchmark::ConsoleReporter {
public:
    explicit SMedianReporter(std::string counter = {}) : m_counter(std::move(counter)) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            const std::string name = r.run_name.str();
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && (r.aggregate_name == "min" || r.aggregate_name == "max"))
                (r.aggregate_name == "min" ? m_times[name].fastest : m_times[name].slowest) = r.GetAdjustedCPUTime();
            if (!median && !(r.run_type == Run::RT_Iteration && r.iterations > 0)) continue;
            const auto c = m_counter.empty() ? r.counters.end() : r.counters.find(m_counter);
            if (median) {
                m_times[name].aggregate = r.GetAdjustedCPUTime();
                if (c != r.counters.end()) m_counts[name].aggregate = c->second.value;
            } else {
                m_times[name].runs.push_back(r.GetAdjustedCPUTime());
                if (c != r.counters.end()) m_counts[name].runs.push_back(c->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median CPU time of the case; 0 when it did not run.
    double median(const std::string& name) const { return medianOf(m_times, name); }
    // (slowest - fastest) / median of the case's repetitions; 0 without the
    // aggregates of withRange.
    double spread(const std::string& name) const
    {
        const auto it = m_times.find(name);
        const double m = median(name);
        if (it == m_times.end() || m <= 0 || it->second.slowest <= 0) return 0;
        return (it->second.slowest - it->second.fastest) / m;
    }
    // The counter's median for the first case whose name begins with prefix.
    double counterMedian(const std::string& prefix) const
    {
        const auto it = m_counts.lower_bound(prefix);
        if (it == m_counts.end() || it->first.rfind(prefix, 0) != 0) return 0;
        return medianOf(m_counts, it->first);
    }
    // The names of the cases that ran, in order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> v;
        for (const auto& t : m_times) v.push_back(t.first);
        return v;
    }

private:
    struct SValues {
        std::vector<double> runs;
        double aggregate = 0;
        double fastest = 0, slowest = 0;
    };
    static double medianOf(const std::map<std::string, SValues>& m, const std::string& name)
    {
        const auto it = m.find(name);
        if (it == m.end()) return 0;
        if (it->second.aggregate > 0) return it->second.aggregate;
        std::vector<double> v = it->second.runs;
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::string m_counter;
    std::map<std::string, SValues> m_times, m_counts;
};
