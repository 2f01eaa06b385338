// The game module hand-off, code objects and their entry table, running code,
// and static objects.
#include "engine/script/code/code.h"

#include <cstring>

#include "engine/runner/load/script_main.h"
#include "engine/script/code/builtin_globals.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/object/object_base.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/object/script_ref.h"
#include "engine/support/containers/hash_map.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/script/script_services.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_exec.h"

SLLVMVars* g_pLLVMVars = nullptr;
int g_nOvCode = 0;
bool g_fOvC = true;
bool g_fCompiledToVM = false;
bool Argument_Relative = false;

CCode* g_pFirstCode = nullptr;
int g_TotalCodeBlocks = 0;
CCode** g_ppCodeEntries = nullptr;
int g_nCodeEntries = 0;
int g_nCodeCurrEntry = 0;

static CHashMap<int, OvObjectBase*, 3>* g_pHashStaticObjs = nullptr;

// --- hand-off and binding ---------------------------------------------------------

SLLVMVars* Code_HandOff(OvInitLLVMFn initLLVM) {
    Code_ReleaseModule();
    g_pLLVMVars = static_cast<SLLVMVars*>(MemoryManager::Alloc(sizeof(SLLVMVars), __FILE__, __LINE__, true));
    if (initLLVM != nullptr) initLLVM(g_pLLVMVars);
    g_nOvCode = static_cast<int>(g_pLLVMVars->nOvCode);
    // Compiled mode needs a module that brings code; without one the data
    // file's own bytecode (if it has any) is what runs.
    g_fOvC = g_pLLVMVars->pFRLFuncs != nullptr || g_nOvCode > 0;
    if (g_pLLVMVars->ppStackTraceHead != nullptr) g_ppOvStackTrace = g_pLLVMVars->ppStackTraceHead;
    return g_pLLVMVars;
}

void Code_ReleaseModule() {
    MemoryManager::Free(g_pLLVMVars);
    g_pLLVMVars = nullptr;
    g_nOvCode = 0;
    g_ppOvStackTrace = &SOvStackTrace::s_pStart;
}

// The variable binders work on an array of records; the module hands over an
// array of record pointers. The records are gathered, bound and written back.
static void BindVariables(bool before, bool globalObjectExists) {
    OvVariableRecord** vars = g_pLLVMVars ? g_pLLVMVars->ppVars : nullptr;
    int n = 0;
    while (vars != nullptr && vars[n] != nullptr)
        ++n;
    OvVariableRecord* records = static_cast<OvVariableRecord*>(MemoryManager::Alloc(
        sizeof(OvVariableRecord) * static_cast<size_t>(n + 1), __FILE__, __LINE__, true));
    for (int i = 0; i < n; ++i)
        records[i] = *vars[i];
    records[n].name = nullptr;
    if (before)
        Code_Variable_Bind_Globals(records, g_pLLVMVars ? g_pLLVMVars->nGlobalVariables : 0,
                                   g_pLLVMVars ? g_pLLVMVars->nInstanceVariables : 0, globalObjectExists);
    else
        Code_Variable_Bind_All(records);
    for (int i = 0; i < n; ++i)
        vars[i]->id = records[i].id;
    MemoryManager::Free(records);
}

void Code_BindModuleGlobals(bool globalObjectExists) {
    BindVariables(true, globalObjectExists);
}

void Code_BindModule() {
    // With no module the flat name list is still rebuilt (empty).
    BindVariables(false, true);
    if (g_pLLVMVars == nullptr) return;
    for (OvVariableRecord** f = g_pLLVMVars->ppFuncs; f != nullptr && *f != nullptr; ++f) {
        int id = -1;
        Code_Function_Find((*f)->name, &id);
        (*f)->id = id;
    }
    SOvFuncRow* rows = g_pLLVMVars->pFRLFuncs;
    for (uint32_t k = 0; rows != nullptr && k < g_pLLVMVars->nOvCode; ++k) {
        if (rows[k].pScript == nullptr) continue;
        int id = -1;
        Code_Function_Find(rows[k].pName, &id);
        if (id > 0) rows[k].pScript->id = id;
    }
}

// --- code objects -------------------------------------------------------------------

