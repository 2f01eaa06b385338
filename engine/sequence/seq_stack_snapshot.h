// CSeqStackSnapshot: a copy of the sequence evaluation path (sequence,
// track, key, key data, and again for each nested sequence, outermost
// first), the key under which a sequence instance remembers what it created
// for one key. Equal snapshots have the same count and the same entries in
// the same order; the hash mixes every entry with its position, so the same
// entries in another order hash apart. Plain data: the entries are not owned
// by the key.
#pragma once

#include <cstdint>

struct CSeqStackSnapshot {
    int32_t m_count = 0;
    const uint64_t* m_entries = nullptr;
};

inline uint32_t CHashMapCalculateHash(const CSeqStackSnapshot& key) {
    // Each step multiplies the running hash before adding the next entry, so
    // an entry's position changes what it contributes.
    uint32_t hash = 2166136261u ^ (uint32_t)key.m_count;
    for (int32_t i = 0; i < key.m_count; ++i) {
        const uint64_t e = key.m_entries[i];
        hash = (hash ^ (uint32_t)e ^ (uint32_t)(e >> 32)) * 16777619u;
    }
    return hash;
}

inline bool CHashMapCompareKeys(const CSeqStackSnapshot& a, const CSeqStackSnapshot& b) {
    if (a.m_count != b.m_count) return false;
    for (int32_t i = 0; i < a.m_count; ++i)
        if (a.m_entries[i] != b.m_entries[i]) return false;
    return true;
}
