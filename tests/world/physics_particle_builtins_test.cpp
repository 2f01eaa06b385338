// The physics particle builtins against a real world: row order, the group
// definition's units, the buffer export and the errors, refusals included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_list.h"
#include "engine/world/particles/particle_system.h"
#include "tests/world/physics_builtins_fixture.h"

namespace {

using namespace physicsfixture;

const char kNoWorld[] = "() The current room does not have a physics world representation";
const char kBadPolygon[] = "() The polygon needs an even number of values and at least 3 points";

class PhysicsParticleBuiltinsTest : public PhysicsBuiltinsTest {
protected:
    void TearDown() override {
        for (int i = 0; i < listnumb; ++i) {
            delete thelists.pArray[i];
            thelists.pArray[i] = nullptr;
        }
        BufferTable_Reset();
        PhysicsBuiltinsTest::TearDown();
    }
    // A script list holding the values.
    static int List(std::initializer_list<double> values) {
        CDS_List* list = new CDS_List();
        for (double v : values) {
            OvRValue r = NumArg(v);
            list->Add(&r);
        }
        return DsTableAdd(thelists, listnumb, list);
    }
    static double Create(double x, double y, double colour, double alpha, double category = 0) {
        return Number("physics_particle_create", nullptr, Nums({0, x, y, 0, 0, colour, alpha, category}));
    }
    static uint32_t U32(const IBuffer* b, int offset) {
        uint32_t v;
        memcpy(&v, b->GetData() + offset, 4);
        return v;
    }
    static float F32(const IBuffer* b, int offset) {
        float v;
        memcpy(&v, b->GetData() + offset, 4);
        return v;
    }
};

TEST_F(PhysicsParticleBuiltinsTest, RegistersTheRowsInOrderWithTheirCounts) {
    const std::pair<const char*, int> rows[] = {
        {"physics_particle_create", 8},
        {"physics_particle_delete", 1},
        {"physics_particle_delete_region_circle", 3},
        {"physics_particle_delete_region_box", 4},
        {"physics_particle_delete_region_poly", 1},
        {"physics_particle_set_flags", 2},
        {"physics_particle_set_category_flags", 2},
        {"physics_particle_draw", 4},
        {"physics_particle_draw_ext", 9},
        {"physics_particle_count", 0},
        {"physics_particle_get_data", 2},
        {"physics_particle_get_data_particle", 3},
        {"physics_particle_group_begin", 12},
        {"physics_particle_group_circle", 2},
        {"physics_particle_group_box", 3},
        {"physics_particle_group_polygon", 1},
        {"physics_particle_group_add_point", 3},
        {"physics_particle_group_end", 0},
        {"physics_particle_group_join", 2},
        {"physics_particle_group_delete", 1},
        {"physics_particle_group_count", 1},
        {"physics_particle_group_get_data", 3},
        {"physics_particle_group_get_mass", 1},
        {"physics_particle_group_get_inertia", 1},
        {"physics_particle_group_get_centre_x", 1},
        {"physics_particle_group_get_centre_y", 1},
        {"physics_particle_group_get_vel_x", 1},
        {"physics_particle_group_get_vel_y", 1},
        {"physics_particle_group_get_ang_vel", 1},
        {"physics_particle_group_get_x", 1},
        {"physics_particle_group_get_y", 1},
        {"physics_particle_group_get_angle", 1},
        {"physics_particle_set_group_flags", 2},
        {"physics_particle_get_group_flags", 1},
        {"physics_particle_get_max_count", 0},
        {"physics_particle_get_radius", 0},
        {"physics_particle_get_density", 0},
        {"physics_particle_get_damping", 0},
        {"physics_particle_get_gravity_scale", 0},
        {"physics_particle_set_max_count", 1},
        {"physics_particle_set_radius", 1},
        {"physics_particle_set_density", 1},
        {"physics_particle_set_damping", 1},
        {"physics_particle_set_gravity_scale", 1},
    };
    int first = -1;
    ASSERT_TRUE(Code_Function_Find("physics_particle_create", &first));
    ASSERT_LE(first + 44, the_numb);
    for (int i = 0; i < 44; ++i) {
        EXPECT_STREQ(the_functions[first + i].f_name, rows[i].first) << i;
        EXPECT_EQ(the_functions[first + i].f_argnumb, rows[i].second) << rows[i].first;
    }
}

TEST_F(PhysicsParticleBuiltinsTest, WithoutAWorldEveryRowNamesItselfAndAnswersMinusOne) {
    struct Case {
        const char* row;
        const char* message;
        int args;
    };
    const Case cases[] = {
        {"physics_particle_create", "physics_particle_create", 8},
        {"physics_particle_draw", "physics_particles_draw", 4},
        {"physics_particle_draw_ext", "physics_particles_draw", 9},
        {"physics_particle_get_data", "physics_particle_data", 2},
        {"physics_particle_group_end", "physics_particle_group_end", 0},
        {"physics_particle_group_get_angle", "physics_particle_group_get_angle", 1},
        {"physics_particle_get_max_count", "physics_particle_max_count", 0},
        {"physics_particle_set_radius", "physics_particle_set_radius", 1},
        {"physics_particle_delete_region_poly", "physics_particle_delete_region_poly", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Error(c.row, nullptr, std::vector<OvRValue>((size_t)c.args, NumArg(0))),
                  std::string(c.message) + kNoWorld)
            << c.row;
    g_fErrorsThrow = false;
    EXPECT_EQ(Number("physics_particle_count", nullptr), -1.0);
    EXPECT_EQ(Number("physics_particle_group_get_mass", nullptr, Nums({0})), -1.0);
    EXPECT_EQ(Call("physics_particle_delete", nullptr, Nums({0})).kind, VALUE_UNDEFINED);
}

TEST_F(PhysicsParticleBuiltinsTest, GroupDefinitionConvertsUnitsAndKeepsEightPoints) {
    CPhysicsWorld* world = MakeWorld(0.1);
    const ParticleGroupDef& def = world->GetParticleGroupDef();
    Call("physics_particle_group_box", nullptr, Nums({0, 10, 0}));
    EXPECT_EQ(def.shape.kind, ParticleShapeKind::Box);
    EXPECT_FLOAT_EQ(def.shape.halfWidth, 0.1f);
    EXPECT_FLOAT_EQ(def.shape.halfHeight, 1.0f);
    Call("physics_particle_group_circle", nullptr, Nums({-16, 0}));
    EXPECT_EQ(def.shape.kind, ParticleShapeKind::Circle);
    EXPECT_FLOAT_EQ(def.shape.radius, 1.6f);
    Call("physics_particle_group_polygon", nullptr, Nums({0}));
    for (int i = 0; i < 9; ++i)
        Call("physics_particle_group_add_point", nullptr, Nums({(double)i, (double)(i * i), 0}));
    EXPECT_EQ(def.shape.pointCount, 8);
    EXPECT_FLOAT_EQ(def.shape.points[7].y, 4.9f);
}

TEST_F(PhysicsParticleBuiltinsTest, GroupAngleReportsTheReversedSignAngularVelocityItsOwn) {
    MakeWorld(0.1);
    Call("physics_particle_group_begin", nullptr, Nums({0, 0, 100, 100, 30, 0, 0, 30, 255, 1, 1, 7}));
    Call("physics_particle_group_box", nullptr, Nums({40, 40, 0}));
    const double group = Number("physics_particle_group_end", nullptr);
    ASSERT_EQ(group, 0.0);
    EXPECT_NEAR(Number("physics_particle_group_get_angle", nullptr, Nums({group})), -30.0, 1e-4);
    EXPECT_NEAR(Number("physics_particle_group_get_ang_vel", nullptr, Nums({group})), 30.0, 1e-3);
    EXPECT_NEAR(Number("physics_particle_group_get_x", nullptr, Nums({group})), 100.0, 1e-3);
    EXPECT_GT(Number("physics_particle_group_count", nullptr, Nums({group})), 4.0);
    // A group that does not exist answers 0.
    EXPECT_EQ(Number("physics_particle_group_get_mass", nullptr, Nums({5})), 0.0);
}

TEST_F(PhysicsParticleBuiltinsTest, DataExportWritesColourWordsAndKeepsThePosition) {
    MakeWorld(0.1);
    ASSERT_EQ(Create(10, 20, 255, 1), 0.0);
    ASSERT_EQ(Create(30, 40, 255, 0.5), 1.0);
    ASSERT_EQ(Create(50, 60, 0x00FF00, 1, 3), 2.0);
    EXPECT_EQ(Number("physics_particle_count", nullptr), 3.0);
    const int index = CreateBuffer(64, eBuffer_Format_Fixed, 1);
    IBuffer* buffer = GetIBuffer(index);
    buffer->SetCursor(4);

    Call("physics_particle_get_data", nullptr, Nums({(double)index, 8}));
    EXPECT_EQ(U32(buffer, 4), 0xFFFF0000u);
    EXPECT_EQ(U32(buffer, 8), 0x7FFF0000u);
    EXPECT_EQ(U32(buffer, 12), 0xFF00FF00u);
    EXPECT_EQ(buffer->GetCursor(), 4);

    memset(buffer->GetData(), 0xAB, 64);
    Call("physics_particle_get_data", nullptr, Nums({(double)index, 2 | 8}));
    EXPECT_NEAR(F32(buffer, 4), 10.0f, 1e-3);
    EXPECT_NEAR(F32(buffer, 8), 20.0f, 1e-3);
    EXPECT_EQ(U32(buffer, 12), 0xFFFF0000u);
    EXPECT_NEAR(F32(buffer, 28), 50.0f, 1e-3);
    EXPECT_EQ(U32(buffer, 36), 0xFF00FF00u);
    EXPECT_EQ(buffer->GetData()[40], 0xAB); // 36 bytes from position 4
    EXPECT_EQ(buffer->GetCursor(), 4);

    // One particle, its category; an index past the count writes nothing.
    memset(buffer->GetData(), 0xAB, 64);
    Call("physics_particle_get_data_particle", nullptr, Nums({2, (double)index, 16}));
    EXPECT_EQ(U32(buffer, 4), 3u);
    memset(buffer->GetData(), 0xAB, 64);
    Call("physics_particle_get_data_particle", nullptr, Nums({5, (double)index, 2}));
    EXPECT_EQ(U32(buffer, 4), 0xABABABABu);
    EXPECT_EQ(buffer->GetCursor(), 4);
}

TEST_F(PhysicsParticleBuiltinsTest, BufferListAndPolygonErrors) {
    MakeWorld(0.1);
    Create(10, 10, 255, 1);
    EXPECT_EQ(Error("physics_particle_get_data", nullptr, Nums({9, 2})), "Illegal Buffer Index");
    // The buffer is looked up before the particle or group.
    EXPECT_EQ(Error("physics_particle_get_data_particle", nullptr, Nums({50, 9, 2})), "Illegal Buffer Index");
    EXPECT_EQ(Error("physics_particle_group_get_data", nullptr, Nums({50, 9, 2})), "Illegal Buffer Index");
    // A sprite that does not exist draws nothing and raises nothing.
    EXPECT_EQ(Error("physics_particle_draw", nullptr, Nums({0, 0, 99, 0})), "<no error>");
    EXPECT_EQ(Error("physics_particle_draw_ext", nullptr, Nums({0, 0, 99, 0, 1, 1, 0, 255, 1})),
              "<no error>");
    EXPECT_EQ(Error("physics_particle_delete_region_poly", nullptr, Nums({7})),
              "Data structure with index does not exist.");
    EXPECT_EQ(Call("physics_particle_delete_region_poly", nullptr, Nums({(double)List({})})).kind,
              VALUE_UNDEFINED);
    for (int list : {List({0, 0, 100, 0, 100}), List({0, 0, 100, 0})})
        EXPECT_EQ(Error("physics_particle_delete_region_poly", nullptr, Nums({(double)list})),
                  std::string("physics_particle_delete_region_poly") + kBadPolygon);

    // A group polygon of two points is refused and no slot is taken.
    Call("physics_particle_group_begin", nullptr, Nums({0, 0, 50, 50, 0, 0, 0, 0, 255, 1, 1, 0}));
    Call("physics_particle_group_polygon", nullptr, Nums({0}));
    Call("physics_particle_group_add_point", nullptr, Nums({0, 0, 0}));
    Call("physics_particle_group_add_point", nullptr, Nums({20, 0, 0}));
    EXPECT_EQ(Error("physics_particle_group_end", nullptr),
              std::string("physics_particle_group_end") + kBadPolygon);
    Call("physics_particle_group_add_point", nullptr, Nums({20, 20, 0}));
    EXPECT_EQ(Number("physics_particle_group_end", nullptr), 0.0);
}

TEST_F(PhysicsParticleBuiltinsTest, PolygonRegionDeletesWhatLiesInside) {
    MakeWorld(0.1);
    Create(10, 10, 255, 1);
    Create(200, 200, 255, 1);
    const int list = List({0, 0, 50, 0, 50, 50, 0, 50});
    Call("physics_particle_delete_region_poly", nullptr, Nums({(double)list}));
    Step();
    EXPECT_EQ(Number("physics_particle_count", nullptr), 1.0);
}

TEST_F(PhysicsParticleBuiltinsTest, WorldSettingsConvertTheRadius) {
    MakeWorld(0.1);
    Call("physics_particle_set_radius", nullptr, Nums({5}));
    EXPECT_NEAR(Number("physics_particle_get_radius", nullptr), 5.0, 1e-5);
    Call("physics_particle_set_max_count", nullptr, Nums({2}));
    EXPECT_EQ(Number("physics_particle_get_max_count", nullptr), 2.0);
    Call("physics_particle_set_damping", nullptr, Nums({0.25}));
    EXPECT_EQ(Number("physics_particle_get_damping", nullptr), 0.25);
}

} // namespace
