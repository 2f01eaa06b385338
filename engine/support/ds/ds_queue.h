// CDS_Queue: the script queue. Values are copies (reference kinds counted)
// in one block; live values are positions head..end-1, head first.
//
// Fields: end (one past the tail), head, capacity (slots), the block, the
// collector proxy (kind 4). A dequeued value stays referenced in its slot
// until the slot is written again or the queue is cleared or destroyed. Once
// the head has passed 16 slots and half of the used length, the live values
// move back to the front of the block.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

class CGCGeneration;
class DS_GCProxy;

class CDS_Queue {
public:
    CDS_Queue() = default;
    // Clear, then the block is freed.
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    // Copies value after the tail (the block grows to end + 16 when full).
    void Enqueue(const RValue* value);
    // The address of the former head (valid until the queue next changes; the
    // caller copies it at once), or null when empty.
    RValue* Dequeue();
    RValue* Head();
    RValue* Tail();
    bool Empty() const { return m_head == m_end; }
    int Size() const { return m_end - m_head; }
    int GetSize() const { return m_end - m_head; }
    // Head and end 0, every slot released and undefined, capacity 0 (the block
    // is kept for the next enqueue), proxy detached.
    void Clear();
    // Becomes a copy of source (end, head, capacity and the live values in the
    // same positions; a proxy when the source has one). Copying onto itself
    // changes nothing; a null source clears.
    void Assign(const CDS_Queue* source);

    void Mark4GC(uint32_t* bitmap, int bitCount);
    void Add4GC(CGCGeneration* gen);
    void MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount);

    // Text form (every slot of the block is written, so head and end survive).
    void WriteToString(char** text) const;
    bool ReadFromString(const char* text, bool legacy);

    int32_t m_end = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    RValue* m_pValues = nullptr;
    DS_GCProxy* m_pProxy = nullptr;
};
