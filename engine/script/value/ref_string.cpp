// Shared string records, text helpers and the string builder.
#include "engine/script/value/ref_string.h"

#include <cstring>
#include <new>

#include "engine/support/memory/memory_manager.h"

namespace {

char* CopyText(const char* text, size_t len) {
    memLogPushContext("string copy");
    char* copy = static_cast<char*>(OV_ALLOC(len + 1));
    memcpy(copy, text, len);
    copy[len] = 0;
    memLogPopContext();
    return copy;
}

} // namespace

RefString* RefString::Create(const char* text, bool constant) {
    void* mem = OV_ALLOC(sizeof(RefString));
    RefString* rec = static_cast<RefString*>(mem);
    size_t len = text ? strlen(text) : 0;
    rec->m_thing = text == nullptr ? nullptr : constant ? text : CopyText(text, len);
    new (&rec->m_refCount) std::atomic<int32_t>(1);
    uint32_t word = static_cast<uint32_t>(len) & ~kConstantBit;
    if (constant && text != nullptr) word |= kConstantBit;
    rec->m_size = static_cast<int32_t>(word);
    return rec;
}

void RefString::dec() {
    LOCK_RVALUE_MUTEX();
    // The atomic decrement picks exactly one releaser even when a copy on
    // another thread raises the count at the same moment.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (!isConstant()) OvStrFree(m_thing);
        m_thing = nullptr;
        m_size = 0;
        m_refCount.~atomic();
        MemoryManager::Free(this);
    }
    UNLOCK_RVALUE_MUTEX();
}

void OvSetString(RValue* value, const char* text) {
    value->pRefString = RefString::Create(text, false);
    value->kind = VALUE_STRING;
}

void OvSetString(RValue* value, RefString* record) {
    if (record != nullptr) record->inc();
    value->pRefString = record;
    value->kind = VALUE_STRING;
}

void OvConstString(RValue* value, const char* text) {
    value->pRefString = RefString::Create(text, true);
    value->kind = VALUE_STRING;
}

void OvCreateString(RValue* value, RefString* record) {
    FREE_RValue(value);
    value->flags = 0;
    OvSetString(value, record);
}

void OvCreateString(RValue* value, const char* text) {
    FREE_RValue(value);
    value->flags = 0;
    OvSetString(value, text);
}

char* OvFRL_AddString(const char* a, const char* b) {
    if (a == nullptr) return OvStrDup(b);
    if (b == nullptr) return OvStrDup(a);
    size_t la = strlen(a), lb = strlen(b);
    memLogPushContext("string copy");
    char* joined = static_cast<char*>(OV_ALLOC(la + lb + 1));
    memcpy(joined, a, la);
    memcpy(joined + la, b, lb + 1);
    memLogPopContext();
    return joined;
}

char* OvStrDup(const char* text) {
    return text ? CopyText(text, strlen(text)) : nullptr;
}

void OvStrFree(const char* text) {
    MemoryManager::Free(const_cast<char*>(text));
}

int Ovstrnlen(const char* text, int max) {
    if (text == nullptr || max <= 0) return 0;
    const void* zero = memchr(text, 0, static_cast<size_t>(max));
    return zero ? static_cast<int>(static_cast<const char*>(zero) - text) : max;
}

char* OvStrBuilder::ensureSpace(int n) {
    if (m_capacity - m_len - 1 >= n) return m_buf + m_len;
    // Growth by half again keeps appends amortised constant.
    int64_t cap = (static_cast<int64_t>(m_capacity != 0 ? m_capacity : n) * 3) / 2;
    int64_t need = static_cast<int64_t>(m_len) + n;
    if (cap < need) cap = need * 3 / 2;
    char* grown = static_cast<char*>(OvAlloc(static_cast<int>(cap)));
    if (m_buf != nullptr) memcpy(grown, m_buf, static_cast<size_t>(m_capacity));
    OvFree(m_buf);
    m_buf = grown;
    m_capacity = static_cast<int32_t>(cap);
    return m_buf + m_len;
}
