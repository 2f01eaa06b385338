// Bytecode buffers: the instruction encoding, operand types, the opcode table,
// VMBuffer with its decoding into a handler list (shared through the decoding
// cache), and the emitter VMWriteBuffer.
//
// Callers: code objects make buffers (code.cpp), the run loops and call
// handlers decode them (vm_exec.cpp), the loader's code walkers use ParamSize.
// Main thread only.
//
// The instruction word (little-endian, 4-byte aligned):
//   bits  0-15  immediate: int16 push value, call argument count, push/pop
//               target, break sub-operation, duplicate counts
//   bits  8-11  mode nibble of arithmetic, logic and comparison opcodes
//   bits  0-22  branch and environment displacement in words (signed, bit 22
//               the sign), relative to the branching word
//   bit  23     environment push: the target is the struct on the stack
//   bits 16-19  first type (eVM_Type): the operand's, or the top entry's
//   bits 20-23  second type: the next entry's, or a conversion's destination
//   bits 24-28  opcode (eVM_Opcode)
//   bit  30     an operand of ParamSize(first type) bytes follows the word
//   top byte 0xFF: the break instruction (opcode 31); 0xFFFF0000 is the word a
//   breakpoint writes over an instruction, 0xFF0F0000 the single-step stop.
//
// Operand types (eVM_Type):
//   code  name         operand  stack  stack form
//    0    double          8       8    IEEE double
//    1    float           4       4    IEEE float
//    2    int32           4       4    signed 32-bit
//    3    int64           8       8    signed 64-bit
//    4    bool            4       4    int32 0 or 1
//    5    variable        4      16    RValue (operand: variable reference word)
//    6    string          4       8    _RefThing<const char*>* owning one count
//                                      (operand: index into the string table)
//    7    patch string    4       8    as 6 (operand: debugger's patch table)
//    9    undefined       0       0    the undefined value (ECMAScript mode)
//   15    int16           0       4    the immediate, sign-extended
//   8, 10-14: no bytes anywhere.
//
// Decoding (convertBuffer) walks the code once, checks it (see Validate in
// vm_buffer.cpp: every operand inside the code, every branch onto an
// instruction word, the types each opcode accepts, the indices it names and
// the stack depth and entry types at every instruction), and builds the
// handler list (one entry per instruction plus a spare) and the offset map
// (one entry per word plus one: the instruction index of an instruction word,
// -1 for an operand word, the spare index for the end of the code). Several
// buffers over the same code address share one decoding; the buffer that made
// it owns and frees it.
#pragma once

#include <cstdint>

struct RValue;
struct VMExec;

// Operand and stack-entry types (the first and second type fields).
enum eVM_Type : uint32_t {
    eVMT_Double = 0,
    eVMT_Float = 1,
    eVMT_Int32 = 2,
    eVMT_Int64 = 3,
    eVMT_Bool = 4,
    eVMT_Variable = 5,
    eVMT_String = 6,
    eVMT_PatchString = 7,
    eVMT_Undefined = 9,
    eVMT_Int16 = 15,
};

// The opcode table: (opcode, handler). Opcode 31 is the break instruction;
// g_instructions sends it to DoPopNull, which hands words with the top byte
// 0xFF to DoBreak.
#define VM_OPCODES(X)                                                                                        \
    X(0, DoPush)                                                                                             \
    X(1, DoPushLocal)                                                                                        \
    X(2, DoPushGlobal)                                                                                       \
    X(3, DoPushBuiltin)                                                                                      \
    X(4, DoPushImmediate)                                                                                    \
    X(5, DoPop)                                                                                              \
    X(6, DoDup)                                                                                              \
    X(7, DoConv)                                                                                             \
    X(8, DoMul)                                                                                              \
    X(9, DoDiv)                                                                                              \
    X(10, DoRem)                                                                                             \
    X(11, DoMod)                                                                                             \
    X(12, DoAdd)                                                                                             \
    X(13, DoSub)                                                                                             \
    X(14, DoAnd)                                                                                             \
    X(15, DoOr)                                                                                              \
    X(16, DoXor)                                                                                             \
    X(17, DoNeg)                                                                                             \
    X(18, DoNot)                                                                                             \
    X(19, DoShl)                                                                                             \
    X(20, DoShr)                                                                                             \
    X(21, DoSet)                                                                                             \
    X(22, DoBranch)                                                                                          \
    X(23, DoBranchTrue)                                                                                      \
    X(24, DoBranchFalse)                                                                                     \
    X(25, DoCall)                                                                                            \
    X(26, DoPushEnv)                                                                                         \
    X(27, DoPopEnv)                                                                                          \
    X(28, DoRet)                                                                                             \
    X(29, DoExit)                                                                                            \
    X(30, DoPopNull)                                                                                         \
    X(31, DoPopNull)

