// The end of a collection: dispose methods of unreachable objects, the sweep
// of the slot range, promotion with compaction, and the statistics.
#include <cstring>

#include "engine/support/console.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_local.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_base.h"
#include "engine/support/ov_assert.h"
#include "engine/support/threads/timing.h"

namespace {
inline bool Marked(int slot) {
    return (g_pGCMap[slot >> 5] >> (slot & 31) & 1u) != 0;
}

// The dispose pass and the sweep each read the unmarked objects of the range
// in slot order, at scattered addresses: the time goes in cache misses.
// Asking for the object a few slots ahead overlaps them. The lines asked for
// cover offsets 0, 64 and 120, which span every field the two passes read
// whatever the object's alignment. (Forced inline: the compiler takes a
// prefetching function for one without effects and would drop the call.)
constexpr int kPrefetchAhead = 8;
[[gnu::always_inline]] inline void PrefetchUnmarked(int slot, int end) {
    if (slot >= end || Marked(slot)) return;
    const auto* obj = reinterpret_cast<const char*>(g_slotObjects.m_pObjects[slot]);
    if (obj == nullptr) return;
    __builtin_prefetch(obj);
    __builtin_prefetch(obj + 64);
    __builtin_prefetch(obj + 120);
}

// Takes a swept object out of the object table and the root maps, and frees it
// or hands it to the collector thread.
void SweepObject(OvObjectBase* obj, int slot, int gen) {
    for (int g = 0; g < gen; ++g)
        g_GCGens[g].RemoveRoot(obj);
    if (g_UseMultithreadedGC) {
        obj->PreFree();
        g_slotObjects.freeSlot(slot);
        obj->m_slot = -1;
        // A recycled object comes back without a class name, as from Free.
        obj->m_pClassName = nullptr;
        AddObjectToGCFreeList(obj);
    } else if (obj->m_kind == OBJECT_KIND_ARRAY) {
        // Other swept objects may still hold this array and drop their count
        // when they are freed; the array is deleted only once the whole sweep
        // is done (see the end of GCSweep).
        obj->PreFree();
        g_slotObjects.freeSlot(slot);
        obj->m_slot = -1;
        obj->ThreadFree(false, &g_GCContext);
    } else {
        OvObjectBase::Free(obj, false);
    }
}

// Checks that the object found in a slot knows that slot.
bool InRightSlot(OvObjectBase* obj, int slot) {
    if (obj->m_slot == slot) return true;
    dbg_csol.Output("Entry in wrong slot - entry = %d, actual = %d\n", obj->m_slot, slot);
    OV_ASSERT_NAMED(false, "((n * 32) + currbit) == pEntry->m_slot", "VM_Exec", 2370);
    return false;
}
} // namespace

bool GCRunDisposeMethods(int gen) {
    bool ran = false;
    for (int slot = g_GCrangestart; slot < g_GCrangeend; ++slot) {
        // The range lies inside the table, which only grows.
        PrefetchUnmarked(slot + kPrefetchAhead, g_GCrangeend);
        if (Marked(slot)) continue;
        // A dispose method may grow the table: read it afresh each time.
        OvObjectBase* obj = slot < g_slotObjects.m_capacity ? g_slotObjects.m_pObjects[slot] : nullptr;
        if (obj == nullptr || obj->m_generation > gen || (obj->m_flags & OBJ_FLAG_DISPOSED) != 0) continue;
        // Most objects never had a dispose method: skip the search for them.
        if (!obj->MayHaveDispose()) continue;
        RValue* method = obj->GetDispose();
        if (method == nullptr) continue;
        RValue result;
        result.v64 = 0;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
        Call_RValue(obj, &result, method, 0, nullptr);
        FREE_RValue(&result);
        obj->m_flags |= OBJ_FLAG_DISPOSED;
        ran = true;
    }
    return ran;
}

