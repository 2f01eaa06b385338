// Encoding and decoding of values in the data-structure text form, and the
// read/write steps every structure shares.
#include "engine/support/ds/ds_text_form.h"

#include <cstring>

#include "engine/support/console.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/support/ds/ds_gc_proxy.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/bytes/stream.h"

namespace {

int64_t BytesLeft(const CStream* s) {
    return s->m_position < s->m_size ? s->m_size - s->m_position : 0;
}

bool ReadInt32(CStream* s, int32_t* out) {
    if (BytesLeft(s) < 4) return false;
    *out = s->ReadInteger();
    return true;
}

bool ReadInt64(CStream* s, int64_t* out) {
    if (BytesLeft(s) < 8) return false;
    *out = s->ReadInteger64();
    return true;
}

bool ReadDouble(CStream* s, double* out) {
    if (BytesLeft(s) < 8) return false;
    *out = s->ReadReal();
    return true;
}

// A counted text: *out is a new text, or null for a count of 0 (absent).
bool ReadText(CStream* s, char** out) {
    *out = nullptr;
    int32_t n = 0;
    if (!ReadInt32(s, &n) || n < 0 || n > BytesLeft(s)) return false;
    if (n == 0) return true;
    char* text = static_cast<char*>(OV_ALLOC((size_t)n + 1));
    if (text == nullptr) return false;
    s->Read(text, n);
    text[n] = '\0';
    *out = text;
    return true;
}

void SetTextValue(RValue* v, char* text) {
    OvSetString(v, text != nullptr ? text : "");
    v->flags = 0;
    OV_FREE(text);
}

bool ReadValueAt(RValue* value, CStream* s, int version, int depth);

// value becomes a new array of n elements read at `version`. The array is the
// collector's current container while it fills.
bool ReadArray(RValue* value, CStream* s, int32_t n, int version, int depth) {
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    InitArray(*value, array);
    if (n > 0 && !Array_SetLength(array, n)) return false;
    OvContextStackScope scope(array);
    for (int32_t i = 0; i < n; ++i)
        if (!ReadValueAt(Array_GetEntry(array, i), s, version, depth + 1)) return false;
    return true;
}

// value becomes an array of `rows` arrays, each an int32 count and its values.
bool ReadRows(RValue* value, CStream* s, int32_t rows, int version, int depth) {
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    InitArray(*value, array);
    if (rows > 0 && !Array_SetLength(array, rows)) return false;
    OvContextStackScope scope(array);
    for (int32_t r = 0; r < rows; ++r) {
        int32_t n = 0;
        if (!DsReadCount(s, &n)) return false;
        if (!ReadArray(Array_GetEntry(array, r), s, n, version, depth + 1)) return false;
    }
    return true;
}

bool ReadValueBody(RValue* value, CStream* s, int version, int depth, uint32_t kind) {
    if (version == 1) {
        double x = 0;
        char* text = nullptr;
        if (!ReadDouble(s, &x) || !ReadText(s, &text)) return false;
        if (kind == VALUE_STRING) {
            SetTextValue(value, text);
        } else {
            OV_FREE(text);
            value->val = x;
            value->kind = VALUE_REAL;
        }
        return true;
    }
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        value->kind = kind;
        return ReadDouble(s, &value->val);
    case VALUE_STRING: {
        char* text = nullptr;
        if (!ReadText(s, &text)) return false;
        SetTextValue(value, text);
        return true;
    }
    case VALUE_ARRAY: {
        int32_t n = 0;
        if (depth >= kDsMaxTextDepth || !DsReadCount(s, &n)) return false;
        if (version == 0) return ReadArray(value, s, n, version, depth);
        if (version == 3 && n == 1) {
            int32_t m = 0;
            if (!DsReadCount(s, &m)) return false;
            return ReadArray(value, s, m, version, depth);
        }
        return ReadRows(value, s, n, version, depth);
    }
    default:
        break;
    }
    if (version == 2) {
        // The oldest form writes nothing after other kinds; a scalar kind keeps
        // a zero payload, but a kind whose payload is a pointer or a vector
        // must not appear with a null one, so it reads as undefined.
        switch (kind) {
        case VALUE_PTR:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_REF:
            value->kind = kind;
            break;
        default:
            break;
        }
        return true;
    }
    switch (kind) {
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        value->kind = kind;
        return ReadInt64(s, &value->v64);
    case VALUE_INT32:
        value->kind = kind;
        return ReadInt32(s, &value->v32);
    case VALUE_UNDEFINED:
        return true;
    default:
        // Also every kind word with a nested-map or nested-list mark: a mark
        // read from text would let the text name structures to destroy.
        dbg_csol.Output("Attempting to ReadValue for unsupported type %d\n", (int)kind);
        return true;
    }
}

