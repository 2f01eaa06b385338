// CHashMap: the engine's open-addressing hash map (Robin Hood linear probing,
// backward-shift deletion, no tombstones) and the hash and key comparison of
// each key type it is used with.
//
// Not thread-safe: a map belongs to one thread at a time, or to the caller's lock.
// Keys and values are plain data: they are copied bitwise into zero-filled slots
// and never destroyed by the map (the delete callback is the owner's hook for that).
//
// Layout (fields in this order):
//   m_curSize        s32  slot count, a power of two
//   m_numUsed        s32  entries stored
//   m_curMask        s32  m_curSize - 1
//   m_growThreshold  s32  (int)(m_curSize * 0.6f): 8->4, 16->9, 32->19, 64->38, 128->76
//   m_elements       ptr  slot array, from the memory manager
//   m_deleter        fn   called with (key*, value*) on an entry about to be replaced
//                         by Insert or removed by Delete; null in every map of the engine
//
// Slot: { V v; K k; u32 hash }. hash is the key's hash with bit 31 cleared, and 1
// in place of 0, because a stored hash of 0 marks an empty slot. A key's home slot
// is hash & mask; its probe distance in slot i is (i + size - (hash & mask)) & mask.
//
// Key hash and equality come from the overloads CHashMapCalculateHash(key) and
// CHashMapCompareKeys(a, b), found by overload resolution (or argument-dependent
// lookup for class keys, which bring their own pair next to their type):
//   int                 key * 0x9E3779B1 + 1
//   uint64_t            high 32 bits of key * 0x9E3779B97F4A7C55, + 1
//   OvObjectBase*       ((u32)address >> 6) * 7 + 1
//   any other T*        ((u32)address >> 8) + 1 (untyped and builtin function pointers)
//   unsigned char*      (u32)address + 1 (bytecode addresses)
//   const char*, char*  murmurhash(text, length, 0); equal when the texts are equal
// Pointer keys are equal when they hold the same address.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/support/memory/memory_manager.h"
#include "engine/support/bytes/murmurhash.h"

class OvObjectBase;

inline uint32_t CHashMapCalculateHash(int key) {
    return (uint32_t)key * 0x9E3779B1u + 1u;
}
inline uint32_t CHashMapCalculateHash(uint64_t key) {
    return (uint32_t)((key * 0x9E3779B97F4A7C55ull) >> 32) + 1u;
}
inline uint32_t CHashMapCalculateHash(OvObjectBase* key) {
    return ((uint32_t)(uintptr_t)key >> 6) * 7u + 1u;
}
template <typename T> inline uint32_t CHashMapCalculateHash(T* key) {
    return ((uint32_t) reinterpret_cast<uintptr_t>(key) >> 8) + 1u;
}
inline uint32_t CHashMapCalculateHash(unsigned char* key) {
    return (uint32_t)(uintptr_t)key + 1u;
}
inline uint32_t CHashMapCalculateHash(const char* key) {
    if (key == nullptr) key = "";
    return murmurhash(key, (int)strlen(key), 0);
}
// Writable text keys are texts too, not addresses.
inline uint32_t CHashMapCalculateHash(char* key) {
    return CHashMapCalculateHash((const char*)key);
}

inline bool CHashMapCompareKeys(int a, int b) {
    return a == b;
}
inline bool CHashMapCompareKeys(uint64_t a, uint64_t b) {
    return a == b;
}
template <typename T> inline bool CHashMapCompareKeys(T* a, T* b) {
    return a == b;
}
inline bool CHashMapCompareKeys(const char* a, const char* b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    return strcmp(a, b) == 0;
}
inline bool CHashMapCompareKeys(char* a, char* b) {
    return CHashMapCompareKeys((const char*)a, (const char*)b);
}

