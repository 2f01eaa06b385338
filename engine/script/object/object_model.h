// The script object model: how structs, methods and other script objects are
// set up (ordinary objects, builtin function objects, objects with a shared
// prototype), what a property is, and the property operations along the
// prototype chain (get own, define own, delete, get, can-put, put), the
// property-descriptor conversions and the text form of structs.
//
// A property is a value cell of the object's variable map, keyed by the
// variable slot number of its name. Its flags word holds the attributes:
//   bit 0 (1) enumerable   bit 1 (2) configurable   bit 2 (4) writable
// A property created by a put gets 7; other bits are carried along.
//
// Kinds of property: a data property is any cell not holding a script
// accessor; an accessor property is a cell holding a struct value whose object
// is a script accessor (object kind 2: value 0 the getter, value 1 the setter,
// each a method held as a kind-11 value; unset means absent). Native
// properties (kind 4, "Property") are data properties here.
//
// A result cell is unset (kind 0xFFFFFF) when the property was not found; a
// found undefined counts as absent for defining and can-put, and as a found
// value of undefined for reading. Raw copies take no reference counts.
//
// Effective hook: an object's own hook when set, else the first set along its
// prototype chain; it is always called with the object itself.
//
// Reports go through OvError (which throws OvFRLException while errors throw).
// Main thread only. Every object reference stored into an object runs the
// write barrier.
#pragma once

#include "engine/script/object/object_base.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/object/script_ref.h"

class CInstance;

// --- prototypes kept in globals ---------------------------------------------------
// Prototype of the standard set-up; never assigned, so null (standard objects
// have no prototype). Reset to null when all objects are freed.
extern OvObjectBase* g_OvJSStandardBuiltInObjectPrototype;
// Prototype of builtin function objects and of JS_StandardScriptRefConstructor
// methods; made by script preparation (JS_MakeFunctionPrototype), null after
// all objects are freed.
extern OvObjectBase* JS_Standard_Builtin_Function_Prototype;
// Prototype of generic objects ("[[Object]]" with a "toString"), made on first
// use by JS_GenericObjectConstructor and kept as a global root.
extern OvObjectBase* g_pFRLPrototype;
// Never assigned here: null. Error objects take the matching one as prototype.
extern OvObjectBase* JS_Standard_Builtin_Array_Prototype;
extern OvObjectBase* JS_Standard_Builtin_Error_Prototype;
extern OvObjectBase* JS_Standard_Builtin_EvalError_Prototype;
extern OvObjectBase* JS_Standard_Builtin_RangeError_Prototype;
extern OvObjectBase* JS_Standard_Builtin_ReferenceError_Prototype;
extern OvObjectBase* JS_Standard_Builtin_SyntaxError_Prototype;
extern OvObjectBase* JS_Standard_Builtin_TypeError_Prototype;
extern OvObjectBase* JS_Standard_Builtin_URIError_Prototype;

// One native property of a shared prototype (either routine may be null).
struct PropListEntry {
    const char* name;
    OvBuiltinFn getter;
    OvBuiltinFn setter;
};

// --- object set-up --------------------------------------------------------------------
// The standard set-up on an existing object: prototype g_OvJSStandardBuiltInObjectPrototype
// (write barrier), class "Object", extensible, hooks JS_DefaultGetOwnProperty,
// JS_DeleteProperty, JS_DefineOwnProperty_Internal.
void JS_StandardObjectSetup(OvObjectBase* obj);
// result (not released) becomes a new struct with the standard set-up.
void JS_StandardBuiltInObjectConstructor(RValue& result, CInstance* self, CInstance* other, int argc,
                                         RValue* args);
// value already holds an object: class "Object", extensible, the three default
// hooks, prototype g_pFRLPrototype (made on first use). A value holding no
// object is left alone.
void JS_GenericObjectConstructor(RValue& value, CInstance* self, CInstance* other, int argc, RValue* args);
// A new extensible struct of class className with the default hooks, whose
// prototype is a new extensible struct of class prototypeClassName with no
// prototype of its own, the default struct "toString" and the default
// own-property lookup.
OvObjectBase* JS_NewClassedStruct(const char* className, const char* prototypeClassName);
// The same set-up given the object itself.
void JS_GenericObjectSetup(OvObjectBase* obj);
// obj gets className, extensible and the three default hooks; with a non-null
// sharedPrototype, the static it points to (made once: class
// prototypeClassName, "toString", one native property per props entry, kept
// as a global root) becomes obj's prototype.
void JS_SharedPrototypeObjectConstructor(OvObjectBase* obj, OvObjectBase** sharedPrototype,
                                         const char* className, const char* prototypeClassName,
                                         PropListEntry* props, int count);
// A builtin function object: a new method wrapping routine, prototype
// JS_Standard_Builtin_Function_Prototype, class "Function", extensible, the
// default hooks, has-instance hook HasInstance (when present), the standard
// constructor as construct hook when isConstructor, and "length" = argc.
OvObjectBase* JS_SetupFunction(OvBuiltinFn routine, int argc, bool isConstructor);
// A script accessor (kind 2) whose getter and setter are function objects of
// the routines (a null routine still gets a function object without code).
OvObjectBase* JS_SetupProperty(OvBuiltinFn getter, OvBuiltinFn setter);
// result (not released) becomes a new method with the function prototype,
// class "Function", extensible and the default hooks.
void JS_StandardScriptRefConstructor(RValue& result, CInstance* self, CInstance* other, int argc,
                                     RValue* args);
