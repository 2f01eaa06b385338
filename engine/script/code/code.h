// The hand-off between the engine and the compiled game module (the link
// record SLLVMVars and the binding of its tables at load), code objects
// (CCode) with their list and entry table, running a code object, and the
// static objects of scripts and code.
//
// SLLVMVars, filled by the game module's InitLLVM before the data file is read:
//   data image        pointer  game data built into the executable, or null
//   data length       u32      length of the game's data
//   global count      s32      the game's variable count
//   instance count    s32      the game's instance-variable count
//   code count        u32      rows of the compiled-code table
//   variable table    g_Vars: pointers to {name, id} records, null-terminated
//   builtin-id table  g_Funcs: pointers to {name, id} records, null-terminated
//   code table        g_FRLFuncs: code-count rows {name, function, script record}
//   stack-trace head  address of SOvStackTrace::s_pStart
//
// Code-table names: "frl_Script_" + script (a script function, OvCompiledFn),
// "frl_GlobalScript_" + script (its global body), "frl_Object_..." (events),
// "frl_Room_..._Create", "frl_RoomCC_..._Create"; bodies are OvCodeFn. Row k
// belongs to code entry k.
//
// Main thread only. Code objects live until the game ends; static objects are
// global roots and live for the whole run.
#pragma once

#include <cstdint>

#include "engine/script/code/function_table.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/code/variable_names.h"

class CInstance;
class CScript;
class OvObjectBase;
class VMBuffer;
struct SOvStackTrace;
struct OvCodeRecord;

// Any function of the code table; cast to OvCompiledFn or OvCodeFn by the row's kind.
using OvAnyFn = void (*)();

// One row of the compiled-code table.
struct SOvFuncRow {
    const char* pName;
    OvAnyFn pFunc;
    OvVariableRecord* pScript; // {same name, 100000 + row until bound}; null: skipped
};

struct SLLVMVars {
    char* pWAD;
    uint32_t nWADFileLength;
    int32_t nGlobalVariables;
    int32_t nInstanceVariables;
    uint32_t nOvCode;
    OvVariableRecord** ppVars;
    OvVariableRecord** ppFuncs;
    SOvFuncRow* pFRLFuncs;
    SOvStackTrace** ppStackTraceHead;
};
static_assert(sizeof(SLLVMVars) == 56, "the link record keeps its 56-byte layout");

// The game module's entry: fills the link record.
using OvInitLLVMFn = void (*)(SLLVMVars* vars);

extern SLLVMVars* g_pLLVMVars; // the link record (owned), null before the hand-off
extern int g_nOvCode;          // code count from the link record
extern bool g_fOvC;            // compiled mode: the game module is present
extern bool g_fCompiledToVM;   // bytecode mode
extern bool Argument_Relative;

// Allocates a zeroed link record, keeps it in g_pLLVMVars (replacing an earlier
// one), lets the module fill it, then takes its code count and stack-trace
// head. A null initLLVM leaves the record empty. Returns the record.
SLLVMVars* Code_HandOff(OvInitLLVMFn initLLVM);
// Before the chunks: counts and global slots of the variable table's leading
// records (see Code_Variable_Bind_Globals). `globalObjectExists`: the global
// object is already made.
void Code_BindModuleGlobals(bool globalObjectExists);
// After the chunks: every variable record's slot, every builtin-id record's
// Code_Function_Find id (-1 when nothing has the name), and for each code row
// with a script record the row name's id when it is above 0.
void Code_BindModule();
// Frees the link record (tests, restart); the module's tables are not touched.
void Code_ReleaseModule();

