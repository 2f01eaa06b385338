// The single-producer, single-consumer byte ring.
#include "engine/support/containers/ring_buffer.h"

#include <cstring>

#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/thread.h"

OvRingBuffer::OvRingBuffer(size_t capacity)
    : m_pMutex(new Mutex("OvRingBufferMutex")), m_pData(static_cast<uint8_t*>(OV_CALLOC(capacity))),
      m_capacity(m_pData != nullptr ? capacity : 0) {}

OvRingBuffer::~OvRingBuffer() {
    OV_FREE(m_pData);
    delete m_pMutex;
}

size_t OvRingBuffer::LengthUsed() {
    if (m_capacity == 0) return 0;
    m_pMutex->Lock();
    size_t used = size_t((m_capacity + uint64_t(m_writeIndex) - uint64_t(m_readIndex)) % m_capacity);
    m_pMutex->Unlock();
    return used;
}

size_t OvRingBuffer::LengthFree() {
    if (m_capacity == 0) return 0;
    m_pMutex->Lock();
    size_t room = size_t((m_capacity + uint64_t(m_readIndex) - uint64_t(m_writeIndex) - 1) % m_capacity);
    m_pMutex->Unlock();
    return room;
}

// The count is taken in one hold and the copy made in a second: between them
// the other side can only add room (or waiting bytes), never take it away.

size_t OvRingBuffer::Write(const void* source, size_t n) {
    size_t room = LengthFree();
    if (n > room) n = room;
    if (n == 0) return 0;
    const uint8_t* from = static_cast<const uint8_t*>(source);

    m_pMutex->Lock();
    size_t toEnd = size_t(m_capacity) - size_t(m_writeIndex);
    size_t first = n < toEnd ? n : toEnd;
    memcpy(m_pData + m_writeIndex, from, first);
    memcpy(m_pData, from + first, n - first);
    m_writeIndex = int32_t((uint64_t(m_writeIndex) + n) % m_capacity);
    m_pMutex->Unlock();
    return n;
}

size_t OvRingBuffer::Read(void* destination, size_t n) {
    size_t waiting = LengthUsed();
    if (n > waiting) n = waiting;
    if (n == 0) return 0;
    uint8_t* to = static_cast<uint8_t*>(destination);

    m_pMutex->Lock();
    size_t toEnd = size_t(m_capacity) - size_t(m_readIndex);
    size_t first = n < toEnd ? n : toEnd;
    memcpy(to, m_pData + m_readIndex, first);
    memcpy(to + first, m_pData, n - first);
    m_readIndex = int32_t((uint64_t(m_readIndex) + n) % m_capacity);
    m_pMutex->Unlock();
    return n;
}
