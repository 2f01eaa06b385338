// The collector's settings and state, the thread's hand-back record, the
// scheduler, the full collection and resets, and the small helpers.
#include "engine/script/gc/gc_collector.h"

#include <cstring>

#include "engine/script/gc/gc_local.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/code/globals.h"
#include "engine/script/object/object_base.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/script_array.h"
#include "engine/support/run_globals.h"

bool g_fGarbageCollection = true;
bool g_fDoGC = true;
bool g_UseMultithreadedGC = true;
bool g_TargetMultithreadedGC = true;
bool g_ShouldDispose = true;
int64_t g_GC_opt_targetframeexectime = 100;
int32_t g_GCrefchunksize = 32;
float g_GCminrefstotestmul = 3.0f;
float g_GCrefstotestblend = 0.02f;
int32_t g_GCobjectthresh = 200;
int64_t g_GCexecutiontimethresh = 500;
float g_GCgrowththresh = 2.0f;
float g_GCefficiencythresh = 4.0f;
float g_GCefficiencythreshscale = 0.5f;
float g_GCefficiencyupscale = 1.1f;
float g_GCtimescalethresh = 2.0f;
float g_GCinitialcollectionefficiency = 4096.0f;
double g_GCThreadFuncWaitMargin = 0.7;
double g_GCThreadFuncWaitBlend = 0.02;

int g_GCstate = 0;
int g_GCcollectinggen = 0;
int g_GCrangestart = 0;
int g_GCrangeend = 0;
int g_MaxGen = 5;
bool g_IgnoreGen = false;
int g_objectstouched = 0;
uint32_t* g_pGCMap = nullptr;
int g_GCMapSize = 0;
float g_GCminrefstotest = 0.0f;
int32_t g_GClastnumslotobjects = -1;

int g_GenToCollect = 0;
int g_LastGenCollected = 0;
int g_GCframe = 0;
bool g_fForceSingleGC = false;
bool g_fDidGC = false;

GCContext g_GCContext = {};
OvObjectBase** g_pObjectsToGC = nullptr;
int32_t g_ObjectsToGCSize = 0;
int32_t g_ObjectsToGCCapacity = 0;
int32_t g_ObjectsToGCSizeSnapshot = 0;
std::atomic<int32_t> g_ObjectGCbuildframe{0};
std::atomic<int32_t> g_ObjectGCcleanframe{0};
OvObjectBase* g_pObjectGCFreeList[26] = {};
OvObjectBase* g_pObjectGCFreeListTail[26] = {};
std::atomic<int32_t> g_GCThreadExecutionTime{0};
OvObjectBase** g_pObjectsToDispose = nullptr;
int32_t g_ObjectsToDisposeSize = 0;
int32_t g_ObjectsToDisposeCapacity = 0;

// ---------------------------------------------------------------------------
// The hand-back record

void GCContext::AddCell(RValue* cell) {
    // The chain runs from the newest cell to the first one added (the tail).
    *reinterpret_cast<RValue**>(cell) = m_pCellHead;
    m_pCellHead = cell;
    if (m_pCellTail == nullptr) m_pCellTail = cell;
    ++m_cellCount;
}

void GCContext::AddRelease(RValue* value, bool returnCell) {
    int32_t cap = m_releaseCapacity;
    GCGrowDoubling(m_ppRelease, cap, m_releaseCount + 1);
    int32_t flagCap = m_releaseCapacity;
    GCGrowDoubling(m_pReturnFlags, flagCap, m_releaseCount + 1);
    m_releaseCapacity = cap;
    m_ppRelease[m_releaseCount] = value;
    m_pReturnFlags[m_releaseCount] = returnCell ? 1 : 0;
    ++m_releaseCount;
}

void GCContext::AddBlock(void* block) {
    GCGrowDoubling(m_ppBlocks, m_blockCapacity, m_blockCount + 1);
    m_ppBlocks[m_blockCount++] = block;
}

// ---------------------------------------------------------------------------
// The scheduler

