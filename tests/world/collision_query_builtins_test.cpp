// Collision query builtins: references or -4, counts with references appended
// to script lists (ordered by distance from each builtin's reference point),
// placement answers as numbers, position_meeting as a bool and its tree
// search in compatibility mode.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/world/collision_query_builtins.h"
#include "tests/world/world_query_fixture.h"

namespace {

using cmdfixture::kChild;
using cmdfixture::kMover;
using cmdfixture::kOther;
using cmdfixture::kWall;

class CollisionQueryBuiltinsTest : public worldquery::WorldQueryTest {
protected:
    void SetUp() override {
        WorldQueryTest::SetUp();
        w1_ = Add(kWall, 0, 0);
        c1_ = Add(kChild, 40, 0);
        w2_ = Add(kWall, 100, 0);
        m_ = Add(kMover, 200, 0);
        o_ = Add(kOther, 300, 0);
    }

    // The ids a list holds from position `from` on.
    std::vector<int> Ids(int list, int from = 0) {
        std::vector<int> ids;
        for (int i = from; i < List(list)->Size(); ++i)
            ids.push_back(RefId(*List(list)->GetValue(i)));
        return ids;
    }

    CInstance *w1_, *c1_, *w2_, *m_, *o_;
};

TEST_F(CollisionQueryBuiltinsTest, OrderedListsComeNearestFirstAfterWhatTheListHeld) {
    const int list = NewList();
    RValue old;
    InitReal(old, 7.0);
    List(list)->Add(&old);
    // Centre (60, 5): c1 at 40 is nearest, then w2 at 100, then w1 at 0.
    auto rect = [&](bool ordered) {
        return Number(m_, "collision_rectangle_list",
                      {NumArg(0), NumArg(0), NumArg(120), NumArg(10), NumArg(kWall), NumArg(0), NumArg(0),
                       NumArg(list), NumArg(ordered)});
    };
    EXPECT_EQ(rect(true), 3);
    EXPECT_EQ(List(list)->GetValue(0)->val, 7.0) << "earlier entries stay in front";
    EXPECT_EQ(Ids(list, 1), (std::vector<int>{c1_->i_id, w2_->i_id, w1_->i_id}));
    EXPECT_EQ(rect(false), 3) << "the same count unordered";
    const std::vector<int> unordered = Ids(list, 4);
    EXPECT_EQ(std::set<int>(unordered.begin(), unordered.end()),
              (std::set<int>{c1_->i_id, w2_->i_id, w1_->i_id}));
}

TEST_F(CollisionQueryBuiltinsTest, EachListOrdersFromItsOwnReferencePoint) {
    struct Case {
        const char* name;
        std::vector<double> shape;
        std::vector<CInstance*> want;
    } cases[] = {
        // From the line's start at 250, not from its middle (120).
        {"collision_line_list", {250, 5, -10, 5}, {m_, w2_, c1_, w1_}},
        {"collision_line_list", {-10, 5, 250, 5}, {w1_, c1_, w2_, m_}},
        // From the centre of the circle and of the ellipse's rectangle.
        {"collision_circle_list", {110, 5, 80}, {w2_, c1_}},
        {"collision_ellipse_list", {30, -75, 190, 85}, {w2_, c1_}},
        {"collision_point_list", {205, 5}, {m_}},
    };
    for (const Case& c : cases) {
        const int list = NewList();
        std::vector<OvRValue> args;
        for (double v : c.shape)
            args.push_back(NumArg(v));
        for (double v : {-3.0, 0.0, 0.0, double(list), 1.0})
            args.push_back(NumArg(v));
        EXPECT_EQ(Number(nullptr, c.name, args), (double)c.want.size()) << c.name;
        std::vector<int> want;
        for (CInstance* inst : c.want)
            want.push_back(inst->i_id);
        EXPECT_EQ(Ids(list), want) << c.name;
    }
}

TEST_F(CollisionQueryBuiltinsTest, CircleAndEllipseOverItsSquareFindTheSameInstances) {
    const int a = NewList(), b = NewList();
    Number(nullptr, "collision_circle_list",
           {NumArg(110), NumArg(5), NumArg(80), NumArg(-3), NumArg(0), NumArg(0), NumArg(a), NumArg(1)});
    Number(nullptr, "collision_ellipse_list",
           {NumArg(30), NumArg(-75), NumArg(190), NumArg(85), NumArg(-3), NumArg(0), NumArg(0), NumArg(b),
            NumArg(1)});
    EXPECT_EQ(Ids(a), Ids(b));
    EXPECT_EQ(RefId(Call(nullptr, "collision_circle",
                         {NumArg(110), NumArg(5), NumArg(8), NumArg(kWall), NumArg(0), NumArg(0)})),
              w2_->i_id);
}

TEST_F(CollisionQueryBuiltinsTest, FirstAnswersAreReferencesOrMinusFour) {
    const OvRValue hit =
        Call(nullptr, "collision_point", {NumArg(45), NumArg(5), NumArg(kWall), NumArg(0), NumArg(0)});
    EXPECT_EQ(KindOf(hit), VALUE_REF);
    EXPECT_EQ(static_cast<uint64_t>(hit.v64) >> 32, 0x7FF80000u);
    EXPECT_EQ(RefId(hit), c1_->i_id);
    const OvRValue none =
        Call(nullptr, "collision_rectangle",
             {NumArg(500), NumArg(500), NumArg(510), NumArg(510), NumArg(-3), NumArg(0), NumArg(0)});
    EXPECT_EQ(KindOf(none), VALUE_REAL);
    EXPECT_EQ(none.val, -4.0);
    EXPECT_EQ(RefId(Call(m_, "instance_place", {NumArg(95), NumArg(0), NumArg(kWall)})), w2_->i_id);
    EXPECT_EQ(RefId(Call(nullptr, "instance_position", {NumArg(305), NumArg(5), NumArg(-3)})), o_->i_id);
    // The caller is not left out.
    EXPECT_EQ(RefId(Call(m_, "instance_nearest", {NumArg(205), NumArg(0), NumArg(-3)})), m_->i_id);
    EXPECT_EQ(RefId(Call(m_, "instance_furthest", {NumArg(0), NumArg(0), NumArg(-3)})), o_->i_id);
    EXPECT_EQ(Call(m_, "instance_nearest", {NumArg(0), NumArg(0), NumArg(m_->i_id)}).val, -4.0);
}

TEST_F(CollisionQueryBuiltinsTest, PlacementAnswersNumbersAndPositionMeetingABool) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double want;
    } cases[] = {
        {"place_meeting", {95, 0, kWall}, 1}, {"place_meeting", {95, 0, -4}, 0}, // noone: no search
        {"place_meeting", {200, 0, -1}, 0},                                      // self: never meets itself
        {"place_meeting", {95, 0, -3}, 1},    {"place_free", {95, 0}, 0},
        {"place_free", {300, 0}, 1},  // kOther is not solid
        {"place_empty", {300, 0}, 0}, // all by default
        {"place_empty", {300, 0, kWall}, 1},  {"position_empty", {305, 5}, 0},
        {"position_empty", {260, 5}, 1},
    };
    for (const Case& c : cases) {
        std::vector<OvRValue> args;
        for (double v : c.args)
            args.push_back(NumArg(v));
        EXPECT_EQ(Number(m_, c.name, args), c.want) << c.name << " case " << (&c - cases);
    }
    // -2 is the other instance's id.
    EXPECT_EQ(Call(m_, "place_meeting", {NumArg(295), NumArg(0), NumArg(-2)}, o_).val, 1.0);
    EXPECT_EQ(Call(m_, "place_meeting", {NumArg(95), NumArg(0), NumArg(-2)}, o_).val, 0.0);

    const OvRValue yes = Call(m_, "position_meeting", {NumArg(45), NumArg(5), NumArg(kWall)});
    EXPECT_EQ(KindOf(yes), VALUE_BOOL);
    EXPECT_EQ(yes.val, 1.0);
    EXPECT_EQ(Call(m_, "position_meeting", {NumArg(205), NumArg(5), NumArg(-1)}).val, 1.0);
    EXPECT_EQ(Call(m_, "position_meeting", {NumArg(45), NumArg(5), NumArg(-4)}).val, 0.0);
    EXPECT_EQ(Call(m_, "position_meeting", {NumArg(45), NumArg(5), NumArg(w1_->i_id)}).val, 0.0);
    EXPECT_TRUE(OvFRL_position_meeting(m_, nullptr, 305, 5, kOther));
    EXPECT_FALSE(OvFRL_position_meeting(m_, nullptr, 305, 5, kWall));
    EXPECT_FALSE(OvFRL_place_free(m_, 45, 0));
}

