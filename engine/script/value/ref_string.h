// Shared strings: the reference-counted text record behind string values, the
// plain text helpers of the value layer and the growing string builder.
//
// Record _RefThing<const char*> (in order):
//   text    const char*   zero-terminated text, or null
//   count   s32 (atomic)  values holding the record
//   length  s32           low 31 bits: text length in bytes;
//                         bit 31: constant text (not owned, never freed)
//
// Counts rise without a lock and drop under g_rvalueMutex; both are atomic
// because the collector thread drops the counts of the strings held by swept
// objects while the main thread copies and releases the same records. The
// drop that reaches 0 frees the owned text and deletes the record; it happens
// only when no value holds the record any more, so no other thread can be
// reading it. String values are otherwise made, copied and released on the
// main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/script/value/rvalue.h"

class OvRValue;

template <> struct _RefThing<const char*> {
    static constexpr uint32_t kConstantBit = 0x80000000u;

    const char* m_thing;
    std::atomic<int32_t> m_refCount;
    int32_t m_size;

    const char* get() const { return m_thing; }
    int32_t size() const { return static_cast<int32_t>(static_cast<uint32_t>(m_size) & ~kConstantBit); }
    bool isConstant() const { return (static_cast<uint32_t>(m_size) & kConstantBit) != 0; }
    void inc() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one count under g_rvalueMutex; the drop that reaches 0 frees the
    // text (unless constant) and deletes the record. Any thread.
    void dec();

    // A new record with count 1. The text is copied unless constant is set; a
    // null text gives a null text and length 0 (never constant).
    static _RefThing* Create(const char* text, bool constant);
};
using RefString = _RefThing<const char*>;
static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free,
              "the count keeps its 4-byte layout");
static_assert(sizeof(RefString) == 16, "text, count, length");

// g_rvalueMutex, the lock under which string counts drop: recursive, named
// "MemoryManagerMutex" but separate from the memory manager's lock, made on
// first use by any thread. The error display replaces its shared record under
// it too. (Defined beside the object pools, which share it.)
void CREATE_RVALUE_MUTEX();
void LOCK_RVALUE_MUTEX();
void UNLOCK_RVALUE_MUTEX();

// Makes a fresh value a string with a new record holding a copy of text (null
// text: null record text, length 0). The old content is not released and the
// flags word is not touched.
void OvSetString(RValue* value, const char* text);
// Makes a fresh value a string sharing record (which gains a count); no release.
void OvSetString(RValue* value, RefString* record);
// Makes a fresh value a string over a constant text, which must outlive every
// copy of the value; the text is never freed. A null text gives an ordinary
// record of length 0.
void OvConstString(RValue* value, const char* text);
// Releases the value, then makes it a string (flags 0) sharing record (+1 count).
void OvCreateString(RValue* value, RefString* record);
// Releases the value, then makes it a string (flags 0) holding a copy of text.
void OvCreateString(RValue* value, const char* text);

// a followed by b in a new text; a copy of the other when one is null; null
// when both are. The caller frees the result with OvFree.
char* OvFRL_AddString(const char* a, const char* b);
// A copy of text from the memory manager (null for null); free with OvStrFree.
char* OvStrDup(const char* text);
void OvStrFree(const char* text);
// Bytes before the first zero among the first max bytes, or max.
int Ovstrnlen(const char* text, int max);

// Growing text: starts all zero; the owner frees m_buf with OvFree when done.
struct OvStrBuilder {
    char* m_buf;
    int32_t m_capacity;
    int32_t m_len;

    // Room for n more bytes after the text; returns where they go (m_buf + m_len).
    char* ensureSpace(int n);
    // The text built so far ("" while empty).
    const char* text() const { return m_len > 0 ? m_buf : ""; }
    // Appends the text form of a value (as the value's string conversion writes it).
    // Defined with the conversions (string_builder_value.cpp).
    OvStrBuilder& operator<<(const OvRValue& value);
};
