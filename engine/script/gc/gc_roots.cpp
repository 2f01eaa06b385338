// Generation records, the write barrier, the context stack and the grey list.
#include "engine/script/gc/gc_roots.h"

#include <cstring>

#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_local.h"
#include "engine/script/object/object_base.h"
#include "engine/support/memory/memory_manager.h"

CGCGeneration g_GCGens[GC_NUM_GENERATIONS] = {0, 1, 2, 3, 4};
int g_NewObjGCgen = 0;

OvObjectBase** g_ContextStack = nullptr;
int g_ContextStackTop = 0;
int g_ContextStackMax = 0;

GCRefEntry* g_pGCRefs = nullptr;
int g_numGCRefs = 0;
int g_maxGCRefs = 0;
int g_consideringGCRef = 0;

namespace {
// Grows items to hold at least one more entry, doubling from 1.
template <typename T> void GrowByDoubling(T*& items, int& capacity) {
    int cap = capacity == 0 ? 1 : capacity * 2;
    items =
        static_cast<T*>(MemoryManager::ReAlloc(items, sizeof(T) * (size_t)cap, __FILE__, __LINE__, false));
    capacity = cap;
}

inline bool IsStructOrAccessorKind(uint32_t kind) {
    kind &= MASK_KIND_RVALUE;
    return kind == VALUE_OBJECT || kind == VALUE_ACCESSOR;
}

// Whether a queue request for obj would be refused.
inline bool RefusesQueue(const OvObjectBase* obj, bool ignoreGeneration) {
    if ((obj->m_flags & OBJ_FLAG_GC_QUEUED) != 0) return true;
    if (obj->m_markStamp == OvObjectBase::ms_currentCounter) return true;
    return !ignoreGeneration && obj->m_generation > g_MaxGen;
}

void AppendGCRef(OvObjectBase* obj, bool ignoreGeneration) {
    obj->m_flags |= OBJ_FLAG_GC_QUEUED;
    if (g_numGCRefs >= g_maxGCRefs) _GrowGCRefs();
    g_pGCRefs[g_numGCRefs++] = {obj, 0, (uint8_t)(ignoreGeneration ? 1 : 0)};
}

inline bool ValidGeneration(int gen) {
    return gen >= 0 && gen < GC_NUM_GENERATIONS;
}
} // namespace

// ---------------------------------------------------------------------------
// Generation records

CGCGeneration::CGCGeneration(int gen)
    : m_pRoots(new CHashMap<OvObjectBase*, OvObjectBase*, 4>()), m_pDynamicRoots(nullptr),
      m_numDynamicRoots(0), m_maxDynamicRoots(0), m_gen(gen), m_slotMin(0x7fffffff), m_slotMax(-1),
      m_lastFrame(-1), m_baseTouched(0), m_baseFreed(0), m_touched(0), m_freed(0),
      m_efficiency(g_GCinitialcollectionefficiency), m_traversalTime(0), m_pClassStats(nullptr),
      m_numClassStats(0), m_maxClassStats(0) {}

CGCGeneration::~CGCGeneration() {
    delete m_pRoots;
    MemoryManager::Free(m_pDynamicRoots);
    ResetClassStats();
}

void CGCGeneration::AddRoot(OvObjectBase* obj) {
    if (obj != nullptr) m_pRoots->Insert(obj, obj);
}

void CGCGeneration::RemoveRoot(OvObjectBase* obj) {
    if (obj != nullptr) m_pRoots->Delete(obj);
}

bool CGCGeneration::IsRoot(OvObjectBase* obj) {
    return obj != nullptr && m_pRoots->Find(obj) != nullptr;
}

void CGCGeneration::AddDynamicRoot(OvObjectBase* obj, bool force) {
    if (obj == nullptr || !(force || obj->m_generation == m_gen)) return;
    if (m_numDynamicRoots >= m_maxDynamicRoots) GrowByDoubling(m_pDynamicRoots, m_maxDynamicRoots);
    m_pDynamicRoots[m_numDynamicRoots++] = obj;
}

void CGCGeneration::UpdateRange(int slot) {
    if (slot < m_slotMin) m_slotMin = slot;
    if (slot > m_slotMax) m_slotMax = slot;
}

void CGCGeneration::Reset() {
    m_numDynamicRoots = 0;
    memset(static_cast<void*>(m_pRoots->m_elements), 0,
           sizeof(m_pRoots->m_elements[0]) * (size_t)m_pRoots->m_curSize);
    m_pRoots->m_numUsed = 0;
    m_pRoots->m_growThreshold = (int)((float)m_pRoots->m_curSize * 0.6f);
    m_slotMin = 0x7fffffff;
    m_slotMax = -1;
    m_lastFrame = -1;
    m_baseTouched = 0;
    m_baseFreed = 0;
    m_touched = 0;
    m_freed = 0;
    m_efficiency = g_GCinitialcollectionefficiency;
}

void CGCGeneration::AddClassStat(const char* name) {
    for (uint32_t i = 0; i < m_numClassStats; ++i) {
        const char* have = m_pClassStats[i].m_pName;
        if ((have == nullptr && name == nullptr) ||
            (have != nullptr && name != nullptr && strcmp(have, name) == 0)) {
            ++m_pClassStats[i].m_count;
            return;
        }
    }
    if (m_numClassStats >= m_maxClassStats) {
        int cap = (int)m_maxClassStats;
        GrowByDoubling(m_pClassStats, cap);
        m_maxClassStats = (uint32_t)cap;
    }
    char* copy = nullptr;
    if (name != nullptr) {
        size_t n = strlen(name) + 1;
        copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
        memcpy(copy, name, n);
    }
    m_pClassStats[m_numClassStats++] = {copy, 1};
}

