// The collector's settings, collection state and the record the collector
// thread fills while it frees a batch. Main thread only, except GCContext,
// which the collector thread fills while the main thread leaves it alone.
#pragma once

#include <cstdint>

#include "engine/script/rvalue.h"

class OvObjectBase;
class RefDynamicArrayOfRValue;

// Collector present; when false no object gets a generation range, the
// barrier and the context stack do nothing and nothing is collected.
extern bool g_fGarbageCollection;
// Run a struct's "dispose" property when freeing it.
extern bool g_ShouldDispose;
// Starting efficiency figure of every generation.
extern float g_GCinitialcollectionefficiency;

// Collection state: g_GCstate 1 while a collection is under way; the slot range
// [g_GCrangestart, g_GCrangeend) it sweeps; the generation being collected;
// g_MaxGen the collected generation during marking, else 5; g_IgnoreGen a
// one-shot switch that lets the next Mark4GC ignore the generation bound.
extern int g_GCstate;
extern int g_GCcollectinggen;
extern int g_GCrangestart;
extern int g_GCrangeend;
extern int g_MaxGen;
extern bool g_IgnoreGen;
// Objects marked in the current collection.
extern int g_objectstouched;

// What the collector thread hands back to the main thread after a batch:
// value cells to return, strings and arrays to release, arrays to delete later.
struct GCContext {
    RValue* m_pCellHead;     // returned cells, chained through their first word
    RValue* m_pCellTail;     // the first cell added (end of the chain)
    RValue** m_ppRelease;    // cells whose string or array the main thread releases
    uint8_t* m_pReturnFlags; // per release value: 1 = return the cell afterwards
    int32_t m_releaseCapacity;
    int32_t m_releaseCount;
    RefDynamicArrayOfRValue** m_ppArrays; // arrays deleted at the thread's next pass
    int32_t m_arrayCapacity;
    int32_t m_arrayCount;
    void** m_ppBlocks;       // value blocks (slot arrays) the release list points into;
    int32_t m_blockCapacity; // freed with the arrays, at the thread's next pass
    int32_t m_blockCount;

    // Chains a cell (value already released) for return to the cell free list.
    void AddCell(RValue* cell);
    // Lists a value for release on the main thread (doubling from 1).
    void AddRelease(RValue* value, bool returnCell);
    // Lists a memory-manager block to free at the thread's next pass.
    void AddBlock(void* block);
};
extern GCContext g_GCContext;

// Objects of kinds 0, 2 and 4 freed by the collector thread, per kind, with
// their last entries; they join OvObjectBase::ms_pFreeList on the main thread.
extern OvObjectBase* g_pObjectGCFreeList[26];
extern OvObjectBase* g_pObjectGCFreeListTail[26];
