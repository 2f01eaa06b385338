// Particle systems: creation on layers, room changes, emitters and the
// update step (life, spawns, motion).
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/world/particle_update.h"
#include "tests/world/particle_fixture.h"

namespace {

using ParticleSystems = partfixture::ParticleTest;

TEST_F(ParticleSystems, CreateOnALayerOrAtDepthZero) {
    CLayer* named = CLayerManager::AddLayer(first_, 300, "Effects");
    const int onLayer = ParticleSystem_Create(named->m_id, false);
    ASSERT_GE(onLayer, 0);
    EXPECT_EQ(ParticleSystem_GetLayer(onLayer), named->m_id);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(onLayer)->depth, 300.0f);

    const int free = ParticleSystem_Create(-1, false);
    CLayer* layer = LayerOf(free);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->m_depth, 0);
    EXPECT_TRUE(layer->m_dynamic);

    EXPECT_EQ(ParticleSystem_Create(12345, false), -1);
    int highest = 0, slots = 0;
    EXPECT_EQ(CountParticleSystems(&highest, &slots), 2);

    ParticleSystem_Depth(free, 40.0f); // the runner's queue applies it later
    ParticleSystem_ChangeDepth(free);
    EXPECT_EQ(LayerOf(free)->m_depth, 40);
    ParticleSystem_Destroy(free);
    EXPECT_FALSE(ParticleSystem_Exists(free));
    EXPECT_EQ(ParticleSystem_Create(-1, false), free);
}

TEST_F(ParticleSystems, RoomChangeKeepsPersistentSystemsOnTheirNamedEditorLayer) {
    CLayer* editor = CLayerManager::AddLayer(first_, 200, "Sparks");
    CLayerManager::m_LayerIDWatermark = editor->m_id; // as if read from the data file
    const int kept = ParticleSystem_Create(editor->m_id, true);
    const int gone = ParticleSystem_Create(-1, false);
    const int roaming = ParticleSystem_Create(-1, true);
    ParticleSystem_Particles_Create(roaming, 1, 1, StillType(), 3);

    // The next room has a layer of that name (another case): the system lands on it.
    CLayer* there = CLayerManager::AddLayer(second_, -50, "sparks");
    ChangeRoom(second_);
    EXPECT_FALSE(ParticleSystem_Exists(gone));
    EXPECT_EQ(ParticleSystem_GetLayer(kept), there->m_id);
    EXPECT_EQ(LayerOf(roaming)->m_depth, 0);
    EXPECT_EQ(ParticleSystem_Particles_Count(roaming), 3);

    // Back to a room without the name: a new layer of that name at the system's depth.
    CLayerManager::m_LayerIDWatermark = there->m_id;
    CRoom* third = Room_Data(Room_Add());
    ChangeRoom(third);
    CLayer* made = LayerOf(kept);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->m_pName, "sparks");
    EXPECT_EQ(made->m_depth, 200);
}

TEST_F(ParticleSystems, RunTimeLayersAreNotRemembered) {
    CLayer* runtime = CLayerManager::AddLayer(first_, 70, "Made");
    const int ps = ParticleSystem_Create(runtime->m_id, true);
    CLayerManager::AddLayer(second_, 5, "Made");
    ChangeRoom(second_);
    EXPECT_EQ(LayerOf(ps)->m_depth, 70);
    EXPECT_TRUE(LayerOf(ps)->m_dynamic);
}

TEST_F(ParticleSystems, UnknownSystemOrTypeWritesTheConsole) {
    const int ps = ParticleSystem_Create(-1, false);
    ParticleSystem_Particles_Create(ps + 1, 0, 0, StillType(), 1);
    ParticleSystem_Particles_Create(ps, 0, 0, 77, 1);
    ParticleSystem_Emitter_Stream(ps + 1, 0, 0, 1);
    ParticleSystem_Emitter_Stream(ps, 3, 0, 1);
    ASSERT_EQ(Lines().size(), 4u);
    EXPECT_EQ(Lines()[0], "part_particles_create :: particle system does not exist!\n");
    EXPECT_EQ(Lines()[1], "part_particles_create :: particle type does not exist!\n");
    EXPECT_EQ(Lines()[2], "part_emitter_stream :: particle system does not exist!\n");
    EXPECT_EQ(Lines()[3], "part_emitter_stream :: specified emitter does not exist\n");
    EXPECT_EQ(ParticleSystem_Particles_Count(ps), 0);
}

TEST_F(ParticleSystems, BurstWithMinusFourEmitsAtMostOneAboutAQuarterOfTheTime) {
    const int ps = ParticleSystem_Create(-1, false);
    const int em = ParticleSystem_Emitter_Create(ps);
    const int t = StillType();
    int bursts = 0;
    for (int i = 0; i < 400; ++i) {
        const int before = ParticleSystem_Particles_Count(ps);
        ParticleSystem_Emitter_Burst(ps, em, t, -4);
        const int made = ParticleSystem_Particles_Count(ps) - before;
        ASSERT_LE(made, 1);
        bursts += made;
    }
    EXPECT_GT(bursts, 60);
    EXPECT_LT(bursts, 140);
}

