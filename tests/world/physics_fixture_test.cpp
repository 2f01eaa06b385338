// Fixture definitions (ids, defaults, shapes and their point limits, the
// checks before the library sees a shape) and the operations of a physics
// object on its body.
#include <string>
#include <vector>

#include "tests/world/physics_world_fixture.h"

namespace {

using physfixture::PhysicsWorldTest;
using PhysicsFixtureTest = PhysicsWorldTest;

TEST_F(PhysicsFixtureTest, IdsCountFromOneAndDefinitionsStartWithTheDefaults) {
    CPhysicsFixture* first = CPhysicsFixtureFactory::CreateFixture();
    CPhysicsFixture* second = CPhysicsFixtureFactory::CreateFixture();
    EXPECT_EQ(first->Id(), 1);
    EXPECT_EQ(second->Id(), 2);
    EXPECT_TRUE(CPhysicsFixtureFactory::DestroyFixture(2));
    EXPECT_FALSE(CPhysicsFixtureFactory::DestroyFixture(2));
    EXPECT_EQ(CPhysicsFixtureFactory::FindFixture(2), nullptr);
    EXPECT_EQ(CPhysicsFixtureFactory::CreateFixture()->Id(), 3) << "ids are not reused";

    const b2FixtureDef& d = first->Definition();
    EXPECT_FLOAT_EQ(d.friction, 0.2f);
    EXPECT_EQ(d.restitution, 0.0f);
    EXPECT_EQ(d.density, 0.0f);
    EXPECT_FALSE(d.isSensor);
    EXPECT_EQ(d.filter.groupIndex, 0);
    EXPECT_EQ(first->m_categoryBits, 1u);
    EXPECT_EQ(first->m_maskBits, 0xFFFFu);
    EXPECT_EQ(d.shape, nullptr);
    EXPECT_TRUE(first->m_awake);
    EXPECT_FALSE(first->m_kinematic);
    EXPECT_EQ(first->m_linearDamping, 0.0f);
    EXPECT_EQ(first->m_angularDamping, 0.0f);

    first->SetFriction(-1.0f);
    EXPECT_EQ(d.friction, 0.0f);
    first->SetCollisionGroup(40000);
    EXPECT_EQ(d.filter.groupIndex, -25536);
}

TEST_F(PhysicsFixtureTest, PolygonPointsMustRunClockwiseOnScreenAndStopAtEight) {
    CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
    EXPECT_EQ(ErrorOf([&] { f->AddShapePoint(0, 0); }),
              "physics_fixture_add_point called without shape having been set");

    f->SetPolygonShape();
    EXPECT_TRUE(f->AddShapePoint(0, 0));
    EXPECT_TRUE(f->AddShapePoint(10, 0));
    EXPECT_TRUE(f->AddShapePoint(10, 10));

    f->SetPolygonShape();
    f->AddShapePoint(0, 0);
    f->AddShapePoint(10, 10);
    const std::string error = ErrorOf([&] { f->AddShapePoint(10, 0); });
    EXPECT_EQ(error, "ERROR: The polygon shape for fixture " + std::to_string(f->Id()) +
                         " is concave or ordered anti-clockwise");
    EXPECT_EQ(f->m_pointCount, 3) << "the offending point stays";

    // Eight points of a convex octagon, listed clockwise on screen; the ninth is refused quietly.
    f->SetPolygonShape();
    const float octagon[8][2] = {{0, -10}, {7, -7}, {10, 0}, {7, 7}, {0, 10}, {-7, 7}, {-10, 0}, {-7, -7}};
    for (const auto& p : octagon)
        EXPECT_TRUE(f->AddShapePoint(p[0], p[1]));
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(f->AddShapePoint(0, 0)); }), "");
    EXPECT_EQ(f->m_pointCount, 8);
}

TEST_F(PhysicsFixtureTest, ChainsGrowByHalvesAndOtherShapesTakeNoPoints) {
    CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
    f->SetChainShape(false);
    std::vector<int> capacities;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(f->AddShapePoint((float)i, 0));
        if (capacities.empty() || capacities.back() != f->m_pointCapacity)
            capacities.push_back(f->m_pointCapacity);
    }
    EXPECT_EQ(capacities, (std::vector<int>{8, 12, 18, 27}));
    f->SetPolygonShape();
    EXPECT_EQ(f->m_pointCount, 0) << "a new shape starts a new list";

    f->SetCircleShape(1);
    EXPECT_FALSE(f->AddShapePoint(1, 1));
    f->SetBoxShape(1, 1);
    EXPECT_FALSE(f->AddShapePoint(1, 1));
    f->SetEdgeShape(0, 0, 1, 0);
    EXPECT_FALSE(f->AddShapePoint(1, 1));
    EXPECT_EQ(f->m_pointCount, 2);
}