int GCChooseNextGeneration(int b) {
    CGCGeneration& g = g_GCGens[b];
    if (g.m_baseTouched == 0 ||
        !(g.m_touched > g_GCobjectthresh || g.m_traversalTime > g_GCexecutiontimethresh))
        return 0;
    bool escalate = false;
    int divisor = g.m_baseTouched - g.m_baseFreed;
    float growth = divisor > 0 ? (float)(g.m_touched - g.m_freed) / (float)divisor : 0.0f;
    if (growth > g_GCgrowththresh) escalate = true;
    if (!escalate && b <= 2 && g.m_touched > 0) {
        float e = g.m_efficiency;
        if (e == 0.0f) {
            escalate = true;
        } else if (e > 0.0f) {
            float ratio = (float)g.m_freed / (float)g.m_touched;
            if (ratio < g_GCefficiencythresh && ratio / e < g_GCefficiencythreshscale) escalate = true;
            g.m_efficiency = e * g_GCefficiencyupscale;
        }
    }
    if (escalate) {
        if (b >= 3) {
            g_GCGens[3].m_baseTouched = g_GCGens[3].m_touched;
            return 3;
        }
        return b + 1;
    }
    if ((b == 1 || b == 2) && g_GCGens[b - 1].m_traversalTime > 0 &&
        (float)g.m_traversalTime / (float)g_GCGens[b - 1].m_traversalTime > g_GCtimescalethresh)
        return b + 1;
    return 0;
}

void DoGenerationalGC(int gen) {
    g_fDidGC = false;
    if (!g_fGarbageCollection || !(g_fForceSingleGC || g_fDoGC)) return;
    GCPublishFrameRate();
    bool complete = g_fForceSingleGC || gen >= 0;
    // A complete request starts over: the new collection counter makes the
    // abandoned collection's marks meaningless.
    if (complete) g_GCstate = 0;
    g_fForceSingleGC = false;

    int n;
    if (!complete && g_GCstate == 1) {
        n = g_GenToCollect;
    } else {
        n = gen >= 0 ? gen : g_GenToCollect;
        if (gen >= 0) g_GenToCollect = n;
        for (int g = 0; g < n && g < GC_NUM_GENERATIONS; ++g) {
            auto* roots = g_GCGens[g].m_pRoots;
            if (roots->m_curSize > 16 && roots->m_numUsed * 16 < roots->m_curSize) roots->Shrink();
        }
    }
    MarkAndSweepGen(n, g_GCframe, complete);
    if (g_GCstate == 1) return;
    int b = g_GenToCollect;
    if (b < 0 || b >= GC_NUM_GENERATIONS) return; // nothing was collected
    g_LastGenCollected = b;
    g_GenToCollect = GCChooseNextGeneration(b);
    ++g_GCframe;
}

void DoFullGC() {
    if (g_fHeadless) return;
    GC_CollectEverything();
}

void GC_CollectEverything() {
    if (!g_fGarbageCollection) return;
    bool saved = g_fDoGC;
    g_fDoGC = true;
    DoGenerationalGC(4);
    g_fDoGC = saved;
    GCDrainThread();
}

void ResetGC() {
    GCDrainThread();
    // The thread is idle and its results are back: the arrays it would delete
    // at its next pass can go now rather than outlive the game.
    GCFreeContextArrays();
    g_GenToCollect = 0;
    g_GCframe = 0;
    for (auto& gen : g_GCGens)
        gen.Reset();
}

namespace {
int s_resetSurvivors = 0;
} // namespace

int GC_ResetSurvivors() {
    return s_resetSurvivors;
}

void GC_Reset() {
    EndGCThread();
    FreeAllObjects();
    g_fGarbageCollection = g_fDoGC = true;
    DoFullGC();
    ResetGC();
    // What the collection could not free (objects made while collection was
    // off, or kept by state that outlives a test) is dropped with the table.
    s_resetSurvivors = g_slotObjects.m_count;
    if (s_resetSurvivors != 0) g_slotObjects.reset(128);
    OvObjectBase::FreeAll();
    g_UseMultithreadedGC = g_TargetMultithreadedGC = true;
    g_ShouldDispose = true;
    g_fForceSingleGC = g_fDidGC = false;
    g_GC_opt_targetframeexectime = 100;
    g_GCstate = 0;
    g_GCcollectinggen = 0;
    g_GCrangestart = g_GCrangeend = 0;
    g_MaxGen = 5;
    g_IgnoreGen = false;
    g_LastGenCollected = 0;
    g_GClastnumslotobjects = -1;
    g_GCminrefstotest = 0.0f;
    g_NewObjGCgen = 0;
    ResetGCRefs();
    PopContextStack(g_ContextStackTop);
}

