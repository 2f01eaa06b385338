// OvObjectBase: the base of every object a script value of kind 6 can hold
// (structs, instances, methods, arrays, weak references, root containers,
// engine proxies), with the pools behind them: the object slot table, the
// per-kind free lists and the value-cell pool.
//
// Main thread only, except ThreadFree / FreeVars with a GCContext, which the
// collector thread runs on objects already out of the slot table (it releases
// their strings, whose counts are atomic, and leaves their arrays to the main
// thread).
//
// Variables live either in a slot array (m_pSlotValues, slot n = entry n) or in
// a variable map (m_pVarMap: variable slot number -> 16-byte value cell). Cells
// come from a process-wide pool and belong to exactly one map.
//
// m_flags:
//   bit 0 (1)    extensible: the Add family stores only when set
//   bit 1 (2)    dispose method has run (cleared by marking and recycling)
//   bit 2 (4)    method made from a constructor script
//   bit 3 (8)    class name set by a constructor
//   bit 4 (0x10) queued on the collector's grey list
//   bit 5 (0x20) may have a dispose method: set when the "@@Dispose@@" slot
//                enters the variable map; cleared only with the map's entries
//                (recycling). The collector asks GetDispose only of objects
//                with this bit or a slot array long enough to hold that
//                slot (MayHaveDispose).
//
// Object kinds (m_kind), which select the per-kind free list:
//   0 struct  1 instance  2 script accessor  3 method  4 native property
//   5 array   6 weak reference   7 root container and engine proxies
//   8..25 sequence, nine-slice, filter, effect, skin and audio classes
// Only kinds 0, 2 and 4 are recycled through the free lists; others are deleted.
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"
#include "engine/support/containers/hash_map.h"

class CInstance;
class CWeakRef;
class OvObjectBase;
struct GCContext;

// Builtin routine signature (result, self, other, argument count, arguments);
// native property getters and setters use it too.
using OvBuiltinFn = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Object-model property hooks.
using OvGetOwnPropertyFn = void (*)(OvObjectBase* obj, RValue* out, const char* name);
using OvDeletePropertyFn = void (*)(OvObjectBase* obj, RValue* out, const char* name, bool strict);
using OvDefineOwnPropertyFn = int (*)(OvObjectBase* obj, const char* name, RValue* desc, bool throwFlag);

enum : int {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,
    OBJECT_KIND_SCRIPTREF = 3,
    OBJECT_KIND_PROPERTY = 4,
    OBJECT_KIND_ARRAY = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_MAX = 26,
};

constexpr uint32_t OBJ_FLAG_EXTENSIBLE = 0x01;
constexpr uint32_t OBJ_FLAG_DISPOSED = 0x02;
constexpr uint32_t OBJ_FLAG_CONSTRUCTOR = 0x04;
constexpr uint32_t OBJ_FLAG_CLASSNAME_SET = 0x08;
constexpr uint32_t OBJ_FLAG_GC_QUEUED = 0x10;
constexpr uint32_t OBJ_FLAG_MAY_DISPOSE = 0x20;

// Array index meaning "the whole value, no element".
constexpr int ARRAY_INDEX_NO_INDEX = (int)0x80000000;

using OvVarMap = CHashMap<int, RValue*, 3>;

// The abstract root: compiled code reaches variables through these two.
class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual RValue* InternalGetOvVarRef(int slot) = 0;
    virtual RValue* InternalGetOvVarRefL(int slot) = 0;

    // The cell to read / to write for a variable slot (see OvObjectBase).
    RValue* GetOvVarRef(int slot) { return InternalGetOvVarRef(slot); }
    RValue* GetOvVarRefL(int slot) { return InternalGetOvVarRefL(slot); }
};

class OvObjectBase : public CInstanceBase {
public:
    // Fields after construction: as commented; flags 1, generation 0, slot -1,
    // kind 0. Takes no slot in g_slotObjects: collected subclasses call
    // TakeCollectorSlot() in their own constructors.
    OvObjectBase(int numSlotValues, int initValueKind);
    // Releases the map's values and returns their cells, deletes the map,
    // releases and frees the slot array, frees the weak-reference array.
    ~OvObjectBase() override;
    OvObjectBase(const OvObjectBase&) = delete;
    OvObjectBase& operator=(const OvObjectBase&) = delete;

