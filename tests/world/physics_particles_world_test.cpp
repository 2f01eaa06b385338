// Physics particles of a world: creation limits, group slots and joins, the
// group definition's conversions, buffer export, region deletes and the
// solver (falling onto fixtures, spreading, removal at the step's end).
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cstring>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/host/engine_services.h"
#include "engine/world/particles/particle_system.h"
#include "engine/world/physics_world.h"

namespace {

constexpr float kScale = 0.1f; // metres per pixel
constexpr float kStep = 1.0f / 60.0f;

class PhysicsParticles : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        world_ = new CPhysicsWorld(kScale, 60);
    }
    void TearDown() override {
        delete world_;
        Engine_ResetForTests();
    }

    // Begins a group at (x, y) pixels with the given flags, colour white.
    void Begin(float x, float y, uint32_t groupFlags = 0, float angle = 0.0f, float omega = 0.0f) {
        world_->BeginParticleGroup(0, groupFlags, x, y, angle, 0, 0, omega, 0xFFFFFF, 1.0f, 1.0f, 0);
    }
    // A static box body (pixels: centre and half extents).
    void Ground(float x, float y, float hw, float hh) {
        b2BodyDef def;
        def.position.Set(x * kScale, y * kScale);
        b2Body* body = world_->GetWorld()->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(hw * kScale, hh * kScale);
        body->CreateFixture(&box, 0.0f);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            CPhysicsWorld::DefaultStep(world_, kStep);
    }
    float Y(int i) const { return world_->Particles()->Positions()[i].y / kScale; }
    float X(int i) const { return world_->Particles()->Positions()[i].x / kScale; }

    CPhysicsWorld* world_ = nullptr;
};

TEST_F(PhysicsParticles, GroupSlotsAreReusedGrowAndJoinEmptiesTheSecond) {
    world_->SetParticleRadius(0.5f); // 5 pixels
    Begin(0, 0);
    world_->ParticleGroupBox(10, 10);
    EXPECT_EQ(world_->EndParticleGroup(), 0);
    Begin(100, 0);
    EXPECT_EQ(world_->EndParticleGroup(), 1);
    Begin(200, 0);
    EXPECT_EQ(world_->EndParticleGroup(), 2);
    EXPECT_EQ(world_->GetParticleGroupSlotCount(), 3);
    const int perGroup = world_->GetParticleGroupCount(0);
    ASSERT_GT(perGroup, 0);

    world_->DeleteParticleGroup(1);
    EXPECT_EQ(world_->GetParticleGroup(1), nullptr);
    EXPECT_EQ(world_->EndParticleGroup(), 1);
    EXPECT_EQ(world_->EndParticleGroup(), 3);
    EXPECT_EQ(world_->GetParticleGroupSlotCount(), 6);

    Steps(1); // removes the deleted group's particles
    world_->JoinParticleGroups(0, 2);
    EXPECT_EQ(world_->GetParticleGroup(2), nullptr);
    CParticleGroup* a = world_->GetParticleGroup(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Count(), 2 * perGroup);
    // Still one contiguous range, with particles from both places.
    float minX = 1e9f, maxX = -1e9f;
    for (int i = a->First(); i < a->First() + a->Count(); ++i) {
        EXPECT_EQ(world_->Particles()->GroupOf(i), a) << i;
        minX = std::min(minX, X(i));
        maxX = std::max(maxX, X(i));
    }
    EXPECT_LT(minX, 20.0f);
    EXPECT_GT(maxX, 180.0f);
    // Every other group's range still holds only its own particles.
    for (int slot : {1, 3}) {
        CParticleGroup* g = world_->GetParticleGroup(slot);
        for (int i = g->First(); i < g->First() + g->Count(); ++i)
            EXPECT_EQ(world_->Particles()->GroupOf(i), g);
    }
    // Joining with an empty slot or itself does nothing.
    world_->JoinParticleGroups(0, 2);
    world_->JoinParticleGroups(0, 0);
    EXPECT_EQ(world_->GetParticleGroupCount(0), 2 * perGroup);
    EXPECT_EQ(world_->GetParticleGroupMass(9), 0.0f);
}

