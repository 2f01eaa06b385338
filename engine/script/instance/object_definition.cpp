// Object definitions: the OBJT reader, the object table, parent linking, event
// inheritance and collision-event expansion, instance lists, event lists and
// collision pairs.
#include "engine/script/instance/object_definition.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/support/console.h"
#include "engine/support/run_globals.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/code/options.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "engine/support/threads/timing.h"

Hash<CObjectFr>* g_ObjectHash = nullptr;
// Which (type, number) pairs of the dense range some definition has, one bit
// each, as of g_EventSummaryGeneration.
uint64_t g_EventSummary[(MAX_EVENT_TYPE + 1) * CObjectFr::DENSE_EVENT_NUMBERS / 64];
uint64_t g_EventSummaryGeneration = 0;
CObjectFr** g_ObjectArray = nullptr;
int32_t g_ObjectArrayCount = 0;
uint64_t g_EventMapGeneration = 1;
int32_t g_ObjectNumber = 0;
int32_t g_DummyObjectIndex = 0;
bool g_AnyManagedObject = false;

int32_t obj_numb_event[MAX_EVENT_TYPE + 1][256];
SObjectEventList obj_has_event[MAX_EVENT_TYPE + 1][256];
std::unordered_set<uint64_t> g_col_pairs;
uint64_t g_FunctionClassifications = ~0ull;

namespace {

constexpr int kObjectBuckets = 512;
constexpr uint32_t kMaxParentIndex = 99999;

// Scratch arrays of ExpandCollisionEvents: kept between calls, doubled when full.
CEvent** g_EventCache = nullptr;
CObjectFr** g_EventObjs = nullptr;
int g_EventCacheSize = 0;

void EnsureEventCache(int needed) {
    if (g_EventCacheSize == 0) g_EventCacheSize = 256;
    bool grow = g_EventCache == nullptr;
    while (needed > g_EventCacheSize) {
        g_EventCacheSize *= 2;
        grow = true;
    }
    if (!grow) return;
    g_EventCache = static_cast<CEvent**>(MemoryManager::ReAlloc(
        g_EventCache, sizeof(CEvent*) * (size_t)g_EventCacheSize, __FILE__, __LINE__, false));
    g_EventObjs = static_cast<CObjectFr**>(MemoryManager::ReAlloc(
        g_EventObjs, sizeof(CObjectFr*) * (size_t)g_EventCacheSize, __FILE__, __LINE__, false));
}

// Capacity of g_ObjectArray (entries past g_ObjectArrayCount are null).
int32_t g_ObjectArrayCapacity = 0;

// Sets the array entry of an index to what the table finds for it, after the
// table gained or lost a definition under that index.
void SyncObjectIndex(int index) {
    ++g_EventMapGeneration;
    if (index < 0) return;
    CObjectFr* d = g_ObjectHash != nullptr ? g_ObjectHash->Find(index) : nullptr;
    if (index >= g_ObjectArrayCount) {
        if (d == nullptr) return;
        if (index >= g_ObjectArrayCapacity) {
            int32_t capacity = std::max(16, g_ObjectArrayCapacity);
            while (capacity <= index)
                capacity = capacity > INT32_MAX / 2 ? INT32_MAX : capacity * 2;
            g_ObjectArray = static_cast<CObjectFr**>(MemoryManager::ReAlloc(
                g_ObjectArray, sizeof(CObjectFr*) * (size_t)capacity, __FILE__, __LINE__, false));
            std::fill(g_ObjectArray + g_ObjectArrayCapacity, g_ObjectArray + capacity, nullptr);
            g_ObjectArrayCapacity = capacity;
        }
        g_ObjectArrayCount = index + 1;
    }
    g_ObjectArray[index] = d;
}

void ReleaseObjectArray() {
    ++g_EventMapGeneration;
    MemoryManager::Free(g_ObjectArray);
    g_ObjectArray = nullptr;
    g_ObjectArrayCount = 0;
    g_ObjectArrayCapacity = 0;
}

// The definition a parent index names: indexes above 99999 (and negative ones,
// taken as unsigned) name none.
CObjectFr* ParentData(int32_t parentIndex) {
    if ((uint32_t)parentIndex > kMaxParentIndex) return nullptr;
    return Object_Data(parentIndex);
}

// Calls fn on each ancestor found through the parent indexes. A chain is never
// longer than the table, so a cycle made at run time cannot loop forever.
template <typename Fn> void ForEachAncestor(const CObjectFr* definition, Fn fn) {
    int limit = g_ObjectHash != nullptr ? g_ObjectHash->m_Count : 0;
    for (CObjectFr* a = ParentData(definition->m_ParentIndex); a != nullptr && limit-- > 0;
         a = ParentData(a->m_ParentIndex))
        fn(a);
}

template <typename Map, typename Fn> void ForEachEntry(Map* map, Fn fn) {
    for (int i = 0; i < map->m_curSize; ++i)
        if (map->m_elements[i].hash != 0) fn(map->m_elements[i].k, map->m_elements[i].v);
}

template <typename Fn> void ForEachDefinition(Fn fn) {
    if (g_ObjectHash == nullptr) return;
    for (int b = 0; b <= g_ObjectHash->m_HashingMask; ++b)
        for (HashNode<CObjectFr>* n = g_ObjectHash->m_pHashingTable[b].m_pFirst; n; n = n->m_pNext)
            if (n->m_pObj != nullptr) fn(n->m_pObj);
}

// Bounds-checked little-endian reads of the data file.
struct FileView {
    const unsigned char* file;
    uint32_t size;

