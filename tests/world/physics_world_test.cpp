// The physics world: substeps per game step, categories from collision
// pairs, contacts merged per fixture pair and dispatched as collision events,
// contact queries in pixels, and fixtures or bodies removed during events.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/support/console.h"
#include "tests/world/physics_world_fixture.h"

namespace {

using physfixture::PhysicsWorldTest;

std::vector<float> g_steps;
void RecordStep(CPhysicsWorld*, float timeStep) {
    g_steps.push_back(timeStep);
}
void NoStep(CPhysicsWorld*, float) {}

// A substep that only finds contacts (a zero-length library step solves
// nothing) and registers each touching one g_registrations[substep] times,
// standing for the solver's and the time-of-impact solver's reports.
std::vector<int> g_registrations;
size_t g_substep = 0;
void RegisteringStep(CPhysicsWorld* world, float) {
    world->GetWorld()->Step(0.0f, 10, 10);
    const int times = g_substep < g_registrations.size() ? g_registrations[g_substep] : 0;
    ++g_substep;
    for (b2Contact* c = world->GetWorld()->GetContactList(); c != nullptr; c = c->GetNext())
        if (c->IsTouching())
            for (int i = 0; i < times; ++i)
                world->RegisterContactResult(c);
}

std::vector<std::string> g_console;
void Capture(bool, const char* text) {
    g_console.emplace_back(text);
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

bool Touching(b2World* world, const CInstance* a, const CInstance* b) {
    const b2Body* ba = a->m_pPhysicsObject->Body();
    const b2Body* bb = b->m_pPhysicsObject->Body();
    for (b2Contact* c = world->GetContactList(); c != nullptr; c = c->GetNext()) {
        const b2Body* x = c->GetFixtureA()->GetBody();
        const b2Body* y = c->GetFixtureB()->GetBody();
        if (((x == ba && y == bb) || (x == bb && y == ba)) && c->IsTouching()) return true;
    }
    return false;
}

TEST_F(PhysicsWorldTest, SubstepsFollowUpdateSpeedOverFrameRate) {
    Build({{}});
    world_->m_pStep = RecordStep;
    struct Case {
        int updateSpeed, frameRate;
        std::vector<float> steps;
    } cases[] = {
        {60, 60, {1.0f / 60}},
        {60, 30, {1.0f / 60, 1.0f / 60}},
        {90, 60, {1.0f / 90, 0.5f / 90}},
        {45, 30, {1.0f / 45, 0.5f / 45}},
        {0, 60, {}},
        {60, 0, {}},
        {60, -1, {}},
    };
    for (const Case& c : cases) {
        g_steps.clear();
        world_->SetUpdateSpeed(c.updateSpeed);
        world_->Update(c.frameRate, false);
        ASSERT_EQ(g_steps.size(), c.steps.size()) << c.updateSpeed << " at " << c.frameRate;
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_NEAR(g_steps[i], c.steps[i], 1e-7f);
    }
}

TEST_F(PhysicsWorldTest, UpdateSpeedZeroStillTransfersAndFrameRateZeroLeavesEverything) {
    Build({{}});
    world_->m_pStep = RecordStep;
    CInstance* body = Add(0, 100, 50);
    Box(body, 5, 5, 0); // static
    const int path = Path({{0, 0}, {100, 0}});
    CInstance* walker = Add(0, 0, 0);
    walker->Assign_Path(path, 4.0f, 1.0f, 0, true, 0);
    CInstance* pathBody = Add(0, 20, 20);
    Box(pathBody, 5, 5, 0);
    pathBody->Assign_Path(path, 4.0f, 1.0f, 0, true, 0);

    body->i_x = 999.0f;
    g_steps.clear();
    world_->Update(0, true);
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(body->i_x, 999.0f) << "no transfer";
    EXPECT_EQ(walker->i_x, 0.0f) << "no path step";

    world_->SetUpdateSpeed(0);
    world_->Update(60, true);
    EXPECT_TRUE(g_steps.empty());
    EXPECT_FLOAT_EQ(body->i_x, 100.0f) << "positions come back from the bodies";
    EXPECT_FLOAT_EQ(walker->i_x, 4.0f);
    // A static body follows its instance along the path, in metres.
    EXPECT_FLOAT_EQ(pathBody->m_pPhysicsObject->Body()->GetPosition().x, 2.4f);
    EXPECT_FLOAT_EQ(pathBody->i_x, 24.0f);
}

TEST_F(PhysicsWorldTest, OnlyObjectsWithACollisionEventMeet) {
    // 0 and 1 share no event; 2 has one with 3.
    Build({{}, {}, {-1, {3}}, {}});
    world_->SetGravity(0, 0);
    CInstance* a = Add(0, 100, 100);
    CInstance* b = Add(1, 105, 100);
    CInstance* c = Add(2, 300, 100);
    CInstance* d = Add(3, 305, 100);
    for (CInstance* i : {a, b, c, d})
        ASSERT_EQ(Box(i, 10, 10, 1), 0);
    world_->Update(60, false);
    EXPECT_FALSE(Touching(world_->GetWorld(), a, b)) << "dynamic bodies without an event pass through";
    EXPECT_TRUE(Touching(world_->GetWorld(), c, d));
    EXPECT_EQ(CollisionEvents(), std::vector<std::string>{Ev(3, c)}) << "3 has no event of its own with 2";
    EXPECT_EQ(a->m_pPhysicsObject->m_category, -1);
    EXPECT_EQ(PhysicsFixtureMask(a->m_pPhysicsObject->FindFixture(0)), 0u) << "mask 0 meets nothing";
}

TEST_F(PhysicsWorldTest, ChildrenShareTheirParentsCategoryUnlessTheyAddEvents) {
    // 0 meets 1; 2 only inherits 1's place; 3 is a child of 1 that also meets 4.
    Build({{-1, {1}}, {}, {1, {}}, {1, {4}}, {}});
    std::vector<CInstance*> insts;
    for (int o = 0; o < 5; ++o) {
        insts.push_back(Add(o, 100.0f * (float)o, 0));
        ASSERT_EQ(Box(insts.back(), 5, 5, 1), 0);
    }
    auto slot = [&](int o) { return insts[(size_t)o]->m_pPhysicsObject->m_category; };
    EXPECT_EQ(slot(2), slot(1));
    EXPECT_NE(slot(3), slot(1));
    for (int o : {0, 1, 3, 4})
        EXPECT_GE(slot(o), 0) << o;
    // Masks join both ways, and bodies made earlier were refreshed.
    const PhysicsCategorySlot& wall = world_->CategorySlot(slot(0));
    EXPECT_NE(wall.maskBits & world_->CategorySlot(slot(1)).categoryBits, 0u);
    EXPECT_NE(world_->CategorySlot(slot(1)).maskBits & wall.categoryBits, 0u);
    EXPECT_EQ(PhysicsFixtureMask(insts[0]->m_pPhysicsObject->FindFixture(0)), (uint32_t)wall.maskBits);
}

TEST_F(PhysicsWorldTest, The33rdBaseObjectGetsNoCategoryAndNoBody) {
    std::vector<physfixture::ObjectSpec> specs(34);
    for (int o = 1; o < 34; ++o)
        specs[0].collidesWith.push_back(o);
    Build(specs);
    for (int o = 0; o < 32; ++o)
        ASSERT_EQ(Box(Add(o, 0, 0), 5, 5, 1), 0) << o;
    CInstance* last = Add(32, 0, 0);
    const std::string error = ErrorOf([&] { Box(last, 5, 5, 1); });
    EXPECT_EQ(error,
              "Unable to assign a collision category for object o32.\nConsider using parenting to reduce "
              "collision overheads where possible.");
    EXPECT_EQ(last->m_pPhysicsObject, nullptr);
}

// A box resting on static ground, both objects with collision events.
class PhysicsContactTest : public PhysicsWorldTest {
protected:
    void Scene(int updateSpeed, int boxes = 1) {
        Build({{-1, {1}}, {-1, {0}}}, 0.1f, updateSpeed);
        ground_ = Add(1, 200, 200);
        Box(ground_, 200, 10, 0);
        for (int i = 0; i < boxes; ++i) {
            boxes_.push_back(Add(0, 100.0f + 60.0f * (float)i, 180.5f));
            Box(boxes_.back(), 10, 10, 1);
        }
    }
    CInstance* ground_ = nullptr;
    std::vector<CInstance*> boxes_;
};

TEST_F(PhysicsContactTest, ManifoldsOfAllSubstepsMergeIntoOneEventPair) {
    Scene(120); // two substeps per game step: 2 + 1 manifolds
    g_registrations = {2, 1};
    g_substep = 0;
    world_->m_pStep = RegisteringStep;
    struct Seen {
        int manifolds, points, sum;
        float x, y, nx, ny;
        bool pastEnd;
    };
    std::vector<Seen> seen;
    stepfixture::g_onEvent = [&](CInstance* self) {
        const PhysicsContactRecord* r = world_->GetValidCollisionData(self);
        ASSERT_NE(r, nullptr);
        Seen s{r->manifoldCount, world_->GetCurrentContactPointCount(self), 0, 0, 0, 0, 0, false};
        for (int i = 0; i < r->manifoldCount; ++i)
            s.sum += r->manifolds[i].pointCount;
        EXPECT_TRUE(world_->GetCurrentContactPosition(self, s.points - 1, &s.x, &s.y));
        EXPECT_TRUE(world_->GetCurrentContactNormal(self, 0, &s.nx, &s.ny));
        s.pastEnd = world_->GetCurrentContactPosition(self, s.points, &s.x, &s.x);
        seen.push_back(s);
    };
    world_->Update(60, false);
    EXPECT_EQ(Sorted(CollisionEvents()), Sorted({Ev(1, boxes_[0]), Ev(0, ground_)}));
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.manifolds, 3);
        EXPECT_EQ(s.points, s.sum);
        EXPECT_GE(s.points, 3) << "a box face on the ground holds two points per manifold";
        EXPECT_NEAR(s.y, 190.0f, 2.0f) << "contact points come back in pixels";
        EXPECT_NEAR(std::hypot(s.nx, s.ny), 1.0f, 1e-4f) << "normals are unscaled";
        EXPECT_FALSE(s.pastEnd);
    }
    // Outside an event, and for an instance not in the contact, nothing.
    EXPECT_EQ(world_->GetCurrentContactPointCount(boxes_[0]), 0);
    EXPECT_EQ(world_->Contacts().Count(), 0);
}