TEST_F(CollisionQueryBuiltinsTest, PositionMeetingSkipsInactiveInstances) {
    w2_->SetDeactivated(true);
    EXPECT_FALSE(OvFRL_position_meeting(m_, nullptr, 105, 5, kWall));
    EXPECT_FALSE(OvFRL_position_meeting(m_, nullptr, 105, 5, -3));
    EXPECT_TRUE(OvFRL_position_meeting(m_, nullptr, 5, 5, -3));
}

// A search run from inside another one's tree callback leaves the outer
// search's answer alone.
TEST_F(CollisionQueryBuiltinsTest, PositionMeetingSearchesNest) {
    struct Outer {
        PositionMeetingSearch search;
        int inner;
    };
    auto callback = [](CInstance* inst, void* context) {
        Outer& o = *static_cast<Outer*>(context);
        const bool goOn = collisionResultPM(inst, &o.search);
        o.inner += OvFRL_position_meeting(nullptr, nullptr, 305, 5, kOther); // a hit of its own
        o.inner += OvFRL_position_meeting(nullptr, nullptr, 500, 500, -3);   // and a miss
        return goOn;
    };
    Outer outer = {{5, 5, -3, false}, 0};
    CollisionAdmitAllObjects();
    UpdateTree();
    int count = 0;
    g_tree->Search(CollisionTree::Rect{5, 5, 5, 5}, count, callback, &outer);
    EXPECT_TRUE(outer.search.found);
    EXPECT_EQ(outer.inner, 1);
    outer = {{5, 5, kMover, false}, 0};
    g_tree->Search(CollisionTree::Rect{5, 5, 5, 5}, count, callback, &outer);
    EXPECT_FALSE(outer.search.found);
}