    bool Has(uint64_t at, uint64_t bytes) const { return file != nullptr && at + bytes <= size; }
    uint32_t U32(uint64_t at) const {
        uint32_t v;
        memcpy(&v, file + at, 4);
        return v;
    }
    int32_t S32(uint64_t at) const { return (int32_t)U32(at); }
    float F32(uint64_t at) const {
        float v;
        memcpy(&v, file + at, 4);
        return v;
    }
    // The zero-terminated text at an offset, or null when it runs past the file.
    const char* Text(uint32_t at) const {
        if (file == nullptr || at >= size) return nullptr;
        const void* end = memchr(file + at, 0, size - at);
        return end != nullptr ? reinterpret_cast<const char*>(file + at) : nullptr;
    }
};

bool BadRecord(int index, uint64_t at, const char* what) {
    rel_csol.Output("OBJT chunk: object %d: %s at offset %" PRIu64 " lies outside the data file\n", index,
                    what, at);
    return false;
}

// Gathers the events this definition declared (once each).
void CollectOwnEvents(CObjectFr* definition, std::vector<CEvent*>& out) {
    ForEachEntry(definition->m_eventsMap, [&](uint64_t, CEvent* e) {
        if (e != nullptr && e->m_OwnerObjectID == definition->m_ID) out.push_back(e);
    });
}

// Deletes gathered events with their code. Every event is gathered before any
// is deleted, since other definitions' maps hold the inherited ones too.
void DeleteEvents(std::vector<CEvent*>& events) {
    std::sort(events.begin(), events.end());
    events.erase(std::unique(events.begin(), events.end()), events.end());
    for (CEvent* e : events) {
        delete e->m_pCode;
        delete e;
    }
    events.clear();
}

void DeleteOwnEvents(CObjectFr* definition) {
    std::vector<CEvent*> own;
    CollectOwnEvents(definition, own);
    DeleteEvents(own);
}

void DestroyDefinition(CObjectFr* definition) {
    DeleteOwnEvents(definition);
    delete definition;
}

} // namespace

// --- instance lists ------------------------------------------------------------------------

void SLinkedList::Append(CInstance* instance) {
    auto* node = static_cast<SLinkedListNode*>(
        MemoryManager::Alloc(sizeof(SLinkedListNode), "../Platform/SLinkedList.h", 143, true));
    node->m_pObj = instance;
    node->m_pPrev = m_pLast;
    if (m_pLast != nullptr)
        m_pLast->m_pNext = node;
    else
        m_pFirst = node;
    m_pLast = node;
    ++m_Count;
    // A current order stays current with the new tail added.
    const bool current = m_orderVersion == m_Version;
    ++m_Version;
    if (current) {
        m_order.back() = {node, instance};
        m_order.push_back({nullptr, nullptr});
        m_orderVersion = m_Version;
    }
}

void SLinkedList::BuildOrder() {
    m_order.clear();
    m_order.reserve((size_t)(m_Count > 0 ? m_Count : 0) + 1);
    for (SLinkedListNode* n = m_pFirst; n != nullptr; n = n->m_pNext)
        m_order.push_back({n, n->m_pObj});
    m_order.push_back({nullptr, nullptr});
    m_orderVersion = m_Version;
}

void SLinkedList::Unlink(SLinkedListNode* n) {
    if (n->m_pPrev != nullptr)
        n->m_pPrev->m_pNext = n->m_pNext;
    else
        m_pFirst = n->m_pNext;
    if (n->m_pNext != nullptr)
        n->m_pNext->m_pPrev = n->m_pPrev;
    else
        m_pLast = n->m_pPrev;
    MemoryManager::Free(n);
    --m_Count;
    ++m_Version;
}

