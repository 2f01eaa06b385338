// Instance motion: the two forms of the motion vector, friction and gravity,
// and following paths with their end actions.
#include <cmath>

#include "tests/script/instance_fixture.h"

using instfixture::InstanceTest;

using InstanceMotionTest = InstanceTest;

TEST_F(InstanceMotionTest, ComponentsAndDirectionStayInStep) {
    CInstance* inst = Make();
    inst->SetHspeed(3.0f);
    inst->SetVspeed(-3.0f);
    EXPECT_EQ(inst->i_direction, 45.0f);
    EXPECT_EQ(inst->i_speed, 4.2426405f) << "not a near-integer, so not snapped";

    inst->SetVspeed(2.0f);
    inst->SetHspeed(0.0f);
    EXPECT_EQ(inst->i_direction, 270.0f);
    EXPECT_EQ(inst->i_speed, 2.0f);

    inst->SetDirection(90.0f);
    EXPECT_EQ(inst->i_hspeed, 0.0f) << "cos 90 is about -4.4e-8 and snaps to 0";
    EXPECT_EQ(inst->i_vspeed, -2.0f);

    struct {
        float in, stored;
    } wraps[] = {{-30.0f, 330.0f}, {720.0f, 0.0f}, {365.5f, 5.5f}};
    for (auto& w : wraps) {
        inst->SetDirection(w.in);
        EXPECT_EQ(inst->i_direction, w.stored) << w.in;
    }

    // Unchanged values mark nothing, except SetDirection, which always recomputes.
    CollisionHooks_Reset();
    inst->SetSpeed(inst->i_speed);
    inst->SetHspeed(inst->i_hspeed);
    inst->SetVspeed(inst->i_vspeed);
    EXPECT_EQ(g_CollisionHookStats.markDirty, 0);
    inst->SetDirection(inst->i_direction);
    EXPECT_EQ(g_CollisionHookStats.markDirty, 1);
}

TEST_F(InstanceMotionTest, FrictionStopsAndGravityAccelerates) {
    struct {
        float speed, friction, after;
    } cases[] = {{0.5f, 1.0f, 0.0f}, {-3.0f, 1.0f, -2.0f}, {2.0f, -0.5f, 2.5f}, {3.0f, 1.0f, 2.0f}};
    for (auto& c : cases) {
        CInstance* inst = Make();
        inst->SetSpeed(c.speed);
        inst->i_friction = c.friction;
        inst->Adapt_Speed();
        EXPECT_EQ(inst->i_speed, c.after) << c.speed << " with friction " << c.friction;
    }

    CInstance* faller = Make();
    faller->i_gravity = 0.5f;
    faller->Adapt_Speed();
    EXPECT_EQ(faller->i_vspeed, 0.5f);
    EXPECT_EQ(faller->i_direction, 270.0f);
    EXPECT_EQ(faller->i_speed, 0.5f);
    faller->Adapt_Speed();
    EXPECT_EQ(faller->i_vspeed, 1.0f);
}

TEST_F(InstanceMotionTest, AssignPathPlacesInstance) {
    int line = Path({{10, 20}, {110, 20}});
    CInstance* inst = Make(500, 500);

    // Absolute with a negative speed: starts at the end, on the path's last point.
    inst->Assign_Path(line, -2.0f, 1.0f, 0.0f, false, 0);
    EXPECT_EQ(inst->pPath->i_pathindex, line);
    EXPECT_EQ(inst->pPath->i_pathposition, 1.0f);
    EXPECT_EQ(inst->i_x, 110.0f);
    EXPECT_EQ(inst->i_y, 20.0f);
    EXPECT_EQ(inst->pPath->i_pathxstart, 10.0f);

    // Relative: the path's first point goes where the instance is.
    inst->SetPosition(300, 40);
    inst->Assign_Path(line, 2.0f, 1.0f, 0.0f, true, 0);
    EXPECT_EQ(inst->pPath->i_pathposition, 0.0f);
    EXPECT_EQ(inst->pPath->i_pathxstart, 300.0f);
    EXPECT_EQ(inst->pPath->i_pathystart, 40.0f);

    // Bad requests leave no path.
    int point = Path({{5, 5}});
    inst->Assign_Path(point, 2.0f, 1.0f, 0.0f, true, 0);
    EXPECT_EQ(inst->pPath->i_pathindex, -1) << "zero length";
    inst->Assign_Path(line, 2.0f, -1.0f, 0.0f, true, 0);
    EXPECT_EQ(inst->pPath->i_pathindex, -1) << "negative scale";
    inst->Assign_Path(99, 2.0f, 1.0f, 0.0f, true, 0);
    EXPECT_EQ(inst->pPath->i_pathindex, -1) << "no such path";
    EXPECT_FALSE(inst->Adapt_Path());
}

