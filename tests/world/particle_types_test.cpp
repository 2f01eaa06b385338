// Particle types: defaults, clearing, the start of a particle, colour and
// alpha over life, and the distributions.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/support/colour.h"
#include "tests/world/particle_fixture.h"

namespace {

using ParticleTypes = partfixture::ParticleTest;

RParticle Start(int type) {
    RParticle p{};
    CreateParticle(10.0f, 20.0f, type, &p);
    return p;
}

TEST_F(ParticleTypes, NewTypeIsAStillWhitePixelOfLife100) {
    const int t = ParticleType_Create();
    const RParticle p = Start(t);
    EXPECT_TRUE(p.alive);
    EXPECT_EQ(ParticleType_Get(t)->shape, 0);
    EXPECT_EQ(ParticleType_Get(t)->sprite, -1);
    EXPECT_EQ(p.color, 0xFFFFFFu);
    EXPECT_FLOAT_EQ(p.size, 1.0f);
    EXPECT_EQ(p.life, 100);
    EXPECT_FLOAT_EQ(p.speed, 0.0f);
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.yprev, 20.0f);
}

TEST_F(ParticleTypes, TableReusesFreedSlotsAndCounts) {
    const int a = ParticleType_Create(), b = ParticleType_Create(), c = ParticleType_Create();
    ParticleType_Destroy(b);
    int highest = 0, slots = 0;
    EXPECT_EQ(CountParticleTypes(&highest, &slots), 2);
    EXPECT_EQ(highest, c);
    EXPECT_EQ(slots, 3);
    EXPECT_EQ(ParticleType_Create(), b);
    ParticleType_Destroy(a);
    ParticleType_Destroy(99); // ignored
    ParticleType_Size(-1, 1, 2, 3, 4);
    EXPECT_FALSE(ParticleType_Exists(a));
    ParticleType_DestroyAll();
    EXPECT_EQ(CountParticleTypes(&highest, &slots), 0);
    EXPECT_EQ(highest, -1);
    EXPECT_EQ(slots, 0);
}

TEST_F(ParticleTypes, ClearKeepsAdditiveAndTheRangeValuesShapeUndoesSprite) {
    const int t = ParticleType_Create();
    ParticleType_Blend(t, true);
    ParticleType_Color_RGB(t, 1, 2, 3, 4, 5, 6);
    ParticleType_Sprite(t, 3, false, true, true);
    ParticleType_Life(t, 5, 6);
    ParticleType_Clear(t);
    const RParticleType* type = ParticleType_Get(t);
    EXPECT_TRUE(type->additiveblend);
    EXPECT_EQ(type->colMode, 0);
    EXPECT_EQ(type->colPar[0], 0xFFFFFF);
    EXPECT_EQ(type->colPar[3], 4);
    EXPECT_EQ(type->colPar[5], 6);
    EXPECT_EQ(type->lifeMin, 100);
    ParticleType_Sprite(t, 3, true, false, false);
    ParticleType_Shape(t, 4);
    EXPECT_EQ(type->sprite, -1);
    EXPECT_EQ(type->shape, 4);
}

TEST_F(ParticleTypes, EmptyRangesTakeTheMinimumWithoutDrawing) {
    const int t = ParticleType_Create();
    ParticleType_Size(t, 0.4f, 0.3f, 0, 0);
    RndState before{}, after{};
    GetRndState(before);
    EXPECT_FLOAT_EQ(MyRandom(5, 5, 1), 5.0f);
    GetRndState(after);
    EXPECT_EQ(before.index, after.index);
    for (int i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ(Start(t).size, 0.4f);
}

TEST_F(ParticleTypes, AlphaStagesOverLife) {
    const int t = ParticleType_Create();
    ParticleType_Alpha2(t, 1.0f, 0.0f);
    const RParticleType* type = ParticleType_Get(t);
    EXPECT_FLOAT_EQ(type->alphaMiddle, 0.5f);
    EXPECT_FLOAT_EQ(ParticleType_AlphaAt(type, 25, 100), 0.75f);
    EXPECT_FLOAT_EQ(ParticleType_AlphaAt(type, 75, 100), 0.25f);
    EXPECT_FLOAT_EQ(ParticleType_AlphaAt(type, 0, 0), 0.5f);
}

TEST_F(ParticleTypes, ThreeColoursAtStartMiddleAndEnd) {
    const int t = ParticleType_Create();
    ParticleType_Color3(t, 0x0000FF, 0x00FF00, 0xFF0000);
    RParticle p = Start(t);
    EXPECT_EQ(p.color, 0x0000FFu);
    const struct {
        int age;
        uint32_t colour;
    } cases[] = {{50, 0x00FF00u}, {100, 0xFF0000u}, {25, Color_Merge(0x0000FF, 0x00FF00, 0.5f)}};
    for (const auto& c : cases) {
        p.age = c.age;
        Compute_Color(&p);
        EXPECT_EQ(p.color, c.colour) << c.age;
    }
}

TEST_F(ParticleTypes, InverseGaussianAvoidsTheMiddle) {
    int middle = 0, ends = 0;
    for (int i = 0; i < 4000; ++i) {
        const float v = MyRandom(0, 1, 2);
        if (std::fabs(v - 0.5f) < 0.1f) ++middle;
        if (v < 0.1f || v > 0.9f) ++ends;
    }
    EXPECT_LT(middle * 3, ends);
    int centre = 0;
    for (int i = 0; i < 4000; ++i)
        if (std::fabs(MyRandom(0, 1, 1) - 0.5f) < 0.1f) ++centre;
    EXPECT_GT(centre, 4000 / 5 * 3 / 2);
}

} // namespace
