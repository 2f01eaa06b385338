// Fused handlers: decoding gives the first instruction of a frequent run of
// instructions one handler that does the whole run, so the loop dispatches
// once instead of three or four times. The runs are two pushes of a local, an
// argument or a constant, then an add, subtract or multiply whose result is
// pushed or stored into a local, or a comparison whose result a conditional
// branch takes.
//
// A fused handler does the run only while every value it reads is a real or
// a bool (the typed fast forms' condition) and a store overwrites no value
// with references; otherwise it runs the first instruction alone through its
// general handler and the loop goes on with the second, so results and
// reports stay those of the single instructions. Breaking off in the middle
// of a run never happens: the fast path has no failure. A run counts as its
// instructions in g_InstructionCount.
#include <cstring>

#include "engine/script/code/variable_names.h"
#include "engine/script/code/variable_access.h"
#include "engine/script/value/script_array.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_local.h"

namespace {

constexpr uint32_t kRefImmediate = 0x20000000u;
constexpr uint32_t kRefNoIndex = 0x80000000u;
constexpr uint32_t kSlotMask = 0x07FFFFFFu;

// Where a pushed operand comes from.
enum Src { kSlot, kArg, kI16, kI32, kF64 };
// What follows the operator.
enum Sink { kPush, kStore, kBranchTrue, kBranchFalse };
enum Op { kAdd, kSub, kMul, kCmp };

template <int S> constexpr int32_t kLength = S == kI16 ? 4 : S == kF64 ? 12 : 8;

bool PlainNumber(const RValue& v, double* out) {
    uint32_t kind = v.kind & MASK_KIND_RVALUE;
    if (kind != VALUE_REAL && kind != VALUE_BOOL) return false;
    *out = v.val;
    return true;
}

// The value a push at `at` (instruction index) would push, as a real; false
// when it is no plain number (the push then runs on its own).
template <int S> inline bool Read(const unsigned char* at, int32_t index, const VMExec* exec, double* out) {
    if constexpr (S == kSlot) {
        return PlainNumber(exec->pSlots[(exec->pInfo[index] >> VM_INFO_SLOT_SHIFT) - 1], out);
    } else if constexpr (S == kArg) {
        int n = (int)(VM_Peek<uint32_t>(at + 4) & kSlotMask) - g_nStartGlobalVariables - 2;
        if (n < 0 || n >= exec->argCount) return false;
        return PlainNumber(exec->pArgs[n], out);
    } else if constexpr (S == kI16) {
        *out = VM_Immediate(VM_Peek<uint32_t>(at));
        return true;
    } else if constexpr (S == kI32) {
        *out = VM_Peek<int32_t>(at + 4);
        return true;
    } else {
        *out = VM_Peek<double>(at + 4);
        return true;
    }
}

template <int A, int B, int O, int K> struct Fused {
    static unsigned char* Run(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
        const unsigned char* at = operand - 4;
        const unsigned char* atB = at + kLength<A>;
        const unsigned char* atOp = atB + kLength<B>;
        const unsigned char* atSink = atOp + 4;
        int32_t index = exec->nextIndex - 1;
        constexpr bool usesSlots = A == kSlot || B == kSlot || K == kStore;
        double left, right;
        if ((usesSlots && exec->pSlots == nullptr) || g_fVMDebug || !Read<A>(at, index, exec, &left) ||
            !Read<B>(atB, index + 1, exec, &right))
            return g_instructions[VM_Opcode(word)](word, sp, operand, exec);
        if constexpr (A == kArg || B == kArg) {
            g_fInstanceNotFound = false;
            g_fIndexOutOfRange = false;
        }
        if constexpr (O == kCmp) {
            bool answer =
                VM_Judge(VM_Mode(VM_Peek<uint32_t>(atOp)), VM_RealDifference(left, right), g_FRLMathEpsilon);
            g_InstructionCount += 3;
            int32_t end = (int32_t)(atSink + 4 - exec->pCode);
            if (answer == (K == kBranchTrue)) {
                int32_t target =
                    (int32_t)(atSink - exec->pCode) + 4 * VM_Displacement(VM_Peek<uint32_t>(atSink));
                exec->offs = target;
                exec->nextIndex = exec->pOffsetMap[target / 4];
            } else {
                exec->offs = end;
                exec->nextIndex = index + 4;
            }
            return sp;
        } else {
            double result = O == kAdd ? left + right : O == kSub ? left - right : left * right;
            if constexpr (K == kStore) {
                RValue* cell = &exec->pSlots[(exec->pInfo[index + 3] >> VM_INFO_SLOT_SHIFT) - 1];
                if (RValueIsRefKind(cell->kind))
                    return g_instructions[VM_Opcode(word)](word, sp, operand, exec);
                InitReal(*cell, result);
                g_InstructionCount += 3;
                exec->offs = (int32_t)(atSink + 8 - exec->pCode);
                exec->nextIndex = index + 4;
                return sp;
            } else {
                RValue v;
                InitReal(v, result);
                g_InstructionCount += 2;
                exec->offs = (int32_t)(atSink - exec->pCode);
                exec->nextIndex = index + 3;
                return VM_PushValue(sp, v);
            }
        }
    }
};

// The source of a push at offset o, or -1.
int SourceOf(const unsigned char* code, int32_t size, int32_t o, const int32_t* info, const int32_t* map) {
    if (o + 4 > size) return -1;
    uint32_t word = VM_Peek<uint32_t>(code + o);
    uint32_t op = VM_Opcode(word), t1 = VM_Type1(word);
    if (VM_IsBreakWord(word)) return -1;
    if (op == eVMO_PushImmediate || (op == eVMO_Push && t1 == eVMT_Int16))
        return VM_InstructionLength(word) == 4 ? kI16 : -1;
    int32_t length = VM_InstructionLength(word);
    if ((word & VM_OPERAND_BIT) == 0 || o + length > size) return -1;
    if (op == eVMO_PushLocal && length == 8 && (info[map[o / 4]] >> VM_INFO_SLOT_SHIFT) != 0) return kSlot;
    if (op != eVMO_Push) return -1;
    if (t1 == eVMT_Int32) return kI32;
    if (t1 == eVMT_Double) return kF64;
    if (t1 == eVMT_Variable && VM_Immediate(word) == -15 &&
        (VM_Peek<uint32_t>(code + o + 4) & ~kSlotMask) == (kRefNoIndex | kRefImmediate))
        return kArg;
    return -1;
}

// The declared type a source's entry has.
uint32_t TypeOf(int src) {
    return src == kSlot || src == kArg ? eVMT_Variable : src == kF64 ? eVMT_Double : eVMT_Int32;
}

template <int A, int B, int O> VMHandler PickSink(int sink) {
    if constexpr (O == kCmp) {
        return sink == kBranchTrue    ? Fused<A, B, O, kBranchTrue>::Run
               : sink == kBranchFalse ? Fused<A, B, O, kBranchFalse>::Run
                                      : nullptr;
    } else {
        return sink == kPush    ? Fused<A, B, O, kPush>::Run
               : sink == kStore ? Fused<A, B, O, kStore>::Run
                                : nullptr;
    }
}

template <int A, int B> VMHandler PickOp(int op, int sink) {
    switch (op) {
    case kAdd:
        return PickSink<A, B, kAdd>(sink);
    case kSub:
        return PickSink<A, B, kSub>(sink);
    case kMul:
        return PickSink<A, B, kMul>(sink);
    default:
        return PickSink<A, B, kCmp>(sink);
    }
}

template <int A> VMHandler PickB(int b, int op, int sink) {
    switch (b) {
    case kSlot:
        return PickOp<A, kSlot>(op, sink);
    case kArg:
        return PickOp<A, kArg>(op, sink);
    case kI16:
        return PickOp<A, kI16>(op, sink);
    case kI32:
        return PickOp<A, kI32>(op, sink);
    default:
        return PickOp<A, kF64>(op, sink);
    }
}

// The fused handler of the run starting at offset, or null.
VMHandler FusedHandler(const unsigned char* code, int32_t size, int32_t offset, const int32_t* info,
                       const int32_t* map) {
    int a = SourceOf(code, size, offset, info, map);
    if (a != kSlot && a != kArg) return nullptr;
    int32_t atB = offset + (a == kSlot || a == kArg ? 8 : 0);
    int b = SourceOf(code, size, atB, info, map);
    if (b < 0) return nullptr;
    int32_t atOp = atB + (b == kI16 ? 4 : b == kF64 ? 12 : 8);
    if (atOp + 4 > size) return nullptr;
    uint32_t opWord = VM_Peek<uint32_t>(code + atOp);
    if (VM_IsBreakWord(opWord) || VM_Type1(opWord) != TypeOf(b) || VM_Type2(opWord) != eVMT_Variable)
        return nullptr;
    uint32_t opcode = VM_Opcode(opWord);
    int op = opcode == eVMO_Add ? kAdd : opcode == eVMO_Sub ? kSub : opcode == eVMO_Mul ? kMul : kCmp;
    if (op == kCmp && opcode != eVMO_Set) return nullptr;
    uint32_t mode = VM_Mode(opWord);
    if (op == kCmp ? (mode < 1 || mode > 6) : mode != 0) return nullptr;
    int32_t atSink = atOp + 4;
    int sink = kPush;
    if (atSink + 4 <= size) {
        uint32_t s = VM_Peek<uint32_t>(code + atSink);
        uint32_t ref = atSink + 8 <= size ? VM_Peek<uint32_t>(code + atSink + 4) : 0;
        if (VM_IsBreakWord(s)) {
            sink = kPush;
        } else if (VM_Opcode(s) == eVMO_BranchTrue) {
            sink = kBranchTrue;
        } else if (VM_Opcode(s) == eVMO_BranchFalse) {
            sink = kBranchFalse;
        } else if ((s & 0x40FFFFFFu) == 0x4055FFF9u && atSink + 8 <= size &&
                   (ref & 0xF8000000u) == (kRefNoIndex | kRefImmediate) &&
                   (info[map[atSink / 4]] >> VM_INFO_SLOT_SHIFT) != 0) {
            sink = kStore;
        }
    }
    if (op == kCmp && sink != kBranchTrue && sink != kBranchFalse) return nullptr;
    if (op != kCmp && sink != kPush && sink != kStore) return nullptr;
    return a == kSlot ? PickB<kSlot>(b, op, sink) : PickB<kArg>(b, op, sink);
}

} // namespace

void VM_FuseHandlers(const unsigned char* code, int32_t size, const int32_t* map, const int32_t* info,
                     VMHandler* handlers) {
    for (int32_t o = 0; o < size;) {
        uint32_t word = VM_Peek<uint32_t>(code + o);
        if (VMHandler fused = FusedHandler(code, size, o, info, map)) handlers[map[o / 4]] = fused;
        o += VM_InstructionLength(word);
    }
}
