// The script table: loading, binding, preparation, lookups and calls.
#include "engine/runner/load/script_main.h"

#include "engine/script/object/object_model.h"

#include <cstdio>
#include <cstring>

#include "engine/runner/load/code_chunks.h"
#include "engine/support/console.h"
#include "engine/runner/load/game_data.h"
#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/code/globals.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"

CScript** Script_Main_items = nullptr;
char** Script_Main_names = nullptr;
int Script_Main_number = 0;
CCode** g_ppGlobalScripts = nullptr;

namespace {

constexpr const char* kUndefinedName = "<undefined>";
constexpr const char* kScriptPrefix = "frl_Script_";
constexpr size_t kScriptPrefixLength = 11;

int s_preparedGlobals = 0; // entries of g_ppGlobalScripts

// Replaces the last script-error text.
void SetCodeErrorString(const char* text) {
    RefString* old = Code_Error_String;
    Code_Error_String = RefString::Create(text, false);
    if (old != nullptr) old->dec();
}

// Deletes every script and name and forgets the caches keyed by script.
void EmptyTable() {
    for (int i = 0; i < Script_Main_number; ++i) {
        if (Script_Main_items != nullptr && Script_Main_items[i] != nullptr) Script_Main_items[i]->Free();
        if (Script_Main_names != nullptr) MemoryManager::Free(Script_Main_names[i]);
    }
    MemoryManager::Free(Script_Main_items);
    MemoryManager::Free(Script_Main_names);
    Script_Main_items = nullptr;
    Script_Main_names = nullptr;
    Script_Main_number = 0;
    // The call paths remember scripts by function and number, and static
    // objects by id: none of that may outlive the scripts.
    Function_Table_ResetCaches();
    Code_ResetStaticMap();
}

int PlainIndex(int id) {
    return id >= FUNCTION_ID_SCRIPT_BASE ? id - FUNCTION_ID_SCRIPT_BASE : id;
}

char* CopyText(const char* text) {
    if (text == nullptr) return nullptr;
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    memcpy(copy, text, n);
    return copy;
}


} // namespace

// --- CScript ---------------------------------------------------------------------

CScript::~CScript() {
    Clear();
}

void CScript::Clear() {
    delete m_pCode;
    m_pCode = nullptr;
    m_pFunc = nullptr;
    m_pUnused = nullptr;
    m_index = 0;
    m_zero = 0;
    MemoryManager::Free(m_pSource);
    m_pSource = nullptr;
}

bool CScript::LoadFromChunk(const unsigned char* record, const unsigned char* image, uint32_t imageSize,
                            const char** why) {
    uint32_t nameOffset = Wad_ReadU32(record);
    uint32_t second = Wad_ReadU32(record + 4);
    const char* name = Wad_String(image, imageSize, nameOffset);
    if (nameOffset != 0 && name == nullptr) {
        *why = "script name outside the file";
        return false;
    }
    const char* source = nullptr;
    bool hasCode = g_fCompiledToVM || g_fOvC;
    if (!hasCode && second != 0) {
        source = Wad_String(image, imageSize, second);
        if (source == nullptr) {
            *why = "script source text outside the file";
            return false;
        }
    }
    Clear();
    m_pName = name;
    if (hasCode)
        m_index = second;
    else
        m_pSource = CopyText(source);
    return true;
}

bool CScript::Compile() {
    uint32_t index = m_index & 0x7FFFFFFFu;
    char why[256];
    if (g_fOvC) {
        if (g_pLLVMVars == nullptr || g_pLLVMVars->pFRLFuncs == nullptr || index >= g_pLLVMVars->nOvCode) {
            snprintf(why, sizeof why, "code index %u is not in the game module's code table", index);
            SetCodeErrorString(why);
            return false;
        }
        m_pFunc = &g_pLLVMVars->pFRLFuncs[index];
        return true;
    }
    if (g_fCompiledToVM) {
        if (g_ppOvCode == nullptr || index >= static_cast<uint32_t>(g_nOvCode)) {
            snprintf(why, sizeof why, "code index %u is not in the code table", index);
            SetCodeErrorString(why);
            return false;
        }
        delete m_pCode;
        m_pCode = new CCode(static_cast<int>(m_index), false);
        return true;
    }
    SetCodeErrorString("the game carries no code for scripts");
    return false;
}

// --- the table -----------------------------------------------------------------------

void Script_Init() {
    if (Script_Main_items != nullptr)
        rel_csol.Output("Script_Init called with Script_Main_number %d\n", Script_Main_number);
    EmptyTable();
}