void FreeAllObjects() {
    GCDrainThread();
    if (g_pGlobal != nullptr) RemoveGCRoot(g_pGlobal);
    g_pGlobal = nullptr;
    g_pGCObjectContainer = nullptr;
    g_pScopeHead = nullptr;
    JS_ForgetPrototypes();
    // The error-struct prototype lived in the container; the next error makes a new one.
    Error_ForgetPrototype();
}

// ---------------------------------------------------------------------------
// Small helpers

void MarkObjectAsCurrent(OvObjectBase* obj) {
    if (obj != nullptr) obj->m_markStamp = OvObjectBase::ms_currentCounter;
}

bool IsBitSet(const uint32_t* bitmap, int n) {
    return (bitmap[n >> 5] >> (n & 31) & 1u) != 0;
}

void OvFRL_Check() {}

int32_t** g_slottraversalmap = nullptr;
int32_t* g_slottraversalnum = nullptr;
int32_t* g_slottraversalcapacity = nullptr;
int32_t g_slottraversalrows = 0;
int32_t g_currslottraversalmap = 0;

void SetCurrSlotTraversalMap(int row) {
    if (row < 0) return;
    if (row >= g_slottraversalrows) {
        int32_t rows = g_slottraversalrows, cap = rows;
        GCGrowDoubling(g_slottraversalmap, cap, row + 1);
        cap = rows;
        GCGrowDoubling(g_slottraversalnum, cap, row + 1);
        cap = rows;
        GCGrowDoubling(g_slottraversalcapacity, cap, row + 1);
        for (int i = rows; i < cap; ++i) {
            g_slottraversalmap[i] = nullptr;
            g_slottraversalnum[i] = 0;
            g_slottraversalcapacity[i] = 0;
        }
        g_slottraversalrows = cap;
    }
    g_currslottraversalmap = row;
}

void AddToSlotTraversalMap(int slot) {
    SetCurrSlotTraversalMap(g_currslottraversalmap);
    int r = g_currslottraversalmap;
    GCGrowDoubling(g_slottraversalmap[r], g_slottraversalcapacity[r], g_slottraversalnum[r] + 1);
    g_slottraversalmap[r][g_slottraversalnum[r]++] = slot;
}

void ResetSlotTraversalMap() {
    for (int i = 0; i < g_slottraversalrows; ++i)
        g_slottraversalnum[i] = 0;
}

int GetFirstSlotTraversalDivergence(int a, int b) {
    auto count = [](int r) { return r >= 0 && r < g_slottraversalrows ? g_slottraversalnum[r] : 0; };
    int na = count(a), nb = count(b);
    int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i)
        if (g_slottraversalmap[a][i] != g_slottraversalmap[b][i]) return i;
    return na == nb ? -1 : n;
}

GCStats GetGCStats() {
    GCStats s = {};
    int last = g_LastGenCollected;
    if (g_fDidGC && last >= 0 && last < GC_NUM_GENERATIONS) {
        s.objectsTouched = g_GCGens[last].m_touched;
        s.objectsCollected = g_GCGens[last].m_freed;
        s.traversalTime = g_GCGens[last].m_traversalTime;
    }
    s.collectionTime = g_GCThreadExecutionTime.load(std::memory_order_relaxed);
    s.gcFrame = g_GCframe;
    s.generationCollected = g_LastGenCollected;
    s.numGenerations = GC_NUM_GENERATIONS;
    for (int i = 0; i < g_slotObjects.m_capacity; ++i) {
        OvObjectBase* obj = g_slotObjects.m_pObjects[i];
        if (obj != nullptr && obj->m_generation >= 0 && obj->m_generation < GC_NUM_GENERATIONS)
            ++s.objectsInGeneration[obj->m_generation];
    }
    return s;
}
