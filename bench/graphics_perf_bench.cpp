// The performance overlay's per-frame cost: 200 timing marks (push and pop,
// nested two deep) and the frame end with the timing bars and the frame-rate
// line, against the GL table that only counts (counting_gl.h). One iteration
// is one frame. The reference takes the same clock readings into a plain
// array and writes the same bar vertices with a plain loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/counting_gl.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/support/threads/timing.h"

namespace {

constexpr int kMarks = 200;

void BM_PerfFrame200Marks(benchmark::State& state) {
    benchgl::StartBatcher();
    GraphicsPerf_Reset();
    GraphicsPerf::ms_DisplayFlags = 0x02;
    for (auto _ : state) {
        GraphicsPerf::BeginFrame();
        for (int i = 0; i < kMarks / 2; ++i) {
            GraphicsPerf::Push(0xFF0000FFu, "outer");
            GraphicsPerf::Push(0xFF00FF00u, "inner");
            GraphicsPerf::Pop();
            GraphicsPerf::Pop();
        }
        GraphicsPerf::EndFrame();
        Graphics::Flush();
    }
    GraphicsPerf::ms_DisplayFlags = 0;
    GraphicsPerf_Reset();
    benchgl::EndBatcher();
}
BENCHMARK(BM_PerfFrame200Marks)->Unit(benchmark::kMicrosecond);

void BM_PlainPerfMarks200(benchmark::State& state) {
    struct Mark {
        int64_t start, end;
        uint32_t colour;
    };
    std::vector<Mark> marks(kMarks + 1);
    std::vector<SVertex_Float> bars((kMarks + 1) * 6);
    for (auto _ : state) {
        const int64_t origin = Timing_Time();
        marks[0] = {origin, origin, 0xFF000080u};
        for (int i = 1; i <= kMarks; i += 2) {
            marks[i] = {Timing_Time(), 0, 0xFF0000FFu};
            marks[i + 1] = {Timing_Time(), 0, 0xFF00FF00u};
            marks[i + 1].end = Timing_Time();
            marks[i].end = Timing_Time();
        }
        marks[0].end = Timing_Time();
        const float scale = 640.0f / 66666.664f;
        for (int i = 0; i <= kMarks; ++i) {
            const float x0 = float(marks[i].start - origin) * scale,
                        x1 = float(marks[i].end - origin) * scale;
            SVertex_Float* v = &bars[size_t(i) * 6];
            v[0] = {x0, 10, 0.5f, marks[i].colour, 0, 0};
            v[1] = {x1, 10, 0.5f, marks[i].colour, 0, 0};
            v[2] = {x1, 20, 0.5f, marks[i].colour, 0, 0};
            v[3] = v[2];
            v[4] = {x0, 20, 0.5f, marks[i].colour, 0, 0};
            v[5] = v[0];
        }
        benchmark::DoNotOptimize(bars.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainPerfMarks200)->Unit(benchmark::kMicrosecond);

} // namespace
