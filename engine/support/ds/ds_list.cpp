// The script list.
#include "engine/support/ds/ds_list.h"

#include <cstring>
#include <vector>

#include "engine/support/console.h"
#include "engine/support/random.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/value_compare.h"
#include "engine/support/ds/ds_gc_proxy.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_text_form.h"
#include "engine/support/bytes/stream.h"

namespace {

constexpr int kListMarkerBase = 300;

// Merge sort of a permutation. The value comparison is not a strict weak
// order (tolerance, NaN, -2 for undefined), so the sort never assumes one: it
// stays inside its ranges whatever the comparisons answer, and works on
// indices so that a comparison that throws leaves the values untouched.
void SortIndices(const RValue* values, int* idx, int* tmp, int n, int dir) {
    if (n < 2) return;
    int half = n / 2;
    SortIndices(values, idx, tmp, half, dir);
    SortIndices(values, idx + half, tmp, n - half, dir);
    int i = 0, j = half, k = 0;
    while (i < half && j < n) {
        if (OvCompareVal(values[idx[j]], values[idx[i]], theprec, false) * dir < 0)
            tmp[k++] = idx[j++];
        else
            tmp[k++] = idx[i++];
    }
    while (i < half)
        tmp[k++] = idx[i++];
    while (j < n)
        tmp[k++] = idx[j++];
    memcpy(idx, tmp, sizeof(int) * (size_t)n);
}

} // namespace

CDS_List::~CDS_List() {
    Clear();
    DsResizeValues(&m_pValues, 0);
    m_capacity = 0;
    DS_DetachProxy(m_pProxy);
}

void CDS_List::Add(const RValue* value) {
    if (value == nullptr) return;
    if (m_count >= m_capacity) {
        int32_t growth = m_capacity / 8 >= 17 ? m_capacity / 8 : 16;
        if (!DsResizeValues(&m_pValues, m_count + growth)) return;
        m_capacity = m_count + growth;
    }
    DS_NeedProxy(m_pProxy, DS_KIND_LIST, this, value);
    DS_CopyValue(&m_pValues[m_count], value, m_pProxy);
    ++m_count;
}

void CDS_List::Insert(int position, const RValue* value) {
    if (value == nullptr || position < 0 || position > m_count) return;
    if (m_count >= m_capacity) {
        if (!DsResizeValues(&m_pValues, m_count + 16)) return;
        m_capacity = m_count + 16;
    }
    // Slot `count` holds no reference, so moving over it loses nothing.
    memmove(static_cast<void*>(&m_pValues[position + 1]), &m_pValues[position],
            sizeof(RValue) * (size_t)(m_count - position));
    DS_NeedProxy(m_pProxy, DS_KIND_LIST, this, value);
    DS_CopyValue(&m_pValues[position], value, m_pProxy);
    ++m_count;
}

RValue* CDS_List::Set(int position, const RValue* value, RValue* out) {
    if (position < 0) {
        OvError("DS_LIST index is negative (%d)\n", position);
        return nullptr;
    }
    // Checked before the block is sized from a script's number.
    if (position >= kDsMaxValues - 16) {
        OvError("DS_LIST index is too large (%d)\n", position);
        return nullptr;
    }
    if (value == nullptr) return out;
    int32_t count = position >= m_count ? position + 1 : m_count;
    if (count >= m_capacity) {
        if (!DsResizeValues(&m_pValues, count + 16)) return nullptr;
        m_capacity = count + 16;
    }
    // Slots past the old end hold no references but may be undefined (left by
    // a clear); the positions the list grows over read as the number 0.
    for (int32_t i = m_count; i < count; ++i)
        InitReal(m_pValues[i], 0.0);
    m_count = count;
    if (out != nullptr) {
        RValue old = m_pValues[position];
        FREE_RValue(out);
        COPY_RValue(out, &old);
    }
    DS_NeedProxy(m_pProxy, DS_KIND_LIST, this, value);
    RValue copy;
    DS_CopyValue(&copy, value, m_pProxy);
    FREE_RValue(&m_pValues[position]);
    m_pValues[position] = copy;
    return out;
}

void CDS_List::Replace(int position, const RValue* value) {
    if (value == nullptr || position < 0 || position >= m_count) return;
    DS_NeedProxy(m_pProxy, DS_KIND_LIST, this, value);
    RValue copy;
    DS_CopyValue(&copy, value, m_pProxy);
    FREE_RValue(&m_pValues[position]);
    m_pValues[position] = copy;
}

void CDS_List::Delete(int position) {
    if (position < 0 || position >= m_count) return;
    FREE_RValue(&m_pValues[position]);
    memmove(static_cast<void*>(&m_pValues[position]), &m_pValues[position + 1],
            sizeof(RValue) * (size_t)(m_count - position - 1));
    RValue& last = m_pValues[m_count - 1];
    last.v64 = 0;
    last.flags = 0;
    last.kind = VALUE_REAL;
    --m_count;
}