TEST_F(InstanceMotionTest, PathEndActions) {
    // A 100-pixel path along x; from 0.9 a speed of 20 overshoots the end by 0.1.
    struct Case {
        int action;
        float speed, from;
        float position, pathSpeed, xstart, x;
        bool keepsPath;
    } cases[] = {
        {0, 20, 0.9f, 1.0f, 20, 0, 100, false},   // stop at the end
        {0, -20, 0.1f, 0.0f, -20, 0, 0, false},   // stop at the start
        {1, 20, 0.9f, 0.0f, 20, 0, 0, true},      // restart: back to 0, not 0.1
        {1, -20, 0.1f, 1.0f, -20, 0, 100, true},  // restart backwards
        {2, 20, 0.9f, 0.0f, 20, 100, 100, true},  // continue: the path moves on
        {2, -20, 0.1f, 1.0f, -20, -100, 0, true}, // continue backwards
        {3, 20, 0.9f, 1.0f, -20, 0, 100, true},   // reverse at the end
        {3, -20, 0.1f, 0.0f, 20, 0, 0, true},     // reverse at the start
        {7, 20, 0.9f, 1.0f, 20, 0, 100, false},   // unknown action stops
    };
    int line = Path({{0, 0}, {100, 0}});
    for (const Case& c : cases) {
        CInstance* inst = Make();
        inst->Assign_Path(line, c.speed, 1.0f, 0.0f, false, c.action);
        inst->SetPathPosition(c.from);
        EXPECT_TRUE(inst->Adapt_Path()) << "action " << c.action << " speed " << c.speed;
        EXPECT_EQ(inst->pPath->i_pathposition, c.position) << "action " << c.action << " speed " << c.speed;
        EXPECT_EQ(inst->pPath->i_pathspeed, c.pathSpeed) << "action " << c.action;
        EXPECT_EQ(inst->pPath->i_pathxstart, c.xstart) << "action " << c.action;
        EXPECT_EQ(inst->i_x, c.x) << "action " << c.action << " speed " << c.speed;
        EXPECT_EQ(inst->pPath->i_pathindex >= 0, c.keepsPath) << "action " << c.action;
    }
}

TEST_F(InstanceMotionTest, PathStepMovesAndSteersInstance) {
    int down = Path({{0, 0}, {0, 100}});
    CInstance* inst = Make(50, 50);
    inst->SetSpeed(3.0f);
    inst->Assign_Path(down, 10.0f, 1.0f, 0.0f, true, 0);
    EXPECT_FALSE(inst->Adapt_Path());
    EXPECT_EQ(inst->pPath->i_pathposition, 0.1f);
    EXPECT_EQ(inst->i_x, 50.0f);
    EXPECT_EQ(inst->i_y, 60.0f);
    EXPECT_EQ(inst->i_speed, 0.0f) << "the runner's own move must add nothing";
    EXPECT_EQ(inst->i_direction, 270.0f) << "direction follows the path";

    // Orientation 90 turns the path counter-clockwise on screen; scale 2 doubles it.
    int right = Path({{0, 0}, {100, 0}});
    CInstance* turned = Make(0, 0);
    turned->Assign_Path(right, 100.0f, 2.0f, 90.0f, true, 0);
    turned->Adapt_Path();
    EXPECT_EQ(turned->pPath->i_pathposition, 0.5f);
    EXPECT_NEAR(turned->i_x, 0.0f, 1e-4);
    EXPECT_EQ(turned->i_y, -100.0f);

    // Standing still at the end is no end event, and the path is kept.
    CInstance* still = Make();
    still->Assign_Path(right, 0.0f, 1.0f, 0.0f, false, 0);
    still->SetPathPosition(1.0f);
    EXPECT_FALSE(still->Adapt_Path());
    EXPECT_EQ(still->pPath->i_pathindex, right);
    EXPECT_EQ(still->pPath->i_pathposition, 1.0f);
}

TEST_F(InstanceMotionTest, ZeroScaleAndBadPositionsGiveNoNaN) {
    int line = Path({{0, 0}, {100, 0}});

    // Standing still on a path scaled to nothing: 0/0 must not become the position.
    CInstance* still = Make(30, 40);
    still->Assign_Path(line, 0.0f, 0.0f, 0.0f, true, 1);
    still->SetPathPosition(0.5f);
    EXPECT_FALSE(still->Adapt_Path());
    EXPECT_EQ(still->pPath->i_pathposition, 0.5f);
    EXPECT_EQ(still->i_x, 30.0f);
    EXPECT_EQ(still->i_y, 40.0f);

    // Moving on it: the scaled path has no length, so the end comes at once.
    CInstance* mover = Make(30, 40);
    mover->Assign_Path(line, 5.0f, 0.0f, 0.0f, true, 0);
    EXPECT_TRUE(mover->Adapt_Path());
    EXPECT_EQ(mover->pPath->i_pathposition, 1.0f);
    EXPECT_EQ(mover->i_x, 30.0f);
    EXPECT_EQ(mover->i_y, 40.0f);
    EXPECT_FALSE(std::isnan(mover->i_direction));

    // A NaN position from a script reads as the start.
    CInstance* odd = Make();
    odd->Assign_Path(line, 1.0f, 1.0f, 0.0f, false, 0);
    odd->SetPathPosition(NAN);
    EXPECT_EQ(odd->pPath->i_pathposition, 0.0f);
    odd->SetPathPositionPrevious(2.0f);
    EXPECT_EQ(odd->pPath->i_pathpositionprevious, 1.0f);
    odd->Adapt_Path();
    EXPECT_FALSE(std::isnan(odd->i_x));
}
