// The script object base: construction, variables by slot and by name, the Add
// family, freeing and recycling, weak-reference lists, and the pools behind
// objects (slot table, per-kind free lists, value cells).
#include "engine/script/object/object_base.h"

#include <cstring>
#include <mutex>

#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_model.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/object/weak_ref.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "engine/support/threads/thread.h"

// Assertion texts and places reported by this file.
static const char kInstanceClassFile[] = "Files/Instance/Instance_Class";

uint32_t OvObjectBase::ms_currentCounter = 1;
OvObjectBase* OvObjectBase::ms_pFreeList[OBJECT_KIND_MAX] = {};

bool Run_Running = false;

OvSlot<OvObjectBase> g_slotObjects;

// ---------------------------------------------------------------------------
// Value cells

namespace {
constexpr int kCellsPerPage = 65536; // one 1 MiB page of 16-byte cells
RValue* s_pCellPage = nullptr;
int s_cellPageUsed = kCellsPerPage;

inline RValue* NewCell(int kind) {
    RValue* cell = AllocRValueCell();
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = (uint32_t)kind;
    return cell;
}

inline bool IsRecycledKind(int kind) {
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR || kind == OBJECT_KIND_PROPERTY;
}

void FillSlotValues(RValue* values, uint32_t from, uint32_t to, int kind) {
    if (kind == (int)VALUE_UNDEFINED) return;
    for (uint32_t i = from; i < to; ++i)
        values[i].kind = (uint32_t)kind;
}
} // namespace

RValue* g_pRValueFreeList = nullptr;
int64_t numRValueFreeList = 0;

RValue* AllocRValueCell() {
    if (g_pRValueFreeList != nullptr) {
        RValue* cell = g_pRValueFreeList;
        g_pRValueFreeList = *reinterpret_cast<RValue**>(cell);
        --numRValueFreeList;
        return cell;
    }
    if (s_cellPageUsed >= kCellsPerPage) {
        // Pages are never returned: cells only ever go back on the free list.
        s_pCellPage = static_cast<RValue*>(
            MemoryManager::Alloc(sizeof(RValue) * (size_t)kCellsPerPage, __FILE__, __LINE__, false));
        s_cellPageUsed = 0;
    }
    return &s_pCellPage[s_cellPageUsed++];
}

void FreeRValueCell(RValue* cell) {
    if (cell == nullptr) return;
    *reinterpret_cast<RValue**>(cell) = g_pRValueFreeList;
    g_pRValueFreeList = cell;
    ++numRValueFreeList;
}

int64_t GetRValueFreeSize() {
    int64_t unused = s_pCellPage != nullptr ? (int64_t)(kCellsPerPage - s_cellPageUsed) : 0;
    return (numRValueFreeList + unused) * (int64_t)sizeof(RValue);
}

// ---------------------------------------------------------------------------
// The value lock

namespace {
// g_rvalueMutex. A function-local static makes the first use safe from any
// thread: the main thread and the collector thread both release strings.
Mutex& RValueMutex() {
    static Mutex g_rvalueMutex("MemoryManagerMutex");
    return g_rvalueMutex;
}
} // namespace

void CREATE_RVALUE_MUTEX() {
    (void)RValueMutex();
}

void LOCK_RVALUE_MUTEX() {
    RValueMutex().Lock();
}

void UNLOCK_RVALUE_MUTEX() {
    RValueMutex().Unlock();
}

// ---------------------------------------------------------------------------
// Object slot table

template <typename T>
OvSlot<T>::OvSlot(int capacity)
    : m_pObjects(nullptr), m_capacity(0), m_count(0), m_hint(0), m_pFreeIndices(nullptr), m_numFreeIndices(0),
      m_maxFreeIndices(0) {
    reset(capacity);
}

template <typename T> OvSlot<T>::~OvSlot() {
    MemoryManager::Free(m_pObjects);
    MemoryManager::Free(m_pFreeIndices);
}

