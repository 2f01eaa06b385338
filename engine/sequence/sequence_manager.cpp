// The sequence manager and the instances' record of what they made.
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
