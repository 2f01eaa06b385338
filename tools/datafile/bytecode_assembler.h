// The bytecode assembler: builds the instruction words of code entries.
//
// Used by tests, fixtures and mkgamedata (any one thread). One Assembler makes
// one block of bytecode: one call per instruction form, string labels that may
// be used before they are bound (resolved by Finish), string constants pooled
// in the file's string table, variable and function references recorded by
// name so that LinkCode can chain them for the VARI and FUNC chunks, and the
// debug-line pairs of the block. Errors (an unbound or duplicate label, a
// displacement or an operand out of range) throw WriteError.
//
// Instruction word (little-endian, one per 4 bytes; an operand follows when
// bit 30 is set, of OperandSize(first type) bytes):
//
// | bits  | meaning                                                              |
// |-------|----------------------------------------------------------------------|
// | 0-15  | immediate: int16 value, argument count, variable target, dup counts,   |
// |       | break sub-operation; bits 8-11 the mode nibble of opcodes 7-21        |
// | 0-22  | branch and environment opcodes: signed word displacement from the word |
// | 16-19 | first type            | 20-23 | second type                            |
// | 24-28 | opcode                | 30    | operand follows                        |
// | 29,31 | zero, except the break word whose top byte is 0xFF                     |
//
// Types and operand bytes: d double 8, f float 4, i int32 4, l int64 8, b bool 4,
// v variable 4 (a reference word), s string 4 (string-table index), p patch
// string 4, x (8) 0, u undefined (9) 0, t10-t14 0, e int16 (15) 0.
//
// Opcodes (mnemonic of the text notation): 0 push, 1 pushloc, 2 pushglb,
// 3 pushbltn, 4 pushim, 5 pop, 6 dup, 7 conv, 8 mul, 9 div, 10 rem, 11 mod,
// 12 add, 13 sub, 14 and, 15 or, 16 xor, 17 neg, 18 not, 19 shl, 20 shr,
// 21 cmp, 22 b, 23 bt, 24 bf, 25 call, 26 pushenv, 27 popenv, 28 ret, 29 exit,
// 30 popz, 31 break.
//
// Variable reference word (operand of variable pushes and stores):
// | 0-26 slot | 28 prepare array / clear flag | 29 target is the immediate |
// | 30 target + 100000 | 31 no array index (clear: the index is popped) |
// A reference by name leaves the slot bits for the load-time patch: before
// LinkCode they hold 0; after it, bits 0-27 hold the byte distance to the
// next reference of the same variable (the loader writes the slot there).
// Function references are the operand word of `call.i`; after LinkCode it
// holds the distance to the next reference of the same function.
#pragma once

#include "tools/datafile/byte_builder.h"
#include "tools/datafile/writer.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace datafile {