template <typename T> void OvSlot<T>::reset(int capacity) {
    MemoryManager::Free(m_pObjects);
    MemoryManager::Free(m_pFreeIndices);
    m_pObjects = nullptr;
    m_pFreeIndices = nullptr;
    m_capacity = 0;
    m_count = 0;
    m_hint = 0;
    m_numFreeIndices = 0;
    m_maxFreeIndices = 0;
    grow(capacity);
}

template <typename T> void OvSlot<T>::pushFreeIndex(int index) {
    if (m_numFreeIndices >= m_maxFreeIndices) {
        int cap = m_maxFreeIndices < 16 ? 16 : m_maxFreeIndices * 2;
        if (cap < m_capacity) cap = m_capacity;
        m_pFreeIndices = static_cast<int32_t*>(
            MemoryManager::ReAlloc(m_pFreeIndices, sizeof(int32_t) * (size_t)cap, __FILE__, __LINE__, false));
        m_maxFreeIndices = cap;
    }
    m_pFreeIndices[m_numFreeIndices++] = index;
}

template <typename T> void OvSlot<T>::grow(int newCapacity) {
    int old = m_capacity;
    if (newCapacity <= old) newCapacity = old + 1;
    m_pObjects = static_cast<T**>(
        MemoryManager::ReAlloc(m_pObjects, sizeof(T*) * (size_t)newCapacity, __FILE__, __LINE__, false));
    memset(static_cast<void*>(&m_pObjects[old]), 0, sizeof(T*) * (size_t)(newCapacity - old));
    m_capacity = newCapacity;
    // Highest first, so the lowest new index is on top of the stack.
    for (int i = newCapacity - 1; i >= old; --i)
        pushFreeIndex(i);
}

template <typename T> int OvSlot<T>::allocSlot(T* obj) {
    // [rs, re) is still to be swept by an unfinished collection: an object
    // placed there now would be swept before anything could mark it.
    int rs = g_GCrangestart, re = g_GCrangeend;
    int rangeLen = re > rs ? re - rs : 0;
    if (rangeLen == 0) rs = re = 0;
    auto outside = [&](int i) { return i < rs || i >= re; };

    if (m_count >= m_capacity - rangeLen) grow((m_capacity + rangeLen) * 3 / 2);

    int found = -1;
    while (m_numFreeIndices > 0) {
        int i = m_pFreeIndices[--m_numFreeIndices];
        if (i >= 0 && i < m_capacity && outside(i) && m_pObjects[i] == nullptr) {
            found = i;
            break;
        }
    }
    auto scan = [&](int from, int to) {
        if (from < 0) from = 0;
        if (to > m_capacity) to = m_capacity;
        for (int i = from; found < 0 && i < to; ++i)
            if (m_pObjects[i] == nullptr) found = i;
    };
    if (found < 0) scan(m_hint, rs);
    if (found < 0) scan(m_hint > re ? m_hint : re, m_capacity);
    if (found < 0) scan(0, rs);
    if (found < 0) scan(re, m_hint < m_capacity ? m_hint : m_capacity);
    if (found < 0) {
        // Only reachable when the counts disagree with the table; grow past it.
        int old = m_capacity;
        grow((m_capacity + rangeLen) * 3 / 2);
        m_numFreeIndices = 0;
        found = old;
    }
    m_pObjects[found] = obj;
    m_hint = found;
    ++m_count;
    return found;
}

template <typename T> void OvSlot<T>::freeSlot(int index) {
    if (index < 0 || index >= m_capacity || m_pObjects[index] == nullptr) return;
    m_pObjects[index] = nullptr;
    pushFreeIndex(index);
    if (index < m_hint) m_hint = index;
    --m_count;
}

template struct OvSlot<OvObjectBase>;

// ---------------------------------------------------------------------------
// Construction and destruction