    // --- virtual operations -------------------------------------------------
    // The cell to read: own map, else the prototype's own cell (one level),
    // else a new own cell of m_initValueKind. A cell holding a native property
    // is not returned: its getter's result is, in a nursery value that lives
    // until the end of the frame.
    RValue* InternalGetOvVarRef(int slot) override;
    // The cell to write: own map, else a new own cell that copies the
    // prototype's value when the prototype holds the slot. No getter runs.
    RValue* InternalGetOvVarRefL(int slot) override;
    // Collector marking (defined with the collector).
    virtual bool Mark4GC(uint32_t* bitmap, int bitCount);
    virtual bool MarkThisOnly4GC(uint32_t* bitmap, int bitCount);
    virtual bool MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount);
    // Releases the contents on the main thread: PreFree(), then FreeVars(this, reuse, null).
    // Subclasses that are not recycled delete themselves here.
    virtual void Free(bool reuse);
    // Releases the contents on the collector thread: FreeVars(this, reuse, ctx).
    virtual void ThreadFree(bool reuse, GCContext* ctx);
    // Clears the target of every weak reference that points at this object.
    virtual void PreFree();
    // While the game runs: the cell of "@@Dispose@@" when it holds a struct
    // or method value; else null. An override that finds a method elsewhere
    // must keep MayHaveDispose() true for its objects.
    virtual RValue* GetDispose();

    // --- class operations ---------------------------------------------------
    // Makes (or recycles from free list `kind`) a plain object of kind 0, 2 or
    // 4 with a new slot, generation and stamps, flags 1. With preallocate, the
    // object gets a slot array of numSlotValues values of kind initValueKind.
    static OvObjectBase* Alloc(int numSlotValues, int initValueKind, int kind, bool preallocate);
    // Frees an unreachable object: methods are deleted; structs without a slot
    // array have their "dispose" property called (CallDisposeProperty, while
    // g_ShouldDispose is on); kinds 0, 2 and 4 go on their free list, every
    // other kind is deleted.
    static void Free(OvObjectBase* obj, bool reuse);
    // Collector thread: virtual ThreadFree; kinds 0, 2 and 4 then go on the
    // collector's per-kind free list (owned by the collector).
    static void ThreadFree(OvObjectBase* obj, bool reuse, GCContext* ctx);
    static void PreFree(OvObjectBase* obj) { obj->PreFree(); }
    static RValue* GetDispose(OvObjectBase* obj) { return obj->GetDispose(); }
    // Releases the object's variables. Map cells go back to the cell free list,
    // or (with ctx, collector thread) to the context. With ctx, arrays are left
    // on the context's release list for the main thread (a slot array holding
    // one is freed at the thread's next pass); every other value, strings
    // included, is released at once.
    // With reuse an emptied map of at most 8 buckets is kept.
    static void FreeVars(OvObjectBase* obj, bool reuse, GCContext* ctx);
    // Deletes every object waiting on the 26 free lists (shutdown).
    static void FreeAll();
    // For kind 1 the instance's depth (i_depth), else GR_Depth.
    static float GetInstanceDepth(OvObjectBase* obj);

    // --- variables ----------------------------------------------------------
    // The map cell of slot, creating the map and a cell of m_initValueKind when missing.
    RValue* InternalGetOvVar(int slot);
    // The map cell of slot, or null; creates nothing and ignores the prototype.
    RValue* InternalReadOvVar(int slot);
    // Variable by name, without creating a name: null for an unknown name; else
    // the slot-array entry, or the own map cell (created when missing).
    RValue* FindValue(const char* name);
    // As FindValue, giving a new name its slot number.
    RValue* FindOrAllocValue(const char* name);
    // True when the variable map holds the name with a value that is not unset.
    bool HasValue(const char* name);
    bool IsExtensible() const { return (m_flags & OBJ_FLAG_EXTENSIBLE) != 0; }
    // False only when GetDispose cannot find a method: the map has never held
    // the "@@Dispose@@" slot since the object was made or recycled, and there
    // is no slot array that reaches that slot (its entries are not tracked).
    // Reads only the flags and counts, which share a cache line with the
    // generation the collector reads anyway.
    bool MayHaveDispose() const { return (m_flags & OBJ_FLAG_MAY_DISPOSE) != 0 || SlotArrayMayHoldDispose(); }

    // The Add family: when extensible, stores one value under a name (old value
    // released) with the given property flags; otherwise does nothing.
    void Add(const char* name, OvObjectBase* obj, int flags);
    void Add(const char* name, bool b, int flags);
    void Add(const char* name, int n, int flags);
    void Add(const char* name, double x, int flags);
    void Add(const char* name, long long n, int flags);
    void Add(const char* name, const char* text, int flags);
    void Add(const char* name, void* p, int flags);
    // Copies v (reference counts taken) with this object as the barrier's container.
    void Add(const char* name, RValue& v, int flags);
    void AddNull(const char* name, int flags);

    // Stores a native property (getter/setter) under name; bound to this
    // object unless isStatic. A built-in variable name uses its row number.
    void SetProperty(const char* name, bool isStatic, OvBuiltinFn getter, OvBuiltinFn setter, int valueFlags);

    // --- weak references ----------------------------------------------------
    // Appends ref to m_pWeakRefs and runs the write barrier. A reference already
    // listed is an assertion failure and nothing is added.
    void AddWeakReference(CWeakRef* ref);
    // Removes ref (the last entry moves into its place); nothing when absent.
    void DetachWeakReference(CWeakRef* ref);

    // --- rarely used ---------------------------------------------------------
    // A new empty 8-bucket variable map (the old one, if any, is released first).
    void AllocVars();
    // A new map holding copies (references counted) of src's map entries.
    void AssignVars(OvObjectBase* src);

    // --- collector bookkeeping for subclasses --------------------------------
    // Takes a slot in g_slotObjects and, when collection is on, the new-object
    // generation and its slot range. Collected subclasses call it once.
    void TakeCollectorSlot();

    // Fields, in the documented order.
    RValue* m_pSlotValues;
    OvObjectBase* m_pNext;
    OvObjectBase* m_pPrev;
    OvObjectBase* m_pPrototype;
    const char* m_pClassName;
    OvGetOwnPropertyFn m_pGetOwnProperty;
    OvDeletePropertyFn m_pDeleteProperty;
    OvDefineOwnPropertyFn m_pDefineOwnProperty;
    OvVarMap* m_pVarMap;
    CWeakRef** m_pWeakRefs;
    uint32_t m_numWeakRefs;
    uint32_t m_numSlotValues;
    uint32_t m_flags;
    uint32_t m_slotValuesCapacity;
    uint32_t m_markStamp;
    int32_t m_generation;
    uint32_t m_allocStamp;
    int32_t m_slot;
    int32_t m_kind;
    int32_t m_initValueKind;

    // The collection counter: starts at 1, raised at the start of every marking.
    static uint32_t ms_currentCounter;
    // Recyclable objects per kind, doubly linked through m_pNext / m_pPrev.
    static OvObjectBase* ms_pFreeList[OBJECT_KIND_MAX];

