// The vertex batcher under 100,000 textured quads a frame (6 vertices of
// format 24 each, colours from the quad colour array), against a GL table
// that only counts (counting_gl.h). One texture for every quad (a few large
// batches), and a texture that alternates per quad (one batch per quad). One
// iteration is one frame ending in a flush; "per_quad" is the time per quad,
// "draws" the draw calls a frame makes, "allocs" the memory-manager
// allocations of the timed frames after the warm-up frame. The reference
// writes the same vertices with a plain loop into an array.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/counting_gl.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/support/memory/memory_manager.h"

namespace {

constexpr int kQuads = 100000;

Texture g_pageA, g_pageB;

// The six vertices of one quad as the texture-page routines write them.
inline void WriteQuad(SVertex_Float* v, float x, float y, const uint32_t* c) {
    const float x2 = x + 16, y2 = y + 16;
    v[0] = {x, y, 0, c[0], 0, 0};
    v[1] = {x2, y, 0, c[1], 1, 0};
    v[2] = {x2, y2, 0, c[2], 1, 1};
    v[3] = {x2, y2, 0, c[2], 1, 1};
    v[4] = {x, y2, 0, c[3], 0, 1};
    v[5] = {x, y, 0, c[0], 0, 0};
}

void Frame(bool alternate) {
    for (int i = 0; i < kQuads; ++i) {
        void* page = alternate && (i & 1) != 0 ? &g_pageB : &g_pageA;
        auto* v = static_cast<SVertex_Float*>(Graphics::AllocVerts(4, page, 24, 6));
        WriteQuad(v, float(i & 1023), float(i >> 10), Graphics::GetColourArray(0xFFFFFF, 1.0f));
    }
    Graphics::Flush();
}

void RunBatcher(benchmark::State& state, bool alternate) {
    benchgl::StartBatcher();
    Frame(alternate); // warm-up: the store reaches its size
    const unsigned char* store = SrcVerts;
    const int size = g_sizeSrcVerts;
    benchgl::DrawCalls() = 0;
    int64_t frames = 0;
    const int64_t allocationsBefore = MemoryManager::ThreadAllocations();
    for (auto _ : state) {
        Frame(alternate);
        ++frames;
    }
    const int64_t allocations = MemoryManager::ThreadAllocations() - allocationsBefore;
    state.counters["per_quad"] = benchmark::Counter(
        double(kQuads), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["draws"] = frames > 0 ? double(benchgl::DrawCalls()) / double(frames) : 0;
    state.counters["allocs"] = double(allocations);
    state.counters["regrown"] = SrcVerts != store || g_sizeSrcVerts != size ? 1 : 0;
    benchgl::EndBatcher();
}

void BM_BatcherQuadsOneTexture(benchmark::State& state) {
    RunBatcher(state, false);
}
BENCHMARK(BM_BatcherQuadsOneTexture)->Unit(benchmark::kMillisecond);

void BM_BatcherQuadsAlternatingTexture(benchmark::State& state) {
    RunBatcher(state, true);
}
BENCHMARK(BM_BatcherQuadsAlternatingTexture)->Unit(benchmark::kMillisecond);

void BM_PlainQuadVertexWrites(benchmark::State& state) {
    std::vector<SVertex_Float> vertices(size_t(kQuads) * 6);
    const uint32_t colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    for (auto _ : state) {
        for (int i = 0; i < kQuads; ++i)
            WriteQuad(&vertices[size_t(i) * 6], float(i & 1023), float(i >> 10), colours);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_quad"] = benchmark::Counter(
        double(kQuads), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainQuadVertexWrites)->Unit(benchmark::kMillisecond);

} // namespace
