// Object definitions: the object chunk in every format version, event
// inheritance, collision events reaching descendants, refused chunks, the
// instance lists, event lists and collision pairs.
#include "engine/script/instance/object_definition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/support/console.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/events.h"
#include "engine/script/code/options.h"
#include "engine/host/engine_services.h"
#include "tests/script/written_chunk.h"
#include "tools/datafile/writer.h"

namespace {

using testchunks::WrittenChunk;
// The object chunk's slots by index; nullopt leaves an index unused.
using Slots = std::vector<std::optional<datafile::Object>>;

// An object with a name, a parent and events (type, number) running code entry 0.
datafile::Object Obj(const char* name, int parent = -1, std::vector<datafile::Event> events = {}) {
    datafile::Object o;
    o.name = name;
    o.parent = parent;
    o.events = std::move(events);
    return o;
}

std::vector<std::string> g_lines;
void Capture(bool, const char* text) {
    g_lines.push_back(text);
}

class ObjectDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Object_Init();
        g_lines.clear();
        g_pConsoleListener = Capture;
    }
    void TearDown() override { Engine_ResetForTests(); }

    bool Load(WrittenChunk& w) {
        g_wadVersion = m_version;
        return Object_Load(w.Content(), w.ContentSize(), w.Data(), w.Size());
    }
    bool Load(const Slots& slots) {
        WrittenChunk w(datafile::ObjectsChunk(slots, m_version));
        return Load(w);
    }
    bool Logged(const char* text) const {
        for (const std::string& l : g_lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    int m_version = 9;
};

TEST_F(ObjectDefinitionTest, LoadsRecordsOfEveryVersion) {
    for (int version : {5, 8, 9}) {
        SCOPED_TRACE(version);
        Object_Init();
        datafile::Object wall = Obj("oWall", -1, {{3, 0}, {2, 11}});
        wall.sprite = 7;
        wall.depth = -20;
        wall.mask = 3;
        wall.solid = true;
        wall.visible = false;
        wall.persistent = true;
        wall.managed = true;
        wall.physics = true;
        wall.sensor = true;
        wall.shape = 2;
        wall.group = -3;
        wall.density = 0.5f;
        wall.restitution = 0.25f;
        wall.linear_damping = 0.125f;
        wall.angular_damping = 2.0f;
        wall.friction = 0.75f;
        wall.awake = false;
        wall.kinematic = true;
        // Shape vertices exist from version 6 on.
        if (version >= 6) wall.vertices = {{1, 2}, {3, 4}, {5, 6}};
        Slots slots(6); // indexes 2..5 unused
        slots[0] = wall;
        slots[1] = Obj("oFloor");
        m_version = version;
        ASSERT_TRUE(Load(slots));

        EXPECT_EQ(g_ObjectNumber, 7);
        EXPECT_EQ(g_DummyObjectIndex, 6);
        EXPECT_STREQ(Object_Name(6), "__OvInternalObject__6");
        EXPECT_FALSE(Object_Exists(5));
        EXPECT_STREQ(Object_Name(5), "<undefined>");

        CObjectFr* d = Object_Data(0);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->m_pName, "oWall");
        EXPECT_EQ(d->m_SpriteIndex, 7);
        EXPECT_EQ(d->m_Depth, -20);
        EXPECT_EQ(d->m_MaskIndex, 3);
        EXPECT_EQ(d->m_Flags & 0xFF,
                  0x10u | OBJ_FLAG_SOLID | OBJ_FLAG_PERSISTENT | OBJ_FLAG_MANAGED | OBJ_FLAG_EXPANDED);
        EXPECT_TRUE(g_AnyManagedObject);
        EXPECT_NE(d->GetEventDirect(3, 0), nullptr);
        EXPECT_NE(d->GetEventDirect(2, 11), nullptr);
        EXPECT_EQ(d->GetEventDirect(2, 10), nullptr);
        EXPECT_EQ(Object_Data(1)->m_Flags & 0xFF, 0x10u | OBJ_FLAG_VISIBLE | OBJ_FLAG_EXPANDED);

        if (version < 6) {
            EXPECT_FALSE(d->m_UsesPhysics);
            EXPECT_EQ(d->m_PhysicsVertexCount, 0);
            EXPECT_FLOAT_EQ(d->m_PhysicsFriction, 0.2f);
            continue;
        }
        EXPECT_TRUE(d->m_UsesPhysics);
        EXPECT_TRUE(d->m_IsSensor);
        EXPECT_EQ(d->m_PhysicsShape, 2);
        EXPECT_EQ(d->m_PhysicsGroup, -3);
        EXPECT_FLOAT_EQ(d->m_PhysicsDensity, 0.5f);
        EXPECT_FLOAT_EQ(d->m_PhysicsRestitution, 0.25f);
        EXPECT_FLOAT_EQ(d->m_PhysicsLinearDamping, 0.125f);
        EXPECT_FLOAT_EQ(d->m_PhysicsAngularDamping, 2.0f);
        ASSERT_EQ(d->m_PhysicsVertexCount, 3);
        EXPECT_FLOAT_EQ(d->m_pPhysicsVertices[0], 1.0f);
        EXPECT_FLOAT_EQ(d->m_pPhysicsVertices[5], 6.0f);
        EXPECT_FLOAT_EQ(d->m_PhysicsFriction, version >= 9 ? 0.75f : 0.2f);
        EXPECT_EQ(d->m_Awake, version < 9);
        EXPECT_EQ(d->m_Kinematic, version >= 9);
    }
}