enum eVM_Opcode : uint32_t {
    eVMO_Push = 0,
    eVMO_PushLocal = 1,
    eVMO_PushGlobal = 2,
    eVMO_PushBuiltin = 3,
    eVMO_PushImmediate = 4,
    eVMO_Pop = 5,
    eVMO_Dup = 6,
    eVMO_Conv = 7,
    eVMO_Mul = 8,
    eVMO_Div = 9,
    eVMO_Rem = 10,
    eVMO_Mod = 11,
    eVMO_Add = 12,
    eVMO_Sub = 13,
    eVMO_And = 14,
    eVMO_Or = 15,
    eVMO_Xor = 16,
    eVMO_Neg = 17,
    eVMO_Not = 18,
    eVMO_Shl = 19,
    eVMO_Shr = 20,
    eVMO_Set = 21,
    eVMO_Branch = 22,
    eVMO_BranchTrue = 23,
    eVMO_BranchFalse = 24,
    eVMO_Call = 25,
    eVMO_PushEnv = 26,
    eVMO_PopEnv = 27,
    eVMO_Ret = 28,
    eVMO_Exit = 29,
    eVMO_PopNull = 30,
    eVMO_Break = 31,
};

// --- fields of the instruction word ------------------------------------------------------
constexpr uint32_t VM_OPERAND_BIT = 0x40000000u;
constexpr uint32_t VM_BREAKPOINT_WORD = 0xFFFF0000u;
constexpr uint32_t VM_SINGLE_STEP_WORD = 0xFF0F0000u;
constexpr uint32_t VM_ENV_STRUCT_BIT = 0x00800000u;

inline uint32_t VM_Opcode(uint32_t word) {
    return (word >> 24) & 0x1F;
}
inline uint32_t VM_Type1(uint32_t word) {
    return (word >> 16) & 0xF;
}
inline uint32_t VM_Type2(uint32_t word) {
    return (word >> 20) & 0xF;
}
// The type byte (second type << 4 | first type), as the operators' pair tables use it.
inline uint32_t VM_TypePair(uint32_t word) {
    return (word >> 16) & 0xFF;
}
inline uint32_t VM_Mode(uint32_t word) {
    return (word >> 8) & 0xF;
}
inline int32_t VM_Immediate(uint32_t word) {
    return (int16_t)(word & 0xFFFF);
}
// Signed word displacement of branch and environment instructions.
inline int32_t VM_Displacement(uint32_t word) {
    return (int32_t)(word << 9) >> 9;
}
inline bool VM_IsBreakWord(uint32_t word) {
    return (word >> 24) == 0xFF;
}

// Operand bytes per type code (16 entries).
extern const int g_paramSize[16];
// Operand bytes of a type: 8, 4, 4, 8, 4, 4, 4 for codes 0 to 6 (low four
// bits of type), 0 otherwise.
int ParamSize(int type);
// Stack bytes of a type: 8, 4, 4, 8, 4, 16, 8 for codes 0 to 6, 0 otherwise.
int ParamSizeOnStack(int type);
// Length in bytes of the instruction with this word: 4, plus the operand.
inline int VM_InstructionLength(uint32_t word) {
    return 4 + ((word & VM_OPERAND_BIT) ? g_paramSize[VM_Type1(word)] : 0);
}

