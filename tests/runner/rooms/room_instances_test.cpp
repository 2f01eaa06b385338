// Room instance lists: creation, sorted insertion, marked removal,
// activation moves, clearing, record instances and instance records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/runner/frame/instance_bookkeeping.h"
#include "engine/runner/rooms/active_walk.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/support/console.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/managed_objects.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/ov_error.h"
#include "engine/host/engine_services.h"

namespace {

class RoomInstancesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Object_Init();
        g_fGarbageCollection = false;   // deletion frees at once
        g_fInhibitDefaultOutput = true; // reports are checked through the listener
        g_isTarsel = true;
        Room_Set_maxid(100000);
        room_ = new CRoom();
        Run_Room = room_;
    }
    void TearDown() override {
        delete room_;
        Engine_ResetForTests();
    }

    static int Object(uint32_t flags = OBJ_FLAG_DEFAULT | OBJ_FLAG_VISIBLE) {
        int index = Object_Add();
        Object_Data(index)->m_Flags = flags;
        return index;
    }

    // Ids of a list from head to tail, checking the back links, the count
    // and the in-deactivated-list flag on the way.
    static std::vector<int> Walk(CInstance* first, CInstance* last, int32_t count, bool deactive) {
        std::vector<int> ids;
        CInstance* prev = nullptr;
        for (CInstance* i = first; i != nullptr; prev = i, i = i->m_pNextInRoom) {
            EXPECT_EQ(i->m_pPrevInRoom, prev);
            EXPECT_EQ((i->m_Instflags & INSTFLAG_IN_INACTIVE_LIST) != 0, deactive) << i->i_id;
            ids.push_back(i->i_id);
        }
        EXPECT_EQ(last, prev);
        EXPECT_EQ((int32_t)ids.size(), count);
        return ids;
    }
    std::vector<int> Active() const {
        return Walk(room_->m_pFirstActive, room_->m_pLastActive, room_->m_ActiveCount, false);
    }
    std::vector<int> Deactive() const {
        return Walk(room_->m_pFirstInactive, room_->m_pLastInactive, room_->m_InactiveCount, true);
    }
    void Mark(CInstance* inst) {
        inst->m_Instflags |= INSTFLAG_DESTROYED;
        ++CInstance::ms_markedCount;
    }

    CRoom* room_ = nullptr;
};