TEST_F(ParticleSystems, BurstShapesKeepTheirRegion) {
    const int ps = ParticleSystem_Create(-1, false);
    const int em = ParticleSystem_Emitter_Create(ps);
    const int t = StillType();
    const struct { int shape, distribution; } cases[] = {{1, 0}, {2, 1}, {3, 2}, {0, 2}};
    for (const auto& c : cases) {
        ParticleSystem_Particles_Clear(ps);
        ParticleSystem_Emitter_Region(ps, em, 0, 100, 0, 100, c.shape, c.distribution);
        ParticleSystem_Emitter_Burst(ps, em, t, 50);
        ASSERT_EQ(ParticleSystem_Particles_Count(ps), 50);
        const RParticleSystem* s = ParticleSystem_Get(ps);
        for (int i = 0; i < 50; ++i) {
            const float u = s->particles[i].x / 100 - 0.5f, v = s->particles[i].y / 100 - 0.5f;
            if (c.shape == 1) {
                EXPECT_LE(u * u + v * v, 0.25f + 1e-5f);
            } else if (c.shape == 2) {
                EXPECT_LE(std::fabs(u) + std::fabs(v), 0.5f + 1e-5f);
            } else if (c.shape == 3) {
                EXPECT_FLOAT_EQ(u, v);
            }
        }
    }
}

TEST_F(ParticleSystems, LifeZeroDiesAtOnceAndDeathMinusOneSpawnsOnePerDeath) {
    const int ps = ParticleSystem_Create(-1, false);
    const int leaf = StillType(0);
    const int parent = StillType(3);
    ParticleType_Death(parent, -1, leaf);
    ParticleSystem_Particles_Create(ps, 0, 0, leaf, 5);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(ps), 0);

    ParticleSystem_Particles_Create(ps, 0, 0, parent, 7);
    for (int i = 0; i < 2; ++i)
        ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(ps), 7);
    // The third update: each parent dies and its spawn, made in the same pass,
    // ages and dies too.
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(ps), 0);

    ParticleType_Life(leaf, 10, 10);
    ParticleSystem_Particles_Create(ps, 0, 0, parent, 7);
    for (int i = 0; i < 3; ++i)
        ParticleSystem_Update(ps);
    ASSERT_EQ(ParticleSystem_Particles_Count(ps), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ParticleSystem_Get(ps)->particles[i].type, leaf);
        EXPECT_EQ(ParticleSystem_Get(ps)->particles[i].age, 1);
    }
}

TEST_F(ParticleSystems, GravityFromRestFallsFasterEachStep) {
    const int ps = ParticleSystem_Create(-1, false);
    const int t = StillType();
    ParticleType_Gravity(t, 0.5f, 270.0f);
    ParticleSystem_Particles_Create(ps, 50, 50, t, 1);
    const float falls[] = {0.5f, 1.0f, 1.5f};
    for (float fall : falls) {
        ParticleSystem_Update(ps);
        const RParticle& p = ParticleSystem_Get(ps)->particles[0];
        EXPECT_NEAR(p.y - p.yprev, fall, 1e-4f);
        EXPECT_NEAR(p.x, 50.0f, 1e-4f);
        EXPECT_NEAR(p.dir, 270.0f, 1e-3f);
    }
}

TEST_F(ParticleSystems, RemovalKeepsOrderAndFrozenSystemsWait) {
    const int ps = ParticleSystem_Create(-1, false);
    const int shortLived = StillType(1), longLived = StillType(50);
    for (int i = 0; i < 6; ++i)
        ParticleSystem_Particles_Create(ps, (float)i, 0, i % 2 ? shortLived : longLived, 1);
    ParticleSystem_AutomaticUpdate(ps, false);
    ParticleSystem_UpdateAll();
    EXPECT_EQ(ParticleSystem_Particles_Count(ps), 6);
    ParticleSystem_AutomaticUpdate(ps, true);
    ParticleSystem_UpdateAll();
    ASSERT_EQ(ParticleSystem_Particles_Count(ps), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(ParticleSystem_Get(ps)->particles[i].x, (float)(2 * i));
}

TEST_F(ParticleSystems, SelfSpawnRaisesAfterACompleteUpdate) {
    const int ps = ParticleSystem_Create(-1, false);
    const int looping = StillType(100), dying = StillType(1);
    ParticleType_Step(looping, 1, looping);
    ParticleType_Speed(looping, 2, 2, 0, 0);
    ParticleSystem_Particles_Create(ps, 0, 0, dying, 2);
    ParticleSystem_Particles_Create(ps, 0, 0, looping, 2);
    bool raised = false;
    try {
        ParticleSystem_Update(ps);
    } catch (const OvFRLException& e) {
        raised = true;
        EXPECT_NE(std::string(e.Message()).find("Error: a particle cannot spawn another of the same type"),
                  std::string::npos);
    }
    EXPECT_TRUE(raised);
    // Dead removed, no spawns of the own type, and every survivor moved.
    ASSERT_EQ(ParticleSystem_Particles_Count(ps), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(ParticleSystem_Get(ps)->particles[i].x, 2.0f);
}

TEST_F(ParticleSystems, StreamsEmitEachUpdate) {
    const int ps = ParticleSystem_Create(-1, false);
    const int em = ParticleSystem_Emitter_Create(ps);
    ParticleSystem_Emitter_Stream(ps, em, StillType(), 3);
    ParticleSystem_Update(ps);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(ps), 6);
    ParticleSystem_Emitter_Destroy(ps, em);
    EXPECT_FALSE(ParticleSystem_Emitter_Exists(ps, em));
    EXPECT_EQ(ParticleSystem_Emitter_Create(ps), em);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(ps), 6);
}

} // namespace
