// Physics joints: ids, value codes and their units, gears, refusals of what
// the library would assert on, and joints leaving with their bodies.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/script/code/ov_error.h"
#include "engine/world/physics_joint.h"
#include "engine/world/physics_object.h"
#include "engine/world/physics_world.h"

namespace {

constexpr float kScale = 0.1f; // metres per pixel
constexpr float kPi = 3.14159265358979323846f;

class PhysicsJoints : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_fErrorsThrow = true;
        world_ = new CPhysicsWorld(kScale, 60);
    }
    void TearDown() override {
        for (CPhysicsObject* o : objects_)
            delete o;
        delete world_;
        g_fErrorsThrow = false;
        Engine_ResetForTests();
    }

    // A body with a circle of radius 0.5 m at a room position (pixels).
    CPhysicsObject* Body(float x, float y, b2BodyType type = b2_dynamicBody, CPhysicsWorld* world = nullptr) {
        if (world == nullptr) world = world_;
        b2BodyDef def;
        def.type = type;
        def.position.Set(x * kScale, y * kScale);
        b2Body* body = world->GetWorld()->CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        body->CreateFixture(&circle, 1.0f);
        objects_.push_back(new CPhysicsObject(world, body, 0.0f, 0.0f, -1));
        return objects_.back();
    }
    void Free(CPhysicsObject* o) {
        std::erase(objects_, o);
        delete o;
    }
    static CPhysicsJoint* Joint(int id) { return CPhysicsJointFactory::FindJoint(id); }
    int Distance(CPhysicsObject* a, CPhysicsObject* b) {
        const b2Vec2 pa = a->m_pBody->GetPosition(), pb = b->m_pBody->GetPosition();
        return world_->CreateDistanceJoint(a, b, pa.x / kScale, pa.y / kScale, pb.x / kScale, pb.y / kScale,
                                           false);
    }
    int Revolute(CPhysicsObject* a, CPhysicsObject* b, float lower = -kPi / 4, float upper = kPi / 4) {
        return world_->CreateRevoluteJoint(a, b, 0, 0, lower, upper, true, 0, 0, false, false);
    }
    // The script error a call raises, or "" when it raises none.
    template <typename F> static std::string ErrorOf(F call) {
        try {
            call();
        } catch (const OvFRLException& e) {
            return e.Message();
        }
        return "";
    }
    void Step(int steps) {
        for (int i = 0; i < steps; ++i)
            world_->GetWorld()->Step(1.0f / 60.0f, 10, 10);
    }

    CPhysicsWorld* world_ = nullptr;
    std::vector<CPhysicsObject*> objects_;
};

TEST_F(PhysicsJoints, IdsStartAtOneAndAreNeverReused) {
    CPhysicsObject* a = Body(0, 0);
    CPhysicsObject* b = Body(100, 0);
    EXPECT_EQ(Distance(a, b), 1);
    EXPECT_TRUE(world_->DeleteJoint(1));
    EXPECT_EQ(Joint(1), nullptr);
    EXPECT_FALSE(world_->DeleteJoint(1)); // unknown ids answer false
    EXPECT_EQ(Distance(a, b), 2);
    b2Joint* second = Joint(2)->m_pJoint;
    EXPECT_EQ(CPhysicsJointFactory::FindJoint(second), Joint(2));
    EXPECT_EQ(world_->GetWorld()->GetJointCount(), 1);
    // A reset (between tests) forgets the records: the world's joint finds
    // none, ids start again, and the world still tears down cleanly.
    CPhysicsJointFactory::Reset();
    EXPECT_EQ(CPhysicsJointFactory::FindJoint(second), nullptr);
    EXPECT_EQ(Distance(a, b), 1);
    EXPECT_EQ(CPhysicsJointFactory::FindJoint(second), nullptr);
}

TEST_F(PhysicsJoints, DistanceLengthReadsInPixelsAndIsWrittenInMetres) {
    CPhysicsObject* ground = Body(0, 0, b2_staticBody);
    CPhysicsObject* bob = Body(100, 0);
    const int id = Distance(ground, bob);
    EXPECT_FLOAT_EQ(Joint(id)->GetValue(15), 100.0f);
    EXPECT_EQ(Joint(id)->GetKind(), PHYSICS_JOINT_DISTANCE);
    Joint(id)->SetValue(15, 5.0f); // metres
    EXPECT_FLOAT_EQ(Joint(id)->GetValue(15), 50.0f);
    // The rod holds the new length while the bob swings under gravity.
    Step(60);
    const float apart = (bob->m_pBody->GetPosition() - ground->m_pBody->GetPosition()).Length();
    EXPECT_NEAR(apart, 5.0f, 0.05f);
    // Writing back what was read makes the joint 1 / scale times as long.
    Joint(id)->SetValue(15, Joint(id)->GetValue(15));
    EXPECT_FLOAT_EQ(Joint(id)->GetValue(15), 500.0f);
}

