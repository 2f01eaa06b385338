// The physics joint builtins against a real world: how the two instances are
// found and reported, the nine creators, value codes through the builtins,
// deletion, and the refusal of joints the library cannot take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world/physics_joint.h"
#include "tests/world/physics_builtins_fixture.h"

namespace {

using namespace physicsfixture;

const char kNoWorld[] = "The current room does not have a physics world representation";
const char kNoJoint[] = "A joint does not exist";

class PhysicsJointBuiltinsTest : public PhysicsBuiltinsTest {
protected:
    void SetUp() override {
        PhysicsBuiltinsTest::SetUp();
        MakeWorld(0.1);
        a_ = Body(kMover, 100, 100);
        b_ = Body(kOther, 200, 100);
    }
    double Distance(int first, int second) {
        return Number("physics_joint_distance_create", nullptr,
                      Nums({(double)first, (double)second, 100, 100, 200, 100, 0}));
    }
    double Revolute(double lower, double upper) {
        return Number("physics_joint_revolute_create", nullptr,
                      Nums({(double)a_->i_id, (double)b_->i_id, 150, 100, lower, upper, 1, 0, 0, 0, 0}));
    }
    CInstance* a_ = nullptr;
    CInstance* b_ = nullptr;
};

TEST_F(PhysicsJointBuiltinsTest, InstancesAreFoundBySelfOtherIdOrFirstOfTheirObject) {
    // An object index stands for the first instance of its list.
    EXPECT_EQ(Distance(kMover, kOther), 1.0);
    CPhysicsJoint* joint = CPhysicsJointFactory::FindJoint(1);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->m_pJoint->GetBodyA(), LibraryBody(a_));
    EXPECT_EQ(joint->m_pJoint->GetBodyB(), LibraryBody(b_));
    EXPECT_EQ(
        Number("physics_joint_distance_create", a_, Nums({-1, (double)b_->i_id, 100, 100, 200, 100, 0})),
        2.0);

    EXPECT_EQ(Error("physics_joint_distance_create", a_, Nums({-3, -1, 0, 0, 0, 0, 0})),
              "Unable to find instance: -3");
    EXPECT_EQ(Error("physics_joint_distance_create", a_, Nums({-1, 123456, 0, 0, 0, 0, 0})),
              "Unable to find instance: 123456");
    CInstance* plain = Add(kChild, 0, 0);
    EXPECT_EQ(Error("physics_joint_rope_create", a_, Nums({-1, (double)plain->i_id, 0, 0, 0, 0, 10, 0})),
              "physics_joint_rope_create: An instance does not have an associated physics representation");
    EXPECT_EQ(Error("physics_joint_enable_motor", nullptr, Nums({99, 1})), kNoJoint);
    EXPECT_EQ(Error("physics_joint_get_value", nullptr, Nums({99, 0})), kNoJoint);
    EXPECT_EQ(Error("physics_joint_set_value", nullptr, Nums({99, 0, 0})), kNoJoint);
    EXPECT_EQ(Error("physics_joint_gear_create", a_, Nums({-1, (double)b_->i_id, 1, 99, 1})), kNoJoint);
}

TEST_F(PhysicsJointBuiltinsTest, EveryCreatorMakesItsKind) {
    const double ids[2] = {(double)a_->i_id, (double)b_->i_id};
    const int revolute = (int)Revolute(-45, 45);
    const int prismatic = (int)Number("physics_joint_prismatic_create", nullptr,
                                      Nums({ids[0], ids[1], 150, 100, 1, 0, -10, 10, 1, 5, 1, 1, 0}));
    const struct {
        const char* name;
        std::vector<double> args;
        int kind;
    } cases[] = {
        {"physics_joint_rope_create", {ids[0], ids[1], 100, 100, 200, 100, 150, 0}, PHYSICS_JOINT_ROPE},
        {"physics_joint_pulley_create",
         {ids[0], ids[1], 100, 0, 200, 0, 0, 0, 0, 0, 1, 0},
         PHYSICS_JOINT_PULLEY},
        {"physics_joint_wheel_create",
         {ids[0], ids[1], 150, 100, 0, 1, 1, 10, 2, 4, 0.5, 0},
         PHYSICS_JOINT_WHEEL},
        {"physics_joint_weld_create", {ids[0], ids[1], 150, 100, 30, 2, 0.5, 0}, PHYSICS_JOINT_WELD},
        {"physics_joint_friction_create", {ids[0], ids[1], 150, 100, 3, 4, 0}, PHYSICS_JOINT_FRICTION},
        {"physics_joint_gear_create",
         {ids[0], ids[1], (double)revolute, (double)prismatic, 2},
         PHYSICS_JOINT_GEAR},
    };
    EXPECT_EQ(CPhysicsJointFactory::FindJoint(revolute)->GetKind(), PHYSICS_JOINT_REVOLUTE);
    EXPECT_EQ(CPhysicsJointFactory::FindJoint(prismatic)->GetKind(), PHYSICS_JOINT_PRISMATIC);
    for (const auto& c : cases) {
        std::vector<OvRValue> args;
        for (double v : c.args)
            args.push_back(NumArg(v));
        const int id = (int)Number(c.name, nullptr, args);
        CPhysicsJoint* joint = CPhysicsJointFactory::FindJoint(id);
        ASSERT_NE(joint, nullptr) << c.name;
        EXPECT_EQ(joint->GetKind(), c.kind) << c.name;
    }
    // Weld: the reference angle in the image-angle sense; friction maxima.
    EXPECT_NEAR(Number("physics_joint_get_value", nullptr, Nums({6, 8})), -30 * 3.1415927 / 180, 1e-5);
    EXPECT_EQ(Number("physics_joint_get_value", nullptr, Nums({7, 24})), 3.0);
    EXPECT_EQ(Number("physics_joint_get_value", nullptr, Nums({7, 23})), 4.0);
}