TEST_F(ObjectDefinitionTest, ChildrenInheritFromTheNearestAncestor) {
    ASSERT_TRUE(Load(Slots{
        Obj("oGrand", -1, {{3, 0}, {8, 0}, {0, 0}, {7, -1}}), Obj("oParent", 0, {{3, 0}}),
        Obj("oChild", 1, {{0, 0}}), Obj("oOrphan", 42), // no such parent
    }));

    CObjectFr *grand = Object_Data(0), *parent = Object_Data(1), *child = Object_Data(2);
    EXPECT_EQ(child->m_pParent, parent);
    EXPECT_EQ(parent->m_pParent, grand);
    EXPECT_EQ(Object_Data(3)->m_pParent, nullptr);
    EXPECT_NE(parent->m_childrenMap->Find(2), nullptr);

    // Step: the parent's own event, not the grandparent's.
    EXPECT_EQ(child->GetEventRecursive(3, 0), parent->GetEventDirect(3, 0));
    EXPECT_EQ(child->GetEventDirect(3, 0), nullptr);
    EXPECT_EQ(child->GetEventRecursive(3, 0)->m_OwnerObjectID, 1);
    // Draw comes from two levels up; the child's own create is kept.
    EXPECT_EQ(child->GetEventRecursive(8, 0), grand->GetEventDirect(8, 0));
    EXPECT_EQ(child->GetEventRecursive(0, 0), child->GetEventDirect(0, 0));
    EXPECT_NE(child->GetEventDirect(0, 0), grand->GetEventDirect(0, 0));
    EXPECT_TRUE(child->HasEventRecursive(8, 0));
    EXPECT_FALSE(child->HasEventRecursive(8, 1));

    EXPECT_TRUE(child->IsDecendentOf(0));
    EXPECT_FALSE(parent->IsDecendentOf(2));
    EXPECT_FALSE(Object_Data(3)->IsDecendentOf(42));

    // A negative event number stays within its own type.
    EXPECT_NE(grand->GetEventRecursive(7, -1), nullptr);
    EXPECT_EQ(grand->GetEventRecursive(0, -1), nullptr);
    EXPECT_EQ(grand->GetEventRecursive(14, -1), nullptr);

    child->ClearParentEvents();
    EXPECT_EQ(child->GetEventRecursive(3, 0), nullptr);
    EXPECT_NE(child->GetEventRecursive(0, 0), nullptr);
}

