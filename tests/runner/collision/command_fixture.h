// A running room for the collision query, instance and motion command tests:
// 16 x 16 box sprites, and four objects whose create, pre-create, destroy and
// clean-up events run the step fixture's recording handler:
//   kWall   solid
//   kMover  not solid
//   kChild  child of kWall (solid)
//   kOther  not solid, unrelated
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/runner/rooms/managed_objects.h"
#include "engine/support/ds/ds_list.h"
#include "tests/runner/step_fixture.h"

namespace cmdfixture {

constexpr int kWall = 0;
constexpr int kMover = 1;
constexpr int kChild = 2;
constexpr int kOther = 3;

class CommandTest : public instfixture::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        g_fGarbageCollection = false; // removal frees at once
        g_fInhibitDefaultOutput = true;
        Code_HandOff(stepfixture::InitModule);
        box_ = Sprite(0, 0, 15, 15);
        std::vector<std::optional<datafile::Object>> slots(4);
        const char* names[] = {"oWall", "oMover", "oChild", "oOther"};
        for (int i = 0; i < 4; ++i) {
            datafile::Object& o = slots[i].emplace();
            o.name = names[i];
            o.sprite = box_;
            o.solid = i == kWall || i == kChild;
            for (auto [type, number] : {std::pair{0, 0}, {14, 0}, {1, 0}, {12, 0}})
                o.events.push_back({type, number});
        }
        slots[kChild]->parent = kWall;
        testchunks::WrittenChunk w(datafile::ObjectsChunk(slots, 9));
        g_wadVersion = 9;
        ASSERT_TRUE(Object_Load(w.Content(), w.ContentSize(), w.Data(), w.Size()));
        Create_Object_Lists();
        Room_Set_maxid(100000);
        room_ = new CRoom();
        Run_Room = room_;
        RebuildTree(true); // as a room start does: the room's collision tree
        stepfixture::g_log.clear();
        stepfixture::g_onEvent = nullptr;
    }
    void TearDown() override {
        stepfixture::g_onEvent = nullptr;
        delete room_;
        InstanceTest::TearDown();
    }

    // An instance of the object at (x, y), as the room adds it (no events).
    CInstance* Add(int object, float x, float y) { return room_->AddInstance(x, y, 0, object); }

    // The step fixture's log line of an event.
    static std::string Ev(int type, int number, const CInstance* inst) {
        return "ev:" + std::to_string(type) + "." + std::to_string(number) + "@" + std::to_string(inst->i_id);
    }

    // The instances a list query appended, as a set.
    static std::set<CInstance*> Hits(CDS_List& list) {
        std::set<CInstance*> hits;
        for (int i = 0; i < list.Size(); ++i)
            hits.insert(static_cast<CInstance*>(list.GetValue(i)->ptr));
        return hits;
    }

    int box_ = -1;
    CRoom* room_ = nullptr;
};

} // namespace cmdfixture
