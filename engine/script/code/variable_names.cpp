// Variable names and slots: the built-in table, the user-name tables, the flat
// name list, local-name lists of functions and the binding of the game
// module's variable table.
#include "engine/script/code/variable_names.h"

#include "engine/script/code/globals.h"

#include "engine/script/code/builtin_globals.h"
#include "engine/script/instance/builtin_instance_vars.h"

#include <cstdio>
#include <cstring>

#include "engine/support/console.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/script/script_services.h"

BuiltinVariableRow builtin_variables[MAX_BUILTIN_VARIABLES];
int builtin_numb = 0;
CHashMap<const char*, int, 7>* g_builtinVarLookup = nullptr;
int g_nStartGlobalVariables = 0;

cARRAY_OF_POINTERS g_VarNamesInstance(8);
cARRAY_OF_POINTERS g_VarNamesGlobal(8);
cARRAY_OF_POINTERS g_VarNamesLocal(8);
CHashMap<const char*, int, 7>* g_instanceVarLookup = nullptr;
char** VarNames = nullptr;
int VarNumb = 0;
bool g_subFunctionsOption = false;
int g_nGlobalVariables = 0;
int g_nInstanceVariables = 0;

LocalVariableNames* g_localVariableNamesForFunctions = nullptr;
int g_numFunctionsForLocalVars = 0;

static const char kUnknownVariable[] = "<unknown variable>";
static const char kUnknownBuiltin[] = "<unknown built-in variable>";

namespace {
char* CopyText(const char* text) {
    if (text == nullptr) return nullptr;
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    memcpy(copy, text, n);
    return copy;
}

bool SameText(const void* a, const char* b) {
    return a != nullptr && b != nullptr && strcmp(static_cast<const char*>(a), b) == 0;
}

// Gives a pointer table room for position n (a multiple of its growth step
// past n), keeping the entries and nulling the new ones.
void EnsurePointerRoom(cARRAY_OF_POINTERS& table, int n) {
    if (n < table.Length) return;
    int step = table.GrowBy > 0 ? table.GrowBy : 8;
    int length = table.Length;
    while (length <= n)
        length += step;
    void** items = static_cast<void**>(
        MemoryManager::ReAlloc(table.pArray, sizeof(void*) * (size_t)length, __FILE__, __LINE__, false));
    memset(&items[table.Length], 0, sizeof(void*) * (size_t)(length - table.Length));
    table.pArray = items;
    table.Length = length;
}

// Empties a name table, freeing its texts, and gives it the capacity.
void ResetNameTable(cARRAY_OF_POINTERS& table, int capacity) {
    for (int i = 0; i < table.Count; ++i)
        MemoryManager::Free(table.pArray[i]);
    MemoryManager::Free(table.pArray);
    table.pArray = nullptr;
    table.Length = 0;
    table.Count = 0;
    if (capacity > 0) EnsurePointerRoom(table, capacity - 1);
}

// Stores name at position n of a name table, growing it when needed.
void PutName(cARRAY_OF_POINTERS& table, int n, char* name) {
    EnsurePointerRoom(table, n);
    table.pArray[n] = name;
    if (table.Count < n + 1) table.Count = n + 1;
}

// Recent answers of LookupUser by the address of the text asked about.
// Callers that keep their names (compiled code, bytecode constants, engine
// texts, object-model callers) ask with the same address again and again; a
// hit still compares the text with the name the answer belongs to, so a
// buffer that now holds another text is looked up afresh. Emptied whenever
// a known name's slot changes or the lookup hash goes.
struct UserLookupMemo {
    const char* text;
    const char* name; // the hash's own copy of the name
    int slot;
};
UserLookupMemo g_userLookupMemo[256];

void ForgetUserLookups() {
    memset(g_userLookupMemo, 0, sizeof g_userLookupMemo);
}

int LookupUser(const char* name) {
    if (g_instanceVarLookup == nullptr || name == nullptr) return -1;
    UserLookupMemo& memo = g_userLookupMemo[((uint64_t)(uintptr_t)name * 0x9E3779B97F4A7C15ull) >> 56];
    if (memo.text == name && strcmp(memo.name, name) == 0) return memo.slot;
    int pos = g_instanceVarLookup->FindPosition(name);
    if (pos < 0) return -1;
    const auto& found = g_instanceVarLookup->m_elements[pos];
    memo = {name, found.k, found.v};
    return found.v;
}

// Names given before any table set is loaded (engine start-up code) get a
// hash of their own; it is replaced by the first Code_Variable_Init.
void EnsureUserLookup() {
    if (g_instanceVarLookup == nullptr) g_instanceVarLookup = new CHashMap<const char*, int, 7>();
}

void DeleteUserLookup() {
    ForgetUserLookups();
    if (g_instanceVarLookup == nullptr) return;
    for (int i = 0; i < g_instanceVarLookup->m_curSize; ++i)
        if (g_instanceVarLookup->m_elements[i].hash != 0)
            MemoryManager::Free(const_cast<char*>(g_instanceVarLookup->m_elements[i].k));
    delete g_instanceVarLookup;
    g_instanceVarLookup = nullptr;
}

// Appends name to the flat list and answers its slot.
int AppendFlatName(const char* name) {
    char** items = static_cast<char**>(
        MemoryManager::ReAlloc(VarNames, sizeof(char*) * (size_t)(VarNumb + 1), __FILE__, __LINE__, false));
    VarNames = items;
    VarNames[VarNumb] = CopyText(name);
    return VARIABLE_SLOT_USER_BASE + VarNumb++;
}

int FindFlatName(const char* name) {
    for (int i = 0; i < VarNumb; ++i)
        if (SameText(VarNames[i], name)) return VARIABLE_SLOT_USER_BASE + i;
    return -1;
}
} // namespace