private:
    RValue* CellForName(const char* name);
    // Enters a new cell in the variable map (which must exist), noting a
    // possible dispose method.
    void InsertVar(int slot, RValue* cell);
    // Whether the slot array exists and reaches the "@@Dispose@@" slot.
    bool SlotArrayMayHoldDispose() const;
};

// Reads obj's "dispose" property through the object model (JS_GetProperty)
// and, when it holds a callable method, calls it with obj as self and no
// arguments; the call's result is dropped. Main thread only.
void CallDisposeProperty(OvObjectBase* obj);

// Whether the game is running (set by the runner); GetDispose answers null otherwise.
extern bool Run_Running;

// Current drawing depth, read by GetInstanceDepth for non-instances (defined
// by the graphics core, world_transform.h).
extern float GR_Depth;

// --- object slot table ---------------------------------------------------------
// One entry per live collected object; indices are recycled through a stack.
// No index inside the range an unfinished collection still sweeps
// ([g_GCrangestart, g_GCrangeend)) is ever handed out.
template <typename T> struct OvSlot {
    T** m_pObjects;
    int32_t m_capacity;
    int32_t m_count;
    int32_t m_hint;
    int32_t* m_pFreeIndices;
    int32_t m_numFreeIndices;
    int32_t m_maxFreeIndices; // capacity of the free-index stack

    explicit OvSlot(int capacity = 128);
    ~OvSlot();
    OvSlot(const OvSlot&) = delete;
    OvSlot& operator=(const OvSlot&) = delete;

    // Stores obj in a free entry outside the swept range (growing the table
    // when needed) and returns its index.
    int allocSlot(T* obj);
    // Nulls the entry, pushes the index for reuse and lowers the hint.
    void freeSlot(int index);
    // Drops every remembered free index (entries may have moved).
    void clearFreeIndices() { m_numFreeIndices = 0; }
    // Back to an empty table of the given capacity.
    void reset(int capacity = 128);

private:
    void pushFreeIndex(int index);
    void grow(int newCapacity);
};
extern OvSlot<OvObjectBase> g_slotObjects;

// --- value-cell pool ----------------------------------------------------------
// 16-byte cells carved 65,536 at a time from 1 MiB pages that are never
// returned; released cells go on g_pRValueFreeList (link in the first word).
extern RValue* g_pRValueFreeList;
extern int64_t numRValueFreeList;
// A cell from the free list, else the current page. Its contents are undefined.
RValue* AllocRValueCell();
// Puts a cell on the free list (its value must already be released).
void FreeRValueCell(RValue* cell);
// (free-list cells + unused page cells) x 16 bytes.
int64_t GetRValueFreeSize();

// --- the value lock -----------------------------------------------------------
// Process-wide recursive lock, made on first use, held while a shared string
// record is released and by the error display.
void CREATE_RVALUE_MUTEX();
void LOCK_RVALUE_MUTEX();
void UNLOCK_RVALUE_MUTEX();