TEST_F(RoomInstancesTest, ActiveListIsSortedByDepthAndStableForEqualDepths) {
    struct Case {
        std::vector<int> depths;
        std::vector<int> order; // creation positions, head to tail
    };
    const Case cases[] = {
        {{0, 0, -10}, {2, 0, 1}},
        {{5, 5, 5}, {0, 1, 2}},
        {{10, 0, 10, 0}, {1, 3, 0, 2}},
        {{3, 2, 1}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        room_->ClearInstances();
        std::vector<int> ids;
        for (int d : c.depths)
            ids.push_back(room_->AddInstance(0, 0, d, -1)->i_id);
        std::vector<int> want;
        for (int pos : c.order)
            want.push_back(ids[pos]);
        EXPECT_EQ(Active(), want);
    }
}

// The sorted insertion as a plain walk from the tail over a copy of the list
// (instance, sort depth), head to tail: the order the depth index must give.
struct WalkOracle {
    std::vector<std::pair<CInstance*, float>> list;

    void Insert(CInstance* inst) {
        size_t at = list.size();
        while (at > 0 && inst->i_depth < list[at - 1].second)
            --at;
        list.insert(list.begin() + (std::ptrdiff_t)at, {inst, inst->i_depth});
    }
    void Remove(CInstance* inst) {
        list.erase(std::find_if(list.begin(), list.end(), [inst](auto& e) { return e.first == inst; }));
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (auto& e : list)
            ids.push_back(e.first->i_id);
        return ids;
    }
};

TEST_F(RoomInstancesTest, ActiveOrderMatchesTheWalkFromTheTail) {
    g_isTarsel = false; // the depth pass re-sorts the active list itself
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        // Few depths, so runs of equal depth are long; now and then a NaN
        // (which stops the walk wherever it lies), an infinity or -0.
        auto depth = [&]() -> float {
            switch (rng() % 60) {
            case 0:
                return nan;
            case 1:
                return rng() % 2 ? inf : -inf;
            case 2:
                return -0.0f;
            default:
                return (float)((int)(rng() % 9) - 4);
            }
        };
        auto pick = [&](std::vector<CInstance*>& from) {
            size_t i = rng() % from.size();
            CInstance* inst = from[i];
            from.erase(from.begin() + (std::ptrdiff_t)i);
            return inst;
        };
        WalkOracle oracle;
        std::vector<CInstance*> active, parked;
        int nextId = 1;
        for (int step = 0; step < 3000; ++step) {
            const unsigned op = rng() % 10;
            if (active.empty() || (op < 4 && active.size() < 300)) {
                CInstance* inst = CInstance::Alloc(0, 0, nextId++, -1, false);
                inst->i_depth = depth();
                Room_InsertActiveSorted(room_, inst);
                oracle.Insert(inst);
                active.push_back(inst);
            } else if (op < 6) {
                // Depth changes settled together by the depth pass: all out
                // first, then back in list order.
                for (int n = 1 + (int)(rng() % 4); n > 0; --n) {
                    CInstance* inst = active[rng() % active.size()];
                    inst->i_depth = depth();
                    g_InstanceChangeDepth.AddUnique(inst);
                }
                std::vector<CInstance*> changed(g_InstanceChangeDepth.m_pItems,
                                                g_InstanceChangeDepth.m_pItems +
                                                    g_InstanceChangeDepth.m_count);
                for (CInstance* inst : changed)
                    oracle.Remove(inst);
                for (CInstance* inst : changed)
                    oracle.Insert(inst);
                ChangeInstanceDepths();
            } else if (op < 7) {
                CInstance* inst = pick(active);
                Room_UnlinkActive(room_, inst);
                Room_AppendDeactive(room_, inst);
                oracle.Remove(inst);
                parked.push_back(inst);
            } else if (op < 8 && !parked.empty()) {
                CInstance* inst = pick(parked);
                Room_UnlinkDeactive(room_, inst);
                Room_InsertActiveSorted(room_, inst);
                oracle.Insert(inst);
                active.push_back(inst);
            } else {
                CInstance* inst = pick(active);
                Room_UnlinkActive(room_, inst);
                oracle.Remove(inst);
                delete inst;
            }
            ASSERT_EQ(Active(), oracle.Ids()) << "seed " << seed << ", step " << step;
        }
        for (CInstance* inst : active) {
            Room_UnlinkActive(room_, inst);
            delete inst;
        }
        for (CInstance* inst : parked) {
            Room_UnlinkDeactive(room_, inst);
            delete inst;
        }
        ASSERT_EQ(room_->m_pFirstActive, nullptr);
    }
}

