// Helpers shared by the data-structure builtin sources (ds_*builtins.cpp):
// handle readers, result copies and the text-form read step.
#pragma once

#include "engine/builtins/ds_builtins.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

namespace dsbuiltins {

constexpr const char* kNoSuchStructure = "Data structure with index does not exist.";

// Every fixed-count row here takes at most 8 arguments.
using Args = BuiltinArgs<8>;

// The structure named by argument n, or null after the handle error.
template <typename T>
T* HandleArg(const cARRAY_STRUCTURE<T*>& table, int count, int argc, RValue* args, int n) {
    T* ds = DsTableGet(table, count, Int32ArgOr(argc, args, n, -1));
    if (ds == nullptr) OvErrorC(kNoSuchStructure);
    return ds;
}

// A new empty structure in the table's first free slot; its handle, or -1
// (nothing made) when the table cannot grow.
template <typename T> int CreateIn(cARRAY_STRUCTURE<T*>& table, int& count) {
    T* ds = new T();
    int index = DsTableAdd(table, count, ds);
    if (index < 0) delete ds;
    return index;
}

// Destroys the structure named by argument 0 and empties its slot; the handle
// error for an index outside the table or an empty slot.
template <typename T> void DestroyArg(cARRAY_STRUCTURE<T*>& table, int count, int argc, RValue* args) {
    int index = Int32ArgOr(argc, args, 0, -1);
    T* ds = DsTableGet(table, count, index);
    if (ds == nullptr) {
        OvErrorC(kNoSuchStructure);
        return;
    }
    table.pArray[index] = nullptr;
    delete ds;
}

// result becomes a counted copy of value without the nesting marks, or
// undefined for null.
inline void CopyOut(RValue& result, const RValue* value) {
    if (value == &result) {
        result.kind &= MASK_KIND_RVALUE;
        return;
    }
    FREE_RValue(&result);
    if (value == nullptr) {
        InitUndefined(result);
        return;
    }
    COPY_RValue(&result, value);
    result.kind &= MASK_KIND_RVALUE;
}

// result becomes the structure's text form.
template <typename T> void WriteOut(RValue& result, T* ds) {
    char* text = nullptr;
    ds->WriteToString(&text);
    OvCreateString(&result, text != nullptr ? text : "");
    MemoryManager::Free(text);
}

// Reads text into the structure; a text that does not read is logged.
template <typename T> void ReadIn(T* ds, const char* builtin, const char* text, bool legacy) {
    if (!ds->ReadFromString(text, legacy))
        rel_csol.Output("%s: the text is not a valid text form of this kind of structure; nothing read\n",
                        builtin);
}

} // namespace dsbuiltins
