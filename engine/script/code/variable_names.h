// Variable names and slots: the built-in variable table, the user-name tables,
// the flat name list, the local-name lists of functions read from the data
// file, and the binding of the game module's variable table at load.
//
// Slot numbers (signed 32-bit):
//   0 .. builtin_numb-1   built-in variable: row of builtin_variables (instance
//                         rows first, global rows from g_nStartGlobalVariables)
//   100000 + n            user name n (instance variables, globals and struct
//                         members share this numbering; n indexes g_VarNamesInstance)
//   -1                    unknown name
//
// Main thread only: filled at start-up and load, extended by script code.
// Every table grows as needed; names are never removed or renumbered, so a slot
// stays valid for the whole run. All texts are copies owned by the tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/value/rvalue.h"
#include "engine/support/containers/engine_arrays.h"
#include "engine/support/containers/hash_map.h"

class CInstance;

constexpr int VARIABLE_SLOT_USER_BASE = 100000;
constexpr int MAX_BUILTIN_VARIABLES = 500;

// --- built-in variables --------------------------------------------------------
// Getter and setter: (instance, array index or 0x80000000 for none, value) -> done.
// The getter writes the value, the setter reads it.
using OvBuiltinVarFn = bool (*)(CInstance* inst, int arrayIndex, RValue* value);
// Getter answers: the value a getter receives has been released (it is
// unset), so they write raw storage; each answers true (done).
inline bool AnswerReal(RValue* value, double x) {
    InitReal(*value, x);
    return true;
}
inline bool AnswerUndefined(RValue* value) {
    InitUndefined(*value);
    return true;
}

struct BuiltinVariableRow {
    char* name; // copy owned by the row
    OvBuiltinVarFn getter;
    OvBuiltinVarFn setter; // null for read-only variables
    bool settable;         // true exactly when a setter is present
};

extern BuiltinVariableRow builtin_variables[MAX_BUILTIN_VARIABLES];
extern int builtin_numb;
// Name -> row number. Keys are the row's own name copies.
extern CHashMap<const char*, int, 7>* g_builtinVarLookup;
// Row number of the first global built-in.
extern int g_nStartGlobalVariables;

// Creates the name hash, clears the rows, registers the instance rows
// (InitLocalVariables) then the global rows (InitGlobalVariables). Called once
// at start-up.
void INITIALIZE_Variable_BuiltIn();
// Appends a row. A 501st row is refused with "INTERNAL ERROR: Adding too many
// variables" in a message window. flag is ignored: settable follows the setter.
void Variable_BuiltIn_Add(const char* name, OvBuiltinVarFn getter, OvBuiltinVarFn setter, bool flag);
// Row number of a built-in name, or -1.
int Variable_BuiltIn_Find(const char* name);
// The row's name, or "<unknown built-in variable>".
const char* Variable_BuiltIn_Find_Name(int number);
// Writes every row's name to "vnames.txt" ("%s\n" settable, "%s*\n" read-only).
void CreateNameFile();
// Frees every row's name, clears the rows, builtin_numb = 0.
void FINALIZE_Variable_Main();

// --- user names ------------------------------------------------------------------
extern cARRAY_OF_POINTERS g_VarNamesInstance; // position n names slot 100000 + n
extern cARRAY_OF_POINTERS g_VarNamesGlobal;   // names bound as globals, in binding order
extern cARRAY_OF_POINTERS g_VarNamesLocal;    // created empty, never filled
// User name -> slot; null until the first Code_Variable_Init.
extern CHashMap<const char*, int, 7>* g_instanceVarLookup;
// The flat name list: position n names slot 100000 + n (entries may be null).
extern char** VarNames;
extern int VarNumb;
// Newer code layout (bytecode version above 14): chooses which table names a slot.
extern bool g_subFunctionsOption;
extern int g_nGlobalVariables;
extern int g_nInstanceVariables;