OvObjectBase::OvObjectBase(int numSlotValues, int initValueKind)
    : m_pSlotValues(nullptr), m_pNext(nullptr), m_pPrev(nullptr), m_pPrototype(nullptr),
      m_pClassName(nullptr), m_pGetOwnProperty(nullptr), m_pDeleteProperty(nullptr),
      m_pDefineOwnProperty(nullptr), m_pVarMap(nullptr), m_pWeakRefs(nullptr), m_numWeakRefs(0),
      m_numSlotValues((uint32_t)numSlotValues), m_flags(OBJ_FLAG_EXTENSIBLE),
      m_slotValuesCapacity((uint32_t)numSlotValues), m_markStamp(0), m_generation(0),
      m_allocStamp(ms_currentCounter), m_slot(-1), m_kind(OBJECT_KIND_STRUCT),
      m_initValueKind(initValueKind) {}

OvObjectBase::~OvObjectBase() {
    if (m_pVarMap != nullptr) {
        for (int i = 0; i < m_pVarMap->m_curSize; ++i) {
            auto& e = m_pVarMap->m_elements[i];
            if (e.hash == 0 || e.v == nullptr) continue;
            FREE_RValue(e.v);
            FreeRValueCell(e.v);
        }
        delete m_pVarMap;
        m_pVarMap = nullptr;
    }
    if (m_pSlotValues != nullptr) {
        for (uint32_t i = 0; i < m_numSlotValues; ++i)
            FREE_RValue(&m_pSlotValues[i]);
        MemoryManager::Free(m_pSlotValues);
        m_pSlotValues = nullptr;
    }
    MemoryManager::Free(m_pWeakRefs);
    m_pWeakRefs = nullptr;
    m_numWeakRefs = 0;
    m_numSlotValues = 0;
    m_pPrototype = nullptr;
}

void OvObjectBase::TakeCollectorSlot() {
    m_slot = g_slotObjects.allocSlot(this);
    if (g_fGarbageCollection) {
        m_generation = GetNewObjGCGen();
        g_GCGens[m_generation].UpdateRange(m_slot);
    }
}

OvObjectBase* OvObjectBase::Alloc(int numSlotValues, int initValueKind, int kind, bool preallocate) {
    if (numSlotValues < 0) numSlotValues = 0;
    uint32_t n = (uint32_t)numSlotValues;
    OvObjectBase* obj = nullptr;
    if (kind >= 0 && kind < OBJECT_KIND_MAX && ms_pFreeList[kind] != nullptr) {
        obj = ms_pFreeList[kind];
        ms_pFreeList[kind] = obj->m_pNext;
        if (obj->m_pNext != nullptr) obj->m_pNext->m_pPrev = nullptr;
        if (obj->m_slotValuesCapacity < n) obj->m_slotValuesCapacity = n;
        // A slot array smaller than the new count is resized whatever the
        // preallocation flag, so that the values set below exist.
        if (obj->m_pSlotValues != nullptr && obj->m_numSlotValues < n) {
            obj->m_pSlotValues = static_cast<RValue*>(
                MemoryManager::ReAlloc(obj->m_pSlotValues, sizeof(RValue) * n, __FILE__, __LINE__, false));
            memset(static_cast<void*>(&obj->m_pSlotValues[obj->m_numSlotValues]), 0,
                   sizeof(RValue) * (n - obj->m_numSlotValues));
        }
        obj->m_numSlotValues = n;
        obj->m_initValueKind = initValueKind;
        obj->m_kind = kind;
        obj->m_pNext = nullptr;
        obj->m_pPrev = nullptr;
        obj->m_pPrototype = nullptr;
        if (obj->m_pSlotValues != nullptr) FillSlotValues(obj->m_pSlotValues, 0, n, initValueKind);
    } else {
        obj = new OvObjectBase(numSlotValues, initValueKind);
        obj->m_kind = kind;
    }
    if (preallocate && obj->m_pSlotValues == nullptr && n > 0) {
        obj->m_pSlotValues =
            static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * n, __FILE__, __LINE__, true));
        obj->m_slotValuesCapacity = n;
        FillSlotValues(obj->m_pSlotValues, 0, n, initValueKind);
    }
    obj->m_slot = g_slotObjects.allocSlot(obj);
    obj->m_generation = GetNewObjGCGen();
    obj->m_allocStamp = ms_currentCounter;
    obj->m_flags = OBJ_FLAG_EXTENSIBLE;
    if (g_fGarbageCollection) g_GCGens[obj->m_generation].UpdateRange(obj->m_slot);
    return obj;
}

