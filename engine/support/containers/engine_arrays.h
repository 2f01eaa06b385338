// The engine's growable arrays: cArray and its owning variants, the pointer
// table cARRAY_OF_POINTERS, and the plain cARRAY_STRUCTURE and cARRAY_MEMORY.
//
// Not thread-safe: an array belongs to its owner's thread or lock. All storage
// comes from the memory manager. Fields are public and laid out as below, since
// owners index the items directly.
//
//   cArray<T>              u64 m_length, T* m_pArray (T a pointer type)
//   cARRAY_OF_POINTERS     s32 Length (slots), s32 Count (one past the highest
//                          slot ever filled), s32 GrowBy, void** pArray
//   cARRAY_STRUCTURE<T>    s32 Length, T* pArray (T plain data)
//   cARRAY_MEMORY<T>       s32 Length, T* pArray (T a text pointer; a text is
//                          owned when the memory manager handed it out)
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"

// Releases a possibly const block through the memory manager.
inline void OvFreeConst(const void* p) {
    MemoryManager::Free(const_cast<void*>(p));
}

template <typename T> class cArray {
public:
    uint64_t m_length = 0;
    T* m_pArray = nullptr;

    cArray() = default;
    cArray(const cArray&) = delete;
    cArray& operator=(const cArray&) = delete;
    virtual ~cArray() { ClearAll(); }

    // Disposes of element index as the variant says (this one leaves it alone)
    // and nulls its slot. False, changing nothing, when index is out of range.
    virtual bool ClearElement(uint64_t index) {
        if (index >= m_length || m_pArray == nullptr) return false;
        m_pArray[index] = nullptr;
        return true;
    }

    // Opens a slot at index (0..length), moving the later elements up, and
    // stores the element there. Reallocates by exactly one slot every time, so
    // callers that add many elements should size the array once instead.
    // False (after an assertion) when index is beyond the length or memory runs out.
    bool Insert(uint64_t index, T element) {
        OV_ASSERT(index <= m_length);
        if (index > m_length) return false;
        T* items = static_cast<T*>(
            MemoryManager::ReAlloc(m_pArray, sizeof(T) * (size_t)(m_length + 1), __FILE__, __LINE__, false));
        if (items == nullptr) return false;
        m_pArray = items;
        memset(static_cast<void*>(&m_pArray[m_length]), 0, sizeof(T));
        memmove(static_cast<void*>(&m_pArray[index + 1]), &m_pArray[index],
                sizeof(T) * (size_t)(m_length - index));
        m_pArray[index] = element;
        ++m_length;
        return true;
    }

protected:
    // Clears every element and releases the items. Each variant's destructor
    // calls it, because the base destructor would only reach the base ClearElement.
    void ClearAll() {
        for (uint64_t i = 0; i < m_length; ++i)
            ClearElement(i);
        MemoryManager::Free(m_pArray);
        m_pArray = nullptr;
        m_length = 0;
    }
};

// A cArray that owns its objects: clearing an element destroys it (delete).
template <typename T> class cOwningArrayDelete : public cArray<T> {
public:
    ~cOwningArrayDelete() override { this->ClearAll(); }
    bool ClearElement(uint64_t index) override {
        if (index >= this->m_length || this->m_pArray == nullptr) return false;
        delete this->m_pArray[index];
        this->m_pArray[index] = nullptr;
        return true;
    }
};

// A cArray that owns memory-manager blocks (texts): clearing an element releases it.
template <typename T> class cOwningArrayFree : public cArray<T> {
public:
    ~cOwningArrayFree() override { this->ClearAll(); }
    bool ClearElement(uint64_t index) override {
        if (index >= this->m_length || this->m_pArray == nullptr) return false;
        OvFreeConst(this->m_pArray[index]);
        this->m_pArray[index] = nullptr;
        return true;
    }
};

// A table of untyped pointers that reuses null slots and grows by a fixed step.
struct cARRAY_OF_POINTERS {
    int Length = 0;
    int Count = 0;
    int GrowBy;
    void** pArray = nullptr;

    explicit cARRAY_OF_POINTERS(int growBy) : GrowBy(growBy) {}
    cARRAY_OF_POINTERS(const cARRAY_OF_POINTERS&) = delete;
    cARRAY_OF_POINTERS& operator=(const cARRAY_OF_POINTERS&) = delete;
    ~cARRAY_OF_POINTERS() {
        if (Length != 0) {
            MemoryManager::Free(pArray);
            pArray = nullptr;
            Length = 0;
        }
    }

    // Stores p in the first null slot below Count, else at Count (growing by
    // GrowBy slots when full). Returns the slot. With no room and no growth
    // step (or no memory) the assertion "i < Length" fires and -1 is returned,
    // nothing being written.
    int AddPointer(void* p) {
        for (int i = 0; i < Count; ++i) {
            if (pArray[i] == nullptr) {
                pArray[i] = p;
                return i;
            }
        }
        int i = Count;
        if (i >= Length && GrowBy > 0) {
            void** items = static_cast<void**>(MemoryManager::ReAlloc(
                pArray, sizeof(void*) * (size_t)(Length + GrowBy), __FILE__, __LINE__, false));
            if (items != nullptr) {
                memset(&items[Length], 0, sizeof(void*) * (size_t)GrowBy);
                pArray = items;
                Length += GrowBy;
            }
        }
        OV_ASSERT_NAMED(i < Length, "i < Length", __FILE__, __LINE__);
        if (i >= Length) return -1;
        pArray[i] = p;
        Count = i + 1;
        return i;
    }
};

// A counted array of plain values.
template <typename T> struct cARRAY_STRUCTURE {
    int Length = 0;
    T* pArray = nullptr;

    cARRAY_STRUCTURE() = default;
    cARRAY_STRUCTURE(const cARRAY_STRUCTURE&) = delete;
    cARRAY_STRUCTURE& operator=(const cARRAY_STRUCTURE&) = delete;
    ~cARRAY_STRUCTURE() {
        MemoryManager::Free(pArray);
        pArray = nullptr;
        Length = 0;
    }
};

// A table of texts, some owned (from the memory manager), some pointing into
// loaded data. Only owned texts are released.
template <typename T> struct cARRAY_MEMORY {
    int Length = 0;
    T* pArray = nullptr;

    cARRAY_MEMORY() = default;
    cARRAY_MEMORY(const cARRAY_MEMORY&) = delete;
    cARRAY_MEMORY& operator=(const cARRAY_MEMORY&) = delete;
    ~cARRAY_MEMORY() { setLength(0); }

    // 0 (or less) releases every owned text and the table. Otherwise resizes the
    // table keeping the entries below n; new entries are null, and owned texts
    // in entries cut off are released.
    void setLength(int n) {
        if (n < 0) n = 0;
        for (int i = n; i < Length; ++i) {
            if (pArray[i] != nullptr && MemoryManager::IsAllocated(pArray[i])) OvFreeConst(pArray[i]);
            pArray[i] = nullptr;
        }
        if (n == 0) {
            MemoryManager::Free(pArray);
            pArray = nullptr;
            Length = 0;
            return;
        }
        T* items =
            static_cast<T*>(MemoryManager::ReAlloc(pArray, sizeof(T) * (size_t)n, __FILE__, __LINE__, false));
        if (items == nullptr) {
            if (n < Length) Length = n; // the cut entries are already released
            return;
        }
        if (n > Length) memset(static_cast<void*>(&items[Length]), 0, sizeof(T) * (size_t)(n - Length));
        pArray = items;
        Length = n;
    }
};
