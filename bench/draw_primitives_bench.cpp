// Filled rectangles through the drawing routine: 1,000 a frame, each a
// five-vertex fan of format 24 (the rectangle rule: corner order, the
// whole-number test, the alpha under each colour) that the batcher draws on
// its own, against the GL table that only counts (counting_gl.h). One
// iteration is one frame ending in a flush; "per_rect" is the time per
// rectangle. The reference writes the same vertices with a plain loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/counting_gl.h"
#include "engine/graphics/draw_primitives.h"

namespace {

constexpr int kRects = 1000;

void SetPerRect(benchmark::State& state) {
    state.counters["per_rect"] = benchmark::Counter(
        double(kRects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DrawFilledRectangles1000(benchmark::State& state) {
    benchgl::StartBatcher();
    DrawPrimitives_Reset();
    for (auto _ : state) {
        for (int i = 0; i < kRects; ++i) {
            const float x = float(i & 63) * 10, y = float(i >> 6) * 10;
            GR_Draw_Rectangle_Ext(x, y, x + 8, y + 8, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, false);
        }
        Graphics::Flush();
    }
    SetPerRect(state);
    benchgl::EndBatcher();
}
BENCHMARK(BM_DrawFilledRectangles1000)->Unit(benchmark::kMicrosecond);

void BM_PlainRectangleVertexWrites1000(benchmark::State& state) {
    std::vector<SVertex_Float> vertices(size_t(kRects) * 5);
    for (auto _ : state) {
        for (int i = 0; i < kRects; ++i) {
            const float x = float(i & 63) * 10, y = float(i >> 6) * 10;
            SVertex_Float* v = &vertices[size_t(i) * 5];
            v[0] = {x, y, 0, 0xFF0000FF, 0, 0};
            v[1] = {x + 9.01f, y, 0, 0xFF00FF00, 0, 0};
            v[2] = {x + 9.01f, y + 9.01f, 0, 0xFFFF0000, 0, 0};
            v[3] = {x, y + 9.01f, 0, 0xFFFFFFFF, 0, 0};
            v[4] = v[0];
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    SetPerRect(state);
}
BENCHMARK(BM_PlainRectangleVertexWrites1000)->Unit(benchmark::kMicrosecond);

} // namespace
