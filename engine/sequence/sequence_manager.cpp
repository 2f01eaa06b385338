// The sequence manager's tables and the instances' record of what they made.
#include "engine/sequence/sequence_manager.h"

#include <algorithm>

CSequenceManager g_SequenceManager;

void CSequenceInstance::RecordInstance(const void* const* path, int count, int instanceID) {
    std::vector<const void*> key(path, path + count);
    for (auto& entry : m_instances)
        if (entry.first == key) {
            entry.second.m_instanceID = instanceID;
            return;
        }
    m_instances.push_back({std::move(key), CSeqTrackInstanceInfo{instanceID}});
}

const CSeqTrackInstanceInfo* CSequenceInstance::FindInstanceInfo(const void* const* path, int count) const {
    for (const auto& entry : m_instances)
        if ((int)entry.first.size() == count && std::equal(entry.first.begin(), entry.first.end(), path))
            return &entry.second;
    return nullptr;
}

CSequence* CSequenceManager::GetSequenceFromID(int id) const {
    return id >= 0 && id < (int)m_sequences.size() ? m_sequences[(size_t)id] : nullptr;
}

CSequenceInstance* CSequenceManager::GetInstanceFromID(int id) const {
    return id >= 0 && id < (int)m_instances.size() ? m_instances[(size_t)id] : nullptr;
}

int CSequenceManager::AddSequence(CSequence* sequence) {
    m_sequences.push_back(sequence);
    return (int)m_sequences.size() - 1;
}

int CSequenceManager::AddInstance(CSequenceInstance* instance) {
    m_instances.push_back(instance);
    instance->m_id = (int)m_instances.size() - 1;
    return instance->m_id;
}

void CSequenceManager::Clear() {
    m_sequences.clear();
    m_instances.clear();
}