// ---------------------------------------------------------------------------
// The dispose slot

namespace {
// Slot number of "@@Dispose@@", -1 while the name is unknown. It is looked up
// again only when the user-name table has changed since (a new table, a new
// name, a new binding): names are never renumbered within one table, so the
// answer stands until then. Asked at every new map entry, so it must be cheap.
int s_disposeSlot = -1;
const void* s_disposeTable = nullptr;
int s_disposeTableNames = -1;
int s_disposeFlatNames = -1;

int DisposeSlot() {
    const void* table = g_instanceVarLookup;
    int names = g_instanceVarLookup != nullptr ? g_instanceVarLookup->m_numUsed : 0;
    if (table != s_disposeTable || names != s_disposeTableNames || VarNumb != s_disposeFlatNames) {
        s_disposeSlot = Code_Variable_Find_Slot_From_Local_Name("@@Dispose@@");
        s_disposeTable = table;
        s_disposeTableNames = names;
        s_disposeFlatNames = VarNumb;
    }
    return s_disposeSlot;
}
} // namespace

void OvObjectBase::InsertVar(int slot, RValue* cell) {
    m_pVarMap->Insert(slot, cell);
    // The cell may hold a dispose method now or later: the collector must ask.
    if (slot == DisposeSlot()) m_flags |= OBJ_FLAG_MAY_DISPOSE;
}

bool OvObjectBase::SlotArrayMayHoldDispose() const {
    // The count first: it shares a cache line with the flags, the pointer does not.
    int slot = DisposeSlot();
    return slot >= 0 && (uint32_t)slot < m_numSlotValues && m_pSlotValues != nullptr;
}

// ---------------------------------------------------------------------------
// Variables by slot

RValue* OvObjectBase::InternalGetOvVar(int slot) {
    if (m_pVarMap == nullptr) m_pVarMap = new OvVarMap();
    if (RValue** found = m_pVarMap->Find(slot)) return *found;
    RValue* cell = NewCell(m_initValueKind);
    InsertVar(slot, cell);
    return cell;
}

RValue* OvObjectBase::InternalReadOvVar(int slot) {
    if (m_pVarMap == nullptr) return nullptr;
    RValue** found = m_pVarMap->Find(slot);
    return found != nullptr ? *found : nullptr;
}

RValue* OvObjectBase::InternalGetOvVarRef(int slot) {
    if (m_pVarMap == nullptr) m_pVarMap = new OvVarMap();
    RValue* cell = nullptr;
    if (RValue** found = m_pVarMap->Find(slot)) {
        cell = *found;
    } else if (RValue* inherited =
                   m_pPrototype != nullptr ? m_pPrototype->InternalReadOvVar(slot) : nullptr) {
        cell = inherited;
    } else {
        cell = NewCell(m_initValueKind);
        InsertVar(slot, cell);
    }
    if (cell != nullptr && cell->kind == VALUE_OBJECT && cell->pObj != nullptr &&
        cell->pObj->m_kind == OBJECT_KIND_PROPERTY) {
        // A native property answers its getter's result, in a temporary that
        // lives until the next frame, never the cell itself.
        // The nursery hands out unaligned bytes (texts share it): align the cell.
        constexpr uintptr_t kAlign = alignof(RValue);
        auto raw = reinterpret_cast<uintptr_t>(NurseryAlloc((int)(sizeof(RValue) + kAlign - 1)));
        RValue* result = reinterpret_cast<RValue*>((raw + kAlign - 1) & ~(kAlign - 1));
        result->v64 = 0;
        result->flags = 0;
        result->kind = VALUE_UNDEFINED;
        GET_RValue(result, cell, this, ARRAY_INDEX_NO_INDEX, false, false);
        return result;
    }
    return cell;
}