// The frame's walk over the active list (through its order array) against
// the plain walk along the links, on two rooms that the same random
// creations, removals and depth changes build; the visits themselves create,
// remove and re-sort instances too, with the same choices in both rooms (equal
// seeds), so both walks must meet the same instances in the same order.
TEST_F(RoomInstancesTest, ActiveWalkVisitsWhatThePlainWalkVisits) {
    g_isTarsel = false;
    struct Side {
        Side(CRoom* r, unsigned seed) : room(r), rng(seed) {}
        CRoom* room;
        std::mt19937 rng;
        std::vector<CInstance*> linked; // in the active list
        std::vector<CInstance*> made;   // freed at the end
        int nextId = 1;

        void Change() {
            const unsigned op = rng() % 4;
            if (linked.empty() || op == 0) {
                CInstance* inst = CInstance::Alloc(0, 0, nextId++, -1, false);
                inst->i_depth = (float)(rng() % 5);
                Room_InsertActiveSorted(room, inst);
                linked.push_back(inst);
                made.push_back(inst);
                return;
            }
            const size_t i = rng() % linked.size();
            CInstance* inst = linked[i];
            Room_UnlinkActive(room, inst);
            if (op == 1) {
                linked.erase(linked.begin() + (std::ptrdiff_t)i);
                return;
            }
            inst->i_depth = (float)(rng() % 5); // re-sorted, maybe to the tail
            Room_InsertActiveSorted(room, inst);
        }
    };
    auto ids = [](CRoom* room) {
        std::vector<int> out;
        for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNextInRoom)
            out.push_back(i->i_id);
        return out;
    };
    for (unsigned seed : {1u, 2u, 3u}) {
        CRoom other;
        Side array(room_, seed);
        Side plain(&other, seed);
        for (int round = 0; round < 300; ++round) {
            for (int n = (int)(array.rng() % 6); n > 0; --n)
                array.Change();
            for (int n = (int)(plain.rng() % 6); n > 0; --n)
                plain.Change();
            std::vector<int> viaArray, viaLinks;
            Room_ForEachActive(room_, [&](CInstance* inst) {
                viaArray.push_back(inst->i_id);
                if (array.rng() % 8 == 0) array.Change();
            });
            for (CInstance* inst = other.m_pFirstActive; inst != nullptr; inst = inst->m_pNextInRoom) {
                viaLinks.push_back(inst->i_id);
                if (plain.rng() % 8 == 0) plain.Change();
            }
            ASSERT_EQ(viaArray, viaLinks) << "seed " << seed << ", round " << round;
            const std::vector<int> order = ids(room_);
            ASSERT_EQ(order, ids(&other));
            std::vector<int> fromArray;
            for (CInstance* inst : Room_ActiveOrder(room_))
                fromArray.push_back(inst->i_id);
            ASSERT_EQ(fromArray, order) << "seed " << seed << ", round " << round;
        }
        for (Side* side : {&array, &plain}) {
            for (CInstance* inst : side->linked)
                Room_UnlinkActive(side->room, inst);
            for (CInstance* inst : side->made)
                delete inst;
        }
    }
}

TEST_F(RoomInstancesTest, CreationTakesNewIdsAndRegistersTheInstance) {
    int obj = Object();
    CInstance* a = room_->AddInstance(10, 20, obj);
    CInstance* b = room_->AddInstance(0, 0, 7, obj);
    EXPECT_EQ(a->i_id, 100001);
    EXPECT_EQ(b->i_id, 100002);
    EXPECT_EQ(Room_Get_maxid(), 100002);
    EXPECT_EQ(Instance_Find(100001), a);
    EXPECT_EQ(Instance_Find(100002), b);
    EXPECT_EQ(b->i_depth, 7.0f);
    EXPECT_EQ(Object_Data(obj)->m_Instances.m_Count, 2);
    EXPECT_TRUE(a->m_Instflags & INSTFLAG_ON_LAYER);

    // The layer form with no layer makes nothing and takes no id.
    EXPECT_EQ(room_->AddInstance(0, 0, (CLayer*)nullptr, obj), nullptr);
    EXPECT_EQ(Room_Get_maxid(), 100002);
}

TEST_F(RoomInstancesTest, InstanceIdsStopAtTheLargestInsteadOfWrapping) {
    int obj = Object();
    Room_Set_maxid(INT32_MAX - 1);
    EXPECT_EQ(room_->AddInstance(0, 0, obj)->i_id, INT32_MAX);
    EXPECT_EQ(room_->AddInstance(0, 0, obj)->i_id, INT32_MAX);
    EXPECT_EQ(room_->AddInstanceToStorage(0, 0, obj), INT32_MAX);
    EXPECT_EQ(Room_Get_maxid(), INT32_MAX);
}

TEST_F(RoomInstancesTest, ChildOfCollidingParentJoinsCollisions) {
    int parent = Object(OBJ_FLAG_DEFAULT | OBJ_FLAG_COLLISION_EVENTS);
    int child = Object();
    Object_Data(child)->m_pParent = Object_Data(parent);
    room_->AddInstance(0, 0, child);
    EXPECT_TRUE(Object_Data(child)->m_Flags & OBJ_FLAG_IN_COLLISION);
}

