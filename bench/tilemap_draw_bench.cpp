// A full-screen tile map: 16-pixel tiles over a 1920 x 1080 view (121 x 68
// cells drawn of a 128 x 72 map, every cell a tile, a quarter of them
// mirrored, flipped or turned), culled and written into the batcher and
// flushed once a frame, against the GL table that only counts
// (counting_gl.h). "per_tile" is the time per tile drawn. The reference
// writes the same six vertices per tile into a plain array.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/counting_gl.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/background.h"
#include "engine/runner/drawing/element_draw.h"
#include "engine/runner/layers/layer_elements.h"
#include "engine/runner/layers/layer_manager.h"

namespace {

constexpr int kColumns = 128, kRows = 72, kTile = 16;
constexpr int kDrawnColumns = 1920 / kTile + 1, kDrawnRows = (1080 + kTile - 1) / kTile; // 121 x 68

uint32_t CellWord(int i) {
    const uint32_t index = 1 + (uint32_t)(i % 63);
    return (i % 4 == 0) ? index | (uint32_t)(i % 8) << 28 : index;
}

void CountTiles(benchmark::State& state) {
    state.counters["per_tile"] =
        benchmark::Counter(double(kDrawnColumns * kDrawnRows),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TilemapDrawFullScreen(benchmark::State& state) {
    benchgl::StartBatcher();
    const std::vector<uint32_t> pixels(256 * 256, 0xFFFFFFFFu);
    const int page = GR_Texture_Create_And_Fill(
        256, 256, reinterpret_cast<const unsigned char*>(pixels.data()), 256 * 256 * 4);
    OvTPageEntry entry = {0, 0, 128, 128, 0, 0, 128, 128, 128, 128, (int16_t)page};
    std::vector<uint32_t> ids(64);
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = (uint32_t)i;
    CBackground tileset;
    tileset.m_pTexture = &entry;
    tileset.m_width = tileset.m_height = 128;
    tileset.m_tileWidth = tileset.m_tileHeight = kTile;
    tileset.m_tileColumns = 8;
    tileset.m_framesPerTile = 1;
    tileset.m_tileCount = 64;
    tileset.m_pTileIds = ids.data();
    std::vector<uint32_t> cells(kColumns * kRows);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = CellWord((int)i);
    CLayerTilemapElement map;
    map.m_tilesetIndex = Background_Add(&tileset);
    map.m_width = kColumns;
    map.m_height = kRows;
    map.m_pTiles = cells.data();
    CLayer layer;
    tagOvRECT view{0, 0, 1920, 1080};
    for (auto _ : state) {
        DrawLayerTilemapElement(&view, &layer, &map, 0, 0, 0);
        Graphics::Flush();
    }
    CountTiles(state);
    map.m_pTiles = nullptr;
    Background_FreeAll();
    TextureSlots_Reset();
    benchgl::EndBatcher();
}
BENCHMARK(BM_TilemapDrawFullScreen)->Unit(benchmark::kMicrosecond);

void BM_PlainTileVertexWrites(benchmark::State& state) {
    std::vector<uint32_t> cells(kColumns * kRows);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = CellWord((int)i);
    std::vector<SVertex_Float> vertices((size_t)kDrawnColumns * kDrawnRows * 6);
    const float tileU = 16.0f / 256, stride = 16.0f / 256;
    for (auto _ : state) {
        SVertex_Float* v = vertices.data();
        for (int cy = 0; cy < kDrawnRows; ++cy)
            for (int cx = 0; cx < kDrawnColumns; ++cx) {
                const uint32_t t = cells[(size_t)cx + (size_t)cy * kColumns] & 0x7FFFF;
                const float uL = (float)(t % 8) * stride, vT = (float)(t / 8) * stride;
                const float l = (float)(cx * kTile), top = (float)(cy * kTile);
                v[0] = {l, top, 0, 0xFFFFFFFF, uL, vT};
                v[1] = {l + kTile, top, 0, 0xFFFFFFFF, uL + tileU, vT};
                v[2] = {l, top + kTile, 0, 0xFFFFFFFF, uL, vT + tileU};
                v[3] = v[2];
                v[4] = v[1];
                v[5] = {l + kTile, top + kTile, 0, 0xFFFFFFFF, uL + tileU, vT + tileU};
                v += 6;
            }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    CountTiles(state);
}
BENCHMARK(BM_PlainTileVertexWrites)->Unit(benchmark::kMicrosecond);

} // namespace
