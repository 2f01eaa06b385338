// Collision queries: targets, not-me, first hit and lists, shapes given in
// either order, placement queries leaving the caller in place, and the tree
// searches against a plain walk of every instance.
#include <gtest/gtest.h>

#include <random>

#include "engine/runner/collision/collision_queries.h"
#include "tests/runner/collision/command_fixture.h"

namespace {

using cmdfixture::kChild;
using cmdfixture::kMover;
using cmdfixture::kOther;
using cmdfixture::kWall;

class CollisionQueriesTest : public cmdfixture::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        w1_ = Add(kWall, 0, 0);
        c1_ = Add(kChild, 40, 0);
        w2_ = Add(kWall, 100, 0);
        m_ = Add(kMover, 200, 0);
        o_ = Add(kOther, 300, 0);
    }
    CInstance *w1_, *c1_, *w2_, *m_, *o_;
};

TEST_F(CollisionQueriesTest, PointTargets) {
    struct Case {
        float x, y;
        int target;
        CInstance* want;
    } cases[] = {
        {5, 5, kCollisionTargetAll, w1_},
        {45, 5, kWall, c1_}, // a descendant counts for its parent
        {45, 5, kChild, c1_},
        {45, 5, kMover, nullptr},
        {5, 5, w1_->i_id, w1_},
        {5, 5, w2_->i_id, nullptr},
        {5, 5, -7, nullptr}, // a negative target other than -3 names nothing
        {5, 5, 99, nullptr}, // no such object
        {500, 500, kCollisionTargetAll, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Command_CollisionPoint(nullptr, c.x, c.y, c.target, false, false, nullptr), c.want)
            << c.x << "," << c.y << " target " << c.target;
        EXPECT_EQ(Command_InstancePosition(c.x, c.y, c.target, nullptr), c.want);
    }
}

