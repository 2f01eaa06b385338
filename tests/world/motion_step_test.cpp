// Linear and potential-field steps and paths of an instance among walls.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/world/motion_step.h"
#include "engine/world/path.h"
#include "engine/world/world_builtins.h"
#include "tests/builtins/call_by_name.h"
#include "tests/runner/collision/command_fixture.h"

namespace {

using cmdfixture::kMover;
using cmdfixture::kWall;
using namespace Motion_Potential;

class MotionStep : public cmdfixture::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        me_ = Add(kMover, 0, 0);
        me_->SetDirection(0);
    }
    CInstance* me_ = nullptr;
};

TEST_F(MotionStep, LinearStepMovesOrStaysAndTellsWhetherTheGoalIsReached) {
    // Goal closer than the step: onto it.
    EXPECT_TRUE(Motion_Linear_Step(me_, 3, 4, 10, -3, true));
    EXPECT_EQ(me_->i_x, 3.0f);
    EXPECT_EQ(me_->i_y, 4.0f);
    // A step along the line, direction towards the goal (straight down: 270).
    me_->SetPosition(0, 0);
    EXPECT_FALSE(Motion_Linear_Step(me_, 0, 100, 10, -3, true));
    EXPECT_EQ(me_->i_y, 10.0f);
    EXPECT_EQ(me_->i_direction, 270.0f);
    // Standing on the goal: true without moving.
    EXPECT_TRUE(Motion_Linear_Step(me_, 0, 10, 10, -3, true));

    // A wall at (100, 0) .. (115, 15).
    Add(kWall, 100, 0);
    me_->SetPosition(70, 0);
    me_->SetDirection(45);
    EXPECT_FALSE(Motion_Linear_Step(me_, 200, 0, 20, kWall, true)) << "next point blocked";
    EXPECT_EQ(me_->i_x, 70.0f);
    EXPECT_EQ(me_->i_direction, 45.0f);
    EXPECT_TRUE(Motion_Linear_Step(me_, 100, 0, 50, kWall, true)) << "blocked goal still answers reached";
    EXPECT_EQ(me_->i_x, 70.0f);
    // Without checkall only solid instances block; the wall is solid.
    EXPECT_FALSE(Motion_Linear_Step(me_, 200, 0, 20, -3, false));
    EXPECT_EQ(me_->i_x, 70.0f);
}

