// The collector: settings, collection state, the mark bitmap, one collection
// step (MarkAndSweepGen), the scheduler (DoGenerationalGC), the full
// collection and resets, and the "GC Thread" with its hand-off.
//
// Who calls: the frame loop calls DoGenerationalGC(-1) once per frame after
// drawing (no room change pending); ending a game DoGenerationalGC(4); shutdown
// FreeAllObjects, DoFullGC and ResetGC. The loader calls StartGCThread.
//
// Threads: everything runs on the main thread except GCThreadFunc. The main
// thread hands the thread one batch of swept objects at a time:
//
//   main: fill g_pObjectsToGC, snapshot its size, build + 1 (release)
//   thread: sees clean < build (acquire), deletes the arrays and blocks of the
//           previous batch, ThreadFree of every object of this batch (contents
//           into g_GCContext, structs/accessors/properties onto
//           g_pObjectGCFreeList), clean + 1 (release)
//   main: only when clean >= build (acquire): ResetObjectGCList releases the
//         deferred arrays (and the strings of swept arrays' elements),
//         returns cells and recycled objects.
//
// The main thread touches the batch, g_GCContext and the thread's free lists
// only while the thread is idle; the thread touches nothing else, except the
// shared string records of the strings held in swept objects' variables,
// which it releases itself: string counts are atomic and drop under
// g_rvalueMutex (ref_string.h), nothing on the main thread can reach a swept
// object's cells, and the drop that frees a record is the last one, so no
// value anywhere still holds it. Array counts are not atomic; arrays go back
// to the main thread.
//
// A collection of generation N marks from N's root map and the engine's
// dynamic roots, within g_GC_opt_targetframeexectime microseconds per step,
// then (in one step) runs "@@Dispose@@" methods of unreachable objects, sweeps
// the slot range, promotes survivors when N >= 2 and records statistics.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/script/value/rvalue.h"

class OvObjectBase;
class RefDynamicArrayOfRValue;
class CGCGeneration;
class CThread;

// --- settings (times in microseconds) ------------------------------------------
extern bool g_fGarbageCollection;            // true: collector present; false: nothing is collected
extern bool g_fDoGC;                         // true: collection switch (gc_enable)
extern bool g_UseMultithreadedGC;            // true: swept objects are freed by the collector thread
extern bool g_TargetMultithreadedGC;         // true: requested mode, applied when marking completes
extern bool g_ShouldDispose;                 // true: run a struct's "dispose" property when freeing it
extern int64_t g_GC_opt_targetframeexectime; // 100: marking budget of one step
// The scheduler's and the thread's finer tunables are the collector's own (gc_local.h).

// --- collection state ----------------------------------------------------------
// g_GCstate 1 while a collection is under way; [g_GCrangestart, g_GCrangeend)
// the slot range it sweeps; g_MaxGen the collected generation during marking,
// else 5. The mark bitmap and the per-collection counters are the collector's
// own (gc_local.h).
extern int g_GCstate;
extern int g_GCcollectinggen;
extern int g_GCrangestart;
extern int g_GCrangeend;
extern int g_MaxGen;
// Adaptive number of grey entries processed before the clock is first read.
extern float g_GCminrefstotest;
extern int32_t g_GClastnumslotobjects;

// --- scheduler state -------------------------------------------------------------
extern int g_GenToCollect; // generation of the next collection
extern int g_LastGenCollected;
extern int g_GCframe;         // completed collections
extern bool g_fForceSingleGC; // a complete collection is requested (gc_collect)
extern bool g_fDidGC;         // the last DoGenerationalGC completed a collection

// --- hand-off to the collector thread -------------------------------------------------

// What the collector thread hands back after a batch: value cells to return,
// arrays (and the strings of swept arrays' elements) to release on the main
// thread, arrays and value blocks to delete at the thread's next pass (the
// release list points into them).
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
    int32_t m_cellCount; // cells on the cell list

    // Chains a cell (value already released) for return to the cell free list.
    void AddCell(RValue* cell);
    // Lists a value for release on the main thread (doubling from 1).
    void AddRelease(RValue* value, bool returnCell);
    // Lists a memory-manager block to free at the thread's next pass.
    void AddBlock(void* block);
};
extern GCContext g_GCContext;