// Turns the typed stack entry at entry into out (not released first) and
// returns the address after it: double, float and int32 as a real; int64
// converted to a real; bool as a bool value; variable copied raw (16 bytes);
// string as a string value taking over the entry's count; undefined as the
// undefined value (no bytes); codes 7 and 8 leave out untouched.
unsigned char* boxType(RValue& out, eVM_Type type, unsigned char* entry);

// One handler per opcode; see vm_handlers.h for the signature and contract.
using VMHandler = unsigned char* (*)(uint32_t word, unsigned char* sp, const unsigned char* operand,
                                     VMExec* exec);
extern VMHandler g_instructions[32];

class VMBuffer {
public:
    VMBuffer() = default;
    // A buffer over code of size bytes (not copied; the buffer deletes it on
    // destruction unless it lies in the loaded data file). args: argument
    // count (low 13 bits) and flags (top 3 bits of 16) from the code record.
    VMBuffer(int size, uint16_t locals, uint32_t args, unsigned char* code);
    // freeBuffer, then deletes the code unless it lies in the data file
    // (MemoryInWad) or was given as borrowed.
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    // Decodes the code (once per code address) and checks it. True when the
    // handler list and offset map are set; false when the code is malformed:
    // nothing is decoded and DecodeError() says what and where.
    bool convertBuffer();
    // Frees the handler list and offset map when this buffer owns them (and
    // forgets the cache entry); otherwise only clears this buffer's pointers.
    void freeBuffer();
    // Why the last convertBuffer failed: "<what> at offset <n>", else "".
    const char* DecodeError() const { return m_decodeError; }

    int32_t m_size = 0;       // code size in bytes
    uint16_t m_numLocals = 0; // locals count of the code record
    uint32_t m_args = 0;      // argument count and flags of the code record
    unsigned char* m_pBuffer = nullptr;
    VMHandler* m_pConvertedBuffer = nullptr; // handler list, one per instruction + 1
    int32_t* m_pJumpBuffer = nullptr;        // offset map, one per word + 1
    int32_t* m_pOffsets = nullptr;           // each instruction's offset, then the code size
    // What the checker proved per instruction index (vm_local.h: VM_INFO_...).
    int32_t* m_pInfo = nullptr;
    // The stack layouts the checker proved (vm_local.h: VMStackLayouts).
    int32_t* m_pLayoutOffsets = nullptr;
    uint8_t* m_pLayoutPool = nullptr;
    // The largest stack depth (bytes) the code reaches above its frame.
    int32_t m_maxDepth = 0;
    // Whether some instruction may use the locals object (VM_NamesLocals);
    // calls into code that names none make no locals object.
    bool m_namesLocals = true;
    // Locals kept in direct slots of the frame instead of a locals object:
    // the number of distinct locals, each read and store naming its slot in
    // m_pInfo; 0 when some instruction needs the locals object by name.
    int32_t m_slotCount = 0;
    // The entry offset last found to be a proved start (-1: none yet), so
    // that calls do not look it up again.
    int32_t m_checkedEntry = -1;
    // The code belongs to its owner (the data file or a debug table): never deleted here.
    bool m_borrowed = false;

private:
    char m_decodeError[160] = {0};
};

// The emitter: a growing buffer of instruction words.
class VMWriteBuffer : public VMBuffer {
public:
    // An empty buffer with room for capacity bytes (a negative capacity asks
    // for the largest size, which fails as any failed allocation).
    explicit VMWriteBuffer(int capacity);
    // Grows (doubling, from at least 16 bytes) until n bytes are free.
    void Reserve(int n);
    // Appends count 32-bit words from the arguments.
    void Add(int count, ...);
    void AddVal(double value);    // two words, low first
    void AddVal(long long value); // two words, low first
    void AddVal(float value);     // the 32-bit pattern
    void AddVal(int value);
    void AddVal(bool value); // 0 or 1
    // Bytes written so far.
    int Written() const { return (int)(m_pCurr - m_pBuffer); }

    unsigned char* m_pCurr; // where the next word goes; m_size is the capacity
};

// The decoding cache: code address -> buffer owning that code's decoding.
// The owner is found with this; tests read it.
VMBuffer* VM_DecodeOwner(const unsigned char* code);
// Forgets every cache entry (buffers keep the lists they own; tests).
void VM_ResetDecodeCache();