TEST_F(PhysicsContactTest, ANinthManifoldIsDroppedWithAWarning) {
    Scene(60);
    g_registrations = {10};
    g_substep = 0;
    world_->m_pStep = RegisteringStep;
    int manifolds = 0;
    stepfixture::g_onEvent = [&](CInstance* self) {
        manifolds = world_->GetValidCollisionData(self)->manifoldCount;
    };
    g_console.clear();
    g_pConsoleListener = Capture;
    world_->Update(60, false);
    g_pConsoleListener = nullptr;
    EXPECT_EQ(manifolds, kPhysicsMaxManifolds);
    EXPECT_EQ(std::count(g_console.begin(), g_console.end(), "WARNING: Too many manifolds in collision\n"),
              2);
    EXPECT_EQ(CollisionEvents().size(), 2u);
}

TEST_F(PhysicsContactTest, AFixtureRemovedInAnEarlierEventIsSkipped) {
    Scene(60, 2);
    bool first = true;
    stepfixture::g_onEvent = [&](CInstance* self) {
        if (!first) return;
        first = false;
        // Remove the box of the other queued pair.
        const PhysicsContactRecord* r = world_->GetValidCollisionData(self);
        const b2Body* mine = r->fixtureA->GetBody() == ground_->m_pPhysicsObject->Body()
                                 ? r->fixtureB->GetBody()
                                 : r->fixtureA->GetBody();
        CInstance* other = boxes_[0]->m_pPhysicsObject->Body() == mine ? boxes_[1] : boxes_[0];
        EXPECT_TRUE(other->m_pPhysicsObject->RemoveFixture(0));
        EXPECT_FALSE(other->m_pPhysicsObject->RemoveFixture(0));
    };
    world_->Update(60, false);
    EXPECT_EQ(CollisionEvents().size(), 2u) << "one pair's events; the other pair's record is skipped";
}