TEST_F(RoomInstancesTest, ManagedCreationUnderGuardIsRefusedWithoutLeftovers) {
    int obj = Object(OBJ_FLAG_DEFAULT | OBJ_FLAG_MANAGED);
    g_nManagedObjectGuard = 1;
    g_fSuppressErrors = true;
    Code_Error_Occured = false;
    CLayer* layer = CLayerManager::AddLayer(room_, 0, "Instances");
    EXPECT_EQ(room_->AddInstance(0, 0, 5, obj), nullptr);
    EXPECT_EQ(room_->AddInstance(0, 0, layer, obj), nullptr);
    EXPECT_TRUE(Code_Error_Occured);
    g_fSuppressErrors = false;
    Code_Error_Occured = false;
    EXPECT_EQ(Room_Get_maxid(), 100000);
    EXPECT_EQ(Object_Data(obj)->m_Instances.m_Count, 0);
    EXPECT_TRUE(Active().empty());
    // The plain form is the rollback's own path and is not guarded.
    EXPECT_NE(room_->AddInstance(0, 0, obj), nullptr);
}

TEST_F(RoomInstancesTest, RemoveMarkedDeletesFromBothListsAndThePendingLists) {
    CInstance* a = room_->AddInstance(0, 0, 1, -1);
    CInstance* b = room_->AddInstance(0, 0, 2, -1);
    CInstance* c = room_->AddInstance(0, 0, 3, -1);
    CInstance* d = room_->AddInstance(0, 0, 4, -1);
    int ida = a->i_id, idb = b->i_id, idc = c->i_id, idd = d->i_id;
    d->SetDeactivated(true);
    room_->UpdateActive();
    ASSERT_EQ(Deactive(), std::vector<int>({idd}));
    g_InstanceChangeDepth.AddUnique(b);
    Mark(b);
    Mark(d);
    room_->RemoveMarked(false);
    EXPECT_EQ(Active(), std::vector<int>({ida, idc}));
    EXPECT_TRUE(Deactive().empty());
    EXPECT_EQ(Instance_Find(idb), nullptr);
    EXPECT_EQ(Instance_Find(idd), nullptr);
    EXPECT_EQ(g_InstanceChangeDepth.m_count, 0);
    EXPECT_EQ(CInstance::ms_markedCount, 0);
}

// The per-step change lists keep their membership on the instance: adding
// twice lists once, each list its own, removal and clearing give it back.
TEST_F(RoomInstancesTest, ChangeListMembershipIsKeptPerList) {
    CInstance* a = room_->AddInstance(0, 0, 1, -1);
    CInstance* b = room_->AddInstance(0, 0, 2, -1);
    g_InstanceChangeDepth.AddUnique(a);
    g_InstanceChangeDepth.AddUnique(a);
    g_InstanceActivateDeactive.AddUnique(a);
    g_InstanceChangeDepth.AddUnique(b);
    EXPECT_EQ(g_InstanceChangeDepth.m_count, 2);
    EXPECT_TRUE(g_InstanceActivateDeactive.Contains(a));
    EXPECT_FALSE(g_InstanceActivateDeactive.Contains(b));
    g_InstanceChangeDepth.Remove(a);
    EXPECT_FALSE(g_InstanceChangeDepth.Contains(a));
    EXPECT_TRUE(g_InstanceActivateDeactive.Contains(a)) << "the other list keeps it";
    g_InstanceChangeDepth.Remove(a); // not listed: nothing
    EXPECT_EQ(g_InstanceChangeDepth.m_count, 1);
    g_InstanceChangeDepth.Clear();
    g_InstanceActivateDeactive.Clear();
    EXPECT_EQ(a->m_changeListMarks | b->m_changeListMarks, 0);
    g_InstanceChangeDepth.AddUnique(b);
    EXPECT_EQ(g_InstanceChangeDepth.m_count, 1) << "listed again after the clear";
    g_InstanceChangeDepth.Clear();
}

