// Private to the collector's sources (gc_*.cpp): the finer tunables, the
// internal state of a collection and of the thread hand-off, shared helpers
// and the pieces of one collection step.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/support/memory/memory_manager.h"

class CGCGeneration;
class CThread;
class OvObjectBase;

// --- tunables of the scheduler and the thread (times in microseconds) -----------
extern int32_t g_GCrefchunksize;   // 32: grey entries between clock reads (power of two)
extern float g_GCminrefstotestmul; // 3.0: weight of object growth in the entries before the first clock read
extern float g_GCrefstotestblend;  // 0.02: blend factor of that number
extern int32_t g_GCobjectthresh;   // 200: escalation needs more objects touched than this ...
extern int64_t g_GCexecutiontimethresh; // 500: ... or more traversal time than this
extern float g_GCgrowththresh;          // 2.0: survivor growth that escalates
extern float g_GCefficiencythresh;      // 4.0: efficiency test bound
extern float g_GCefficiencythreshscale; // 0.5: efficiency bound relative to the generation's figure
extern float g_GCefficiencyupscale;     // 1.1: factor on the efficiency figure after each test
extern float g_GCtimescalethresh;       // 2.0: traversal-time ratio to the younger generation that escalates
extern float g_GCinitialcollectionefficiency; // 4096.0: starting efficiency figure
extern double g_GCThreadFuncWaitMargin;       // 0.7: largest share of the remaining window the thread sleeps
extern double g_GCThreadFuncWaitBlend;        // 0.02: rate at which its sleep moves toward the window

// The generation of the next collection after a completed collection of
// generation b, from b's record (and b - 1's traversal time): 0 unless b's
// collection was big enough (touched or traversal time over its threshold) and
// survivor growth, a poor efficiency (generations 0 to 2; the figure grows by
// g_GCefficiencyupscale at each test) or the traversal-time ratio to the next
// younger generation (generations 1 and 2) escalates it to b + 1, at most 3
// (reaching 3 from 3 or 4 rebases generation 3's touched count).
int GCChooseNextGeneration(int b);

// --- collection state -------------------------------------------------------------
// g_IgnoreGen: a one-shot switch letting the next Mark4GC ignore the generation bound.
extern bool g_IgnoreGen;
extern int g_objectstouched; // objects marked in the current collection
// Mark bitmap: one bit per object slot, g_GCMapSize words.
extern uint32_t* g_pGCMap;
extern int g_GCMapSize;

// --- hand-off to the collector thread (protocol: gc_collector.h) ---------------------
// The collector thread's loop (started by StartGCThread).
void GCThreadFunc(CThread* thread);
// Swept objects waiting for the thread; AddObjectToGCFreeList appends one
// (null ignored).
extern OvObjectBase** g_pObjectsToGC;
extern int32_t g_ObjectsToGCSize;
extern int32_t g_ObjectsToGCCapacity;
void AddObjectToGCFreeList(OvObjectBase* obj);
// Batches handed over by the main thread (finished: g_ObjectGCcleanframe).
extern std::atomic<int32_t> g_ObjectGCbuildframe;
// Hands the swept objects to the thread when there are any; else the thread
// execution time becomes 0.
void KickOffGCThread();
// Objects whose "dispose" property is still to be called: AddObjectToDisposeList
// appends one (null ignored); ProcessObjectDisposeList calls the property of
// every listed object, sets flag bit 1 and empties the list.
extern OvObjectBase** g_pObjectsToDispose;
extern int32_t g_ObjectsToDisposeSize;
extern int32_t g_ObjectsToDisposeCapacity;
void AddObjectToDisposeList(OvObjectBase* obj);
void ProcessObjectDisposeList();

// --- small helpers -------------------------------------------------------------------
// Stamps the object with the current mark counter (null ignored).
void MarkObjectAsCurrent(OvObjectBase* obj);
// The consistency check hook; does nothing here.
void OvFRL_Check();

// Debugging record of slot visiting orders: rows of slot numbers.
extern int32_t** g_slottraversalmap;
extern int32_t* g_slottraversalnum;
extern int32_t* g_slottraversalcapacity;
extern int32_t g_slottraversalrows;
extern int32_t g_currslottraversalmap;

// --- roots, context stack and grey list (rules: gc_roots.h) ---------------------------
extern OvObjectBase** g_ContextStack;
extern int g_ContextStackMax;
extern int g_maxGCRefs;
extern int g_consideringGCRef;
// Doubles the grey list's capacity (from 1).
void _GrowGCRefs();
// Queues the object of an array, struct/method or accessor value.
void RVALUE_GC(const RValue* value, uint32_t* bitmap, int bitCount);

// Grows items to hold at least `needed` entries, doubling from 1.
template <typename T> void GCGrowDoubling(T*& items, int32_t& capacity, int32_t needed) {
    if (needed <= capacity) return;
    int32_t cap = capacity == 0 ? 1 : capacity * 2;
    while (cap < needed)
        cap *= 2;
    items =
        static_cast<T*>(MemoryManager::ReAlloc(items, sizeof(T) * (size_t)cap, __FILE__, __LINE__, false));
    capacity = cap;
}

// Frees one waiting batch (the thread's work): deletes the arrays and blocks of
// the previous batch, ThreadFree of every object of this one, then publishes it.
void GCRunBatch();
// Deletes the arrays and value blocks the context holds (the thread idle, or
// on the thread itself).
void GCFreeContextArrays();
// When no collector thread runs, frees a waiting batch on the calling thread.
void GCRunBatchWithoutThread();
// Wait for the thread, call the dispose list, take back the thread's results.
void GCDrainThread();
// The frame rate the thread paces itself by, published by the main thread.
void GCPublishFrameRate();

// Dispose pass of a complete marking: true when at least one method ran.
bool GCRunDisposeMethods(int gen);
// Sweeps the unmarked objects of generation <= gen in the collection's range.
void GCSweep(int gen, CGCGeneration* record, int liveAtStart);
// Merges the root maps and promotes and compacts the collected generations.
void GCPromote(int gen);
// Statistics of the collected generation's record at the end of a collection.
void GCRecordStatistics(int gen, CGCGeneration* record, int frame, int64_t t0);