bool Script_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize) {
    uint32_t chunkAt = image != nullptr && body >= image ? static_cast<uint32_t>(body - image) : 0;
    auto corrupt = [&](uint32_t at, const char* what) {
        Wad_ReportCorrupt("SCPT", at, what);
        return false;
    };
    if (body == nullptr || length < 4) return corrupt(chunkAt, "chunk too short for its slot count");
    uint32_t n = Wad_ReadU32(body);
    if (n > (length - 4) / 4) return corrupt(chunkAt, "slot count runs past the end of the chunk");
    // Every record is checked before the table changes, so a corrupt chunk
    // leaves the scripts that were there.
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t record = Wad_ReadU32(body + 4 + 4 * i);
        if (record != 0 && !Wad_InRange(imageSize, record, 8))
            return corrupt(chunkAt + 4 + 4 * i, "script record outside the file");
    }
    CScript** items = nullptr;
    char** names = nullptr;
    if (n > 0) {
        items = static_cast<CScript**>(MemoryManager::Alloc(sizeof(CScript*) * n, __FILE__, __LINE__, true));
        names = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * n, __FILE__, __LINE__, true));
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t record = Wad_ReadU32(body + 4 + 4 * i);
        if (record == 0) continue;
        CScript* script = new CScript();
        const char* why = nullptr;
        if (!script->LoadFromChunk(image + record, image, imageSize, &why)) {
            delete script;
            for (uint32_t k = 0; k < i; ++k) {
                delete items[k];
                MemoryManager::Free(names[k]);
            }
            MemoryManager::Free(items);
            MemoryManager::Free(names);
            return corrupt(record, why);
        }
        items[i] = script;
        names[i] = CopyText(script->m_pName);
    }
    EmptyTable();
    Script_Main_items = items;
    Script_Main_names = names;
    Script_Main_number = static_cast<int>(n);
    return true;
}

bool Script_Prepare() {
    JS_MakeFunctionPrototype();
    for (int i = 0; i < Script_Main_number; ++i) {
        CScript* script = Script_Main_items[i];
        if (script == nullptr || script->Compile()) continue;
        // The error texts may be missing (a script with no name): report what there is.
        const char* name = Script_Name(i);
        const char* error = Code_Error_String != nullptr && Code_Error_String->get() != nullptr
                                ? Code_Error_String->get()
                                : "";
        OvError("COMPILATION ERROR in Script: %s\n%s", name, error);
        return false;
    }
    // The remote debugger is not part of this runner, so there is nothing to wait for.

    for (int i = 0; i < s_preparedGlobals; ++i)
        delete g_ppGlobalScripts[i];
    MemoryManager::Free(g_ppGlobalScripts);
    g_ppGlobalScripts = nullptr;
    s_preparedGlobals = 0;
    if (g_numGlobalScripts > 0)
        g_ppGlobalScripts = static_cast<CCode**>(MemoryManager::Alloc(
            sizeof(CCode*) * static_cast<size_t>(g_numGlobalScripts), __FILE__, __LINE__, true));
    s_preparedGlobals = g_numGlobalScripts;
    CInstance* global = reinterpret_cast<CInstance*>(g_pGlobal);
    for (int i = 0; i < g_numGlobalScripts && New_Room != -100; ++i) {
        g_ppGlobalScripts[i] = new CCode(g_pGlobalScripts[i], false);
        RValue result = {{0}, 0, VALUE_UNDEFINED};
        Code_Execute(global, global, g_ppGlobalScripts[i], &result, 0);
        FREE_RValue(&result);
    }
    return true;
}

void Script_Free() {
    rel_csol.Output("Script_Free called with %d and global %d\n", Script_Main_number, s_preparedGlobals);
    EmptyTable();
    for (int i = 0; i < s_preparedGlobals; ++i)
        delete g_ppGlobalScripts[i];
    MemoryManager::Free(g_ppGlobalScripts);
    g_ppGlobalScripts = nullptr;
    s_preparedGlobals = 0;
    g_numGlobalScripts = 0;
}

void FINALIZE_Script_Main() {
    Script_Free();
}

// --- calling -------------------------------------------------------------------------------

