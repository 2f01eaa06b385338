// Numbered elements in the object model: the arguments object of bytecode
// calls, objects of class "Array", and the JSON form of structs.
//
// Arguments object: a standard struct of class "Arguments" whose
// get-own-property hook is JS_Argument_Get. It holds
//   "length"  the argument count (number, flags 6)
//   value 1   a struct value holding the backing object: a plain object whose
//             slot array holds max(callee's declared "length", argc) values,
//             undefined at first; values 0..argc-1 copy the arguments (flags 7)
//   "callee"  the method called (struct value, flags 6), unless strict
// Array-class object: class "Array", value 1 a struct value holding the
// backing object; element i is the backing object's slot value i, the length
// its value count (m_numSlotValues), its capacity m_slotValuesCapacity.
// Elements are written with flags 6. ("Value n" of an object is its slot-array
// entry n when the array reaches it, else its variable-map cell n.)
//
// A name is numeric when it holds only ASCII digits (the empty name too); its
// index is its decimal value.
//
// Main thread only. Reports go through OvError.
#pragma once

#include "engine/script/object/object_base.h"
#include "engine/script/value/rvalue.h"

class CInstance;
struct json_object;

// --- arguments objects --------------------------------------------------------------
// result (not released) becomes a new arguments object for a call of callee
// with argc arguments (copied, references taken).
void CreateArgumentsObject(RValue& result, OvObjectBase* callee, int argc, RValue* args, bool strict);
// Get-own-property hook of arguments objects: a numeric name below the
// backing object's count gives that element; any other name the variable-map
// cell of that name; unset when none. out receives a raw copy (no reference).
void JS_Argument_Get(OvObjectBase* obj, RValue* out, const char* name);
// A numeric name replaces the element at its index (old value released,
// references taken, flags from value; an index beyond the backing object
// writes nothing); any other name is defined through the effective define
// hook without throwing.
void JS_Argument_Put(OvObjectBase* obj, RValue* value, const char* name);

// --- Array-class objects -----------------------------------------------------------
// Reads an element (class "Array": index read as an int32, out of range or
// undefined index gives undefined) or, for other classes, the member named by
// the string index, into out (old value released, reference taken). False
// when object is not a struct value, or the member does not exist.
bool JSArrayGet(RValue* object, RValue* index, RValue* out);
// Class "Array" with a numeric index: writes element index (growing the
// backing object) and answers true. Otherwise the string index names a member
// that is added with flags 0: false. Indices that are negative, not whole or
// beyond 2^32 - 2 write nothing (false).
bool JSArrayPut(RValue* object, RValue* index, RValue* value);
// Writes element i of a backing object (old value released, references taken,
// flags 6). At or beyond the capacity the slot array grows to max(capacity x
// 3/2, i + 1) values (new ones unset); the values skipped between the old
// count and i become undefined and the count becomes i + 1.
void SetArrayEntry(OvObjectBase* backing, unsigned long i, RValue* value);
// Property hooks of Array-class objects: numeric names go to the elements
// (reads give raw copies; out-of-range reads undefined), other names to the
// default operations.
void JS_Array_GetOwnProperty(OvObjectBase* obj, RValue* out, const char* name);
int JS_Array_DefineOwnProperty(OvObjectBase* obj, const char* name, RValue* desc, bool throwFlag);
void JS_Array_Put(OvObjectBase* obj, RValue* value, const char* name);
// Builtins: true when argument 0 is a struct of class "Array"; self's length
// (0 unless self is an Array-class object); self's new length from argument 0
// as a uint32 (values cut off are released, new ones undefined).
void F_JS_Array_isArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_getLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_setLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// --- JSON form -------------------------------------------------------------------------
// Members convert through the JSON writer's conversion of one value
// (g_ScriptServices.encodeValue: numbers, strings, arrays, structs through
// EncodeObject, maps, lists, bools, null).
// Structs nested deeper than this (a struct that holds itself, for one) stop
// the encoding with a report.
constexpr int kEncodeObjectMaxDepth = 128;
// A new JSON object (owned by the caller) holding one member per variable of
// obj and then of each prototype (a name met again replaces the earlier
// member and moves to the end), in variable-map storage order; unset members and methods are skipped;
// native properties run their getter with obj as self. Past
// kEncodeObjectMaxDepth nested structs it reports "EncodeObject: structs
// nested deeper than 128 levels" and answers null (JSON null).
json_object* EncodeObject(OvObjectBase* obj);
