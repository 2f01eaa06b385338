// Activation and deactivation builtins: all, by target, by region (edges,
// the inside flag, the position of instances without a sprite), counting
// within one step and the cached arrays.
#include <gtest/gtest.h>

#include <vector>

#include "engine/runner/collision/instance_commands.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/world/activation_builtins.h"
#include "tests/world/world_instance_fixture.h"

namespace {

using namespace cmdfixture;

class ActivationBuiltinsTest : public worldfixture::WorldInstanceTest {
protected:
    static bool Off(const CInstance* inst) { return (inst->m_Instflags & INSTFLAG_DEACTIVATED) != 0; }
    static std::vector<OvRValue> Region(double l, double t, double w, double h, bool inside) {
        return {NumArg(l), NumArg(t), NumArg(w), NumArg(h), NumArg(inside ? 1 : 0)};
    }
};

TEST_F(ActivationBuiltinsTest, DeactivateAllSparesTheCallerAndTakesEffectAtOnce) {
    CInstance* me = Add(kMover, 0, 0);
    CInstance* a = Add(kMover, 50, 0);
    CInstance* b = Add(kOther, 90, 0);
    Call("instance_deactivate_all", me, {NumArg(1)});
    EXPECT_FALSE(Off(me));
    EXPECT_TRUE(Off(a) && Off(b));
    EXPECT_EQ(Number("instance_exists", nullptr, {NumArg(a->i_id)}), 0.0);
    EXPECT_EQ(Number("instance_number", nullptr, {NumArg(-3)}), 1.0);

    Call("instance_activate_all", nullptr);
    EXPECT_FALSE(Off(a) || Off(b));
    Call("instance_deactivate_all", me, {NumArg(0)});
    EXPECT_TRUE(Off(me) && Off(a) && Off(b));
}

// Boxes are 16 x 16 from the position: left edge at x.
TEST_F(ActivationBuiltinsTest, DeactivateRegionCountsTheEdgeAsInside) {
    struct Case {
        float x;
        bool inside;
        bool deactivated;
    };
    const Case cases[] = {
        {100, true, true},   // left edge on the region's right edge
        {101, true, false},  // wholly outside
        {-50, true, false},  // wholly left of it
        {50, false, false},  // inside, inside false
        {101, false, true},  // wholly outside, inside false
        {100, false, false}, // touching is not outside
    };
    for (const Case& c : cases) {
        CInstance* inst = Add(kMover, c.x, 10);
        Call("instance_deactivate_region", nullptr, [&] {
            auto args = Region(0, 0, 100, 100, c.inside);
            args.push_back(NumArg(0));
            return args;
        }());
        EXPECT_EQ(Off(inst), c.deactivated) << "x " << c.x << " inside " << c.inside;
        inst->Activate();
        Call("instance_destroy", nullptr, {NumArg(inst->i_id), NumArg(0)});
    }
}

TEST_F(ActivationBuiltinsTest, DeactivateRegionNotMeReactivatesTheCaller) {
    CInstance* me = Add(kMover, 10, 10);
    CInstance* other = Add(kMover, 20, 10);
    auto args = Region(0, 0, 100, 100, true);
    args.push_back(NumArg(1));
    Call("instance_deactivate_region", me, args);
    EXPECT_FALSE(Off(me));
    EXPECT_TRUE(Off(other));
}

TEST_F(ActivationBuiltinsTest, ActivateRegionUsesThePositionWithoutSpriteOrMask) {
    CInstance* bare = Add(kMover, 150, 50);
    bare->i_spriteindex = -1;
    bare->i_maskindex = -1;
    CInstance* boxed = Add(kMover, 95, 50); // box 95..110 touches the region
    bare->Deactivate();
    boxed->Deactivate();
    Call("instance_activate_region", nullptr, Region(0, 0, 100, 100, false));
    EXPECT_FALSE(Off(bare));
    EXPECT_TRUE(Off(boxed));
    Call("instance_activate_region", nullptr, Region(0, 0, 100, 100, true));
    EXPECT_FALSE(Off(boxed));
}

TEST_F(ActivationBuiltinsTest, ActivateObjectByTarget) {
    CInstance* wall = Add(kWall, 0, 0);
    CInstance* child = Add(kChild, 0, 0);
    CInstance* other = Add(kOther, 0, 0);
    CInstance* gone = Add(kOther, 0, 0);
    for (CInstance* i : {wall, child, other, gone})
        i->Deactivate();
    Command_Destroy(gone); // destroyed while deactivated
    Call("instance_activate_object", nullptr, {NumArg(gone->i_id)});
    EXPECT_TRUE(Off(gone));
    Call("instance_activate_object", nullptr, {NumArg(kWall)});
    EXPECT_FALSE(Off(wall) || Off(child));
    EXPECT_TRUE(Off(other));
    Call("instance_activate_object", nullptr, {NumArg(other->i_id)});
    EXPECT_FALSE(Off(other));
    Call("instance_deactivate_object", nullptr, {NumArg(-3)});
    EXPECT_TRUE(Off(wall) && Off(child) && Off(other));
    OvFRL_instance_activate_object(nullptr, nullptr, -3);
    EXPECT_FALSE(Off(wall) || Off(child) || Off(other));
    EXPECT_TRUE(Off(gone));
}

TEST_F(ActivationBuiltinsTest, OffAndOnWithinAStepCountsOnce) {
    CInstance* a = Add(kMover, 0, 0);
    Add(kMover, 0, 0);
    Call("instance_deactivate_object", nullptr, {NumArg(a->i_id)});
    EXPECT_EQ(Number("instance_number", nullptr, {NumArg(kMover)}), 1.0);
    Call("instance_activate_object", nullptr, {NumArg(a->i_id)});
    EXPECT_EQ(Number("instance_number", nullptr, {NumArg(kMover)}), 2.0);
    EXPECT_EQ(g_InstanceActivateDeactive.m_count, 1);
}

TEST_F(ActivationBuiltinsTest, RegionPassesThatChangeNothingLeaveTheCacheUsable) {
    std::vector<CInstance*> all;
    for (int i = 0; i < 40; ++i) // more than the arrays' first capacity
        all.push_back(Add(kMover, 500.0f + i, 500));
    for (int pass = 0; pass < 2; ++pass) {
        auto args = Region(0, 0, 100, 100, true);
        args.push_back(NumArg(0));
        Call("instance_deactivate_region", nullptr, args);
    }
    for (CInstance* i : all)
        EXPECT_FALSE(Off(i));
    Call("instance_deactivate_all", nullptr, {NumArg(0)});
    for (CInstance* i : all)
        EXPECT_TRUE(Off(i));
    EXPECT_EQ(GetDeactiveList(nullptr)->m_count, 40);
    EXPECT_GE(g_ActiveList.m_capacity, 64);
}

} // namespace
