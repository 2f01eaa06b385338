// Drawing particle systems as the GPU receives them: the fallback quads,
// both draw orders, the blend switches and the shapes' embedded images.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/graphics/bitmap/builtin_images.h"
#include "engine/graphics/bitmap/rom_disk.h"
#include "engine/graphics/texture/texture_groups.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/world/particle_draw.h"
#include "engine/world/particle_systems.h"
#include "engine/world/particle_types.h"
#include "engine/world/path_load.h"
#include "engine/world/world_lifecycle.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"

namespace {

using drawcap::Batch;
using gltest::Vertex24;

class ParticleDraw : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        drawcap::Install();
        g_isTarsel = false;
        RomDisk::Init(g_RomDisk);
        Part_CreateTextures();
        system_ = ParticleSystem_Create(-1, false);
        // Room for a few hundred vertices, so that a batch splits only where
        // the drawing asks for it.
        Graphics::AllocVerts(kPrimTriangleList, nullptr, 24, 600);
        Graphics::FreeVerts(600);
        drawcap::Take();
    }
    void TearDown() override {
        g_EmbeddedImages = nullptr;
        g_NumEmbeddedImages = 0;
        DeviceTest::TearDown();
    }

    // A still square of the colour at half alpha and half size.
    static int Square(uint32_t colour, bool additive = false) {
        const int t = ParticleType_Create();
        ParticleType_Shape(t, 2);
        ParticleType_Size(t, 0.5f, 0.5f, 0, 0);
        ParticleType_Color1(t, (int)colour);
        ParticleType_Alpha1(t, 0.5f);
        ParticleType_Blend(t, additive);
        return t;
    }
    void Add(int type, float x, float y) { ParticleSystem_Particles_Create(system_, x, y, type, 1); }

    int system_ = -1;
};

TEST_F(ParticleDraw, FallbackQuadsInBothOrders) {
    const int red = Square(0x0000FF), green = Square(0x00FF00);
    Add(red, 10.7f, 20.0f);
    Add(green, 40.0f, 20.0f);
    ParticleSystem_Draw(system_);
    std::vector<Batch> batches = drawcap::Take();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].prim, kPrimTriangleList);
    EXPECT_EQ(batches[0].texture, g_ParticleTextures[2]);
    ASSERT_EQ(batches[0].count, 12);
    const Vertex24 first = batches[0].At<Vertex24>(0), third = batches[0].At<Vertex24>(2);
    EXPECT_FLOAT_EQ(first.x, 10.0f - 16.0f); // the position truncated, 32 x size each way
    EXPECT_FLOAT_EQ(first.y, 4.0f);
    EXPECT_FLOAT_EQ(third.x, 26.0f);
    EXPECT_FLOAT_EQ(third.y, 36.0f);
    EXPECT_FLOAT_EQ(first.u, 0.0f);
    EXPECT_FLOAT_EQ(third.v, 1.0f);
    EXPECT_EQ(first.colour, 0x7F0000FFu);
    EXPECT_EQ(batches[0].At<Vertex24>(6).colour, 0x7F00FF00u);

    // Newest first: the green square is drawn below the red one.
    ParticleSystem_DrawOrder(system_, false);
    ParticleSystem_Position(system_, 1.0f, 0.0f);
    ParticleSystem_AutoDraw(system_);
    batches = drawcap::Take();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].At<Vertex24>(0).colour, 0x7F00FF00u);
    EXPECT_FLOAT_EQ(batches[0].At<Vertex24>(0).x, 41.0f - 16.0f);
    EXPECT_EQ(batches[0].At<Vertex24>(6).colour, 0x7F0000FFu);

    ParticleSystem_AutomaticDraw(system_, false);
    ParticleSystem_AutoDraw(system_);
    EXPECT_TRUE(drawcap::Take().empty());
}

TEST_F(ParticleDraw, BlendSwitchesOnlyWhenTheFlagChanges) {
    const int normal = Square(0xFFFFFF), additive = Square(0xFFFFFF, true);
    const struct {
        std::vector<int> types;
        size_t batches;
    } cases[] = {{{normal, normal}, 1},
                 {{additive, additive}, 1},
                 {{normal, additive, additive, normal}, 3},
                 {{additive, normal, additive}, 3}};
    for (const auto& c : cases) {
        ParticleSystem_Particles_Clear(system_);
        for (int t : c.types)
            Add(t, 20, 20);
        ParticleSystem_Draw(system_);
        EXPECT_EQ(drawcap::Take().size(), c.batches) << c.types.size();
    }
}

TEST_F(ParticleDraw, LifeZeroAndUnknownShapesAreSkipped) {
    const int shown = Square(0xFFFFFF), dead = Square(0xFFFFFF), odd = Square(0xFFFFFF);
    ParticleType_Life(dead, 0, 0);
    Add(dead, 5, 5);
    Add(shown, 20, 20);
    Add(odd, 5, 5);
    ParticleType_Shape(odd, 14);
    ParticleSystem_Draw(system_);
    const std::vector<Vertex24> v = drawcap::TakeVertices<Vertex24>();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 4.0f);
}

TEST_F(ParticleDraw, EmbeddedShapeImageDrawsAroundItsCentre) {
    std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
    const int page = GR_Texture_Create_And_Fill(64, 64, reinterpret_cast<const unsigned char*>(pixels.data()),
                                                (int)(pixels.size() * 4));
    ASSERT_GE(page, 0);
    OvTPageEntry entry = {0, 0, 64, 64, 0, 0, 64, 64, 64, 64, (int16_t)page};
    EmbeddedImage images[] = {{"pt_shape_disk_hd", &entry}};
    g_EmbeddedImages = images;
    g_NumEmbeddedImages = 1;
    Part_SetupEmbeddedImages();

    const int t = ParticleType_Create();
    ParticleType_Shape(t, 1);
    ParticleType_Scale(t, 2.0f, 1.0f);
    Add(t, 100, 100);
    ParticleSystem_Draw(system_);
    const std::vector<Vertex24> v = drawcap::TakeVertices<Vertex24>();
    ASSERT_EQ(v.size(), 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Vertex24& p : v) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_FLOAT_EQ(minX, 36.0f);
    EXPECT_FLOAT_EQ(maxX, 164.0f);
    EXPECT_FLOAT_EQ(minY, 68.0f);
    EXPECT_FLOAT_EQ(maxY, 132.0f);
}

} // namespace
