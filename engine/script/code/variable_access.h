// Variable access by target: reads and writes of a variable slot on one
// object, or on the instances a target code names, with the built-in
// dispatch and the fixed failure reports.
//
// Target codes (signed 32-bit):
//   -5          the global object (only OvFRL_Variable_GetValue)
//   -4          nobody (only OvFRL_Variable_GetValue: reads undefined)
//   -3          every instance of the running room
//   other < 0   not accepted here (compiled code passes objects for self/other)
//   0..99999    an object index: its instances and its descendants'
//   >= 100000   an instance id
// Element index ARRAY_INDEX_NO_INDEX (0x80000000) stands for the whole value.
//
// Live instances: for -3 and object indices an instance counts when none of
// the flags 0x100003 is set; for an instance id unless 0x1 or 0x100000 is set
// (a deactivated instance is still reached by its id).
//
// Candidates for an object index, in order: the object's recursive instance
// list, then this step's object-change list, then its activation-change list
// (instances whose object is the target object or one of its descendants).
//
// A variable lives in the object's slot array when it has one long enough
// (entry = slot), otherwise in its variable map keyed by slot.
//
// Failure reports of reads, first matching rule:
//   1 g_fIndexOutOfRange  "Variable Index [%d] out of range [%d] - %d.%d(%d,%d)"
//   2 g_fInstanceNotFound "Unable to find any instance for object index '%d' name '%s'"
//   3 otherwise           "Variable Get %d (%d, %d)"
// Reports go through OvError (which throws once the game data is loaded).
//
// Main thread only: the failure flags and the announced container are
// process-wide and assume one reader at a time.
#pragma once

#include "engine/script/value/rvalue.h"

class CInstance;
class OvObjectBase;

// Set by Variable_GetValue (cleared at its start), Variable_GetValue_OBJTYPE
// and Variable_GetObjectName when no instance is found.
extern bool g_fInstanceNotFound;

// --- one object ------------------------------------------------------------------
// Reads a variable of one object into result (released and made unset first).
// An instance built-in row runs its getter; otherwise the variable is looked up
// in the object, its prototype, then the static object of the running
// interpreted code. With prepare a missing variable is created as an empty array.
bool Variable_GetValue_Direct(OvObjectBase* obj, int slot, int index, RValue* result, bool prepare,
                              bool grow);
// Writes a variable of one object: managed-object checks, instance built-in
// setters ("unable to set built in variable %s\n" for a read-only row), else
// SET_RValue into the object's place (an engine property of the prototype
// takes the write).
bool Variable_SetValue_Direct(OvObjectBase* obj, int slot, int index, RValue* value);
// Calls built-in row slot's getter / setter on obj (any kind of object). False,
// changing nothing, for a slot above 9999 (unsigned), an unregistered row or
// (setter) a read-only row. The getter's result is made unset first.
bool Variable_GetBuiltIn_Direct(OvObjectBase* obj, int slot, int index, RValue* result);
bool Variable_SetBuiltIn_Direct(OvObjectBase* obj, int slot, int index, RValue* value);

// --- by target, interpreted style -------------------------------------------------
// The first live instance the target names, read with Variable_GetValue_Direct;
// none: g_fInstanceNotFound set, false.
bool Variable_GetValue(int target, int slot, int index, RValue* result, bool prepare, bool grow);
bool Variable_GetValue_OBJTYPE(int objectIndex, int slot, int index, RValue* result, bool prepare, bool grow);
// Writes through Variable_SetValue_Direct to every instance the target names;
// the answer of the last write. A target that names nothing reports
// "Unable to find any instance for object index '%d'" (with " name '%s'" for
// object indices).
bool Variable_SetValue(int target, int slot, int index, RValue* value);
// Numbers, int32, int64, bools and refs convert to a target code; a struct or
// instance is written directly; any other kind answers false.
bool Variable_SetValue(const RValue& target, int slot, int index, RValue* value);
// Variable_GetValue without element preparation; a failure is reported.
bool OvFRL_ErrCheck_Variable_GetValue(int target, int slot, int index, RValue* result);
// Numbers, int32, int64, bools and refs convert to a code; a struct or instance
// is read directly without a report; other kinds do nothing (false).
bool OvFRL_ErrCheck_Variable_GetValue(const RValue& target, int slot, int index, RValue* result);

// --- by target, the compiled code's fast family (user variables only) --------------
// -5 global object, -3 the last live room instance holding the variable, -4
// undefined. An object index or id naming no live instance succeeds with the
// result unchanged. Failures are reported (rules above) and answer false.
bool OvFRL_Variable_GetValue(int target, int slot, int index, RValue* result, bool prepare, bool grow);
bool OvFRL_Variable_GetValue_OBJTYPE(int target, int slot, int index, RValue* result, bool prepare,
                                     bool grow);
bool OvFRL_Variable_GetValue_INSTANCE_ID(int target, int slot, int index, RValue* result, bool prepare,
                                         bool grow);
// A struct or instance is read directly; anything else is converted to a code.
// A failure ends with "Unable to get variable %s from object %p\n".
bool OvFRL_Variable_GetValue(const RValue& target, int slot, int index, RValue* result, bool prepare,
                             bool grow);
// Stores into every live instance the target names (no built-in setters, no
// managed checks). False only for negative codes other than -3.
bool OvFRL_Variable_SetValue(int target, int slot, int index, RValue* value);
// A struct or instance goes to Variable_SetValue_Direct; anything else is
// converted to a code.
bool OvFRL_Variable_SetValue(const RValue& target, int slot, int index, RValue* value);
// The instance a target stands for (the compiled code pushes it on the context
// stack around a write). Nothing: reports and answers null.
CInstance* OvFRL_FindInstance(int target);

// The name of the first object a with-walk over target yields, for messages:
// "function", "accessor", an instance's object name, a class name without a
// leading "frl_Script_" ("struct" for "___struct___..."). None:
// g_fInstanceNotFound set and "<unknown_object>". number is not used.
const char* Variable_GetObjectName(CInstance* self, CInstance* other, int target, int number);
