// The builtin function table row and the row of the builtin being called.
//
// Row layout (one entry per builtin; the row number is the builtin's id):
//   name      64 bytes, zero-terminated (at most 63 characters)
//   function  the native routine
//   argc      number of arguments it takes, -1 for any number
//
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/script/rvalue.h"

class CInstance;

// Builtin routine signature: (result, self, other, argument count, arguments).
using OvBuiltinFn = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

struct RFunction {
    char f_name[64];
    OvBuiltinFn f_routine;
    int32_t f_argnumb;
};

// The row of the builtin being called, set by the call paths before a builtin
// runs; the argument readers name it in their errors. Null outside a call.
extern RFunction* g_pFunction;