// Empties the global and instance name tables with the given capacities and
// makes a new empty user-name hash. From then on script errors throw.
void Code_Variable_Init(int globalCount, int instanceCount, int localCount);
// Slot of a name, adding it as a new user name when unknown: global-name table
// position, else user-name hash, else built-in row, else a new user slot.
int Code_Variable_Find_Set(const char* name, int kind, int id);
// Enters a copy of the name with that slot into the user-name hash.
void InsertToInstanceVarLookup(const char* name, int slot);
// Built-in row, else 100000 + position in the flat list (appending when absent).
int Code_Variable_Find(const char* name);
// Slot of a user name, creating it when new (hash, else built-in, else new).
int Code_Variable_FindAlloc_Slot_From_Name(const void* object, const char* name);
// Slot from the user-name hash, or -1; creates nothing.
int Code_Variable_Find_Slot_From_Name(const void* object, const char* name);
int Code_Variable_Find_Slot_From_Local_Name(const char* name);
// Position of the name in g_VarNamesGlobal, or -1.
int Code_Variable_Find_Slot_From_Global_Name(const char* name);
// Debugger lookup: built-in row; else for kinds 0, 1, 2 and 4 the user slot; else -1.
int New_Code_Variable_Find(const char* name, int kind);
// Name of a slot for messages and enumeration ("<unknown variable>" /
// "<unknown built-in variable>"). The context is not consulted.
const char* Code_Variable_Find_Name(int context, int slot);
// As Code_Variable_Find_Name for user slots; "<unknown variable>" below 100000.
const char* Variable_GetName_Scope(int context, int slot);
// Entry slot - 100000 of the flat list, or "<unknown variable>".
const char* Variable_GetName(int slot);
// As Code_Variable_Find without the built-in step.
int Variable_FindName(const char* name);
// 100000 + position in the flat list, or -1; never appends.
int Variable_FindNameNoAlloc(const char* name);
void FINALIZE_Code_Variable();

// --- binding the game module's variable table -----------------------------------
// One record of the module's table {name, slot}; the table ends with a null name.
struct OvVariableRecord {
    const char* name;
    int id;
};
// Before the chunks: counts, Code_Variable_Init, global slots for the first
// g_nGlobalVariables records. `globalObjectExists`: the global object is made.
void Code_Variable_Bind_Globals(OvVariableRecord* records, int globalCount, int instanceCount,
                                bool globalObjectExists);
// After the chunks: the flat list and instance table from the records' slots.
void Code_Variable_Bind_All(OvVariableRecord* records);

// --- local names of functions ------------------------------------------------------
struct LocalVariableNames {
    char* functionName; // copy, null when the record has no name
    int32_t count;
    char** names; // count copies (an entry is null when its record has no name)
};
extern LocalVariableNames* g_localVariableNamesForFunctions;
extern int g_numFunctionsForLocalVars;

// Reads the local-name section that trails the function chunk: `length` bytes
// at p; name offsets point into the data-file image [image, image + imageSize).
// A count or offset outside those bytes fails the read with a clear message
// on the release console and keeps the lists as they were; true on success.
bool Code_Variable_Read_Local_Names(const unsigned char* p, size_t length, const unsigned char* image,
                                    size_t imageSize);
// Frees the local-name lists.
void Code_Variable_Free_Local_Names();

// --- constant names ---------------------------------------------------------------
// Asset names are looked up through g_ScriptServices.resourceGetTypeIndex.
// result = the asset's index (as a real), -1.0 when none; answers whether found.
bool Code_Constant_Find(const char* name, RValue* result);
void INITIALIZE_Code_Constant();
bool Code_Constant_Prepare();
void FINALIZE_Code_Constant();
// True for an identifier: [A-Za-z_][A-Za-z0-9_]*.
bool CheckConstName(const char* name);
// Frees *out and replaces it with a copy of text without leading and trailing
// blanks (bytes below 33 as signed chars); null text gives null.
void Trim(char** out, const char* text);

// Clears every name table, the local lists and the counts (tests and restart).
void Variable_Names_Reset();
