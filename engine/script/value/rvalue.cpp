// Script values: release, copy, assignment, deep copy, kind names, the binary
// form and the per-frame nursery.
#include "engine/script/value/rvalue.h"

#include <climits>

#include "engine/builtins/buffer.h"
#include "engine/script/value/conversions.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/support/memory/memory_manager.h"

int64_t RValue::asInt64() const {
    return INT64_RValue(this);
}

void FREE_RValue__Pre(RValue* value) {
    switch (value->kind & MASK_KIND_RVALUE) {
    case VALUE_STRING:
        if (value->pRefString != nullptr) value->pRefString->dec();
        value->pRefString = nullptr;
        break;
    case VALUE_ARRAY:
        if (value->pRefArray != nullptr) {
            Array_DecRef(value->pRefArray);
            Array_SetOwner(value->pRefArray);
        }
        break;
    case VALUE_PTR:
        if ((value->flags & RVALUE_FLAG_OWNED_PTR) != 0 && value->ptr != nullptr)
            delete static_cast<CInstanceBase*>(value->ptr);
        break;
    default:
        break;
    }
}

void COPY_RValue_do__Post(RValue* dst, const RValue* src) {
    dst->kind = src->kind;
    dst->flags = src->flags;
    switch (src->kind & MASK_KIND_RVALUE) {
    case VALUE_STRING:
        dst->pRefString = src->pRefString;
        if (dst->pRefString != nullptr) dst->pRefString->inc();
        break;
    case VALUE_ARRAY:
        dst->pRefArray = src->pRefArray;
        if (dst->pRefArray != nullptr) {
            Array_IncRef(dst->pRefArray);
            Array_SetOwner(dst->pRefArray);
            DeterminePotentialRoot(GetContextStackTop(), dst->pRefArray);
        }
        break;
    case VALUE_OBJECT:
        dst->pObj = src->pObj;
        if (dst->pObj != nullptr) DeterminePotentialRoot(GetContextStackTop(), dst->pObj);
        break;
    default:
        dst->v64 = src->v64;
        break;
    }
}

void ASSIGN_RValue(RValue* dst, const RValue* src) {
    if (dst == src) return;
    // The snapshot keeps the source readable when releasing dst frees what src
    // points into (src may be an element of the array dst holds).
    RValue snapshot;
    memcpy(static_cast<void*>(&snapshot), src, sizeof snapshot);
    if ((snapshot.kind & MASK_KIND_RVALUE) == VALUE_ARRAY && snapshot.pRefArray != nullptr) {
        Array_IncRef(snapshot.pRefArray);
        FREE_RValue(dst);
        Array_DecRef(snapshot.pRefArray);
    } else {
        FREE_RValue(dst);
    }
    COPY_RValue(dst, &snapshot);
}

void DEEP_COPY_RValue(RValue* dst, const RValue* src) {
    dst->kind = src->kind;
    dst->flags = src->flags;
    switch (src->kind & MASK_KIND_RVALUE) {
    case VALUE_STRING:
        dst->pRefString = src->pRefString;
        if (dst->pRefString != nullptr) dst->pRefString->inc();
        break;
    case VALUE_ARRAY:
        // CopyRefArrayAndUnref drops the reference it was handed; lend it one
        // so the source keeps its count.
        if (src->pRefArray != nullptr) Array_IncRef(src->pRefArray);
        dst->pRefArray = CopyRefArrayAndUnref(src->pRefArray, g_CurrentArrayOwner);
        break;
    case VALUE_INT32:
        dst->v32 = src->v32;
        break;
    default:
        dst->v64 = src->v64;
        break;
    }
}

const char* KindName(const RValue* value) {
    static const char* const kNames[] = {"number", "string", "array",    "ptr",   "vec3",  "undefined",
                                         "struct", "int32",  "vec4",     "vec44", "int64", "accessor",
                                         "null",   "bool",   "iterator", "ref"};
    static_assert(sizeof kNames / sizeof kNames[0] == VALUE_REF + 1, "one name per kind code");
    uint32_t kind = value->kind & MASK_KIND_RVALUE;
    if (kind > VALUE_REF) return "unknown";
    if (kind == VALUE_OBJECT && value->pObj != nullptr && value->pObj->m_kind == OBJECT_KIND_SCRIPTREF)
        return "method";
    return kNames[kind];
}

