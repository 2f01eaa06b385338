// Drawing a world's particles with a sprite frame, as the GPU receives it:
// selection by type mask and category, quad placement, the turned and
// scaled variant, and batches split at the batcher's limit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/world/particles/particle_system.h"
#include "engine/world/physics_world.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"

namespace {

using gltest::Vertex24;
constexpr float kScale = 0.1f;

class PhysicsParticlesDraw : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        drawcap::Install();
        const std::vector<uint32_t> pixels(32 * 16, 0xFFFFFFFFu);
        const int page = GR_Texture_Create_And_Fill(
            32, 16, reinterpret_cast<const unsigned char*>(pixels.data()), 32 * 16 * 4);
        ASSERT_GE(page, 0);
        sprite_ = new CSprite();
        sprite_->i_numFrames = 2;
        sprite_->i_width = sprite_->i_height = 16;
        sprite_->i_xOrigin = 8;
        sprite_->i_yOrigin = 4;
        sprite_->i_ppTPE = static_cast<OvTPageEntry**>(
            MemoryManager::Alloc(sizeof(OvTPageEntry*) * 2, __FILE__, __LINE__, true));
        for (int f = 0; f < 2; ++f) {
            frames_[f] = {(int16_t)(16 * f), 0, 16, 16, 2, 1, 12, 14, 16, 16, (int16_t)page};
            sprite_->i_ppTPE[f] = &frames_[f];
        }
        index_ = Sprite_Add(sprite_);
        world_ = new CPhysicsWorld(kScale, 60);
        drawcap::Take();
    }
    void TearDown() override {
        delete world_;
        DeviceTest::TearDown();
    }

    CSprite* sprite_ = nullptr; // owned by the sprite table
    int index_ = -1;
    OvTPageEntry frames_[2]{};
    CPhysicsWorld* world_ = nullptr;
};

TEST_F(PhysicsParticlesDraw, SelectionPlacementAndColour) {
    world_->CreateParticle(0, 100, 50, 0, 0, 0x0000FF, 1.0f, 1); // plain, category 1
    world_->CreateParticle(kParticleWall, 200, 50, 0, 0, 0x00FF00, 0.5f, 2);
    world_->CreateParticle(kParticleViscous, 300, 50, 0, 0, 0xFF0000, 1.0f, 2);

    // Mask 0: only flag-0 particles; category 0: every category.
    world_->DrawParticles(0, 0, index_, 0);
    std::vector<Vertex24> v = drawcap::TakeVertices<Vertex24>();
    ASSERT_EQ(v.size(), 6u);
    // left = x + (xoff - xorigin), top = y + (yoff - yorigin), cropped size.
    EXPECT_NEAR(v[0].x, 100 + 2 - 8, 1e-3f);
    EXPECT_NEAR(v[0].y, 50 + 1 - 4, 1e-3f);
    EXPECT_NEAR(v[2].x, 100 + 2 - 8 + 12, 1e-3f);
    EXPECT_NEAR(v[2].y, 50 + 1 - 4 + 14, 1e-3f);
    EXPECT_EQ(v[5].x, v[0].x);
    EXPECT_EQ(v[0].colour, 0xFF0000FFu);
    EXPECT_NEAR(v[1].u, 0.5f, 1e-6f); // frame 0 is the left half of the page

    world_->DrawParticles(kParticleWall, 2, index_, -1); // frame -1 is the last
    v = drawcap::TakeVertices<Vertex24>();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[0].x, 200 - 6, 1e-3f);
    EXPECT_EQ(v[0].colour >> 24, 127u);
    EXPECT_NEAR(v[0].u, 0.5f, 1e-6f);

    world_->DrawParticles(kParticleWall | kParticleViscous, 0, index_, 0);
    EXPECT_EQ(drawcap::TakeVertices<Vertex24>().size(), 18u);
    world_->DrawParticles(kParticleWall, 3, index_, 0); // nothing qualifies
    world_->DrawParticles(0, 0, index_ + 50, 0);        // no such sprite
    world_->DrawParticlesExt(0, 0, index_ + 50, 0, 1, 1, 0, 0, 1);
    EXPECT_TRUE(drawcap::Take().empty());
}

TEST_F(PhysicsParticlesDraw, ExtScalesTurnsAndColoursAll) {
    world_->CreateParticle(0, 100, 50, 0, 0, 0x0000FF, 1.0f, 0);
    world_->CreateParticle(0, 200, 50, 0, 0, 0x00FF00, 1.0f, 0);

    world_->DrawParticlesExt(0, 0, index_, 0, 2, 3, 0.0005f, 0x123456, 2.0f);
    std::vector<Vertex24> v = drawcap::TakeVertices<Vertex24>();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_NEAR(v[0].x, 100 + (2 - 8) * 2, 1e-3f); // unrotated below 0.001
    EXPECT_NEAR(v[0].y, 50 + (1 - 4) * 3, 1e-3f);
    EXPECT_NEAR(v[1].x, 100 + (2 - 8) * 2 + 12 * 2, 1e-3f);
    EXPECT_NEAR(v[1].y, v[0].y, 1e-4f);
    EXPECT_EQ(v[0].colour, 0xFF123456u);
    EXPECT_EQ(v[6].colour, 0xFF123456u);

    // A quarter turn: offset (ox, oy) becomes (oy, -ox).
    world_->DrawParticlesExt(0, 0, index_, 0, 1, 1, 3.14159265f / 2, 0, -1.0f);
    v = drawcap::TakeVertices<Vertex24>();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_NEAR(v[0].x, 100 + (1 - 4), 1e-3f);
    EXPECT_NEAR(v[0].y, 50 - (2 - 8), 1e-3f);
    EXPECT_EQ(v[0].colour >> 24, 0u);
}

// The batcher joins requests that fit its store into one draw, so the split
// shows where two batches' worth cannot share it: two full requests and a
// short one give two draws, where one request would give one.
TEST_F(PhysicsParticlesDraw, LargeCountsSplitAtTheBatcherLimit) {
    const int perBatch = Graphics::GetMaxDynamicVertexCount() / 6 * 6;
    const int n = 2 * perBatch / 6 + 1;
    for (int i = 0; i < n; ++i)
        world_->CreateParticle(0, (float)(i % 100), (float)(i / 100), 0, 0, 0xFFFFFF, 1.0f, 0);
    world_->DrawParticles(0, 0, index_, 0);
    const std::vector<drawcap::Batch> batches = drawcap::Take();
    int total = 0;
    for (const drawcap::Batch& b : batches)
        total += b.count;
    EXPECT_EQ(total, n * 6);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].count, perBatch);
    // The last quad is the last particle's.
    const Vertex24 last = batches[1].At<Vertex24>(batches[1].count - 6);
    EXPECT_NEAR(last.x, (float)((n - 1) % 100) - 6, 1e-3f);
    EXPECT_NEAR(last.y, (float)((n - 1) / 100) - 3, 1e-3f);
}

} // namespace
