// Object definitions (CObjectFr): the entries of the data file's object chunk,
// the table that holds them by index, parent linking with event inheritance,
// collision events expanded to descendants, each definition's instance lists,
// and the per-event object lists and collision pairs the runner consults.
//
// Main thread only. The loader calls Object_Init, then Object_Load with the
// "OBJT" chunk; the runner calls Create_Object_Lists when the game starts and
// builtins call it again after changing a parent or clearing an event.
//
// OBJT chunk (little-endian; offsets are positions in the data file, 0 = none):
//   0        u32  n, number of object indexes
//   4 + 4i   u32  offset of object i's record, 0 for an unused index
//
// Object record (format version g_wadVersion):
//   0 u32 name text offset   4 s32 sprite   8 visible   12 managed   16 solid
//   20 s32 depth   24 persistent   28 s32 parent index   32 s32 mask index
//   version >= 6: 36 uses physics  40 sensor  44 s32 shape  48 f32 density
//     52 f32 restitution  56 s32 collision group  60 f32 linear damping
//     64 f32 angular damping  68 s32 vertex count v
//   version >= 9: 72 f32 friction  76 awake  80 kinematic
//   then v x (f32 x, f32 y) vertices: at 84 from version 9, at 72 for 6..8
//   then the event lists: at 36 before version 6, else after the vertices
// Before version 9 friction is 0.2, awake true, kinematic false; before 6 there
// is no physics and no vertex.
//
// Event lists: u32 t, t x u32 list offsets (list k holds events of type k).
// A list: u32 m, m x u32 event record offsets. An event record: s32 event
// number, u32 action count, u32 offset of the first action record (its s32 at
// +32 is the code entry index; see CEvent::LoadFromChunk).
//
// Object flags:
//   0x1 solid  0x2 visible  0x4 persistent  0x8 takes part in collision events
//   0x10 default, kept  0x20 instances kept in the collision tree
//   0x40 collision events expanded  0x80 managed
//
// Event key: (type << 32) | the number's 32 bits.
// Types 0..MAX_EVENT_TYPE; type 4 (collision) numbers the other object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/support/containers/hash_map.h"
#include "engine/support/containers/hash_table.h"

class CEvent;
class CInstance;

constexpr int MAX_EVENT_TYPE = 14;
constexpr int EVENT_COLLISION = 4;

constexpr uint32_t OBJ_FLAG_SOLID = 0x1;
constexpr uint32_t OBJ_FLAG_VISIBLE = 0x2;
constexpr uint32_t OBJ_FLAG_PERSISTENT = 0x4;
constexpr uint32_t OBJ_FLAG_COLLISION_EVENTS = 0x8;
constexpr uint32_t OBJ_FLAG_DEFAULT = 0x10;
constexpr uint32_t OBJ_FLAG_IN_COLLISION = 0x20;
constexpr uint32_t OBJ_FLAG_EXPANDED = 0x40;
constexpr uint32_t OBJ_FLAG_MANAGED = 0x80;

// The number fills the low word as its 32 bits, so a negative number cannot
// spill into the type.
inline uint64_t Object_EventKey(int type, int number) {
    return ((uint64_t)(uint32_t)type << 32) | (uint64_t)(uint32_t)number;
}
inline int Object_EventKeyType(uint64_t key) {
    return (int)(uint32_t)(key >> 32);
}
inline int Object_EventKeyNumber(uint64_t key) {
    return (int)(uint32_t)key;
}

// Advances on every change of any definition's event map and of the object
// table; the dense event tables and the event summary compare it with the
// value they were built at and rebuild when it moved. Starts at 1.
extern uint64_t g_EventMapGeneration;

// A definition's event map: the CHashMap of the events by event key, whose
// changes (Insert, Delete, Init) advance g_EventMapGeneration. Entries are
// read through Find or the slot array and never written through them.
class CEventMap : public CHashMap<uint64_t, CEvent*, 3> {
public:
    void Insert(uint64_t key, CEvent* event) {
        ++g_EventMapGeneration;
        CHashMap::Insert(key, event);
    }
    bool Delete(uint64_t key) {
        ++g_EventMapGeneration;
        return CHashMap::Delete(key);
    }
    bool DeleteCheckKey(uint64_t key) { return Delete(key); }
    void Init() {
        ++g_EventMapGeneration;
        CHashMap::Init();
    }
    CEvent* const* Find(uint64_t key) { return CHashMap::Find(key); }
    CEvent* const* FindCheckKey(uint64_t key) { return CHashMap::Find(key); }
};