TEST_F(PhysicsParticles, GroupDefinitionConvertsAndRefusesShortPolygons) {
    world_->ParticleGroupBox(0, 5);
    EXPECT_FLOAT_EQ(world_->GetParticleGroupDef().shape.halfWidth, 1 * kScale);
    EXPECT_FLOAT_EQ(world_->GetParticleGroupDef().shape.halfHeight, 5 * kScale);
    world_->ParticleGroupCircle(-16);
    EXPECT_FLOAT_EQ(world_->GetParticleGroupDef().shape.radius, 16 * kScale);

    // Angle reverses on the way in only; angular velocity keeps its sign.
    world_->SetParticleRadius(0.25f);
    Begin(50, 50, 0, 30, 30);
    const int slot = world_->EndParticleGroup();
    EXPECT_NEAR(world_->GetParticleGroupAngle(slot), -30.0f, 1e-3f);
    EXPECT_NEAR(world_->GetParticleGroupOmega(slot), 30.0f, 0.05f);
    EXPECT_NEAR(world_->GetParticleGroupX(slot), 50.0f, 1e-3f);
    EXPECT_NEAR(world_->GetParticleGroupCentreX(slot), 50.0f, 2.0f);

    // A ninth point is ignored; fewer than three points make no group.
    world_->ParticleGroupPoly();
    for (int i = 0; i < 9; ++i)
        world_->ParticleGroupAddPoint((float)i, (float)(i * i));
    EXPECT_EQ(world_->GetParticleGroupDef().shape.pointCount, 8);
    const int before = world_->GetParticleCount();
    world_->ParticleGroupPoly();
    world_->ParticleGroupAddPoint(0, 0);
    world_->ParticleGroupAddPoint(10, 0);
    EXPECT_EQ(world_->EndParticleGroup(), -1);
    EXPECT_EQ(world_->GetParticleCount(), before);
    world_->ParticleGroupAddPoint(0, 10);
    EXPECT_GE(world_->EndParticleGroup(), 0);
    EXPECT_GT(world_->GetParticleCount(), before);
}

TEST_F(PhysicsParticles, CreationStopsAtTheMaximumCount) {
    world_->SetParticleMaxCount(2);
    EXPECT_EQ(world_->CreateParticle(0, 0, 0, 0, 0, 0, 1, 0), 0);
    EXPECT_EQ(world_->CreateParticle(0, 0, 0, 0, 0, 0, 1, 0), 1);
    EXPECT_EQ(world_->CreateParticle(0, 0, 0, 0, 0, 0, 1, 0), -1);
    EXPECT_EQ(world_->GetParticleCount(), 2);
    // A group stops filling there too.
    world_->SetParticleMaxCount(5);
    Begin(0, 0);
    world_->ParticleGroupBox(100, 100);
    EXPECT_EQ(world_->GetParticleGroupCount(world_->EndParticleGroup()), 3);
}

TEST_F(PhysicsParticles, ExportWritesAtThePositionAndKeepsIt) {
    world_->CreateParticle(1, 10, 20, 30, 40, 0x0000FF, 1.0f, 7);
    world_->CreateParticle(0, 0, 0, 0, 0, 0x00FF00, 0.5f, -2);
    world_->CreateParticle(0, 0, 0, 0, 0, 0, 0.0f, 0);
    EXPECT_EQ(world_->Particles()->Colours()[1] >> 24, 127u);

    Buffer_Standard buffer(4, eBuffer_Format_Grow, 1);
    buffer.SetCursor(4);
    world_->GetParticleData(&buffer, 2 | 8);
    EXPECT_EQ(buffer.GetCursor(), 4);
    EXPECT_EQ(buffer.GetUsedSize(), 4 + 36);
    float pos[2];
    uint32_t colour;
    std::memcpy(pos, buffer.GetData() + 4, 8);
    std::memcpy(&colour, buffer.GetData() + 12, 4);
    EXPECT_NEAR(pos[0], 10.0f, 1e-4f);
    EXPECT_NEAR(pos[1], 20.0f, 1e-4f);
    EXPECT_EQ(colour, 0xFFFF0000u);

    // One particle, every field, in order.
    buffer.SetCursor(0);
    world_->GetParticleDataParticle(0, &buffer, 1 | 4 | 16);
    uint32_t flags;
    float vel[2];
    int32_t category;
    std::memcpy(&flags, buffer.GetData(), 4);
    std::memcpy(vel, buffer.GetData() + 4, 8);
    std::memcpy(&category, buffer.GetData() + 12, 4);
    EXPECT_EQ(flags, 1u);
    EXPECT_NEAR(vel[0], 30.0f, 1e-4f);
    EXPECT_NEAR(vel[1], 40.0f, 1e-4f);
    EXPECT_EQ(category, 7);

    // Invalid indices and slots write nothing.
    Buffer_Standard empty(1, eBuffer_Format_Grow, 1);
    for (int index : {-1, 3, 5})
        world_->GetParticleDataParticle(index, &empty, 2);
    world_->GetParticleDataGroup(0, &empty, 2);
    EXPECT_EQ(empty.GetUsedSize(), 0);
    EXPECT_EQ(empty.GetCursor(), 0);
}

