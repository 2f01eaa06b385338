// Marking: Mark4GC of the object base and the collection step
// MarkAndSweepGen, which marks within the per-step budget and, once marking is
// complete, hands over to the dispose pass, the sweep and the promotion.
#include <cstring>

#include "engine/support/console.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_local.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/object_base.h"
#include "engine/script/object/script_ref.h"
#include "engine/script/object/weak_ref.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"
#include "engine/script/script_services.h"

bool OvObjectBase::Mark4GC(uint32_t* bitmap, int bitCount) {
    if (!g_IgnoreGen && m_generation > g_MaxGen) return false;
    g_IgnoreGen = false;
    if (m_markStamp >= ms_currentCounter) return false;
    m_markStamp = ms_currentCounter;
    ++g_objectstouched;
    m_flags &= ~OBJ_FLAG_DISPOSED;
    if (m_kind == OBJECT_KIND_SCRIPTREF) ScriptRef_MarkChildren(static_cast<CScriptRef*>(this));
    if (bitmap != nullptr && m_slot >= 0 && m_slot < bitCount) bitmap[m_slot >> 5] |= 1u << (m_slot & 31);
    if (m_pPrototype != nullptr) AddGCRefObj(m_pPrototype, false, this, false);
    if (m_pVarMap != nullptr) {
        for (int i = 0; i < m_pVarMap->m_curSize; ++i) {
            auto& e = m_pVarMap->m_elements[i];
            if (e.hash != 0 && e.v != nullptr) AddGCRefRValue(e.v, this);
        }
    }
    for (uint32_t i = 0; m_pSlotValues != nullptr && i < m_numSlotValues; ++i)
        AddGCRefRValue(&m_pSlotValues[i], this);
    // A weak reference lives at least as long as its target.
    for (uint32_t i = 0; i < m_numWeakRefs; ++i)
        AddGCRefObj(m_pWeakRefs[i], false, this, false);
    return true;
}

bool OvObjectBase::MarkThisOnly4GC(uint32_t* bitmap, int bitCount) {
    if (m_markStamp >= ms_currentCounter) return false;
    m_markStamp = ms_currentCounter;
    if (bitmap != nullptr && m_slot >= 0 && m_slot < bitCount) bitmap[m_slot >> 5] |= 1u << (m_slot & 31);
    return true;
}

bool OvObjectBase::MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount) {
    if (m_pPrototype != nullptr) m_pPrototype->MarkThisOnly4GC(bitmap, bitCount);
    if (m_pVarMap != nullptr) {
        for (int i = 0; i < m_pVarMap->m_curSize; ++i) {
            auto& e = m_pVarMap->m_elements[i];
            if (e.hash != 0 && e.v != nullptr) RVALUE_GC_THISONLY(e.v, bitmap, bitCount);
        }
    }
    for (uint32_t i = 0; m_pSlotValues != nullptr && i < m_numSlotValues; ++i)
        RVALUE_GC_THISONLY(&m_pSlotValues[i], bitmap, bitCount);
    return true;
}

