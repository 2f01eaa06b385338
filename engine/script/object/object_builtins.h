// The builtins behind the language's object syntax: construction with `new`
// (script constructors and builtin function objects), struct and array
// literals, typeof, delete, instanceof, self / other / global, null values,
// statics of constructors, and the print and fail builtins of the test
// harness. Their names begin and end with "@@" where only the compiler uses
// them; InitJavaScriptFunctions registers them together with the exception
// builtins.
//
// All builtins have the builtin signature (result, self, other, argc, args).
// Reports go through OvError (which throws OvFRLException while errors
// throw); the steps after a report run only while errors are suppressed.
// Engine errors (ReferenceError) are thrown as script exceptions; when no
// script handler catches them the builtin returns.
//
// Main thread only.
#pragma once

#include "engine/script/object/object_base.h"
#include "engine/script/value/rvalue.h"

class CInstance;

// Registers, in this order: "@@NewFRLObject@@", "@@NewFRLArray@@", "@@This@@",
// "@@Global@@", "@@try_hook@@", "@@try_unhook@@", "@@throw@@",
// "@@finish_catch@@", "@@finish_finally@@", "$PRINT", "$FAIL", "$ERROR",
// "ERROR", "testFailed", "@@typeof@@", "@@new@@", "@@delete@@",
// "exception_unhandled_handler", "@@instanceof@@", "@@Null@@",
// "@@NullObject@@", "@@Other@@", "@@GetInstance@@", "@@GlobalScope@@",
// "@@NewObject@@", "@@NewProperty@@", "@@CopyStatic@@".
void InitJavaScriptFunctions();

// Slot of the "initialised" flag of static structs. The interpreter sets it
// when it starts; -1 (no slot) until then.
extern int g_staticSlotIndex;

// "@@NewFRLObject@@" (constructor, arguments...): a new standard struct built
// by the constructor, a method value or a script id (100000 + n; the method is
// made once and kept in the global variable named after the script). The new
// struct's prototype is the constructor's static object and, for a script,
// its class name the script's name. The constructor runs with the new struct
// as self and the caller's self as other, whatever self the method is bound
// to; its bound self is not touched.
// Reports "Trying to construct something that isn't a function" and "target
// function for 'new' must be a constructor"; an unset constructor throws the
// ReferenceError "Trying to find a constructor which does not exist".
void F_JSNewFRLObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@NewFRLArray@@" (elements...): a new array of the elements (no owner).
void F_NewFRLArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@NewObject@@" (name, value, ...): a new standard struct with each value
// copied under its name, flags 7. An odd last name is ignored.
void F_JSNewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@new@@" (function object, arguments...): runs the function object's
// construct hook with the object as self. Reports "Trying to construct
// something that does not have a constructor", "Trying to construct something
// that isn't a function", "Trying to construct something which isn't an
// object"; unset throws the ReferenceError "Trying to find a constructor which
// does not exist".
void F_JSNew(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@typeof@@" (value): "number", "string", "undefined", "function",
// "object", "boolean", else "[[unknown]]" (arrays included).
void F_JSTypeof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@delete@@" (value): the argument (the caller's copy) is released and
// becomes undefined; the result is undefined. No property is removed.
void F_JSDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@instanceof@@" (constructor, value): a bool, through the constructor's
// has-instance hook. Unset operands throw ReferenceErrors ("lhs of instanceof
// does not exist", "rhs of instanceof does not exist"); other misuses report.
void F_JSInstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Special objects: self, other, the global object, the scope head, null, a
// struct value holding no object, the first instance of a target number.
// Each sets the result's payload and kind only.
void F_JSThis(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSOther(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSGlobal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSGlobalScope(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSNull(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSNullObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSGetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@CopyStatic@@" (script id): copies the script's static values into self's
// prototype once (until the prototype carries the initialised flag).
void F_CopyStatic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "$PRINT" (text): writes the text to the debug console unchanged.
void F_JSPrint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "$FAIL", "$ERROR", "ERROR", "testFailed" (text): a script error with the
// text as its message.
void F_JSError(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The first instance or object a target number names: -1 self, -2 other,
// -5 the global object; other targets the first instance the with-iteration
// hands out (WithObjIterator, inactive instances left out). Null when there
// is none.
CInstance* OvFRL_GetObject(CInstance* self, CInstance* other, int target);
// Copies every cell of source's variable map except the initialised flag into
// staticObject (references taken) and makes staticObject self's prototype.
void OvFRL_CopyStatic(CInstance* self, OvObjectBase* staticObject, OvObjectBase* source);
// *out (fresh, not released) becomes a method value with no bound self for a
// builtin row or a script id (100000 + n), made by the method builtin; an id
// naming nothing leaves *out as it was.
void OvMakeFunctionMethod(RValue* out, int id);
// Has-instance hook of builtin function objects: 1 when the function's
// prototype object (its value 0) is on value's prototype chain, 0 when not
// (or value is not a struct), 2 when the function's value 0 is not a struct.
int HasInstance(OvObjectBase* function, RValue* value);