int CDS_List::Find(const RValue* value) {
    // A number searched among numbers (the common case) is compared inline by
    // the rule OvCompareVal applies to two numbers.
    const bool number = KindOf(*value) == VALUE_REAL;
    for (int32_t i = 0; i < m_count; ++i) {
        const RValue& v = m_pValues[i];
        int c = number && KindOf(v) == VALUE_REAL ? OvCompareNumbers(v.val, value->val, theprec)
                                                  : OvCompareVal(v, *value, theprec, false);
        if (c == 0) return i;
    }
    return -1;
}

RValue* CDS_List::GetValue(int position) {
    return position >= 0 && position < m_count ? &m_pValues[position] : nullptr;
}

void CDS_List::Sort(bool ascending) {
    if (m_count < 2) return;
    std::vector<int> idx((size_t)m_count), tmp((size_t)m_count);
    for (int32_t i = 0; i < m_count; ++i)
        idx[(size_t)i] = i;
    SortIndices(m_pValues, idx.data(), tmp.data(), m_count, ascending ? 1 : -1);
    std::vector<RValue> sorted((size_t)m_count);
    for (int32_t i = 0; i < m_count; ++i)
        sorted[(size_t)i] = m_pValues[idx[(size_t)i]];
    memcpy(static_cast<void*>(m_pValues), sorted.data(), sizeof(RValue) * (size_t)m_count);
}

void CDS_List::Shuffle() {
    if (m_count <= 0) return;
    for (int64_t step = 0; step < 8 * (int64_t)m_count; ++step) {
        int i = (int)OvRandom(m_count);
        int j = (int)OvRandom(m_count);
        if (i < 0 || i >= m_count) {
            dbg_csol.Output("ind1=%d", i);
            continue;
        }
        if (j < 0 || j >= m_count) {
            dbg_csol.Output("ind2=%d", j);
            continue;
        }
        RValue t = m_pValues[i];
        m_pValues[i] = m_pValues[j];
        m_pValues[j] = t;
    }
}

void CDS_List::Clear() {
    DS_AutoMutex lock;
    ++m_clearing;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_pValues[i].kind >= KIND_FLAG_NESTED_LIST) DsDestroyNested(&m_pValues[i]);
    for (int32_t i = 0; i < m_count; ++i) {
        FREE_RValue(&m_pValues[i]);
        m_pValues[i].v64 = 0;
        m_pValues[i].flags = 0;
        m_pValues[i].kind = VALUE_UNDEFINED;
    }
    m_count = 0;
    --m_clearing;
    DS_DetachProxy(m_pProxy);
}

void CDS_List::Assign(const CDS_List* source) {
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    for (int32_t i = 0; i < m_count; ++i)
        FREE_RValue(&m_pValues[i]);
    DsResizeValues(&m_pValues, 0);
    m_count = m_capacity = 0;
    if (source->m_capacity > 0 && !DsResizeValues(&m_pValues, source->m_capacity)) return;
    m_capacity = source->m_capacity;
    if (source->m_pProxy != nullptr && m_pProxy == nullptr) m_pProxy = new DS_GCProxy(DS_KIND_LIST, this);
    for (int32_t i = 0; i < source->m_count; ++i)
        DS_CopyValue(&m_pValues[i], &source->m_pValues[i], m_pProxy);
    m_count = source->m_count;
}

void CDS_List::Mark4GC(uint32_t*, int) {
    for (int32_t i = 0; i < m_count; ++i)
        AddGCRefRValue(&m_pValues[i], m_pProxy);
}

void CDS_List::Add4GC(CGCGeneration* gen) {
    for (int32_t i = 0; i < m_count; ++i)
        RVALUE_GC_ADDROOT(&m_pValues[i], gen);
}

void CDS_List::MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount) {
    for (int32_t i = 0; i < m_count; ++i)
        RVALUE_GC_THISONLY(&m_pValues[i], bitmap, bitCount);
}

void CDS_List::WriteToString(char** text) const {
    CStream stream;
    DsBeginWrite(&stream, kListMarkerBase);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&stream, &m_pValues[i]);
    DsEndWrite(&stream, text);
}

bool CDS_List::ReadFromString(const char* text, bool legacy) {
    CStream stream;
    int version = DsBeginRead(&stream, text, kListMarkerBase, legacy);
    int32_t count = 0;
    RValue* values = nullptr;
    if (version < 0 || !DsReadCount(&stream, &count) || !DsReadValues(&stream, count, version, &values))
        return false;
    Clear();
    DsResizeValues(&m_pValues, 0);
    m_capacity = 0;
    if (count > 0 && !DsResizeValues(&m_pValues, count)) {
        DsFreeValues(values, count);
        return false;
    }
    m_capacity = count;
    DsTakeValues(m_pValues, values, count, m_pProxy, DS_KIND_LIST, this);
    DsFreeValues(values, 0);
    m_count = count;
    return true;
}