namespace {
// Sizes the bitmap to the slot table. Words added since the collection began
// are cleared; all words when no collection is under way.
void SizeBitmap() {
    int words = (g_slotObjects.m_capacity + 31) / 32;
    int old = g_GCMapSize;
    if (words > old) {
        g_pGCMap = static_cast<uint32_t*>(
            MemoryManager::ReAlloc(g_pGCMap, sizeof(uint32_t) * (size_t)words, __FILE__, __LINE__, false));
        memset(g_pGCMap + old, 0, sizeof(uint32_t) * (size_t)(words - old));
        g_GCMapSize = words;
    }
    if (g_GCstate == 0 && g_GCMapSize > 0) memset(g_pGCMap, 0, sizeof(uint32_t) * (size_t)g_GCMapSize);
}

void StartCollection(int gen) {
    g_GCcollectinggen = gen;
    ++OvObjectBase::ms_currentCounter;
    g_GCGens[gen].m_traversalTime = 0;
    int lo = 0x7fffffff, hi = -1;
    for (int g = 0; g <= gen; ++g) {
        if (g_GCGens[g].m_slotMin < lo) lo = g_GCGens[g].m_slotMin;
        if (g_GCGens[g].m_slotMax > hi) hi = g_GCGens[g].m_slotMax;
    }
    if (lo > hi) lo = hi = -1; // no object of these generations: an empty range
    g_GCrangestart = lo < 0 ? 0 : lo;
    g_GCrangeend = hi + 1;
    ResetGCRefs();
    g_GCstate = 1;
    g_objectstouched = 0;
    g_MaxGen = gen;
    g_consideringGCRef = 0;
    auto* roots = g_GCGens[gen].m_pRoots;
    for (int i = 0; i < roots->m_curSize; ++i)
        if (roots->m_elements[i].hash != 0) AddGCRefObj(roots->m_elements[i].k, true, nullptr, false);
}

// The engine's dynamic roots, asked afresh at every step.
void QueueDynamicRoots(CGCGeneration* record) {
    record->ResetDynamicRoots();
    g_ScriptServices.gcEngineRoots(record);
    for (int i = 0; i < record->m_numDynamicRoots; ++i)
        AddGCRefObj(record->m_pDynamicRoots[i], true, nullptr, false);
}

// How many grey entries this step processes before it first reads the clock.
int EntriesBeforeFirstClockRead() {
    int live = g_slotObjects.m_count;
    int limit = 0;
    if (g_GClastnumslotobjects >= 0) {
        int growth = live - g_GClastnumslotobjects;
        if (growth < 0) growth = 0;
        g_GCminrefstotest = (float)growth * g_GCminrefstotestmul * g_GCrefstotestblend +
                            (1.0f - g_GCrefstotestblend) * g_GCminrefstotest;
        limit = (int)g_GCminrefstotest;
    }
    g_GClastnumslotobjects = live;
    return limit;
}

// Processes the grey list; false when the budget ran out first.
bool MarkGreyList(bool complete, int limit, int64_t t0, int64_t deadline, CGCGeneration* record) {
    int bitCount = g_GCMapSize * 32;
    int mask = g_GCrefchunksize > 0 ? g_GCrefchunksize - 1 : 31;
    for (int k = 1; g_consideringGCRef < g_numGCRefs; ++k) {
        GCRefEntry entry = g_pGCRefs[g_consideringGCRef]; // the list may move while marking
        if (entry.m_isValue != 0) {
            RVALUE_GC(static_cast<RValue*>(entry.m_pPointer), g_pGCMap, bitCount);
        } else if (auto* obj = static_cast<OvObjectBase*>(entry.m_pPointer)) {
            if (entry.m_ignoreGeneration != 0) g_IgnoreGen = true;
            obj->Mark4GC(g_pGCMap, bitCount);
            g_IgnoreGen = false;
            obj->m_flags &= ~OBJ_FLAG_GC_QUEUED;
        }
        ++g_consideringGCRef;
        if (!complete && k >= limit && (k & mask) == 0) {
            int64_t now = Timing_Time();
            if (now > deadline) {
                record->m_traversalTime += now - t0;
                return false;
            }
        }
    }
    return true;
}
} // namespace

void MarkAndSweepGen(int gen, int frame, bool complete) {
    if (!g_fGarbageCollection) {
        g_fDidGC = true;
        return;
    }
    if (g_GCstate == 0 && (gen < 0 || gen >= GC_NUM_GENERATIONS)) return;
    SizeBitmap();
    int liveAtStart = g_slotObjects.m_count;
    if (g_GCstate == 0) StartCollection(gen);
    gen = g_GCcollectinggen;
    CGCGeneration* record = &g_GCGens[gen];
    int64_t t0 = Timing_Time();
    int64_t deadline = t0 + g_GC_opt_targetframeexectime;

    QueueDynamicRoots(record);
    int limit = EntriesBeforeFirstClockRead();
    if (!MarkGreyList(complete, limit, t0, deadline, record)) return;

    // Marking is complete. The previous batch must be back from the thread
    // before this sweep may hand over the next one.
    if (g_UseMultithreadedGC) {
        GCRunBatchWithoutThread();
        if (!complete && !IsGCThreadDone()) return;
        GCDrainThread();
    }
    g_UseMultithreadedGC = g_TargetMultithreadedGC;
    g_MaxGen = 5;

    if (GCRunDisposeMethods(gen)) {
        // The dispose methods may have stored references to unreachable
        // objects; the next collection looks again.
        g_GCstate = 0;
        g_GCrangestart = g_GCrangeend = 0;
        return;
    }
    GCSweep(gen, record, liveAtStart);
    if (g_UseMultithreadedGC) KickOffGCThread();
    if (gen >= 2) GCPromote(gen);
    GCRecordStatistics(gen, record, frame, t0);
    g_GCstate = 0;
    g_GCrangestart = g_GCrangeend = 0;
    g_fDidGC = true;
}