TEST_F(ObjectDefinitionTest, CollisionEventsReachDescendantsOfTheOtherObject) {
    // A collides with B and with C; B's children are C and D; C's child is E.
    // A2 is a child of A.
    ASSERT_TRUE(Load(Slots{
        Obj("oA", -1, {{4, 1}, {4, 2}}),
        Obj("oB"),
        Obj("oC", 1),
        Obj("oD", 1),
        Obj("oE", 2),
        Obj("oA2", 0),
    }));

    CObjectFr* a = Object_Data(0);
    CEvent* withB = a->GetEventDirect(4, 1);
    CEvent* withC = a->GetEventDirect(4, 2);
    ASSERT_NE(withB, nullptr);
    ASSERT_NE(withC, nullptr);
    EXPECT_EQ(a->GetEventRecursive(4, 3), withB) << "D answers through B's event";
    EXPECT_EQ(a->GetEventRecursive(4, 2), withC) << "C keeps A's own event";
    EXPECT_EQ(a->GetEventRecursive(4, 4), withC) << "C's subtree takes C's event";
    EXPECT_EQ(Object_Data(5)->GetEventRecursive(4, 3), withB) << "A's child inherits the expansion";
    EXPECT_EQ(Object_Data(1)->GetEventRecursive(4, 0), nullptr);

    // Recorded pairs need bit 57, a managed object or physics.
    g_FunctionClassifications = 0;
    Create_Object_Lists();
    EXPECT_TRUE(g_col_pairs.empty());
    EXPECT_TRUE(a->m_Flags & OBJ_FLAG_COLLISION_EVENTS);
    EXPECT_TRUE(Object_Data(4)->m_Flags & OBJ_FLAG_COLLISION_EVENTS);
    EXPECT_FALSE(Object_Data(1)->m_Flags & OBJ_FLAG_IN_COLLISION);

    g_FunctionClassifications = 0x200000000000000ull;
    CreateColPairs();
    EXPECT_TRUE(Object_IsColPair(0, 3));
    EXPECT_TRUE(Object_IsColPair(4, 0));
    EXPECT_TRUE(Object_IsColPair(5, 1));
    EXPECT_FALSE(Object_IsColPair(1, 2));
    EXPECT_EQ(g_col_pairs.size(), 8u); // A and A2, each with B, C, D, E
    EXPECT_TRUE(Logged("CreateColPairs took"));

    // Objects already taking part are left alone; others join with their subtree.
    Object_Data(1)->m_Flags &= ~OBJ_FLAG_COLLISION_EVENTS;
    Object_Data(2)->m_Flags &= ~OBJ_FLAG_COLLISION_EVENTS;
    Object_Data(1)->SetInCollisionRecursive();
    EXPECT_TRUE(Object_Data(1)->m_Flags & OBJ_FLAG_IN_COLLISION);
    EXPECT_TRUE(Object_Data(2)->m_Flags & OBJ_FLAG_IN_COLLISION);
    EXPECT_FALSE(Object_Data(3)->m_Flags & OBJ_FLAG_IN_COLLISION);
}

