// Type tests, conversions, typeof and instanceof, methods, weak references and
// the assembler stub.
#include "engine/builtins/type_builtins.h"

#include <cmath>
#include <cstring>

#include "engine/script/code/builtin_args.h"
#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/value/conversions.h"
#include "engine/script/code/function_table.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/object/script_ref.h"
#include "engine/script/object/weak_ref.h"
#include "engine/script/instance/with_iteration.h"
#include "engine/support/memory/memory_manager.h"

OvObjectBase*& g_pOvFRLMethodPrototype = JS_Standard_Builtin_Function_Prototype;

namespace {

constexpr int kNoInstanceId = -16;

// The type tests answer the numbers 1 and 0.
void SetFlag(RValue& result, bool on) {
    InitReal(result, on ? 1.0 : 0.0);
}

bool IsKindWord(int argc, RValue* args, uint32_t kind) {
    return argc >= 1 && args[0].kind == kind;
}

bool IsObjectValue(const RValue& v) {
    return v.kind == VALUE_OBJECT && v.pObj != nullptr;
}

// The argument read as a double with every error report held back: a value
// the reader cannot take gives its 0, and the error state is left as it was.
double OvGetRealNoErr(RValue* args, int n) {
    bool suppressed = g_fSuppressErrors;
    bool occurred = Code_Error_Occured;
    g_fSuppressErrors = true;
    double d = OvGetReal(args, n);
    g_fSuppressErrors = suppressed;
    Code_Error_Occured = occurred;
    return d;
}

// The script a method runs: its own, else the one whose compiled function it holds.
CScript* ScriptOfMethod(CScriptRef* method) {
    if (method->m_pScript != nullptr) return method->m_pScript;
    if (method->m_pCompiledFunction != nullptr)
        return Script_FindCallOvC(reinterpret_cast<void (*)()>(method->m_pCompiledFunction));
    return nullptr;
}

// The script's static struct, shared by the script and its code object from
// the first method on.
OvObjectBase* StaticOfScript(CScript* script) {
    OvObjectBase* stat = script->m_pStatic;
    if (stat == nullptr && script->m_pCode != nullptr) stat = script->m_pCode->m_pStatic;
    if (stat == nullptr) {
        stat = Code_CreateStatic();
        stat->m_pClassName = script->m_pName;
    }
    script->m_pStatic = stat;
    if (script->m_pCode != nullptr) script->m_pCode->m_pStatic = stat;
    return stat;
}

void BindSelf(CScriptRef* method, OvObjectBase* bound) {
    if (bound == nullptr) return;
    InitObject(method->m_boundSelf, bound);
    DeterminePotentialRoot(method, bound);
}

void MakeScriptMethod(RValue& result, CScript* script, OvObjectBase* bound) {
    OvSetScriptRef(&result);
    auto* method = static_cast<CScriptRef*>(result.pObj);
    method->m_pClassName = "method";
    method->m_pStatic = StaticOfScript(script);
    if ((script->m_index & 0x80000000u) != 0) method->m_flags |= OBJ_FLAG_CONSTRUCTOR;
    // The script is kept for its name (toString) and its code; a script
    // without a code object runs through its compiled function.
    method->m_pScript = script;
    method->m_pCode = script->m_pCode;
    if (script->m_pCode == nullptr && script->m_pFunc != nullptr)
        method->m_pCompiledFunction = reinterpret_cast<OvCompiledFn>(script->m_pFunc->pFunc);
    BindSelf(method, bound);
}

bool g_makingMethodPrototype = false;
// The prototype this file made last and its object-table slot.
OvObjectBase* s_madePrototype = nullptr;
int s_madeSlot = -1;

} // namespace

// --- type tests ------------------------------------------------------------------

void F_IsReal(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, IsKindWord(argc, args, VALUE_REAL));
}
void F_IsString(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, IsKindWord(argc, args, VALUE_STRING));
}
void F_IsArray(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, IsKindWord(argc, args, VALUE_ARRAY));
}
void F_IsPtr(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, IsKindWord(argc, args, VALUE_PTR));
}
void F_IsUndefined(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, IsKindWord(argc, args, VALUE_UNDEFINED));
}
void F_IsInt32(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, IsKindWord(argc, args, VALUE_INT32));
}
void F_IsInt64(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, IsKindWord(argc, args, VALUE_INT64));
}
void F_IsBool(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, IsKindWord(argc, args, VALUE_BOOL));
}
void F_IsVec3(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, IsKindWord(argc, args, VALUE_VEC3));
}
void F_IsVec4(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, IsKindWord(argc, args, VALUE_VEC4));
}

void F_IsNumeric(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    bool yes = false;
    if (argc >= 1) {
        yes = RValueIsNumericKind(KindOf(args[0]));
    }
    SetFlag(r, yes);
}

void F_IsMatrix(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    bool yes = false;
    if (argc >= 1) {
        if (args[0].kind == VALUE_VEC44) {
            yes = true;
        } else if (args[0].kind == VALUE_ARRAY && args[0].pRefArray != nullptr &&
                   args[0].pRefArray->length == 16) {
            yes = true;
            for (int i = 0; i < 16 && yes; ++i) {
                uint32_t k = KindOf(args[0].pRefArray->m_Array[i]);
                yes = k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64;
            }
        }
    }
    SetFlag(r, yes);
}

