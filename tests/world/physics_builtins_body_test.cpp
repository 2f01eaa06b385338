// The physics body builtins against a real world: forces and impulses on
// dynamic and static bodies, mass data, the overlap test, fixture removal and
// per-fixture material, with their errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/world/physics_builtins_fixture.h"

namespace {

using namespace physicsfixture;

const char kNoWorld[] = "The current room does not have a physics world representation";
const char kNoBody[] = "The instance does not have an associated physics representation";

TEST_F(PhysicsBuiltinsTest, BodyBuiltinsNeedTheCallersBody) {
    MakeWorld();
    CInstance* plain = Add(kMover, 0, 0);
    for (const char* name : {"physics_apply_force", "physics_apply_impulse", "physics_apply_angular_impulse",
                             "physics_apply_local_force", "physics_apply_local_impulse",
                             "physics_apply_torque", "physics_mass_properties", "physics_test_overlap",
                             "physics_get_friction", "physics_get_density", "physics_get_restitution",
                             "physics_set_friction", "physics_set_density", "physics_set_restitution"})
        EXPECT_EQ(Error(name, plain, Nums({0, 0, 0, 0})), kNoBody) << name;
    // Debug drawing without a body does nothing; without a world it reports.
    EXPECT_EQ(Error("physics_draw_debug", plain), "<no error>");
    Run_Room = nullptr;
    EXPECT_EQ(Error("physics_draw_debug", plain), kNoWorld);
    EXPECT_EQ(Error("physics_remove_fixture", plain, Nums({-1, 0})),
              "Cannot bind a fixture if no physics world exists for the current room");
}

TEST_F(PhysicsBuiltinsTest, ForcesMoveDynamicBodiesOnlyAndConvertThePoint) {
    MakeWorld(0.1);
    CInstance* box = Body(kMover, 100, 100, 1.0);
    CInstance* ground = Body(kWall, 300, 100, 0.0);
    const float mass = LibraryBody(box)->GetMass();
    ASSERT_GT(mass, 0.0f);
    Call("physics_world_gravity", nullptr, Nums({0, 0}));

    // An impulse at the centre changes the velocity at once, without a spin;
    // one off the centre (in pixels) spins the body too.
    Call("physics_apply_impulse", box, Nums({100, 100, 2, 0}));
    EXPECT_FLOAT_EQ(LibraryBody(box)->GetLinearVelocity().x, 2.0f / mass);
    EXPECT_FLOAT_EQ(LibraryBody(box)->GetAngularVelocity(), 0.0f);
    Call("physics_apply_impulse", box, Nums({100, 105, 1, 0}));
    EXPECT_LT(LibraryBody(box)->GetAngularVelocity(), 0.0f);
    Call("physics_apply_angular_impulse", box, Nums({5}));
    EXPECT_GT(LibraryBody(box)->GetAngularVelocity(), 0.0f);

    // A force acts over the next step.
    const float vy = LibraryBody(box)->GetLinearVelocity().y;
    Call("physics_apply_force", box, Nums({100, 100, 0, 30}));
    Step();
    EXPECT_GT(LibraryBody(box)->GetLinearVelocity().y, vy);

    // A static body neither moves nor wakes.
    LibraryBody(ground)->SetAwake(false);
    for (const char* name : {"physics_apply_force", "physics_apply_impulse", "physics_apply_local_force",
                             "physics_apply_local_impulse"})
        Call(name, ground, Nums({300, 100, 50, 50}));
    Call("physics_apply_torque", ground, Nums({50}));
    Call("physics_apply_angular_impulse", ground, Nums({50}));
    EXPECT_FALSE(LibraryBody(ground)->IsAwake());
    EXPECT_EQ(LibraryBody(ground)->GetLinearVelocity(), b2Vec2(0, 0));
}

TEST_F(PhysicsBuiltinsTest, LocalImpulsesTurnWithTheBody) {
    MakeWorld(0.1);
    CInstance* box = Body(kMover, 100, 100, 1.0);
    LibraryBody(box)->SetTransform(LibraryBody(box)->GetPosition(), 3.1415927f / 2);
    // Along the body's x axis, which now points along the room's y.
    Call("physics_apply_local_impulse", box, Nums({0, 0, 1, 0}));
    EXPECT_NEAR(LibraryBody(box)->GetLinearVelocity().x, 0.0f, 1e-5);
    EXPECT_GT(LibraryBody(box)->GetLinearVelocity().y, 0.0f);
}

TEST_F(PhysicsBuiltinsTest, MassPropertiesReplaceTheMassDataOrRefuseInvalidData) {
    MakeWorld(0.1);
    CInstance* box = Body(kMover, 100, 100, 1.0);
    Call("physics_mass_properties", box, Nums({4, 10, 0, 20}));
    EXPECT_FLOAT_EQ(LibraryBody(box)->GetMass(), 4.0f);
    EXPECT_FLOAT_EQ(LibraryBody(box)->GetLocalCenter().x, 1.0f);
    // An inertia the centre offset makes non-positive would stop the library.
    EXPECT_NE(Error("physics_mass_properties", box, Nums({4, 100, 0, 1})), "<no error>");
    EXPECT_FLOAT_EQ(LibraryBody(box)->GetMass(), 4.0f);
}

TEST_F(PhysicsBuiltinsTest, OverlapTestPlacesTheCallersShapes) {
    MakeWorld(0.1);
    CInstance* a = Body(kMover, 100, 100);
    CInstance* b = Body(kOther, 200, 100);
    const struct {
        double x, y, angle;
        int target;
        double want;
    } cases[] = {
        {100, 100, 0, -1, 1},      // itself, at its own placement
        {195, 100, 0, kOther, 1},  // moved onto b
        {150, 100, 0, kOther, 0},  // between them
        {188, 100, 45, kOther, 1}, // the turned corner reaches b
        {195, 100, 0, kWall, 0},   // an object without instances
        {195, 100, 0, b->i_id, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Number("physics_test_overlap", a, Nums({c.x, c.y, c.angle, (double)c.target})), c.want)
            << c.x << "," << c.angle << " -> " << c.target;
}

TEST_F(PhysicsBuiltinsTest, FixtureRemovalAndMaterialByIndex) {
    MakeWorld(0.1);
    CInstance* a = Body(kMover, 100, 100);
    Call("physics_fixture_bind", a, Nums({(double)Box(2, 2, 3), -1})); // index 1
    EXPECT_EQ(Number("physics_get_density", a, Nums({1})), 3.0);
    EXPECT_EQ(Number("physics_get_density", a, Nums({7})), 0.0);
    EXPECT_NEAR(Number("physics_get_friction", a, Nums({0})), 0.2, 1e-6);

    EXPECT_EQ(Number("physics_set_friction", a, Nums({0, -1})), 0.0);
    EXPECT_EQ(Number("physics_get_friction", a, Nums({0})), 0.0);
    EXPECT_EQ(Number("physics_set_restitution", a, Nums({0, 0.5})), 0.0);
    EXPECT_EQ(Number("physics_get_restitution", a, Nums({0})), 0.5);
    const float mass = LibraryBody(a)->GetMass();
    EXPECT_EQ(Number("physics_set_density", a, Nums({0, 2})), 0.0);
    EXPECT_GT(LibraryBody(a)->GetMass(), mass);
    EXPECT_EQ(Number("physics_set_density", a, Nums({9, 2})), 0.0);

    EXPECT_EQ(Number("physics_remove_fixture", a, Nums({-1, 5})), 0.0);
    EXPECT_EQ(Number("physics_remove_fixture", a, Nums({kWall, 0})), -1.0);
    EXPECT_EQ(Number("physics_remove_fixture", a, Nums({kMover, 0})), 1.0);
    EXPECT_EQ(Number("physics_get_density", a, Nums({0})), 0.0);
    // Indices are not reused.
    EXPECT_EQ(Number("physics_fixture_bind", a, Nums({(double)Box(2, 2, 1), -1})), 2.0);
}

// The debug views through the builtins, on a headless device: both draw in
// room pixels.
class PhysicsDebugBuiltinsTest : public PhysicsBuiltinsTest {
protected:
    void SetUp() override {
        PhysicsBuiltinsTest::SetUp();
        ASSERT_TRUE(gltest::StartDevice(context_, 64, 48));
        drawcap::Install();
        GR_D3D_Set_View_Area(0, 0, 64, 48, 0);
    }
    void TearDown() override {
        PhysicsBuiltinsTest::TearDown();
        context_.reset();
    }
    // The x range of what was drawn since the last call (lines and outlines
    // come in the 16-byte vertex format, filled triangles in the 24-byte
    // one); {1, 0} when nothing was.
    static std::pair<float, float> DrawnX() {
        float lo = 1e9f, hi = -1e9f;
        for (const drawcap::Batch& b : drawcap::Take())
            for (int i = 0; i < b.count; ++i) {
                const bool small = VertexFormat_Size(b.format) == (int)sizeof(gltest::Vertex16);
                const float x = small ? b.At<gltest::Vertex16>(i).x : b.At<gltest::Vertex24>(i).x;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        return lo <= hi ? std::pair{lo, hi} : std::pair{1.0f, 0.0f};
    }
    std::optional<gltest::GLTestContext> context_;
};

TEST_F(PhysicsDebugBuiltinsTest, BothViewsDrawInRoomPixels) {
    MakeWorld(0.1);
    CInstance* box = Body(kMover, 30, 20, 0.0); // a 10 x 10 box around (30, 20)
    Call("physics_draw_debug", box);
    auto [lo, hi] = DrawnX();
    EXPECT_NEAR(lo, 25.0f, 0.5f);
    EXPECT_NEAR(hi, 35.0f, 0.5f);
    Call("physics_world_draw_debug", nullptr, Nums({16}));
    EXPECT_GT(DrawnX().first, DrawnX().second) << "flag 16 draws nothing";
    Call("physics_world_draw_debug", nullptr, Nums({1}));
    std::tie(lo, hi) = DrawnX();
    EXPECT_NEAR(lo, 25.0f, 0.5f);
    EXPECT_NEAR(hi, 35.0f, 0.5f);
}

} // namespace