TEST_F(ObjectDefinitionTest, BrokenChunksFailWithAMessageAndLeaveNoDefinitions) {
    // Version-9 object record: vertex count at 68, event list table at 84 when
    // there are no vertices; the chunk's offset table starts at content + 4.
    auto record = [](WrittenChunk& w, int i) { return w.U32(WrittenChunk::kContentAt + 4 + 4 * i); };
    struct Case {
        const char* what;
        void (*describe)(Slots& slots);
        void (*breakIt)(WrittenChunk& w, uint32_t record0);
        const char* message;
    } cases[] = {
        {"parent cycle",
         [](Slots& s) {
             s[0] = Obj("oA", 2);
             s[1] = Obj("oB", 0);
             s[2] = Obj("oC", 1);
         },
         nullptr, "parents form a cycle"},
        {"own parent", [](Slots& s) { s[0] = Obj("oA", 0); }, nullptr, "parents form a cycle"},
        {"object count past the chunk", [](Slots& s) { s[0] = Obj("oA"); },
         [](WrittenChunk& w, uint32_t) { w.Content()[0] = 0xFF; }, "do not fit"},
        {"record outside the file", [](Slots& s) { s[0] = Obj("oA"); },
         [](WrittenChunk& w, uint32_t) { w.PutU32(WrittenChunk::kContentAt + 4, w.Size() - 8); }, "record"},
        {"name outside the file", [](Slots& s) { s[0] = Obj("oA"); },
         [](WrittenChunk& w, uint32_t rec) { w.PutU32(rec, w.Size() + 100); }, "name"},
        {"vertex count past the file",
         [](Slots& s) {
             s[0] = Obj("oA");
             s[0]->vertices = {{1, 2}};
         },
         [](WrittenChunk& w, uint32_t rec) { w.PutU32(rec + 68, 0x10000000); }, "shape vertices"},
        {"event type count past the file", [](Slots& s) { s[0] = Obj("oA"); },
         [](WrittenChunk& w, uint32_t rec) { w.PutU32(rec + 84, 0x40000000); }, "event list table"},
        {"missing event list",
         [](Slots& s) {
             s[0] = Obj("oA", -1, {{3, 0}});
         },
         [](WrittenChunk& w, uint32_t rec) { w.PutU32(rec + 84 + 4 + 4 * 3, 0); }, "event list"},
        {"event record outside the file",
         [](Slots& s) {
             s[0] = Obj("oA", -1, {{0, 0}});
         },
         [](WrittenChunk& w, uint32_t rec) {
             uint32_t list = w.U32(rec + 84 + 4);
             w.PutU32(list + 4, w.Size() - 4);
         },
         "event record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object_Init();
        g_lines.clear();
        // A sound object first, so that a failure must also undo what was read.
        Slots slots(6);
        slots[5] = Obj("oFine", -1, {{3, 0}});
        c.describe(slots);
        WrittenChunk w(datafile::ObjectsChunk(slots, 9));
        if (c.breakIt != nullptr) c.breakIt(w, record(w, 0));
        EXPECT_FALSE(Load(w));
        EXPECT_TRUE(Logged(c.message)) << (g_lines.empty() ? "" : g_lines.back());
        EXPECT_TRUE(Logged("OBJT chunk"));
        EXPECT_EQ(g_ObjectNumber, 0);
        EXPECT_FALSE(Object_Exists(0));
        EXPECT_FALSE(Object_Exists(5));
        EXPECT_EQ(Object_Find("oFine"), -1);
    }
}

TEST_F(ObjectDefinitionTest, TableFindAddAndDelete) {
    ASSERT_TRUE(Load(Slots{Obj("Player"), Obj("oChild", 0)}));

    EXPECT_EQ(Object_Find("Player"), 0);
    EXPECT_EQ(Object_Find("player"), -1);
    EXPECT_EQ(Object_Find("oChild"), 1);

    int added = Object_Add();
    EXPECT_EQ(added, 3);
    EXPECT_EQ(g_ObjectNumber, 4);
    EXPECT_STREQ(Object_Name(added), "__OvInternalObject__3");

    // Deleting a parent leaves no child pointing at it.
    EXPECT_TRUE(Object_Delete(0));
    EXPECT_TRUE(Object_Delete(0));
    EXPECT_FALSE(Object_Exists(0));
    EXPECT_EQ(Object_Data(1)->m_pParent, nullptr);
    EXPECT_FALSE(Object_Data(1)->IsDecendentOf(0));
}

TEST_F(ObjectDefinitionTest, InstanceListsCoverAncestors) {
    ASSERT_TRUE(Load(Slots{Obj("oBase"), Obj("oMid", 0), Obj("oLeaf", 1)}));
    // The lists hold the pointers only; nothing is read through them here.
    auto* i1 = reinterpret_cast<CInstance*>(uintptr_t(0x1000));
    auto* i2 = reinterpret_cast<CInstance*>(uintptr_t(0x2000));
    CObjectFr *base = Object_Data(0), *mid = Object_Data(1), *leaf = Object_Data(2);

    leaf->AddInstance(i1);
    mid->AddInstance(i2);
    EXPECT_EQ(leaf->m_Instances.m_Count, 1);
    EXPECT_EQ(mid->m_Instances.m_Count, 1);
    EXPECT_EQ(base->m_Instances.m_Count, 0);
    EXPECT_EQ(base->m_Instances_Recursive.m_Count, 2);
    EXPECT_EQ(mid->m_Instances_Recursive.m_Count, 2);
    EXPECT_EQ(base->m_Instances_Recursive.m_pFirst->m_pObj, i1);
    EXPECT_EQ(base->m_Instances_Recursive.m_pLast->m_pObj, i2);

    leaf->RemoveInstance(i1);
    EXPECT_EQ(leaf->m_Instances.m_Count, 0);
    EXPECT_EQ(base->m_Instances_Recursive.m_Count, 1);
    EXPECT_EQ(base->m_Instances_Recursive.m_pFirst->m_pObj, i2);

    // A cycle made at run time (a parent changed by a builtin) cannot make a
    // walk up the chain endless.
    base->m_ParentIndex = 2;
    base->m_pParent = leaf;
    EXPECT_FALSE(leaf->IsDecendentOf(7));
    leaf->AddInstance(i1);
    leaf->RemoveInstance(i1);
    base->m_ParentIndex = -1;
    base->m_pParent = nullptr;

    Object_ClearAllInstanceInfo();
    EXPECT_EQ(mid->m_Instances.m_Count, 0);
    EXPECT_EQ(base->m_Instances_Recursive.m_pFirst, nullptr);
}

TEST_F(ObjectDefinitionTest, EventListsNameTheObjectsHavingEachEvent) {
    ASSERT_TRUE(Load(Slots{
        Obj("oAlarms", -1, {{2, 12}, {2, 13}, {3, 1}}),
        Obj("oNone"),
        Obj("oHeir", 0),
        Obj("oDraw", -1, {{8, 77}, {8, 78}}),
    }));
    Create_Object_Lists();

    EXPECT_EQ(obj_numb_event[2][12], 2);
    EXPECT_EQ(obj_has_event[2][12].indexes[0], 0);
    EXPECT_EQ(obj_has_event[2][12].indexes[1], 2);
    EXPECT_EQ(obj_numb_event[2][13], 0) << "alarm lists stop at 12";
    EXPECT_EQ(obj_numb_event[3][1], 2);
    EXPECT_EQ(obj_numb_event[3][0], 0);
    EXPECT_EQ(obj_numb_event[8][77], 1);
    EXPECT_EQ(obj_numb_event[8][78], 0);

    // Rebuilding after a change counts afresh.
    Object_Data(2)->ClearParentEvents();
    Create_Object_Lists();
    EXPECT_EQ(obj_numb_event[2][12], 1);
    FINALIZE_Object_Lists();
    EXPECT_EQ(obj_has_event[2][12].capacity, 0);
    EXPECT_EQ(obj_numb_event[3][1], 0);
}

TEST_F(ObjectDefinitionTest, EventsAddedAndParentsChangedAfterTheTableWasBuiltAreSeen) {
    ASSERT_TRUE(Load(Slots{
        Obj("oBase", -1, {{3, 0}}),
        Obj("oChild", 0),
        Obj("oOther", -1, {{8, 0}, {7, 300}}),
    }));
    CObjectFr *base = Object_Data(0), *child = Object_Data(1), *other = Object_Data(2);
    CEvent* step = base->GetEventDirect(3, 0);
    ASSERT_EQ(child->LookupEvent(3, 0), step);
    EXPECT_EQ(child->LookupEvent(3, 1), nullptr);
    EXPECT_EQ(other->LookupEvent(7, 300), other->GetEventDirect(7, 300)) << "a number past the dense range";
    EXPECT_TRUE(Object_AnyHasEvent(3, 0));
    EXPECT_FALSE(Object_AnyHasEvent(3, 1));

    // A begin step added to the base reaches the child once inherited.
    auto* begin = new CEvent();
    begin->m_OwnerObjectID = 0;
    base->m_eventsMap->Insert(Object_EventKey(3, 1), begin);
    EXPECT_EQ(base->LookupEvent(3, 1), begin);
    EXPECT_TRUE(Object_AnyHasEvent(3, 1));
    EXPECT_EQ(child->LookupEvent(3, 1), nullptr);
    child->CopyParentEvents();
    EXPECT_EQ(child->LookupEvent(3, 1), begin);

    // The child changes parent: the base's events go, the new parent's come.
    child->m_ParentIndex = 2;
    child->m_pParent = other;
    child->ClearParentEvents();
    child->CopyParentEvents();
    EXPECT_EQ(child->LookupEvent(3, 0), nullptr);
    EXPECT_EQ(child->LookupEvent(8, 0), other->GetEventDirect(8, 0));
    EXPECT_EQ(child->LookupEvent(7, 300), other->GetEventDirect(7, 300));

    // A deleted event is gone from the table and the summary.
    ASSERT_TRUE(base->m_eventsMap->Delete(Object_EventKey(3, 1)));
    delete begin;
    EXPECT_EQ(base->LookupEvent(3, 1), nullptr);
    EXPECT_FALSE(Object_AnyHasEvent(3, 1));
    // So is a deleted definition's.
    EXPECT_TRUE(Object_AnyHasEvent(3, 0));
    Object_Delete(0); // a deleted definition leaves its events to their owner
    EXPECT_FALSE(Object_AnyHasEvent(3, 0));
    delete step->m_pCode;
    delete step;
}

// Random object hierarchies with random events, loaded (inheritance and
// collision events expanded) and then changed at random (objects added and
// deleted, events added and removed, parents changed, definitions cleared),
// each change followed by lookups: the dense tables, the event summary and
// the index array answer as the map search and the object table do.
TEST_F(ObjectDefinitionTest, DenseTablesAnswerAsTheMapSearchThroughRandomChanges) {
    const int kTypes[] = {0, 2, 3, 4, 7, 8, 12, 14, 15, 99};
    const int kNumbers[] = {0, 1, 2, 7, 11, 12, 255, 256, 1000, -1, -7};
    auto randomKey = [&](std::mt19937& rng) {
        return Object_EventKey(kTypes[rng() % std::size(kTypes)], kNumbers[rng() % std::size(kNumbers)]);
    };
    // Every lookup of a few random keys, on every definition.
    auto checkLookups = [&](std::mt19937& rng, const char* when, int step) {
        for (int j = -1; j <= g_ObjectNumber + 1; ++j)
            ASSERT_EQ(Object_Data(j), j >= 0 ? g_ObjectHash->Find(j) : nullptr)
                << when << step << " index " << j;
        for (int probe = 0; probe < 8; ++probe) {
            uint64_t key = randomKey(rng);
            if (probe == 0) key = Object_EventKey(EVENT_COLLISION, (int)(rng() % 12));
            const int type = Object_EventKeyType(key), number = Object_EventKeyNumber(key);
            bool any = false;
            for (int j = 0; j < g_ObjectNumber; ++j) {
                CObjectFr* o = Object_Data(j);
                if (o == nullptr) continue;
                ASSERT_EQ(o->LookupEvent(type, number), o->GetEventRecursive(type, number))
                    << when << step << " object " << j << " event " << type << "." << number;
                any = any || o->GetEventRecursive(type, number) != nullptr;
            }
            ASSERT_EQ(Object_AnyHasEvent(type, number), any)
                << when << step << " event " << type << "." << number;
        }
    };

    const bool savedOvC = g_fOvC;
    g_fOvC = false; // the loaded events get no code: the test owns and deletes every event
    std::vector<std::unique_ptr<CEvent>> events;
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        Slots slots(10);
        for (int i = 0; i < 10; ++i) {
            if (rng() % 8 == 0) continue; // an unused index
            std::vector<datafile::Event> own;
            for (int e = (int)(rng() % 6); e > 0; --e) {
                const uint64_t key =
                    rng() % 3 == 0 ? Object_EventKey(EVENT_COLLISION, (int)(rng() % 10)) : randomKey(rng);
                if (Object_EventKeyType(key) <= MAX_EVENT_TYPE)
                    own.push_back({Object_EventKeyType(key), Object_EventKeyNumber(key)});
            }
            slots[i] = Obj("o", i > 0 && rng() % 3 != 0 ? (int)(rng() % (uint32_t)i) : -1, own);
        }
        ASSERT_TRUE(Load(slots));
        // The loaded events change hands (an event may sit under several keys).
        std::set<CEvent*> loaded;
        for (int j = 0; j < g_ObjectNumber; ++j)
            if (const CObjectFr* o = Object_Data(j))
                for (int k = 0; k < o->m_eventsMap->m_curSize; ++k)
                    if (o->m_eventsMap->m_elements[k].hash != 0)
                        loaded.insert(o->m_eventsMap->m_elements[k].v);
        for (CEvent* e : loaded)
            events.emplace_back(e);
        checkLookups(rng, "loaded, seed ", (int)seed);

        for (int op = 0; op < 2000; ++op) {
            const int index = (int)(rng() % (uint32_t)(g_ObjectNumber + 1));
            CObjectFr* d = Object_Data(index);
            // Leaves the parent's children, as a change of parent does.
            auto unlink = [](CObjectFr* o) {
                if (o->m_pParent != nullptr) o->m_pParent->m_childrenMap->Delete(o->m_ID);
            };
            switch (rng() % 8) {
            case 0:
                if (g_ObjectNumber < 24) Object_Add();
                break;
            case 1:
                if (rng() % 4 == 0) Object_Delete(index);
                break;
            case 2:
            case 3:
                if (d != nullptr) {
                    events.push_back(std::make_unique<CEvent>());
                    events.back()->m_OwnerObjectID = index;
                    d->m_eventsMap->Insert(randomKey(rng), events.back().get());
                }
                break;
            case 4:
                if (d != nullptr) d->m_eventsMap->Delete(randomKey(rng));
                break;
            case 5:
                if (d != nullptr) {
                    // A parent below the index keeps the chain acyclic.
                    unlink(d);
                    d->m_ParentIndex = index > 0 ? (int)(rng() % (uint32_t)index) - 1 : -1;
                    d->m_pParent = Object_Data(d->m_ParentIndex);
                    if (d->m_pParent != nullptr) d->m_pParent->m_childrenMap->Insert(index, d);
                    d->ClearParentEvents();
                    d->CopyParentEvents();
                }
                break;
            case 6:
                if (d != nullptr && rng() % 4 == 0) {
                    unlink(d);
                    d->Clear();
                }
                break;
            default:
                break;
            }
            checkLookups(rng, "op ", op);
        }
        // The events belong to the test: no definition may delete them.
        for (int j = 0; j < g_ObjectNumber; ++j)
            if (CObjectFr* o = Object_Data(j)) o->Clear();
        FINALIZE_Object_Main();
        Object_Init();
    }
    g_fOvC = savedOvC;
}

} // namespace
