// Destroying a running room with the collector off: the clean-up events of
// its instances in list order, and no trace of its instances left in object
// lists or the id table.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/runner/lifecycle_fixture.h"

namespace {

class RoomDestroyTest : public lifecycle_test::LifecycleTest {};

TEST_F(RoomDestroyTest, CleanUpRunsInListOrderAndNothingIsLeftBehind) {
    g_isTarsel = true;
    const int parent = Object({{EVENT_CLEANUP, 0}});
    const int child = Object({{EVENT_CLEANUP, 0}});
    Object_Data(child)->m_ParentIndex = parent;
    Object_Data(child)->m_pParent = Object_Data(parent);
    const int keep = Object({{EVENT_CLEANUP, 0}}, OBJ_FLAG_DEFAULT | OBJ_FLAG_PERSISTENT);
    const int objects[] = {parent, child, keep};

    auto* room = new CRoom();
    Run_Room = room;
    std::mt19937 rng(5);
    struct Made {
        CInstance* inst;
        int depth;
    };
    std::vector<Made> made;
    CInstance* outsider = nullptr; // listed with its object, but in no room
    for (int i = 0; i < 300; ++i) {
        const int depth = (int)(rng() % 9) - 4;
        made.push_back({room->AddInstance(0, 0, depth, objects[rng() % 3]), depth});
        if (i == 150) outsider = CInstance::Alloc(0, 0, 1, parent, true);
    }
    // The active list's order: by depth, equal depths in creation order.
    std::stable_sort(made.begin(), made.end(),
                     [](const Made& a, const Made& b) { return a.depth < b.depth; });

    // Two rounds of deactivation; the deactivated list keeps them in the
    // order they left the active list. A third set is deactivated but still
    // in the active list, and some instances are marked destroyed.
    std::vector<CInstance*> parked;
    for (int round = 0; round < 2; ++round) {
        for (const Made& m : made)
            if ((m.inst->m_Instflags & INSTFLAG_DEACTIVATED) == 0 && rng() % 8 == 0) {
                m.inst->Deactivate();
                parked.push_back(m.inst);
            }
        room->UpdateActive();
    }
    for (const Made& m : made) {
        if (rng() % 10 == 0) m.inst->Deactivate();
        if (rng() % 10 == 0) m.inst->m_Instflags |= INSTFLAG_DESTROYED;
    }

    std::vector<int> expected;
    for (const Made& m : made)
        if ((m.inst->m_Instflags & (INSTFLAG_DESTROYED | INSTFLAG_DEACTIVATED | INSTFLAG_PERSISTENT)) == 0)
            expected.push_back(m.inst->i_id);
    for (CInstance* inst : parked)
        if ((inst->m_Instflags & (INSTFLAG_DESTROYED | INSTFLAG_PERSISTENT)) == 0)
            expected.push_back(inst->i_id);
    ASSERT_GT(expected.size(), 100u);

    delete room;

    EXPECT_EQ(IdsOf(EVENT_CLEANUP, 0), expected);
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_EQ(Instance_IDTable()->m_Count, 0);
    for (int obj : {child, keep}) {
        EXPECT_EQ(Object_Data(obj)->m_Instances.m_Count, 0) << obj;
        EXPECT_EQ(Object_Data(obj)->m_Instances_Recursive.m_Count, 0) << obj;
    }
    for (SLinkedList* list :
         {&Object_Data(parent)->m_Instances, &Object_Data(parent)->m_Instances_Recursive}) {
        ASSERT_EQ(list->m_Count, 1);
        EXPECT_EQ(list->m_pFirst->m_pObj, outsider);
    }
    delete outsider;
}

} // namespace