// ---------------------------------------------------------------------------
// Built-in variables

void INITIALIZE_Variable_BuiltIn() {
    // The hash's keys are the rows' own names: a new hash before they go, so a
    // second start-up never finds a freed key.
    delete g_builtinVarLookup;
    g_builtinVarLookup = new CHashMap<const char*, int, 7>();
    for (auto& row : builtin_variables) {
        MemoryManager::Free(row.name);
        row = {};
    }
    builtin_numb = 0;
    InitLocalVariables();
    InitGlobalVariables(); // records g_nStartGlobalVariables
}

void Variable_BuiltIn_Add(const char* name, OvBuiltinVarFn getter, OvBuiltinVarFn setter, bool flag) {
    (void)flag; // settable follows the setter alone
    if (builtin_numb >= MAX_BUILTIN_VARIABLES) {
        static const char kTooMany[] = "INTERNAL ERROR: Adding too many variables";
        g_ScriptServices.showMessage(kTooMany);
        return;
    }
    if (g_builtinVarLookup == nullptr) g_builtinVarLookup = new CHashMap<const char*, int, 7>();
    BuiltinVariableRow& row = builtin_variables[builtin_numb];
    MemoryManager::Free(row.name);
    row.name = CopyText(name);
    row.getter = getter;
    row.setter = setter;
    row.settable = setter != nullptr;
    // The key is the row's own copy, so it lives as long as the row.
    if (row.name != nullptr) g_builtinVarLookup->Insert(row.name, builtin_numb);
    ++builtin_numb;
}

int Variable_BuiltIn_Find(const char* name) {
    if (g_builtinVarLookup == nullptr || name == nullptr) return -1;
    int* row = g_builtinVarLookup->Find(name);
    return row != nullptr ? *row : -1;
}

const char* Variable_BuiltIn_Find_Name(int number) {
    if (number < 0 || number >= builtin_numb || builtin_variables[number].name == nullptr)
        return kUnknownBuiltin;
    return builtin_variables[number].name;
}

void CreateNameFile() {
    FILE* f = fopen("vnames.txt", "wt");
    if (f == nullptr) return;
    for (int i = 0; i < builtin_numb; ++i) {
        const char* name = builtin_variables[i].name ? builtin_variables[i].name : "";
        fprintf(f, builtin_variables[i].settable ? "%s\n" : "%s*\n", name);
    }
    fclose(f);
}

void FINALIZE_Variable_Main() {
    // The hash's keys are the rows' names: empty it before they go.
    delete g_builtinVarLookup;
    g_builtinVarLookup = nullptr;
    for (auto& row : builtin_variables) {
        MemoryManager::Free(row.name);
        row = {};
    }
    builtin_numb = 0;
    Variable_Global_Finalize();
}

// ---------------------------------------------------------------------------
// User names

void Code_Variable_Init(int globalCount, int instanceCount, int localCount) {
    (void)localCount;
    ResetNameTable(g_VarNamesGlobal, globalCount);
    ResetNameTable(g_VarNamesInstance, instanceCount);
    // The previous hash's keys are its own copies; nothing refers to them now.
    DeleteUserLookup();
    EnsureUserLookup();
    // The game's name tables exist from here on: script errors now throw.
    g_fErrorsThrow = true;
}