// Marked instances leave their objects' own and recursive lists together;
// what stays keeps its order, in both of the room's lists.
TEST_F(RoomInstancesTest, RemoveMarkedKeepsTheOrderOfEveryObjectList) {
    const int parent = Object();
    const int child = Object();
    const int lone = Object();
    Object_Data(child)->m_ParentIndex = parent;
    Object_Data(child)->m_pParent = Object_Data(parent);
    auto ids = [](const SLinkedList& list) {
        std::vector<int> out;
        for (SLinkedListNode* n = list.m_pFirst; n != nullptr; n = n->m_pNext)
            out.push_back(n->m_pObj->i_id);
        return out;
    };
    auto lists = [&] {
        std::vector<std::vector<int>> out;
        for (int obj : {parent, child, lone})
            for (const SLinkedList* list :
                 {&Object_Data(obj)->m_Instances, &Object_Data(obj)->m_Instances_Recursive})
                out.push_back(ids(*list));
        return out;
    };
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        const int objects[] = {parent, child, lone};
        std::vector<CInstance*> made;
        for (int i = 0; i < 400; ++i)
            made.push_back(room_->AddInstance(0, 0, (int)(rng() % 9), objects[rng() % 3]));
        for (CInstance* inst : made)
            if (rng() % 10 == 0) inst->SetDeactivated(true);
        room_->UpdateActive();
        std::set<int> marked;
        for (CInstance* inst : made)
            if (rng() % 3 == 0) {
                marked.insert(inst->i_id);
                Mark(inst);
            }
        std::vector<std::vector<int>> want = lists();
        for (std::vector<int>& list : want)
            list.erase(
                std::remove_if(list.begin(), list.end(), [&](int id) { return marked.count(id) != 0; }),
                list.end());
        room_->RemoveMarked(false);
        EXPECT_EQ(lists(), want) << "seed " << seed;
        EXPECT_EQ(room_->m_ActiveCount + room_->m_InactiveCount, (int32_t)(made.size() - marked.size()));
        room_->ClearInstances();
        room_->ClearDeactiveInstances();
    }
}

TEST_F(RoomInstancesTest, DeletingAnInstanceDeactivatedThisStepKeepsBothListsWhole) {
    CInstance* a = room_->AddInstance(0, 0, 1, -1);
    CInstance* b = room_->AddInstance(0, 0, 2, -1);
    CInstance* c = room_->AddInstance(0, 0, 3, -1);
    CInstance* d = room_->AddInstance(0, 0, 4, -1);
    d->SetDeactivated(true);
    room_->UpdateActive();
    b->SetDeactivated(true); // flag set, still in the active list
    int ida = a->i_id, idc = c->i_id, idd = d->i_id;
    room_->DeleteInstance(b, true);
    EXPECT_EQ(Active(), std::vector<int>({ida, idc}));
    EXPECT_EQ(Deactive(), std::vector<int>({idd}));
}

TEST_F(RoomInstancesTest, ManyMarkedInstancesRebuildTheCollisionTreeOnce) {
    for (int marked : {250, 251}) {
        const CollisionHookStats before = g_CollisionHookStats;
        for (int i = 0; i < marked; ++i)
            Mark(room_->AddInstance(0, 0, i % 7, -1));
        room_->RemoveMarked(false);
        int want = marked > 250 ? 1 : 0;
        EXPECT_EQ(g_CollisionHookStats.treeDelete - before.treeDelete, want) << marked;
        EXPECT_EQ(g_CollisionHookStats.treeRebuild - before.treeRebuild, want) << marked;
        EXPECT_EQ(room_->m_ActiveCount, 0);
    }
}

TEST_F(RoomInstancesTest, ProvisionallyDeadInstancesBeforeTheThresholdAreRemoved) {
    CInstance* early = room_->AddInstance(0, 0, 0, -1);
    CInstance* late = room_->AddInstance(0, 0, 0, -1);
    int idl = late->i_id;
    for (CInstance* i : {early, late})
        i->m_Instflags |= INSTFLAG_PROVISIONALLY_DEAD;
    early->m_DestroyedAtFrame = 4;
    late->m_DestroyedAtFrame = 9;
    CInstance::ms_provisionallyDeadCount = 2;
    g_ConfirmedRollbackFrame = 5;
    room_->RemoveMarked(false);
    EXPECT_EQ(Active(), std::vector<int>({idl}));
    EXPECT_EQ(CInstance::ms_provisionallyDeadCount, 1);
    // After the current frame: 9 < 9 + 1.
    g_CurrentRollbackFrame = 9;
    room_->RemoveMarked(true);
    EXPECT_TRUE(Active().empty());
}

