// The text notation of bytecode, parsed into the assembler.
//
// Used by mkgamedata ("asm" of code entries and debug records), tests and the
// disassembler (which writes the same notation); any one thread.
//
// One instruction per line; `;` starts a comment; `name:` binds a label (alone
// or before an instruction). An instruction is `mnemonic[.T1[.T2]] operands`,
// operands separated by spaces or commas. Types are the letters d f i l b v s
// p x u e or t0..t15 (bytecode_assembler.h); an omitted type is d (0), except
// for break (e). Forms:
//   push.d 1.5 | push.f 0.5 | push.i -3 | push.l 1 | push.b true | push.s "text"
//   push.s #3 (string-table index) | push.p 3 | push.e -7 (immediate) | push.u
//   push.v VAR | pushloc.v VAR | pushglb.v VAR | pushbltn.v VAR | pushim -5
//   pop.T1.T2 VAR | pop.e.T n m (move the top down n words, drop m words)
//   dup.T n | dup.T swap n m | conv.T1.T2 [mode] | neg.T [mode] | not.T [mode]
//   add.T1.T2 [mode] (also mul div rem mod sub and or xor shl; shr [mode] [unsigned])
//   cmp.T1.T2 KIND (lt le eq ne ge gt rlt rgt rle rge in aeq ane seq sne, or 0-15)
//   b L | bt L | bf L | pushenv L | pushenv struct L | popenv L | popenv exit
//   call.i NAME, argc (a function reference) | call.i 123, argc | call.v argc
//   ret.T | exit | popz.T | break.T1.T2 sub
//   .word N (a raw 32-bit word) | .line N (a debug-line pair: next offset, source position N)
// VAR is TARGET.NAME[[]][!]: TARGET is self other all noone global builtin local
// selflocal stacktop member scope enclosing captured nowhere arg static (-1 to
// -16), an integer code (100000 and above: instance id), or `stack` (popped);
// NAME is a variable name (a VARI reference) or #slot; `[]` pops an array
// index; `!` sets bit 28. Strings take \" \\ \n \r \t \xHH escapes. Numbers
// are decimal or 0x hexadecimal.
//
// Errors throw TextError "line N: <what>".
#pragma once

#include "tools/datafile/bytecode_assembler.h"

#include <string>
#include <string_view>

namespace datafile {
namespace bytecode {

class TextError : public WriteError {
public:
    using WriteError::WriteError;
};

// Assembles `text`; strings are pooled in `strings` as for Assembler.
Program AssembleText(std::string_view text, StringPool* strings = nullptr);

// Names of the notation (shared with the disassembler).
const char* MnemonicName(unsigned opcode);
std::string TypeName(unsigned type);
const char* TargetName(int32_t target); // -1..-16, else null
const char* CmpKindName(unsigned kind); // 1..15, else null
std::string QuoteString(std::string_view text);

} // namespace bytecode
} // namespace datafile
