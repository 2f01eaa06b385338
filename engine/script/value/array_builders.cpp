// Array builders shared by builtin families.
#include "engine/script/value/array_builders.h"

#include <cstdarg>

#include "engine/script/gc/gc_roots.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/script_array.h"

namespace {

RefDynamicArrayOfRValue* NewResultArray(RValue* result, int count) {
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    SetArray(*result, array);
    if (count > 0) Array_SetLength(array, count);
    return array;
}

} // namespace

void CreateArray(RValue* result, int count, ...) {
    RefDynamicArrayOfRValue* array = NewResultArray(result, count);
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count && i < Array_GetLength(array); ++i)
        InitReal(*Array_GetEntry(array, i), va_arg(args, double));
    va_end(args);
}

void CreateArrayValOrString(RValue* result, int count, ...) {
    RefDynamicArrayOfRValue* array = NewResultArray(result, count);
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count && i < Array_GetLength(array); ++i) {
        const double number = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        RValue* entry = Array_GetEntry(array, i);
        if (text != nullptr)
            OvCreateString(entry, text);
        else
            InitReal(*entry, number);
    }
    va_end(args);
}

void AddRValueToArray(RefDynamicArrayOfRValue* array, const RValue* value) {
    if (array == nullptr || value == nullptr) return;
    const int n = Array_GetLength(array);
    if (!Array_SetLength(array, n + 1)) return;
    // The array is the barrier's container while the element is stored.
    OvContextStackScope scope(array);
    COPY_RValue(Array_GetEntry(array, n), value);
}

void AddRValueToArray(RValue* array, const RValue* value) {
    if (array == nullptr || value == nullptr || array->kind != VALUE_ARRAY) return;
    AddRValueToArray(array->pRefArray, value);
}
