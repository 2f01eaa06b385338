// The text form of values (STRING_RValue) and the visited list that keeps it,
// the JSON writer and toString from looping on self-containing values.
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/support/console.h"
#include "engine/script/value/conversions.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_access.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/memory/memory_manager.h"

int g_stringCountStackPointer = 0;
int g_incQuotesSTRING_RValue = 0;
void** g_stringVisitedList = nullptr;
int g_stringVisitedCurrent = 0;
int g_stringVisitedSize = 0;

// --- visited list -------------------------------------------------------------

namespace {

// Position of the first entry above object (upper bound).
int VisitedUpperBound(void* object) {
    int lo = 0, hi = g_stringVisitedCurrent;
    auto key = reinterpret_cast<uintptr_t>(object);
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (reinterpret_cast<uintptr_t>(g_stringVisitedList[mid]) <= key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

int STRING_AddVisited(void* object) {
    if (g_stringVisitedCurrent >= g_stringVisitedSize) {
        int size = g_stringVisitedSize < 10 ? 10 : g_stringVisitedSize + g_stringVisitedSize / 2;
        g_stringVisitedList = static_cast<void**>(MemoryManager::ReAlloc(
            g_stringVisitedList, sizeof(void*) * static_cast<size_t>(size), __FILE__, __LINE__, false));
        g_stringVisitedSize = size;
    }
    int pos = VisitedUpperBound(object);
    memmove(&g_stringVisitedList[pos + 1], &g_stringVisitedList[pos],
            sizeof(void*) * static_cast<size_t>(g_stringVisitedCurrent - pos));
    g_stringVisitedList[pos] = object;
    ++g_stringVisitedCurrent;
    return pos;
}

bool STRING_HasBeenVisited(void* object) {
    int pos = VisitedUpperBound(object);
    return pos > 0 && g_stringVisitedList[pos - 1] == object;
}

void STRING_RemoveVisited(int position, void* object) {
    if (position < 0 || position >= g_stringVisitedCurrent || g_stringVisitedList[position] != object) {
        dbg_csol.Output("This should not happen\n");
        return;
    }
    memmove(&g_stringVisitedList[position], &g_stringVisitedList[position + 1],
            sizeof(void*) * static_cast<size_t>(g_stringVisitedCurrent - position - 1));
    --g_stringVisitedCurrent;
}

// --- text form ------------------------------------------------------------------

namespace {

// The caller's buffer: appends keep it zero-terminated and grow it to the
// larger of twice its size and what the text needs plus one.
struct Out {
    char** pos;
    char** buffer;
    int* capacity;

    void Append(const char* text, size_t n) {
        size_t offset = *buffer ? static_cast<size_t>(*pos - *buffer) : 0;
        size_t have = *capacity > 0 ? static_cast<size_t>(*capacity) : 0;
        if (have < offset + n + 1) {
            size_t grown = have * 2 > offset + n + 2 ? have * 2 : offset + n + 2;
            // The capacity is an int: a text that would pass INT_MAX bytes stops growing.
            if (grown > static_cast<size_t>(INT_MAX)) grown = static_cast<size_t>(INT_MAX);
            if (offset + 1 >= grown) return;
            if (offset + n + 1 > grown) n = grown - offset - 1;
            auto* grownBuffer =
                static_cast<char*>(MemoryManager::ReAlloc(*buffer, grown, __FILE__, __LINE__, false));
            if (grownBuffer == nullptr) return; // the old buffer and its text stay as they were
            *buffer = grownBuffer;
            *capacity = static_cast<int>(grown);
            *pos = *buffer + offset;
        }
        memcpy(*pos, text, n);
        *pos += n;
        **pos = 0;
    }
    void Append(const char* text) { Append(text, strlen(text)); }
};

// Raises the quote depth and marks the object visited for the life of the
// scope; undone in reverse order even when a report unwinds through it.
class Nested {
public:
    explicit Nested(void* object) : m_object(object), m_position(STRING_AddVisited(object)) {
        ++g_incQuotesSTRING_RValue;
    }
    ~Nested() {
        --g_incQuotesSTRING_RValue;
        STRING_RemoveVisited(m_position, m_object);
    }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

private:
    void* m_object;
    int m_position;
};

// Keeps the nesting depth right on every exit.
struct Depth {
    Depth() {
        if (g_stringCountStackPointer == 0) g_stringVisitedCurrent = 0;
        ++g_stringCountStackPointer;
    }
    ~Depth() { --g_stringCountStackPointer; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
};

void AppendNumber(Out& out, double x) {
    // A finite double prints at most 309 integer digits with %.2f.
    char text[400];
    if (std::isnan(x))
        snprintf(text, sizeof text, "NaN");
    else if (std::isinf(x))
        snprintf(text, sizeof text, x < 0 ? "-inf" : "inf");
    else if (int64_t i = OvTruncToInt64(x); static_cast<double>(i) == x)
        snprintf(text, sizeof text, "%" PRId64, i);
    else
        snprintf(text, sizeof text, "%.2f", x);
    out.Append(text);
}

// Releases a value that holds a reference kind when the scope ends.
struct Temp {
    RValue v;
    Temp() {
        v.v64 = 0;
        v.flags = 0;
        v.kind = VALUE_UNSET;
    }
    ~Temp() { FREE_RValue(&v); }
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
};

void AppendArray(Out& out, const RValue* value) {
    RefDynamicArrayOfRValue* array = value->pRefArray;
    if (array && STRING_HasBeenVisited(array)) {
        out.Append("\"Warning: recursive array found\"");
        return;
    }
    out.Append("[ ");
    if (array) {
        Nested nested(array);
        // GET_RValue reads an element without changing the holding value.
        auto* holder = const_cast<RValue*>(value);
        for (int i = 0; i < Array_GetLength(array); ++i) {
            if (i > 0) out.Append(",");
            Temp element;
            GET_RValue(&element.v, holder, nullptr, i, false, false);
            STRING_RValue(out.pos, out.buffer, out.capacity, &element.v);
        }
    }
    out.Append(" ]");
}

// Calls the struct's "toString" variable, read as the variable accessors read
// it, with the struct as self and no arguments; false when there is no such
// variable or it cannot be called.
bool CallStructToString(OvObjectBase* obj, RValue* result) {
    int slot = Code_Variable_Find_Slot_From_Name(obj, "toString");
    if (slot < 0) return false;
    Temp method;
    if (!Variable_GetValue_Direct(obj, slot, ARRAY_INDEX_NO_INDEX, &method.v, false, false)) return false;
    if ((method.v.kind & MASK_KIND_RVALUE) != VALUE_OBJECT || !JS_IsCallable(method.v)) return false;
    Call_RValue(obj, result, &method.v, 0, nullptr);
    return true;
}

void AppendStruct(Out& out, OvObjectBase* obj) {
    if (obj == nullptr) {
        out.Append("null");
        return;
    }
    if (STRING_HasBeenVisited(obj)) {
        out.Append("\"Warning: recursive struct found\"");
        return;
    }
    Nested nested(obj);
    Temp result;
    if (!CallStructToString(obj, &result.v)) return;
    if ((result.v.kind & MASK_KIND_RVALUE) == VALUE_STRING && result.v.pRefString &&
        result.v.pRefString->m_thing)
        out.Append(result.v.pRefString->m_thing);
}

} // namespace

void STRING_RValue(char** pos, char** buffer, int* capacity, const RValue* value) {
    Depth depth;
    Out out{pos, buffer, capacity};
    char text[64];
    switch (value->kind & MASK_KIND_RVALUE) {
    case VALUE_REAL:
        AppendNumber(out, value->val);
        break;
    case VALUE_STRING: {
        const char* s = value->pRefString ? value->pRefString->m_thing : nullptr;
        if (s == nullptr) break;
        if (g_incQuotesSTRING_RValue > 0) out.Append("\"");
        out.Append(s);
        if (g_incQuotesSTRING_RValue > 0) out.Append("\"");
        break;
    }
    case VALUE_ARRAY:
        AppendArray(out, value);
        break;
    case VALUE_OBJECT:
        AppendStruct(out, value->pObj);
        break;
    case VALUE_PTR:
        if (value->ptr == nullptr) {
            out.Append("null");
        } else {
            snprintf(text, sizeof text, "%p", value->ptr);
            out.Append(text);
        }
        break;
    case VALUE_UNDEFINED:
        out.Append("undefined");
        break;
    case VALUE_INT32:
        snprintf(text, sizeof text, "%d", value->v32);
        out.Append(text);
        break;
    case VALUE_INT64:
        snprintf(text, sizeof text, "%" PRId64, value->v64);
        out.Append(text);
        break;
    case VALUE_BOOL:
        out.Append(value->val == 0.0 ? "0" : "1");
        break;
    case VALUE_REF:
        snprintf(text, sizeof text, "ref %d", value->v32);
        out.Append(text);
        break;
    case VALUE_UNSET:
        OvError("STRING argument is unset");
        break;
    default:
        break;
    }
}
