// Collector generations, roots, the context stack, the grey list and the write
// barrier. Main thread only; nothing here takes a lock.
//
// Five generations, 0 (youngest) to 4 (oldest). A collection of generation N
// looks at generations 0..N and starts marking from N's root map, which holds:
//   - child roots: objects of generation N given a reference by an older object;
//   - container roots: objects older than N that were given a reference to an
//     object younger than N.
//
// Barrier rule, DeterminePotentialRoot(C, X), for every store of an array or
// struct reference X into object C:
//   collection off, C or X null          -> nothing
//   collection under way, X in the swept range, unmarked, gen(X) <= collected:
//       C marked or C outside the range  -> X queued (C will not be scanned again)
//       C unmarked inside the range      -> nothing (C's scan will find X)
//   gen(C) > gen(X)                      -> X into root map gen(X); X queued if the
//                                           conditions above hold and it was not yet;
//                                           C into root maps gen(X)+1 .. gen(C)-1
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"
#include "engine/support/containers/hash_map.h"

class OvObjectBase;

constexpr int GC_NUM_GENERATIONS = 5;

// One entry of a generation's class statistics.
struct CGCClassStat {
    char* m_pName; // copy of the class name, null for objects without one
    uint32_t m_count;
};

class CGCGeneration {
public:
    CGCGeneration(int gen); // numbered 0..4 in g_GCGens
    ~CGCGeneration();
    CGCGeneration(const CGCGeneration&) = delete;
    CGCGeneration& operator=(const CGCGeneration&) = delete;

    // Root map: a set (object -> itself). Null is ignored.
    void AddRoot(OvObjectBase* obj);
    void RemoveRoot(OvObjectBase* obj);
    bool IsRoot(OvObjectBase* obj);
    // Appends obj to the dynamic roots when not null and (force or obj is of this generation).
    void AddDynamicRoot(OvObjectBase* obj, bool force);
    void ResetDynamicRoots() { m_numDynamicRoots = 0; }
    // Widens the generation's slot range to include slot.
    void UpdateRange(int slot);
    // Empties dynamic roots and root map (keeping its bucket count), resets the
    // range, frame and counts; traversal time and class statistics stay.
    void Reset();
    // Counts one object of the named class (null counted on its own).
    void AddClassStat(const char* name);
    void ResetClassStats();

    CHashMap<OvObjectBase*, OvObjectBase*, 4>* m_pRoots;
    OvObjectBase** m_pDynamicRoots;
    int32_t m_numDynamicRoots;
    int32_t m_maxDynamicRoots;
    int32_t m_gen;
    int32_t m_slotMin;
    int32_t m_slotMax;
    int32_t m_lastFrame;
    int32_t m_baseTouched;
    int32_t m_baseFreed;
    int32_t m_touched;
    int32_t m_freed;
    float m_efficiency;
    int64_t m_traversalTime;
    CGCClassStat* m_pClassStats;
    uint32_t m_numClassStats;
    uint32_t m_maxClassStats;
};

extern CGCGeneration g_GCGens[GC_NUM_GENERATIONS];

// The generation every new collected object gets: 4 while the data file
// loads (everything made then starts old), 0 otherwise.
extern int g_NewObjGCgen;
int GetNewObjGCGen();

// The write barrier: must run whenever a reference to an array or struct is
// stored into an object (container C, child X). See the rule above.
void DeterminePotentialRoot(OvObjectBase* container, OvObjectBase* child);

// Removes obj from the root maps of generations 0 to obj's generation; null ignored.
void RemoveGCRoot(OvObjectBase* obj);

// Context stack: code about to copy a value into an object pushes the object,
// so the copy's barrier names it as the container. Push does nothing while
// collection is off; Pop never goes below 0 and answers the new count; Top is
// null on an empty stack.
void PushContextStack(OvObjectBase* obj);
int PopContextStack(int n);
OvObjectBase* GetContextStackTop();
extern int g_ContextStackTop;

// Pushes obj on the context stack for the scope and pops it again, also when
// an exception passes.
class OvContextStackScope {
public:
    explicit OvContextStackScope(OvObjectBase* obj) {
        int before = g_ContextStackTop;
        PushContextStack(obj);
        m_pushed = g_ContextStackTop - before;
    }
    ~OvContextStackScope() { PopContextStack(m_pushed); }
    OvContextStackScope(const OvContextStackScope&) = delete;
    OvContextStackScope& operator=(const OvContextStackScope&) = delete;

private:
    int m_pushed;
};

// Grey list: objects (or values holding objects) waiting to be marked.
struct GCRefEntry {
    void* m_pPointer;
    uint8_t m_isValue;
    uint8_t m_ignoreGeneration;
};
extern GCRefEntry* g_pGCRefs;
extern int g_numGCRefs;

// Queues obj unless it is queued already (flag bit 4), marked in this
// collection, or (without ignoreGeneration) younger than g_MaxGen allows.
// container and the last flag do not change the result.
void AddGCRefObj(OvObjectBase* obj, bool ignoreGeneration, OvObjectBase* container, bool fromBarrier);
// Queues the object a value of kind array, struct/method or accessor holds.
void AddGCRefRValue(RValue* value, OvObjectBase* container);
// Clears the queued flag of unprocessed entries and empties the list.
void ResetGCRefs();

// Appends the struct or accessor object of a value to gen's dynamic roots.
void RVALUE_GC_ADDROOT(const RValue* value, CGCGeneration* gen);
// Marks the struct or accessor object of a value alone.
void RVALUE_GC_THISONLY(const RValue* value, uint32_t* bitmap, int bitCount);