RValue* OvObjectBase::InternalGetOvVarRefL(int slot) {
    if (m_pVarMap == nullptr) m_pVarMap = new OvVarMap();
    if (RValue** found = m_pVarMap->Find(slot)) return *found;
    RValue* cell = NewCell(m_initValueKind);
    if (m_pPrototype != nullptr) {
        if (RValue* inherited = m_pPrototype->InternalReadOvVar(slot)) COPY_RValue(cell, inherited);
    }
    InsertVar(slot, cell);
    return cell;
}

// The cell of a slot: the slot-array entry when the object has one and the
// slot lies inside it, else the own map cell (created when missing). Slot
// numbers past the slot array would index outside it, so they use the map.
static RValue* SlotCell(OvObjectBase* obj, int slot) {
    if (obj->m_pSlotValues != nullptr && slot >= 0 && (uint32_t)slot < obj->m_numSlotValues)
        return &obj->m_pSlotValues[slot];
    return obj->InternalGetOvVar(slot);
}

// ---------------------------------------------------------------------------
// Variables by name

RValue* OvObjectBase::FindValue(const char* name) {
    int slot = Code_Variable_Find_Slot_From_Name(this, name);
    if (slot == -1) return nullptr;
    return SlotCell(this, slot);
}

RValue* OvObjectBase::CellForName(const char* name) {
    int slot = Code_Variable_FindAlloc_Slot_From_Name(this, name);
    OV_ASSERT_NAMED(slot != -1, "slot != -1", "Instance_Class", 1411);
    if (slot == -1) return nullptr;
    return SlotCell(this, slot);
}

RValue* OvObjectBase::FindOrAllocValue(const char* name) {
    return CellForName(name);
}

bool OvObjectBase::HasValue(const char* name) {
    if (m_pVarMap == nullptr) return false;
    int slot = Code_Variable_Find_Slot_From_Name(this, name);
    if (slot == -1) return false;
    RValue* cell = InternalReadOvVar(slot);
    return cell != nullptr && cell->kind != VALUE_UNSET;
}

// ---------------------------------------------------------------------------
// The Add family

namespace {
// The cell for name, old value released, or null when nothing may be stored.
RValue* CellForAdd(OvObjectBase* obj, const char* name, RValue** out) {
    *out = nullptr;
    if (!obj->IsExtensible()) return nullptr;
    RValue* cell = obj->FindOrAllocValue(name);
    if (cell == nullptr) return nullptr;
    FREE_RValue(cell);
    *out = cell;
    return cell;
}

void StoreScalar(OvObjectBase* obj, const char* name, uint32_t kind, int64_t payloadBits, int flags) {
    RValue* cell;
    if (CellForAdd(obj, name, &cell) == nullptr) return;
    cell->v64 = payloadBits;
    cell->kind = kind;
    cell->flags = (uint32_t)flags;
}

int64_t DoubleBits(double x) {
    int64_t bits;
    memcpy(&bits, &x, sizeof bits);
    return bits;
}
} // namespace

void OvObjectBase::Add(const char* name, OvObjectBase* obj, int flags) {
    RValue* cell;
    if (CellForAdd(this, name, &cell) == nullptr) return;
    cell->v64 = 0;
    cell->pObj = obj;
    cell->kind = VALUE_OBJECT;
    cell->flags = (uint32_t)flags;
    DeterminePotentialRoot(this, obj);
}

void OvObjectBase::Add(const char* name, bool b, int flags) {
    StoreScalar(this, name, VALUE_BOOL, DoubleBits(b ? 1.0 : 0.0), flags);
}

void OvObjectBase::Add(const char* name, int n, int flags) {
    StoreScalar(this, name, VALUE_REAL, DoubleBits((double)n), flags);
}

void OvObjectBase::Add(const char* name, double x, int flags) {
    StoreScalar(this, name, VALUE_REAL, DoubleBits(x), flags);
}

void OvObjectBase::Add(const char* name, long long n, int flags) {
    StoreScalar(this, name, VALUE_INT64, (int64_t)n, flags);
}

