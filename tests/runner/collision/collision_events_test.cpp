// The collision phase in a running room of objects read from a written OBJT
// chunk, with 16 x 16 masked sprites: pair order, resting overlaps, the solid
// pushback, instances destroyed or deactivated by an earlier event, lazy
// admission and the add-all switch, and what leaves the tree and the lists.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/runner/collision/collision_bookkeeping.h"
#include "tests/runner/step_fixture.h"

namespace {

using stepfixture::g_log;
using stepfixture::g_onEvent;

enum Obj { kA, kB, kWall, kPlain, kChild, kObjCount };

class CollisionEventsTest : public instfixture::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        g_fGarbageCollection = false; // removal frees at once
        Code_HandOff(stepfixture::InitModule);
        sprite_ = Sprite(0, 0, 15, 15);
        std::vector<std::optional<datafile::Object>> slots(kObjCount);
        auto obj = [&](int index, const char* name) -> datafile::Object& {
            datafile::Object& o = slots[index].emplace();
            o.name = name;
            o.sprite = sprite_;
            return o;
        };
        obj(kA, "oA").events = {{4, kB}, {4, kWall}};
        obj(kB, "oB").events = {{4, kA}};
        obj(kWall, "oWall").solid = true;
        obj(kPlain, "oPlain");
        obj(kChild, "oChild").parent = kPlain;
        testchunks::WrittenChunk w(datafile::ObjectsChunk(slots, 9));
        g_wadVersion = 9;
        ASSERT_TRUE(Object_Load(w.Content(), w.ContentSize(), w.Data(), w.Size()));
        Create_Object_Lists();
        Room_Set_maxid(100000);
        room_ = new CRoom();
        Run_Room = room_;
        RebuildTree(true);
        g_log.clear();
        g_onEvent = nullptr;
    }
    void TearDown() override {
        g_onEvent = nullptr;
        delete room_;
        InstanceTest::TearDown();
    }

    CInstance* Add(int object, float x, float y) { return room_->AddInstance(x, y, 0, object); }
    static std::string Ev(int other, const CInstance* self) {
        return "ev:4." + std::to_string(other) + "@" + std::to_string(self->i_id);
    }
    static std::set<CInstance*> InTree(const RTreeRect<float>& r = {-1e6f, -1e6f, 1e6f, 1e6f}) {
        std::vector<CInstance*> out;
        int count = 0;
        if (g_tree != nullptr)
            g_tree->Search(
                r, count,
                [](CInstance* i, void* c) {
                    static_cast<std::vector<CInstance*>*>(c)->push_back(i);
                    return true;
                },
                &out);
        return {out.begin(), out.end()};
    }

    int sprite_ = -1;
    CRoom* room_ = nullptr;
};

TEST_F(CollisionEventsTest, OnePairPerOverlapFirstSearcherFirstAndAgainEveryStepAtRest) {
    CInstance* a = Add(kA, 0, 0);
    CInstance* b = Add(kB, 8, 8);
    HandleCollision();
    // b was marked last, so it heads the test list and searches first.
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(kA, b), Ev(kB, a)}));
    // Neither moves: the instance found last step searches again.
    for (int step = 0; step < 3; ++step) {
        g_log.clear();
        HandleCollision();
        EXPECT_EQ(g_log.size(), 2u) << "step " << step;
        EXPECT_EQ(std::count(g_log.begin(), g_log.end(), Ev(kB, a)), 1);
    }
    // Apart: nothing more.
    a->SetPosition(100, 100);
    HandleCollision();
    g_log.clear();
    HandleCollision();
    EXPECT_TRUE(g_log.empty());
}

