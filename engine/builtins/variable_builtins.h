// The variable builtins: reading, writing, testing, listing and removing
// variables by name on the global object, on instances and on structs.
// Registered by InitMiscFunctions; the instance and struct forms of one
// operation share one function.
//
// A name resolves to its built-in variable row (Variable_BuiltIn_Find), else
// to its user slot (from 100000; -1 for a name never seen; the writers give a
// new name its slot). A target is a struct value, else a number resolved with
// the instance iterator (-1 self, -2 other, -3 all, -5 global, an instance id,
// an object index) to the first instance it yields.
//
// The only script error of the family is writing a name that begins with
// "@@"; other misses give undefined, false, -1 or nothing. Main thread only.
#pragma once

#include "engine/script/value/rvalue.h"

class CInstance;

#define FAROLT_VARIABLE_BUILTIN(name)                                                                        \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

FAROLT_VARIABLE_BUILTIN(F_VariableGlobalExists); // variable_global_exists(name): bool
FAROLT_VARIABLE_BUILTIN(F_VariableGlobalGet);    // variable_global_get(name)
FAROLT_VARIABLE_BUILTIN(F_VariableGlobalSet);    // variable_global_set(name, value)
// variable_instance_exists / variable_struct_exists(target, name): bool
FAROLT_VARIABLE_BUILTIN(F_VariableInstanceExists);
// variable_instance_get / variable_struct_get(target, name)
FAROLT_VARIABLE_BUILTIN(F_VariableInstanceGet);
// variable_instance_set / variable_struct_set(target, name, value)
FAROLT_VARIABLE_BUILTIN(F_VariableInstanceSet);
// variable_struct_set_pre: result the value written; _post: the previous value.
FAROLT_VARIABLE_BUILTIN(F_VariableInstanceSetPre);
FAROLT_VARIABLE_BUILTIN(F_VariableInstanceSetPost);
// variable_instance_get_names / variable_struct_get_names(target): array of strings
FAROLT_VARIABLE_BUILTIN(F_VariableInstanceGetNames);
// variable_instance_names_count / variable_struct_names_count(target): -1 without a target
FAROLT_VARIABLE_BUILTIN(F_VariableInstanceNamesCount);
// variable_struct_remove(target, name)
FAROLT_VARIABLE_BUILTIN(F_VariableInstanceRemove);

#undef FAROLT_VARIABLE_BUILTIN

// The writes and the removal as entries of compiled code.
void OvFRL_variable_struct_set(CInstance* self, CInstance* other, RValue& target, const char* name,
                               RValue& value);
void OvFRL_variable_struct_remove(CInstance* self, CInstance* other, RValue& target, const char* name);