bool SLinkedList::Remove(CInstance* instance) {
    for (SLinkedListNode* n = m_pFirst; n != nullptr; n = n->m_pNext) {
        if (n->m_pObj != instance) continue;
        Unlink(n);
        return true;
    }
    return false;
}

void SLinkedList::RemoveSorted(SLinkedListDrop* drops, size_t n) {
    auto byInstance = [](const SLinkedListDrop& d, const CInstance* i) {
        return std::less<>()(d.instance, i);
    };
    size_t left = n;
    for (SLinkedListNode* node = m_pFirst; node != nullptr && left > 0;) {
        SLinkedListNode* next = node->m_pNext;
        SLinkedListDrop* d = std::lower_bound(drops, drops + n, node->m_pObj, byInstance);
        if (d != drops + n && d->instance == node->m_pObj && d->count > 0) {
            Unlink(node);
            if (--d->count == 0) --left;
        }
        node = next;
    }
}

void SLinkedList::Clear() {
    for (SLinkedListNode* n = m_pFirst; n != nullptr;) {
        SLinkedListNode* next = n->m_pNext;
        MemoryManager::Free(n);
        n = next;
    }
    m_pFirst = m_pLast = nullptr;
    m_Count = 0;
    ++m_Version;
    std::vector<SLinkedListEntry>().swap(m_order);
}

// --- CObjectFr -------------------------------------------------------------------------------

CObjectFr::CObjectFr(int index)
    : m_childrenMap(new CHashMap<int, CObjectFr*, 2>()), m_eventsMap(new CEventMap()), m_ID(index) {
    Clear();
}

CObjectFr::~CObjectFr() {
    Clear();
    FreePhysicsVertices();
    MemoryManager::Free(m_pEventTable);
    delete m_childrenMap;
    delete m_eventsMap;
}

void CObjectFr::FreePhysicsVertices() {
    MemoryManager::Free(m_pPhysicsVertices);
    m_pPhysicsVertices = nullptr;
    m_PhysicsVertexCount = 0;
}

void CObjectFr::Clear() {
    m_Flags = 0x12;
    m_SpriteIndex = -1;
    m_Depth = 0;
    m_ParentIndex = -1;
    m_MaskIndex = -1;
    m_pParent = nullptr;
    MemoryManager::Free(m_pName);
    m_pName = nullptr;
    m_Instances.Clear();
    m_Instances_Recursive.Clear();
    MemoryManager::Free(m_eventsMap->m_elements);
    m_eventsMap->Init();
}

void CObjectFr::SetName(const char* text) {
    MemoryManager::Free(m_pName);
    m_pName = nullptr;
    if (text == nullptr || *text == '\0') return;
    size_t n = strlen(text) + 1;
    m_pName = static_cast<char*>(MemoryManager::Alloc(n, "Files/Object/Object_Class", 288, false));
    memcpy(m_pName, text, n);
}

void CObjectFr::SetNameRef(char* buffer) {
    MemoryManager::Free(m_pName);
    m_pName = buffer;
}