void OvObjectBase::Add(const char* name, const char* text, int flags) {
    RValue* cell;
    if (CellForAdd(this, name, &cell) == nullptr) return;
    cell->v64 = 0;
    OvSetString(cell, text);
    cell->flags = (uint32_t)flags;
}

void OvObjectBase::Add(const char* name, void* p, int flags) {
    RValue* cell;
    if (CellForAdd(this, name, &cell) == nullptr) return;
    cell->v64 = 0;
    cell->ptr = p;
    cell->kind = VALUE_PTR;
    cell->flags = (uint32_t)flags;
}

void OvObjectBase::Add(const char* name, RValue& v, int flags) {
    if (!IsExtensible()) return;
    RValue* cell = FindOrAllocValue(name);
    if (cell == nullptr) return;
    if (cell == &v) {
        // Storing a variable into itself: releasing first would drop the
        // value being copied.
        cell->flags = (uint32_t)flags;
        return;
    }
    // Take the new value's references before releasing the old one, so that
    // the old value cannot be the last holder of what v refers to.
    RValue copy;
    {
        OvContextStackScope scope(this);
        COPY_RValue(&copy, &v);
    }
    FREE_RValue(cell);
    *cell = copy;
    cell->flags = (uint32_t)flags;
}

void OvObjectBase::AddNull(const char* name, int flags) {
    StoreScalar(this, name, VALUE_NULL, 0, flags);
}

void OvObjectBase::SetProperty(const char* name, bool isStatic, OvBuiltinFn getter, OvBuiltinFn setter,
                               int valueFlags) {
    int slot = Variable_BuiltIn_Find(name);
    if (slot == -1) slot = Code_Variable_FindAlloc_Slot_From_Name(this, name);
    OV_ASSERT_NAMED(slot != -1, "slot != -1", "Instance_Class", 1411);
    if (slot == -1) return;
    RValue* cell = SlotCell(this, slot);
    SetUndefined(*cell);
    OvObjectBase* property = CreateProperty(isStatic ? nullptr : this, getter, setter);
    cell->pObj = property;
    cell->kind = VALUE_OBJECT;
    cell->flags = (uint32_t)valueFlags;
    DeterminePotentialRoot(this, property);
}

// ---------------------------------------------------------------------------
// Weak references

void OvObjectBase::AddWeakReference(CWeakRef* ref) {
    if (ref == nullptr) return;
    for (uint32_t i = 0; i < m_numWeakRefs; ++i) {
        if (m_pWeakRefs[i] == ref) {
            OV_ASSERT_NAMED(false, "false", kInstanceClassFile, 1457);
            return;
        }
    }
    m_pWeakRefs = static_cast<CWeakRef**>(MemoryManager::ReAlloc(
        m_pWeakRefs, sizeof(CWeakRef*) * (size_t)(m_numWeakRefs + 1), __FILE__, __LINE__, false));
    m_pWeakRefs[m_numWeakRefs++] = ref;
    DeterminePotentialRoot(this, ref);
}

void OvObjectBase::DetachWeakReference(CWeakRef* ref) {
    for (uint32_t i = 0; i < m_numWeakRefs; ++i) {
        if (m_pWeakRefs[i] != ref) continue;
        m_pWeakRefs[i] = m_pWeakRefs[m_numWeakRefs - 1];
        if (--m_numWeakRefs == 0) {
            MemoryManager::Free(m_pWeakRefs);
            m_pWeakRefs = nullptr;
        }
        return;
    }
}

void OvObjectBase::PreFree() {
    for (uint32_t i = 0; i < m_numWeakRefs; ++i) {
        CWeakRef* ref = m_pWeakRefs[i];
        if (ref == nullptr) continue;
        OV_ASSERT_NAMED(ref->m_pTarget == this, "_pRef == pWeakRef", kInstanceClassFile, 5005);
        // A reference that names another object is left to that object.
        if (ref->m_pTarget == this) ref->m_pTarget = nullptr;
    }
    MemoryManager::Free(m_pWeakRefs);
    m_pWeakRefs = nullptr;
    m_numWeakRefs = 0;
}