void F_IsStruct(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, argc >= 1 && IsObjectValue(args[0]) && args[0].pObj->m_kind != OBJECT_KIND_INSTANCE);
}

void F_IsMethod(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, argc >= 1 && MethodOfValue(args[0]));
}

void F_IsNaN(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, argc >= 1 && std::isnan(OvGetRealNoErr(args, 0)));
}

void F_IsInfinity(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(r, argc >= 1 && std::isinf(OvGetRealNoErr(args, 0)));
}

// --- conversions -------------------------------------------------------------------

void F_Real(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    InitReal(r, a[0].kind == VALUE_REAL ? a[0].val : REAL_RValue_Ex(&a[0]));
}

void F_Bool(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    InitBool(r, BOOL_RValue(&a[0]));
}

void F_Int64(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    InitInt64(r, INT64_RValue(&a[0]));
}

void F_Ptr(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    InitPtr(r, reinterpret_cast<void*>(PTR_RValue(&a[0])));
}

void F_Typeof(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    if (a[0].kind == VALUE_UNSET) {
        OvError("typeof : argument is unset");
        return;
    }
    OvCreateString(&r, KindName(&a[0]));
}

void F_Instanceof(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        OvError("too many arguments to instanceof");
        return;
    }
    if (!IsObjectValue(args[0])) return;
    OvObjectBase* obj = args[0].pObj;
    const char* name = nullptr;
    switch (obj->m_kind) {
    case OBJECT_KIND_STRUCT:
        name = obj->m_pClassName;
        if (name == nullptr) {
            name = obj == g_pGlobal ? "global" : "<unknown>";
        } else {
            if (strncmp(name, "frl_Script_", 11) == 0) name += 11;
            if (strncmp(name, "___struct___", 12) == 0) name = "struct";
        }
        break;
    case OBJECT_KIND_INSTANCE:
        name = "instance";
        break;
    case OBJECT_KIND_ACCESSOR:
        name = "accessor";
        break;
    case OBJECT_KIND_SCRIPTREF:
        name = "function";
        break;
    case OBJECT_KIND_WEAKREF:
        name = "weakref";
        break;
    default:
        return;
    }
    OvCreateString(&r, name);
}

// --- methods ----------------------------------------------------------------------

OvObjectBase* GetMethodPrototype() {
    if (g_makingMethodPrototype) return nullptr;
    OvObjectBase* proto = g_pOvFRLMethodPrototype;
    // A prototype whose slot no longer holds it went with an emptied object
    // table (an engine restart that did not forget the prototypes): make a
    // new one rather than hand out a dead object. Compared by address only.
    if (proto != nullptr && proto == s_madePrototype &&
        (s_madeSlot < 0 || s_madeSlot >= g_slotObjects.m_capacity || g_slotObjects.m_pObjects == nullptr ||
         g_slotObjects.m_pObjects[s_madeSlot] != proto))
        g_pOvFRLMethodPrototype = proto = nullptr;
    if (proto != nullptr) return proto;
    // The prototype's own toString is a method too, whose construction asks
    // for the prototype again: it gets none, as a prototype's functions do.
    g_makingMethodPrototype = true;
    proto = JS_MakeFunctionPrototype();
    g_makingMethodPrototype = false;
    s_madePrototype = proto;
    s_madeSlot = proto->m_slot;
    return proto;
}

void F_Method(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    OvObjectBase* bound = nullptr;
    if (a[0].kind == VALUE_OBJECT) {
        bound = a[0].pObj;
    } else if (a[0].kind != VALUE_UNDEFINED) {
        int id = INT32_RValue(&a[0]);
        WithObjIterator it(id, self, other, false);
        bound = *it;
        if (bound == nullptr && id != kNoInstanceId) {
            OvError("Unable to find instance for id %d", id);
            return;
        }
    }

    CScript* script = nullptr;
    if (a[1].kind == VALUE_OBJECT) {
        if (!MethodOfValue(a[1])) return;
        script = ScriptOfMethod(static_cast<CScriptRef*>(a[1].pObj));
        if (script == nullptr) return; // a method of a builtin
    } else {
        int id = INT32_RValue(&a[1]);
        int low = id & 0x00FFFFFF;
        if (id != -1 && low < the_numb) {
            OvObjectBase* fn =
                JS_SetupFunction(the_functions[low].f_routine, the_functions[low].f_argnumb, false);
            InitObject(r, fn);
            BindSelf(static_cast<CScriptRef*>(fn), bound);
            return;
        }
        if ((id & 0x01000000) != 0) return;
        script = low < FUNCTION_ID_SCRIPT_BASE ? Script_FindCompileIndex(low)
                                               : Script_Data(low - FUNCTION_ID_SCRIPT_BASE);
        if (script == nullptr) return;
    }
    MakeScriptMethod(r, script, bound);
}