TEST_F(PhysicsContactTest, RemovingOrRebuildingInsideAnEventClearsTheCurrentRecord) {
    for (bool rebuild : {false, true}) {
        SCOPED_TRACE(rebuild ? "rebuild" : "remove");
        TearDown();
        SetUp();
        boxes_.clear();
        Scene(60);
        CInstance* box = boxes_[0];
        int cleared = 0;
        stepfixture::g_onEvent = [&](CInstance* self) {
            if (self != box) return;
            if (rebuild) {
                box->DestroyPhysicsBody();
                Box(box, 10, 10, 1);
            } else {
                box->m_pPhysicsObject->RemoveFixture(0);
            }
            if (world_->GetValidCollisionData(box) == nullptr &&
                world_->GetCurrentContactPointCount(box) == 0)
                ++cleared;
        };
        world_->Update(60, false);
        EXPECT_EQ(cleared, 1);
        // The next steps run on what is left.
        world_->Update(60, false);
        world_->Update(60, false);
    }
}

TEST_F(PhysicsContactTest, AnInstanceDestroyedInAnEventGetsNoMoreEventsAndLosesItsBody) {
    Scene(60);
    stepfixture::g_onEvent = [&](CInstance* self) {
        (self == ground_ ? boxes_[0] : ground_)->m_Instflags |= INSTFLAG_DESTROYED;
    };
    world_->Update(60, false);
    EXPECT_EQ(CollisionEvents().size(), 1u);
    const int bodies = world_->GetWorld()->GetBodyCount();
    stepfixture::g_onEvent = nullptr;
    world_->Update(60, false);
    EXPECT_EQ(world_->GetWorld()->GetBodyCount(), bodies - 1);
}

