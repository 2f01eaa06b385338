// The builtin table, the call paths of compiled code and method values for
// compiled scripts.
#include "engine/script/code/function_table.h"

#include <cstdio>
#include <cstring>

#include "engine/builtins/type_builtins.h"
#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/value/conversions.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/method_call.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/object/script_ref.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/containers/hash_map.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/script/script_services.h"

RFunction* the_functions = nullptr;
int the_numb = 0;
int the_capacity = 0;

static CHashMap<void*, CScript*, 3>* g_pHashScriptRef = nullptr;
static CScript** s_scriptsByNumber = nullptr;
static int s_scriptsByNumberCount = 0;

namespace {

constexpr int kGrowRows = 500;

// The kinds a builtin or script id may be given as.
bool IsNumberLike(const RValue* v) {
    uint32_t k = KindOf(*v);
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

bool ValidFunctionId(int id) {
    if (id >= 0 && id < the_numb) return true;
    return id >= FUNCTION_ID_SCRIPT_BASE && Script_Data(id - FUNCTION_ID_SCRIPT_BASE) != nullptr;
}

CScriptRef* NewMethod(RValue* value) {
    CScriptRef* method = new CScriptRef(g_nInstanceVariables, static_cast<int>(VALUE_UNSET));
    InitObject(*value, method);
    return method;
}

// Keeps g_pFunction right when a builtin's error unwinds through the call.
struct FunctionScope {
    RFunction* saved;
    explicit FunctionScope(RFunction* row) : saved(g_pFunction) { g_pFunction = row; }
    ~FunctionScope() { g_pFunction = saved; }
};

// Argument copies released (and the block freed) on every way out.
struct ArgumentCopies {
    RValue local[8];
    RValue* values;
    int count;
    ArgumentCopies(int n, OvRValue** args, bool counted) : values(local), count(n < 0 ? 0 : n) {
        if (count > 8)
            values = static_cast<RValue*>(
                MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(count), __FILE__, __LINE__, true));
        for (int i = 0; i < count; ++i) {
            InitUnset(values[i]);
            if (args == nullptr || args[i] == nullptr) continue;
            if (counted)
                COPY_RValue(&values[i], args[i]);
            else
                memcpy(static_cast<void*>(&values[i]), args[i], sizeof(RValue));
        }
        m_counted = counted;
    }
    ~ArgumentCopies() {
        if (m_counted)
            for (int i = 0; i < count; ++i)
                SetUndefined(values[i]);
        if (values != local) MemoryManager::Free(values);
    }
    ArgumentCopies(const ArgumentCopies&) = delete;
    ArgumentCopies& operator=(const ArgumentCopies&) = delete;
    bool m_counted = false;
};

// The script whose code row runs this function, looked up once per function.
CScript* ScriptOfFunction(OvCompiledFn function) {
    void* key = reinterpret_cast<void*>(function);
    if (g_pHashScriptRef == nullptr) g_pHashScriptRef = new CHashMap<void*, CScript*, 3>();
    if (CScript** found = g_pHashScriptRef->Find(key)) return *found;
    CScript* answer = nullptr;
    for (int i = 0; i < Script_Number() && answer == nullptr; ++i) {
        CScript* s = Script_Data(i);
        if (s != nullptr && s->m_pFunc != nullptr && s->m_pFunc->pFunc == reinterpret_cast<OvAnyFn>(function))
            answer = s;
    }
    g_pHashScriptRef->Insert(key, answer);
    return answer;
}

// Gives a method made for a script its constructor flag and static object.
void AttachScript(CScriptRef* method, CScript* script) {
    if ((script->m_index & 0x80000000u) != 0) method->m_flags |= OBJ_FLAG_CONSTRUCTOR;
    if (script->m_pStatic == nullptr) {
        script->m_pStatic = Code_CreateStatic();
        script->m_pStatic->m_pClassName = script->m_pName;
    }
    method->m_pStatic = script->m_pStatic;
}

// Method value for a valid builtin or script id, with no bound self.
void MakeMethodForId(RValue* out, int id) {
    RValue args[2];
    InitUndefined(args[0]);
    InitReal(args[1], id);
    F_Method(*out, nullptr, nullptr, 2, args);
}

} // namespace

// --- the table ----------------------------------------------------------------------