void GCSweep(int gen, CGCGeneration* record, int liveAtStart) {
    record->m_freed = 0;
    int rs = g_GCrangestart, re = g_GCrangeend;
    int met = 0;
    for (int w = rs >> 5; rs < re && w <= (re - 1) >> 5 && met < liveAtStart; ++w) {
        uint32_t bits = g_pGCMap[w];
        if (bits == 0xFFFFFFFFu) {
            met += 32;
            continue;
        }
        int first = w * 32 < rs ? rs - w * 32 : 0;
        int last = w * 32 + 32 > re ? re - w * 32 : 32;
        for (int b = first; b < last && met < liveAtStart; ++b) {
            int slot = w * 32 + b;
            PrefetchUnmarked(slot + kPrefetchAhead, re);
            OvObjectBase* obj = g_slotObjects.m_pObjects[slot];
            if (obj == nullptr) continue;
            ++met;
            if ((bits >> b & 1u) != 0 || obj->m_generation > gen) continue;
            if (!InRightSlot(obj, slot)) continue;
            SweepObject(obj, slot, gen);
            ++record->m_freed;
        }
    }
    if (!g_UseMultithreadedGC) {
        // Everything swept has dropped its counts: release what the swept
        // arrays held, then delete them.
        ResetObjectGCList();
        GCFreeContextArrays();
    }
}

void GCPromote(int gen) {
    for (int k = gen - 2; k >= 0; --k) {
        auto* from = g_GCGens[k].m_pRoots;
        for (int i = 0; i < from->m_curSize; ++i)
            if (from->m_elements[i].hash != 0) g_GCGens[k + 1].AddRoot(from->m_elements[i].k);
        g_GCGens[k].m_pRoots->m_numUsed = 0;
        memset(static_cast<void*>(from->m_elements), 0,
               sizeof(from->m_elements[0]) * (size_t)from->m_curSize);
    }
    int lo = 0x7fffffff, hi = -1;
    for (int g = 0; g <= gen; ++g) {
        if (g_GCGens[g].m_slotMin < lo) lo = g_GCGens[g].m_slotMin;
        if (g_GCGens[g].m_slotMax > hi) hi = g_GCGens[g].m_slotMax;
        g_GCGens[g].m_slotMin = 0x7fffffff;
        g_GCGens[g].m_slotMax = -1;
    }
    if (hi >= g_slotObjects.m_capacity) hi = g_slotObjects.m_capacity - 1;
    int cursor = lo;
    for (int slot = lo; slot <= hi; ++slot) {
        OvObjectBase* obj = g_slotObjects.m_pObjects[slot];
        if (obj == nullptr) continue;
        if (obj->m_generation < gen - 1) ++obj->m_generation;
        while (cursor < slot && g_slotObjects.m_pObjects[cursor] != nullptr)
            ++cursor;
        if (cursor < slot) {
            g_slotObjects.m_pObjects[cursor] = obj;
            g_slotObjects.m_pObjects[slot] = nullptr;
            obj->m_slot = cursor;
        }
        ++cursor;
        if (obj->m_generation >= 0 && obj->m_generation < GC_NUM_GENERATIONS)
            g_GCGens[obj->m_generation].UpdateRange(obj->m_slot);
    }
    g_slotObjects.clearFreeIndices();
}

void GCRecordStatistics(int gen, CGCGeneration* record, int frame, int64_t t0) {
    if (record->m_lastFrame == -1) {
        record->m_baseTouched = g_objectstouched;
        record->m_baseFreed = record->m_freed;
    } else if (record->m_lastFrame + 1 < frame && gen <= 3) {
        for (int k = gen + 1; k < GC_NUM_GENERATIONS; ++k) {
            if (g_GCGens[k].m_lastFrame <= record->m_lastFrame) continue;
            record->m_baseTouched = g_objectstouched;
            record->m_efficiency = g_objectstouched != 0 ? (float)record->m_freed / (float)g_objectstouched
                                                         : g_GCinitialcollectionefficiency;
        }
    }
    record->m_lastFrame = frame;
    record->m_touched = g_objectstouched;
    record->m_traversalTime += Timing_Time() - t0;
}
