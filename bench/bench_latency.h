// Goals on what a user sees (a panel refreshed, a page repainted): each step
// is timed on its own, and the goal is judged on the 95th percentile of at
// least 200 steps, in the process's CPU time, with the worst printed beside
// it.
//
// Why this statistic: a goal divided by the slowest step was decided by one
// step on a shared machine (one preempted step took 7 to 20 ms where the
// mean was under 4). A user sees a late frame now and then as a hitch, not
// as the panel being slow; the 95th percentile of 200 steps has ten steps
// above it, so a few unlucky steps cannot decide it, while a real slow path
// taken one step in ten still does. The wall clock counts the time other
// processes held the core; the process's CPU time does not, and on an idle
// machine a step's wall time is no longer than its CPU time, since nothing
// here waits (every thread a step uses works while it runs); a step spread
// over threads counts the time of each, so its goal is judged strictly. The
// wall clock's percentile is printed too, to show what the load added.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <numeric>
#include <vector>

namespace benchLatency {

// The process's CPU time (every thread), in milliseconds.
inline double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

inline double wallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Nearest rank: the smallest value that at least p per cent of v reach.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(p / 100 * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

// The steps of one goal, each timed alone.
class CSteps {
public:
    // Times one step; answers its CPU time in milliseconds.
    template <class Step>
    double time(Step step)
    {
        const double c0 = cpuMs(), w0 = wallMs();
        step();
        const double c = cpuMs() - c0;
        m_cpu.push_back(c);
        m_wall.push_back(wallMs() - w0);
        return c;
    }

    size_t count() const { return m_cpu.size(); }
    double mean() const
    {
        return m_cpu.empty() ? 0 : std::accumulate(m_cpu.begin(), m_cpu.end(), 0.0) / double(m_cpu.size());
    }

    // Counters: steps, mean_ms, p95_ms, worst_ms (CPU time), wall_p95_ms,
    // and goal, goalMs over the 95th percentile (1 or more: met).
    void report(benchmark::State& state, double goalMs) const
    {
        const double p95 = percentile(m_cpu, 95);
        state.counters["steps"] = double(m_cpu.size());
        state.counters["mean_ms"] = mean();
        state.counters["p95_ms"] = p95;
        state.counters["worst_ms"] = m_cpu.empty() ? 0 : *std::max_element(m_cpu.begin(), m_cpu.end());
        state.counters["wall_p95_ms"] = percentile(m_wall, 95);
        state.counters["goal"] = goalMs / std::max(p95, 1e-9);
    }

private:
    std::vector<double> m_cpu, m_wall;
};

}  // namespace benchLatency
