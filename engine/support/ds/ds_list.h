// CDS_List: the script list. Values are copies (reference kinds counted) at
// positions 0..count-1 of one block from the memory manager.
//
// Fields: count, capacity (slots), the block, clear stamp (nested
// destruction bookkeeping, starts at 0), the collector proxy (kind 2).
// Slots past the count hold no references: the number 0 where the block was
// never used or a value was deleted, undefined where a clear left them.
//
// Marked values: bit 31 of a value's kind word marks the integer it holds as
// the index of a map the list owns, bit 30 as a list it owns; clearing or
// destroying the list destroys them (see DsDestroyNested).
//
// Main thread only; Clear holds "DsMutex".
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

class CGCGeneration;
class DS_GCProxy;

class CDS_List {
public:
    CDS_List() = default;
    // Clear, then the block is freed.
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    // Appends a copy (growth: an eighth of the capacity when that is at least
    // 17, else 16 slots).
    void Add(const RValue* value);
    // Opens position (0..count) and copies value there; other positions are ignored.
    void Insert(int position, const RValue* value);
    // Stores a copy at position, extending the list to position + 1 when
    // needed (the positions grown over hold the number 0); out (when given,
    // released first) receives a copy of the old value. A negative position raises "DS_LIST index is negative
    // (%d)\n", one past kDsMaxValues "DS_LIST index is too large (%d)\n", and returns null with nothing
    // changed. Returns out.
    RValue* Set(int position, const RValue* value, RValue* out);
    // Replaces the value at 0 <= position < count; other positions are ignored.
    void Replace(int position, const RValue* value);
    // Removes the value at 0 <= position < count (later values move down).
    void Delete(int position);
    // The first position holding a value equal to value (data-structure
    // tolerance), or -1.
    int Find(const RValue* value);
    // The address of the value at position, or null outside the list.
    RValue* GetValue(int position);
    // Orders the values ascending or descending by the value comparison. A
    // comparison that raises an error leaves the list as it was.
    void Sort(bool ascending);
    // 8 * count random swaps.
    void Shuffle();
    bool Empty() const { return m_count == 0; }
    int Size() const { return m_count; }
    // Destroys the maps and lists named by marked values, releases every value
    // (each becomes undefined), count 0 (block kept), proxy detached. Holds
    // "DsMutex".
    void Clear();
    // Becomes a copy of source (count, capacity, values; a proxy when the
    // source has one). Copying onto itself changes nothing; a null source clears.
    void Assign(const CDS_List* source);

    void Mark4GC(uint32_t* bitmap, int bitCount);
    void Add4GC(CGCGeneration* gen);
    void MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount);

    // Text form (marks are not written). Reading returns false, the list
    // unchanged, for another structure's text or a truncated or malformed one.
    void WriteToString(char** text) const;
    bool ReadFromString(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_pValues = nullptr;
    int32_t m_clearStamp = 0;
    // Nesting of Clear on this list (a running clear is never re-entered by
    // the nested destruction).
    int32_t m_clearing = 0;
    DS_GCProxy* m_pProxy = nullptr;
};