void RValue::Serialise(IBuffer* buffer) const {
    RValue word;
    word.flags = 0;
    word.kind = VALUE_INT64;
    word.v64 = kind;
    buffer->Write(eBuffer_U32, &word);
    RValue* self = const_cast<RValue*>(this);
    switch (kind & MASK_KIND_RVALUE) {
    case VALUE_REAL:
    case VALUE_BOOL:
        buffer->Write(eBuffer_F64, self);
        break;
    case VALUE_STRING:
        buffer->Write(pRefString != nullptr ? pRefString->m_thing : nullptr);
        break;
    case VALUE_ARRAY: {
        // A missing array is written as an empty one so that the reader, which
        // always expects a count after the kind, stays in step.
        int count = pRefArray != nullptr ? Array_GetLength(pRefArray) : 0;
        word.kind = VALUE_INT32;
        word.v64 = 0;
        word.v32 = count;
        buffer->Write(eBuffer_S32, &word);
        for (int i = 0; i < count; ++i)
            Array_GetEntry(pRefArray, i)->Serialise(buffer);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        word.kind = VALUE_INT64;
        word.v64 = v64;
        buffer->Write(eBuffer_U64, &word);
        break;
    case VALUE_INT32:
        buffer->Write(eBuffer_S32, self);
        break;
    default:
        break;
    }
}

namespace {

bool KnownKindWord(uint32_t word) {
    if ((word & ~(MASK_KIND_RVALUE | KIND_FLAG_NESTED_MAP | KIND_FLAG_NESTED_LIST)) != 0) return false;
    uint32_t kind = word & MASK_KIND_RVALUE;
    return kind <= VALUE_REF || kind == VALUE_UNSET;
}

// Reads one value; false (with value undefined) when the input is cut short
// or malformed. A failed nested element leaves the partly built array to the
// collector: nothing references it.
bool ReadValue(RValue* value, IBuffer* buffer, int depth) {
    RValue tmp;
    InitUndefined(tmp);
    value->v64 = 0;
    value->kind = VALUE_UNDEFINED;
    // A pointer read from outside data is never owned.
    value->flags &= ~RVALUE_FLAG_OWNED_PTR;
    if (buffer->Read(eBuffer_S32, &tmp) != 0) return false;
    uint32_t word = static_cast<uint32_t>(tmp.v32);
    if (!KnownKindWord(word)) return false;
    switch (word & MASK_KIND_RVALUE) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (buffer->Read(eBuffer_F64, &tmp) != 0) return false;
        value->val = tmp.val;
        break;
    case VALUE_STRING: {
        char* text = buffer->ReadString();
        if (text == nullptr) return false;
        value->pRefString = nullptr;
        value->kind = VALUE_UNDEFINED;
        OvSetString(value, text);
        OvStrFree(text);
        break;
    }
    case VALUE_ARRAY: {
        if (depth >= kRValueMaxSerialDepth) return false;
        if (buffer->Read(eBuffer_S32, &tmp) != 0) return false;
        int count = tmp.v32;
        // Every element needs at least its 4-byte kind word: a count the rest
        // of the buffer cannot hold is broken input, not an allocation request.
        int64_t left = static_cast<int64_t>(buffer->GetSize()) - buffer->GetCursor();
        if (count < 0 || static_cast<int64_t>(count) * 4 > left) return false;
        RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
        Array_SetLength(array, count);
        for (int i = 0; i < count; ++i) {
            if (!ReadValue(Array_GetEntry(array, i), buffer, depth + 1)) {
                // Release what was read so far; the array itself is unreachable.
                Array_SetLength(array, 0);
                Array_DecRef(array);
                return false;
            }
        }
        value->pRefArray = array;
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        if (buffer->Read(eBuffer_U64, &tmp) != 0) return false;
        value->v64 = tmp.v64;
        break;
    case VALUE_INT32:
        if (buffer->Read(eBuffer_S32, &tmp) != 0) return false;
        value->v32 = tmp.v32;
        break;
    default:
        break;
    }
    value->kind = word;
    return true;
}

} // namespace

bool RValue::DeSerialise(IBuffer* buffer) {
    return ReadValue(this, buffer, 0);
}

// ---------------------------------------------------------------------------
// Nursery

char* g_pStringNursery = nullptr;
int g_nStringNurserySize = 0;
int g_nStringNurseryTargetSize = 0;
char* g_pCurrStringNursery = nullptr;
int g_nStringNurseryFree = 0;
void* g_pStringNurseryTemp = nullptr;

void* NurseryAlloc(int n) {
    if (n < 0) return nullptr;
    char* start;
    if (g_nStringNurseryFree >= n) {
        start = g_pCurrStringNursery;
        g_nStringNurseryFree -= n;
    } else {
        int64_t target = static_cast<int64_t>(g_nStringNurseryTargetSize) * 3 / 2;
        if (target < n) target = static_cast<int64_t>(n) * 3 / 2;
        if (target > INT_MAX - 8) return nullptr;
        char* block = static_cast<char*>(OV_ALLOC(static_cast<size_t>(target) + 8));
        void* link = g_pStringNurseryTemp;
        memcpy(block, &link, sizeof link);
        g_pStringNurseryTemp = block;
        g_nStringNurseryTargetSize = static_cast<int>(target);
        start = block + 8;
        g_nStringNurseryFree = static_cast<int>(target) - n;
    }
    g_pCurrStringNursery = start + n;
    return start;
}

void NurseryReset() {
    while (g_pStringNurseryTemp != nullptr) {
        void* next;
        memcpy(&next, g_pStringNurseryTemp, sizeof next);
        MemoryManager::Free(g_pStringNurseryTemp);
        g_pStringNurseryTemp = next;
    }
    if (g_nStringNurseryTargetSize != g_nStringNurserySize) {
        g_pStringNursery = static_cast<char*>(OV_REALLOC(g_pStringNursery, g_nStringNurseryTargetSize));
        g_nStringNurserySize = g_nStringNurseryTargetSize;
    }
    g_pCurrStringNursery = g_pStringNursery;
    g_nStringNurseryFree = g_nStringNurseryTargetSize;
}

void NurseryCheck() {}

// ---------------------------------------------------------------------------
// Memory for the compiled game code

static const char kCodeModuleSite[] = "code module";

void* OvAlloc(int size) {
    return MemoryManager::Alloc(size > 0 ? size : 0, kCodeModuleSite, 0, false);
}

void* OvRealloc(void* p, int size) {
    return MemoryManager::ReAlloc(p, size > 0 ? size : 0, kCodeModuleSite, 0, false);
}

void OvFree(const void* p) {
    MemoryManager::Free(const_cast<void*>(p));
}
