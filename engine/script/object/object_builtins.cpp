// The object-syntax builtins: construction, literals, typeof, delete,
// instanceof, the special objects and statics.
#include "engine/script/object/object_builtins.h"

#include <cstring>

#include "engine/builtins/type_builtins.h"
#include "engine/support/console.h"
#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/value/conversions.h"
#include "engine/script/object/error_objects.h"
#include "engine/script/code/function_table.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/code/globals.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/object/script_ref.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/instance/with_iteration.h"

int g_staticSlotIndex = -1;

namespace {

constexpr int kScriptPrefixLength = 11; // "frl_Script_"

inline bool IsStruct(const RValue& v) {
    return KindOf(v) == VALUE_OBJECT;
}

// Sets payload and kind only (the special-object builtins keep the flags).
void SetObjectPayload(RValue& result, OvObjectBase* obj) {
    const uint32_t flags = result.flags;
    InitObject(result, obj);
    result.flags = flags;
}

// The place of a variable slot in an object: the slot-array element when the
// object has one long enough, else the map cell (null when there is none).
RValue* ReadCell(OvObjectBase* obj, int slot) {
    if (obj->m_pSlotValues != nullptr && slot >= 0 && static_cast<uint32_t>(slot) < obj->m_numSlotValues)
        return &obj->m_pSlotValues[slot];
    return obj->InternalReadOvVar(slot);
}

// As ReadCell, creating a missing map cell.
RValue* WriteCell(OvObjectBase* obj, int slot) {
    if (obj->m_pSlotValues != nullptr && slot >= 0 && static_cast<uint32_t>(slot) < obj->m_numSlotValues)
        return &obj->m_pSlotValues[slot];
    return obj->InternalGetOvVar(slot);
}

// The constructor method of a script: the global variable named after the
// script when it holds a value, else a new method stored there.
const RValue* ScriptConstructor(int id, RValue* made) {
    CScript* script = Script_Data(id - FUNCTION_ID_SCRIPT_BASE);
    const char* name = script->m_pName != nullptr ? script->m_pName : "";
    size_t length = strlen(name);
    name += length < static_cast<size_t>(kScriptPrefixLength) ? length : kScriptPrefixLength;
    if (g_pGlobal != nullptr) {
        int slot = Code_Variable_Find_Slot_From_Name(g_pGlobal, name);
        // An unset cell (left by a read of the name) holds no constructor yet.
        if (slot >= 0)
            if (RValue* cell = ReadCell(g_pGlobal, slot); cell != nullptr && KindOf(*cell) != VALUE_UNSET)
                return cell;
    }
    OvMakeFunctionMethod(made, id);
    if (g_pGlobal != nullptr) g_pGlobal->Add(name, *made, 0);
    return made;
}

} // namespace

// --- method values -------------------------------------------------------------------------

void OvMakeFunctionMethod(RValue* out, int id) {
    RValue args[2];
    args[0].v64 = 0;
    args[0].flags = 0;
    args[0].kind = VALUE_UNDEFINED;
    args[1].v64 = 0;
    args[1].val = id;
    args[1].flags = 0;
    args[1].kind = VALUE_REAL;
    F_Method(*out, nullptr, nullptr, 2, args);
}

// --- construction -------------------------------------------------------------------------

void F_JSNewFRLObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    JS_StandardBuiltInObjectConstructor(result, self, other, 0, nullptr);
    OvObjectBase* obj = result.pObj;

    OvRValue made;
    const RValue* c = argc > 0 ? &args[0] : nullptr;
    if (c != nullptr && !IsStruct(*c)) {
        if (KindOf(*c) == VALUE_UNSET) {
            JSThrowReferenceError("Trying to find a constructor which does not exist");
        } else {
            int n = OvGetInt32(args, 0);
            if (n >= FUNCTION_ID_SCRIPT_BASE && Script_Data(n - FUNCTION_ID_SCRIPT_BASE) != nullptr)
                c = ScriptConstructor(n, &made);
        }
    }
    CScriptRef* method = c != nullptr ? MethodOfValue(*c) : nullptr;
    if (method == nullptr) {
        OvErrorC("Trying to construct something that isn't a function");
        return;
    }

    obj->m_pPrototype = method->m_pStatic;
    if (method->m_pStatic != nullptr) DeterminePotentialRoot(obj, method->m_pStatic);
    OvContextStackScope onStack(obj);
    if (method->m_pScript != nullptr && method->m_pScript->m_pName != nullptr)
        obj->m_pClassName = method->m_pScript->m_pName;

    if ((method->m_flags & OBJ_FLAG_CONSTRUCTOR) == 0)
        OvErrorC("target function for 'new' must be a constructor");

    // The constructor runs on the new struct whatever self it is bound to, and
    // keeps its bound self: it must not hold on to the last struct it built.
    OvRValue ignored;
    ignored.kind = VALUE_UNDEFINED;
    Call_ScriptRef_Construct(obj, reinterpret_cast<OvObjectBase*>(self), &ignored, method,
                             argc > 1 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr);
}

