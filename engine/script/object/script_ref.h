// CScriptRef: the method object (object kind 3). What a struct value holds
// when it is callable: the code to run (a bytecode script, a builtin routine or
// a compiled function of the game module), an optional bound self, the
// enclosing scope of bytecode calls and the script's static object.
//
// Marking (OvObjectBase::Mark4GC, kind 3): the objects held in m_scope and
// m_boundSelf (arrays, structs, accessors) and m_pStatic are queued; the
// script, code object and routines are not collected objects.
// Freeing: never recycled; deleted by Free (main thread) or ThreadFree
// (collector thread). Main thread only otherwise.
#pragma once

#include "engine/script/object/object_base.h"
#include "engine/script/value/rvalue.h"

class CScript;
class CCode;
class CInstance;
class OvRValue;

// Compiled game-module function: (self, other, result, argument count,
// argument pointers), answering the result.
using OvCompiledFn = OvRValue& (*)(CInstance* self, CInstance* other, OvRValue& result, int argc,
                                   OvRValue** args);
// Has-instance hook of builtin function objects: 1 yes, 0 no, 2 the
// function's prototype is not an object.
using OvHasInstanceFn = int (*)(OvObjectBase* function, RValue* value);
// Constructor hook of builtin function objects (the builtin signature).
using OvConstructFn = OvBuiltinFn;

class CScriptRef : public OvObjectBase {
public:
    // Base construction with these arguments, kind 3, every field below null
    // and both values unset, the shared method prototype (GetMethodPrototype,
    // made on first use), a collector slot and generation.
    CScriptRef(int numSlotValues, int initValueKind);
    ~CScriptRef() override = default;

    // PreFree, FreeVars, then deletes the object.
    void Free(bool reuse) override;
    // Collector thread: FreeVars with the context, then deletes the object.
    void ThreadFree(bool reuse, GCContext* ctx) override;

    CScript* m_pScript;               // bytecode script run by a call
    OvBuiltinFn m_pBuiltin;           // builtin routine the method wraps
    OvCompiledFn m_pCompiledFunction; // compiled script of the game module
    RValue m_scope;                   // a struct here encloses the locals of a bytecode call
    RValue m_boundSelf;               // a struct or instance here is the self of a call
    OvObjectBase* m_pStatic;          // the script's static object (prototype of `new`)
    OvHasInstanceFn m_pHasInstance;   // builtin function objects only
    OvConstructFn m_pConstruct;       // builtin function objects only
    CCode* m_pCode;                   // code object the method was made from
};

// The method a value holds (a struct whose object is a method), else null.
inline CScriptRef* MethodOfValue(const RValue& v) {
    if (KindOf(v) != VALUE_OBJECT || v.pObj == nullptr || v.pObj->m_kind != OBJECT_KIND_SCRIPTREF)
        return nullptr;
    return static_cast<CScriptRef*>(v.pObj);
}

// Queues what a method holds besides its variables: the objects of m_scope and
// m_boundSelf and the static object. Called by marking for kind-3 objects.
void ScriptRef_MarkChildren(CScriptRef* method);
