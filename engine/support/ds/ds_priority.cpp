// The script priority queue.
#include "engine/support/ds/ds_priority.h"

#include "engine/script/gc/gc_roots.h"
#include "engine/script/value/value_compare.h"
#include "engine/support/ds/ds_gc_proxy.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_text_form.h"
#include "engine/support/bytes/stream.h"

namespace {

constexpr int kPriorityMarkerBase = 500;

} // namespace

CDS_Priority::~CDS_Priority() {
    Clear();
}

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
    if (value == nullptr || priority == nullptr) return;
    if (m_count >= m_valueCapacity) {
        int32_t capacity = m_count + 16;
        RValue* values = m_pValues;
        RValue* priorities = m_pPriorities;
        if (!DsResizeValues(&values, capacity)) return;
        m_pValues = values;
        if (!DsResizeValues(&priorities, capacity)) return;
        m_pPriorities = priorities;
        m_valueCapacity = m_priorityCapacity = capacity;
    }
    DS_NeedProxy(m_pProxy, DS_KIND_PRIORITY, this, value);
    DS_NeedProxy(m_pProxy, DS_KIND_PRIORITY, this, priority);
    DS_CopyValue(&m_pValues[m_count], value, m_pProxy);
    DS_CopyValue(&m_pPriorities[m_count], priority, m_pProxy);
    ++m_count;
}

int CDS_Priority::Best(int sign) const {
    if (m_count <= 0) return -1;
    int best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        int c = OvCompareVal(m_pPriorities[i], m_pPriorities[best], theprec, false);
        if (sign < 0 ? c < 0 : c > 0) best = i;
    }
    return best;
}

RValue* CDS_Priority::FindMin() {
    int best = Best(-1);
    return best < 0 ? nullptr : &m_pValues[best];
}

RValue* CDS_Priority::FindMax() {
    int best = Best(1);
    return best < 0 ? nullptr : &m_pValues[best];
}

void CDS_Priority::DeleteAt(int index) {
    FREE_RValue(&m_pValues[index]);
    FREE_RValue(&m_pPriorities[index]);
    int32_t last = m_count - 1;
    m_pValues[index] = m_pValues[last];
    m_pPriorities[index] = m_pPriorities[last];
    if (index != last) {
        InitReal(m_pValues[last], 0.0);
        InitReal(m_pPriorities[last], 0.0);
    }
    m_count = last;
}

void CDS_Priority::DeleteBest(RValue* out, int sign) {
    InitReal(*out, 0.0);
    int best = Best(sign);
    if (best < 0) return;
    COPY_RValue(out, &m_pValues[best]);
    DeleteAt(best);
}

void CDS_Priority::DeleteMin(RValue* out) {
    DeleteBest(out, -1);
}

void CDS_Priority::DeleteMax(RValue* out) {
    DeleteBest(out, 1);
}

int CDS_Priority::IndexOf(const RValue* value) const {
    for (int32_t i = 0; i < m_count; ++i)
        if (OvCompareVal(m_pValues[i], *value, theprec, false) == 0) return i;
    return -1;
}

RValue* CDS_Priority::Find(const RValue* value) {
    int i = IndexOf(value);
    return i < 0 ? nullptr : &m_pPriorities[i];
}

void CDS_Priority::Change(const RValue* value, const RValue* priority) {
    int i = IndexOf(value);
    if (i < 0) return;
    DS_NeedProxy(m_pProxy, DS_KIND_PRIORITY, this, value);
    DS_NeedProxy(m_pProxy, DS_KIND_PRIORITY, this, priority);
    RValue copy;
    DS_CopyValue(&copy, priority, m_pProxy);
    FREE_RValue(&m_pPriorities[i]);
    m_pPriorities[i] = copy;
}

void CDS_Priority::Delete(const RValue* value) {
    int i = IndexOf(value);
    if (i >= 0) DeleteAt(i);
}

void CDS_Priority::Clear() {
    for (int32_t i = 0; i < m_valueCapacity; ++i)
        FREE_RValue(&m_pValues[i]);
    for (int32_t i = 0; i < m_priorityCapacity; ++i)
        FREE_RValue(&m_pPriorities[i]);
    DsResizeValues(&m_pValues, 0);
    DsResizeValues(&m_pPriorities, 0);
    m_count = m_valueCapacity = m_priorityCapacity = 0;
    DS_DetachProxy(m_pProxy);
}

void CDS_Priority::Assign(const CDS_Priority* source) {
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    DS_GCProxy* keep = m_pProxy;
    m_pProxy = nullptr;
    Clear();
    m_pProxy = keep;
    int32_t capacity = source->m_valueCapacity;
    if (capacity > 0 &&
        (!DsResizeValues(&m_pValues, capacity) || !DsResizeValues(&m_pPriorities, capacity))) {
        DsResizeValues(&m_pValues, 0);
        return;
    }
    m_valueCapacity = m_priorityCapacity = capacity;
    if (source->m_pProxy != nullptr && m_pProxy == nullptr) m_pProxy = new DS_GCProxy(DS_KIND_PRIORITY, this);
    for (int32_t i = 0; i < source->m_count; ++i) {
        DS_CopyValue(&m_pValues[i], &source->m_pValues[i], m_pProxy);
        DS_CopyValue(&m_pPriorities[i], &source->m_pPriorities[i], m_pProxy);
    }
    m_count = source->m_count;
}

void CDS_Priority::Mark4GC(uint32_t*, int) {
    for (int32_t i = 0; i < m_count; ++i) {
        AddGCRefRValue(&m_pValues[i], m_pProxy);
        AddGCRefRValue(&m_pPriorities[i], m_pProxy);
    }
}

void CDS_Priority::Add4GC(CGCGeneration* gen) {
    for (int32_t i = 0; i < m_count; ++i) {
        RVALUE_GC_ADDROOT(&m_pValues[i], gen);
        RVALUE_GC_ADDROOT(&m_pPriorities[i], gen);
    }
}

void CDS_Priority::MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount) {
    for (int32_t i = 0; i < m_count; ++i) {
        RVALUE_GC_THISONLY(&m_pValues[i], bitmap, bitCount);
        RVALUE_GC_THISONLY(&m_pPriorities[i], bitmap, bitCount);
    }
}

void CDS_Priority::WriteToString(char** text) const {
    CStream stream;
    DsBeginWrite(&stream, kPriorityMarkerBase);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&stream, &m_pPriorities[i]);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&stream, &m_pValues[i]);
    DsEndWrite(&stream, text);
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy) {
    CStream stream;
    int version = DsBeginRead(&stream, text, kPriorityMarkerBase, legacy);
    int32_t count = 0;
    RValue* priorities = nullptr;
    RValue* values = nullptr;
    if (version < 0 || !DsReadCount(&stream, &count, 8) ||
        !DsReadValues(&stream, count, version, &priorities))
        return false;
    if (!DsReadValues(&stream, count, version, &values)) {
        DsFreeValues(priorities, count);
        return false;
    }
    Clear();
    if (count > 0 && (!DsResizeValues(&m_pValues, count) || !DsResizeValues(&m_pPriorities, count))) {
        DsResizeValues(&m_pValues, 0);
        DsFreeValues(priorities, count);
        DsFreeValues(values, count);
        return false;
    }
    m_valueCapacity = m_priorityCapacity = count;
    DsTakeValues(m_pPriorities, priorities, count, m_pProxy, DS_KIND_PRIORITY, this);
    DsTakeValues(m_pValues, values, count, m_pProxy, DS_KIND_PRIORITY, this);
    DsFreeValues(priorities, 0);
    DsFreeValues(values, 0);
    m_count = count;
    return true;
}
