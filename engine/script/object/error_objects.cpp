// Throwing script values, the handler of exceptions nothing catches, and the
// error structs the engine throws.
#include "engine/script/object/error_objects.h"

#include <cstdio>
#include <cstring>

#include "engine/runner/load/script_main.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/value/conversions.h"
#include "engine/script/code/function_table.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/object/js_conversions.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_builtins.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/script/script_services.h"
#include "engine/script/vm/vm_exec.h"

RValue g_exceptionVar = {{0}, 0, VALUE_REAL};
bool g_fThrownExceptionUnwinding = false;
bool g_fDoExceptionUnwind = false;
uint8_t* g_pExceptionSP = nullptr;
VMExec* g_caughtExec = nullptr;
RValue* g_caughtArg = nullptr;
int32_t g_caughtArgCount = -1;

namespace {

inline OvObjectBase* StructOf(const RValue& v) {
    return KindOf(v) == VALUE_OBJECT ? v.pObj : nullptr;
}

// Releases a temporary value however the scope is left.
struct TempValue {
    RValue v = {{0}, 0, VALUE_UNSET};
    TempValue() = default;
    ~TempValue() { FREE_RValue(&v); }
    TempValue(const TempValue&) = delete;
    TempValue& operator=(const TempValue&) = delete;
};

// The own string member of a struct, or null.
const char* StringMember(OvObjectBase* obj, const char* name) {
    int slot = Code_Variable_Find_Slot_From_Name(obj, name);
    if (slot < 0) return nullptr;
    const RValue* cell = obj->InternalReadOvVar(slot);
    if (cell == nullptr || KindOf(*cell) != VALUE_STRING || cell->pRefString == nullptr) return nullptr;
    const char* text = cell->pRefString->get();
    return text != nullptr ? text : "";
}

// The thrown value's text for the report, in out; false when there is none
// (a script exception raised by the value's own toString is unwinding).
// A struct without a toString (an error struct has none: its prototype is
// null) would have no text and the throw would be lost; it reads
// "name: message" when it has both, else as the text of its members.
bool ExceptionText(RValue* out) {
    int code = F_JS_ToString(*out, &g_exceptionVar);
    if (code == 0 && KindOf(*out) == VALUE_STRING) return true;
    FREE_RValue(out);
    out->kind = VALUE_UNSET;
    if (code == 2) return false;
    OvObjectBase* obj = StructOf(g_exceptionVar);
    if (obj == nullptr) return false;
    const char* name = StringMember(obj, "name");
    const char* message = StringMember(obj, "message");
    if (name != nullptr && message != nullptr) {
        size_t n = strlen(name) + strlen(message) + 3;
        char* text = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
        snprintf(text, n, "%s: %s", name, message);
        OvCreateString(out, text);
        MemoryManager::Free(text);
    } else {
        F_FRL_Object_prototype_toString(*out, reinterpret_cast<CInstance*>(obj), nullptr, 0, nullptr);
    }
    return KindOf(*out) == VALUE_STRING;
}

void ThrowEngineError(const char* name, OvObjectBase* prototype, const char* message) {
    TempValue text;
    OvCreateString(&text.v, message);
    TempValue error;
    NativeErrorCall(name, prototype, error.v, nullptr, nullptr, 1, &text.v);
    FREE_RValue(&g_exceptionVar);
    COPY_RValue(&g_exceptionVar, &error.v);
    g_fThrownExceptionUnwinding = true;
    UnwindExceptionStack();
}

} // namespace

// --- throwing ---------------------------------------------------------------------------------

void OvThrow(const OvRValue& value) {
    FREE_RValue(&g_exceptionVar);
    COPY_RValue(&g_exceptionVar, &value);
    g_fThrownExceptionUnwinding = true;
    UnwindExceptionStack();
}

void UnwindExceptionStack() {
    if (VM_UnwindException()) return;
    g_fDoExceptionUnwind = false;
    // No bytecode handler: the throw leaves the machine here, so it is over as
    // far as later finally blocks are concerned.
    g_fThrownExceptionUnwinding = false;

    OvObjectBase* obj = StructOf(g_exceptionVar);
    if (obj != nullptr && obj->m_pClassName != nullptr && strcmp(obj->m_pClassName, "OvFRLException") == 0)
        throw OvFRLException(g_exceptionVar);

    TempValue text;
    if (!ExceptionText(&text.v)) return;
    const char* message = text.v.pRefString->get() ? text.v.pRefString->get() : "";
    const char* callstack = obj != nullptr ? StringMember(obj, "callstack") : nullptr;
    if (callstack != nullptr)
        OvError("Unable to find a handler for exception %s\n%s\n", message, callstack);
    else
        OvError("Unable to find a handler for exception %s\n", message);
}

void F_JSThrow(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    OvRValue undefinedValue;
    undefinedValue.kind = VALUE_UNDEFINED;
    OvThrow(argc >= 1 ? static_cast<const OvRValue&>(args[0]) : undefinedValue);
}

void F_JSTryHook(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    int catchOffset = Int32ArgOr(argc, args, 0, -1);
    int finallyOffset = Int32ArgOr(argc, args, 1, -1);
    VM_TryHook(self, other, catchOffset, finallyOffset, args);
}

void F_JSTryUnHook(RValue&, CInstance*, CInstance*, int, RValue*) {
    VM_TryUnhook();
}

void F_JSFinishCatch(RValue&, CInstance*, CInstance*, int, RValue*) {
    g_fThrownExceptionUnwinding = false;
    g_caughtExec = nullptr;
}

void F_JSFinishFinally(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (!g_fThrownExceptionUnwinding) return;
    UnwindExceptionStack();
    FREE_RValue(&result);
    COPY_RValue(&result, &g_exceptionVar);
}