void Function_Add(const char* name, OvBuiltinFn function, int argumentCount, bool) {
    if (the_numb >= the_capacity) {
        the_capacity += kGrowRows;
        void* block = the_functions;
        MemoryManager::SetLength(&block, sizeof(RFunction) * static_cast<size_t>(the_capacity), __FILE__,
                                 __LINE__);
        the_functions = static_cast<RFunction*>(block);
    }
    RFunction& row = the_functions[the_numb++];
    memset(row.f_name, 0, sizeof row.f_name);
    if (name != nullptr) strncpy(row.f_name, name, sizeof row.f_name - 1);
    row.f_routine = function;
    row.f_argnumb = argumentCount;
}

namespace {

// The name with its first "colour" spelt "color" into out; false when the name
// holds no "colour".
bool ColorSpelling(const char* name, char (&out)[64]) {
    const char* at = name != nullptr ? strstr(name, "colour") : nullptr;
    if (at == nullptr) return false;
    const size_t before = static_cast<size_t>(at - name);
    snprintf(out, sizeof out, "%.*scolor%s", static_cast<int>(before), name, at + 6);
    return true;
}

} // namespace

void Function_AddColour(const char* name, OvBuiltinFn function, int argumentCount, bool flag) {
    Function_Add(name, function, argumentCount, flag);
    char spelt[64];
    if (ColorSpelling(name, spelt)) Function_Add(spelt, function, argumentCount, flag);
}

void Function_ReplaceColour(const char* name, OvBuiltinFn function) {
    Function_Replace(name, function);
    char spelt[64];
    if (ColorSpelling(name, spelt)) Function_Replace(spelt, function);
}

void Function_Replace(const char* name, OvBuiltinFn function) {
    if (name == nullptr) return;
    for (int i = 0; i < the_numb; ++i)
        if (strcmp(the_functions[i].f_name, name) == 0) {
            the_functions[i].f_routine = function;
            return;
        }
}

int Function_GetArguments(int id) {
    if (id >= FUNCTION_ID_EXTENSION_BASE)
        return g_ScriptServices.extensionFunctionGetArguments(id - FUNCTION_ID_EXTENSION_BASE);
    if (id >= FUNCTION_ID_SCRIPT_BASE) return -1;
    if (id < 0 || id >= the_numb) return -100;
    return the_functions[id].f_argnumb;
}

bool Code_Function_Find(const char* name, int* id) {
    *id = -1;
    if (name == nullptr || name[0] == '\0') return false;
    int script = Script_Find(name);
    if (script >= 0) {
        *id = FUNCTION_ID_SCRIPT_BASE + script;
        return true;
    }
    int ext = g_ScriptServices.extensionFunctionGetId(name);
    if (ext >= 0) {
        *id = FUNCTION_ID_EXTENSION_BASE + ext;
        return true;
    }
    for (int i = 0; i < the_numb; ++i)
        if (strcmp(the_functions[i].f_name, name) == 0) {
            *id = i;
            return true;
        }
    return false;
}

void Code_Function_GET_the_function(int id, const char** name, void** function, int* argumentCount) {
    if (id < 0 || id >= the_numb) return;
    *name = the_functions[id].f_name;
    *function = reinterpret_cast<void*>(the_functions[id].f_routine);
    *argumentCount = the_functions[id].f_argnumb;
}

void FINALIZE_Code_Function() {
    MemoryManager::Free(the_functions);
    the_functions = nullptr;
    the_numb = 0;
    the_capacity = 0;
}

// --- calls ------------------------------------------------------------------------------

OvRValue& OvFRL_CallLegacyFunction(CInstance* self, CInstance* other, OvRValue& result, int argc, int id,
                                   OvRValue** args) {
    // Byte copies: the builtin sees the caller's strings, arrays and structs
    // without any count changing, which keeps calls by id cheap.
    ArgumentCopies copies(argc, args, false);
    SetUndefined(result);
    RFunction* row = &the_functions[id];
    FunctionScope scope(row);
    row->f_routine(result, self, other, copies.count, copies.values);
    return result;
}

OvRValue& OvFRL_CallMethod(CInstance* self, CInstance* other, OvRValue& result, int argc,
                           const OvRValue& callee, OvRValue** args) {
    OvRValue made;
    const RValue* target = &callee;
    if (IsNumberLike(&callee)) {
        int id = INT32_RValue(&callee);
        if (!ValidFunctionId(id)) {
            OvError("attempting to call invalid function with script index %d", id);
            return result;
        }
        MakeMethodForId(&made, id);
        target = &made;
    }
    CScriptRef* method = MethodOfValue(*target);
    if (method == nullptr) {
        OvErrorC("argument is not a method, unable to call");
        return result;
    }
    SetUndefined(result);
    if (method->m_pCompiledFunction != nullptr) {
        CInstance* callSelf = (method->m_boundSelf.kind & MASK_KIND_RVALUE) == VALUE_OBJECT
                                  ? reinterpret_cast<CInstance*>(method->m_boundSelf.pObj)
                                  : self;
        return method->m_pCompiledFunction(callSelf, other, result, argc, args);
    }
    ArgumentCopies copies(argc, args, true);
    Call_ScriptRef(reinterpret_cast<OvObjectBase*>(self), reinterpret_cast<OvObjectBase*>(other), &result,
                   method, copies.count, copies.values);
    return result;
}

