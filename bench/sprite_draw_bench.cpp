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