// A doubly linked list of instance pointers; nodes come from the memory
// manager and are appended at the end.
//
// Walks that run every frame read the list through Order(), an array of its
// nodes in list order, so that they step through contiguous memory and can
// fetch instances ahead instead of chasing one node at a time. m_Version
// advances on every change of the list; the array is rebuilt from the links
// when it was built at another version, except that an append to a current
// array extends it. A walk that sees m_Version move under it goes on along
// the links (the array no longer describes the list).
struct SLinkedListNode {
    SLinkedListNode* m_pNext;
    SLinkedListNode* m_pPrev;
    CInstance* m_pObj;
};
// How many nodes of one instance a batch removal takes out of a list.
struct SLinkedListDrop {
    CInstance* instance;
    int32_t count;
};
// One position of SLinkedList::Order(): the node and the instance it holds.
struct SLinkedListEntry {
    SLinkedListNode* node;
    CInstance* instance;
};
// The list's nodes head to tail: count entries, then one empty entry (both
// null), so that a walk reads its successor's entry without a bounds check.
struct SLinkedListOrder {
    const SLinkedListEntry* entries;
    size_t count;
};
struct SLinkedList {
    SLinkedListNode* m_pFirst = nullptr;
    SLinkedListNode* m_pLast = nullptr;
    int32_t m_Count = 0;
    uint64_t m_Version = 1;

    SLinkedList() = default;
    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    // The nodes head to tail, valid until the list changes (m_Version moves).
    SLinkedListOrder Order() {
        if (m_orderVersion != m_Version) BuildOrder();
        return {m_order.data(), m_order.size() - 1};
    }

    void Append(CInstance* instance);
    // Removes the first node holding the instance; false when none does.
    bool Remove(CInstance* instance);
    // For each of the n drops (sorted by instance address, one per
    // instance) removes the instance's first `count` nodes, as many as there
    // are when fewer, in one walk of the list. The counts are used up.
    void RemoveSorted(SLinkedListDrop* drops, size_t n);
    // Releases every node and the order array.
    void Clear();

private:
    void Unlink(SLinkedListNode* node);
    void BuildOrder();

    std::vector<SLinkedListEntry> m_order; // with the empty entry at the end once built
    uint64_t m_orderVersion = 0;           // m_Version m_order was built at; 0 never
};

class CObjectFr {
public:
    // Defaults (Clear), empty maps (8 event slots, 4 child slots), the index.
    explicit CObjectFr(int index);
    // Clear, then releases both maps. The events are not destroyed.
    ~CObjectFr();
    CObjectFr(const CObjectFr&) = delete;
    CObjectFr& operator=(const CObjectFr&) = delete;

    // Defaults (flags 0x12, sprite -1, depth 0, parent -1, mask -1, no parent
    // pointer), frees the name, releases both instance lists' nodes and empties
    // the event map (the events are not destroyed).
    void Clear();
    // Stores a copy of text (an empty or null text leaves no name).
    void SetName(const char* text);
    // Takes over a memory-manager buffer as the name.
    void SetNameRef(char* buffer);

    // Reads an object record of the chunk format above from file (fileSize
    // bytes; record is the record's offset). False, with a message on the
    // release console naming the object and the offset, when any part of the
    // record lies outside the file; the definition is then left cleared and
    // the events it had made are destroyed.
    bool LoadFromChunk(uint32_t record, const unsigned char* file, uint32_t fileSize);

    // The event under the key when this definition declared it, else null.
    CEvent* GetEventDirect(int type, int number);
    // The event under the key, own or inherited, or null: a search of the map.
    CEvent* GetEventRecursive(int type, int number);
    // The same event as GetEventRecursive, from the dense event table (rebuilt
    // first when any event map changed since it was built). Dispatch uses it.
    CEvent* LookupEvent(int type, int number) {
        if (m_eventTableGeneration != g_EventMapGeneration) BuildEventTable();
        if ((uint32_t)type <= (uint32_t)MAX_EVENT_TYPE && m_eventSpan[type] >= 0)
            return (uint32_t)number < (uint32_t)m_eventSpan[type] ? m_pEventTable[m_eventStart[type] + number]
                                                                  : nullptr;
        return GetEventRecursive(type, number);
    }
    // Whether the key is present; asserts for a type outside 0..MAX_EVENT_TYPE.
    bool HasEventRecursive(int type, int number);
    // True when a parent index up the chain equals index; the walk ends (false)
    // at a negative parent index or one that names no definition.
    bool IsDecendentOf(int index);

