// The collector's settings and collection state, the collector thread's
// hand-back record, and the marking of a plain object.
#include "engine/script/gc_collector.h"

#include "engine/script/gc_roots.h"
#include "engine/script/object_base.h"
#include "engine/script/weak_ref.h"
#include "engine/support/memory_manager.h"

bool g_fGarbageCollection = true;
bool g_ShouldDispose = true;
float g_GCinitialcollectionefficiency = 4096.0f;

int g_GCstate = 0;
int g_GCcollectinggen = 0;
int g_GCrangestart = 0;
int g_GCrangeend = 0;
int g_MaxGen = 5;
bool g_IgnoreGen = false;
int g_objectstouched = 0;

GCContext g_GCContext = {};
OvObjectBase* g_pObjectGCFreeList[26] = {};
OvObjectBase* g_pObjectGCFreeListTail[26] = {};

namespace {
template <typename T> void GrowDoubling(T*& items, int32_t& capacity, int32_t needed) {
    if (needed <= capacity) return;
    int32_t cap = capacity == 0 ? 1 : capacity * 2;
    while (cap < needed)
        cap *= 2;
    items =
        static_cast<T*>(MemoryManager::ReAlloc(items, sizeof(T) * (size_t)cap, __FILE__, __LINE__, false));
    capacity = cap;
}
} // namespace

void GCContext::AddCell(RValue* cell) {
    // The chain runs from the newest cell to the first one added (the tail).
    *reinterpret_cast<RValue**>(cell) = m_pCellHead;
    m_pCellHead = cell;
    if (m_pCellTail == nullptr) m_pCellTail = cell;
}

void GCContext::AddRelease(RValue* value, bool returnCell) {
    int32_t cap = m_releaseCapacity;
    GrowDoubling(m_ppRelease, cap, m_releaseCount + 1);
    int32_t flagCap = m_releaseCapacity;
    GrowDoubling(m_pReturnFlags, flagCap, m_releaseCount + 1);
    m_releaseCapacity = cap;
    m_ppRelease[m_releaseCount] = value;
    m_pReturnFlags[m_releaseCount] = returnCell ? 1 : 0;
    ++m_releaseCount;
}

void GCContext::AddBlock(void* block) {
    GrowDoubling(m_ppBlocks, m_blockCapacity, m_blockCount + 1);
    m_ppBlocks[m_blockCount++] = block;
}

bool OvObjectBase::Mark4GC(uint32_t* bitmap, int bitCount) {
    if (!g_IgnoreGen && m_generation > g_MaxGen) return false;
    g_IgnoreGen = false;
    if (m_markStamp >= ms_currentCounter) return false;
    m_markStamp = ms_currentCounter;
    ++g_objectstouched;
    m_flags &= ~OBJ_FLAG_DISPOSED;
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