void InsertToInstanceVarLookup(const char* name, int slot) {
    if (name == nullptr) return;
    EnsureUserLookup();
    if (int* existing = g_instanceVarLookup->Find(name)) {
        // Keep the stored key (it is a copy the hash owns); only the slot changes.
        *existing = slot;
        ForgetUserLookups();
        return;
    }
    g_instanceVarLookup->Insert(CopyText(name), slot);
}

int Code_Variable_Find_Set(const char* name, int kind, int id) {
    (void)kind;
    (void)id;
    if (name == nullptr) return -1;
    for (int i = 0; i < g_VarNamesGlobal.Count; ++i)
        if (SameText(g_VarNamesGlobal.pArray[i], name)) return i;
    int slot = LookupUser(name);
    if (slot >= 0) return slot;
    slot = Variable_BuiltIn_Find(name);
    if (slot >= 0) return slot;
    // A data file with more names than it declared grows the table rather
    // than writing past it.
    int n = g_VarNamesInstance.Count;
    PutName(g_VarNamesInstance, n, CopyText(name));
    InsertToInstanceVarLookup(name, VARIABLE_SLOT_USER_BASE + n);
    return VARIABLE_SLOT_USER_BASE + n;
}

int Code_Variable_Find(const char* name) {
    if (name == nullptr) return -1;
    int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    return Variable_FindName(name);
}

int Code_Variable_FindAlloc_Slot_From_Name(const void* object, const char* name) {
    (void)object;
    if (name == nullptr) return -1;
    int slot = LookupUser(name);
    if (slot >= 0) return slot;
    slot = Variable_BuiltIn_Find(name);
    if (slot >= 0) return slot;
    char* copy = CopyText(name);
    int n = g_VarNamesInstance.AddPointer(copy);
    if (n < 0) {
        MemoryManager::Free(copy);
        return -1;
    }
    InsertToInstanceVarLookup(name, VARIABLE_SLOT_USER_BASE + n);
    return VARIABLE_SLOT_USER_BASE + n;
}

int Code_Variable_Find_Slot_From_Name(const void* object, const char* name) {
    (void)object;
    return LookupUser(name);
}

int Code_Variable_Find_Slot_From_Local_Name(const char* name) {
    return LookupUser(name);
}

int Code_Variable_Find_Slot_From_Global_Name(const char* name) {
    for (int i = 0; i < g_VarNamesGlobal.Count; ++i)
        if (SameText(g_VarNamesGlobal.pArray[i], name)) return i;
    return -1;
}

int New_Code_Variable_Find(const char* name, int kind) {
    int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    if (kind == 0 || kind == 1 || kind == 2 || kind == 4) return LookupUser(name);
    return -1;
}

const char* Code_Variable_Find_Name(int context, int slot) {
    (void)context;
    if (slot < VARIABLE_SLOT_USER_BASE) return Variable_BuiltIn_Find_Name(slot);
    int n = slot - VARIABLE_SLOT_USER_BASE;
    if (!g_subFunctionsOption) return n < VarNumb && VarNames[n] != nullptr ? VarNames[n] : kUnknownVariable;
    if (n < g_VarNamesInstance.Count && g_VarNamesInstance.pArray[n] != nullptr)
        return static_cast<const char*>(g_VarNamesInstance.pArray[n]);
    if (g_instanceVarLookup != nullptr) {
        for (int i = g_instanceVarLookup->m_curSize - 1; i >= 0; --i) {
            const auto& e = g_instanceVarLookup->m_elements[i];
            if (e.hash != 0 && e.v == slot) return e.k;
        }
    }
    return kUnknownVariable;
}

const char* Variable_GetName_Scope(int context, int slot) {
    if (slot < VARIABLE_SLOT_USER_BASE) return kUnknownVariable;
    return Code_Variable_Find_Name(context, slot);
}

const char* Variable_GetName(int slot) {
    int n = slot - VARIABLE_SLOT_USER_BASE;
    if (slot < VARIABLE_SLOT_USER_BASE || n >= VarNumb || VarNames[n] == nullptr) return kUnknownVariable;
    return VarNames[n];
}

int Variable_FindName(const char* name) {
    if (name == nullptr) return -1;
    int slot = FindFlatName(name);
    return slot >= 0 ? slot : AppendFlatName(name);
}

int Variable_FindNameNoAlloc(const char* name) {
    return name == nullptr ? -1 : FindFlatName(name);
}