void F_JSNew(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    (void)self;
    if (argc >= 1 && IsStruct(args[0])) {
        OvObjectBase* obj = args[0].pObj;
        if (obj == nullptr || obj->m_kind != OBJECT_KIND_SCRIPTREF) {
            OvErrorC("Trying to construct something that isn't a function");
            return;
        }
        auto* method = static_cast<CScriptRef*>(obj);
        if (method->m_pConstruct == nullptr) {
            OvErrorC("Trying to construct something that does not have a constructor");
            return;
        }
        OvContextStackScope onStack(obj);
        method->m_pConstruct(result, reinterpret_cast<CInstance*>(obj), other, argc - 1, args + 1);
        return;
    }
    if (argc < 1 || KindOf(args[0]) == VALUE_UNSET)
        JSThrowReferenceError("Trying to find a constructor which does not exist");
    else
        OvErrorC("Trying to construct something which isn't an object");
}

void F_JSNewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    JS_StandardBuiltInObjectConstructor(result, self, other, 0, nullptr);
    OvObjectBase* obj = result.pObj;
    OvContextStackScope onStack(obj);
    for (int i = 0; i + 1 < argc; i += 2) {
        int slot = Code_Variable_FindAlloc_Slot_From_Name(obj, OvGetString(args, i));
        if (slot < 0) continue;
        RValue* cell = WriteCell(obj, slot);
        FREE_RValue(cell);
        COPY_RValue(cell, &args[i + 1]);
        cell->flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
    }
}

void F_NewFRLArray(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_IncRef(array);
    result.v64 = 0;
    result.pRefArray = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    int64_t savedOwner = g_CurrentArrayOwner;
    g_CurrentArrayOwner = 0;
    {
        OvContextStackScope onStack(reinterpret_cast<OvObjectBase*>(self));
        // Last element first: the array takes its whole length at once.
        for (int i = argc - 1; i >= 0; --i)
            SET_RValue_Array(&result, &args[i], nullptr, i);
    }
    g_CurrentArrayOwner = savedOwner;
}

// --- operators ------------------------------------------------------------------------------

void F_JSTypeof(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* text = "undefined";
    if (argc >= 1) {
        switch (KindOf(args[0])) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
            text = "number";
            break;
        case VALUE_STRING:
            text = "string";
            break;
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            text = "undefined";
            break;
        case VALUE_OBJECT:
            text = MethodOfValue(args[0]) != nullptr ? "function" : "object";
            break;
        case VALUE_NULL:
            text = "object";
            break;
        case VALUE_BOOL:
            text = "boolean";
            break;
        default:
            text = "[[unknown]]";
            break;
        }
    }
    OvCreateString(&result, text);
}

void F_JSDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) {
        FREE_RValue(&args[0]);
        args[0].v64 = 0;
        args[0].kind = VALUE_UNDEFINED;
    }
    FREE_RValue(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
}