CCode::CCode(int number, bool expression)
    : m_pNext(nullptr), m_kind(expression ? 2 : 1), m_pSource(""), m_value{{0}, 0, VALUE_UNSET},
      m_pVM(nullptr), m_pVMDebugInfo(nullptr), m_pText(""), m_pName(nullptr),
      m_index(static_cast<uint32_t>(number) & 0x7FFFFFFFu), m_pFunc(nullptr), m_offset(0), m_locals(0),
      m_args(0), m_flags(static_cast<uint32_t>(number) & 0x80000000u), m_pStatic(nullptr) {
    // Compiled mode binds the row of the code table; bytecode mode takes the
    // entry's code record (checked against the data file by its reader).
    OvCodeRecord record;
    if (g_fOvC && g_pLLVMVars != nullptr && g_pLLVMVars->pFRLFuncs != nullptr &&
        m_index < g_pLLVMVars->nOvCode) {
        m_pFunc = &g_pLLVMVars->pFRLFuncs[m_index];
        m_pName = m_pFunc->pName;
        if (m_pName != nullptr &&
            (strncmp(m_pName, "frl_Script", 10) == 0 || strncmp(m_pName, "frl_GlobalScript", 16) == 0))
            m_offset = 1;
    } else if (!g_fOvC && g_fCompiledToVM && g_ScriptServices.codeRecord((int)m_index, &record)) {
        TakeCodeRecord(record);
    }
    m_pNext = g_pFirstCode;
    g_pFirstCode = this;
    ++g_TotalCodeBlocks;
}

void CCode::TakeCodeRecord(const OvCodeRecord& record) {
    m_pName = record.name;
    m_pVM = new VMBuffer((int)record.length, record.locals, record.args, record.code);
    m_pVM->m_borrowed = true; // the data file's
    if (record.subFunctions) {
        m_offset = record.start;
        m_locals = record.locals;
        m_args = record.args & 0x1FFFu;
        m_flags |= (uint32_t)(record.args >> 13) & 7u;
    }
    m_pSource = m_pText = record.debugText;
    if (record.debug != nullptr) {
        // The debug record need not be aligned: the pairs are copied.
        uint32_t words;
        memcpy(&words, record.debug, 4);
        size_t bytes = (size_t)(words & ~1u) * 4;
        unsigned char* pairs =
            static_cast<unsigned char*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        if (bytes > 0) memcpy(pairs, record.debug + 4, bytes);
        m_pVMDebugInfo = new VMBuffer((int)bytes, 0, 0, pairs);
    }
}

CCode::~CCode() {
    for (CCode** p = &g_pFirstCode; *p != nullptr; p = &(*p)->m_pNext) {
        if (*p == this) {
            *p = m_pNext;
            --g_TotalCodeBlocks;
            break;
        }
    }
    delete m_pVM;
    delete m_pVMDebugInfo;
    FREE_RValue(&m_value);
}

OvObjectBase* CCode::GetStatic() {
    if (m_pStatic == nullptr) m_pStatic = Code_CreateStatic();
    return m_pStatic;
}

int Code_CreateEntry(unsigned number, bool expression) {
    if (g_nCodeCurrEntry >= g_nCodeEntries) {
        int capacity = g_nCodeEntries == 0 ? g_nOvCode : (3 * g_nCodeEntries + 1) / 2;
        if (capacity <= g_nCodeCurrEntry) capacity = g_nCodeCurrEntry + 1; // no module: grow anyway
        void* grown = MemoryManager::ReAlloc(g_ppCodeEntries, sizeof(CCode*) * static_cast<size_t>(capacity),
                                             __FILE__, __LINE__, false);
        if (grown == nullptr) return 0;
        g_ppCodeEntries = static_cast<CCode**>(grown);
        g_nCodeEntries = capacity;
    }
    g_ppCodeEntries[g_nCodeCurrEntry] =
        number != 0xFFFFFFFFu ? new CCode(static_cast<int>(number), expression) : nullptr;
    return g_nCodeCurrEntry++;
}

CCode* Code_GetEntry(int position) {
    if (position < 0 || position >= g_nCodeCurrEntry) return nullptr;
    return g_ppCodeEntries[position];
}

void Code_FreeEntries() {
    for (int i = 0; i < g_nCodeCurrEntry; ++i)
        delete g_ppCodeEntries[i];
    MemoryManager::Free(g_ppCodeEntries);
    g_ppCodeEntries = nullptr;
    g_nCodeEntries = 0;
    g_nCodeCurrEntry = 0;
}

// --- running ---------------------------------------------------------------------------