OvRValue& OvFRL_CallScriptFunction(CInstance* self, CInstance* other, OvRValue& result, int argc, int id,
                                   OvRValue** args) {
    if (s_scriptsByNumber == nullptr && Script_Main_number > 0) {
        s_scriptsByNumberCount = Script_Main_number;
        s_scriptsByNumber = static_cast<CScript**>(MemoryManager::Alloc(
            sizeof(CScript*) * static_cast<size_t>(s_scriptsByNumberCount), __FILE__, __LINE__, true));
        for (int i = 0; i < Script_Main_number; ++i) {
            CScript* s = Script_Main_items[i];
            if (s == nullptr) continue;
            uint32_t number = s->m_index & 0x7FFFFFFFu;
            if (number < static_cast<uint32_t>(s_scriptsByNumberCount)) s_scriptsByNumber[number] = s;
        }
    }
    int n = id >= FUNCTION_ID_SCRIPT_BASE ? id - FUNCTION_ID_SCRIPT_BASE : id;
    if (n < 0 || n >= s_scriptsByNumberCount) return result;
    result = 0;
    CScript* script = s_scriptsByNumber[n];
    // An empty place or a script without a compiled row has nothing to run.
    if (script != nullptr && script->m_pFunc != nullptr && script->m_pFunc->pFunc != nullptr)
        reinterpret_cast<OvCompiledFn>(script->m_pFunc->pFunc)(self, other, result, argc, args);
    return result;
}

OvRValue& OvFRL_CallExtensionFunction(CInstance* self, CInstance* other, OvRValue& result, int argc, int id,
                                      OvRValue** args) {
    ArgumentCopies copies(argc, args, true);
    g_ScriptServices.extensionCall(self, other, id - FUNCTION_ID_EXTENSION_BASE, copies.count, copies.values,
                                   &result);
    return result;
}

bool RValue_IsCallable(const RValue* value) {
    if (value == nullptr) return false;
    if ((value->kind & MASK_KIND_RVALUE) == VALUE_OBJECT)
        return value->pObj != nullptr && value->pObj->m_kind == OBJECT_KIND_SCRIPTREF;
    if (!IsNumberLike(value)) return false;
    return ValidFunctionId(INT32_RValue(value));
}

// --- method values ------------------------------------------------------------------------

void OvSetScriptRef(RValue* value) {
    NewMethod(value);
}

void OvSetScriptRef(RValue* value, OvScriptFn function, OvObjectBase* self) {
    CScriptRef* method = NewMethod(value);
    method->m_pCompiledFunction = function;
    if (self != nullptr) {
        InitObject(method->m_boundSelf, self);
        DeterminePotentialRoot(method, self);
    }
    if (CScript* script = ScriptOfFunction(function)) AttachScript(method, script);
}

void OvSetInstance(RValue* value) {
    InitObject(*value, OvObjectBase::Alloc(g_nInstanceVariables, static_cast<int>(VALUE_UNSET),
                                           OBJECT_KIND_STRUCT, false));
}

OvObjectBase* OvAllocLocalStackNew(int n) {
    OvObjectBase* obj = OvObjectBase::Alloc(n, static_cast<int>(VALUE_UNSET), OBJECT_KIND_STRUCT, false);
    obj->m_pClassName = "Locals";
    obj->m_pPrev = nullptr;
    return obj;
}

void OvFRL_SetObjectConstructorName(CInstance* object, const char* name) {
    OvObjectBase* obj = reinterpret_cast<OvObjectBase*>(object);
    if (obj == nullptr || (obj->m_flags & OBJ_FLAG_CLASSNAME_SET) != 0) return;
    obj->m_pClassName = name;
    obj->m_flags |= OBJ_FLAG_CLASSNAME_SET;
}

void Function_Table_ResetCaches() {
    delete g_pHashScriptRef;
    g_pHashScriptRef = nullptr;
    MemoryManager::Free(s_scriptsByNumber);
    s_scriptsByNumber = nullptr;
    s_scriptsByNumberCount = 0;
}
