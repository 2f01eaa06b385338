// CDS_Stack: the script stack. Values are copies (reference kinds counted),
// bottom first in one block from the memory manager.
//
// Fields: count (live values are positions 0..count-1), capacity (slots in the
// block), the block, the collector proxy (kind 3, null until the first array,
// struct or accessor arrives). A popped value stays referenced in its slot
// until the slot is written again, or the stack is cleared or destroyed.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

class CGCGeneration;
class DS_GCProxy;

class CDS_Stack {
public:
    CDS_Stack() = default;
    // As Clear.
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    // Copies value onto the top (the block grows to count + 16 when full).
    // A null value is an assertion ("val != NULL") and pushes nothing.
    void Push(const RValue* value);
    // The address of the former top, no longer part of the stack (the caller
    // copies it at once); null when empty.
    RValue* Pop();
    // The address of the top value, or null when empty.
    RValue* Top();
    bool Empty() const { return m_count == 0; }
    int Size() const { return m_count; }
    // Releases every slot (live and popped), frees the block, detaches the proxy.
    void Clear();
    // Becomes a copy of source (values, count, capacity; a proxy when the
    // source has one). Copying onto itself changes nothing. A null source is
    // an assertion ("data != NULL") and clears.
    void Assign(const CDS_Stack* source);

    // Collector walks over the live values.
    void Mark4GC(uint32_t* bitmap, int bitCount);
    void Add4GC(CGCGeneration* gen);
    void MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount);

    // Text form: *text becomes a new hex text (caller frees with the memory
    // manager). Reading returns false, the stack unchanged, for a text of
    // another structure, a truncated or malformed text.
    void WriteToString(char** text) const;
    bool ReadFromString(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_pValues = nullptr;
    DS_GCProxy* m_pProxy = nullptr;
};
