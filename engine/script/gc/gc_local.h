// Private to the collector's sources (gc_*.cpp): shared helpers and the
// pieces of one collection step.
#pragma once

#include <cstdint>

#include "engine/script/gc/gc_collector.h"
#include "engine/support/memory/memory_manager.h"

class CGCGeneration;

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
