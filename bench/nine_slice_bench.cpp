// Nine-slice draws against the GL table that only counts (counting_gl.h):
// 1,000 draws a frame of one 30 x 20 frame with borders 10 and 5 at its own
// size, nine quads (54 vertices) each, placed at different points so only
// the placement changes. "Cached" has a repeating centre, so every draw after
// the first transforms the record's cached vertices into the batch;
// "Direct" is all stretch and computes the grid every draw. One iteration is
// one frame ending in a flush; "per_draw" is the time per draw. The
// reference writes the same 54 vertices per draw with a plain loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/counting_gl.h"
#include "engine/graphics/sprite/nine_slice.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/host/engine_services.h"
#include "engine/support/memory/memory_manager.h"

namespace {

constexpr int kDraws = 1000;
constexpr int kFrameW = 30, kFrameH = 20;

void SetPerDraw(benchmark::State& state) {
    state.counters["per_draw"] = benchmark::Counter(
        double(kDraws), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void DrawNineSlices(benchmark::State& state, int centreMode) {
    Engine_ResetForTests();
    benchgl::StartBatcher();
    std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
    const int page = GR_Texture_Create_And_Fill(64, 64, reinterpret_cast<const unsigned char*>(pixels.data()),
                                                64 * 64 * 4);
    OvTPageEntry entry = {0, 0, kFrameW, kFrameH, 0, 0, kFrameW, kFrameH, kFrameW, kFrameH, int16_t(page)};
    auto* sprite = new CSprite();
    sprite->i_width = kFrameW;
    sprite->i_height = kFrameH;
    sprite->i_numFrames = 1;
    // The entry array is the sprite's (it frees it); the entry is not.
    sprite->i_ppTPE =
        static_cast<OvTPageEntry**>(MemoryManager::Alloc(sizeof(OvTPageEntry*), __FILE__, __LINE__, true));
    sprite->i_ppTPE[0] = &entry;
    Sprite_Add(sprite);
    auto* record = new CNineSliceData();
    record->left = record->right = 10;
    record->top = record->bottom = 5;
    record->tilemode[4] = centreMode;
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) {
            const float x = float(i & 31) * 40, y = float(i >> 5) * 24;
            record->Draw(x, y, kFrameW, kFrameH, 0, 0xFFFFFF, 1.0f, 0, sprite, false);
        }
        Graphics::Flush();
    }
    SetPerDraw(state);
    benchgl::EndBatcher();
    Engine_ResetForTests();
}

void BM_NineSliceCachedDraw1000(benchmark::State& state) {
    DrawNineSlices(state, NINESLICE_TILE_REPEAT);
}
BENCHMARK(BM_NineSliceCachedDraw1000)->Unit(benchmark::kMicrosecond);

void BM_NineSliceDirectDraw1000(benchmark::State& state) {
    DrawNineSlices(state, NINESLICE_TILE_STRETCH);
}
BENCHMARK(BM_NineSliceDirectDraw1000)->Unit(benchmark::kMicrosecond);

void BM_PlainNineQuadVertexWrites1000(benchmark::State& state) {
    const float lines[4] = {0, 10, 20, 30}, rows[4] = {0, 5, 15, 20};
    std::vector<SVertex_Float> vertices(size_t(kDraws) * 54);
    for (auto _ : state) {
        SVertex_Float* v = vertices.data();
        for (int i = 0; i < kDraws; ++i) {
            const float x = float(i & 31) * 40, y = float(i >> 5) * 24;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    const float xa = x + lines[c], xb = x + lines[c + 1], ya = y + rows[r],
                                yb = y + rows[r + 1];
                    const float ua = lines[c] / 64, ub = lines[c + 1] / 64, va = rows[r] / 64,
                                vb = rows[r + 1] / 64;
                    *v++ = {xa, ya, 0, 0xFFFFFFFF, ua, va};
                    *v++ = {xb, ya, 0, 0xFFFFFFFF, ub, va};
                    *v++ = {xa, yb, 0, 0xFFFFFFFF, ua, vb};
                    *v++ = {xa, yb, 0, 0xFFFFFFFF, ua, vb};
                    *v++ = {xb, ya, 0, 0xFFFFFFFF, ub, va};
                    *v++ = {xb, yb, 0, 0xFFFFFFFF, ub, vb};
                }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    SetPerDraw(state);
}
BENCHMARK(BM_PlainNineQuadVertexWrites1000)->Unit(benchmark::kMicrosecond);

} // namespace
