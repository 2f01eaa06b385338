// Joint churn: 1,000 distance joints created through the world, each length
// read back by id through the joint table, then all deleted by id; beside
// the same joints made, read and destroyed on a bare b2World.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <vector>

#include "engine/world/physics_joint.h"
#include "engine/world/physics_object.h"
#include "engine/world/physics_world.h"

namespace {

constexpr int kJoints = 1000;
constexpr float kScale = 0.1f;

// A static anchor and kJoints dynamic circles in a row, 2 m apart.
std::vector<b2Body*> MakeBodies(b2World* world) {
    std::vector<b2Body*> bodies;
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    for (int i = 0; i <= kJoints; ++i) {
        b2BodyDef def;
        def.type = i == 0 ? b2_staticBody : b2_dynamicBody;
        def.position.Set(2.0f * (float)i, 0.0f);
        b2Body* body = world->CreateBody(&def);
        body->CreateFixture(&circle, 1.0f);
        bodies.push_back(body);
    }
    return bodies;
}

void BM_PhysicsJointChurn1000(benchmark::State& state) {
    CPhysicsWorld world(kScale, 60);
    std::vector<CPhysicsObject*> objects;
    for (b2Body* body : MakeBodies(world.GetWorld()))
        objects.push_back(new CPhysicsObject(&world, body, 0.0f, 0.0f, -1));
    std::vector<int> ids(kJoints);
    for (auto _ : state) {
        for (int i = 0; i < kJoints; ++i) {
            const float x = 20.0f * (float)i;
            ids[(size_t)i] = world.CreateDistanceJoint(objects[(size_t)i], objects[(size_t)i + 1], x, 0.0f,
                                                       x + 20.0f, 0.0f, false);
        }
        float total = 0.0f;
        for (int id : ids)
            total += CPhysicsJointFactory::FindJoint(id)->GetValue(15);
        benchmark::DoNotOptimize(total);
        for (int id : ids)
            world.DeleteJoint(id);
    }
    for (CPhysicsObject* o : objects)
        delete o;
}
BENCHMARK(BM_PhysicsJointChurn1000);

void BM_PlainB2JointChurn1000(benchmark::State& state) {
    b2World world(b2Vec2(0.0f, 10.0f));
    std::vector<b2Body*> bodies = MakeBodies(&world);
    std::vector<b2Joint*> joints(kJoints);
    for (auto _ : state) {
        for (int i = 0; i < kJoints; ++i) {
            b2DistanceJointDef def;
            def.Initialize(bodies[(size_t)i], bodies[(size_t)i + 1], bodies[(size_t)i]->GetPosition(),
                           bodies[(size_t)i + 1]->GetPosition());
            def.minLength = def.maxLength = def.length;
            joints[(size_t)i] = world.CreateJoint(&def);
        }
        float total = 0.0f;
        for (b2Joint* j : joints)
            total += static_cast<b2DistanceJoint*>(j)->GetLength() / kScale;
        benchmark::DoNotOptimize(total);
        for (b2Joint* j : joints)
            world.DestroyJoint(j);
    }
}
BENCHMARK(BM_PlainB2JointChurn1000);

} // namespace