TEST_F(PhysicsJointBuiltinsTest, ValueCodesThroughTheBuiltins) {
    const int revolute = (int)Revolute(-45, 45);
    const b2RevoluteJoint* rj =
        static_cast<b2RevoluteJoint*>(CPhysicsJointFactory::FindJoint(revolute)->m_pJoint);
    EXPECT_NEAR(rj->GetLowerLimit(), -0.785398f, 1e-5);
    EXPECT_NEAR(rj->GetUpperLimit(), 0.785398f, 1e-5);
    EXPECT_NEAR(Number("physics_joint_get_value", nullptr, Nums({(double)revolute, 19})), -45, 1e-4);
    EXPECT_NEAR(Number("physics_joint_get_value", nullptr, Nums({(double)revolute, 20})), 45, 1e-4);
    Call("physics_joint_set_value", nullptr, Nums({(double)revolute, 21, 0.5}));
    EXPECT_EQ(Number("physics_joint_get_value", nullptr, Nums({(double)revolute, 21})), 0.0);
    Call("physics_joint_set_value", nullptr, Nums({(double)revolute, 21, 0.51}));
    EXPECT_EQ(Number("physics_joint_get_value", nullptr, Nums({(double)revolute, 21})), 1.0);
    Call("physics_joint_enable_motor", nullptr, Nums({(double)revolute, 1}));
    EXPECT_TRUE(rj->IsMotorEnabled());
    for (double code : {25.0, -1.0})
        EXPECT_EQ(Number("physics_joint_get_value", nullptr, Nums({(double)revolute, code})), 0.0);

    // Code 15 reads pixels and writes metres: writing back what was read
    // makes a joint of scale 0.1 ten times as long.
    const int distance = (int)Distance(a_->i_id, b_->i_id);
    const double length = Number("physics_joint_get_value", nullptr, Nums({(double)distance, 15}));
    EXPECT_NEAR(length, 100, 1e-3);
    Call("physics_joint_set_value", nullptr, Nums({(double)distance, 15, length}));
    EXPECT_NEAR(Number("physics_joint_get_value", nullptr, Nums({(double)distance, 15})), 1000, 1e-2);
    Call("physics_joint_set_value", nullptr, Nums({(double)distance, 0, 7})); // anchors are read-only
    EXPECT_NEAR(Number("physics_joint_get_value", nullptr, Nums({(double)distance, 0})), 100, 1e-3);
}

TEST_F(PhysicsJointBuiltinsTest, GearOverAnUnsuitableJointAndDeletion) {
    const int revolute = (int)Revolute(-45, 45);
    const int distance = (int)Distance(a_->i_id, b_->i_id);
    const int count = CPhysicsJointFactory::Count();
    EXPECT_EQ(Number("physics_joint_gear_create", nullptr,
                     Nums({(double)a_->i_id, (double)b_->i_id, (double)revolute, (double)distance, 1})),
              -1.0);
    EXPECT_EQ(CPhysicsJointFactory::Count(), count);

    Call("physics_joint_delete", nullptr, Nums({(double)distance}));
    Call("physics_joint_delete", nullptr, Nums({(double)distance})); // unknown now: nothing
    EXPECT_EQ(CPhysicsJointFactory::FindJoint(distance), nullptr);
    EXPECT_EQ(Distance(a_->i_id, b_->i_id), distance + 1.0); // ids are not reused
    Run_Room = nullptr;
    EXPECT_EQ(Error("physics_joint_delete", nullptr, Nums({(double)revolute})), kNoWorld);
    EXPECT_EQ(Error("physics_joint_distance_create", a_, Nums({-1, (double)b_->i_id, 0, 0, 0, 0, 0})),
              kNoWorld);
}

TEST_F(PhysicsJointBuiltinsTest, JointsTheLibraryCannotTakeAreRefusedWithAnError) {
    const double ids[2] = {(double)a_->i_id, (double)b_->i_id};
    const int count = CPhysicsJointFactory::Count();
    const struct {
        const char* what;
        const char* name;
        std::vector<double> args;
    } cases[] = {
        {"a body joined to itself", "physics_joint_distance_create", {ids[0], ids[0], 100, 100, 110, 100, 0}},
        {"revolute limits lower above upper",
         "physics_joint_revolute_create",
         {ids[0], ids[1], 150, 100, 45, -45, 1, 0, 0, 0, 0}},
        {"prismatic limits lower above upper",
         "physics_joint_prismatic_create",
         {ids[0], ids[1], 150, 100, 1, 0, 10, -10, 1, 0, 0, 0, 0}},
        {"pulley ratio 0", "physics_joint_pulley_create", {ids[0], ids[1], 100, 0, 200, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<OvRValue> args;
        for (double v : c.args)
            args.push_back(NumArg(v));
        EXPECT_NE(Error(c.name, nullptr, args), "<no error>") << c.what;
    }
    EXPECT_EQ(CPhysicsJointFactory::Count(), count);
    const int revolute = (int)Revolute(-45, 45);
    EXPECT_NE(Error("physics_joint_set_value", nullptr, Nums({(double)revolute, 19, 90})), "<no error>");
    EXPECT_NEAR(Number("physics_joint_get_value", nullptr, Nums({(double)revolute, 19})), -45, 1e-4);
}

} // namespace