// --- the unhandled-exception handler ------------------------------------------------------------------

void F_ExceptionUnhandledHandler(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TempValue handler;
    if (argc >= 1)
        COPY_RValue(&handler.v, &args[0]);
    else
        InitUndefined(handler.v);

    switch (KindOf(handler.v)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: {
        int id = INT32_RValue(&handler.v);
        bool valid = id >= 0 && (id < the_numb || (id >= FUNCTION_ID_SCRIPT_BASE &&
                                                   Script_Data(id - FUNCTION_ID_SCRIPT_BASE) != nullptr));
        if (!valid) {
            OvError("attempting to call invalid function with script index %d", id);
            return;
        }
        FREE_RValue(&handler.v);
        handler.v.kind = VALUE_UNSET;
        OvMakeFunctionMethod(&handler.v, id);
        break;
    }
    case VALUE_UNDEFINED:
        break;
    case VALUE_OBJECT:
        if (!JS_IsCallable(handler.v)) {
            OvErrorC("argument needs to be callable");
            return;
        }
        break;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_ITERATOR:
        JS_IsCallable(handler.v); // reports the kind
        OvErrorC("argument needs to be callable");
        return;
    default:
        OvErrorC("argument needs to be callable");
        return;
    }

    if (OvObjectBase* old = StructOf(g_unhandledException)) RemoveGlobalObject(old);
    if (OvObjectBase* kept = StructOf(handler.v)) AddGlobalObject(kept);

    FREE_RValue(&result);
    if (KindOf(g_unhandledException) == VALUE_UNSET)
        InitUndefined(result);
    else
        COPY_RValue(&result, &g_unhandledException);
    FREE_RValue(&g_unhandledException);
    COPY_RValue(&g_unhandledException, &handler.v);
}

// --- error objects
// ------------------------------------------------------------------------------------------

void NativeErrorCall(const char* name, OvObjectBase* prototype, RValue& result, CInstance* self,
                     CInstance* other, int argc, RValue* args) {
    // The message may live in nursery memory: it is copied by Add before
    // anything else can renew it.
    const char* message = StringArgOr(argc, args, 0, "");
    JS_StandardBuiltInObjectConstructor(result, self, other, 0, nullptr);
    OvObjectBase* error = result.pObj;
    error->m_pPrototype = prototype;
    if (prototype != nullptr) DeterminePotentialRoot(error, prototype);
    error->m_pClassName = "Error";
    error->m_flags |= OBJ_FLAG_EXTENSIBLE;
    error->Add("message", message, 0);
    error->Add("name", name, 0);
    error->Add("callstack", "", 0); // the script call stack text is empty on this host

    OvObjectBase* holder =
        OvObjectBase::Alloc(g_nInstanceVariables, static_cast<int>(VALUE_UNSET), OBJECT_KIND_STRUCT, false);
    holder->Add("constructor", error, 6);
    holder->m_pPrototype = g_OvJSStandardBuiltInObjectPrototype;
    if (holder->m_pPrototype != nullptr) DeterminePotentialRoot(holder, holder->m_pPrototype);
    RValue* value0 = error->InternalGetOvVar(0);
    FREE_RValue(value0);
    value0->v64 = 0;
    value0->pObj = holder;
    value0->flags = 6;
    value0->kind = VALUE_OBJECT;
    DeterminePotentialRoot(error, holder);
}

void JSThrowReferenceError(const char* message) {
    ThrowEngineError("ReferenceError", JS_Standard_Builtin_ReferenceError_Prototype, message);
}

void JSThrowSyntaxError(const char* message) {
    ThrowEngineError("SyntaxError", JS_Standard_Builtin_SyntaxError_Prototype, message);
}

void JSThrowRangeError(const char* message) {
    ThrowEngineError("RangeError", JS_Standard_Builtin_RangeError_Prototype, message);
}

void JSThrowTypeError(const char* message) {
    OvErrorC(message != nullptr ? message : "");
}

void F_JSReferenceErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    NativeErrorCall("ReferenceError", JS_Standard_Builtin_ReferenceError_Prototype, result, self, other, argc,
                    args);
}

void F_JSSyntaxErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    NativeErrorCall("SyntaxError", JS_Standard_Builtin_SyntaxError_Prototype, result, self, other, argc,
                    args);
}

void F_JSRangeErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    NativeErrorCall("RangeError", JS_Standard_Builtin_RangeError_Prototype, result, self, other, argc, args);
}

void F_JSTypeErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    NativeErrorCall("TypeError", JS_Standard_Builtin_TypeError_Prototype, result, self, other, argc, args);
}

void F_JSURIErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    NativeErrorCall("URIError", JS_Standard_Builtin_URIError_Prototype, result, self, other, argc, args);
}

void JS_Global_unimplemented(RValue&, CInstance*, CInstance*, int, RValue*) {
    JSThrowReferenceError("unimplemented function");
}

void Exception_Reset() {
    FREE_RValue(&g_exceptionVar);
    g_exceptionVar.v64 = 0;
    g_exceptionVar.flags = 0;
    g_exceptionVar.kind = VALUE_REAL;
    g_fThrownExceptionUnwinding = false;
    g_fDoExceptionUnwind = false;
    g_pExceptionSP = nullptr;
    g_caughtExec = nullptr;
    g_caughtArg = nullptr;
    g_caughtArgCount = -1;
    if (OvObjectBase* old = StructOf(g_unhandledException)) RemoveGlobalObject(old);
    FREE_RValue(&g_unhandledException);
    g_unhandledException.v64 = 0;
    g_unhandledException.flags = 0;
    g_unhandledException.kind = VALUE_UNSET;
}
