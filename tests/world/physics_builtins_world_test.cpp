// The physics family's registration, and the world and fixture-definition
// builtins against a real world: settings, errors and their order, unit
// conversion, binding and the refusals of shapes the library cannot take.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/support/stub_log.h"
#include "tests/world/physics_builtins_fixture.h"

namespace {

using namespace physicsfixture;

const char kNoRoom[] = "No room is available to create a physics world for";
const char kNoWorld[] = "The current room does not have a physics world representation";
const char kNoFixture[] = "The physics fixture does not exist";
const char kNoBindWorld[] = "Cannot bind a fixture if no physics world exists for the current room";
const char kBadPoint[] =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

TEST_F(PhysicsBuiltinsTest, RegistersTheFamilyInOrderWithItsArgumentCounts) {
    const std::pair<const char*, int> rows[] = {{"physics_world_create", 1},
                                                {"physics_world_gravity", 2},
                                                {"physics_world_update_speed", 1},
                                                {"physics_world_update_iterations", 1},
                                                {"physics_world_draw_debug", 1},
                                                {"physics_pause_enable", 1},
                                                {"physics_fixture_create", 0},
                                                {"physics_fixture_set_kinematic", 1},
                                                {"physics_fixture_set_awake", 2},
                                                {"physics_fixture_set_density", 2},
                                                {"physics_fixture_set_restitution", 2},
                                                {"physics_fixture_set_friction", 2},
                                                {"physics_fixture_set_collision_group", 2},
                                                {"physics_fixture_set_sensor", 2},
                                                {"physics_fixture_set_linear_damping", 2},
                                                {"physics_fixture_set_angular_damping", 2},
                                                {"physics_fixture_set_circle_shape", 2},
                                                {"physics_fixture_set_box_shape", 3},
                                                {"physics_fixture_set_edge_shape", 5},
                                                {"physics_fixture_set_polygon_shape", 1},
                                                {"physics_fixture_set_chain_shape", 2},
                                                {"physics_fixture_add_point", 3},
                                                {"physics_fixture_bind", 2},
                                                {"physics_fixture_bind_ext", 4},
                                                {"physics_fixture_delete", 1},
                                                {"physics_apply_force", 4},
                                                {"physics_apply_impulse", 4},
                                                {"physics_apply_angular_impulse", 1},
                                                {"physics_apply_local_force", 4},
                                                {"physics_apply_local_impulse", 4},
                                                {"physics_apply_torque", 1},
                                                {"physics_mass_properties", 4},
                                                {"physics_draw_debug", 0},
                                                {"physics_test_overlap", 4},
                                                {"physics_remove_fixture", 2},
                                                {"physics_get_friction", 1},
                                                {"physics_get_density", 1},
                                                {"physics_get_restitution", 1},
                                                {"physics_set_friction", 2},
                                                {"physics_set_density", 2},
                                                {"physics_set_restitution", 2},
                                                {"physics_joint_distance_create", 7},
                                                {"physics_joint_rope_create", 8},
                                                {"physics_joint_revolute_create", 11},
                                                {"physics_joint_prismatic_create", 13},
                                                {"physics_joint_pulley_create", 12},
                                                {"physics_joint_wheel_create", 12},
                                                {"physics_joint_gear_create", 5},
                                                {"physics_joint_weld_create", 8},
                                                {"physics_joint_friction_create", 7},
                                                {"physics_joint_enable_motor", 2},
                                                {"physics_joint_get_value", 2},
                                                {"physics_joint_set_value", 3},
                                                {"physics_joint_delete", 1}};
    int first = -1;
    ASSERT_TRUE(Code_Function_Find("physics_world_create", &first));
    ASSERT_LE(first + 98, the_numb);
    for (int i = 0; i < 54; ++i) {
        EXPECT_STREQ(the_functions[first + i].f_name, rows[i].first) << i;
        EXPECT_EQ(the_functions[first + i].f_argnumb, rows[i].second) << rows[i].first;
    }
    for (int i = 54; i < 98; ++i)
        EXPECT_EQ(strncmp(the_functions[first + i].f_name, "physics_particle_", 17), 0) << i;
    EXPECT_STREQ(the_functions[first + 54].f_name, "physics_particle_create");
    EXPECT_STREQ(the_functions[first + 97].f_name, "physics_particle_set_gravity_scale");
}

TEST_F(PhysicsBuiltinsTest, WorldCreationNeedsARoomAndAPositiveScale) {
    Run_Room = nullptr;
    EXPECT_EQ(Error("physics_world_create", nullptr, Nums({0.1})), kNoRoom);
    Run_Room = room_;
    for (double bad : {0.0, -0.5})
        EXPECT_NE(Error("physics_world_create", nullptr, Nums({bad})).find("greater than 0"),
                  std::string::npos);
    EXPECT_EQ(room_->m_pPhysicsWorld, nullptr);

    room_->m_speed = 60;
    CPhysicsWorld* world = MakeWorld(0.1);
    ASSERT_NE(world, nullptr);
    EXPECT_FLOAT_EQ(world->GetPixelToMetreScale(), 0.1f);
    EXPECT_EQ(world->GetUpdateSpeed(), 60);
    EXPECT_EQ(world->GetIterations(), 10);
    EXPECT_EQ(world->GetWorld()->GetGravity(), b2Vec2(0.0f, 10.0f));

    // A second creation changes only the scale and the update speed; a bad
    // scale changes nothing.
    Call("physics_world_gravity", nullptr, Nums({1, 2}));
    Call("physics_world_update_iterations", nullptr, Nums({4}));
    Call("physics_pause_enable", nullptr, Nums({1}));
    room_->m_speed = 30;
    EXPECT_EQ(MakeWorld(0.5), world);
    EXPECT_NE(Error("physics_world_create", nullptr, Nums({0})), "<no error>");
    EXPECT_FLOAT_EQ(world->GetPixelToMetreScale(), 0.5f);
    EXPECT_EQ(world->GetUpdateSpeed(), 30);
    EXPECT_EQ(world->GetIterations(), 4);
    EXPECT_TRUE(world->IsPaused());
    EXPECT_EQ(world->GetWorld()->GetGravity(), b2Vec2(1.0f, 2.0f));
    Call("physics_world_update_speed", nullptr, Nums({90}));
    EXPECT_EQ(world->GetUpdateSpeed(), 90);
    Call("physics_pause_enable", nullptr, Nums({0}));
    EXPECT_FALSE(world->IsPaused());
}

TEST_F(PhysicsBuiltinsTest, SettingsBuiltinsReportAMissingRoomThenAMissingWorld) {
    const std::string pause = std::string("physics_pause_enable() ") + kNoWorld;
    const struct {
        const char* name;
        std::vector<double> args;
        std::string noRoom, noWorld;
    } cases[] = {
        {"physics_world_gravity", {0, 1}, kNoRoom, kNoWorld},
        {"physics_world_update_speed", {60}, kNoRoom, kNoWorld},
        {"physics_world_update_iterations", {8}, kNoRoom, kNoWorld},
        {"physics_world_draw_debug", {1}, kNoWorld, kNoWorld},
        {"physics_pause_enable", {1}, pause, pause},
    };
    for (const auto& c : cases) {
        std::vector<OvRValue> args;
        for (double a : c.args)
            args.push_back(NumArg(a));
        Run_Room = nullptr;
        EXPECT_EQ(Error(c.name, nullptr, args), c.noRoom) << c.name;
        Run_Room = room_;
        EXPECT_EQ(Error(c.name, nullptr, args), c.noWorld) << c.name;
    }
}

TEST_F(PhysicsBuiltinsTest, DefinitionsTakeIdsFromOneAndCheckTheIdBeforeTheirValue) {
    EXPECT_EQ(Number("physics_fixture_create", nullptr), 1.0);
    EXPECT_EQ(Number("physics_fixture_create", nullptr), 2.0);
    Call("physics_fixture_delete", nullptr, Nums({2}));
    Call("physics_fixture_delete", nullptr, Nums({2})); // again: nothing
    EXPECT_EQ(Number("physics_fixture_create", nullptr), 3.0);

    // An unknown id: E-fixture, also for the shape builtins without a world.
    for (const char* name :
         {"physics_fixture_set_kinematic", "physics_fixture_set_awake", "physics_fixture_set_density",
          "physics_fixture_set_friction", "physics_fixture_set_collision_group", "physics_fixture_set_sensor",
          "physics_fixture_set_circle_shape", "physics_fixture_set_polygon_shape",
          "physics_fixture_add_point", "physics_fixture_bind"})
        EXPECT_EQ(Error(name, nullptr, Nums({2, 1, 1})), kNoFixture) << name;

    CPhysicsFixture* f = CPhysicsFixtureFactory::FindFixture(1);
    Call("physics_fixture_set_friction", nullptr, Nums({1, -1}));
    EXPECT_EQ(f->Definition().friction, 0.0f);
    Call("physics_fixture_set_collision_group", nullptr, Nums({1, 40000}));
    EXPECT_EQ(f->Definition().filter.groupIndex, -25536);
    Call("physics_fixture_set_sensor", nullptr, Nums({1, 1}));
    Call("physics_fixture_set_restitution", nullptr, Nums({1, 0.5}));
    Call("physics_fixture_set_linear_damping", nullptr, Nums({1, 0.25}));
    Call("physics_fixture_set_angular_damping", nullptr, Nums({1, 0.75}));
    Call("physics_fixture_set_awake", nullptr, Nums({1, 0}));
    Call("physics_fixture_set_kinematic", nullptr, Nums({1}));
    EXPECT_TRUE(f->Definition().isSensor);
    EXPECT_EQ(f->Definition().restitution, 0.5f);
    EXPECT_EQ(f->m_linearDamping, 0.25f);
    EXPECT_EQ(f->m_angularDamping, 0.75f);
    EXPECT_FALSE(f->m_awake);
    EXPECT_TRUE(f->m_kinematic);
}

TEST_F(PhysicsBuiltinsTest, ShapesConvertPixelsWithTheWorldsScale) {
    const int f = (int)Number("physics_fixture_create", nullptr);
    // Polygon and chain shapes need no world; the converting ones do.
    EXPECT_EQ(Error("physics_fixture_set_polygon_shape", nullptr, Nums({(double)f})), "<no error>");
    EXPECT_EQ(Error("physics_fixture_set_chain_shape", nullptr, Nums({(double)f, 1})), "<no error>");
    EXPECT_EQ(Error("physics_fixture_set_circle_shape", nullptr, Nums({(double)f, 10})), kNoWorld);
    EXPECT_EQ(Error("physics_fixture_add_point", nullptr, Nums({(double)f, 1, 1})), kNoWorld);

    MakeWorld(0.1);
    CPhysicsFixture* def = CPhysicsFixtureFactory::FindFixture(f);
    Call("physics_fixture_set_circle_shape", nullptr, Nums({(double)f, 10}));
    ASSERT_EQ(def->ShapeKind(), EPhysicsShape::Circle);
    EXPECT_FLOAT_EQ(def->Definition().shape->m_radius, 1.0f);
    Call("physics_fixture_set_edge_shape", nullptr, Nums({(double)f, 0, 0, 30, 40}));
    ASSERT_EQ(def->ShapeKind(), EPhysicsShape::Edge);
    EXPECT_FLOAT_EQ(def->m_points[1].x, 3.0f);
    EXPECT_FLOAT_EQ(def->m_points[1].y, 4.0f);

    // A polygon: clockwise on screen, at most 8 points; circles take none.
    Call("physics_fixture_set_polygon_shape", nullptr, Nums({(double)f}));
    const double octagon[8][2] = {{0, -20}, {14, -14}, {20, 0},  {14, 14},
                                  {0, 20},  {-14, 14}, {-20, 0}, {-14, -14}};
    for (const auto& p : octagon)
        EXPECT_EQ(Error("physics_fixture_add_point", nullptr, Nums({(double)f, p[0], p[1]})), "<no error>");
    EXPECT_FLOAT_EQ(def->m_points[2].x, 2.0f);
    EXPECT_EQ(Error("physics_fixture_add_point", nullptr, Nums({(double)f, 0, -10})), kBadPoint);
    Call("physics_fixture_set_circle_shape", nullptr, Nums({(double)f, 10}));
    EXPECT_EQ(Error("physics_fixture_add_point", nullptr, Nums({(double)f, 0, 0})), kBadPoint);
}

TEST_F(PhysicsBuiltinsTest, BindingReachesEveryEligibleInstanceOfTheTarget) {
    MakeWorld(0.1);
    const int f = Box(5, 5, 1);
    Run_Room = nullptr;
    EXPECT_EQ(Error("physics_fixture_bind", nullptr, Nums({(double)f, kMover})), kNoBindWorld);
    Run_Room = room_;
    CInstance* a = Add(kMover, 10, 10);
    CInstance* b = Add(kMover, 50, 10);
    CInstance* off = Add(kMover, 90, 10);
    off->Deactivate();
    CInstance* self = Add(kOther, 0, 0);

    EXPECT_EQ(Number("physics_fixture_bind", self, Nums({(double)f, kMover})), 0.0);
    EXPECT_NE(a->m_pPhysicsObject, nullptr);
    EXPECT_NE(b->m_pPhysicsObject, nullptr);
    EXPECT_EQ(off->m_pPhysicsObject, nullptr);
    EXPECT_FLOAT_EQ(LibraryBody(b)->GetPosition().x, 5.0f);
    EXPECT_EQ(LibraryBody(a)->GetType(), b2_dynamicBody);

    // The same definition again on one instance: the next index; other is
    // the caller; an object without instances binds nothing.
    EXPECT_EQ(Number("physics_fixture_bind", a, Nums({(double)f, -1})), 1.0);
    EXPECT_EQ(Number("physics_fixture_bind", self, Nums({(double)f, -2})), 0.0);
    EXPECT_NE(self->m_pPhysicsObject, nullptr);
    EXPECT_EQ(Number("physics_fixture_bind", self, Nums({(double)f, kWall})), -1.0);

    // The offset of bind_ext is added to the shape, not to the body.
    EXPECT_EQ(Number("physics_fixture_bind_ext", b, Nums({(double)f, -1, 20, 0})), 1.0);
    EXPECT_FLOAT_EQ(LibraryBody(b)->GetPosition().x, 5.0f);
    b2AABB box = LibraryBody(b)->GetFixtureList()->GetAABB(0); // the newest fixture comes first
    EXPECT_NEAR((box.lowerBound.x + box.upperBound.x) / 2, 7.0f, 1e-4);

    // A deleted definition leaves its fixtures; its id is gone.
    Call("physics_fixture_delete", nullptr, Nums({(double)f}));
    EXPECT_EQ(Error("physics_fixture_bind", a, Nums({(double)f, -1})), kNoFixture);
    EXPECT_EQ(LibraryBody(a)->GetFixtureList()->GetNext()->GetNext(), nullptr);
}

TEST_F(PhysicsBuiltinsTest, ShapesTheLibraryCannotTakeAreRefusedWithAnError) {
    MakeWorld(0.1);
    CInstance* inst = Add(kMover, 10, 10);
    auto polygon = [&](std::vector<std::pair<double, double>> points, bool chain, bool loop) {
        const int f = (int)Number("physics_fixture_create", nullptr);
        Call("physics_fixture_set_density", nullptr, Nums({(double)f, 1}));
        if (chain)
            Call("physics_fixture_set_chain_shape", nullptr, Nums({(double)f, loop ? 1.0 : 0.0}));
        else
            Call("physics_fixture_set_polygon_shape", nullptr, Nums({(double)f}));
        for (auto [x, y] : points)
            Call("physics_fixture_add_point", nullptr, Nums({(double)f, x, y}));
        return f;
    };
    const struct {
        const char* what;
        int fixture;
    } cases[] = {
        {"polygon of two points", polygon({{0, 0}, {10, 0}}, false, false)},
        {"polygon of three points on a line", polygon({{0, 0}, {10, 0}, {20, 0}}, false, false)},
        {"polygon of points closer than the library welds",
         polygon({{0, 0}, {0.01, 0}, {0.01, 0.01}}, false, false)},
        {"chain of one point", polygon({{0, 0}}, true, false)},
        {"loop of two points", polygon({{0, 0}, {10, 0}}, true, true)},
        {"chain with a repeated point", polygon({{0, 0}, {10, 0}, {10, 0}, {20, 5}}, true, false)},
    };
    for (const auto& c : cases) {
        EXPECT_NE(Error("physics_fixture_bind", inst, Nums({(double)c.fixture, -1})), "<no error>") << c.what;
        EXPECT_TRUE(inst->m_pPhysicsObject == nullptr || LibraryBody(inst)->GetFixtureList() == nullptr)
            << c.what;
    }

    // A box without area would stop the program once it has density: refused
    // when it is set, leaving the definition as it was.
    const int box = Box(5, 5, 1);
    for (auto [w, h] : {std::pair{0.0, 0.0}, {-5.0, 5.0}, {5.0, -5.0}, {0.0001, 0.0001}})
        EXPECT_NE(Error("physics_fixture_set_box_shape", nullptr, Nums({(double)box, w, h})).find("above 0"),
                  std::string::npos)
            << w << " x " << h;
    EXPECT_EQ(Number("physics_fixture_bind", inst, Nums({(double)box, -1})), 0.0);
    EXPECT_GT(LibraryBody(inst)->GetMass(), 0.0f);
}

} // namespace