bool CObjectFr::LoadFromChunk(uint32_t record, const unsigned char* file, uint32_t fileSize) {
    Clear();
    FreePhysicsVertices();
    FileView f{file, fileSize};
    const int version = g_wadVersion;
    uint64_t fixed = version >= 9 ? 84 : version >= 6 ? 72 : 36;
    if (!f.Has(record, fixed)) return BadRecord(m_ID, record, "record");

    m_SpriteIndex = f.S32(record + 4);
    m_Depth = f.S32(record + 20);
    m_ParentIndex = f.S32(record + 28);
    m_MaskIndex = f.S32(record + 32);
    bool visible = f.U32(record + 8) != 0, managed = f.U32(record + 12) != 0;
    bool solid = f.U32(record + 16) != 0, persistent = f.U32(record + 24) != 0;

    uint64_t lists = record + 36;
    int32_t vertexCount = 0;
    if (version >= 6) {
        vertexCount = f.S32(record + 68);
        uint64_t vertices = record + (version >= 9 ? 84 : 72);
        if (vertexCount < 0 || !f.Has(vertices, (uint64_t)vertexCount * 8))
            return BadRecord(m_ID, vertices, "shape vertices");
        lists = vertices + (uint64_t)vertexCount * 8;
    }

    // Every list and event record is checked before anything is made, so a
    // broken record leaves no half-read definition behind.
    if (!f.Has(lists, 4)) return BadRecord(m_ID, lists, "event lists");
    uint32_t typeCount = f.U32(lists);
    if (!f.Has(lists + 4, (uint64_t)typeCount * 4)) return BadRecord(m_ID, lists, "event list table");
    for (uint32_t k = 0; k < typeCount; ++k) {
        uint32_t list = f.U32(lists + 4 + 4ull * k);
        if (list == 0 || !f.Has(list, 4)) return BadRecord(m_ID, list, "event list");
        uint32_t m = f.U32(list);
        if (!f.Has(list + 4ull, (uint64_t)m * 4)) return BadRecord(m_ID, list, "event record table");
        for (uint32_t e = 0; e < m; ++e) {
            uint32_t ev = f.U32(list + 4ull + 4ull * e);
            if (ev == 0 || !f.Has(ev, 12)) return BadRecord(m_ID, ev, "event record");
        }
    }

    m_Flags = (m_Flags & ~0x87u) | (solid ? OBJ_FLAG_SOLID : 0) | (visible ? OBJ_FLAG_VISIBLE : 0) |
              (persistent ? OBJ_FLAG_PERSISTENT : 0) | (managed ? OBJ_FLAG_MANAGED : 0);
    if (managed) g_AnyManagedObject = true;

    if (version >= 6) {
        m_UsesPhysics = f.U32(record + 36) != 0;
        m_IsSensor = f.U32(record + 40) != 0;
        m_PhysicsShape = f.S32(record + 44);
        m_PhysicsDensity = f.F32(record + 48);
        m_PhysicsRestitution = f.F32(record + 52);
        m_PhysicsGroup = f.S32(record + 56);
        m_PhysicsLinearDamping = f.F32(record + 60);
        m_PhysicsAngularDamping = f.F32(record + 64);
        if (version >= 9) {
            m_PhysicsFriction = f.F32(record + 72);
            m_Awake = f.U32(record + 76) != 0;
            m_Kinematic = f.U32(record + 80) != 0;
        } else {
            m_PhysicsFriction = 0.2f;
            m_Awake = true;
            m_Kinematic = false;
        }
        m_PhysicsVertexCount = vertexCount;
        if (vertexCount > 0) {
            size_t bytes = (size_t)vertexCount * 8;
            m_pPhysicsVertices = static_cast<float*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
            memcpy(m_pPhysicsVertices, file + (lists - bytes), bytes);
        }
    } else {
        m_UsesPhysics = m_IsSensor = m_Kinematic = false;
        m_Awake = true;
        m_PhysicsFriction = 0.2f;
    }

    for (uint32_t k = 0; k < typeCount; ++k) {
        uint32_t list = f.U32(lists + 4 + 4ull * k);
        uint32_t m = f.U32(list);
        for (uint32_t e = 0; e < m; ++e) {
            uint32_t ev = f.U32(list + 4ull + 4ull * e);
            auto* event = new CEvent();
            event->m_OwnerObjectID = m_ID;
            if (!event->LoadFromChunk(ev + 4, file, fileSize)) {
                delete event;
                DeleteOwnEvents(this);
                Clear();
                FreePhysicsVertices();
                return false;
            }
            uint64_t key = Object_EventKey((int)k, f.S32(ev));
            // A later record with the same key replaces the earlier one, which
            // nothing else refers to yet.
            if (CEvent* const* old = m_eventsMap->Find(key)) {
                delete (*old)->m_pCode;
                delete *old;
            }
            m_eventsMap->Insert(key, event);
        }
    }
    return true;
}

CEvent* CObjectFr::GetEventDirect(int type, int number) {
    CEvent* e = GetEventRecursive(type, number);
    return (e != nullptr && e->m_OwnerObjectID == m_ID) ? e : nullptr;
}

CEvent* CObjectFr::GetEventRecursive(int type, int number) {
    CEvent* const* e = m_eventsMap->Find(Object_EventKey(type, number));
    return e != nullptr ? *e : nullptr;
}