void FINALIZE_Code_Variable() {}

// ---------------------------------------------------------------------------
// Binding the game module's variable table

void Code_Variable_Bind_Globals(OvVariableRecord* records, int globalCount, int instanceCount,
                                bool globalObjectExists) {
    if (!globalObjectExists && globalCount > 0) g_nGlobalVariables = globalCount;
    if (instanceCount > 0) g_nInstanceVariables = instanceCount;
    Code_Variable_Init(g_nGlobalVariables, g_nInstanceVariables, 0);
    for (int i = 0; records != nullptr && i < g_nGlobalVariables && records[i].name != nullptr; ++i) {
        char* copy = CopyText(records[i].name);
        records[i].id = Code_Variable_Find_Set(copy, 1, 1);
        PutName(g_VarNamesGlobal, g_VarNamesGlobal.Count, copy);
    }
}

void Code_Variable_Bind_All(OvVariableRecord* records) {
    // Old flat entries are no longer named by anything; the list starts afresh.
    for (int i = 0; i < VarNumb; ++i)
        MemoryManager::Free(VarNames[i]);
    MemoryManager::Free(VarNames);
    VarNumb = g_nInstanceVariables > 0 ? g_nInstanceVariables : 0;
    VarNames = VarNumb > 0 ? static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * (size_t)VarNumb,
                                                                      __FILE__, __LINE__, true))
                           : nullptr;
    for (int i = 0; records != nullptr && records[i].name != nullptr; ++i) {
        OvVariableRecord& rec = records[i];
        if (rec.id < VARIABLE_SLOT_USER_BASE) {
            rec.id = Code_Variable_Find(rec.name);
            continue;
        }
        int n = rec.id - VARIABLE_SLOT_USER_BASE;
        if (n >= VarNumb) {
            // More user slots than the module declared: grow the flat list.
            VarNames = static_cast<char**>(
                MemoryManager::ReAlloc(VarNames, sizeof(char*) * (size_t)(n + 1), __FILE__, __LINE__, false));
            memset(&VarNames[VarNumb], 0, sizeof(char*) * (size_t)(n + 1 - VarNumb));
            VarNumb = n + 1;
        }
        MemoryManager::Free(VarNames[n]);
        VarNames[n] = CopyText(rec.name);
        if (n < g_VarNamesInstance.Count) MemoryManager::Free(g_VarNamesInstance.pArray[n]);
        PutName(g_VarNamesInstance, n, CopyText(rec.name));
        InsertToInstanceVarLookup(rec.name, rec.id);
    }
}

// ---------------------------------------------------------------------------
// Local names of functions

namespace {
void FreeLocalList(LocalVariableNames* list, int count) {
    for (int i = 0; list != nullptr && i < count; ++i) {
        MemoryManager::Free(list[i].functionName);
        for (int j = 0; j < list[i].count; ++j)
            MemoryManager::Free(list[i].names[j]);
        MemoryManager::Free(list[i].names);
    }
    MemoryManager::Free(list);
}

// Reads little-endian u32 values from the section with a bound check.
struct SectionReader {
    const unsigned char* p;
    size_t length;
    size_t pos;
    bool ReadU32(uint32_t& out) {
        if (pos > length || length - pos < 4) return false;
        out = (uint32_t)p[pos] | (uint32_t)p[pos + 1] << 8 | (uint32_t)p[pos + 2] << 16 |
              (uint32_t)p[pos + 3] << 24;
        pos += 4;
        return true;
    }
};

// The name at a data-file offset: null for offset 0; false when the offset or
// its text (to the terminating zero) lies outside the image.
bool NameAt(uint32_t offset, const unsigned char* image, size_t imageSize, char** out) {
    *out = nullptr;
    if (offset == 0) return true;
    if (image == nullptr || offset >= imageSize) return false;
    const void* end = memchr(image + offset, 0, imageSize - offset);
    if (end == nullptr) return false;
    *out = CopyText(reinterpret_cast<const char*>(image + offset));
    return true;
}
} // namespace

