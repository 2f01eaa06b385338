// Hash<T>: a chained hash table keyed by signed 32-bit integers, holding
// pointers to T; eDeleteType says how a removed value is disposed of.
//
// Not thread-safe: callers serialise access. Nodes and buckets come from the
// memory manager, one allocation per node.
//
// Layout (fields in this order):
//   m_pHashingTable  ptr  bucket array of {m_pFirst, m_pLast}, zero-filled
//   m_HashingMask    s32  bucket count - 1 (the count is a power of two)
//   m_Count          s32  nodes stored
// Node: { m_pPrev, m_pNext, s32 m_ID, T* m_pObj }. A key's bucket is key & mask.
// Keys are not unique: Insert appends, and Find returns the oldest node of a key.
#pragma once

#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"

enum eDeleteType {
    eDelete_None = 0,     // leave the value alone
    eDelete_Delete = 1,   // delete: destructor, then its memory
    eDelete_Free = 2,     // release its memory only
    eDelete_Destruct = 3, // run its destructor, then release its memory
};

// Told when a node of a table starts or stops holding a value (Dropped runs
// before the value is disposed of). Does nothing unless a value class
// specialises it: the instance id table counts, per instance, the nodes that
// hold it.
template <typename T> struct HashValueHooks {
    static void Added(T*) {}
    static void Dropped(T*) {}
};

template <typename T> struct HashNode {
    HashNode* m_pPrev;
    HashNode* m_pNext;
    int m_ID;
    T* m_pObj;
};

template <typename T> struct HashLink {
    HashNode<T>* m_pFirst;
    HashNode<T>* m_pLast;
};

template <typename T> class Hash {
public:
    using Node = HashNode<T>;

    HashLink<T>* m_pHashingTable;
    int m_HashingMask;
    int m_Count;

    // bucketCount must be a power of two.
    explicit Hash(int bucketCount) {
        m_pHashingTable = static_cast<HashLink<T>*>(
            MemoryManager::Alloc(sizeof(HashLink<T>) * (size_t)bucketCount, __FILE__, __LINE__, true));
        m_HashingMask = bucketCount - 1;
        m_Count = 0;
    }

    // Destroys every value through its (virtual) deleting destructor.
    ~Hash() {
        Clear(eDelete_Delete);
        MemoryManager::Free(m_pHashingTable);
    }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    // Appends a node at the tail of the key's bucket; an existing node of the
    // same key stays and is still the one Find returns.
    Node* Insert(int key, T* value) {
        Node* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), __FILE__, __LINE__, true));
        node->m_ID = key;
        node->m_pObj = value;
        HashLink<T>& link = m_pHashingTable[key & m_HashingMask];
        node->m_pPrev = link.m_pLast;
        if (link.m_pLast)
            link.m_pLast->m_pNext = node;
        else
            link.m_pFirst = node;
        link.m_pLast = node;
        ++m_Count;
        HashValueHooks<T>::Added(value);
        return node;
    }

    // The first node of the key from its bucket's head, or null.
    Node* FindNode(int key) const {
        for (Node* n = m_pHashingTable[key & m_HashingMask].m_pFirst; n; n = n->m_pNext)
            if (n->m_ID == key) return n;
        return nullptr;
    }

    // The value of FindNode(key), or null.
    T* Find(int key) const {
        Node* n = FindNode(key);
        return n ? n->m_pObj : nullptr;
    }

    // Unlinks a node of this table, disposes of its value by kind and releases it.
    void DeleteNode(Node* node, eDeleteType kind) {
        HashLink<T>& link = m_pHashingTable[node->m_ID & m_HashingMask];
        if (node->m_pPrev)
            node->m_pPrev->m_pNext = node->m_pNext;
        else
            link.m_pFirst = node->m_pNext;
        if (node->m_pNext)
            node->m_pNext->m_pPrev = node->m_pPrev;
        else
            link.m_pLast = node->m_pPrev;
        HashValueHooks<T>::Dropped(node->m_pObj);
        Dispose(node->m_pObj, kind);
        MemoryManager::Free(node);
        --m_Count;
    }

    // Empties every bucket, last to first, disposing of each value by kind.
    // A count left over afterwards means the table was corrupted; it is reported
    // through the assert hook and reset, since no node is left.
    void Clear(eDeleteType kind) {
        for (int b = m_HashingMask; b >= 0; --b) {
            HashLink<T>& link = m_pHashingTable[b];
            Node* n = link.m_pFirst;
            link.m_pFirst = link.m_pLast = nullptr;
            while (n) {
                Node* next = n->m_pNext;
                HashValueHooks<T>::Dropped(n->m_pObj);
                Dispose(n->m_pObj, kind);
                MemoryManager::Free(n);
                --m_Count;
                n = next;
            }
        }
        OV_ASSERT_NAMED(m_Count == 0, "m_Count == 0", "../Platform/Hash.h", 262);
        m_Count = 0;
    }

private:
    static void Dispose(T* value, eDeleteType kind) {
        if (value == nullptr) return;
        switch (kind) {
        case eDelete_Delete:
            delete value;
            break;
        case eDelete_Free:
            MemoryManager::Free(value);
            break;
        case eDelete_Destruct:
            value->~T();
            MemoryManager::Free(value);
            break;
        default:
            break;
        }
    }
};
