// The phy_ built-in variables over a real body: reads in pixels, degrees and
// per-step speeds, writes through the physics object, and the contact rows
// outside a collision event.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/script/code/variable_access.h"
#include "engine/script/code/variable_names.h"
#include "tests/world/physics_builtins_fixture.h"

namespace {

using namespace physicsfixture;

class PhysicsVariablesTest : public PhysicsBuiltinsTest {
protected:
    void SetUp() override {
        PhysicsBuiltinsTest::SetUp();
        Code_Variable_Init(8, 8, 0);
        INITIALIZE_Variable_BuiltIn();
        room_->m_speed = 30;
        MakeWorld(0.1);
        box_ = Body(kMover, 100, 50);
    }
    static RValue Read(const char* name, CInstance* inst, int index = ARRAY_INDEX_NO_INDEX) {
        RValue r{};
        r.kind = VALUE_UNSET;
        EXPECT_TRUE(Variable_GetValue_Direct(inst, Variable_BuiltIn_Find(name), index, &r, false, false))
            << name;
        return r;
    }
    static double Get(const char* name, CInstance* inst) {
        RValue r = Read(name, inst);
        EXPECT_EQ(r.kind, VALUE_REAL) << name;
        return r.val;
    }
    static void Set(const char* name, CInstance* inst, double value) {
        RValue v{};
        InitReal(v, value);
        EXPECT_TRUE(Variable_SetValue_Direct(inst, Variable_BuiltIn_Find(name), ARRAY_INDEX_NO_INDEX, &v))
            << name;
    }
    CInstance* box_ = nullptr;
};

TEST_F(PhysicsVariablesTest, ReadsConvertTheBodysUnits) {
    b2Body* body = LibraryBody(box_);
    body->SetLinearVelocity(b2Vec2(3.0f, -6.0f));
    body->SetAngularVelocity(3.1415927f);
    EXPECT_FLOAT_EQ(Get("phy_position_x", box_), 100.0f);
    EXPECT_FLOAT_EQ(Get("phy_position_y", box_), 50.0f);
    EXPECT_FLOAT_EQ(Get("phy_linear_velocity_x", box_), 30.0f);
    EXPECT_FLOAT_EQ(Get("phy_speed_x", box_), 1.0f); // pixels per step at room speed 30
    EXPECT_FLOAT_EQ(Get("phy_speed_y", box_), -2.0f);
    EXPECT_FLOAT_EQ(Get("phy_speed", box_), std::sqrt(5.0f));
    EXPECT_FLOAT_EQ(Get("phy_angular_velocity", box_), 180.0f);
    EXPECT_FLOAT_EQ(Get("phy_mass", box_), body->GetMass());
    EXPECT_FLOAT_EQ(Get("phy_inertia", box_), body->GetInertia());
    EXPECT_FLOAT_EQ(Get("phy_com_x", box_), 100.0f);
    EXPECT_EQ(Get("phy_dynamic", box_), 1.0);
    EXPECT_EQ(Get("phy_kinematic", box_), 0.0);
    EXPECT_EQ(Get("phy_sleeping", box_), 0.0);
    EXPECT_EQ(Get("phy_active", box_), 1.0);
    EXPECT_EQ(Get("phy_collision_points", box_), 0.0); // outside a collision event

    // Without a body the rows read undefined; a contact point that does not
    // exist leaves the value unset; a negative index is refused.
    CInstance* plain = Add(kOther, 0, 0);
    EXPECT_EQ(Read("phy_rotation", plain).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Read("phy_position_xprevious", plain).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Read("phy_collision_x", box_, 0).kind, VALUE_UNSET);
    try {
        Read("phy_col_normal_y", box_, -1);
        ADD_FAILURE() << "a negative index is an error";
    } catch (const OvFRLException& e) {
        EXPECT_STREQ(e.Message(), "Invalid index passed to phy_col_normal_y -1");
    }
}

TEST_F(PhysicsVariablesTest, WritesMoveTheBodyInPixelsAndDegrees) {
    b2Body* body = LibraryBody(box_);
    Set("phy_position_x", box_, 300);
    EXPECT_FLOAT_EQ(body->GetPosition().x, 30.0f);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 5.0f);
    Set("phy_rotation", box_, 90);
    EXPECT_NEAR(body->GetAngle(), 3.1415927f / 2, 1e-6);
    EXPECT_NEAR(Get("phy_rotation", box_), 90, 1e-4);
    Set("phy_speed_x", box_, 2);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 2 * 0.1f * 30);
    Set("phy_linear_velocity_y", box_, -40);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, -4.0f);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 6.0f);
    Set("phy_angular_velocity", box_, 180);
    EXPECT_NEAR(body->GetAngularVelocity(), 3.1415927f, 1e-5);
    Set("phy_linear_damping", box_, 0.5);
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.5f);
    Set("phy_bullet", box_, 0.6);
    Set("phy_fixed_rotation", box_, 1);
    EXPECT_TRUE(body->IsBullet());
    EXPECT_TRUE(body->IsFixedRotation());
    Set("phy_active", box_, 0.5);
    EXPECT_FALSE(body->IsEnabled());

    CInstance* plain = Add(kOther, 0, 0);
    RValue v{};
    InitReal(v, 1);
    try {
        Variable_SetValue_Direct(plain, Variable_BuiltIn_Find("phy_rotation"), ARRAY_INDEX_NO_INDEX, &v);
        ADD_FAILURE() << "a body is needed";
    } catch (const OvFRLException& e) {
        EXPECT_NE(std::string(e.Message()).find("as physics have not been enabled for this object"),
                  std::string::npos);
    }
}

} // namespace
