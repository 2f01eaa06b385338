// Sprite draws through CSprite::Draw: 1,000 copies of one 32 x 32 frame a
// frame, all inside a 1280 x 720 view (drawn: cull test, then six vertices
// each into one batch) or all outside it (culled: the cull test alone),
// against the GL table that only counts (counting_gl.h). "per_sprite" is the
// time per draw call of the sprite.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/counting_gl.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/sprite_draw_builtins.h"
#include "engine/support/memory/memory_manager.h"

namespace {

constexpr int kSprites = 1000;

// A one-frame 32 x 32 sprite on its own page, origin at the centre, with a
// 1280 x 720 view and an identity world matrix; undone by the destructor.
class BunnyScene {
public:
    BunnyScene() {
        benchgl::StartBatcher();
        g_GraphicsInitialised = true;
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        Graphics::SetMatrix(eMatrixWorld, identity);
        GR_D3D_Set_View_Area(0, 0, 1280, 720, 0);
        const std::vector<uint32_t> pixels(32 * 32, 0xFFFFFFFFu);
        page_ = GR_Texture_Create_And_Fill(32, 32, reinterpret_cast<const unsigned char*>(pixels.data()),
                                           32 * 32 * 4);
        entry_ = {0, 0, 32, 32, 0, 0, 32, 32, 32, 32, (int16_t)page_};
        entries_[0] = &entry_;
        sprite_.i_numFrames = 1;
        sprite_.i_width = sprite_.i_height = 32;
        sprite_.i_xOrigin = sprite_.i_yOrigin = 16;
        sprite_.i_radius = 23;
        sprite_.i_ppTPE = entries_;
    }
    ~BunnyScene() {
        sprite_.i_ppTPE = nullptr;
        TextureSlots_Reset();
        Matrices_Reset();
        g_GraphicsInitialised = false;
        benchgl::EndBatcher();
    }

    CSprite sprite_;

private:
    int page_ = -1;
    OvTPageEntry entry_{};
    OvTPageEntry* entries_[1]{};
};

void DrawSprites(benchmark::State& state, float offset) {
    BunnyScene scene;
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i)
            scene.sprite_.Draw(0, offset + (float)(i % 40) * 30, offset + (float)(i / 40) * 28, 1, 1, 0,
                               0xFFFFFF, 1);
        Graphics::Flush();
    }
    state.counters["per_sprite"] = benchmark::Counter(
        kSprites, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SpriteDrawCulled1000(benchmark::State& state) {
    DrawSprites(state, 5000.0f);
}
BENCHMARK(BM_SpriteDrawCulled1000)->Unit(benchmark::kMicrosecond);

void BM_SpriteDrawDrawn1000(benchmark::State& state) {
    DrawSprites(state, 20.0f);
}
BENCHMARK(BM_SpriteDrawDrawn1000)->Unit(benchmark::kMicrosecond);

} // namespace

// The direct entry compiled draw events call most, OvFRL_draw_sprite_ext:
// N quads a frame (10,000 to 50,000) of one 32 x 32 sprite from the sprite
// table, all inside the view, scaled, turned and tinted, ending in a flush;
// against writing the same six vertices a quad into a plain array.
// "per_call" is the time per call, "allocs" the memory-manager allocations
// of the timed frames after a warm-up frame.
namespace {

// The bunny scene's sprite, entered in the sprite table as a copy that
// shares its page entry.
class TableSpriteScene : public BunnyScene {
public:
    TableSpriteScene() {
        CSprite* sprite = new CSprite();
        sprite->i_numFrames = sprite_.i_numFrames;
        sprite->i_width = sprite_.i_width;
        sprite->i_height = sprite_.i_height;
        sprite->i_xOrigin = sprite_.i_xOrigin;
        sprite->i_yOrigin = sprite_.i_yOrigin;
        sprite->i_radius = sprite_.i_radius;
        // The sprite frees its entry array, not the entry.
        sprite->i_ppTPE = static_cast<OvTPageEntry**>(
            MemoryManager::Alloc(sizeof(OvTPageEntry*), __FILE__, __LINE__, true));
        sprite->i_ppTPE[0] = sprite_.i_ppTPE[0];
        index_ = Sprite_Add(sprite);
    }
    ~TableSpriteScene() { Sprite_FreeAll(); }

    int index_ = -1;
};

void DrawSpriteExtFrame(int index, int quads) {
    for (int i = 0; i < quads; ++i)
        OvFRL_draw_sprite_ext(nullptr, index, 0, 20.0f + (float)(i % 40) * 30,
                              20.0f + (float)(i / 40 % 24) * 28, 1.5f, 1.5f, (float)(i % 360), 0xFFC080,
                              0.75f);
    Graphics::Flush();
}

void BM_DrawSpriteExtFast(benchmark::State& state) {
    const int quads = (int)state.range(0);
    TableSpriteScene scene;
    DrawSpriteExtFrame(scene.index_, quads); // warm-up: the vertex store reaches its size
    const int64_t allocationsBefore = MemoryManager::ThreadAllocations();
    for (auto _ : state)
        DrawSpriteExtFrame(scene.index_, quads);
    state.counters["per_call"] = benchmark::Counter(
        double(quads), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = double(MemoryManager::ThreadAllocations() - allocationsBefore);
}
BENCHMARK(BM_DrawSpriteExtFast)->Arg(10000)->Arg(25000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_PlainSpriteQuadWrites(benchmark::State& state) {
    const int quads = (int)state.range(0);
    std::vector<SVertex_Float> vertices(size_t(quads) * 6);
    for (auto _ : state) {
        for (int i = 0; i < quads; ++i) {
            const float x = 20.0f + (float)(i % 40) * 30, y = 20.0f + (float)(i / 40 % 24) * 28;
            const float x2 = x + 48, y2 = y + 48;
            SVertex_Float* v = &vertices[size_t(i) * 6];
            v[0] = {x, y, 0, 0xBFFFC080u, 0, 0};
            v[1] = {x2, y, 0, 0xBFFFC080u, 1, 0};
            v[2] = {x2, y2, 0, 0xBFFFC080u, 1, 1};
            v[3] = v[2];
            v[4] = {x, y2, 0, 0xBFFFC080u, 0, 1};
            v[5] = v[0];
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_call"] = benchmark::Counter(
        double(quads), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainSpriteQuadWrites)->Arg(10000)->Arg(25000)->Arg(50000)->Unit(benchmark::kMicrosecond);

} // namespace
