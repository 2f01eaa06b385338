// Frame pacing of the host at 60 Hz: 600 frames paced by the flip's wait for
// the vertical blank (WaitForVBlank against the host's blank counter, which
// sleeps rather than spins), beside a plain std::this_thread::sleep_until loop
// at the same rate. One iteration is one frame (real time); the sigma_us
// counter is the standard deviation of the frame time in microseconds, the
// first frame left out, and mean_us its mean.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/host/app/vblank.h"
#include "engine/runner/frame/frame_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

void ReportFrameTimes(benchmark::State& state, const std::vector<double>& frames) {
    if (frames.size() < 2) return;
    double mean = 0.0;
    for (size_t i = 1; i < frames.size(); ++i)
        mean += frames[i];
    mean /= (double)(frames.size() - 1);
    double var = 0.0;
    for (size_t i = 1; i < frames.size(); ++i)
        var += (frames[i] - mean) * (frames[i] - mean);
    state.counters["mean_us"] = mean;
    state.counters["sigma_us"] = std::sqrt(var / (double)(frames.size() - 1));
}

// Runs the frames, timing each one with paceFrame doing the wait.
template <typename Pace> void PacedFrames(benchmark::State& state, Pace&& paceFrame) {
    std::vector<double> frames;
    frames.reserve(600);
    Clock::time_point last = Clock::now();
    for (auto _ : state) {
        paceFrame();
        Clock::time_point now = Clock::now();
        frames.push_back(std::chrono::duration<double, std::micro>(now - last).count());
        last = now;
    }
    ReportFrameTimes(state, frames);
}

void BM_HostVBlankPacing60(benchmark::State& state) {
    VBlank_Reset();
    VBlank_SetRefreshSource([](int) { return 60.0f; });
    VBlank_Start(0);
    VBlank_Advance();
    g_LastVSync = g_CurrVSync;
    PacedFrames(state, [] { WaitForVBlank(1); });
    VBlank_Reset();
}
BENCHMARK(BM_HostVBlankPacing60)->Iterations(600)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SleepUntilPacing60(benchmark::State& state) {
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    Clock::time_point next = Clock::now() + period;
    PacedFrames(state, [&] {
        std::this_thread::sleep_until(next);
        next += period;
    });
}
BENCHMARK(BM_SleepUntilPacing60)->Iterations(600)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
