// Movement builtins: the snap test's tolerance, wrapping with a margin, the
// two box distances, random placement (including a range of width 0), motion
// setters and paths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/runner/collision/collision_queries.h"
#include "engine/support/random.h"
#include "engine/world/movement_builtins.h"
#include "tests/world/world_query_fixture.h"

namespace {

using cmdfixture::kMover;
using cmdfixture::kOther;
using cmdfixture::kWall;

class MovementBuiltinsTest : public worldquery::WorldQueryTest {
protected:
    std::vector<OvRValue> Nums(std::initializer_list<double> values) {
        std::vector<OvRValue> args;
        for (double v : values)
            args.push_back(NumArg(v));
        return args;
    }
};

TEST_F(MovementBuiltinsTest, PlaceSnappedAllowsAThousandth) {
    struct Case {
        float x, y;
        double hsnap, vsnap, want;
    } cases[] = {
        {32.0005f, 48, 16, 16, 1}, {32.002f, 48, 16, 16, 0}, {31.9995f, 48, 16, 16, 1}, {32, 49, 16, 16, 0},
        {32, 49, 16, 0, 1},        {3.7f, 9.1f, 0, 0, 1},    {3.7f, 9.1f, -4, -1, 1},   {-32, -48, 16, 16, 1},
    };
    CInstance* m = Add(kMover, 0, 0);
    for (const Case& c : cases) {
        m->SetPosition(c.x, c.y);
        EXPECT_EQ(Number(m, "place_snapped", Nums({c.hsnap, c.vsnap})), c.want) << c.x << "," << c.y;
    }
}

TEST_F(MovementBuiltinsTest, MoveWrapAddsTheMarginOnBothSides) {
    struct Case {
        float x, y;
        bool hor, vert;
        double margin;
        float wantX, wantY;
    } cases[] = {
        {-1, 10, true, false, 0, 639, 10},
        {-20, 10, true, false, 16, 652, 10}, // 652 is not above 656: stays
        {-10, 10, true, false, 16, -10, 10},
        {660, 10, true, false, 16, -12, 10},
        {10, -1, false, true, 0, 10, 479},
        {-1, -1, false, false, 0, -1, -1},
    };
    CInstance* m = Add(kMover, 0, 0);
    for (const Case& c : cases) {
        m->SetPosition(c.x, c.y);
        Call(m, "move_wrap", Nums({double(c.hor), double(c.vert), c.margin}));
        EXPECT_EQ(m->i_x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(m->i_y, c.wantY) << c.x << "," << c.y;
    }
}

TEST_F(MovementBuiltinsTest, DistancesFromTheBoundingBox) {
    CInstance* m = Add(kMover, 100, 100); // box 100..116
    EXPECT_EQ(Number(m, "distance_to_point", Nums({105, 110})), 0.0);
    EXPECT_EQ(Number(m, "distance_to_point", Nums({116, 116})), 0.0) << "on the edge";
    EXPECT_EQ(Number(m, "distance_to_point", Nums({119, 120})), 5.0);
    EXPECT_EQ(Number(m, "distance_to_point", Nums({97, 96})), 5.0);

    EXPECT_EQ(Number(m, "distance_to_object", Nums({kMover})), 1000000.0) << "only the caller";
    EXPECT_EQ(Number(m, "distance_to_object", Nums({-1})), 1000000.0);
    CInstance* touching = Add(kOther, 116, 100);
    EXPECT_EQ(Number(m, "distance_to_object", Nums({kOther})), 0.0);
    touching->SetDeactivated(true);
    Add(kOther, 136, 92);
    CInstance* gone = Add(kOther, 120, 100);
    gone->m_Instflags |= INSTFLAG_DESTROYED;
    ++CInstance::ms_markedCount;
    EXPECT_EQ(Number(m, "distance_to_object", Nums({kOther})), 20.0) << "deactivated and destroyed ignored";
    EXPECT_EQ(Number(m, "distance_to_object", Nums({-3})), 20.0);
}

TEST_F(MovementBuiltinsTest, MoveRandomStaysInTheRoomOnTheGridAndFree) {
    room_->m_width = 96;
    room_->m_height = 64;
    Add(kWall, 0, 0);
    CInstance* m = Add(kMover, 40, 40);
    for (int i = 0; i < 50; ++i) {
        Call(m, "move_random", Nums({16, 8}));
        EXPECT_EQ(std::fmod(m->i_x, 16.0f), 0.0f);
        EXPECT_EQ(std::fmod(m->i_y, 8.0f), 0.0f);
        EXPECT_LE(m->i_x, 80.0f);
        EXPECT_LE(m->i_y, 48.0f);
        EXPECT_TRUE(Command_IsFree(m, m->i_x, m->i_y));
    }
}

TEST_F(MovementBuiltinsTest, MoveRandomWithARangeOfWidthZeroTakesItsOneValue) {
    room_->m_width = 16; // exactly the box's width
    CInstance* m = Add(kMover, 5, 5);
    Call(m, "move_random", Nums({0, 0}));
    EXPECT_EQ(m->i_x, 0.0f);
    EXPECT_GE(m->i_y, 0.0f);
    EXPECT_LE(m->i_y, 464.0f);
    room_->m_height = 16;
    RndState before, after;
    GetRndState(before);
    Call(m, "move_random", Nums({0, 0}));
    EXPECT_EQ(m->i_x, 0.0f);
    EXPECT_EQ(m->i_y, 0.0f);
    GetRndState(after);
    EXPECT_EQ(after.index, before.index) << "no draw for a range of one value";
}

TEST_F(MovementBuiltinsTest, MoveRandomGivesUpWhereNothingIsFree) {
    room_->m_width = 16;
    room_->m_height = 16;
    Add(kWall, 0, 0);
    CInstance* m = Add(kMover, 3, 4);
    Call(m, "move_random", Nums({0, 0}));
    EXPECT_EQ(m->i_x, 3.0f);
    EXPECT_EQ(m->i_y, 4.0f);
}

TEST_F(MovementBuiltinsTest, MotionAndPaths) {
    CInstance* m = Add(kMover, 10, 20);
    Call(m, "motion_set", Nums({0, 3}));
    EXPECT_FLOAT_EQ(m->i_hspeed, 3.0f);
    Call(m, "motion_add", Nums({90, 4}));
    EXPECT_FLOAT_EQ(m->i_speed, 5.0f);
    EXPECT_FLOAT_EQ(m->i_vspeed, -4.0f);
    Call(m, "move_towards_point", Nums({10, 30, 2}));
    EXPECT_FLOAT_EQ(m->i_vspeed, 2.0f);
    OvFRL_move_snap(m, 16, 16);
    EXPECT_EQ(m->i_x, 16.0f);
    EXPECT_EQ(m->i_y, 16.0f);

    const int path = Path({{0, 0}, {100, 0}});
    Call(m, "path_start", Nums({double(path), 4, 0, 0}));
    ASSERT_NE(m->pPath, nullptr);
    EXPECT_EQ(m->pPath->i_pathindex, path);
    Call(m, "path_end", {});
    EXPECT_EQ(m->pPath->i_pathindex, -1);
    EXPECT_EQ(m->i_x, 16.0f) << "left where it is";
}

TEST_F(MovementBuiltinsTest, SelfThatIsNoInstanceIsLeftAlone) {
    OvObjectBase* s = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    CInstance* self = reinterpret_cast<CInstance*>(s);
    Call(self, "motion_set", Nums({1, 1}));
    Call(self, "motion_add", Nums({1, 1}));
    Call(self, "move_random", Nums({1, 1}));
    Call(self, "move_wrap", Nums({1, 1, 1}));
    Call(self, "path_end", {});
    EXPECT_EQ(Number(self, "place_snapped", Nums({0, 0})), 0.0);
    Call(self, "move_contact_solid", Nums({0, 0}));
    EXPECT_STREQ(Error_LastMessage(), "current self is not an instance");
}

} // namespace
