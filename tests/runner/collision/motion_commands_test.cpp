// Motion commands: snapping, moving towards a point, contact and outside
// step counts (also for huge and NaN distances), simple and advanced bounces,
// wrapping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/runner/collision/motion_commands.h"
#include "tests/runner/collision/command_fixture.h"

namespace {

using cmdfixture::kMover;
using cmdfixture::kOther;
using cmdfixture::kWall;

class MotionCommandsTest : public cmdfixture::CommandTest {};

TEST_F(MotionCommandsTest, SnapRoundsHalvesToEvenMultiples) {
    struct Case {
        float x, y, h, v, wantX, wantY;
    } cases[] = {
        {15, 25, 10, 10, 20, 20}, {14.9f, 35, 10, 10, 10, 40}, {-15, 7, 10, 0, -20, 7},
        {33, 33, -4, 16, 33, 32}, {3, 3, 0, 0, 3, 3},
    };
    CInstance* a = Add(kMover, 0, 0);
    for (const Case& c : cases) {
        a->SetPosition(c.x, c.y);
        Command_Snap(a, c.h, c.v);
        EXPECT_EQ(a->i_x, c.wantX) << c.x << " to " << c.h;
        EXPECT_EQ(a->i_y, c.wantY) << c.y << " to " << c.v;
    }
}

TEST_F(MotionCommandsTest, MoveTowardsSetsSpeedAlongTheLine) {
    CInstance* a = Add(kMover, 0, 0);
    Command_MoveTowards(a, 3, 4, 10);
    EXPECT_NEAR(a->i_hspeed, 6.0f, 1e-4);
    EXPECT_NEAR(a->i_vspeed, 8.0f, 1e-4);
    EXPECT_EQ(a->i_speed, 10.0f);
}

// A 16-pixel mover left of a wall at x = 50: the last free x is 34.
TEST_F(MotionCommandsTest, ContactStepsUntilTheNextStepWouldCollide) {
    Add(kWall, 50, 100);
    CInstance* a = Add(kMover, 0, 100);
    struct Case {
        float maxDistance;
        float wantX;
    } cases[] = {
        {0, 34},
        {-3, 34}, // 0 or less: up to 1000 units
        {10, 10},
        {2.5f, 2}, // halves to even
        {1e30f, 34},
        {std::numeric_limits<float>::infinity(), 34},
        {std::numeric_limits<float>::quiet_NaN(), 34}, // NaN is not above 0
    };
    for (const Case& c : cases) {
        a->SetPosition(0, 100);
        Command_MoveContact(a, 0, c.maxDistance, false);
        EXPECT_EQ(a->i_x, c.wantX) << "max " << c.maxDistance;
        EXPECT_EQ(a->i_y, 100.0f);
    }
    a->SetPosition(45, 100);
    Command_MoveContact(a, 180, 0, false);
    EXPECT_EQ(a->i_x, 45.0f) << "a colliding start moves nothing";

    // Against solids only, a non-solid instance does not stop the move.
    a->SetPosition(0, 200);
    Add(kOther, 20, 200);
    Command_MoveContact(a, 0, 10, false);
    EXPECT_EQ(a->i_x, 10.0f);
    a->SetPosition(0, 200);
    Command_MoveContact(a, 0, 10, true);
    EXPECT_EQ(a->i_x, 4.0f);
}

TEST_F(MotionCommandsTest, OutsideStepsWhileColliding) {
    Add(kWall, 50, 100);
    CInstance* a = Add(kMover, 45, 100);
    struct Case {
        float maxDistance;
        float wantX;
    } cases[] = {{0, 34}, {5, 40}, {1e30f, 34}, {std::numeric_limits<float>::quiet_NaN(), 34}};
    for (const Case& c : cases) {
        a->SetPosition(45, 100);
        Command_MoveOutside(a, 180, c.maxDistance, false);
        EXPECT_EQ(a->i_x, c.wantX) << "max " << c.maxDistance;
    }
    a->SetPosition(0, 100);
    Command_MoveOutside(a, 180, 0, false);
    EXPECT_EQ(a->i_x, 0.0f) << "a free start moves nothing";
}

TEST_F(MotionCommandsTest, SimpleBounce) {
    // A flat wall across the motion: only hspeed turns.
    Add(kWall, 50, 100);
    CInstance* a = Add(kMover, 33, 100);
    a->SetHspeed(2);
    a->SetVspeed(1);
    Command_Bounce(a, false, false);
    EXPECT_EQ(a->i_hspeed, -2.0f);
    EXPECT_EQ(a->i_vspeed, 1.0f);

    // A convex corner: both axes free alone, the diagonal blocked.
    Add(kWall, 50, 250);
    CInstance* b = Add(kMover, 32, 232);
    b->SetHspeed(4);
    b->SetVspeed(4);
    Command_Bounce(b, false, false);
    EXPECT_EQ(b->i_hspeed, -4.0f);
    EXPECT_EQ(b->i_vspeed, -4.0f);

    // Open space: nothing.
    CInstance* c = Add(kMover, 400, 400);
    c->SetHspeed(3);
    c->SetVspeed(-2);
    Command_Bounce(c, false, true);
    EXPECT_EQ(c->i_hspeed, 3.0f);
    EXPECT_EQ(c->i_vspeed, -2.0f);
}

TEST_F(MotionCommandsTest, AdvancedBounce) {
    CInstance* open = Add(kMover, 400, 400);
    open->SetSpeed(3);
    open->SetDirection(23);
    Command_Bounce(open, true, false);
    EXPECT_EQ(open->i_direction, 23.0f) << "open space leaves the motion alone";
    EXPECT_EQ(open->i_speed, 3.0f);

    // Overlapping a wall: back to the previous position, then turned round.
    Add(kWall, 50, 100);
    CInstance* a = Add(kMover, 45, 100);
    a->i_xprevious = 30;
    a->i_yprevious = 100;
    a->SetSpeed(4);
    a->SetDirection(0);
    Command_Bounce(a, true, false);
    EXPECT_EQ(a->i_x, 30.0f);
    EXPECT_EQ(a->i_y, 100.0f);
    EXPECT_EQ(a->i_direction, 180.0f);
    EXPECT_EQ(a->i_speed, 4.0f);
}

TEST_F(MotionCommandsTest, WrapUsesTheScaledSpriteAsMargin) {
    CInstance* a = Add(kMover, -5, 10);
    a->SetImageScaleX(2);
    a->SetHspeed(-1);
    Command_Wrap(a, true, true);
    EXPECT_EQ(a->i_x, -5.0f + 640.0f + 32.0f);
    EXPECT_EQ(a->i_y, 10.0f);
    a->SetPosition(10, 480);
    a->SetHspeed(0);
    a->SetVspeed(1);
    Command_Wrap(a, true, false);
    EXPECT_EQ(a->i_y, 480.0f) << "vertical not asked";
    Command_Wrap(a, false, true);
    EXPECT_EQ(a->i_y, 480.0f - 480.0f - 16.0f);
}

TEST_F(MotionCommandsTest, SelfMustBeAnInstance) {
    OvObjectBase* s = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    Command_Snap(s, 10, 10);
    EXPECT_STREQ(Error_LastMessage(), "current self is not an instance");
    Command_Bounce(s, true, true);
    Command_MoveContact(s, 0, 10, true);
    Command_Wrap(s, true, true);
    OvObjectBase::Free(s, false);
}

} // namespace
