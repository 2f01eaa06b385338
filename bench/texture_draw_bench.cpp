// Sprite frames through the texture-page routine: 1,000 trimmed entries a
// frame drawn by GR_Texture_Draw (origin, scale, a turn on every other one),
// six vertices of format 24 each, appended to one batch on one page and
// flushed once, against the GL table that only counts (counting_gl.h).
// "per_quad" is the time per entry. The reference writes the same six
// vertices per quad with a plain loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/counting_gl.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_draw.h"

namespace {

// Where the quads go: a 40 x 25 grid, every other one turned.
struct Place {
    float x, y, angle;
};
const std::vector<Place>& Places() {
    static const std::vector<Place> places = [] {
        std::vector<Place> out;
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 40; ++column)
                out.push_back({column * 16.0f, row * 20.0f, (column & 1) ? 0.5f : 0.0f});
        return out;
    }();
    return places;
}

void CountQuads(benchmark::State& state) {
    state.counters["per_quad"] = benchmark::Counter(
        double(Places().size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TextureDrawEntry1000(benchmark::State& state) {
    benchgl::StartBatcher();
    const std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
    const int page = GR_Texture_Create_And_Fill(64, 64, reinterpret_cast<const unsigned char*>(pixels.data()),
                                                64 * 64 * 4);
    OvTPageEntry frame = {8, 0, 40, 50, 8, 4, 40, 50, 64, 64, (int16_t)page};
    for (auto _ : state) {
        for (const Place& p : Places())
            GR_Texture_Draw(&frame, 32, 32, p.x, p.y, 1.5f, 1.5f, p.angle, 0xFFFFFF, 1.0f);
        Graphics::Flush();
    }
    CountQuads(state);
    TextureSlots_Reset();
    benchgl::EndBatcher();
}
BENCHMARK(BM_TextureDrawEntry1000)->Unit(benchmark::kMicrosecond);

void BM_PlainQuadVertexWrites1000(benchmark::State& state) {
    std::vector<SVertex_Float> vertices(Places().size() * 6);
    for (auto _ : state) {
        SVertex_Float* v = vertices.data();
        for (const Place& p : Places()) {
            const float l = p.x - 36, t = p.y - 42, r = l + 60, b = t + 75;
            v[0] = {l, t, 0, 0xFFFFFFFF, 0.125f, 0};
            v[1] = {r, t, 0, 0xFFFFFFFF, 0.75f, 0};
            v[2] = {r, b, 0, 0xFFFFFFFF, 0.75f, 0.78125f};
            v[3] = v[2];
            v[4] = {l, b, 0, 0xFFFFFFFF, 0.125f, 0.78125f};
            v[5] = v[0];
            v += 6;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    CountQuads(state);
}
BENCHMARK(BM_PlainQuadVertexWrites1000)->Unit(benchmark::kMicrosecond);

} // namespace
