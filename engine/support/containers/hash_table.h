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
//   m_Index, m_Indexed  lookup index (below), after the fields above
// Node: { m_pPrev, m_pNext, s32 m_ID, s32 m_KeyNodes, T* m_pObj }. A key's bucket
// is key & mask. Keys are not unique: Insert appends, and Find returns the
// oldest node of a key.
//
// The bucket count is fixed, because the walk order (buckets ascending, each
// chain in insertion order) is what callers see. While there are no more nodes
// than buckets, lookups walk the key's chain. Once there are more, the table
// builds m_Index, an open-addressing map that grows with it, holding per key
// the oldest node of that key (whose m_KeyNodes, in what would be padding,
// counts the key's nodes), and looks keys up there from then on until it is
// cleared. Insert, DeleteNode and Clear keep it; nothing else may relink nodes.
#pragma once

#include "engine/support/containers/hash_map.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"

enum eDeleteType {
    eDelete_None = 0,     // leave the value alone
    eDelete_Delete = 1,   // delete: destructor, then its memory
    eDelete_Free = 2,     // release its memory only
    eDelete_Destruct = 3, // run its destructor, then release its memory
};

template <typename T> struct HashNode {
    HashNode* m_pPrev;
    HashNode* m_pNext;
    int m_ID;
    int m_KeyNodes;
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
    CHashMap<int, Node*, 3> m_Index;
    bool m_Indexed = false;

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
        if (m_Indexed)
            Index(node);
        else if (m_Count > m_HashingMask + 1)
            BuildIndex();
        return node;
    }

    // The first node of the key from its bucket's head, or null.
    Node* FindNode(int key) const {
        if (m_Indexed) {
            int pos = m_Index.FindPosition(key);
            return pos < 0 ? nullptr : m_Index.m_elements[pos].v;
        }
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
        if (m_Indexed) Unindex(node);
        HashLink<T>& link = m_pHashingTable[node->m_ID & m_HashingMask];
        if (node->m_pPrev)
            node->m_pPrev->m_pNext = node->m_pNext;
        else
            link.m_pFirst = node->m_pNext;
        if (node->m_pNext)
            node->m_pNext->m_pPrev = node->m_pPrev;
        else
            link.m_pLast = node->m_pPrev;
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
            // Lookups made while the values go (a destructor may look keys up)
            // find this bucket empty, as a walk of its chain would.
            if (m_Indexed)
                for (Node* k = n; k; k = k->m_pNext)
                    m_Index.Delete(k->m_ID);
            while (n) {
                Node* next = n->m_pNext;
                Dispose(n->m_pObj, kind);
                MemoryManager::Free(n);
                --m_Count;
                n = next;
            }
        }
        OV_ASSERT_NAMED(m_Count == 0, "m_Count == 0", "../Platform/Hash.h", 262);
        m_Count = 0;
        if (m_Indexed) {
            m_Indexed = false;
            m_Index.Shrink(); // the index is empty: back to its smallest slot array
        }
    }

private:
    // Enters a node just appended to its chain: it never precedes an older
    // node of its key.
    void Index(Node* node) {
        if (Node** first = m_Index.Find(node->m_ID)) {
            ++(*first)->m_KeyNodes;
        } else {
            node->m_KeyNodes = 1;
            m_Index.Insert(node->m_ID, node);
        }
    }

    // Enters every node, each chain in order, so the oldest node of a key comes first.
    void BuildIndex() {
        m_Indexed = true;
        for (int b = 0; b <= m_HashingMask; ++b)
            for (Node* n = m_pHashingTable[b].m_pFirst; n; n = n->m_pNext)
                Index(n);
    }

    // Drops node from the index before it is unlinked: the key's next node in
    // its chain becomes the first, or the key leaves the index with its last node.
    void Unindex(Node* node) {
        Node** first = m_Index.Find(node->m_ID);
        OV_ASSERT(first != nullptr);
        if (first == nullptr) return;
        if (--(*first)->m_KeyNodes == 0) {
            m_Index.Delete(node->m_ID);
            return;
        }
        if (*first != node) return;
        Node* next = node->m_pNext;
        while (next != nullptr && next->m_ID != node->m_ID)
            next = next->m_pNext;
        OV_ASSERT(next != nullptr);
        if (next == nullptr) return;
        next->m_KeyNodes = node->m_KeyNodes;
        *first = next;
    }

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