template <typename K, typename V, int N> class CHashMap {
public:
    struct Element {
        V v;
        K k;
        uint32_t hash;
    };
    using DeleteFn = void (*)(K* key, V* value);

    int m_curSize;
    int m_numUsed;
    int m_curMask;
    int m_growThreshold;
    Element* m_elements;
    DeleteFn m_deleter;

    CHashMap() : m_curSize(1 << N), m_deleter(nullptr) { Init(); }
    // Releases the slots only: keys and values are left alone, the callback is not called.
    ~CHashMap() { MemoryManager::Free(m_elements); }
    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    // (Re)creates m_curSize empty slots; does not release an existing array.
    void Init() {
        m_curMask = m_curSize - 1;
        m_elements = AllocSlots(m_curSize);
        m_numUsed = 0;
        m_growThreshold = ThresholdFor(m_curSize);
    }

    // The stored form of a key's hash.
    static uint32_t StoredHash(const K& key) {
        uint32_t h = CHashMapCalculateHash(key) & 0x7FFFFFFFu;
        return h != 0 ? h : 1u;
    }

    int ProbeDistance(uint32_t hash, int slot) const {
        return (slot + m_curSize - (int)(hash & (uint32_t)m_curMask)) & m_curMask;
    }

    // Adds the entry, or gives an existing equal key the new value (calling the
    // delete callback on the old entry first). May grow the map first, which
    // moves every entry: pointers into the slots do not survive an Insert.
    void Insert(K key, V value) {
        if (m_numUsed > m_growThreshold) Grow();
        ++m_numUsed;
        uint32_t hash = StoredHash(key);
        int pos = (int)(hash & (uint32_t)m_curMask);
        int dist = 0;
        for (;;) {
            Element& e = m_elements[pos];
            if (e.hash == 0) {
                e.v = value;
                e.k = key;
                e.hash = hash;
                return;
            }
            int residentDist = ProbeDistance(e.hash, pos);
            if (residentDist < dist) {
                // Robin Hood: the entry farther from home takes the slot, the
                // resident carries on looking with its own distance.
                V v = e.v;
                K k = e.k;
                uint32_t h = e.hash;
                e.v = value;
                e.k = key;
                e.hash = hash;
                value = v;
                key = k;
                hash = h;
                dist = residentDist;
            } else if (residentDist == dist && e.hash == hash && CHashMapCompareKeys(e.k, key)) {
                if (m_deleter) m_deleter(&e.k, &e.v);
                e.v = value;
                e.k = key;
                e.hash = hash;
                --m_numUsed;
                return;
            }
            pos = (pos + 1) & m_curMask;
            ++dist;
        }
    }

    // Slot index holding a key equal to this one, or -1. Stored hashes are
    // compared first, keys only when the hashes match.
    int FindPosition(const K& key) const {
        uint32_t hash = StoredHash(key);
        int pos = (int)(hash & (uint32_t)m_curMask);
        for (int probe = 0; probe <= m_curMask; ++probe) {
            const Element& e = m_elements[pos];
            if (e.hash == 0) return -1;
            if (e.hash == hash && CHashMapCompareKeys(e.k, key)) return pos;
            if (probe > ProbeDistance(e.hash, pos)) return -1;
            pos = (pos + 1) & m_curMask;
        }
        return -1;
    }
    int FindPositionCheckKey(const K& key) const { return FindPosition(key); }

    // The stored value of an equal key, or null. Valid until the next change of the map.
    V* Find(const K& key) {
        int pos = FindPosition(key);
        return pos < 0 ? nullptr : &m_elements[pos].v;
    }
    V* FindCheckKey(const K& key) { return Find(key); }

    // Removes the entry of an equal key (calling the delete callback first) and
    // shifts the rest of its run back by one. False when the key is absent.
    bool Delete(const K& key) {
        int pos = FindPosition(key);
        if (pos < 0) return false;
        if (m_deleter) m_deleter(&m_elements[pos].k, &m_elements[pos].v);
        for (;;) {
            int next = (pos + 1) & m_curMask;
            const Element& n = m_elements[next];
            if (n.hash == 0 || ProbeDistance(n.hash, next) == 0) break;
            m_elements[pos] = n;
            pos = next;
        }
        memset(static_cast<void*>(&m_elements[pos]), 0, sizeof(Element));
        --m_numUsed;
        return true;
    }
    bool DeleteCheckKey(const K& key) { return Delete(key); }

    // Empties every slot (the size stays); the delete callback is not called.
    void Clear() {
        memset(static_cast<void*>(m_elements), 0, sizeof(Element) * (size_t)m_curSize);
        m_numUsed = 0;
    }

    // Doubles the slot count and re-inserts every entry.
    void Grow() {
        Element* old = m_elements;
        int oldSize = m_curSize;
        m_curSize *= 2;
        Init();
        for (int i = 0; i < oldSize; ++i)
            if (old[i].hash > 0) Insert(old[i].k, old[i].v);
        MemoryManager::Free(old);
        m_growThreshold = ThresholdFor(m_curSize);
    }

    // Rebuilds at the smallest power of two (at least 16) not below count * 5/3,
    // unless that is larger than the current size. A map already at that size is
    // still rebuilt, which compacts its runs.
    void Shrink() {
        int target = (int)((float)m_numUsed * 1.6666666f);
        if (target < 17) target = 16;
        int size = 16;
        while (size < target)
            size *= 2;
        if (m_curSize <= size - 1) return;
        Element* old = m_elements;
        int oldSize = m_curSize;
        m_curSize = size;
        Init();
        for (int i = 0; i < oldSize; ++i)
            if (old[i].hash > 0) Insert(old[i].k, old[i].v);
        MemoryManager::Free(old);
    }

private:
    static int ThresholdFor(int size) { return (int)((float)size * 0.6f); }
    static Element* AllocSlots(int count) {
        return static_cast<Element*>(
            MemoryManager::Alloc(sizeof(Element) * (size_t)count, __FILE__, __LINE__, true));
    }
};
