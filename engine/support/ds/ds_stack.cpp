// The script stack.
#include "engine/support/ds/ds_stack.h"

#include "engine/script/gc/gc_roots.h"
#include "engine/support/ds/ds_gc_proxy.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_text_form.h"
#include "engine/support/ov_assert.h"
#include "engine/support/bytes/stream.h"

namespace {
constexpr int kStackMarkerBase = 100;
}

CDS_Stack::~CDS_Stack() {
    Clear();
}

void CDS_Stack::Push(const RValue* value) {
    OV_ASSERT_NAMED(value != nullptr, "val != NULL", __FILE__, __LINE__);
    if (value == nullptr) return;
    if (m_count >= m_capacity) {
        if (!DsResizeValues(&m_pValues, m_count + 16)) return;
        m_capacity = m_count + 16;
    }
    DS_NeedProxy(m_pProxy, DS_KIND_STACK, this, value);
    FREE_RValue(&m_pValues[m_count]);
    DS_CopyValue(&m_pValues[m_count], value, m_pProxy);
    ++m_count;
}

RValue* CDS_Stack::Pop() {
    if (m_count <= 0) return nullptr;
    return &m_pValues[--m_count];
}

RValue* CDS_Stack::Top() {
    return m_count > 0 ? &m_pValues[m_count - 1] : nullptr;
}

void CDS_Stack::Clear() {
    // Popped slots still hold their references, so the whole block is released.
    for (int32_t i = 0; i < m_capacity; ++i)
        FREE_RValue(&m_pValues[i]);
    DsResizeValues(&m_pValues, 0);
    m_count = 0;
    m_capacity = 0;
    DS_DetachProxy(m_pProxy);
}

void CDS_Stack::Assign(const CDS_Stack* source) {
    OV_ASSERT_NAMED(source != nullptr, "data != NULL", __FILE__, __LINE__);
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    for (int32_t i = 0; i < m_capacity; ++i)
        FREE_RValue(&m_pValues[i]);
    DsResizeValues(&m_pValues, 0);
    m_count = 0;
    m_capacity = 0;
    if (source->m_capacity > 0 && !DsResizeValues(&m_pValues, source->m_capacity)) return;
    m_capacity = source->m_capacity;
    if (source->m_pProxy != nullptr && m_pProxy == nullptr) m_pProxy = new DS_GCProxy(DS_KIND_STACK, this);
    for (int32_t i = 0; i < source->m_count; ++i)
        DS_CopyValue(&m_pValues[i], &source->m_pValues[i], m_pProxy);
    m_count = source->m_count;
}

void CDS_Stack::Mark4GC(uint32_t*, int) {
    for (int32_t i = 0; i < m_count; ++i)
        AddGCRefRValue(&m_pValues[i], m_pProxy);
}

void CDS_Stack::Add4GC(CGCGeneration* gen) {
    for (int32_t i = 0; i < m_count; ++i)
        RVALUE_GC_ADDROOT(&m_pValues[i], gen);
}

void CDS_Stack::MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount) {
    for (int32_t i = 0; i < m_count; ++i)
        RVALUE_GC_THISONLY(&m_pValues[i], bitmap, bitCount);
}

void CDS_Stack::WriteToString(char** text) const {
    CStream stream;
    DsBeginWrite(&stream, kStackMarkerBase);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&stream, &m_pValues[i]);
    DsEndWrite(&stream, text);
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy) {
    // Everything is decoded before the stack is touched, so a bad text leaves it as it was.
    CStream stream;
    int version = DsBeginRead(&stream, text, kStackMarkerBase, legacy);
    int32_t count = 0;
    RValue* values = nullptr;
    if (version < 0 || !DsReadCount(&stream, &count) || !DsReadValues(&stream, count, version, &values))
        return false;
    Clear();
    if (count > 0 && !DsResizeValues(&m_pValues, count)) {
        DsFreeValues(values, count);
        return false;
    }
    m_capacity = count;
    DsTakeValues(m_pValues, values, count, m_pProxy, DS_KIND_STACK, this);
    DsFreeValues(values, 0);
    m_count = count;
    return true;
}