// A code object. Kind: 1 program, 2 expression, 3 constant value.
class CCode {
public:
    // Kind 2 for an expression, else 1; index = number & 0x7FFFFFFF; flag bit
    // 31 from number. Compiled mode: row `index` of the code table (when there
    // is one) gives the name and function, the source is the empty text and
    // the code is a script when its name starts with "frl_Script" or
    // "frl_GlobalScript". Bytecode mode (no game module, a code table): the
    // entry's code record gives the bytecode buffer, name, locals, argument
    // count, flags and start offset, the debug text as source and the
    // debug-line table. Otherwise no name and the empty source. The object
    // goes first on the list of all code objects.
    CCode(int number, bool expression);
    // Leaves the list (count - 1); deletes the bytecode buffer.
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    const char* GetText() const { return m_pText; }
    // The static object, made on first call (Code_CreateStatic).
    OvObjectBase* GetStatic();

    CCode* m_pNext;
    int32_t m_kind;
    const char* m_pSource;
    RValue m_value; // result of a kind-3 code object; unset when made
    VMBuffer* m_pVM;
    VMBuffer* m_pVMDebugInfo;
    const char* m_pText;
    const char* m_pName;
    uint32_t m_index;
    SOvFuncRow* m_pFunc;
    uint32_t m_offset; // compiled: 1 for script functions and global-script bodies
    uint32_t m_locals;
    uint32_t m_args;
    uint32_t m_flags;
    OvObjectBase* m_pStatic;

private:
    // Bytecode mode: the buffer over the record's code (borrowed from the
    // data file), its locals, arguments, flags and start, the debug text and
    // a copy of the debug-line pairs.
    void TakeCodeRecord(const OvCodeRecord& record);
};

extern CCode* g_pFirstCode;
extern int g_TotalCodeBlocks;
extern CCode** g_ppCodeEntries;
extern int g_nCodeEntries;   // capacity
extern int g_nCodeCurrEntry; // count

// Appends a code object for number (null for 0xFFFFFFFF) to the entry table and
// returns its position; the table grows from empty to g_nOvCode entries, then
// to (3 x capacity + 1) / 2. 0 and nothing appended when it cannot grow.
int Code_CreateEntry(unsigned number, bool expression);
// The entry at a position, or null outside the table.
CCode* Code_GetEntry(int position);
// Deletes every entry and frees the table (tests, restart).
void Code_FreeEntries();

// Runs a code object; always true. Clears Code_Error_Occured first. A compiled
// script runs as function(self, other, result, 0, null), other compiled code
// as function(self, other); bytecode goes to the interpreter (VM::Exec);
// kind 3 copies its value into the result (released first).
bool ExecuteIt(CInstance* self, CInstance* other, CCode* code, RValue* result, int arg);
// The function that ExecuteIt calls as function(self, other) for a compiled
// code object that is no script (m_offset 0), else null. Event dispatch calls
// it directly (after clearing Code_Error_Occured) and leaves the rest to ExecuteIt.
inline OvCodeFn Code_PlainFunction(const CCode* code) {
    if (code == nullptr || (code->m_kind != 1 && code->m_kind != 2) || code->m_offset != 0 ||
        code->m_pFunc == nullptr)
        return nullptr;
    return reinterpret_cast<OvCodeFn>(code->m_pFunc->pFunc);
}
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int arg);
bool Code_Execute_Special(CInstance* self, CInstance* other, CCode* code, RValue* result, int arg);

int Code_Main_GET_Argument_Relative();
// True only for 1.
void Code_Main_SET_Argument_Relative(int value);

// A new struct with no prototype, class "[[Method]]", extensible, a "toString"
// method (flags 6) and the default own-property hook, kept as a global root.
OvObjectBase* Code_CreateStatic();
// Static object of script or code id: null below 100000; else script
// id - 100000's (made when missing), else the listed code object's with that
// index; answers are remembered per id.
OvObjectBase* OvFRL_GetStaticObject(int id);
// A struct's prototype, read and written (no write barrier: static objects are roots).
OvObjectBase* OvFRL_GetStaticObject(CInstance* object);
void OvFRL_SetStaticObject(CInstance* object, CInstance* prototype);
// "toString" of method values: "function", plus " " and the method's name
// when self is a method that has one; a new string.
void F_FRL_Method_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Does nothing.
void FINALIZE_Code_Main();
// Forgets the id-to-static-object map (tests, restart).
void Code_ResetStaticMap();
