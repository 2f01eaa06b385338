// Calls of method values and of script accessors' getters and setters.
#include "engine/script/object/method_call.h"

#include <cstring>

#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/object/error_objects.h"
#include "engine/script/code/function_table.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/object_model.h"
#include "engine/script/object/object_model_arrays.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/script/script_services.h"
#include "engine/script/vm/vm_exec.h"

int length_slot = -1;
int g_nLocalVariables = 0;
bool g_bProfile = false;

namespace {

constexpr uint32_t kCodeNeedsArguments = 1;
constexpr uint32_t kCodeKeepsLocals = 2;

inline CInstance* AsInstance(OvObjectBase* p) {
    return reinterpret_cast<CInstance*>(p);
}

// The cell of slot in obj without creating one: slot array, else map.
RValue* PeekSlot(OvObjectBase* obj, int slot) {
    if (slot < 0) return nullptr;
    if (obj->m_pSlotValues != nullptr && (uint32_t)slot < obj->m_numSlotValues)
        return &obj->m_pSlotValues[slot];
    return obj->InternalReadOvVar(slot);
}

// The method's declared argument count (its "length"), 0 when it has none.
double DeclaredArgumentCount(CScriptRef* method) {
    if (length_slot == -1) length_slot = Code_Variable_Find_Slot_From_Name(method, "length");
    RValue* cell = PeekSlot(method, length_slot);
    if (cell == nullptr) return 0.0;
    switch (KindOf(*cell)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return cell->asReal();
    default:
        return 0.0;
    }
}

// Argument values padded with undefined up to n, freed on every exit (the
// values are raw copies: nothing is released).
struct PaddedArgs {
    RValue* values = nullptr;
    ~PaddedArgs() {
        if (values != nullptr) MemoryManager::Free(values);
    }
};

// Runs a bytecode script with a fresh locals object. keepMask: the code flags
// that leave the locals object to the collector.
void RunBytecode(CScriptRef* method, CCode* code, OvObjectBase* self, OvObjectBase* other, RValue* result,
                 int argc, RValue* args, uint32_t keepMask) {
    OvObjectBase* locals = OvAllocLocalStackNew(g_nLocalVariables);
    if (KindOf(method->m_scope) == VALUE_OBJECT && method->m_scope.pObj != nullptr)
        locals->m_pPrev = method->m_scope.pObj;

    RValue argumentsValue;
    InitUndefined(argumentsValue);
    OvObjectBase* arguments = nullptr;
    if ((code->m_flags & kCodeNeedsArguments) != 0) {
        CreateArgumentsObject(argumentsValue, method, argc, args, false);
        if (KindOf(argumentsValue) == VALUE_OBJECT) arguments = argumentsValue.pObj;
    }

    const bool profiling = g_bProfile;
    if (profiling) g_ScriptServices.profilerPush(1, (int)code->m_index);
    VM::Exec(code, self, other, result, locals, argc, args, 0, arguments);
    if (profiling) g_ScriptServices.profilerPop();

    if ((code->m_flags & keepMask) == 0) {
        RemoveGCRoot(locals);
        OvObjectBase::Free(locals, false);
    }
}

// The code object of a method's bytecode script, or null.
CCode* BytecodeOf(const CScriptRef* method) {
    return method->m_pScript != nullptr ? method->m_pScript->GetCode() : nullptr;
}

// Runs one part (getter or setter) of a script accessor with self as self and
// other and the given arguments (0 or 1).
void RunAccessorPart(OvObjectBase* self, OvObjectBase* part, RValue* result, int argc, RValue* args) {
    if (part->m_kind != OBJECT_KIND_SCRIPTREF) return;
    auto* method = static_cast<CScriptRef*>(part);
    if (CCode* code = BytecodeOf(method)) {
        OvContextStackScope scope(self);
        RunBytecode(method, code, self, self, result, argc, args, kCodeKeepsLocals);
        return;
    }
    if (method->m_pBuiltin != nullptr) {
        OvContextStackScope scope(self);
        method->m_pBuiltin(*result, AsInstance(self), AsInstance(self), argc, args);
        return;
    }
    int slot = Code_Variable_Find_Slot_From_Name(method, "[[Call_Cpp_Builtin]]");
    RValue* cell = PeekSlot(method, slot);
    if (cell == nullptr || KindOf(*cell) != VALUE_PTR || cell->ptr == nullptr) return;
    auto routine = reinterpret_cast<OvCppAccessorFn>(cell->ptr);
    OvContextStackScope scope(self);
    routine(self, 0, argc > 0 ? args : result);
}

// Value index of a script accessor held by accessor, or null when the value
// is not a script accessor or has no such part.
RValue* AccessorPart(RValue* accessor, int index) {
    if (KindOf(*accessor) != VALUE_OBJECT || accessor->pObj == nullptr ||
        accessor->pObj->m_kind != OBJECT_KIND_ACCESSOR)
        return nullptr;
    OvObjectBase* obj = accessor->pObj;
    if (obj->m_pSlotValues != nullptr && (uint32_t)index < obj->m_numSlotValues)
        return &obj->m_pSlotValues[index];
    return obj->InternalGetOvVar(index);
}

} // namespace

