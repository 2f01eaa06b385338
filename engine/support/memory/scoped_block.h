// ScopedBlock: owns one memory-manager block and frees it with
// MemoryManager::Free when the scope ends, on every return and when a script
// error unwinds through it. Any thread (the manager is thread-safe).
#pragma once

#include "engine/support/memory/memory_manager.h"

template <typename T> class ScopedBlock {
public:
    ScopedBlock() = default;
    // Takes p (from MemoryManager::Alloc, _ov_malloc, OvStrDup, ...; null allowed).
    explicit ScopedBlock(T* p) : m_p(p) {}
    ~ScopedBlock() { MemoryManager::Free(const_cast<void*>(static_cast<const void*>(m_p))); }
    ScopedBlock(const ScopedBlock&) = delete;
    ScopedBlock& operator=(const ScopedBlock&) = delete;

    T* get() const { return m_p; }
    // The owned pointer itself, for routines that grow or replace the block
    // in place (the guard frees whatever it holds at the end).
    T** slot() { return &m_p; }
    // Hands the block over; the guard then owns nothing.
    T* release() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    T* m_p = nullptr;
};
