// The builtin function table, the call paths the compiled game code uses
// (builtins by id, methods, scripts, extension functions) and the making of
// method values for compiled scripts.
//
// Row layout (one entry per builtin; the row number is the builtin's id):
//   name      64 bytes, zero-terminated (at most 63 characters)
//   function  the native routine
//   argc      number of arguments it takes, -1 for any number
//
// Id ranges (as Code_Function_Find hands them out):
//   0 .. 99999       builtin: row number in the_functions
//   100000 + n       script number n
//   500000 + n       extension function n
//
// Main thread only. The table is filled at start-up before the game's code is
// bound, only appended to and rebound afterwards, and freed at shutdown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/object/object_base.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/object/script_ref.h"

class CInstance;
class CScript;
class CScriptRef;
class OvRValue;

constexpr int FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int FUNCTION_ID_EXTENSION_BASE = 500000;

// A compiled script function of the game module: (self, other, result,
// argument count, argument pointers) -> result.
using OvScriptFn = OvCompiledFn;
// A compiled event, room or global-script body: (self, other).
using OvCodeFn = void (*)(CInstance* self, CInstance* other);

struct RFunction {
    char f_name[64];
    OvBuiltinFn f_routine;
    int32_t f_argnumb;
};

// The table: the_numb rows in use out of the_capacity allocated.
extern RFunction* the_functions;
extern int the_numb;
extern int the_capacity;

// The row of the builtin being called, set by the call paths before a builtin
// runs; the argument readers name it in their errors. Null outside a call.
extern RFunction* g_pFunction;

// Appends a row (the name is cut to 63 characters). Full tables grow by 500
// rows. The fourth argument is accepted and not kept.
void Function_Add(const char* name, OvBuiltinFn function, int argumentCount, bool flag);
// Function_Add under the name and, when it holds "colour", a second time under
// the same name spelt with "color".
void Function_AddColour(const char* name, OvBuiltinFn function, int argumentCount, bool flag);

// One row of a builtin family's registration table.
struct BuiltinRow {
    const char* name;
    OvBuiltinFn function;
    int argumentCount;
};
// Function_AddColour for every row, in order.
template <size_t N> void Function_AddRows(const BuiltinRow (&rows)[N], bool flag) {
    for (const BuiltinRow& row : rows)
        Function_AddColour(row.name, row.function, row.argumentCount, flag);
}
// The first row with exactly that name gets the new function; none: nothing.
void Function_Replace(const char* name, OvBuiltinFn function);
// Function_Replace under the name and, when it holds "colour", under the same
// name spelt with "color".
void Function_ReplaceColour(const char* name, OvBuiltinFn function);
// Argument count of an id: extension ids their package's count; script ids -1;
// ids outside the table -100; else the row's count.
int Function_GetArguments(int id);
// Id of a name: script (100000 + n), else extension function (500000 + n),
// else the first builtin row of that name. *id is -1 and the answer false for
// a null or empty name or a name that names nothing.
bool Code_Function_Find(const char* name, int* id);
// For a row id: its name, function and argument count; else outputs untouched.
void Code_Function_GET_the_function(int id, const char** name, void** function, int* argumentCount);
// Frees the table; count and capacity become 0.
void FINALIZE_Code_Function();

// --- calls from compiled code (each returns the result) ----------------------
// Calls builtin row id. The arguments are copied byte for byte (no counts
// taken); the result is released and set undefined after they are captured, so
// it must not be one of them; g_pFunction is the row during the call. The id
// must be a row number Code_Function_Find gave.
OvRValue& OvFRL_CallLegacyFunction(CInstance* self, CInstance* other, OvRValue& result, int argc, int id,
                                   OvRValue** args);
// Calls a method value (or a builtin / script id given as a number, int32,
// int64 or bool). Reports "attempting to call invalid function with script
// index %d" and "argument is not a method, unable to call".
OvRValue& OvFRL_CallMethod(CInstance* self, CInstance* other, OvRValue& result, int argc,
                           const OvRValue& callee, OvRValue** args);
// Calls script id (100000 + n, or n) through its compiled function; an id out
// of range leaves the result untouched, else the result is first the number 0.
OvRValue& OvFRL_CallScriptFunction(CInstance* self, CInstance* other, OvRValue& result, int argc, int id,
                                   OvRValue** args);
// Calls extension function id - 500000 by its call kind with copied arguments.
OvRValue& OvFRL_CallExtensionFunction(CInstance* self, CInstance* other, OvRValue& result, int argc, int id,
                                      OvRValue** args);
// A method struct, or a number-like id naming a builtin row or an existing script.
bool RValue_IsCallable(const RValue* value);

// --- method values for compiled scripts -------------------------------------------
// The value becomes a struct holding a new method with one unset slot per
// instance variable. The old content is not released.
void OvSetScriptRef(RValue* value);
// As above, with the compiled function; a non-null self becomes the bound self.
// The function's script gives the constructor flag and the static object.
void OvSetScriptRef(RValue* value, OvScriptFn function, OvObjectBase* self);
// The value becomes a struct holding a new plain object with g_nInstanceVariables
// unset slots. The old content is not released (for fresh values).
void OvSetInstance(RValue* value);
// A new plain object with n unset slots, class "Locals", no enclosing scope.
OvObjectBase* OvAllocLocalStackNew(int n);
// Names a constructed struct once (text not copied; flag bit 3 marks it named).
void OvFRL_SetObjectConstructorName(CInstance* object, const char* name);
// Forgets the script table and function-to-script map built on first use (tests, restart).
void Function_Table_ResetCaches();