namespace {
int CallMethod(OvObjectBase* self, OvObjectBase* other, RValue* result, CScriptRef* method, int argc,
               RValue* args, bool useBoundSelf) {
    if (useBoundSelf && KindOf(method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.pObj != nullptr)
        self = method->m_boundSelf.pObj;

    if (CCode* code = BytecodeOf(method)) {
        double declared = DeclaredArgumentCount(method);
        int n = declared > (double)argc ? (int)declared : argc;
        PaddedArgs padded;
        if (argc < n) {
            padded.values = static_cast<RValue*>(
                MemoryManager::Alloc(sizeof(RValue) * (size_t)n, __FILE__, __LINE__, false));
            if (argc > 0) memcpy(static_cast<void*>(padded.values), args, sizeof(RValue) * (size_t)argc);
            for (int i = argc; i < n; ++i)
                InitUndefined(padded.values[i]);
            args = padded.values;
        }
        RunBytecode(method, code, self, other, result, n, args, kCodeNeedsArguments | kCodeKeepsLocals);
    } else if (method->m_pBuiltin != nullptr) {
        OvContextStackScope scope(self);
        method->m_pBuiltin(*result, AsInstance(self), AsInstance(other), argc, args);
    } else if (method->m_pCompiledFunction != nullptr) {
        OvContextStackScope scope(self);
        constexpr int kInline = 16;
        OvRValue* inlinePointers[kInline];
        OvRValue** pointers = inlinePointers;
        // Calls with many arguments are rare; their pointer table comes from the heap.
        PaddedArgs heapPointers;
        if (argc > kInline) {
            heapPointers.values = static_cast<RValue*>(
                MemoryManager::Alloc(sizeof(OvRValue*) * (size_t)argc, __FILE__, __LINE__, false));
            pointers = reinterpret_cast<OvRValue**>(heapPointers.values);
        }
        for (int i = 0; i < argc; ++i)
            pointers[i] = static_cast<OvRValue*>(&args[i]);
        method->m_pCompiledFunction(AsInstance(self), AsInstance(other), *static_cast<OvRValue*>(result),
                                    argc, pointers);
    }
    return g_fDoExceptionUnwind ? OV_CALL_UNWINDING : OV_CALL_DONE;
}
} // namespace

int Call_ScriptRef(OvObjectBase* self, OvObjectBase* other, RValue* result, CScriptRef* method, int argc,
                   RValue* args) {
    return CallMethod(self, other, result, method, argc, args, true);
}

int Call_ScriptRef_Construct(OvObjectBase* newObject, OvObjectBase* other, RValue* result, CScriptRef* method,
                             int argc, RValue* args) {
    return CallMethod(newObject, other, result, method, argc, args, false);
}

int Call_RValue(OvObjectBase* self, RValue* result, RValue* callee, int argc, RValue* args) {
    if (!MethodOfValue(*callee)) return OV_CALL_FAILED;
    return Call_ScriptRef(self, self, result, static_cast<CScriptRef*>(callee->pObj), argc, args);
}

void CallObjectFunc(OvObjectBase* object, const char* name, int argc, RValue* args) {
    if (object == nullptr || !object->HasValue(name)) return;
    const RValue* member = object->FindValue(name);
    CScriptRef* method = member != nullptr ? MethodOfValue(*member) : nullptr;
    if (method == nullptr) return;
    RValue result;
    InitUndefined(result);
    Call_ScriptRef(object, object, &result, method, argc, args);
    FREE_RValue(&result);
}

bool JS_IsCallable(RValue& value) {
    const uint32_t kind = KindOf(value);
    if (kind == VALUE_OBJECT) return value.pObj != nullptr && JS_IsCallable_Object(value.pObj);
    if (kind != VALUE_UNSET && !RValueIsPrimitiveKind(kind))
        OvError("unhandled type for JS_IsCallable %d", (int)kind);
    return false;
}

bool JS_IsCallable_Object(OvObjectBase* obj) {
    return obj->m_kind == OBJECT_KIND_SCRIPTREF;
}

bool ValidateValidScriptValue(const RValue& value, const char* name) {
    const uint32_t kind = KindOf(value);
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
        (kind == VALUE_OBJECT && value.pObj != nullptr && JS_IsCallable_Object(value.pObj)))
        return true;
    OvError("%s :: invalid script reference", name);
    return false;
}

void Call_Accessor_Get(OvObjectBase* self, RValue* result, RValue* accessor) {
    RValue* getter = AccessorPart(accessor, 0);
    if (getter == nullptr) return;
    if (KindOf(*getter) == VALUE_UNSET) {
        InitUndefined(*result);
        return;
    }
    if (getter->pObj == nullptr) return;
    RunAccessorPart(self, getter->pObj, result, 0, nullptr);
}

void Call_Accessor_Set(OvObjectBase* self, RValue* value, RValue* accessor) {
    RValue* setter = AccessorPart(accessor, 1);
    if (setter == nullptr || KindOf(*setter) == VALUE_UNSET || setter->pObj == nullptr) return;
    RValue scratch;
    InitUndefined(scratch);
    RunAccessorPart(self, setter->pObj, &scratch, 1, value);
    FREE_RValue(&scratch);
}

void F_JSNewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    OvObjectBase* accessor = OvObjectBase::Alloc(2, (int)VALUE_UNSET, OBJECT_KIND_ACCESSOR, false);
    // Value 0 is the getter (argument 1), value 1 the setter (argument 0).
    // Only objects are stored: the collector follows accessor values as
    // object pointers, so anything else would be read as one.
    for (int part = 0; part < 2; ++part) {
        int argument = 1 - part;
        if (argument >= argc || KindOf(args[argument]) != VALUE_OBJECT || args[argument].pObj == nullptr)
            continue;
        RValue* cell = accessor->InternalGetOvVar(part);
        cell->v64 = 0;
        cell->pObj = args[argument].pObj;
        cell->flags = 0;
        cell->kind = VALUE_ACCESSOR;
        DeterminePotentialRoot(accessor, cell->pObj);
    }
    result.v64 = 0;
    result.pObj = accessor;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}