// ---------------------------------------------------------------------------
// Freeing

void OvObjectBase::Free(bool reuse) {
    PreFree();
    FreeVars(this, reuse, nullptr);
}

void OvObjectBase::ThreadFree(bool reuse, GCContext* ctx) {
    FreeVars(this, reuse, ctx);
}

RValue* OvObjectBase::GetDispose() {
    if (!Run_Running) return nullptr;
    int slot = DisposeSlot();
    if (slot == -1) return nullptr;
    RValue* cell = nullptr;
    if (m_pSlotValues != nullptr) {
        if ((uint32_t)slot < m_numSlotValues) cell = &m_pSlotValues[slot];
    } else {
        cell = InternalReadOvVar(slot);
    }
    return cell != nullptr && cell->kind == VALUE_OBJECT ? cell : nullptr;
}

void CallDisposeProperty(OvObjectBase* obj) {
    RValue method; // a raw copy of the property: no reference to drop
    method.v64 = 0;
    method.flags = 0;
    method.kind = VALUE_UNSET;
    JS_GetProperty(obj, &method, "dispose");
    if ((method.kind & MASK_KIND_RVALUE) != VALUE_OBJECT || !JS_IsCallable(method)) return;
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    Call_RValue(obj, &result, &method, 0, nullptr);
    FREE_RValue(&result);
}

void OvObjectBase::Free(OvObjectBase* obj, bool reuse) {
    if (obj == nullptr) return;
    if (obj->m_kind == OBJECT_KIND_SCRIPTREF) {
        g_slotObjects.freeSlot(obj->m_slot);
        obj->m_slot = -1;
        obj->PreFree();
        delete obj;
        return;
    }
    if (obj->m_slot != -1) {
        g_slotObjects.freeSlot(obj->m_slot);
        obj->m_slot = -1;
        obj->m_generation = 0;
    }
    if (obj->m_kind == OBJECT_KIND_STRUCT && obj->m_pSlotValues == nullptr && g_ShouldDispose)
        CallDisposeProperty(obj);
    obj->m_pPrototype = nullptr;
    obj->m_pClassName = nullptr;
    obj->m_flags = OBJ_FLAG_EXTENSIBLE;
    int kind = obj->m_kind;
    obj->Free(reuse); // deletes every kind that is not recycled
    if (IsRecycledKind(kind)) {
        OvObjectBase*& head = ms_pFreeList[kind];
        obj->m_pPrev = nullptr;
        obj->m_pNext = head;
        if (head != nullptr) head->m_pPrev = obj;
        head = obj;
    }
}

void OvObjectBase::ThreadFree(OvObjectBase* obj, bool reuse, GCContext* ctx) {
    if (obj == nullptr) return;
    int kind = obj->m_kind;
    obj->ThreadFree(reuse, ctx);
    if (IsRecycledKind(kind)) {
        OvObjectBase*& head = g_pObjectGCFreeList[kind];
        obj->m_pPrev = nullptr;
        obj->m_pNext = head;
        if (head != nullptr) head->m_pPrev = obj;
        if (g_pObjectGCFreeListTail[kind] == nullptr) g_pObjectGCFreeListTail[kind] = obj;
        head = obj;
    }
}