TEST_F(CollisionQueriesTest, NotMeSkipsTheCallerAndItsOwnId) {
    EXPECT_EQ(Command_CollisionPoint(w1_, 5, 5, kCollisionTargetAll, false, false, nullptr), w1_);
    EXPECT_EQ(Command_CollisionPoint(w1_, 5, 5, kCollisionTargetAll, false, true, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionPoint(w1_, 5, 5, w1_->i_id, false, true, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionRectangle(w1_, 0, 0, 10, 10, w1_->i_id, false, true, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionLine(w1_, -5, 5, 10, 5, kWall, false, true, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionEllipse(w1_, 0, 0, 10, 10, kWall, false, true, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionEllipse(nullptr, 0, 0, 10, 10, kWall, false, false, nullptr), w1_);
}

TEST_F(CollisionQueriesTest, ListsHoldTheSameSetWhicheverWayShapesAreGiven) {
    const std::set<CInstance*> walls = {w1_, c1_, w2_};
    auto rect = [&](float x1, float y1, float x2, float y2) {
        CDS_List list;
        EXPECT_EQ(Command_CollisionRectangle(nullptr, x1, y1, x2, y2, kWall, false, false, &list), nullptr);
        return Hits(list);
    };
    auto line = [&](float x1, float y1, float x2, float y2) {
        CDS_List list;
        EXPECT_EQ(Command_CollisionLine(nullptr, x1, y1, x2, y2, kCollisionTargetAll, false, false, &list),
                  nullptr);
        return Hits(list);
    };
    EXPECT_EQ(rect(0, 0, 120, 10), walls);
    EXPECT_EQ(rect(120, 10, 0, 0), walls);
    EXPECT_EQ(rect(0, 10, 120, 0), walls);
    const std::set<CInstance*> onLine = {w1_, c1_, w2_, m_};
    EXPECT_EQ(line(-10, 2, 250, 12), onLine);
    EXPECT_EQ(line(250, 12, -10, 2), onLine);
    EXPECT_EQ(line(5, -20, 5, 40), std::set<CInstance*>{w1_}) << "vertical";
    EXPECT_EQ(line(5, 40, 5, -20), std::set<CInstance*>{w1_});
}

TEST_F(CollisionQueriesTest, InactiveInstancesAreNeverHits) {
    w2_->SetDeactivated(true);
    c1_->m_Instflags |= INSTFLAG_DESTROYED;
    ++CInstance::ms_markedCount;
    CDS_List list;
    Command_CollisionRectangle(nullptr, 0, 0, 400, 10, kCollisionTargetAll, false, false, &list);
    EXPECT_EQ(Hits(list), (std::set<CInstance*>{w1_, m_, o_}));
    EXPECT_EQ(Command_CollisionPoint(nullptr, 105, 5, w2_->i_id, false, false, nullptr), nullptr);
    EXPECT_EQ(Command_InstancePlace(m_, 100, 0, kCollisionTargetAll, nullptr), nullptr);
}

TEST_F(CollisionQueriesTest, PlacementNeverReportsTheCallerAndLeavesItInPlace) {
    CInstance* m2 = Add(kMover, 210, 0);
    m_->Compute_BoundingBox(true);
    const OvBBox box = m_->i_bbox;
    auto unmoved = [&] {
        EXPECT_EQ(m_->i_x, 200.0f);
        EXPECT_EQ(m_->i_y, 0.0f);
        m_->Compute_BoundingBox(false);
        EXPECT_EQ(m_->i_bbox.left, box.left);
        EXPECT_EQ(m_->i_bbox.right, box.right);
    };
    EXPECT_EQ(Command_InstancePlace(m_, 5, 0, kCollisionTargetAll, nullptr), w1_);
    unmoved();
    EXPECT_EQ(Command_InstancePlace(m_, 200, 0, kMover, nullptr), m2) << "at its own position, not itself";
    unmoved();
    EXPECT_EQ(Command_InstancePlace(m_, 200, 0, m_->i_id, nullptr), nullptr);
    EXPECT_TRUE(Command_IsMeeting(m_, kWall, 45, 0));
    EXPECT_FALSE(Command_IsMeeting(m_, kOther, 45, 0));
    CDS_List list;
    EXPECT_EQ(Command_InstancePlace(m_, 90, 0, kWall, &list), nullptr);
    EXPECT_EQ(Command_InstancePlace(m_, 30, 0, kWall, &list), nullptr);
    EXPECT_EQ(Hits(list), (std::set<CInstance*>{w2_, c1_}));
    unmoved();

    EXPECT_FALSE(Command_IsEmpty(m_, 300, 0, kCollisionTargetAll));
    EXPECT_TRUE(Command_IsEmpty(m_, 300, 0, kWall));
    EXPECT_FALSE(Command_IsEmpty(m_, 200, 0, kMover)) << "m2 overlaps, the caller does not count";
    EXPECT_TRUE(Command_IsEmpty(m_, 200, 0, m_->i_id));
    EXPECT_TRUE(Command_IsEmpty(m_, 0, 0, 99));
    unmoved();
    EXPECT_TRUE(Command_IsFree(m_, 300, 0)) << "kOther is not solid";
    EXPECT_FALSE(Command_IsFree(m_, 0, 0));
    EXPECT_FALSE(Command_IsFree(m_, 45, 0)) << "a solid child";
    EXPECT_TRUE(Command_IsFree(m_, 200, 0));
    unmoved();
}

TEST_F(CollisionQueriesTest, PlacementWithoutAnInstanceReportsAndAnswersTheDefault) {
    OvObjectBase* s = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    EXPECT_EQ(Command_InstancePlace(s, 0, 0, kCollisionTargetAll, nullptr), nullptr);
    EXPECT_STREQ(Error_LastMessage(), "current self is not an instance");
    EXPECT_TRUE(Command_IsEmpty(s, 0, 0, kCollisionTargetAll));
    EXPECT_TRUE(Command_IsFree(s, 0, 0));
    EXPECT_FALSE(Command_IsMeeting(s, kCollisionTargetAll, 0, 0));
    OvObjectBase::Free(s, false);

    Run_Room = nullptr;
    EXPECT_TRUE(Command_IsEmpty(m_, 0, 0, kCollisionTargetAll)) << "no room";
    EXPECT_EQ(Command_InstancePlace(m_, 0, 0, kCollisionTargetAll, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionPoint(nullptr, 5, 5, kCollisionTargetAll, false, false, nullptr), nullptr);
    Run_Room = room_;
}

// Random scenes: every list query finds exactly the instances a plain test of
// every active instance of the target finds, whether it runs through the
// collision tree (objects with many instances, -3) or one by one.
TEST_F(CollisionQueriesTest, TreeAndWalkFindOneSet) {
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<float> pos(-50.0f, 600.0f);
    std::vector<CInstance*> all = {w1_, c1_, w2_, m_, o_};
    for (int i = 0; i < 400; ++i)
        all.push_back(Add((int)(rng() % 4), pos(rng), pos(rng)));
    for (int i = 0; i < 40; ++i)
        all[rng() % all.size()]->SetDeactivated(true);
    const int targets[] = {kCollisionTargetAll, kWall, kChild, kMover, kOther};
    // Every target but the ids goes through the tree here.
    ASSERT_NE(g_tree, nullptr);
    for (int target : targets) {
        CObjectFr* obj = nullptr;
        EXPECT_EQ(ShouldUseFastCollision(target, &obj), 1) << target;
    }
    EXPECT_EQ(ShouldUseFastCollision(w1_->i_id, nullptr), 2);

    auto inTarget = [](CInstance* inst, int target) {
        if (inst->m_Instflags & INSTFLAG_NO_EVENTS) return false;
        return target == kCollisionTargetAll || inst->i_objectindex == target ||
               inst->m_pObject->IsDecendentOf(target);
    };
    for (int round = 0; round < 300; ++round) {
        const int target = targets[rng() % 5];
        const float x1 = pos(rng), y1 = pos(rng), x2 = pos(rng), y2 = pos(rng);
        CInstance* self = all[rng() % all.size()];
        std::set<CInstance*> wantRect, wantLine, wantPlace;
        const float sx = self->i_x, sy = self->i_y;
        for (CInstance* inst : all) {
            if (!inTarget(inst, target)) continue;
            if (inst->Collision_Rectangle(x1, y1, x2, y2, false)) wantRect.insert(inst);
            if (inst->Collision_Line(x1, y1, x2, y2, false)) wantLine.insert(inst);
        }
        self->SetPosition(x1, y1);
        for (CInstance* inst : all)
            if (inTarget(inst, target) && inst->Collision_Instance(self, true)) wantPlace.insert(inst);
        self->SetPosition(sx, sy);

        CDS_List rect, line, place;
        Command_CollisionRectangle(nullptr, x1, y1, x2, y2, target, false, false, &rect);
        Command_CollisionLine(nullptr, x1, y1, x2, y2, target, false, false, &line);
        Command_InstancePlace(self, x1, y1, target, &place);
        ASSERT_EQ(Hits(rect), wantRect) << "round " << round;
        ASSERT_EQ(Hits(line), wantLine) << "round " << round;
        ASSERT_EQ(Hits(place), wantPlace) << "round " << round;
        ASSERT_EQ(self->i_x, sx);
        ASSERT_EQ(self->i_y, sy);
        // First-hit mode finds one of the set (tree order may differ from depth order).
        CInstance* first = Command_CollisionRectangle(nullptr, x1, y1, x2, y2, target, false, false, nullptr);
        EXPECT_EQ(first != nullptr, !wantRect.empty());
        if (first != nullptr) {
            EXPECT_TRUE(wantRect.count(first));
        }
        EXPECT_EQ(Command_IsEmpty(self, x1, y1, target), wantPlace.empty());
        // Move something so that the tree has entries to refresh.
        CInstance* moved = all[rng() % all.size()];
        moved->SetPosition(pos(rng), pos(rng));
    }
}

} // namespace