extern int32_t g_ObjectsToGCSizeSnapshot; // objects in the batch handed over (the batch: gc_local.h)
// Batches finished by the collector thread; the thread is busy while this is
// behind the batches handed over (gc_local.h).
extern std::atomic<int32_t> g_ObjectGCcleanframe;
// Objects of kinds 0, 2 and 4 freed by the collector thread, per kind, with
// their last entries; they join OvObjectBase::ms_pFreeList in ResetObjectGCList.
extern OvObjectBase* g_pObjectGCFreeList[26];
extern OvObjectBase* g_pObjectGCFreeListTail[26];
// Microseconds the thread spent on its last batch; 0 when the last sweep
// handed it nothing ("collection_time" of the statistics).
extern std::atomic<int32_t> g_GCThreadExecutionTime;
extern CThread* g_pGCThread; // null until StartGCThread

// The engine's dynamic roots of a collection step (the layer manager's script
// instance, the camera manager's instance, the dummy instance) come from the
// runner through g_ScriptServices.gcEngineRoots, asked afresh at every step.

// --- the collection ---------------------------------------------------------------------
// One scheduler step: gen 0..4 collects that generation completely; -1
// continues or starts the scheduled collection within the time budget.
void DoGenerationalGC(int gen);
// One step of the collection of generation gen (0..4); complete disables the
// time budget and the wait-free return.
void MarkAndSweepGen(int gen, int frame, bool complete);
// Complete collection of generation 4 with the switch forced on, then waits
// for the thread and drains its results. Nothing when the collector is absent
// or the runner is headless (g_fHeadless).
void DoFullGC();
// The same collection whether headless or not: shutdown's last collection,
// so that nothing of a game outlives it into a follow-on game.
void GC_CollectEverything();
// Game restart: waits for the thread, drains (deleting the arrays the thread
// still holds), resets the scheduler and the records.
void ResetGC();
// Shutdown: waits for the thread, drains, drops the global-variables object
// from the root maps and clears the pointers to it and to the container, and
// forgets the shared prototypes (script and error structs).
void FreeAllObjects();
// Back to the start values (tests): the thread ended, the roots dropped and a
// full collection run, the objects it left dropped with the slot table, the
// pooled objects freed, the scheduler, the records, the reference list and
// the context stack emptied, and every switch and tunable at its start value.
void GC_Reset();
// How many objects the last GC_Reset's collection left behind (0 when the
// shutdown freed everything).
int GC_ResetSurvivors();

// --- the collector thread ------------------------------------------------------------------
// Once: starts GCThreadFunc on a new thread named "GC Thread" (lock "TermMutex").
void StartGCThread();
// Sets the stop flag, joins the thread, destroys it and its lock.
void EndGCThread();
// True when the thread has finished every batch handed to it.
bool IsGCThreadDone();
// Waits until the thread is done. When no thread runs, a waiting batch is
// freed on the calling thread instead, so the wait always ends.
void WaitForGCThread();
// Main thread, thread idle: takes back the thread's recycled objects, released
// values and returned cells.
void ResetObjectGCList();

// --- small helpers ---------------------------------------------------------------------------
// Bit n of a mark bitmap.
bool IsBitSet(const uint32_t* bitmap, int n);

// Debugging record of slot visiting orders: rows of slot numbers (the rows
// themselves are the collector's own, gc_local.h).
void AddToSlotTraversalMap(int slot);
void ResetSlotTraversalMap();
void SetCurrSlotTraversalMap(int row);
// First position where rows a and b differ, or -1 when they are equal.
int GetFirstSlotTraversalDivergence(int a, int b);

// The figures gc_get_stats reports.
struct GCStats {
    int64_t objectsTouched; // last collected generation, when g_fDidGC
    int64_t objectsCollected;
    int64_t traversalTime;
    int64_t collectionTime; // g_GCThreadExecutionTime
    int64_t gcFrame;
    int64_t generationCollected;
    int64_t numGenerations; // 5
    int64_t objectsInGeneration[5];
};
GCStats GetGCStats();
