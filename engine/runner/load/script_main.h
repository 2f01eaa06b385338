// The script table: the scripts of the data file ("SCPT") by number, their
// binding to the game module's compiled code (or to bytecode code objects),
// the preparation that runs the global-initialisation scripts, the lookups and
// the call operation Script_Perform.
//
// Script ids as the rest of the runner sees them are the table index plus
// 100000; the operations below say where they accept either form.
//
// "SCPT" body (little-endian; offsets are file offsets, 0 = none):
//   0   u32      n, the number of slots
//   4   n x u32  offset of each script record; 0 leaves the slot empty
// Script record:
//   0   u32  offset of the script's name
//   4   u32  code index (bit 31: constructor script); when the game carries
//            neither bytecode nor compiled code, the offset of its source text
//
// Main thread only. The table is filled by the full load and stays unchanged
// until Script_Init or Script_Free.
#pragma once

#include "engine/script/code/builtin_globals.h"

#include <cstdint>

#include "engine/script/value/rvalue.h"

class CCode;
class CInstance;
class OvObjectBase;
struct SOvFuncRow;

// A counted run of values (the argument array of Script_Perform).
struct DynamicArrayOfRValue {
    int length;
    RValue* arr;
};

// A script of the data file.
class CScript {
public:
    CScript() = default;
    // Destroys the code object and frees the kept source text.
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Takes the name (a pointer into the image, not copied) and the code index
    // or, when the game has neither bytecode nor compiled code, a copy of the
    // source text. Clears everything else first. False, with the reason in
    // *why, when an offset lies outside the image or a text runs past its end.
    bool LoadFromChunk(const unsigned char* record, const unsigned char* image, uint32_t imageSize,
                       const char** why);
    // Binds the script to its code: compiled code, the row (code index without
    // bit 31) of the game module's code table; bytecode, a new code object for
    // the code index. False, with the reason in Code_Error_String, when there is
    // no such row or entry or no code at all.
    bool Compile();
    // The script's code object (bytecode path), or null.
    CCode* GetCode() const { return m_pCode; }
    // Destroys the code object and zeroes the other fields.
    void Clear();
    // Deletes the script.
    void Free() { delete this; }

    CCode* m_pCode = nullptr;          // owned; bytecode path only
    SOvFuncRow* m_pFunc = nullptr;     // row of the compiled-code table (compiled path)
    void* m_pUnused = nullptr;         // always null
    uint32_t m_index = 0;              // low 31 bits: code entry; bit 31: constructor script
    const char* m_pName = nullptr;     // "frl_Script_" + name; points into the image
    int32_t m_zero = 0;                // always 0
    OvObjectBase* m_pStatic = nullptr; // static object, made on first need
    char* m_pSource = nullptr;         // copy of the source text (no code in the game), else null
};

// Slots of the table (a slot may be null), their names (owned copies, null for
// an empty slot) and their number.
extern CScript** Script_Main_items;
extern char** Script_Main_names;
extern int Script_Main_number;

// The global-initialisation scripts' code objects after Script_Prepare: one
// per entry of the "GLOB" list (owned).
extern CCode** g_ppGlobalScripts;
// The method prototype of builtin functions, made by the first Script_Prepare.

// The argument state of the running script: its argument values and count.

// Empties the table (logging "Script_Init called with Script_Main_number %d"
// when it held one). Called at the start of the full load.
void Script_Init();
// Reads "SCPT" (body, its length, the image and the image's size). Every count
// and offset is checked first: a corrupt chunk logs "Corrupt game data: chunk
// SCPT at offset <n>: <what>", leaves the table as it was and answers false.
bool Script_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
// Makes the method prototype when missing, compiles every script, then runs
// the global-initialisation scripts with the global object as self and other
// (stopping once the pending room is -100). A script that cannot be compiled
// raises "COMPILATION ERROR in Script: <name>\n<error text>" and gives false.
bool Script_Prepare();
// Empties the table and frees the global-initialisation code objects (shutdown).
void Script_Free();
void FINALIZE_Script_Main();

// Runs script id (index, plain or + 100000) with self, other and the argc
// values of args (null: none; only as many as the array holds are used).
// False for an id naming no script, or when the interpreter fails (the error
// text, prefixed "In script <name>:\n", is then in Code_Error_String).
// Compiled code gets pointers to the argument values and leaves them as they
// are; bytecode consumes them (each is released and left undefined). A code
// object bound to a compiled function or without bytecode is not run (true).
bool Script_Perform(int id, CInstance* self, CInstance* other, int argc, RValue* result,
                    DynamicArrayOfRValue* args);

// --- lookups --------------------------------------------------------------------
// The number of slots.
int Script_Number();
// The script of a plain index, or null when out of range or empty.
CScript* Script_Data(int index);
// True when the index (plain or + 100000) is in range and holds a script.
bool Script_Exists(int id);
// The stored name of a plain index, or "<undefined>".
const char* Script_Name(int index);
// The name of id (plain or + 100000) without a leading "frl_Script_", or "<undefined>".
const char* Script_Id_Name(int id);
// Index of the last slot holding a script named exactly name, or -1.
int Script_Find(const char* name);
// 100000 + index of the last slot named "frl_Script_" + name or name itself, or -1.
int Script_Find_Id(const char* name);
// The first script whose code object has this compile index, or null.
CScript* Script_FindCompileIndex(int index);
// The first script whose compiled row holds this function, or null.
CScript* Script_FindCallOvC(void (*function)());