bool Script_Perform(int id, CInstance* self, CInstance* other, int argc, RValue* result,
                    DynamicArrayOfRValue* args) {
    CScript* script = Script_Data(PlainIndex(id));
    if (script == nullptr) return false;
    CCode* code = script->m_pCode;
    if (code != nullptr &&
        ((code->m_pFunc != nullptr && code->m_pFunc->pFunc != nullptr) || code->m_pVM == nullptr))
        return true;

    // Only values the array holds are handed on, whatever count the caller gave.
    int available = args != nullptr && args->arr != nullptr ? args->length : 0;
    int count = argc < 0 ? 0 : argc > available ? available : argc;
    RValue* values = count > 0 ? args->arr : nullptr;

    RValue* savedArgument = Argument;
    int savedCount = g_ArgumentCount;
    Argument = values;
    g_ArgumentCount = count;
    bool ok = true;
    if (code != nullptr) {
        ok = Code_Execute_Special(self, other, code, result, self != nullptr ? 1 : 0);
        if (!ok) {
            char text[1024];
            const char* name = script->m_pName != nullptr ? script->m_pName : kUndefinedName;
            const char* previous = Code_Error_String != nullptr && Code_Error_String->get() != nullptr
                                       ? Code_Error_String->get()
                                       : "";
            snprintf(text, sizeof text, "In script %s:\n%s", name, previous);
            SetCodeErrorString(text);
        }
        for (int i = 0; i < count; ++i) {
            FREE_RValue(&values[i]);
            values[i].v64 = 0;
            values[i].flags = 0;
            values[i].kind = VALUE_UNDEFINED;
        }
    } else if (script->m_pFunc != nullptr && script->m_pFunc->pFunc != nullptr) {
        OvRValue* local[8];
        OvRValue** pointers =
            count > 8 ? static_cast<OvRValue**>(MemoryManager::Alloc(
                            sizeof(OvRValue*) * static_cast<size_t>(count), __FILE__, __LINE__, false))
                      : local;
        for (int i = 0; i < count; ++i)
            pointers[i] = static_cast<OvRValue*>(&values[i]);
        // The argument state comes back even when the script's error unwinds.
        struct Restore {
            RValue* argument;
            int count;
            OvRValue** pointers;
            OvRValue** local;
            ~Restore() {
                Argument = argument;
                g_ArgumentCount = count;
                if (pointers != local) MemoryManager::Free(pointers);
            }
        } restore{savedArgument, savedCount, pointers, local};
        reinterpret_cast<OvCompiledFn>(script->m_pFunc->pFunc)(self, other, *static_cast<OvRValue*>(result),
                                                               count, pointers);
        return true;
    }
    Argument = savedArgument;
    g_ArgumentCount = savedCount;
    return ok;
}

// --- lookups ----------------------------------------------------------------------------------

int Script_Number() {
    return Script_Main_number;
}

CScript* Script_Data(int index) {
    if (index < 0 || index >= Script_Main_number || Script_Main_items == nullptr) return nullptr;
    return Script_Main_items[index];
}

bool Script_Exists(int id) {
    return Script_Data(PlainIndex(id)) != nullptr;
}

const char* Script_Name(int index) {
    if (Script_Data(index) == nullptr || Script_Main_names == nullptr || Script_Main_names[index] == nullptr)
        return kUndefinedName;
    return Script_Main_names[index];
}

const char* Script_Id_Name(int id) {
    int index = PlainIndex(id);
    if (Script_Data(index) == nullptr || Script_Main_names == nullptr || Script_Main_names[index] == nullptr)
        return kUndefinedName;
    const char* name = Script_Main_names[index];
    return strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0 ? name + kScriptPrefixLength : name;
}

int Script_Find(const char* name) {
    if (name == nullptr || Script_Main_items == nullptr) return -1;
    for (int i = Script_Main_number - 1; i >= 0; --i) {
        CScript* s = Script_Main_items[i];
        if (s != nullptr && s->m_pName != nullptr && strcmp(s->m_pName, name) == 0) return i;
    }
    return -1;
}

int Script_Find_Id(const char* name) {
    if (name == nullptr || Script_Main_items == nullptr) return -1;
    char full[1024];
    snprintf(full, sizeof full, "frl_Script_%s", name);
    for (int i = Script_Main_number - 1; i >= 0; --i) {
        const char* stored =
            Script_Main_items[i] != nullptr && Script_Main_names != nullptr ? Script_Main_names[i] : nullptr;
        if (stored != nullptr && (strcmp(stored, full) == 0 || strcmp(stored, name) == 0))
            return FUNCTION_ID_SCRIPT_BASE + i;
    }
    return -1;
}

CScript* Script_FindCompileIndex(int index) {
    for (int i = 0; i < Script_Main_number; ++i) {
        CScript* s = Script_Main_items[i];
        if (s != nullptr && s->m_pCode != nullptr && s->m_pCode->m_index == static_cast<uint32_t>(index))
            return s;
    }
    return nullptr;
}

CScript* Script_FindCallOvC(void (*function)()) {
    for (int i = 0; i < Script_Main_number; ++i) {
        CScript* s = Script_Main_items[i];
        if (s != nullptr && s->m_pFunc != nullptr && s->m_pFunc->pFunc == function) return s;
    }
    return nullptr;
}