TEST_F(PhysicsWorldTest, AVisualOffsetIsRotatedByTheAngleAndKeepsThePosition) {
    Build({{}});
    world_->m_pStep = NoStep;
    CInstance* inst = Add(0, 100, 100);
    inst->SetImageAngle(90.0f);
    CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
    f->SetCircleShape(0.5f);
    f->SetDensity(1.0f);
    ASSERT_EQ(world_->CreateBody(f, inst, 10.0f, 0.0f, true), 0);
    const b2Body* body = inst->m_pPhysicsObject->Body();
    EXPECT_NEAR(body->GetPosition().x, 10.0f, 1e-5f);
    EXPECT_NEAR(body->GetPosition().y, 11.0f, 1e-5f) << "10 pixels along the rotated offset";
    EXPECT_NEAR(body->GetAngle(), -b2_pi / 2, 1e-6f);
    world_->Update(60, false);
    EXPECT_NEAR(inst->i_x, 100.0f, 1e-3f);
    EXPECT_NEAR(inst->i_y, 100.0f, 1e-3f);
    EXPECT_NEAR(inst->i_imageangle, 90.0f, 1e-3f);
}

TEST_F(PhysicsWorldTest, ARoomScaleOfZeroFromTheDataFileMakesNoWorld) {
    g_console.clear();
    g_pConsoleListener = Capture;
    EXPECT_EQ(PhysicsWorld_New(0.0f, 60, 0.0f, 10.0f), nullptr);
    g_pConsoleListener = nullptr;
    ASSERT_EQ(g_console.size(), 1u);
    EXPECT_EQ(g_console[0], "ERROR: room physics scale 0 is not above 0; the room has no physics world\n");
    CPhysicsWorld* world = PhysicsWorld_New(0.1f, 30, 0.0f, 5.0f);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetUpdateSpeed(), 30);
    EXPECT_EQ(world->GetWorld()->GetGravity().y, 5.0f);
    EXPECT_EQ(world->GetIterations(), 10);
    EXPECT_FALSE(world->SetPixelToMetreScale(0.0f));
    EXPECT_EQ(world->GetPixelToMetreScale(), 0.1f);
    PhysicsWorld_Delete(world);
}

TEST_F(PhysicsWorldTest, TestOverlapPlacesTheFirstShapesAtTheGivenTransform) {
    Build({{}});
    CInstance* a = Add(0, 0, 0);
    CInstance* b = Add(0, 100, 0);
    CInstance* bare = Add(0, 0, 0);
    Box(a, 10, 10, 1);
    Box(b, 10, 10, 1);
    EXPECT_TRUE(world_->TestOverlap(a, b, 9.5f, 0.0f, 0.0f));
    EXPECT_FALSE(world_->TestOverlap(a, b, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(world_->TestOverlap(a, bare, 0.0f, 0.0f, 0.0f)) << "no body: false, no error";
}

} // namespace