void CObjectFr::BuildEventTable() {
    // First the span of every type: its largest number plus one, or -1 when
    // a number lies outside the dense range. Types above MAX_EVENT_TYPE stay
    // in the map alone (LookupEvent searches it for them).
    int32_t span[MAX_EVENT_TYPE + 1] = {};
    ForEachEntry(m_eventsMap, [&](uint64_t key, CEvent*) {
        const uint32_t type = (uint32_t)Object_EventKeyType(key);
        if (type > (uint32_t)MAX_EVENT_TYPE || span[type] < 0) return;
        const uint32_t number = (uint32_t)Object_EventKeyNumber(key);
        if (number >= (uint32_t)DENSE_EVENT_NUMBERS)
            span[type] = -1;
        else
            span[type] = std::max(span[type], (int32_t)number + 1);
    });
    int32_t total = 0;
    for (int t = 0; t <= MAX_EVENT_TYPE; ++t) {
        m_eventSpan[t] = span[t];
        m_eventStart[t] = total;
        if (span[t] > 0) total += span[t];
    }
    MemoryManager::Free(m_pEventTable);
    m_pEventTable = total > 0 ? static_cast<CEvent**>(MemoryManager::Alloc(sizeof(CEvent*) * (size_t)total,
                                                                           __FILE__, __LINE__, true))
                              : nullptr;
    ForEachEntry(m_eventsMap, [&](uint64_t key, CEvent* event) {
        const uint32_t type = (uint32_t)Object_EventKeyType(key);
        if (type > (uint32_t)MAX_EVENT_TYPE || span[type] <= 0) return;
        m_pEventTable[m_eventStart[type] + Object_EventKeyNumber(key)] = event;
    });
    m_eventTableGeneration = g_EventMapGeneration;
}

bool CObjectFr::HasEventRecursive(int type, int number) {
    OV_ASSERT_NAMED(((type < 0) || (type > MAX_EVENT_TYPE)) == false,
                    "((etype < 0) || (etype > MAX_EVENT_TYPE)) == false", "Files/Object/Object_Class", 740);
    return m_eventsMap->Find(Object_EventKey(type, number)) != nullptr;
}

bool CObjectFr::IsDecendentOf(int index) {
    int limit = g_ObjectHash != nullptr ? g_ObjectHash->m_Count : 0;
    for (int32_t p = m_ParentIndex; p >= 0 && limit-- >= 0;) {
        CObjectFr* d = Object_Data(p);
        if (d == nullptr) return false;
        if (p == index) return true;
        p = d->m_ParentIndex;
    }
    return false;
}

namespace {

// The lists that hold an instance of obj, in order: obj's own list, then the
// recursive list of obj and of each ancestor. A parent cycle is cut after as
// many steps as there are definitions (its lists then come up more than once).
template <typename Fn> void ForEachInstanceList(CObjectFr* obj, Fn fn) {
    fn(obj->m_Instances);
    int limit = g_ObjectHash != nullptr ? g_ObjectHash->m_Count : 0;
    for (CObjectFr* d = obj; d != nullptr && limit-- >= 0; d = d->m_pParent)
        fn(d->m_Instances_Recursive);
}

} // namespace

void CObjectFr::AddInstance(CInstance* instance) {
    ForEachInstanceList(this, [instance](SLinkedList& list) { list.Append(instance); });
}

void CObjectFr::RemoveInstance(CInstance* instance) {
    ForEachInstanceList(this, [instance](SLinkedList& list) { list.Remove(instance); });
}

void CObjectFr::RemoveInstances(CInstance* const* instances, size_t count) {
    // Each removal takes the instance's first node in that list, so removals
    // of different instances do not interfere and one walk per list does
    // them all. One entry per removal RemoveInstance would make, sorted so
    // that a list's entries lie together, ordered by instance.
    std::vector<std::pair<SLinkedList*, CInstance*>> removals;
    for (size_t i = 0; i < count; ++i) {
        CInstance* instance = instances[i];
        if (instance->m_pObject == nullptr) continue;
        ForEachInstanceList(instance->m_pObject,
                            [&](SLinkedList& list) { removals.emplace_back(&list, instance); });
    }
    std::sort(removals.begin(), removals.end(), [](const auto& a, const auto& b) {
        std::less<> less;
        return a.first != b.first ? less(a.first, b.first) : less(a.second, b.second);
    });
    std::vector<SLinkedListDrop> drops;
    for (size_t i = 0; i < removals.size();) {
        SLinkedList* list = removals[i].first;
        drops.clear();
        for (; i < removals.size() && removals[i].first == list; ++i) {
            if (!drops.empty() && drops.back().instance == removals[i].second)
                ++drops.back().count;
            else
                drops.push_back({removals[i].second, 1});
        }
        list->RemoveSorted(drops.data(), drops.size());
    }
}

void CObjectFr::ClearInstanceInfo() {
    m_Instances.Clear();
    m_Instances_Recursive.Clear();
}

void CObjectFr::CopyParentEvents() {
    ForEachAncestor(this, [this](CObjectFr* ancestor) {
        // Inserting may grow this map only; the ancestor's map being walked is
        // never this one (the parents form no cycle).
        ForEachEntry(ancestor->m_eventsMap, [this](uint64_t key, CEvent* event) {
            if (m_eventsMap->Find(key) == nullptr) m_eventsMap->Insert(key, event);
        });
    });
}