TEST_F(RoomInstancesTest, UpdateActiveMovesBothWaysAndKeepsObjectLists) {
    int obj = Object();
    CInstance* a = room_->AddInstance(0, 0, 3, obj);
    CInstance* b = room_->AddInstance(0, 0, 1, obj);
    CInstance* c = room_->AddInstance(0, 0, 2, obj);
    int ida = a->i_id, idb = b->i_id, idc = c->i_id;
    c->SetDeactivated(true);
    b->SetDeactivated(true);
    room_->UpdateActive();
    EXPECT_EQ(Active(), std::vector<int>({ida}));
    EXPECT_EQ(Deactive(), std::vector<int>({idb, idc})); // list order, not depth
    EXPECT_EQ(Object_Data(obj)->m_Instances.m_Count, 1);

    c->SetDeactivated(false);
    room_->UpdateActive();
    EXPECT_EQ(Active(), std::vector<int>({idc, ida}));
    EXPECT_EQ(Deactive(), std::vector<int>({idb}));
    EXPECT_EQ(Object_Data(obj)->m_Instances.m_Count, 2);
}

TEST_F(RoomInstancesTest, ClearingRemovesEveryInstanceOrOnlyTheManagedOnes) {
    int managed = Object(OBJ_FLAG_DEFAULT | OBJ_FLAG_MANAGED | OBJ_FLAG_PERSISTENT);
    int plain = Object();
    CInstance* keep = room_->AddInstance(0, 0, plain);
    CInstance* m1 = room_->AddInstance(0, 0, managed);
    CInstance* m2 = room_->AddInstance(0, 0, managed);
    int idk = keep->i_id, id2 = m2->i_id;
    m2->SetDeactivated(true);
    room_->UpdateActive();
    g_InstanceChangeDepth.AddUnique(m1);
    room_->ClearManagedInstances();
    EXPECT_EQ(Active(), std::vector<int>({idk}));
    EXPECT_EQ(Deactive(), std::vector<int>({id2})); // deactivated managed ones stay
    EXPECT_EQ(g_InstanceChangeDepth.m_count, 0);

    room_->ClearInstances();
    room_->ClearDeactiveInstances();
    EXPECT_TRUE(Active().empty());
    EXPECT_TRUE(Deactive().empty());
    EXPECT_EQ(Instance_Find(idk), nullptr);
    EXPECT_EQ(Instance_Find(id2), nullptr);
}

TEST_F(RoomInstancesTest, PersistentInstanceLeavesAliveWithItsObject) {
    int obj = Object(OBJ_FLAG_DEFAULT | OBJ_FLAG_PERSISTENT);
    CInstance* p = room_->AddInstance(0, 0, obj);
    room_->RemovePersistentInstance(p);
    EXPECT_TRUE(Active().empty());
    EXPECT_EQ(p->m_pObject, Object_Data(obj));
    EXPECT_FALSE(p->m_Instflags & INSTFLAG_ON_LAYER);
    room_->AddInstance(p); // carried into the next room
    EXPECT_EQ(Active(), std::vector<int>({p->i_id}));
    EXPECT_EQ(Instance_Find(p->i_id), p);
}

// A data room with instance records, as loading or "room_instance_add" leaves it.
class RecordRoom {
public:
    explicit RecordRoom(std::vector<OvRoomInstance> recs) : recs_(std::move(recs)) {
        list_.resize(sizeof(int64_t) / sizeof(void*) + recs_.size() + 1);
        auto* l = reinterpret_cast<OvInstanceRecordList*>(list_.data());
        l->count = (int64_t)recs_.size();
        for (size_t i = 0; i < recs_.size(); ++i)
            l->records[i] = &recs_[i];
        room.m_pInstanceRecords = l;
    }
    ~RecordRoom() { room.m_pInstanceRecords = nullptr; }
    CRoom room;

private:
    std::vector<OvRoomInstance> recs_;
    std::vector<void*> list_;
};