bool ExecuteIt(CInstance* self, CInstance* other, CCode* code, RValue* result, int arg) {
    Code_Error_Occured = false;
    if (code == nullptr) return true;
    switch (code->m_kind) {
    case 1:
    case 2:
        if (code->m_pFunc != nullptr && code->m_pFunc->pFunc != nullptr) {
            if (code->m_offset != 0 && strncmp(code->m_pName, "frl_Script", 10) == 0) {
                reinterpret_cast<OvCompiledFn>(code->m_pFunc->pFunc)(
                    self, other, *static_cast<OvRValue*>(result), 0, nullptr);
            } else {
                reinterpret_cast<OvCodeFn>(code->m_pFunc->pFunc)(self, other);
            }
        } else if (code->m_pVM != nullptr) {
            // The run takes the current argument globals.
            VM::Exec(code, self, other, result, nullptr, g_ArgumentCount, Argument, arg, nullptr);
        }
        break;
    case 3:
        FREE_RValue(result);
        COPY_RValue(result, &code->m_value);
        break;
    default:
        break;
    }
    return true;
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int arg) {
    ExecuteIt(self, other, code, result, arg);
    return true;
}

bool Code_Execute_Special(CInstance* self, CInstance* other, CCode* code, RValue* result, int arg) {
    ExecuteIt(self, other, code, result, arg);
    return true;
}

int Code_Main_GET_Argument_Relative() {
    return Argument_Relative ? 1 : 0;
}
void Code_Main_SET_Argument_Relative(int value) {
    Argument_Relative = value == 1;
}

// --- static objects ------------------------------------------------------------------------

OvObjectBase* Code_CreateStatic() {
    RValue v;
    OvSetInstance(&v);
    OvObjectBase* obj = v.pObj;
    obj->m_pPrototype = nullptr;
    obj->m_pClassName = "[[Method]]";
    obj->m_flags |= OBJ_FLAG_EXTENSIBLE;
    obj->Add("toString", JS_SetupFunction(F_FRL_Object_prototype_toString, 0, false), 6);
    obj->m_pGetOwnProperty = JS_DefaultGetOwnProperty;
    AddGlobalObject(obj);
    return obj;
}

OvObjectBase* OvFRL_GetStaticObject(int id) {
    if (id < FUNCTION_ID_SCRIPT_BASE) return nullptr;
    int n = id - FUNCTION_ID_SCRIPT_BASE;
    if (g_pHashStaticObjs == nullptr) g_pHashStaticObjs = new CHashMap<int, OvObjectBase*, 3>();
    if (OvObjectBase** found = g_pHashStaticObjs->Find(n)) return *found;
    OvObjectBase* answer = nullptr;
    if (CScript* script = Script_Data(n)) {
        if (script->m_pStatic == nullptr) script->m_pStatic = Code_CreateStatic();
        answer = script->m_pStatic;
    } else {
        for (CCode* c = g_pFirstCode; c != nullptr; c = c->m_pNext)
            if (c->m_index == static_cast<uint32_t>(n)) {
                answer = c->GetStatic();
                break;
            }
    }
    g_pHashStaticObjs->Insert(n, answer);
    return answer;
}

OvObjectBase* OvFRL_GetStaticObject(CInstance* object) {
    return object ? reinterpret_cast<OvObjectBase*>(object)->m_pPrototype : nullptr;
}

void OvFRL_SetStaticObject(CInstance* object, CInstance* prototype) {
    if (object != nullptr)
        reinterpret_cast<OvObjectBase*>(object)->m_pPrototype = reinterpret_cast<OvObjectBase*>(prototype);
}

void Code_ResetStaticMap() {
    delete g_pHashStaticObjs;
    g_pHashStaticObjs = nullptr;
}

void F_FRL_Method_toString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    const char* name = nullptr;
    OvObjectBase* obj = reinterpret_cast<OvObjectBase*>(self);
    if (obj != nullptr && obj->m_kind == OBJECT_KIND_SCRIPTREF) {
        CScriptRef* method = static_cast<CScriptRef*>(obj);
        if (method->m_pCode != nullptr && method->m_pCode->m_pName != nullptr)
            name = method->m_pCode->m_pName;
        else if (method->m_pScript != nullptr)
            name = method->m_pScript->m_pName;
    }
    if (name != nullptr && name[0] != '\0') {
        char* text = OvFRL_AddString("function ", name);
        OvCreateString(&result, text);
        OvFree(text);
    } else {
        OvCreateString(&result, "function");
    }
}

void FINALIZE_Code_Main() {}