int MethodGetIndex(OvObjectBase* obj) {
    if (obj == nullptr || obj->m_kind != OBJECT_KIND_SCRIPTREF) return -1;
    auto* method = static_cast<CScriptRef*>(obj);
    if (method->m_pScript != nullptr || method->m_pCompiledFunction != nullptr) {
        CScript* script = ScriptOfMethod(method);
        if (script != nullptr)
            for (int i = Script_Number() - 1; i >= 0; --i)
                if (Script_Data(i) == script) return FUNCTION_ID_SCRIPT_BASE + i;
        return -1;
    }
    if (method->m_pBuiltin != nullptr)
        for (int i = the_numb - 1; i >= 0; --i)
            if (the_functions[i].f_routine == method->m_pBuiltin) return i;
    return -1;
}

bool MethodForFunctionName(const char* name, RValue* result) {
    int id = -1;
    if (!Code_Function_Find(name, &id)) return false;
    RValue args[2];
    InitUndefined(args[0]);
    InitReal(args[1], id);
    F_Method(*result, nullptr, nullptr, 2, args);
    return MethodOfValue(*result) != nullptr;
}

void F_MethodGetIndex(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || !MethodOfValue(args[0])) return;
    InitReal(r, MethodGetIndex(args[0].pObj));
}

void F_MethodGetSelf(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || !MethodOfValue(args[0])) return;
    const RValue& bound = static_cast<CScriptRef*>(args[0].pObj)->m_boundSelf;
    if (!IsObjectValue(bound)) return;
    if (bound.pObj->m_kind == OBJECT_KIND_INSTANCE)
        InitReal(r, static_cast<CInstance*>(bound.pObj)->i_id);
    else
        COPY_RValue(&r, &bound);
}

OvRValue& OvFRL_method(CInstance*, OvRValue& a, OvRValue&) {
    return a;
}

// --- weak references -------------------------------------------------------------

void F_WeakRefCreate(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        OvError("incorrect number of arguments to weak_ref_create");
        return;
    }
    if (!IsObjectValue(args[0])) {
        OvError("invalid argument passed to weak_ref_create");
        return;
    }
    OvObjectBase* target = args[0].pObj;
    auto* ref = new CWeakRef();
    ref->SetReference(target);
    target->AddWeakReference(ref);
    InitObject(r, ref);
}

void F_WeakRefAlive(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        OvError("incorrect number of arguments to weak_ref_alive");
        return;
    }
    if (!IsObjectValue(args[0]) || args[0].pObj->m_kind != OBJECT_KIND_WEAKREF) return;
    InitBool(r, static_cast<CWeakRef*>(args[0].pObj)->m_pTarget != nullptr);
}

void F_WeakRefAnyAlive(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || argc > 3) {
        OvError("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (args[0].kind != VALUE_ARRAY) {
        OvError("first argument to weak_ref_any_alive is not an array");
        return;
    }
    RefDynamicArrayOfRValue* arr = args[0].pRefArray;
    if (arr == nullptr || arr->m_Array == nullptr) {
        OvError("array passed to weak_ref_any_alive is invalid");
        return;
    }
    int64_t n = arr->length;
    int64_t offset = Int32ArgOr(argc, args, 1, 0);
    int64_t length = Int32ArgOr(argc, args, 2, static_cast<int32_t>(n));
    if (offset >= n) return;
    int64_t from = offset < 0 ? 0 : offset;
    int64_t to = offset + length < n ? offset + length : n;
    if (from >= to) return;
    bool defined = true;
    bool alive = false;
    for (int64_t i = from; i < to; ++i) {
        const RValue& e = arr->m_Array[i];
        if (!IsObjectValue(e) || e.pObj->m_kind != OBJECT_KIND_WEAKREF) {
            defined = false;
            break;
        }
        if (static_cast<CWeakRef*>(e.pObj)->m_pTarget != nullptr) alive = true;
    }
    if (defined) InitBool(r, alive);
}

// --- assembler stub ---------------------------------------------------------------

OvASM::OvASM(const char* text) : m_pText(nullptr), m_length(0), m_pBlocks(nullptr) {
    if (text == nullptr) text = "";
    m_length = static_cast<int>(strlen(text));
    m_pText = static_cast<char*>(
        MemoryManager::Alloc(static_cast<size_t>(m_length) + 1, __FILE__, __LINE__, false));
    memcpy(m_pText, text, static_cast<size_t>(m_length) + 1);
}

OvASM::~OvASM() {
    while (m_pBlocks != nullptr) {
        Block* next = m_pBlocks->next;
        MemoryManager::Free(m_pBlocks);
        m_pBlocks = next;
    }
    MemoryManager::Free(m_pText);
}

int OvASM::assemble() {
    int lines = 0;
    const char* p = m_pText;
    const char* end = m_pText + m_length;
    while (p < end) {
        const char* eol = p;
        while (eol < end && *eol != '\n' && *eol != '\r')
            ++eol;
        ++lines;
        p = eol < end ? eol + 1 : end;
    }
    return lines;
}

void F_OvAsm(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    OvASM assembler(OvGetString(args, 0));
    assembler.assemble();
}