TEST_F(CollisionEventsTest, SolidPairIsBackAtPreviousPositionsForTheEvents) {
    struct Case {
        const char* what;
        float hspeedInEvent;
        float wantX;
    } cases[] = {
        {"moving on collides again: back to the previous position", 10, 0},
        {"turned away in the event: moves by its new speed", -5, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* wall = Add(kWall, 20, 0);
        CInstance* a = Add(kA, 0, 0);
        a->i_xprevious = 0;
        a->i_hspeed = 10;
        a->SetPosition(10, 0);
        float xAtEvent = -1;
        g_onEvent = [&](CInstance* self) {
            if (self != a) return;
            xAtEvent = a->i_x;
            a->i_hspeed = c.hspeedInEvent;
        };
        g_log.clear();
        HandleCollision();
        EXPECT_EQ(g_log, std::vector<std::string>{Ev(kWall, a)});
        EXPECT_EQ(xAtEvent, 0.0f);
        EXPECT_EQ(a->i_x, c.wantX);
        EXPECT_EQ(wall->i_x, 20.0f);
        g_onEvent = nullptr;
        room_->DeleteInstance(a, true);
        room_->DeleteInstance(wall, true);
    }
}

TEST_F(CollisionEventsTest, InstanceTakenOutByAnEarlierEventTakesNoMore) {
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        CInstance* b = Add(kB, 8, 8);
        CInstance* a1 = Add(kA, 0, 0);
        CInstance* a2 = Add(kA, 4, 4);
        // a2 searches first (pair a2-b, then a2-a1 has no event); then a1
        // would give a1-b.
        g_onEvent = [&](CInstance* self) {
            if (self != b) return;
            if (destroy)
                b->m_Instflags |= INSTFLAG_DESTROYED;
            else
                b->Deactivate();
        };
        g_log.clear();
        HandleCollision();
        EXPECT_EQ(g_log, (std::vector<std::string>{Ev(kB, a2), Ev(kA, b)}));
        g_onEvent = nullptr;
        b->m_Instflags &= ~(INSTFLAG_DESTROYED | INSTFLAG_DEACTIVATED);
        for (CInstance* i : {a1, a2, b})
            room_->DeleteInstance(i, true);
    }
}

TEST_F(CollisionEventsTest, AdmissionLastsUntilTheRoomIsCleared) {
    CInstance* plain = Add(kPlain, 0, 0);
    CInstance* child = Add(kChild, 50, 0);
    CInstance* wall = Add(kWall, 100, 0);
    UpdateTree();
    // Solid instances live in the tree; plain ones of unqueried objects do not.
    EXPECT_EQ(InTree(), std::set<CInstance*>{wall});

    CollisionAdmitObject(Object_Data(kPlain));
    EXPECT_EQ(InTree(), (std::set<CInstance*>{plain, child, wall}));
    // Admitted instances are kept up to date as they move.
    child->SetPosition(300, 300);
    UpdateTree();
    EXPECT_EQ(InTree({300, 300, 301, 301}), std::set<CInstance*>{child});
    EXPECT_TRUE(InTree({50, 0, 51, 1}).empty());
    // A room start forgets the queried objects.
    RebuildTree(true);
    EXPECT_EQ(InTree(), std::set<CInstance*>{wall});

    CollisionAdmitAllObjects();
    EXPECT_TRUE(g_fast_collision_add_all_objects);
    EXPECT_EQ(InTree(), (std::set<CInstance*>{plain, child, wall}));
    CInstance* later = Add(kPlain, 400, 400);
    UpdateTree();
    EXPECT_EQ(InTree({400, 400, 401, 401}), std::set<CInstance*>{later});
    room_->Clear();
    EXPECT_FALSE(g_fast_collision_add_all_objects);
}

TEST_F(CollisionEventsTest, FreedDeactivatedOrLeavingInstancesLeaveTreeAndLists) {
    CInstance* a = Add(kA, 0, 0);
    CInstance* b = Add(kB, 8, 8);
    CInstance* wall = Add(kWall, 20, 0);
    UpdateTree();
    ASSERT_EQ(InTree(), (std::set<CInstance*>{a, b, wall}));

    // Deactivated: out of the tree at once and off both lists; activation
    // brings it back.
    a->SetPosition(1, 1);
    ASSERT_TRUE(CollisionOnLists(a));
    a->Deactivate();
    room_->UpdateActive();
    EXPECT_EQ(InTree(), (std::set<CInstance*>{b, wall}));
    EXPECT_FALSE(CollisionOnLists(a));
    a->Activate();
    room_->UpdateActive();
    UpdateTree();
    EXPECT_EQ(InTree(), (std::set<CInstance*>{a, b, wall}));

    // Freed while on the lists.
    b->SetPosition(2, 2);
    ASSERT_TRUE(CollisionOnLists(b));
    room_->DeleteInstance(b, true);
    EXPECT_EQ(InTree(), (std::set<CInstance*>{a, wall}));
    HandleCollision();

    // Leaving the room: the room's end drops the tree and empties the lists.
    a->SetPosition(3, 3);
    CleanCollisions();
    EXPECT_TRUE(InTree().empty());
    EXPECT_FALSE(CollisionOnLists(a));
}

} // namespace