// result (not released) becomes a new standard struct. When self is a method:
// its value 0, when a struct, becomes the prototype, and a method with a
// script is called with the new struct as self (result of the call dropped).
void F_JSObjectConstructor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Generic set-up on value's object, class "WeakRef", native property "ref".
void JS_WeakRefObjectConstructor(RValue& value, CInstance* self, CInstance* other, int argc, RValue* args);
// Makes JS_Standard_Builtin_Function_Prototype when it is null ("[[Method]]",
// a "toString" of the method text builtin, default get-own hook, global root)
// and returns it. Script preparation calls it.
OvObjectBase* JS_MakeFunctionPrototype();
// Forgets the prototype globals (all objects are being freed).
void JS_ForgetPrototypes();

// --- effective hooks -----------------------------------------------------------------
// The object's own hook, else the first set along the chain; null when none.
OvGetOwnPropertyFn JS_EffectiveGetOwnProperty(OvObjectBase* obj);
OvDeletePropertyFn JS_EffectiveDeleteProperty(OvObjectBase* obj);
OvDefineOwnPropertyFn JS_EffectiveDefineOwnProperty(OvObjectBase* obj);

// --- property operations (out: raw copy of the found cell, unset when none) ----------
// The default get-own-property hook: the cell of the name's slot in the
// variable map (a new name gets a slot number); the slot array is not read.
void JS_DefaultGetOwnProperty(OvObjectBase* obj, RValue* out, const char* name);
// The effective get-own-property hook's answer; unset without a hook.
void JS_GetOwnProperty(OvObjectBase* obj, RValue* out, const char* name);
// The first own property along the prototype chain.
void JS_GetProperty(OvObjectBase* obj, RValue* out, const char* name);
bool JS_HasProperty(OvObjectBase* obj, const char* name);
// ECMAScript [[Get]]: the property's value, running an accessor's getter with
// obj as self (undefined when the getter is absent). Unset when not found.
void F_JS_Object_Get(OvObjectBase* obj, RValue* out, const char* name);
// Whether a put of name on obj may store.
bool JS_CanPut(OvObjectBase* obj, const char* name);
// ECMAScript [[Put]]: stores value (copied, references taken) keeping an own
// data property's flags, runs an inherited or own accessor's setter, or
// creates an own property with flags 7. A refused put reports "NoMessage"
// when throwFlag is set.
void JS_Object_Put(OvObjectBase* obj, RValue* value, const char* name, bool throwFlag);
// The effective define hook, or JS_DefineOwnProperty_Internal when none.
int JS_DefineOwnProperty(OvObjectBase* obj, const char* name, RValue* desc, bool throwFlag);
// The same with the name as a string value (a value that is not a string defines nothing: 0).
int JS_DefineOwnPropertyRV(OvObjectBase* obj, RValue* name, RValue* desc, bool throwFlag);
// The default define hook. desc is the new cell, flags word = attributes.
// 1 when the property now holds desc (or nothing had to change), 0 when
// refused, 2 when refused and throwFlag was set (nothing is thrown).
int JS_DefineOwnProperty_Internal(OvObjectBase* obj, const char* name, RValue* desc, bool throwFlag);
// The default delete hook; out becomes a bool, true when the property is gone
// or was never there. A non-configurable property stays; with strict a report
// is made first.
void JS_DeleteProperty(OvObjectBase* obj, RValue* out, const char* name, bool strict);
// Deletes through the effective delete hook (JS_DeleteProperty when none).
void JS_Delete(OvObjectBase* obj, RValue* out, const char* name, bool strict);

// --- descriptors ----------------------------------------------------------------------
// 0 when out holds the descriptor read from the struct obj ("value",
// "writable", "enumerable", "configurable", "get", "set"); 1 when obj is not a
// struct or not a valid descriptor. out is not released first.
int F_JS_ToPropertyDescriptor(RValue* out, RValue* obj);
// out (not released) becomes a new standard struct describing desc, or
// undefined when desc is unset or undefined.
void F_JS_FromPropertyDescriptor(RValue* out, RValue* desc);
bool JS_IsDataDescriptor(RValue* desc);
bool JS_IsAccessorDescriptor(RValue* desc);
bool JS_IsGenericDescriptor(RValue* desc);
// Same kind and same value (numbers by value, texts by content, undefined and
// null always, bools by value, structs by identity; other kinds never).
bool JS_SameValue(RValue* x, RValue* y);
// True for a struct value holding a script accessor (object kind 2).
bool JS_IsAccessorValue(const RValue* value);

// --- text forms ------------------------------------------------------------------------
// "{ name : value, ... }" of self's variable map in storage order (a new string).
void F_FRL_Object_prototype_toString(RValue& result, CInstance* self, CInstance* other, int argc,
                                     RValue* args);
// The same, continued along the prototype chain, values read with self.
void F_Shared_prototype_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Getter of a weak reference's "ref": the target as a struct (undefined when
// gone) for the whole-value index; another index reports
// "trying to index a property which is not an array".
RValue& WeakRef_prop_GetRef(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