TEST_F(PhysicsParticles, CategoryFlagsAndRegionDeletes) {
    world_->CreateParticle(0, 0, 0, 0, 0, 0, 1, 1);
    world_->CreateParticle(0, 50, 0, 0, 0, 0, 1, 2);
    world_->CreateParticle(0, 100, 100, 0, 0, 0, 1, 2);
    world_->SetParticleCategoryFlags(2, kParticleWall);
    EXPECT_EQ(world_->Particles()->Flags()[0], 0u);
    EXPECT_EQ(world_->Particles()->Flags()[1], (uint32_t)kParticleWall);
    world_->SetParticleCategoryFlags(0, kParticleViscous);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(world_->Particles()->Flags()[i], (uint32_t)kParticleViscous);

    EXPECT_EQ(world_->DeleteParticleCircleRegion(0, 0, 10), 1);
    EXPECT_EQ(world_->DeleteParticleBoxRegion(50, 0, 5, 5), 1);
    const float two[] = {90, 90, 110, 90};
    EXPECT_EQ(world_->DeleteParticlePolyRegion(two, 2), 0);
    const float tri[] = {90, 90, 110, 90, 100, 110};
    EXPECT_EQ(world_->DeleteParticlePolyRegion(tri, 3), 1);
    // Indices hold until the step ends; then the particles are gone.
    EXPECT_EQ(world_->GetParticleCount(), 3);
    EXPECT_EQ(world_->DeleteParticleCircleRegion(0, 0, 10), 0);
    world_->SetParticleGravityScale(0);
    Steps(1);
    EXPECT_EQ(world_->GetParticleCount(), 0);
}

TEST_F(PhysicsParticles, CompactionKeepsOrderAndGroupRanges) {
    world_->SetParticleRadius(0.5f);
    world_->SetParticleGravityScale(0);
    world_->CreateParticle(0, -100, 0, 0, 0, 0, 1, 5);
    Begin(0, 0);
    world_->ParticleGroupBox(10, 10);
    const int slot = world_->EndParticleGroup();
    const int n = world_->GetParticleGroupCount(slot);
    world_->CreateParticle(0, 300, 0, 0, 0, 0, 1, 9);
    world_->DeleteParticle(0);
    world_->DeleteParticle(2);
    world_->DeleteParticle(-1);
    world_->DeleteParticle(1000);
    Steps(1);
    EXPECT_EQ(world_->GetParticleCount(), n);
    CParticleGroup* g = world_->GetParticleGroup(slot);
    EXPECT_EQ(g->First(), 0);
    EXPECT_EQ(g->Count(), n - 1);
    EXPECT_EQ(world_->Particles()->Categories()[n - 1], 9);
    // A group emptied by deletes keeps its slot.
    world_->DeleteParticleCircleRegion(0, 0, 100);
    Steps(1);
    EXPECT_EQ(world_->GetParticleGroup(slot), g);
    EXPECT_EQ(world_->GetParticleGroupCount(slot), 0);
}

TEST_F(PhysicsParticles, ParticlesFallAndRestOnAStaticBox) {
    world_->SetParticleRadius(0.25f); // 2.5 pixels
    Ground(100, 200, 2000, 10);       // top at y = 190
    Begin(100, 50);
    world_->ParticleGroupBox(20, 20);
    const int slot = world_->EndParticleGroup();
    const int n = world_->GetParticleGroupCount(slot);
    ASSERT_GT(n, 50);
    for (int step = 0; step < 600; ++step) {
        Steps(1);
        for (int i = 0; i < n; ++i)
            ASSERT_LT(Y(i), 190.5f) << "particle " << i << " through the ground at step " << step;
    }
    EXPECT_EQ(world_->GetParticleCount(), n);
    float low = 1e9f;
    for (int i = 0; i < n; ++i)
        low = std::min(low, Y(i));
    EXPECT_GT(low, 150.0f); // all came down
    EXPECT_LT(std::fabs(world_->GetParticleGroupVelocityY(slot)), 5.0f);
}

TEST_F(PhysicsParticles, AFastParticleDoesNotPassAThinWall) {
    world_->SetParticleRadius(0.25f);
    Ground(0, 100, 50, 1); // 2 pixels thick, top at y = 99
    world_->CreateParticle(0, 0, 0, 0, 20000, 0, 1, 0);
    for (int step = 0; step < 120; ++step) {
        Steps(1);
        ASSERT_LT(Y(0), 99.5f) << step;
    }
}

TEST_F(PhysicsParticles, ALiquidBlockSpreads) {
    world_->SetParticleRadius(0.25f);
    Ground(100, 200, 300, 10);
    Begin(100, 160);
    world_->ParticleGroupBox(10, 30);
    const int n = world_->GetParticleGroupCount(world_->EndParticleGroup());
    auto width = [&] {
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < n; ++i) {
            lo = std::min(lo, X(i));
            hi = std::max(hi, X(i));
        }
        return hi - lo;
    };
    const float before = width();
    Steps(300);
    EXPECT_GT(width(), before * 2.0f);
}

} // namespace