    // Appends to the own list and, for this and every ancestor, the recursive list.
    void AddInstance(CInstance* instance);
    // Removes from the own list and from this and every ancestor's recursive list.
    void RemoveInstance(CInstance* instance);
    // RemoveInstance on the object (m_pObject) of each instance that has one,
    // walking each list involved once instead of searching it per instance
    // (a room clearing thousands of instances). The object pointers stay.
    static void RemoveInstances(CInstance* const* instances, size_t count);
    // Releases both lists' nodes.
    void ClearInstanceInfo();

    // Inherits every ancestor's events this map has no entry for (nearest wins).
    void CopyParentEvents();
    // Gives each descendant of definition, not already present, the event under
    // (type, descendant index); a present key skips that descendant's subtree.
    void AddEventForChildrenRecursively(CEvent* event, CObjectFr* definition, int type);
    // Once per definition: collision events reach the other object's descendants,
    // and the parent's collision events are inherited.
    void ExpandCollisionEvents();
    // Removes every inherited entry.
    void ClearParentEvents();
    // Sets flag 0x20 on this and its descendants unless 0x8 or 0x20 is set already.
    void SetInCollisionRecursive();

    char* m_pName = nullptr;
    CObjectFr* m_pParent = nullptr;
    CHashMap<int, CObjectFr*, 2>* m_childrenMap;
    CEventMap* m_eventsMap;
    float* m_pPhysicsVertices = nullptr; // m_PhysicsVertexCount x (x, y) in pixels
    bool m_UsesPhysics = false;
    bool m_IsSensor = false;
    bool m_Awake = true;
    bool m_Kinematic = false;
    int32_t m_PhysicsShape = 0; // 0 circle, 1 box, 2 polygon
    int32_t m_PhysicsGroup = 0;
    float m_PhysicsDensity = 0.0f;
    float m_PhysicsRestitution = 0.0f;
    float m_PhysicsLinearDamping = 0.0f;
    float m_PhysicsAngularDamping = 0.0f;
    float m_PhysicsFriction = 0.2f;
    int32_t m_PhysicsVertexCount = 0;
    SLinkedList m_Instances;
    SLinkedList m_Instances_Recursive;
    uint32_t m_Flags = 0x12;
    int32_t m_SpriteIndex = -1;
    int32_t m_Depth = 0;
    int32_t m_ParentIndex = -1;
    int32_t m_MaskIndex = -1;
    int32_t m_ID;

    // Dense event table, built from m_eventsMap by BuildEventTable: the
    // events of type t with numbers 0 .. m_eventSpan[t] - 1 lie at
    // m_pEventTable[m_eventStart[t] + number] (null where the map has none).
    // Span 0: the type has no event; span -1: some number of the type lies
    // outside 0 .. DENSE_EVENT_NUMBERS - 1, and the type is searched in the map.
    static constexpr int DENSE_EVENT_NUMBERS = 256;
    CEvent** m_pEventTable = nullptr;
    uint64_t m_eventTableGeneration = 0; // g_EventMapGeneration it was built at; 0 never
    int32_t m_eventStart[MAX_EVENT_TYPE + 1] = {};
    int32_t m_eventSpan[MAX_EVENT_TYPE + 1] = {};

private:
    void FreePhysicsVertices();
    void BuildEventTable();
};

// --- the object table ------------------------------------------------------------
extern Hash<CObjectFr>* g_ObjectHash; // keyed by index, 512 buckets
extern int32_t g_ObjectNumber;        // indexes in use; the next index Object_Add gives
extern int32_t g_DummyObjectIndex;
extern bool g_AnyManagedObject;

// Function-classification bits of the data file (the loader sets them); bit
// 57 asks for collision pairs to be recorded.