void CGCGeneration::ResetClassStats() {
    for (uint32_t i = 0; i < m_numClassStats; ++i)
        MemoryManager::Free(m_pClassStats[i].m_pName);
    MemoryManager::Free(m_pClassStats);
    m_pClassStats = nullptr;
    m_numClassStats = 0;
    m_maxClassStats = 0;
}

int GetNewObjGCGen() {
    return g_NewObjGCgen;
}

// ---------------------------------------------------------------------------
// The write barrier

void DeterminePotentialRoot(OvObjectBase* container, OvObjectBase* child) {
    if (!g_fGarbageCollection || container == nullptr || child == nullptr) return;
    // Whether the child could still be swept by the collection under way
    // without anything having marked it.
    auto childAtRisk = [child]() {
        return g_GCstate == 1 && child->m_slot >= g_GCrangestart && child->m_slot < g_GCrangeend &&
               child->m_markStamp < OvObjectBase::ms_currentCounter &&
               child->m_generation <= g_GCcollectinggen;
    };
    bool queued = false;
    if (g_GCstate == 1 && childAtRisk()) {
        bool containerMarked = container->m_markStamp >= OvObjectBase::ms_currentCounter;
        bool containerOutside = container->m_slot < g_GCrangestart || container->m_slot >= g_GCrangeend;
        // An unmarked container inside the range is still to be scanned and
        // will find the child itself.
        if (containerMarked || containerOutside) {
            AddGCRefObj(child, false, container, true);
            queued = true;
        }
    }
    int cg = container->m_generation, xg = child->m_generation;
    if (cg <= xg || !ValidGeneration(cg) || !ValidGeneration(xg)) return;
    g_GCGens[xg].AddRoot(child);
    if (!queued && childAtRisk()) AddGCRefObj(child, false, container, true);
    for (int g = xg + 1; g < cg; ++g)
        g_GCGens[g].AddRoot(container);
}

void RemoveGCRoot(OvObjectBase* obj) {
    if (obj == nullptr) return;
    for (int g = 0; g <= obj->m_generation && g < GC_NUM_GENERATIONS; ++g)
        g_GCGens[g].RemoveRoot(obj);
}

// ---------------------------------------------------------------------------
// Context stack

void PushContextStack(OvObjectBase* obj) {
    if (!g_fGarbageCollection) return;
    if (g_ContextStackTop >= g_ContextStackMax) GrowByDoubling(g_ContextStack, g_ContextStackMax);
    g_ContextStack[g_ContextStackTop++] = obj;
}

int PopContextStack(int n) {
    g_ContextStackTop = n >= g_ContextStackTop ? 0 : g_ContextStackTop - (n > 0 ? n : 0);
    return g_ContextStackTop;
}

OvObjectBase* GetContextStackTop() {
    return g_ContextStackTop > 0 ? g_ContextStack[g_ContextStackTop - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// Grey list

void AddGCRefObj(OvObjectBase* obj, bool ignoreGeneration, OvObjectBase* container, bool fromBarrier) {
    (void)container;
    (void)fromBarrier;
    if (obj == nullptr || RefusesQueue(obj, ignoreGeneration)) return;
    AppendGCRef(obj, ignoreGeneration);
}

void AddGCRefRValue(RValue* value, OvObjectBase* container) {
    (void)container;
    if (value == nullptr || !RValueIsCollectableKind(KindOf(*value)) || value->pObj == nullptr) return;
    if (RefusesQueue(value->pObj, false)) return;
    AppendGCRef(value->pObj, false);
}

void ResetGCRefs() {
    for (int i = g_consideringGCRef; i < g_numGCRefs; ++i) {
        if (g_pGCRefs[i].m_isValue == 0 && g_pGCRefs[i].m_pPointer != nullptr)
            static_cast<OvObjectBase*>(g_pGCRefs[i].m_pPointer)->m_flags &= ~OBJ_FLAG_GC_QUEUED;
    }
    g_numGCRefs = 0;
    g_consideringGCRef = 0;
}

void _GrowGCRefs() {
    GrowByDoubling(g_pGCRefs, g_maxGCRefs);
}

void RVALUE_GC(const RValue* value, uint32_t* bitmap, int bitCount) {
    (void)bitmap;
    (void)bitCount;
    if (value != nullptr && RValueIsCollectableKind(KindOf(*value)) && value->pObj != nullptr)
        AddGCRefObj(value->pObj, false, nullptr, false);
}

void RVALUE_GC_ADDROOT(const RValue* value, CGCGeneration* gen) {
    if (value != nullptr && gen != nullptr && IsStructOrAccessorKind(value->kind) && value->pObj != nullptr)
        gen->AddDynamicRoot(value->pObj, true);
}

void RVALUE_GC_THISONLY(const RValue* value, uint32_t* bitmap, int bitCount) {
    if (value != nullptr && IsStructOrAccessorKind(value->kind) && value->pObj != nullptr)
        value->pObj->MarkThisOnly4GC(bitmap, bitCount);
}