TEST_F(PhysicsJoints, RevoluteLimitsReadAndWriteInDegrees) {
    const int id = Revolute(Body(0, 0, b2_staticBody), Body(10, 0));
    CPhysicsJoint* j = Joint(id);
    EXPECT_NEAR(j->GetValue(19), -45.0f, 1e-4f);
    EXPECT_NEAR(j->GetValue(20), 45.0f, 1e-4f);
    j->SetValue(20, 120.0f);
    j->SetValue(19, 90.0f);
    EXPECT_NEAR(static_cast<b2RevoluteJoint*>(j->m_pJoint)->GetLowerLimit(), kPi / 2, 1e-6f);
    EXPECT_NEAR(j->GetValue(20), 120.0f, 1e-4f);
    // Code 21: above 0.5 enables the limit.
    const struct {
        float value;
        float reads;
    } limit[] = {{0.5f, 0.0f}, {0.51f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (const auto& c : limit) {
        j->SetValue(21, c.value);
        EXPECT_EQ(j->GetValue(21), c.reads) << c.value;
    }
}

TEST_F(PhysicsJoints, CodesAKindLacksReadZeroAndWriteNothing) {
    CPhysicsObject* a = Body(0, 0, b2_staticBody);
    CPhysicsObject* b = Body(100, 0);
    CPhysicsJoint* dist = Joint(Distance(a, b));
    CPhysicsJoint* weld = Joint(world_->CreateWeldJoint(a, b, 0, 0, 90.0f, 0.0f, 0.0f, false));
    CPhysicsJoint* rev = Joint(Revolute(a, b));
    // Code 8: a weld's reference angle (degrees, sign reversed, in radians),
    // a revolute joint's current angle, nothing for a distance joint.
    EXPECT_NEAR(weld->GetValue(8), -kPi / 2, 1e-6f);
    EXPECT_NEAR(rev->GetValue(8), 0.0f, 1e-6f);
    EXPECT_EQ(dist->GetValue(8), 0.0f);
    // Motor speed on a distance joint, codes out of range, read-only codes.
    dist->SetValue(7, 3.0f);
    EXPECT_EQ(dist->GetValue(7), 0.0f);
    for (int code : {25, -1, 1000})
        for (CPhysicsJoint* j : {dist, weld, rev})
            EXPECT_EQ(j->GetValue(code), 0.0f) << code;
    const float anchorX = dist->GetValue(0);
    EXPECT_FLOAT_EQ(anchorX, 0.0f);
    dist->SetValue(0, 40.0f);
    rev->SetValue(15, 3.0f);
    EXPECT_FLOAT_EQ(dist->GetValue(0), anchorX);
    EXPECT_EQ(rev->GetValue(15), 0.0f);
    EXPECT_FLOAT_EQ(dist->GetValue(15), 100.0f);
    // The motor switch acts on motor kinds only.
    weld->EnableMotor(true);
    rev->EnableMotor(true);
    EXPECT_TRUE(static_cast<b2RevoluteJoint*>(rev->m_pJoint)->IsMotorEnabled());
    rev->SetValue(7, 2.5f);
    EXPECT_FLOAT_EQ(rev->GetValue(7), 2.5f);
}

TEST_F(PhysicsJoints, SpringsKeepFrequencyAndDampingRatio) {
    CPhysicsObject* a = Body(0, 0, b2_staticBody);
    CPhysicsObject* b = Body(100, 0);
    CPhysicsJoint* wheel =
        Joint(world_->CreateWheelJoint(a, b, 100, 0, 0, 1, false, 0, 0, 4.0f, 0.7f, false));
    CPhysicsJoint* weld = Joint(world_->CreateWeldJoint(a, b, 0, 0, 0, 2.0f, 0.3f, false));
    CPhysicsJoint* dist = Joint(Distance(a, b));
    EXPECT_FLOAT_EQ(wheel->GetValue(18), 4.0f);
    EXPECT_FLOAT_EQ(wheel->GetValue(17), 0.7f);
    EXPECT_FLOAT_EQ(weld->GetValue(18), 2.0f);
    EXPECT_GT(static_cast<b2WheelJoint*>(wheel->m_pJoint)->GetStiffness(), 0.0f);
    EXPECT_GT(static_cast<b2WeldJoint*>(weld->m_pJoint)->GetStiffness(), 0.0f);
    // A distance joint becomes a spring about its length: it stretches under
    // gravity where the rod would not.
    EXPECT_EQ(dist->GetValue(18), 0.0f);
    world_->DeleteJoint(wheel->m_id);
    world_->DeleteJoint(weld->m_id);
    dist->SetValue(18, 1.0f);
    dist->SetValue(17, 0.1f);
    EXPECT_FLOAT_EQ(dist->GetValue(17), 0.1f);
    EXPECT_FLOAT_EQ(dist->GetValue(15), 100.0f);
    b->m_pBody->SetTransform(b2Vec2(0.0f, 10.0f), 0.0f); // hanging straight down
    Step(30);
    EXPECT_GT(b->m_pBody->GetPosition().y, 10.2f); // a rod stays within 0.005 m
}

TEST_F(PhysicsJoints, RopeIsADistanceJointWithAMaximumLength) {
    CPhysicsObject* a = Body(0, 0, b2_staticBody);
    CPhysicsObject* b = Body(30, 0);
    CPhysicsJoint* rope = Joint(world_->CreateRopeJoint(a, b, 0, 0, 30, 0, 80.0f, false));
    EXPECT_EQ(rope->GetKind(), PHYSICS_JOINT_ROPE);
    EXPECT_FLOAT_EQ(rope->GetValue(22), 80.0f);
    EXPECT_EQ(rope->GetValue(15), 0.0f);
    // Slack up to the maximum: the body falls from 3 m away to 8 m.
    Step(120);
    EXPECT_NEAR(b->m_pBody->GetPosition().Length(), 8.0f, 0.05f);
    rope->SetValue(22, 5.0f); // metres
    EXPECT_FLOAT_EQ(rope->GetValue(22), 50.0f);
}

TEST_F(PhysicsJoints, GearsCoupleRevoluteOrPrismaticJointsOnly) {
    CPhysicsObject* ground = Body(0, 0, b2_staticBody);
    CPhysicsObject* w1 = Body(20, 0);
    CPhysicsObject* w2 = Body(60, 0);
    const int r1 = world_->CreateRevoluteJoint(ground, w1, 20, 0, 0, 0, false, 0, 0, false, false);
    const int p2 = world_->CreatePrismaticJoint(ground, w2, 60, 0, 1, 0, -10, 10, true, 0, 0, false, false);
    const int d = Distance(w1, w2);
    const int before = CPhysicsJointFactory::Count();
    EXPECT_EQ(world_->CreateGearJoint(w1, w2, Joint(r1), Joint(d), 1.0f), -1);
    EXPECT_EQ(CPhysicsJointFactory::Count(), before);
    const int gear = world_->CreateGearJoint(w1, w2, Joint(r1), Joint(p2), 2.0f);
    ASSERT_GT(gear, 0);
    EXPECT_EQ(Joint(gear)->GetKind(), PHYSICS_JOINT_GEAR);
    // A gear goes with either joint it couples: it holds their bodies.
    EXPECT_TRUE(world_->DeleteJoint(r1));
    EXPECT_EQ(Joint(gear), nullptr);
    Step(2);
    EXPECT_EQ(world_->GetWorld()->GetJointCount(), 2);
}

TEST_F(PhysicsJoints, AFreedBodyTakesItsJointIdsAndGearsWithIt) {
    CPhysicsObject* ground = Body(0, 0, b2_staticBody);
    CPhysicsObject* w1 = Body(20, 0);
    CPhysicsObject* w2 = Body(60, 0);
    CPhysicsObject* other = Body(90, 0);
    const int r1 = world_->CreateRevoluteJoint(ground, w1, 20, 0, 0, 0, false, 0, 0, false, false);
    const int r2 = world_->CreateRevoluteJoint(ground, w2, 60, 0, 0, 0, false, 0, 0, false, false);
    const int gear = world_->CreateGearJoint(w1, w2, Joint(r1), Joint(r2), 1.0f);
    const int kept = Distance(w2, other);
    Free(ground); // the gear holds the ground body through both revolute joints
    for (int id : {r1, r2, gear})
        EXPECT_EQ(Joint(id), nullptr) << id;
    ASSERT_NE(Joint(kept), nullptr);
    EXPECT_EQ(CPhysicsJointFactory::Count(), 1);
    Step(2);
    EXPECT_EQ(world_->GetWorld()->GetJointCount(), 1);
}

TEST_F(PhysicsJoints, JointsAreDestroyedInTheirOwnWorld) {
    CPhysicsWorld* second = new CPhysicsWorld(kScale, 60);
    const int id = Distance(Body(0, 0), Body(100, 0));
    Body(0, 0, b2_dynamicBody, second);
    EXPECT_TRUE(second->DeleteJoint(id));
    EXPECT_EQ(world_->GetWorld()->GetJointCount(), 0);
    // The second world's joints go with it; the first keeps its own.
    CPhysicsObject* c = Body(0, 0, b2_dynamicBody, second);
    CPhysicsObject* d = Body(10, 0, b2_dynamicBody, second);
    const int theirs = second->CreateDistanceJoint(c, d, 0, 0, 10, 0, false);
    const int ours = Distance(objects_[0], objects_[1]);
    for (CPhysicsObject* o : {objects_[2], c, d})
        Free(o);
    delete second;
    EXPECT_EQ(Joint(theirs), nullptr);
    EXPECT_NE(Joint(ours), nullptr);
}

TEST_F(PhysicsJoints, WhatTheLibraryWouldAssertOnIsRefusedWithAScriptError) {
    CPhysicsObject* a = Body(0, 0, b2_staticBody);
    CPhysicsObject* b = Body(100, 0);
    CPhysicsWorld* other = new CPhysicsWorld(kScale, 60);
    CPhysicsObject* stranger = Body(0, 0, b2_dynamicBody, other);
    const struct {
        const char* what;
        int (*create)(CPhysicsWorld*, CPhysicsObject*, CPhysicsObject*, CPhysicsObject*);
        const char* error;
    } cases[] = {
        {"a body joined to itself",
         [](CPhysicsWorld* w, CPhysicsObject*, CPhysicsObject* b, CPhysicsObject*) {
             return w->CreateDistanceJoint(b, b, 0, 0, 10, 0, false);
         },
         "physics_joint_distance_create: Cannot join a body to itself"},
        {"a body of another world",
         [](CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject*, CPhysicsObject* s) {
             return w->CreateRevoluteJoint(a, s, 0, 0, 0, 0, false, 0, 0, false, false);
         },
         "physics_joint_revolute_create: The bodies belong to another physics world"},
        {"a pulley ratio of 0",
         [](CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, CPhysicsObject*) {
             return w->CreatePulleyJoint(a, b, 0, -50, 100, -50, 0, 0, 0, 0, 0.0f, false);
         },
         "physics_joint_pulley_create: The ratio must be above 0, not 0"},
        {"a negative pulley ratio",
         [](CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, CPhysicsObject*) {
             return w->CreatePulleyJoint(a, b, 0, -50, 100, -50, 0, 0, 0, 0, -1.0f, false);
         },
         "physics_joint_pulley_create: The ratio must be above 0, not -1"},
        {"prismatic limits the wrong way round",
         [](CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, CPhysicsObject*) {
             return w->CreatePrismaticJoint(a, b, 0, 0, 1, 0, 10, -10, false, 0, 0, false, false);
         },
         "physics_joint_prismatic_create: The lower translation (10) is above the upper one (-10)"},
    };
    for (const auto& c : cases) {
        int id = 0;
        EXPECT_EQ(ErrorOf([&] { id = c.create(world_, a, b, stranger); }), c.error) << c.what;
        EXPECT_EQ(CPhysicsJointFactory::Count(), 0) << c.what;
    }
    // Silenced errors still refuse: the creator answers -1.
    g_fErrorsThrow = false;
    g_fSuppressErrors = true;
    EXPECT_EQ(world_->CreateDistanceJoint(b, b, 0, 0, 10, 0, false), -1);
    g_fSuppressErrors = false;
    g_fErrorsThrow = true;

    // Setters: limits crossing, negative friction maxima; nothing changes.
    CPhysicsJoint* rev = Joint(Revolute(a, b));
    EXPECT_EQ(ErrorOf([&] { rev->SetValue(19, 50.0f); }),
              "physics_joint_set_value: The lower angle limit (50) is above the upper one (45)");
    EXPECT_NEAR(rev->GetValue(19), -45.0f, 1e-4f);
    CPhysicsJoint* friction = Joint(world_->CreateFrictionJoint(a, b, 0, 0, 3.0f, 4.0f, false));
    EXPECT_EQ(ErrorOf([&] { friction->SetValue(24, -1.0f); }),
              "physics_joint_set_value: The friction joint's maximum force must be 0 or more, not -1");
    EXPECT_FLOAT_EQ(friction->GetValue(24), 3.0f);
    friction->SetValue(23, 6.0f);
    EXPECT_FLOAT_EQ(friction->GetValue(23), 6.0f);

    Free(stranger);
    delete other;
}

} // namespace
