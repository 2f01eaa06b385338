// The instruction handlers of the bytecode machine and the helpers they use
// to read and write typed stack entries.
//
// Signature: handler(word, sp, operand, exec) -> new sp. word is the
// instruction word, sp the stack pointer (the top entry's lowest byte),
// operand the first byte after the word (the operand when bit 30 is set),
// exec the run. Before the call the loop has set exec->curOffs to the
// instruction and exec->offs past it, and exec->nextIndex to the next
// handler's index; handlers that change the flow write offs and nextIndex
// (nextIndex = exec->pOffsetMap[target / 4]).
//
// What decoding guarantees (vm_buffer.cpp, Validate), so handlers need no
// checks of their own for it:
//   - the operand lies inside the code; branch and environment targets are
//     instruction words of the same code (or its end);
//   - each instruction's first and second type are ones its opcode accepts
//     (the table in Validate), and call words with an int32 operand name an
//     existing builtin (id below the builtin count);
//   - at every instruction the stack holds, above the frame, entries whose
//     types are known; the entries an instruction pops are there and have the
//     types its word declares; every path into an instruction arrives with
//     the same entries; an instruction pushes at most VM_STACK_MARGIN bytes.
//   - push/pop targets -9 and -10 take their extra values only as the
//     immediate target (bit 29 of the reference word); a target popped from
//     the stack that turns out to be -9 or -10 must be reported, not obeyed.
// A handler that stops the run (VMError while errors are suppressed, which
// calls VM_StopExec) still completes its stack effect: it releases what it
// popped and leaves the entries the checker expects after it (a result slot
// with undefined where it pushes one), so the stopped run can release its
// stack by the checker's layout. It does not stop after switching frames.
// What stays dynamic and is the handlers' to check: slot numbers against the
// object they index, array indices, script ids (Script_Data may be null),
// the kinds held by variable entries, and the code a call switches to
// (VM_EnterCode decodes and checks it).
//
// Alignment: entries are 4-byte aligned only. Read and write them with the
// helpers below; hand a stack RValue* to code outside the machine only when
// it is 8-aligned (VM_Aligned), otherwise through an aligned copy. Frames and
// the arguments of called scripts are always 8-aligned (VM_EnterCode).
//
// The handlers live in vm_handlers_*.cpp. Main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/script/value/rvalue.h"
#include "engine/script/value/value_compare.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_exec.h"

class CScript;

#define VM_DECLARE_HANDLER(op, name)                                                                         \
    unsigned char* name(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec);
VM_OPCODES(VM_DECLARE_HANDLER)
#undef VM_DECLARE_HANDLER

// Handlers chosen at decoding for the frequent forms (vm_buffer.h).
unsigned char* DoPopLocalVariable(uint32_t word, unsigned char* sp, const unsigned char* operand,
                                  VMExec* exec);
unsigned char* DoConvIntToVariable(uint32_t word, unsigned char* sp, const unsigned char* operand,
                                   VMExec* exec);
unsigned char* DoCallLibrary(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec);
unsigned char* DoCallFRL(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec);

// Enters a script's bytecode with argc arguments at args; returns the new
// stack pointer (the new frame). Builds on VM_EnterCode (vm_exec.h).
unsigned char* DoCallScript(CScript* script, int argc, unsigned char* args, VMExec* exec,
                            OvObjectBase* locals);
// The break instruction (top byte 0xFF), reached through DoPopNull.
unsigned char* DoBreak(uint32_t word, unsigned char unused, unsigned char* sp, const unsigned char* operand,
                       VMExec* exec, bool fromPopNull);
// Reads the string record of the stack entry at *entry (a string entry, or a
// value whose payload is the record) as a double into out: on success *entry
// points at out, *kind and *kind2 become newKind, and out is returned. A text
// that does not parse reports "unable to convert string "%s" to float", then
// VMError(exec, message), and returns null (nothing written). The record's
// count is not changed.
double* ConvertStackEntryStringToDouble(unsigned char** entry, double* out, uint8_t* kind, uint8_t* kind2,
                                        uint8_t newKind, VMExec* exec, const char* message);

// Set: pushes and stores through an undefined or unknown container give
// undefined (or store nothing) instead of raising a TypeError or ReferenceError.
extern bool g_fJSIgnoreBadRefs;

// --- typed stack entries ------------------------------------------------------------------------
template <typename T> inline T VM_Peek(const unsigned char* sp) {
    T value;
    memcpy(&value, sp, sizeof(T));
    return value;
}
template <typename T> inline void VM_Poke(unsigned char* sp, T value) {
    memcpy(sp, &value, sizeof(T));
}
// Pushes value (sizeof(T) bytes); returns the new sp.
template <typename T> inline unsigned char* VM_Push(unsigned char* sp, T value) {
    sp -= sizeof(T);
    memcpy(sp, &value, sizeof(T));
    return sp;
}
// Pops a value of type T; sp moves up.
template <typename T> inline T VM_Pop(unsigned char*& sp) {
    T value = VM_Peek<T>(sp);
    sp += sizeof(T);
    return value;
}
inline bool VM_Aligned(const void* p) {
    return ((uintptr_t)p & 7) == 0;
}
// The raw 16 bytes of a variable entry (no reference changes).
inline RValue VM_PeekValue(const unsigned char* sp) {
    return VM_Peek<RValue>(sp);
}
inline unsigned char* VM_PushValue(unsigned char* sp, const RValue& value) {
    return VM_Push<RValue>(sp, value);
}
// A string entry's record pointer.
inline _RefThing<const char*>* VM_PeekString(const unsigned char* sp) {
    return VM_Peek<_RefThing<const char*>*>(sp);
}

