// The runner's per-step instance change lists.
#include "engine/runner/rooms/instance_change_lists.h"

#include "engine/script/instance/instance.h"
#include "engine/support/memory/memory_manager.h"

CInstanceChangeList g_InstanceChangeArray = {nullptr, 0, 0, 0x1};
CInstanceChangeList g_InstanceChangeDepth = {nullptr, 0, 0, 0x2};
CInstanceChangeList g_InstanceActivateDeactive = {nullptr, 0, 0, 0x4};
bool g_DeactiveListDirty = true;
bool g_ActiveListDirty = true;

bool CInstanceChangeList::Contains(const CInstance* instance) const {
    if (m_mark != 0) return (instance->m_changeListMarks & m_mark) != 0;
    for (int i = 0; i < m_count; ++i)
        if (m_pItems[i] == instance) return true;
    return false;
}

void CInstanceChangeList::AddUnique(CInstance* instance) {
    if (!Contains(instance)) Add(instance);
}

void CInstanceChangeList::Add(CInstance* instance) {
    if (m_count == m_capacity) {
        int capacity = m_capacity == 0 ? 32 : m_capacity * 2;
        m_pItems = static_cast<CInstance**>(MemoryManager::ReAlloc(
            m_pItems, sizeof(CInstance*) * (size_t)capacity, __FILE__, __LINE__, false));
        m_capacity = capacity;
    }
    m_pItems[m_count++] = instance;
    instance->m_changeListMarks |= m_mark;
}

void CInstanceChangeList::Remove(const CInstance* instance) {
    if (m_mark != 0) {
        if ((instance->m_changeListMarks & m_mark) == 0) return;
        const_cast<CInstance*>(instance)->m_changeListMarks &= (uint8_t)~m_mark;
    }
    int out = 0;
    for (int i = 0; i < m_count; ++i)
        if (m_pItems[i] != instance) m_pItems[out++] = m_pItems[i];
    m_count = out;
}

void CInstanceChangeList::ReleaseMarks() {
    if (m_mark == 0) return;
    for (int i = 0; i < m_count; ++i)
        m_pItems[i]->m_changeListMarks &= (uint8_t)~m_mark;
}

void CInstanceChangeList::Clear() {
    ReleaseMarks();
    m_count = 0;
}

void CInstanceChangeList::Free() {
    ReleaseMarks();
    MemoryManager::Free(m_pItems);
    m_pItems = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void RemoveFromActiveLists(CInstance* instance) {
    g_InstanceActivateDeactive.Remove(instance);
    g_InstanceChangeDepth.Remove(instance);
    g_InstanceChangeArray.Remove(instance);
    // The cached arrays of active and deactivated instances may hold it.
    g_DeactiveListDirty = true;
    g_ActiveListDirty = true;
}

void InstanceChangeLists_Reset() {
    g_InstanceChangeArray.Free();
    g_InstanceChangeDepth.Free();
    g_InstanceActivateDeactive.Free();
    g_DeactiveListDirty = true;
    g_ActiveListDirty = true;
}
