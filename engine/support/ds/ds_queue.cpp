// The script queue.
#include "engine/support/ds/ds_queue.h"

#include "engine/script/gc/gc_roots.h"
#include "engine/support/ds/ds_gc_proxy.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_text_form.h"
#include "engine/support/bytes/stream.h"

namespace {
constexpr int kQueueMarkerBase = 200;
}

CDS_Queue::~CDS_Queue() {
    Clear();
    DsResizeValues(&m_pValues, 0);
}

void CDS_Queue::Enqueue(const RValue* value) {
    if (value == nullptr) return;
    if (m_end >= m_capacity) {
        if (!DsResizeValues(&m_pValues, m_end + 16)) return;
        m_capacity = m_end + 16;
    }
    DS_NeedProxy(m_pProxy, DS_KIND_QUEUE, this, value);
    FREE_RValue(&m_pValues[m_end]);
    DS_CopyValue(&m_pValues[m_end], value, m_pProxy);
    ++m_end;
}

RValue* CDS_Queue::Dequeue() {
    if (m_head == m_end) return nullptr;
    int32_t taken = m_head++;
    // Compact once the head has passed 16 slots and half the used length. The
    // destinations all lie below `taken` (head > end / 2), so the slot handed
    // out is never overwritten here.
    if (taken >= 16 && taken >= m_end / 2) {
        int32_t live = m_end - m_head;
        for (int32_t i = 0; i < live; ++i) {
            RValue* dst = &m_pValues[i];
            RValue* src = &m_pValues[m_head + i];
            FREE_RValue(dst);
            *dst = *src;
            src->v64 = 0;
            src->flags = 0;
            src->kind = VALUE_REAL;
        }
        m_end = live;
        m_head = 0;
    }
    return &m_pValues[taken];
}

RValue* CDS_Queue::Head() {
    return m_head != m_end ? &m_pValues[m_head] : nullptr;
}

RValue* CDS_Queue::Tail() {
    return m_head != m_end ? &m_pValues[m_end - 1] : nullptr;
}

void CDS_Queue::Clear() {
    for (int32_t i = 0; i < m_capacity; ++i) {
        FREE_RValue(&m_pValues[i]);
        m_pValues[i].v64 = 0;
        m_pValues[i].flags = 0;
        m_pValues[i].kind = VALUE_UNDEFINED;
    }
    m_head = 0;
    m_end = 0;
    m_capacity = 0;
    DS_DetachProxy(m_pProxy);
}

void CDS_Queue::Assign(const CDS_Queue* source) {
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    for (int32_t i = 0; i < m_capacity; ++i)
        FREE_RValue(&m_pValues[i]);
    DsResizeValues(&m_pValues, 0);
    m_head = m_end = m_capacity = 0;
    if (source->m_capacity > 0 && !DsResizeValues(&m_pValues, source->m_capacity)) return;
    m_capacity = source->m_capacity;
    if (source->m_pProxy != nullptr && m_pProxy == nullptr) m_pProxy = new DS_GCProxy(DS_KIND_QUEUE, this);
    for (int32_t i = source->m_head; i < source->m_end; ++i)
        DS_CopyValue(&m_pValues[i], &source->m_pValues[i], m_pProxy);
    m_head = source->m_head;
    m_end = source->m_end;
}

void CDS_Queue::Mark4GC(uint32_t*, int) {
    for (int32_t i = m_head; i < m_end; ++i)
        AddGCRefRValue(&m_pValues[i], m_pProxy);
}

void CDS_Queue::Add4GC(CGCGeneration* gen) {
    for (int32_t i = m_head; i < m_end; ++i)
        RVALUE_GC_ADDROOT(&m_pValues[i], gen);
}

void CDS_Queue::MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount) {
    for (int32_t i = m_head; i < m_end; ++i)
        RVALUE_GC_THISONLY(&m_pValues[i], bitmap, bitCount);
}

void CDS_Queue::WriteToString(char** text) const {
    CStream stream;
    DsBeginWrite(&stream, kQueueMarkerBase);
    stream.WriteInteger(m_end);
    stream.WriteInteger(m_head);
    stream.WriteInteger(m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i)
        WriteValue(&stream, &m_pValues[i]);
    DsEndWrite(&stream, text);
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy) {
    CStream stream;
    int version = DsBeginRead(&stream, text, kQueueMarkerBase, legacy);
    if (version < 0) return false;
    int32_t end = 0, head = 0, slots = 0;
    if (stream.GetSize() - stream.GetPosition() < 8) return false;
    end = stream.ReadInteger();
    head = stream.ReadInteger();
    // Head and end must lie inside the slots that follow.
    if (!DsReadCount(&stream, &slots) || head < 0 || head > end || end > slots) return false;
    RValue* values = nullptr;
    if (!DsReadValues(&stream, slots, version, &values)) return false;
    Clear();
    DsResizeValues(&m_pValues, 0);
    if (slots > 0 && !DsResizeValues(&m_pValues, slots)) {
        DsFreeValues(values, slots);
        return false;
    }
    m_capacity = slots;
    DsTakeValues(m_pValues, values, slots, m_pProxy, DS_KIND_QUEUE, this);
    DsFreeValues(values, 0);
    m_head = head;
    m_end = end;
    return true;
}
