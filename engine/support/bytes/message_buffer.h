// The plain message buffer of the rollback protocols: a caller-owned byte
// block with a size and a read/write position.
//
// Fields, in order: data pointer; size (uint32); position (uint32).
// The buffer does not own the data. Not thread-safe; one user at a time.
#pragma once

#include <cstdint>

struct Buffer {
    uint8_t* data;
    uint32_t size;
    uint32_t position;

    // Copies n bytes from source to the position and advances it, only when
    // all n fit before the size; otherwise nothing is written and the
    // position stays.
    void WriteByteArray(uint32_t n, const void* source);
    // Copies n bytes from the position into destination and advances it, only
    // when all n lie before the size; otherwise nothing is read.
    void ReadByteArray(uint32_t n, void* destination);
};