namespace bytecode {

enum Type : uint8_t {
    kDouble = 0,
    kFloat = 1,
    kInt32 = 2,
    kInt64 = 3,
    kBool = 4,
    kVariable = 5,
    kString = 6,
    kPatchString = 7,
    kDelete = 8, // the deletion form of a store; no bytes
    kUndefined = 9,
    kInt16 = 15,
};

enum Opcode : uint8_t {
    kPush = 0,
    kPushLocal = 1,
    kPushGlobal = 2,
    kPushBuiltin = 3,
    kPushImmediate = 4,
    kPop = 5,
    kDup = 6,
    kConv = 7,
    kMul = 8,
    kDiv = 9,
    kRem = 10,
    kMod = 11,
    kAdd = 12,
    kSub = 13,
    kAnd = 14,
    kOr = 15,
    kXor = 16,
    kNeg = 17,
    kNot = 18,
    kShl = 19,
    kShr = 20,
    kCmp = 21,
    kBranch = 22,
    kBranchTrue = 23,
    kBranchFalse = 24,
    kCall = 25,
    kPushEnv = 26,
    kPopEnv = 27,
    kRet = 28,
    kExit = 29,
    kPopNull = 30,
    kBreak = 31,
};

// Comparison kinds of `cmp` (the mode nibble).
enum CmpKind : uint8_t {
    kLt = 1,
    kLe = 2,
    kEq = 3,
    kNe = 4,
    kGe = 5,
    kGt = 6,
    kRelLt = 7,  // abstract relational: a < b
    kRelGt = 8,  // b < a
    kRelLe = 9,  // not (b < a)
    kRelGe = 10, // not (a < b)
    kIn = 11,
    kAbsEq = 12,
    kAbsNe = 13,
    kStrictEq = 14,
    kStrictNe = 15,
};

// Variable target codes.
enum Target : int32_t {
    kSelf = -1,
    kOther = -2,
    kAll = -3,
    kNoone = -4,
    kGlobal = -5,
    kBuiltin = -6,
    kLocal = -7,
    kSelfLocal = -8,
    kStackTop = -9,
    kMember = -10,
    kScope = -11,
    kEnclosing = -12,
    kCaptured = -13,
    kNowhere = -14,
    kArgument = -15,
    kStatic = -16,
};

constexpr uint32_t kOperandBit = 0x40000000u;
constexpr uint32_t kRefPrepare = 0x10000000u;
constexpr uint32_t kRefImmediateTarget = 0x20000000u;
constexpr uint32_t kRefInstance = 0x40000000u;
constexpr uint32_t kRefNoIndex = 0x80000000u;
constexpr uint32_t kSlotMask = 0x07FFFFFFu;

// Operand bytes after the word for a type (its low four bits).
uint32_t OperandSize(unsigned type);
// Length of the instruction that starts with `word`.
inline uint32_t InstructionLength(uint32_t word) {
    return 4 + ((word & kOperandBit) ? OperandSize(word >> 16) : 0);
}
// The word of an instruction: opcode, types, low 16 bits; `operand` sets bit 30.
inline uint32_t Word(unsigned opcode, unsigned t1, unsigned t2, uint32_t low16, bool operand) {
    return (opcode & 0x1Fu) << 24 | (t2 & 0xFu) << 20 | (t1 & 0xFu) << 16 | (low16 & 0xFFFFu) |
           (operand ? kOperandBit : 0);
}

// A variable named by an instruction: the target (an immediate code, or popped
// from the stack), the variable (a name, or a raw slot), and the flags.
struct VarRef {
    bool target_on_stack = false;
    int32_t target = kSelf; // a code of Target, an object index, or an instance id >= 100000
    std::string name;       // empty: `slot` is written as it is
    uint32_t slot = 0;
    bool indexed = false; // an array index is popped (bit 31 clear)
    bool prepare = false; // bit 28
};

// Where a named variable or function is referred to in a block.
struct VarUse {
    uint32_t at; // offset of the instruction word
    std::string name;
    int32_t scope; // the target code (-1 when the target is popped)
};
struct FuncUse {
    uint32_t at; // offset of the operand word
    std::string name;
};

// A finished block of bytecode.
struct Program {
    std::vector<uint8_t> bytes;
    std::vector<std::pair<std::string, uint32_t>> labels; // in the order bound
    std::vector<VarUse> vars;
    std::vector<FuncUse> funcs;
    std::vector<uint32_t> debug_lines; // pairs (code offset, source character position)
    std::vector<std::string> strings;  // the string table the block was assembled against

    uint32_t Label(const std::string& name) const; // throws WriteError when unbound
};

class Assembler {
public:
    // String constants are pooled in `strings` (the file's pool, so that the
    // indices are the file's string-table indices); without one the assembler
    // pools them itself and the block can only be placed in a file whose
    // string table starts with Program::strings.
    explicit Assembler(StringPool* strings = nullptr);

