// Global variables: the global-variables object, the scope chain for name
// lookups that are not bound to an instance, the table of declared globals and
// the save form of the globals inside a saved game.
//
// The loader creates g_pGlobal (an object of kind 0 whose value count is the
// larger of g_nGlobalVariables and g_nInstanceVariables, values unset, no slot
// array) and makes it the scope head; the runner calls Variable_Global_Init when
// play starts. The compiled game code reaches globals through the object's slot
// accessors; the interpreter and the variable builtins use the calls below.
//
// A variable's place in a scope object: its slot-array entry when the object
// has a slot array long enough, else its map cell (created unset when missing).
// Scope objects are linked through m_pPrev (the enclosing scope); objects whose
// value count (m_numSlotValues) is 0 are skipped.
//
// Value flags: a variable that receives its first value gets 7; a later write
// keeps its flags; bit 0x2 (configurable) marks it deletable.
//
// Save form (little-endian buffer values):
//   s32  N = g_nGlobalVariables
//   N    values in the value serial form; value i is the global bound to
//        position i of the global-name table (see Variable_Global_Slot)
//   s32  F = size of the declared-flags table
//   F    s32 flags, 1 for a declared slot and 0 otherwise
//
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

class OvObjectBase;
class IBuffer;

// The global-variables object; null until the loader makes it.
extern OvObjectBase* g_pGlobal;
// The first object of the scope chain (the global object once loaded).
extern OvObjectBase* g_pScopeHead;

// The declared-global flags: byte n is 1 when slot 100000 + n was declared.
struct OvGlobalDeclTable {
    int32_t size;
    uint8_t* flags; // memory manager; null when size is 0
};
extern OvGlobalDeclTable globdecl;

// Makes the declared-flags table 10000 bytes, all 0 (the old table is freed).
void Variable_Global_Init();
// Frees the declared-flags table; its size becomes 0.
void Variable_Global_Finalize();
// Marks slot as declared global; slots below 100000 are ignored (false). The
// table grows in steps of 1000 bytes until it holds the slot. False only when
// it cannot grow.
bool Variable_Global_Declare(int slot);
// Whether slot was declared global (false below 100000 or past the table).
bool Variable_Global_Declared(int slot);

// Writes a global: the whole value for index ARRAY_INDEX_NO_INDEX, else an
// element. False (nothing written) without a global object with values.
bool Variable_Global_SetVar(int slot, int index, RValue* value);
// Reads a global into result; prepare and grow are the element-access flags of
// GET_RValue. An unset global named like a function reads as a method value for
// that function (through g_ScriptServices.functionMethodForName). False without a global
// object with values, or as GET_RValue answers.
bool Variable_Global_GetVar(int slot, int index, RValue* result, bool prepare, bool grow);

// Read, write and delete through the scope chain from g_pScopeHead.
// GetVar: the first scope holding a set value answers (an accessor runs its
// getter); nothing found falls back to a function of that name; else false.
bool Variable_Scope_GetVar(int slot, int index, RValue* result, bool prepare, bool grow);
// SetVar: writes into the first scope holding a set value, else into the head.
// False only when there is no head object with values.
bool Variable_Scope_SetVar(int slot, int index, RValue* value);
// DeleteVar: false when the holder's flags lack 0x2 (kept); true otherwise,
// including when no scope holds the variable.
bool Variable_Scope_DeleteVar(int slot, int index);

// The variable slot that save-form position i (0 .. g_nGlobalVariables-1) stands
// for: the user slot bound to the name at position i of g_VarNamesGlobal, or
// 100000 + i when that position names no user slot.
int Variable_Global_Slot(int i);
// Writes the save form at the buffer's cursor (creates no variables).
void Variable_Global_Serialise(IBuffer* buffer);
// Reads the save form. A count other than g_nGlobalVariables raises "Save game
// format has changed"; input that is cut short or malformed raises "Save game
// is damaged (global variables)". Both answer false (when errors do not throw)
// with every global and the declared-flags table left as they were: the whole
// form is read and checked before anything is replaced.
bool Variable_Global_DeSerialise(IBuffer* buffer);
// Reads and checks the save form as DeSerialise does, with the same answer,
// and replaces nothing (a saved game is checked whole before any of it is
// taken). Instead of raising, it puts the error's text in *error: a refused
// load is reported by its caller and the game runs on.
bool Variable_Global_Check(IBuffer* buffer, const char** error);