bool ReadValueAt(RValue* value, CStream* s, int version, int depth) {
    SetUndefined(*value);
    int32_t kind = 0;
    if (!ReadInt32(s, &kind)) return false;
    if (ReadValueBody(value, s, version, depth, (uint32_t)kind)) return true;
    SetUndefined(*value);
    return false;
}

// Arrays on the path being written, to cut cycles.
struct WritePath {
    const RefDynamicArrayOfRValue* arrays[kDsMaxTextDepth];
    int depth = 0;
    bool Contains(const RefDynamicArrayOfRValue* a) const {
        for (int i = 0; i < depth; ++i)
            if (arrays[i] == a) return true;
        return false;
    }
};

void WriteValueAt(CStream* s, const RValue* value, WritePath& path) {
    uint32_t kind = value->kind & MASK_KIND_RVALUE;
    s->WriteInteger((int32_t)kind);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        s->WriteReal(value->val);
        break;
    case VALUE_STRING:
        s->WriteString(value->pRefString != nullptr ? value->pRefString->get() : nullptr);
        break;
    case VALUE_ARRAY: {
        const RefDynamicArrayOfRValue* a = value->pRefArray;
        // An array inside itself, or nested past the limit, is written empty:
        // the text stays finite and reads back.
        if (a == nullptr || path.depth >= kDsMaxTextDepth || path.Contains(a)) {
            if (a != nullptr)
                dbg_csol.Output("WriteValue: array nested too deeply or inside itself, written empty\n");
            s->WriteInteger(0);
            break;
        }
        s->WriteInteger(a->length);
        path.arrays[path.depth++] = a;
        for (int32_t i = 0; i < a->length; ++i)
            WriteValueAt(s, &a->m_Array[i], path);
        --path.depth;
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        s->WriteInteger64(value->v64);
        break;
    case VALUE_INT32:
        s->WriteInteger(value->v32);
        break;
    case VALUE_UNDEFINED:
        break;
    default:
        dbg_csol.Output("Attempting to WriteValue for unsupported type %d\n", (int)value->kind);
        break;
    }
}

} // namespace

void WriteValue(CStream* stream, const RValue* value) {
    WritePath path;
    WriteValueAt(stream, value, path);
}

bool ReadValue(RValue* value, CStream* stream, int version) {
    return ReadValueAt(value, stream, version, 0);
}

void DsBeginWrite(CStream* stream, int base) {
    stream->WriteInteger(base + 3);
}

void DsEndWrite(CStream* stream, char** text) {
    *text = nullptr;
    stream->ConvertToString(text);
}

int DsBeginRead(CStream* stream, const char* text, int base, bool legacy) {
    stream->ConvertFromString(text);
    int32_t marker = 0;
    if (!ReadInt32(stream, &marker)) return -1;
    static const int kVersions[3] = {2, 3, 0};
    if (marker < base + 1 || marker > base + 3) return -1;
    return legacy ? 1 : kVersions[marker - base - 1];
}

bool DsReadCount(CStream* stream, int32_t* count, int perItem) {
    *count = 0;
    int32_t n = 0;
    if (!ReadInt32(stream, &n)) return false;
    if (n < 0 || n > kDsMaxValues || (int64_t)n * perItem > BytesLeft(stream)) return false;
    *count = n;
    return true;
}

bool DsReadValues(CStream* stream, int32_t n, int version, RValue** out) {
    *out = nullptr;
    if (n <= 0) return n == 0;
    RValue* block = static_cast<RValue*>(OV_CALLOC(sizeof(RValue) * (size_t)n));
    if (block == nullptr) return false;
    for (int32_t i = 0; i < n; ++i) {
        if (!ReadValue(&block[i], stream, version)) {
            DsFreeValues(block, i + 1);
            return false;
        }
    }
    *out = block;
    return true;
}

void DsFreeValues(RValue* block, int32_t n) {
    if (block == nullptr) return;
    for (int32_t i = 0; i < n; ++i)
        FREE_RValue(&block[i]);
    OV_FREE(block);
}

void DsTakeValues(RValue* dst, RValue* src, int32_t n, DS_GCProxy*& proxy, int dsKind, void* owner) {
    for (int32_t i = 0; i < n; ++i) {
        DS_NeedProxy(proxy, dsKind, owner, &src[i]);
        DS_CopyValue(&dst[i], &src[i], proxy);
        FREE_RValue(&src[i]);
    }
}
