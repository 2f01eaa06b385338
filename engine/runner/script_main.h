// The script table: the scripts of the data file by number, in the least form
// the call paths and code objects need (the chunk reader and Script_Perform
// come with the runner's script loader). Main thread only.
#pragma once

#include <cstdint>

class CCode;
class OvObjectBase;
struct SOvFuncRow;

// A script of the data file.
class CScript {
public:
    virtual ~CScript() = default;
    // The script's code object (bytecode path), or null.
    CCode* GetCode() const { return m_pCode; }

    CCode* m_pCode = nullptr;          // owned; bytecode path only
    SOvFuncRow* m_pFunc = nullptr;     // row of the compiled-code table (compiled path)
    void* m_pUnused = nullptr;         // always null
    uint32_t m_index = 0;              // low 31 bits: code entry; bit 31: constructor script
    const char* m_pName = nullptr;     // "frl_Script_" + name; not owned
    int32_t m_zero = 0;                // always 0
    OvObjectBase* m_pStatic = nullptr; // static object, made on first need
};

// Slots of the table (a slot may be null) and their number.
extern CScript** Script_Main_items;
extern int Script_Main_number;

// The number of slots.
int Script_Number();
// The script of a plain index, or null when out of range or empty.
CScript* Script_Data(int index);
// Index of the last slot holding a script named exactly name, or -1.
int Script_Find(const char* name);