// Does nothing.
void FINALIZE_Object_Class();
// g_ObjectNumber = 0 and a new empty table (an earlier one is destroyed).
void Object_Init();
// Reads the OBJT chunk (chunk, size bytes) of the data file (file, fileSize
// bytes): one definition per non-zero record offset, parents linked, events
// inherited and collision events expanded, then the dummy object at index n.
// False with a message on the release console when a count or offset lies
// outside the chunk or the file, a record or event is broken, or the parents
// form a cycle; the table is then left empty and g_ObjectNumber 0.
bool Object_Load(const unsigned char* chunk, uint32_t size, const unsigned char* file, uint32_t fileSize);
// Adds an empty definition "__OvInternalObject__<index>" at g_ObjectNumber
// (which increments) and returns its index.
int Object_Add();
void CreateDummyObject();
// Logs the object count; true.
bool Object_Prepare();
bool Object_Exists(int index);
// The definitions by index, kept beside the table (each entry is what the
// table finds for its index); g_ObjectArrayCount entries.
extern CObjectFr** g_ObjectArray;
extern int32_t g_ObjectArrayCount;
// The definition of an index, or null.
inline CObjectFr* Object_Data(int index) {
    return (uint32_t)index < (uint32_t)g_ObjectArrayCount ? g_ObjectArray[index] : nullptr;
}
// The definition's name, or "<undefined>". Owned by the definition.
const char* Object_Name(int index);
// The definition's name, or null when there is none (the memory manager's
// block headers, through g_SupportServices.objectName).
const char* Object_NameOrNull(int32_t index);
// Index of the first definition in table order named exactly name, or -1.
int Object_Find(const char* name);
// Removes and destroys the definition; true also when there was none.
bool Object_Delete(int index);
// Deletes every definition and the table; g_DummyObjectIndex and g_ObjectNumber 0.
void FINALIZE_Object_Main();
// ClearInstanceInfo on every definition.
void Object_ClearAllInstanceInfo();

// Links parents (children maps), copies parent events and expands collision
// events on every definition. False, with a message, when the parent indexes
// form a cycle (nothing is linked then).
bool PatchParents();

// --- event lists and collision pairs -----------------------------------------------
struct SObjectEventList {
    int32_t capacity;
    int32_t* indexes;
};
extern int32_t obj_numb_event[MAX_EVENT_TYPE + 1][256];
extern SObjectEventList obj_has_event[MAX_EVENT_TYPE + 1][256];

// The set of collision pair keys (max(a, b) << 32) | min(a, b), load factor 1.
extern std::unordered_set<uint64_t> g_col_pairs;
// The function classes of the game header (all ones before format 12; the
// header reader sets it). Bit 57 makes CreateColPairs record the pairs even
// without managed or physics objects.
extern uint64_t g_FunctionClassifications;
// Whether the pair of two object indexes is recorded (either order).
bool Object_IsColPair(int a, int b);

// Whether any definition's event map holds an event under (type, number),
// own or inherited; follows the event maps (not the lists below). Numbers of
// the dense range are answered from a summary of all maps, others by
// searching every definition. Object_AnyHasEventSearch is the slow way: it
// rebuilds the summary after any change of the maps or the table.
bool Object_AnyHasEventSearch(int type, int number);
extern uint64_t g_EventSummary[(MAX_EVENT_TYPE + 1) * CObjectFr::DENSE_EVENT_NUMBERS / 64];
extern uint64_t g_EventSummaryGeneration;
inline bool Object_AnyHasEvent(int type, int number) {
    const uint32_t bit = (uint32_t)type * CObjectFr::DENSE_EVENT_NUMBERS + (uint32_t)number;
    if ((uint32_t)type > (uint32_t)MAX_EVENT_TYPE ||
        (uint32_t)number >= (uint32_t)CObjectFr::DENSE_EVENT_NUMBERS ||
        g_EventSummaryGeneration != g_EventMapGeneration)
        return Object_AnyHasEventSearch(type, number);
    return (g_EventSummary[bit / 64] >> (bit % 64) & 1u) != 0;
}

// Lists the objects having event (type, n) for n = 0..max.
void CreateList(int type, int max);
void Create_Object_Lists();
void CreateColPairs();
// Releases every list and empties the pair set.
void FINALIZE_Object_Lists();
