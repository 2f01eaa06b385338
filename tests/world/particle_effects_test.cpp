// The built-in effects: what each emits, the rate factor, and the systems
// across a room change.
#include <gtest/gtest.h>

#include "engine/script/code/options.h"
#include "engine/support/threads/timing.h"
#include "engine/world/particle_draw.h"
#include "engine/world/particle_effects.h"
#include "tests/world/particle_fixture.h"

namespace {

class ParticleEffects : public partfixture::ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        g_GameTimer.SetFrameRate(30.0);
        Fps = 30;
    }
    static int Below() { return ParticleSystem_Particles_Count(g_EffectSystemBelow); }
    static int Above() { return ParticleSystem_Particles_Count(g_EffectSystemAbove); }
};

TEST_F(ParticleEffects, CountsPerKindAndSize) {
    const struct {
        int kind, size, count;
    } cases[] = {{0, 0, 21}, {3, 2, 250}, {3, 1, 150}, {3, 7, 150}, {4, 0, 6}, {5, 2, 16},
                 {1, 0, 1},  {2, 2, 1},   {6, 1, 1},   {7, 0, 1},   {8, 2, 1}, {9, 1, 1},
                 {10, 2, 9}, {11, 1, 3},  {12, 0, 0},  {-1, 0, 0}};
    for (const auto& c : cases) {
        Effect_Clear();
        Effect_Create(true, c.kind, 100, 100, c.size, 0x00FF00);
        EXPECT_EQ(Below(), c.count) << c.kind << " size " << c.size;
        EXPECT_EQ(Above(), 0);
    }
    int highest = 0;
    EXPECT_EQ(CountParticleTypes(&highest, nullptr), 35);
    EXPECT_EQ(CountParticleSystems(nullptr, nullptr), 2);
}

TEST_F(ParticleEffects, SmallExplosionEndsWithOneBlackParticle) {
    Effect_Create(false, 0, 40, 50, 0, 0x0000FF);
    ASSERT_EQ(Above(), 21);
    const RParticleSystem* ps = ParticleSystem_Get(g_EffectSystemAbove);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ps->particles[i].color, 0x0000FFu);
    EXPECT_EQ(ps->particles[20].color, 0u);
    EXPECT_FLOAT_EQ(ps->particles[0].speed, 2.0f);
}

TEST_F(ParticleEffects, RateSixtyHalvesSpeedsAndDoublesLives) {
    g_GameTimer.SetFrameRate(60.0);
    Fps = 60;
    EXPECT_FLOAT_EQ(Eff_RateFactor(), 0.5f);
    Effect_Create(true, 0, 0, 0, 0, 0xFFFFFF);
    const RParticleType* first = ParticleType_Get(pt_explosion[0]);
    EXPECT_EQ(first->lifeMin, 20);
    EXPECT_EQ(first->lifeMax, 30);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(g_EffectSystemBelow)->particles[0].speed, 1.0f);
    EXPECT_EQ(ParticleType_Get(pt_explosion[1])->lifeMin, 30);

    // A measured rate lagging by 20 % or more takes over.
    Fps = 40;
    EXPECT_FLOAT_EQ(Eff_RateFactor(), 0.75f);
    Fps = 25;
    EXPECT_FLOAT_EQ(Eff_RateFactor(), 1.0f);
}

TEST_F(ParticleEffects, RoomChangeEmptiesTheSystemsAtTheirDepths) {
    Effect_Create(true, 3, 0, 0, 0, 0xFFFFFF);
    Effect_Create(false, 9, 0, 0, 0, 0xFFFFFF);
    const int below = g_EffectSystemBelow, above = g_EffectSystemAbove;
    EXPECT_FLOAT_EQ(ParticleSystem_Get(below)->depth, 50.0f);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(above)->depth, -15000.0f);
    ChangeRoom(second_);
    Effect_Clear(); // the runner's room start
    EXPECT_EQ(g_EffectSystemBelow, below);
    EXPECT_EQ(Below() + Above(), 0);
    EXPECT_EQ(LayerOf(below)->m_depth, 50);
    EXPECT_EQ(LayerOf(above)->m_depth, -15000);
}

TEST_F(ParticleEffects, DestroyedTypesAreMadeAgain) {
    Effect_Create(true, 6, 0, 0, 0, 0);
    ParticleType_DestroyAll();
    Effect_Create(true, 6, 0, 0, 0, 0);
    EXPECT_EQ(CountParticleTypes(nullptr, nullptr), 35);
    EXPECT_EQ(Below(), 2);
}

TEST_F(ParticleEffects, OlderModeDepths) {
    g_isTarsel = false;
    Effect_Create(true, 1, 0, 0, 2, 0);
    Effect_Create(false, 1, 0, 0, 2, 0);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(g_EffectSystemBelow)->depth, 100000.0f);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(g_EffectSystemAbove)->depth, -100000.0f);
    EXPECT_FLOAT_EQ(ParticleSystem_LargestDepth(), 100000.0f);
    EXPECT_FLOAT_EQ(ParticleSystem_NextDepth(100000.0f), -100000.0f);
    EXPECT_FLOAT_EQ(ParticleSystem_NextDepth(-100000.0f), -1e9f);
}

} // namespace