// Turns the string entry *entry points at into a double: on success stores
// it in *out, points *entry at out, writes newKind to *kindA and *kindB and
// returns out. When the text holds no number: "unable to convert string
// \"%s\" to float" (OvError), then VMError(exec, message), and null. The
// entry's record keeps its count (the caller releases it).
double* ConvertStackEntryStringToDouble(const unsigned char** entry, double* out, unsigned char* kindA,
                                        unsigned char* kindB, unsigned char newKind, VMExec* exec,
                                        const char* message);

// --- typed fast forms --------------------------------------------------------------------------
// Decoding gives arithmetic and comparisons whose declared types are double,
// int32 or variable a handler made for that pair: it reads both operands as
// reals in place and falls back to the general handler when a variable holds
// anything but a real or a bool, so the results are the general handler's.

// The six comparisons (mode 1 to 6: less, less or equal, equal, not equal,
// greater or equal, greater) of a difference d against the tolerance eps.
inline bool VM_Judge(uint32_t kind, double d, double eps) {
    switch (kind) {
    case 1:
        return d < -eps;
    case 2:
        return d <= eps;
    case 3:
        return -eps <= d && d <= eps;
    case 4:
        return d < -eps || d > eps;
    case 5:
        return d >= -eps;
    default:
        return d > eps;
    }
}
// Difference a - b of two reals: equal infinities differ by 0, and two NaNs
// by more than the tolerance.
inline double VM_RealDifference(double a, double b) {
    double d = a - b;
    if (__builtin_expect(d != d, 0)) {
        if (__builtin_isinf(a) && __builtin_isinf(b)) return 0.0;
        if (a != a && b != b) return 2 * g_FRLMathEpsilon;
    }
    return d;
}

// Stack bytes of the types the fast forms take.
constexpr int VM_FastBytes(uint32_t type) {
    return type == eVMT_Double ? 8 : type == eVMT_Int32 ? 4 : 16;
}
// The entry at p, declared as type T, as a real; false for a variable that
// holds neither a real nor a bool.
template <uint32_t T> inline bool VM_FastNumber(const unsigned char* p, double* out) {
    if constexpr (T == eVMT_Double) {
        *out = VM_Peek<double>(p);
    } else if constexpr (T == eVMT_Int32) {
        *out = VM_Peek<int32_t>(p);
    } else {
        uint32_t kind = VM_Peek<uint32_t>(p + 12) & MASK_KIND_RVALUE;
        if (kind != VALUE_REAL && kind != VALUE_BOOL) return false;
        *out = VM_Peek<double>(p);
    }
    return true;
}
// Fast<right, left>::Run for a pair of the types above (right: the first
// type, the top entry); null for other pairs and for int32 with int32, whose
// arithmetic stays integer.
template <template <uint32_t, uint32_t> class Fast> VMHandler VM_PickFast(uint32_t right, uint32_t left) {
    auto pickLeft = [left](auto rightTag) -> VMHandler {
        constexpr uint32_t R = decltype(rightTag)::value;
        switch (left) {
        case eVMT_Double:
            return Fast<R, eVMT_Double>::Run;
        case eVMT_Int32:
            if constexpr (R == eVMT_Int32)
                return nullptr;
            else
                return Fast<R, eVMT_Int32>::Run;
        case eVMT_Variable:
            return Fast<R, eVMT_Variable>::Run;
        default:
            return nullptr;
        }
    };
    switch (right) {
    case eVMT_Double:
        return pickLeft(std::integral_constant<uint32_t, eVMT_Double>());
    case eVMT_Int32:
        return pickLeft(std::integral_constant<uint32_t, eVMT_Int32>());
    case eVMT_Variable:
        return pickLeft(std::integral_constant<uint32_t, eVMT_Variable>());
    default:
        return nullptr;
    }
}
// The fast handler of a typed add, subtract, multiply (mode 0) or comparison
// word, or null (vm_handlers_arith.cpp, vm_handlers_stack.cpp).
VMHandler VM_FastArithmetic(uint32_t word);
VMHandler VM_FastCompare(uint32_t word);
// The handler of a push of a constant double, int64, int32, float or bool
// operand, or of a plain argument read (target -15, no index); null for other
// words (vm_handlers_stack.cpp).
VMHandler VM_FastPush(uint32_t word, const unsigned char* operand);

// Whether an instruction may read or write the run's locals object: local
// pushes, and pushes and stores whose target is a local, the enclosing
// scopes or a captured value, or is taken from the stack.
bool VM_NamesLocals(uint32_t word, const unsigned char* operand);
// How an instruction that names locals uses them: one local by its id, which
// a direct slot can serve (*id set), or through the locals object (targets
// -8, -12, -13, targets from the stack, deletions).
enum class VMLocalUse { None, Slot, Object };
VMLocalUse VM_LocalUse(uint32_t word, const unsigned char* operand, int32_t* id);
// The direct slot of the local the running instruction names (exec->pSlots set).
inline RValue* VM_CurrentSlot(const VMExec* exec) {
    int32_t index = exec->pOffsetMap[exec->curOffs / 4];
    return &exec->pSlots[(exec->pInfo[index] >> 8) - 1];
}
// Decoding: gives each instruction that starts a run the fused handlers
// cover (vm_handlers_fused.cpp) its fused handler; info holds the slots.
void VM_FuseHandlers(const unsigned char* code, int32_t size, const int32_t* map, const int32_t* info,
                     VMHandler* handlers);
// Releases what a with-frame entry owns (the instance list of a walk over
// several instances).
void VM_ReleaseEnvFrame(unsigned char* entry);
// Releases count direct slots.
void VM_ReleaseSlots(RValue* slots, int32_t count);

// The text of string-table entry index of the data file, or null when the
// table has no such entry.
const char* VM_StringConstant(int index);
// Number of entries of the data file's string table.
int VM_StringCount();
