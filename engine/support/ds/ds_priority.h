// CDS_Priority: the script priority queue, a bag of (value, priority) entries
// kept unsorted in insertion order. Searches scan linearly with the value
// comparison at the data-structure tolerance; the earliest entry wins a tie.
// A removal moves the last entry into the freed position (no shifting), so
// later ties follow the new order.
//
// Fields: count, value capacity, values, priority capacity, priorities (two
// blocks from the memory manager; entry i is values[i], priorities[i]), the
// collector proxy (kind 6).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

class CGCGeneration;
class DS_GCProxy;

class CDS_Priority {
public:
    CDS_Priority() = default;
    // As Clear.
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    // Appends copies of value and priority (both blocks grow to count + 16).
    void Add(const RValue* value, const RValue* priority);
    // The address of the value with the lowest (highest) priority, or null.
    RValue* FindMin();
    RValue* FindMax();
    // out becomes the number 0 (what it held is not released: pass an empty
    // value), then a copy of the value with the lowest (highest) priority,
    // which leaves the queue.
    void DeleteMin(RValue* out);
    void DeleteMax(RValue* out);
    // The address of the priority of the first entry whose value equals value, or null.
    RValue* Find(const RValue* value);
    // The first entry whose value equals value gets a copy of priority.
    void Change(const RValue* value, const RValue* priority);
    // Removes the first entry whose value equals value.
    void Delete(const RValue* value);
    bool Empty() const { return m_count == 0; }
    int Size() const { return m_count; }
    // Count 0, every slot released, both blocks freed, proxy detached.
    void Clear();
    // Becomes a copy of source (count, capacities, entries; a proxy when the
    // source has one). Copying onto itself changes nothing; a null source clears.
    void Assign(const CDS_Priority* source);

    // Values and priorities of the entries.
    void Mark4GC(uint32_t* bitmap, int bitCount);
    void Add4GC(CGCGeneration* gen);
    void MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount);

    // Text form: count, the priorities, then the values. Reading returns
    // false, the queue unchanged, for another structure's text or a truncated
    // or malformed one.
    void WriteToString(char** text) const;
    bool ReadFromString(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_valueCapacity = 0;
    RValue* m_pValues = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_pPriorities = nullptr;
    DS_GCProxy* m_pProxy = nullptr;

private:
    // Index of the best entry (sign -1: lowest, 1: highest), -1 when empty.
    int Best(int sign) const;
    int IndexOf(const RValue* value) const;
    void DeleteAt(int index);
    void DeleteBest(RValue* out, int sign);
};
