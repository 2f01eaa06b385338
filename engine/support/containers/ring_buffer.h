// OvRingBuffer: a fixed-capacity byte ring between one producer thread and one
// consumer thread (recorded audio: the input callback writes, the engine reads).
//
// Waiting = (capacity + write - read) mod capacity; free = (capacity + read -
// write - 1) mod capacity. One byte always stays unused, so read == write means
// empty and a ring of capacity n holds at most n - 1 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

class Mutex;

class OvRingBuffer {
public:
    // Zero-filled storage of capacity bytes from the memory manager.
    explicit OvRingBuffer(size_t capacity);
    ~OvRingBuffer();
    OvRingBuffer(const OvRingBuffer&) = delete;
    OvRingBuffer& operator=(const OvRingBuffer&) = delete;

    // Bytes waiting to be read.
    size_t LengthUsed();
    // Bytes that may still be written.
    size_t LengthFree();
    // Copies up to n bytes in (as many as fit); returns the count written.
    // Producer thread only.
    size_t Write(const void* source, size_t n);
    // Copies up to n waiting bytes out, oldest first; returns the count read.
    // Consumer thread only.
    size_t Read(void* destination, size_t n);

    Mutex* m_pMutex;
    uint8_t* m_pData;
    uint64_t m_capacity;
    int32_t m_readIndex = 0;
    int32_t m_writeIndex = 0;
};
