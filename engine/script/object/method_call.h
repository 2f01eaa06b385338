// Calling method values (bytecode scripts, builtin routines, compiled
// functions of the game module) from engine code, the callability tests, and
// running the getters and setters of script accessors.
//
// Bytecode calls get a fresh locals object (class "Locals", enclosed by the
// method's scope when that holds a struct). The code's flags decide what
// happens to it afterwards: bit 0 the code needs an arguments object, bit 1
// the code keeps its locals (they are then left to the collector).
//
// Main thread only. Errors inside the called code throw OvFRLException
// through these calls; script exceptions of the bytecode machine are signalled
// by the code 2.
#pragma once

#include "engine/script/object/object_base.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/object/script_ref.h"

class CInstance;
class CCode;

// Object-model codes: 0 done, 1 failed / not callable, 2 a script exception is unwinding.
constexpr int OV_CALL_DONE = 0;
constexpr int OV_CALL_FAILED = 1;
constexpr int OV_CALL_UNWINDING = 2;

// Slot number of the name "length", found on first need (-1 until then).
extern int length_slot;

// Slot count of the locals object of a bytecode call (the game's local
// variable count, which the loader reads from the variables chunk; 0 before).
extern int g_nLocalVariables;

// Profiling: while g_bProfile is set, bytecode calls are reported as nodes of
// kind 1 with the code object's index (g_ScriptServices.profilerPush/Pop); the
// interpreter runs them (VM::Exec).
extern bool g_bProfile;

// A native accessor routine kept in a method's "[[Call_Cpp_Builtin]]" value
// (a pointer value): (self, 0, value cell); the cell is the result of a get and
// the new value of a set.
using OvCppAccessorFn = void (*)(OvObjectBase* self, int unused, RValue* value);

// Runs the method: its bound self (when a struct) replaces self; then its
// script, else its builtin routine, else its compiled function; a method with
// none does nothing. A bytecode script declaring more arguments ("length")
// than argc is given, runs with the missing ones undefined. 2 when a script
// exception unwind is in progress afterwards, else 0.
int Call_ScriptRef(OvObjectBase* self, OvObjectBase* other, RValue* result, CScriptRef* method, int argc,
                   RValue* args);
// A constructor call: as Call_ScriptRef, but the method runs with newObject
// as self whatever self it is bound to, and its bound self is not touched.
int Call_ScriptRef_Construct(OvObjectBase* newObject, OvObjectBase* other, RValue* result, CScriptRef* method,
                             int argc, RValue* args);
// 1 when callee is not a struct value holding a method; otherwise
// Call_ScriptRef(self, self, ...)'s code.
int Call_RValue(OvObjectBase* self, RValue* result, RValue* callee, int argc, RValue* args);
// Calls object's member method `name` with object as self and other, when
// the member exists and holds a method; the result is dropped.
void CallObjectFunc(OvObjectBase* object, const char* name, int argc, RValue* args);
// True only for a struct value whose object is a method. Arrays, pointers,
// vectors, accessors and iterators report "unhandled type for JS_IsCallable %d".
bool JS_IsCallable(RValue& value);
// obj's object kind is 3.
bool JS_IsCallable_Object(OvObjectBase* obj);
// Raises "<name> :: invalid script reference" through OvError unless value is
// a number, int32, int64 or bool, or a struct holding a callable object (a
// method). False when it raised (and OvError returned). Layers and cameras
// check the scripts they are given with it.
bool ValidateValidScriptValue(const RValue& value, const char* name);
// Runs a script accessor's getter with self as self and other; an absent
// getter gives undefined. Nothing for a value that is not a script accessor.
void Call_Accessor_Get(OvObjectBase* self, RValue* result, RValue* accessor);
// Runs the setter with value as its one argument; its result is dropped.
// Nothing for a value that is not a script accessor or an absent setter.
void Call_Accessor_Set(OvObjectBase* self, RValue* value, RValue* accessor);
// "@@NewProperty@@" (setter, getter): result becomes a struct value holding a
// new script accessor (getter = argument 1's object, setter = argument 0's).
void F_JSNewProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