void CObjectFr::AddEventForChildrenRecursively(CEvent* event, CObjectFr* definition, int type) {
    // Only this definition's event map changes; the children maps being walked do not.
    ForEachEntry(definition->m_childrenMap, [&](int, CObjectFr* c) {
        uint64_t key = Object_EventKey(type, c->m_ID);
        if (m_eventsMap->Find(key) != nullptr) return;
        m_eventsMap->Insert(key, event);
        AddEventForChildrenRecursively(event, c, type);
    });
}

void CObjectFr::ExpandCollisionEvents() {
    if (m_Flags & OBJ_FLAG_EXPANDED) return;
    if (m_pParent != nullptr && !(m_pParent->m_Flags & OBJ_FLAG_EXPANDED)) m_pParent->ExpandCollisionEvents();

    int count = 0;
    EnsureEventCache(1);
    ForEachEntry(m_eventsMap, [&](uint64_t key, CEvent* event) {
        if (Object_EventKeyType(key) != EVENT_COLLISION) return;
        CObjectFr* other = Object_Data(Object_EventKeyNumber(key));
        if (other == nullptr || other->m_childrenMap->m_numUsed == 0) return;
        EnsureEventCache(count + 1);
        g_EventCache[count] = event;
        g_EventObjs[count] = other;
        ++count;
    });
    for (int i = 0; i < count; ++i)
        AddEventForChildrenRecursively(g_EventCache[i], g_EventObjs[i], EVENT_COLLISION);

    if (m_pParent != nullptr) {
        ForEachEntry(m_pParent->m_eventsMap, [this](uint64_t key, CEvent* event) {
            if (Object_EventKeyType(key) != EVENT_COLLISION) return;
            if (Object_Data(Object_EventKeyNumber(key)) == nullptr) return;
            if (m_eventsMap->Find(key) == nullptr) m_eventsMap->Insert(key, event);
        });
    }
    m_Flags |= OBJ_FLAG_EXPANDED;
}

void CObjectFr::ClearParentEvents() {
    std::vector<uint64_t> inherited;
    ForEachEntry(m_eventsMap, [&](uint64_t key, CEvent* event) {
        if (event == nullptr || event->m_OwnerObjectID != m_ID) inherited.push_back(key);
    });
    for (uint64_t key : inherited)
        m_eventsMap->Delete(key);
}

void CObjectFr::SetInCollisionRecursive() {
    if (m_Flags & (OBJ_FLAG_COLLISION_EVENTS | OBJ_FLAG_IN_COLLISION)) return;
    m_Flags |= OBJ_FLAG_IN_COLLISION;
    ForEachEntry(m_childrenMap, [](int, CObjectFr* c) { c->SetInCollisionRecursive(); });
}

// --- the object table ------------------------------------------------------------------------

void FINALIZE_Object_Class() {}

void Object_Init() {
    if (g_ObjectHash != nullptr) FINALIZE_Object_Main();
    g_ObjectNumber = 0;
    g_ObjectHash = new Hash<CObjectFr>(kObjectBuckets);
    ReleaseObjectArray();
}

bool PatchParents() {
    // A cycle in the parent indexes would make every walk up the chain endless;
    // it is refused before anything is linked.
    bool cycle = false;
    int limit = g_ObjectHash->m_Count;
    ForEachDefinition([&](CObjectFr* d) {
        if (cycle) return;
        int steps = 0;
        for (CObjectFr* a = ParentData(d->m_ParentIndex); a != nullptr; a = ParentData(a->m_ParentIndex)) {
            if (a == d || ++steps > limit) {
                rel_csol.Output("OBJT chunk: object %d (%s) is its own ancestor: the parents form a cycle\n",
                                d->m_ID, d->m_pName ? d->m_pName : "");
                cycle = true;
                return;
            }
        }
    });
    if (cycle) return false;

    ForEachDefinition([](CObjectFr* d) {
        CObjectFr* parent = ParentData(d->m_ParentIndex);
        if (parent == nullptr) return;
        d->m_pParent = parent;
        parent->m_childrenMap->Insert(d->m_ID, d);
    });
    int64_t t0 = Timing_Time();
    ForEachDefinition([](CObjectFr* d) { d->CopyParentEvents(); });
    ForEachDefinition([](CObjectFr* d) { d->ExpandCollisionEvents(); });
    rel_csol.Output("Collision Event time(microsecs)=%ld\n", (long)(Timing_Time() - t0));
    return true;
}