OvRoomInstance Record(int object, int id, float xscale = 1.0f, uint32_t colour = 0xFFFFFFFF) {
    return OvRoomInstance{16, 32, object, id, -1, xscale, 1.0f, 0.5f, 2, colour, 0.0f, -1};
}

TEST_F(RoomInstancesTest, RecordInstancesSkipEmptyAndCarriedRecords) {
    int obj = Object();
    RecordRoom data({Record(obj, 100003), Record(-1, 100004), Record(obj, 100005, 2.0f, 0x80FF0000),
                     Record(obj, 100006)});
    CInstance carried(0, 0, 100006, obj, false);
    CInstance* list[] = {&carried};
    g_ppPersistentCarried = list;
    g_nPersistentCarried = 1;
    room_->CreateRecordInstances(&data.room);
    g_ppPersistentCarried = nullptr;
    g_nPersistentCarried = 0;

    ASSERT_EQ(room_->m_numCreatedInstances, 2);
    EXPECT_EQ(room_->m_createdInstanceIDs[0], 100003);
    EXPECT_EQ(room_->m_createdInstanceIDs[1], 100005);
    CInstance* plain = Instance_Find(100003);
    CInstance* tinted = Instance_Find(100005);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(Instance_Find(100004), nullptr);
    EXPECT_EQ(plain->i_x, 16.0f);
    EXPECT_EQ(plain->i_imagespeed, 0.5f);
    EXPECT_EQ(plain->i_imageindex, 2.0f);
    EXPECT_EQ(plain->m_pCreationCode, nullptr);
    EXPECT_TRUE(plain->m_Instflags & INSTFLAG_UNTRANSFORMED);
    EXPECT_EQ(tinted->i_imagescalex, 2.0f);
    EXPECT_EQ(tinted->i_imageblend, 0xFF0000u);
    EXPECT_FLOAT_EQ(tinted->i_imagealpha, 128.0f / 255.0f);
    EXPECT_FALSE(tinted->m_Instflags & INSTFLAG_UNTRANSFORMED);
    EXPECT_EQ(room_->m_ActiveCount, 2);
}

TEST_F(RoomInstancesTest, InstanceRecordsAddedAtRunTimeHaveNoCode) {
    CRoom data;
    int first = data.AddInstanceToStorage(10.9f, -3.7f, 2);
    int second = data.AddInstanceToStorage(0, 0, 3);
    EXPECT_EQ(first, 100001);
    EXPECT_EQ(second, 100002);
    data.ClearStorageInstances(); // leaves the records
    ASSERT_NE(data.m_pInstanceRecords, nullptr);
    ASSERT_EQ(data.m_pInstanceRecords->count, 2);
    const OvRoomInstance* r = data.m_pInstanceRecords->records[0];
    EXPECT_EQ(r->x, 10);
    EXPECT_EQ(r->y, -3);
    EXPECT_EQ(r->objectIndex, 2);
    EXPECT_EQ(r->creationCode, -1);
    EXPECT_EQ(r->preCreateCode, -1);
    EXPECT_EQ(r->colour, 0xFFFFFFFFu);
    EXPECT_EQ(data.m_pInstanceRecords->records[1]->id, 100002);

    // Started, the room makes the instances with no creation code.
    room_->CreateRecordInstances(&data);
    ASSERT_EQ(room_->m_numCreatedInstances, 2);
    CInstance* made = Instance_Find(100001);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_pCreationCode, nullptr);
    EXPECT_EQ(made->m_pPreCreationCode, nullptr);
}

TEST_F(RoomInstancesTest, DebugDumpsAtMostAThousandInstances) {
    static std::vector<std::string> lines;
    lines.clear();
    for (int i = 0; i < 1500; ++i)
        room_->AddInstance(0, 0, 0, -1);
    g_pConsoleListener = [](bool, const char* text) { lines.emplace_back(text); };
    room_->Debug();
    g_pConsoleListener = nullptr;
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines[0], "Dump active list\n");
    EXPECT_EQ(lines[1].rfind("0x", 0), 0u);
    EXPECT_EQ(lines[1].find("0x", 2), std::string::npos);
}

} // namespace