// With a context (collector thread), strings are released at once like any
// other value: a string's count is atomic and drops under g_rvalueMutex, and
// the cells of a swept object are reachable from nowhere else, so the only
// other accesses to the record are the main thread's counted copies and
// releases of the same text, which the atomic count orders; the drop that
// reaches 0 happens when no value holds the record, and frees through the
// memory manager, which locks. Array counts are not atomic: arrays go back to
// the main thread on the release list.
void OvObjectBase::FreeVars(OvObjectBase* obj, bool reuse, GCContext* ctx) {
    if (obj->m_pSlotValues != nullptr) {
        if (ctx == nullptr) {
            for (uint32_t i = 0; i < obj->m_numSlotValues; ++i) {
                SetUndefined(obj->m_pSlotValues[i]);
            }
            MemoryManager::Free(obj->m_pSlotValues);
        } else {
            // On the collector thread array counts cannot be touched (the
            // main thread changes them without a lock): arrays go on the
            // release list, and the block itself is freed by the thread only
            // after the main thread has released them. Strings are released
            // here (see above).
            bool deferred = false;
            for (uint32_t i = 0; i < obj->m_numSlotValues; ++i) {
                RValue* v = &obj->m_pSlotValues[i];
                if ((v->kind & MASK_KIND_RVALUE) == VALUE_ARRAY) {
                    ctx->AddRelease(v, false);
                    deferred = true;
                } else {
                    SetUndefined(*v);
                }
            }
            if (deferred)
                ctx->AddBlock(obj->m_pSlotValues);
            else
                MemoryManager::Free(obj->m_pSlotValues);
        }
        obj->m_pSlotValues = nullptr;
        obj->m_numSlotValues = 0;
        obj->m_slotValuesCapacity = 0;
    }
    if (OvVarMap* map = obj->m_pVarMap) {
        for (int i = 0; i < map->m_curSize; ++i) {
            auto& e = map->m_elements[i];
            if (e.hash == 0 || e.v == nullptr) continue;
            RValue* cell = e.v;
            if (ctx != nullptr && (cell->kind & MASK_KIND_RVALUE) == VALUE_ARRAY) {
                ctx->AddRelease(cell, true);
                continue;
            }
            SetUndefined(*cell);
            if (ctx != nullptr)
                ctx->AddCell(cell);
            else
                FreeRValueCell(cell);
        }
        if (reuse && map->m_curSize <= 8) {
            memset(static_cast<void*>(map->m_elements), 0,
                   sizeof(map->m_elements[0]) * (size_t)map->m_curSize);
            map->m_numUsed = 0;
        } else {
            delete map;
            obj->m_pVarMap = nullptr;
        }
    }
    obj->m_pPrototype = nullptr;
    OV_ASSERT_NAMED(obj->m_pWeakRefs == nullptr, "_pO->m_pWeakRefs == NULL", kInstanceClassFile, 760);
    OV_ASSERT_NAMED(obj->m_numWeakRefs == 0, "_pO->m_numWeakRefs == 0", kInstanceClassFile, 761);
}

void OvObjectBase::FreeAll() {
    for (int k = 0; k < OBJECT_KIND_MAX; ++k) {
        OvObjectBase* obj = ms_pFreeList[k];
        ms_pFreeList[k] = nullptr;
        while (obj != nullptr) {
            OvObjectBase* next = obj->m_pNext;
            delete obj;
            obj = next;
        }
    }
}

float OvObjectBase::GetInstanceDepth(OvObjectBase* obj) {
    if (obj != nullptr && obj->m_kind == OBJECT_KIND_INSTANCE) return static_cast<CInstance*>(obj)->i_depth;
    return GR_Depth;
}

// ---------------------------------------------------------------------------
// Rarely used

void OvObjectBase::AllocVars() {
    if (m_pVarMap != nullptr) {
        OvVarMap* keep = m_pVarMap;
        m_pVarMap = nullptr;
        for (int i = 0; i < keep->m_curSize; ++i) {
            auto& e = keep->m_elements[i];
            if (e.hash == 0 || e.v == nullptr) continue;
            FREE_RValue(e.v);
            FreeRValueCell(e.v);
        }
        delete keep;
    }
    m_pVarMap = new OvVarMap();
}

void OvObjectBase::AssignVars(OvObjectBase* src) {
    if (src == nullptr || src->m_pVarMap == nullptr) return;
    AllocVars();
    OvContextStackScope scope(this);
    for (int i = 0; i < src->m_pVarMap->m_curSize; ++i) {
        auto& e = src->m_pVarMap->m_elements[i];
        if (e.hash == 0 || e.v == nullptr) continue;
        RValue* cell = NewCell(VALUE_UNDEFINED);
        COPY_RValue(cell, e.v);
        InsertVar(e.k, cell);
    }
}