bool Object_Load(const unsigned char* chunk, uint32_t size, const unsigned char* file, uint32_t fileSize) {
    if (g_ObjectHash == nullptr) Object_Init();
    // A broken chunk leaves an empty table: nothing half-linked survives.
    auto fail = []() {
        FINALIZE_Object_Main();
        Object_Init();
        return false;
    };
    if (chunk == nullptr || size < 4) {
        rel_csol.Output("OBJT chunk: %u bytes is too short for its object count\n", size);
        return fail();
    }
    uint32_t n;
    memcpy(&n, chunk, 4);
    if ((uint64_t)n * 4 > size - 4ull || n > (uint32_t)INT32_MAX - 1) {
        rel_csol.Output("OBJT chunk: %u objects do not fit in its %u bytes\n", n, size);
        return fail();
    }
    g_ObjectNumber = (int32_t)n;
    FileView f{file, fileSize};
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t record;
        memcpy(&record, chunk + 4 + 4ull * i, 4);
        if (record == 0) continue;
        auto* d = new CObjectFr((int)i);
        if (!d->LoadFromChunk(record, file, fileSize)) {
            delete d;
            return fail();
        }
        uint32_t nameAt = f.U32(record);
        if (nameAt != 0) {
            const char* name = f.Text(nameAt);
            if (name == nullptr) {
                BadRecord((int)i, nameAt, "name");
                DestroyDefinition(d);
                return fail();
            }
            d->SetName(name);
        }
        g_ObjectHash->Insert((int)i, d);
        SyncObjectIndex((int)i);
    }
    if (!PatchParents()) return fail();
    g_DummyObjectIndex = Object_Add();
    return true;
}

int Object_Add() {
    if (g_ObjectHash == nullptr) Object_Init();
    int index = g_ObjectNumber;
    auto* d = new CObjectFr(index);
    char name[64];
    snprintf(name, sizeof name, "__OvInternalObject__%d", index);
    d->SetName(name);
    g_ObjectHash->Insert(index, d);
    SyncObjectIndex(index);
    ++g_ObjectNumber;
    return index;
}

void CreateDummyObject() {
    g_DummyObjectIndex = Object_Add();
}

bool Object_Prepare() {
    rel_csol.Output("Preparing %d objects:\n", g_ObjectNumber);
    return true;
}

const char* Object_NameOrNull(int32_t index) {
    CObjectFr* d = Object_Data(index);
    return d != nullptr ? d->m_pName : nullptr;
}

bool Object_Exists(int index) {
    return Object_Data(index) != nullptr;
}

const char* Object_Name(int index) {
    CObjectFr* d = Object_Data(index);
    return (d != nullptr && d->m_pName != nullptr) ? d->m_pName : "<undefined>";
}

int Object_Find(const char* name) {
    if (name == nullptr) return -1;
    int found = -1;
    ForEachDefinition([&](CObjectFr* d) {
        if (found < 0 && d->m_pName != nullptr && strcmp(d->m_pName, name) == 0) found = d->m_ID;
    });
    return found;
}

bool Object_Delete(int index) {
    if (g_ObjectHash == nullptr || index < 0) return true;
    HashNode<CObjectFr>* node = g_ObjectHash->FindNode(index);
    if (node == nullptr) return true;
    CObjectFr* d = node->m_pObj;
    node->m_pObj = nullptr;
    g_ObjectHash->DeleteNode(node, eDelete_None);
    SyncObjectIndex(index);
    // Definitions keep pointers to their parent and children: unhook this one
    // so that nothing is left pointing at it.
    if (d->m_pParent != nullptr) d->m_pParent->m_childrenMap->Delete(d->m_ID);
    ForEachEntry(d->m_childrenMap, [](int, CObjectFr* c) { c->m_pParent = nullptr; });
    delete d;
    return true;
}

void FINALIZE_Object_Main() {
    if (g_ObjectHash != nullptr) {
        std::vector<CEvent*> events;
        ForEachDefinition([&](CObjectFr* d) { CollectOwnEvents(d, events); });
        DeleteEvents(events);
        ReleaseObjectArray();
        g_ObjectHash->Clear(eDelete_Delete);
        delete g_ObjectHash;
        g_ObjectHash = nullptr;
    }
    g_DummyObjectIndex = 0;
    g_ObjectNumber = 0;
    g_AnyManagedObject = false;
}

void Object_ClearAllInstanceInfo() {
    ForEachDefinition([](CObjectFr* d) { d->ClearInstanceInfo(); });
}

// --- event lists and collision pairs -------------------------------------------------------