bool Code_Variable_Read_Local_Names(const unsigned char* p, size_t length, const unsigned char* image,
                                    size_t imageSize) {
    SectionReader in{p, p != nullptr ? length : 0, 0};
    uint32_t functions = 0;
    const char* problem = nullptr;
    size_t problemAt = 0;
    LocalVariableNames* list = nullptr;
    int done = 0;
    if (!in.ReadU32(functions)) {
        problem = "section too short for its function count";
    } else if ((uint64_t)functions * 8 > in.length - in.pos) {
        // Every function record is at least 8 bytes.
        problem = "function count larger than the section";
        problemAt = 0;
    } else {
        list = static_cast<LocalVariableNames*>(MemoryManager::Alloc(
            sizeof(LocalVariableNames) * (functions ? functions : 1), __FILE__, __LINE__, true));
        for (; done < (int)functions && problem == nullptr; ++done) {
            LocalVariableNames& fn = list[done];
            size_t recordAt = in.pos;
            uint32_t count = 0, nameOffset = 0;
            if (!in.ReadU32(count) || !in.ReadU32(nameOffset)) {
                problem = "function record cut short";
                problemAt = recordAt;
                break;
            }
            if ((uint64_t)count * 8 > in.length - in.pos) {
                problem = "local count larger than the section";
                problemAt = recordAt;
                break;
            }
            if (!NameAt(nameOffset, image, imageSize, &fn.functionName)) {
                problem = "function name offset outside the data file";
                problemAt = recordAt + 4;
                break;
            }
            fn.names = static_cast<char**>(
                MemoryManager::Alloc(sizeof(char*) * (count ? count : 1), __FILE__, __LINE__, true));
            for (uint32_t j = 0; j < count; ++j) {
                uint32_t ignored = 0, localOffset = 0;
                size_t localAt = in.pos;
                in.ReadU32(ignored);
                in.ReadU32(localOffset);
                if (!NameAt(localOffset, image, imageSize, &fn.names[j])) {
                    problem = "local name offset outside the data file";
                    problemAt = localAt + 4;
                    break;
                }
                fn.count = (int32_t)(j + 1);
            }
        }
    }
    if (problem != nullptr) {
        rel_csol.Output("FUNC chunk: local-variable names: %s (section offset %zu); names not loaded\n",
                        problem, problemAt);
        FreeLocalList(list, (int)functions); // zero-filled past what was read
        return false;
    }
    FreeLocalList(g_localVariableNamesForFunctions, g_numFunctionsForLocalVars);
    g_localVariableNamesForFunctions = list;
    g_numFunctionsForLocalVars = (int)functions;
    return true;
}

void Code_Variable_Free_Local_Names() {
    FreeLocalList(g_localVariableNamesForFunctions, g_numFunctionsForLocalVars);
    g_localVariableNamesForFunctions = nullptr;
    g_numFunctionsForLocalVars = 0;
}

// ---------------------------------------------------------------------------
// Constant names

bool Code_Constant_Find(const char* name, RValue* result) {
    result->v64 = 0;
    result->flags = 0;
    result->kind = VALUE_REAL;
    result->val = -1.0;
    if (name == nullptr) return false;
    int kind = 0;
    int index = g_ScriptServices.resourceGetTypeIndex(name, &kind);
    if (index < 0) return false;
    result->val = (double)index;
    return true;
}

void INITIALIZE_Code_Constant() {} // this platform registers no constants
bool Code_Constant_Prepare() {
    return true;
}
void FINALIZE_Code_Constant() {}

bool CheckConstName(const char* name) {
    if (name == nullptr) return false;
    auto letter = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (!letter((unsigned char)name[0])) return false;
    for (const char* c = name + 1; *c != '\0'; ++c)
        if (!letter((unsigned char)*c) && !(*c >= '0' && *c <= '9')) return false;
    return true;
}

void Trim(char** out, const char* text) {
    MemoryManager::Free(*out);
    *out = nullptr;
    if (text == nullptr) return;
    auto blank = [](char c) { return (signed char)c < 33; };
    size_t start = 0, end = strlen(text);
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    char* copy = static_cast<char*>(MemoryManager::Alloc(end - start + 1, __FILE__, __LINE__, false));
    memcpy(copy, text + start, end - start);
    copy[end - start] = '\0';
    *out = copy;
}

void Variable_Names_Reset() {
    ResetNameTable(g_VarNamesInstance, 8);
    ResetNameTable(g_VarNamesGlobal, 8);
    ResetNameTable(g_VarNamesLocal, 8);
    DeleteUserLookup();
    for (int i = 0; i < VarNumb; ++i)
        MemoryManager::Free(VarNames[i]);
    MemoryManager::Free(VarNames);
    VarNames = nullptr;
    VarNumb = 0;
    Code_Variable_Free_Local_Names();
    g_nGlobalVariables = 0;
    g_nInstanceVariables = 0;
    g_subFunctionsOption = false;
}