TEST_F(MotionStep, ComputeDirCountsCounterClockwiseWithYDown) {
    const struct {
        float dx, dy, dir;
    } cases[] = {{1, 0, 0}, {0, -1, 90}, {-1, 0, 180}, {0, 1, 270}, {1, -1, 45}, {1, 1, 315}, {0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ComputeDir(10, 10, 10 + c.dx, 10 + c.dy), c.dir) << c.dx << "," << c.dy;
}

TEST_F(MotionStep, PotentialSettingsKeepTheirFloorAndTheStepTurnsAway) {
    Motion_Potential_Settings(0, 0, 0, false);
    EXPECT_EQ(Pot_Maxrot, 1.0f);
    EXPECT_EQ(Pot_Step, 1.0f);
    EXPECT_EQ(Pot_Ahead, 1.0f);
    EXPECT_FALSE(Pot_OnSpot);
    Motion_Potential_Settings(30, 10, 3, true);

    // Free way: a step straight at the goal.
    EXPECT_FALSE(Motion_Potential_Step(me_, 200, 0, 4, kWall, true));
    EXPECT_FLOAT_EQ(me_->i_x, 4.0f);
    // A wall straight ahead within the probe: the nearest free heading
    // within 30 degrees, below first (h - s).
    me_->SetPosition(0, 0);
    Add(kWall, 27, 10);
    EXPECT_FALSE(Motion_Potential_Step(me_, 200, 0, 4, kWall, true));
    EXPECT_NE(me_->i_direction, 0.0f);
    const float turned = std::fabs(me_->i_direction > 180 ? me_->i_direction - 360 : me_->i_direction);
    EXPECT_GT(turned, 0.0f);
    EXPECT_LE(turned, 30.0f);
    EXPECT_NEAR(std::hypot(me_->i_x, me_->i_y), 4.0f, 1e-4f);

    // Boxed in: no heading works, it turns on the spot by 30 degrees.
    me_->SetPosition(50, 50);
    me_->SetDirection(0);
    for (auto [x, y] :
         {std::pair{62, 50}, {38, 50}, {50, 38}, {50, 62}, {62, 62}, {38, 38}, {62, 38}, {38, 62}})
        Add(kWall, (float)x, (float)y);
    EXPECT_FALSE(Motion_Potential_Step(me_, 300, 50, 4, kWall, true));
    EXPECT_EQ(me_->i_x, 50.0f);
    EXPECT_FLOAT_EQ(me_->i_direction, 30.0f);
    Motion_Potential_Settings(30, 10, 3, false);
    EXPECT_FALSE(Motion_Potential_Step(me_, 300, 50, 4, kWall, true));
    EXPECT_FLOAT_EQ(me_->i_direction, 30.0f);
}

TEST_F(MotionStep, PathsAreComputedWithoutMovingTheInstance) {
    const int path = Path_Add();
    Path_Data(path)->AddPoint(5, 5, 100);
    me_->SetPosition(10, 10);
    me_->SetDirection(90);
    // Factor below 1 or no step: 0, path untouched.
    EXPECT_FALSE(Motion_Potential_Path(me_, path, 100, 10, 5, 0.5f, kWall, true));
    EXPECT_FALSE(Motion_Linear_Path(me_, path, 100, 10, 0, kWall, true));
    EXPECT_EQ(Path_Data(path)->GetCount(), 1);

    // Standing on the goal: two equal points.
    EXPECT_TRUE(Motion_Linear_Path(me_, path, 10, 10, 5, kWall, true));
    ASSERT_EQ(Path_Data(path)->GetCount(), 2);
    EXPECT_EQ(Path_Data(path)->GetPoint(1).x, 10.0f);
    EXPECT_FALSE(Path_Data(path)->GetClosed());

    EXPECT_TRUE(Motion_Linear_Path(me_, path, 40, 10, 10, kWall, true));
    EXPECT_EQ(Path_Data(path)->GetCount(), 4); // 10, 20, 30, then the goal
    EXPECT_FLOAT_EQ(Path_Data(path)->GetPathLength(), 30.0f);
    // Around a wall the potential path gets there; the straight one stops.
    Add(kWall, 60, 4);
    EXPECT_FALSE(Motion_Linear_Path(me_, path, 120, 10, 4, kWall, true));
    EXPECT_TRUE(Motion_Potential_Path(me_, path, 120, 10, 4, 4, kWall, true));
    const CPath* p = Path_Data(path);
    EXPECT_EQ(p->GetPoint(p->GetCount() - 1).x, 120.0f);
    EXPECT_GT(p->GetPathLength(), 110.0f);
    // A wall across the way and no room for a detour: the walk fails.
    for (auto [x, y] : {std::pair{200, 0}, {200, 20}, {200, -20}})
        Add(kWall, (float)x, (float)y);
    EXPECT_FALSE(Motion_Potential_Path(me_, path, 260, 10, 4, 1.0f, kWall, true));
    EXPECT_EQ(me_->i_x, 10.0f);
    EXPECT_EQ(me_->i_y, 10.0f);
    EXPECT_EQ(me_->i_direction, 90.0f);
}

TEST_F(MotionStep, PathBuiltinsRefuseAMissingPath) {
    int id = -1;
    if (!Code_Function_Find("mp_linear_path", &id)) RegisterMotionStepBuiltins();
    g_fErrorsThrow = true;
    for (const char* name :
         {"mp_linear_path", "mp_linear_path_object", "mp_potential_path", "mp_potential_path_object"})
        EXPECT_EQ(CallBuiltinError(name, {NumArg(42), NumArg(0), NumArg(0), NumArg(4), NumArg(2), NumArg(1)}),
                  "Trying to assign to a non-existing path.")
            << name;
    g_fErrorsThrow = false;
}

} // namespace