bool Object_AnyHasEventSearch(int type, int number) {
    constexpr int kNumbers = CObjectFr::DENSE_EVENT_NUMBERS;
    if ((uint32_t)type > (uint32_t)MAX_EVENT_TYPE || (uint32_t)number >= (uint32_t)kNumbers) {
        bool any = false;
        ForEachDefinition([&](CObjectFr* d) { any = any || d->GetEventRecursive(type, number) != nullptr; });
        return any;
    }
    std::fill(std::begin(g_EventSummary), std::end(g_EventSummary), 0);
    ForEachDefinition([](CObjectFr* d) {
        ForEachEntry(d->m_eventsMap, [](uint64_t key, CEvent* event) {
            const uint32_t t = (uint32_t)Object_EventKeyType(key), n = (uint32_t)Object_EventKeyNumber(key);
            if (event == nullptr || t > (uint32_t)MAX_EVENT_TYPE || n >= (uint32_t)kNumbers) return;
            const uint32_t bit = t * kNumbers + n;
            g_EventSummary[bit / 64] |= 1ull << (bit % 64);
        });
    });
    g_EventSummaryGeneration = g_EventMapGeneration;
    return Object_AnyHasEvent(type, number);
}

bool Object_IsColPair(int a, int b) {
    uint64_t key = ((uint64_t)(uint32_t)std::max(a, b) << 32) | (uint32_t)std::min(a, b);
    return g_col_pairs.count(key) != 0;
}

void CreateList(int type, int max) {
    if (type < 0 || type > MAX_EVENT_TYPE) return;
    max = std::min(max, 255);
    for (int n = 0; n < 256; ++n)
        obj_numb_event[type][n] = 0;
    for (int n = 0; n <= max; ++n) {
        SObjectEventList& list = obj_has_event[type][n];
        for (int j = 0; j < g_ObjectNumber; ++j) {
            CObjectFr* d = Object_Data(j);
            if (d == nullptr || d->GetEventRecursive(type, n) == nullptr) continue;
            int32_t& count = obj_numb_event[type][n];
            if (count >= list.capacity) {
                list.capacity += 5;
                list.indexes = static_cast<int32_t*>(
                    MemoryManager::ReAlloc(list.indexes, sizeof(int32_t) * (size_t)list.capacity,
                                           "Files/Object/Object_Lists", 317, false));
            }
            list.indexes[count++] = j;
        }
    }
}

void Create_Object_Lists() {
    static const int kLists[][2] = {{0, 0},   {1, 0},  {2, 12},  {3, 16},   {5, 128},  {6, 128},
                                    {7, 128}, {8, 77}, {9, 128}, {10, 128}, {13, 128}, {14, 0}};
    for (const auto& l : kLists)
        CreateList(l[0], l[1]);
    for (int n = 0; n < 256; ++n)
        obj_numb_event[EVENT_COLLISION][n] = 0;
    CreateColPairs();
}

void CreateColPairs() {
    int64_t t0 = Timing_Time();
    bool anyPhysics = false;
    ForEachDefinition([&](CObjectFr* d) { anyPhysics = anyPhysics || d->m_UsesPhysics; });
    bool record = (g_FunctionClassifications & 0x200000000000000ull) != 0 || g_AnyManagedObject || anyPhysics;
    g_col_pairs.max_load_factor(1.0f);

    int withEvents = 0;
    for (int j = 0; j < g_ObjectNumber; ++j) {
        CObjectFr* d = Object_Data(j);
        if (d == nullptr) continue;
        bool has = false;
        ForEachEntry(d->m_eventsMap, [&](uint64_t key, CEvent*) {
            if (Object_EventKeyType(key) != EVENT_COLLISION) return;
            has = true;
            d->m_Flags |= OBJ_FLAG_COLLISION_EVENTS;
            int other = Object_EventKeyNumber(key);
            CObjectFr* o = Object_Data(other);
            if (o == nullptr) return;
            o->m_Flags |= OBJ_FLAG_COLLISION_EVENTS;
            if (record)
                g_col_pairs.insert(((uint64_t)(uint32_t)std::max(j, other) << 32) |
                                   (uint32_t)std::min(j, other));
        });
        if (has) ++withEvents;
    }
    int64_t us = Timing_Time() - t0;
    rel_csol.Output("CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d "
                    "resizes %d final size %d\n",
                    (double)(us / 1000) / 1000.0, (long long)us, g_ObjectNumber, 0, withEvents, 0,
                    (int)g_col_pairs.size());
}

void FINALIZE_Object_Lists() {
    for (auto& type : obj_has_event)
        for (SObjectEventList& list : type) {
            if (list.capacity == 0) continue;
            MemoryManager::Free(list.indexes);
            list.indexes = nullptr;
            list.capacity = 0;
        }
    for (auto& type : obj_numb_event)
        for (int32_t& c : type)
            c = 0;
    g_col_pairs.clear();
}