void F_JSInstanceOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2 || KindOf(args[1]) == VALUE_UNSET) {
        JSThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (KindOf(args[0]) == VALUE_UNSET) {
        JSThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    FREE_RValue(&result);
    result.v64 = 0;
    result.val = 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
    if (!IsStruct(args[0])) {
        OvErrorC("Trying to look for instances of something which isn't an object");
        return;
    }
    OvObjectBase* fn = args[0].pObj;
    if (fn == nullptr) return;
    if (fn->m_kind != OBJECT_KIND_SCRIPTREF) {
        OvErrorC("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* method = static_cast<CScriptRef*>(fn);
    if (method->m_pHasInstance == nullptr) {
        OvErrorC("Trying to find instances of something which isn't a function (1)");
        return;
    }
    switch (method->m_pHasInstance(method, &args[1])) {
    case 2:
        OvErrorC("Left-hand side of instanceof is not an object");
        break;
    case 1:
        result.val = 1.0;
        break;
    default:
        break;
    }
}

int HasInstance(OvObjectBase* function, RValue* value) {
    if (value == nullptr || !IsStruct(*value) || value->pObj == nullptr) return 0;
    const RValue* protoValue = ReadCell(function, 0);
    if (protoValue == nullptr || !IsStruct(*protoValue)) return 2;
    OvObjectBase* prototype = protoValue->pObj;
    for (OvObjectBase* o = value->pObj->m_pPrototype; o != nullptr; o = o->m_pPrototype)
        if (o == prototype) return 1;
    return 0;
}

// --- special objects ----------------------------------------------------------------------------

void F_JSThis(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    SetObjectPayload(result, reinterpret_cast<OvObjectBase*>(self));
}

void F_JSOther(RValue& result, CInstance*, CInstance* other, int, RValue*) {
    SetObjectPayload(result, reinterpret_cast<OvObjectBase*>(other));
}

void F_JSGlobal(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetObjectPayload(result, g_pGlobal);
}

void F_JSGlobalScope(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetObjectPayload(result, g_pScopeHead);
}

void F_JSNull(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.v64 = 0;
    result.kind = VALUE_NULL;
}

void F_JSNullObject(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetObjectPayload(result, nullptr);
}

void F_JSGetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int target = Int32ArgOr(argc, args, 0, -4);
    SetObjectPayload(result, reinterpret_cast<OvObjectBase*>(OvFRL_GetObject(self, other, target)));
}

CInstance* OvFRL_GetObject(CInstance* self, CInstance* other, int target) {
    switch (target) {
    case -1:
        return self;
    case -2:
        return other;
    case -5:
        return reinterpret_cast<CInstance*>(g_pGlobal);
    default: {
        // Object indices and instance ids name instances only.
        WithObjIterator it(target, self, other, false);
        return static_cast<CInstance*>(*it);
    }
    }
}

// --- statics ----------------------------------------------------------------------------------------

void F_CopyStatic(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 1 || self == nullptr) return;
    int id = OvGetInt32(args, 0);
    CScript* script = Script_Data(id < FUNCTION_ID_SCRIPT_BASE ? id : id - FUNCTION_ID_SCRIPT_BASE);
    CCode* code = script != nullptr ? script->GetCode() : nullptr;
    if (code == nullptr || code->m_pStatic == nullptr) return;
    OvObjectBase* prototype = reinterpret_cast<OvObjectBase*>(self)->m_pPrototype;
    if (prototype == nullptr) return;
    if (g_staticSlotIndex >= 0) {
        const RValue* flag = prototype->InternalReadOvVar(g_staticSlotIndex);
        if (flag != nullptr && KindOf(*flag) != VALUE_UNSET) return;
    }
    OvFRL_CopyStatic(self, prototype, code->m_pStatic);
}

void OvFRL_CopyStatic(CInstance* self, OvObjectBase* staticObject, OvObjectBase* source) {
    if (staticObject == nullptr) return;
    OvContextStackScope onStack(staticObject);
    if (source != nullptr && source != staticObject && source->m_pVarMap != nullptr) {
        OvVarMap* map = source->m_pVarMap;
        for (int i = 0; i < map->m_curSize; ++i) {
            const auto& e = map->m_elements[i];
            if (e.hash == 0 || e.k == g_staticSlotIndex) continue;
            RValue* cell = staticObject->InternalGetOvVar(e.k);
            if (cell == e.v) continue;
            FREE_RValue(cell);
            COPY_RValue(cell, e.v);
        }
    }
    if (self != nullptr) {
        auto* obj = reinterpret_cast<OvObjectBase*>(self);
        obj->m_pPrototype = staticObject;
        DeterminePotentialRoot(obj, staticObject);
    }
}

// --- the test harness's builtins ---------------------------------------------------------------------

void F_JSPrint(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    dbg_csol.Output("%s", StringArgOr(argc, args, 0, ""));
}

void F_JSError(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    OvErrorC(StringArgOr(argc, args, 0, ""));
}

// --- registration --------------------------------------------------------------------------------------

void InitJavaScriptFunctions() {
    Function_Add("@@NewFRLObject@@", F_JSNewFRLObject, 0, true);
    Function_Add("@@NewFRLArray@@", F_NewFRLArray, 0, true);
    Function_Add("@@This@@", F_JSThis, 0, true);
    Function_Add("@@Global@@", F_JSGlobal, 0, true);
    Function_Add("@@try_hook@@", F_JSTryHook, 2, true);
    Function_Add("@@try_unhook@@", F_JSTryUnHook, 0, true);
    Function_Add("@@throw@@", F_JSThrow, 1, true);
    Function_Add("@@finish_catch@@", F_JSFinishCatch, 0, true);
    Function_Add("@@finish_finally@@", F_JSFinishFinally, 0, true);
    Function_Add("$PRINT", F_JSPrint, 1, true);
    Function_Add("$FAIL", F_JSError, 1, true);
    Function_Add("$ERROR", F_JSError, 1, true);
    Function_Add("ERROR", F_JSError, 1, true);
    Function_Add("testFailed", F_JSError, 1, true);
    Function_Add("@@typeof@@", F_JSTypeof, 1, true);
    Function_Add("@@new@@", F_JSNew, 1, true);
    Function_Add("@@delete@@", F_JSDelete, 1, true);
    Function_Add("exception_unhandled_handler", F_ExceptionUnhandledHandler, 1, true);
    Function_Add("@@instanceof@@", F_JSInstanceOf, 2, true);
    Function_Add("@@Null@@", F_JSNull, 0, true);
    Function_Add("@@NullObject@@", F_JSNullObject, 0, true);
    Function_Add("@@Other@@", F_JSOther, 0, true);
    Function_Add("@@GetInstance@@", F_JSGetInstance, 1, true);
    Function_Add("@@GlobalScope@@", F_JSGlobalScope, 0, true);
    Function_Add("@@NewObject@@", F_JSNewObject, 0, true);
    Function_Add("@@NewProperty@@", F_JSNewProperty, 0, true);
    Function_Add("@@CopyStatic@@", F_CopyStatic, 1, true);
}