    uint32_t Pos() const { return static_cast<uint32_t>(bytes_.Pos()); }
    void Bind(const std::string& label);
    // Records a debug-line pair for the next instruction.
    void Line(int32_t source_position);
    // A raw word (any instruction or operand the forms below do not make).
    void Raw(uint32_t word);

    // push: a constant of each operand type, a string, a variable, or a type
    // without operand bytes (undefined and the like).
    void PushDouble(double v);
    void PushFloat(float v);
    void PushInt32(int32_t v);
    void PushInt64(int64_t v);
    void PushBool(uint32_t v);
    void PushString(const std::string& text);
    void PushStringIndex(uint32_t index);
    void PushPatchString(uint32_t index);
    void PushInt16(int16_t v);
    void PushVariable(const VarRef& ref, Type type = kVariable);
    void PushNoOperand(Type type);
    void PushLocal(const VarRef& ref);
    void PushGlobal(const VarRef& ref);
    void PushBuiltin(const VarRef& ref);
    void PushImmediate(int16_t v);
    // pop: stores the top entry (first type: how it lies on the stack, second
    // type: the value's type) into a variable.
    void Pop(Type t1, Type t2, const VarRef& ref);
    // pop.e: moves the top entry of type t2 down by `down` words, then drops `drop` words.
    void PopMove(Type t2, uint8_t down, uint8_t drop);
    void Dup(Type t, uint16_t n);                    // n: 0..32767
    void DupSwap(Type t, uint16_t n, uint8_t m);     // n: 0..2047, m: 0..15
    void Conv(Type from, Type to, uint8_t mode = 0); // mode: 0..15
    // mul .. shr and cmp: first type = right operand, second type = left.
    void Binary(Opcode op, Type t1, Type t2, uint8_t mode = 0, bool unsigned_shift = false);
    void Cmp(CmpKind kind, Type t1, Type t2) { Binary(kCmp, t1, t2, kind); }
    void Unary(Opcode op, Type t, uint8_t mode = 0);  // neg, not
    void Branch(Opcode op, const std::string& label); // b, bt, bf
    void PushEnv(const std::string& pop_env_label, bool struct_on_stack = false);
    void PopEnv(const std::string& push_env_body_label);
    void PopEnvExit();
    void Call(const std::string& function, uint16_t argc); // a FUNC reference
    void CallId(int32_t id, uint16_t argc);
    void CallValue(uint16_t argc, Type t = kVariable);
    void Ret(Type t);
    void Exit();
    void PopNull(Type t);
    // The break instruction (top byte 0xFF); types without operand bytes only.
    void Break(int16_t sub, Type t1 = kInt16, Type t2 = kInt16);

    // Resolves the labels; throws WriteError for an unbound label or a
    // displacement out of range. The assembler is spent afterwards.
    Program Finish();

private:
    void Put(uint32_t word) { bytes_.U32(word); }
    void PutRef(unsigned opcode, Type t1, Type t2, const VarRef& ref);
    void PutBranch(uint32_t word, const std::string& label);

    ByteBuilder bytes_;
    StringPool own_strings_;
    StringPool* strings_;
    std::vector<std::pair<std::string, uint32_t>> labels_;
    std::vector<std::pair<uint32_t, std::string>> branches_; // word offset, label
    std::vector<VarUse> vars_;
    std::vector<FuncUse> funcs_;
    std::vector<uint32_t> lines_;
};

} // namespace bytecode

// Code entries whose bytecode is an assembled block: `CodeChunk` of the
// entries with their reference chains linked, and one VARI record per
// (name, target) and one FUNC record per name appended to `vars` and `funcs`.
// programs[i] is the block of entries[i] (null for an entry with raw bytecode
// or a parent); entries[i].bytecode is taken from it. References are chained
// in file order so each distance is positive. Needs format version 15+.
Chunk LinkCode(std::vector<CodeEntry> entries, const std::vector<const bytecode::Program*>& programs,
               int version, Variables& vars, Functions& funcs);

} // namespace datafile