TEST_F(PhysicsFixtureTest, ShapesTheLibraryWouldRejectAreRefusedBeforeBinding) {
    Build({{}});
    struct Case {
        const char* name;
        void (*shape)(CPhysicsFixture*);
        const char* error;
    } cases[] = {
        {"two polygon points",
         [](CPhysicsFixture* f) {
             f->SetPolygonShape();
             f->AddShapePoint(0, 0);
             f->AddShapePoint(1, 0);
         },
         "Too few vertices in polygon shape fixture for o0"},
        {"points in a line",
         [](CPhysicsFixture* f) {
             f->SetPolygonShape();
             f->AddShapePoint(0, 0);
             f->AddShapePoint(1, 0);
             f->AddShapePoint(2, 0);
         },
         "Invalid polygon shape fixture for o0: points too close together or in a line"},
        {"one chain point",
         [](CPhysicsFixture* f) {
             f->SetChainShape(false);
             f->AddShapePoint(0, 0);
         },
         "Invalid chain shape fixture for o0: too few points or points too close together"},
        {"loop of two points",
         [](CPhysicsFixture* f) {
             f->SetChainShape(true);
             f->AddShapePoint(0, 0);
             f->AddShapePoint(1, 0);
         },
         "Invalid chain shape fixture for o0: too few points or points too close together"},
        {"no shape", [](CPhysicsFixture*) {}, "No fixture shape data present for o0\n"},
        {"flat box", [](CPhysicsFixture* f) { f->SetBoxShape(1, 0); },
         "Invalid box shape fixture for o0: the half width and height must be above 0"},
        {"negative radius", [](CPhysicsFixture* f) { f->SetCircleShape(-1); },
         "Invalid circle shape fixture for o0: the radius must be 0 or more"},
    };
    for (const Case& c : cases) {
        CInstance* inst = Add(0, 0, 0);
        CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
        c.shape(f);
        EXPECT_EQ(ErrorOf([&] { world_->CreateBody(f, inst, 0, 0, false); }), c.error) << c.name;
        EXPECT_EQ(inst->m_pPhysicsObject, nullptr) << c.name;
    }
    EXPECT_EQ(world_->GetWorld()->GetBodyCount(), 0);
}

TEST_F(PhysicsFixtureTest, OneDefinitionBindsAgainAndAgainWithInstanceLocalIds) {
    Build({{}});
    CInstance* inst = Add(0, 50, 50);
    CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
    f->SetChainShape(false);
    for (float x : {0.0f, 1.0f, 2.0f})
        f->AddShapePoint(x, x * x);
    EXPECT_EQ(world_->CreateBody(f, inst, 0, 0, false), 0);
    EXPECT_EQ(world_->CreateBody(f, inst, 10, 0, false), 1);
    CPhysicsObject* obj = inst->m_pPhysicsObject;
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->Body()->GetType(), b2_staticBody);
    // The offset moved only the second fixture's shape; the definition kept its points.
    const auto* moved = static_cast<const b2ChainShape*>(obj->FindFixture(1)->GetShape());
    EXPECT_FLOAT_EQ(moved->m_vertices[0].x, 1.0f);
    EXPECT_FLOAT_EQ(f->m_points[0].x, 0.0f);
    // One-sided chain ends continue straight on.
    EXPECT_FLOAT_EQ(moved->m_prevVertex.x, 0.0f);
    EXPECT_FLOAT_EQ(moved->m_prevVertex.y, -1.0f);

    EXPECT_TRUE(obj->RemoveFixture(0));
    EXPECT_FALSE(obj->RemoveFixture(0));
    EXPECT_EQ(world_->CreateBody(f, inst, 0, 0, false), 2) << "removed ids are not reused";
    bool found = true;
    EXPECT_EQ(obj->GetFriction(0, &found), 0.0f);
    EXPECT_FALSE(found);
    EXPECT_FLOAT_EQ(obj->GetFriction(2, &found), 0.2f);
    EXPECT_TRUE(found);
}

TEST_F(PhysicsFixtureTest, VelocitiesForcesAndMassActOnTheRightKindsOfBody) {
    Build({{}});
    CInstance* ground = Add(0, 0, 0);
    CInstance* ball = Add(0, 100, 0);
    Box(ground, 10, 10, 0);
    Box(ball, 10, 10, 1);
    CPhysicsObject* g = ground->m_pPhysicsObject;
    CPhysicsObject* b = ball->m_pPhysicsObject;

    g->SetLinearVelocity(0, 0);
    EXPECT_EQ(g->Body()->GetType(), b2_staticBody);
    g->ApplyForce(0, 0, 100, 0);
    g->ApplyImpulse(0, 0, 100, 0);
    g->ApplyTorque(5);
    EXPECT_EQ(g->Body()->GetLinearVelocity().x, 0.0f);
    g->SetLinearVelocity(1, 0);
    EXPECT_EQ(g->Body()->GetType(), b2_kinematicBody);
    EXPECT_EQ(g->Body()->GetLinearVelocity().x, 1.0f);
    g->ApplyLocalImpulse(0, 0, 100, 0);
    EXPECT_EQ(g->Body()->GetLinearVelocity().x, 1.0f) << "kinematic bodies ignore impulses";

    const float mass = b->Body()->GetMass();
    b->ApplyImpulse(b->Body()->GetWorldCenter().x, b->Body()->GetWorldCenter().y, mass * 2.0f, 0);
    EXPECT_NEAR(b->Body()->GetLinearVelocity().x, 2.0f, 1e-5f);
    b->SetAngularVelocity(180.0f);
    EXPECT_NEAR(b->Body()->GetAngularVelocity(), b2_pi, 1e-5f);
    b->SetRotation(90.0f);
    EXPECT_NEAR(b->Body()->GetAngle(), b2_pi / 2, 1e-6f);

    b->SetDensity(0, 2.0f);
    EXPECT_NEAR(b->Body()->GetMass(), 2.0f * mass, 1e-5f);
    // Inertia about the centre must stay positive: refused before the library asserts.
    EXPECT_NE(ErrorOf([&] { EXPECT_FALSE(b->SetMass(1.0f, 1.0f, 0.0f, 0.5f)); }), "");
    EXPECT_NEAR(b->Body()->GetMass(), 2.0f * mass, 1e-5f);
    EXPECT_TRUE(b->SetMass(3.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(b->Body()->GetMass(), 3.0f);
    EXPECT_NE(ErrorOf([&] { b->SetDensity(0, -1.0f); }), "");
    EXPECT_FLOAT_EQ(b->Body()->GetMass(), 3.0f);
}

} // namespace