TEST_F(CollisionQueryBuiltinsTest, CompatibilityModeSearchesTheTreeAtTheTruncatedPoint) {
    g_Collision_Compatibility_Mode = true;
    // Whole-pixel box from -5 to 10: the tree holds it up to 10, the point
    // test of a box mask takes x up to 11.
    Sprite_Data(box_)->i_precise = false;
    CInstance* edge = Add(kOther, -5, 0);
    edge->Compute_BoundingBox(true);
    ASSERT_EQ(edge->i_bbox.right, 10.0f);
    EXPECT_TRUE(OvFRL_position_meeting(nullptr, nullptr, 10.7f, 5.2f, kOther)) << "tree searched at (10, 5)";
    // The tree is searched at (-5, 5), which the box holds, but the mask at
    // the real point, left of the box.
    EXPECT_FALSE(OvFRL_position_meeting(nullptr, nullptr, -5.5f, 5.2f, kOther));
}

TEST_F(CollisionQueryBuiltinsTest, ListErrorsAndSelfThatIsNoInstance) {
    EXPECT_EQ(
        Call(nullptr, "instance_position_list", {NumArg(5), NumArg(5), NumArg(-3), NumArg(99), NumArg(0)})
            .kind,
        VALUE_UNDEFINED);
    EXPECT_STREQ(Error_LastMessage(), "Data structure with index does not exist.");
    OvObjectBase* s = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    EXPECT_EQ(Number(reinterpret_cast<CInstance*>(s), "place_meeting", {NumArg(0), NumArg(0), NumArg(-3)}),
              0.0);
    EXPECT_STREQ(Error_LastMessage(), "current self is not an instance");
}

TEST_F(CollisionQueryBuiltinsTest, TreeSearchCountsBoxesThatOnlyTouch) {
    // w1's box runs from 0 to 16: a point query at its right edge is a tree hit.
    int count = 0;
    CollisionAdmitAllObjects();
    UpdateTree();
    g_tree->Search(CollisionTree::Rect{16, 16, 16, 16}, count, nullptr, nullptr);
    EXPECT_EQ(count, 1);
}

} // namespace
