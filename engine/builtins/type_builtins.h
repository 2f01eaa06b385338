// Builtins that inspect and convert script values: the is_ type tests, the
// explicit conversions (real, bool, int64, ptr), typeof and instanceof, the
// method builtins, the weak-reference builtins and the assembler stub.
//
// Their rows are registered by InitMathFunctions. Every builtin has the common
// signature (result, self, other, argc, args) and leaves the result undefined
// unless stated. Type tests return the numbers 1 and 0 and never report;
// everything else reports misuse through OvError (a script exception once the
// game is loaded). Main thread only.
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

class CInstance;
class OvObjectBase;
class OvRValue;

// --- type tests: 1 or 0 --------------------------------------------------------------
// The whole kind word equals one kind.
void F_IsReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsPtr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsUndefined(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt32(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt64(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsBool(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsVec3(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsVec4(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Low 24 bits of the kind are number, int32, int64, bool or ref.
void F_IsNumeric(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// vec44, or an array of exactly 16 numbers, int32s or int64s.
void F_IsMatrix(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// A non-null object that is not an instance (methods and weak references count).
void F_IsStruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// A callable struct (object kind method).
void F_IsMethod(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// NaN / an infinity, read with errors suppressed (a string gives 0 silently).
void F_IsNaN(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInfinity(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// --- conversions --------------------------------------------------------------------
// real(v): a number unchanged, else REAL_RValue_Ex.
void F_Real(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// bool(v) -> kind bool; int64(v) -> kind int64; ptr(v) -> kind ptr.
void F_Bool(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Int64(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ptr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// typeof(v): a new string naming the kind ("method" for a callable struct).
void F_Typeof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// instanceof(v): exactly one argument; the class name of a struct ("struct"
// for a literal, "global", "<unknown>"), "instance", "accessor", "function",
// "weakref"; undefined otherwise.
void F_Instanceof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// --- methods ------------------------------------------------------------------------
// method(self, function): a method value for a builtin id, a script id or an
// existing script method, bound to self (undefined: unbound; a number: the
// first instance it denotes). Ids naming nothing leave the result undefined.
void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// method_get_index(m): 100000 + script index or builtin row; -1 when not found.
void F_MethodGetIndex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// method_get_self(m): the bound instance's id, or the bound struct.
void F_MethodGetSelf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The index method_get_index reports for a method object (-1 when none).
int MethodGetIndex(OvObjectBase* method);
// *result (unset on entry) becomes an unbound method of the builtin or script
// named name, as method(undefined, id) makes it; false when no builtin or
// script has that name. The globals' function-name fallback
// (g_ScriptServices.functionMethodForName), installed by Builtins_InstallServices.
bool MethodForFunctionName(const char* name, RValue* result);
// Direct entry of compiled code: returns its second argument unchanged.
OvRValue& OvFRL_method(CInstance* self, OvRValue& a, OvRValue& b);

// The prototype shared by every method object ("[[Method]]" with a
// "toString"), made on first use and kept as a global root. While it is being
// made (its own toString is itself a method) the answer is null. It is the
// same object as the builtin-function prototype, so it is forgotten with the
// other prototypes when every object is freed.
OvObjectBase* GetMethodPrototype();
extern OvObjectBase*& g_pOvFRLMethodPrototype;

// --- weak references ----------------------------------------------------------------
// weak_ref_create(s): a new weak reference to the struct s.
void F_WeakRefCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// weak_ref_alive(w): bool, true while w's target exists; undefined for a non-reference.
void F_WeakRefAlive(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// weak_ref_any_alive(array [, offset, length]): bool over the run, undefined
// when the run is empty or holds anything but weak references.
void F_WeakRefAnyAlive(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// --- assembler stub -----------------------------------------------------------------
// ovAsm(text): walks the text's lines and discards them; no effect.
void F_OvAsm(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Keeps a copy of a text and walks it line by line; nothing else uses it.
class OvASM {
public:
    explicit OvASM(const char* text);
    ~OvASM();
    OvASM(const OvASM&) = delete;
    OvASM& operator=(const OvASM&) = delete;
    // Walks the lines (ending at a line feed or carriage return); the number walked.
    int assemble();

private:
    struct Block {
        Block* next;
    };
    char* m_pText;
    int m_length;
    Block* m_pBlocks;
};
