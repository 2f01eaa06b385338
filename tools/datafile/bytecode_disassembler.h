// The bytecode disassembler: instruction words back to the text notation.
//
// Used by tests and for looking at code entries; any one thread. The output
// assembles (AssembleText) to the same words: a word that no form of the
// notation makes (stray bits, a branch into an operand, a NaN payload that
// does not print) is written as `.word` lines, its operand words included.
// Branch targets without a name get the label "L<byte offset>".
#pragma once

#include "tools/datafile/bytecode_assembler.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace datafile {
namespace bytecode {

// What is known beside the words; every member may be null.
struct DisassemblyNames {
    const std::vector<std::string>* strings = nullptr; // string table: push.s prints the text
    const std::vector<std::pair<std::string, uint32_t>>* labels = nullptr;
    const std::vector<VarUse>* vars = nullptr;          // unlinked variable references: printed by name
    const std::vector<FuncUse>* funcs = nullptr;        // unlinked function references
    const std::vector<uint32_t>* debug_lines = nullptr; // pairs, printed as .line
};

// One instruction per line (labels at the left, instructions indented by four
// spaces). Throws WriteError when `size` is not a multiple of 4.
std::string Disassemble(const uint8_t* code, size_t size, const DisassemblyNames& names = {});
// A block as the assembler left it, with its labels, references, strings and lines.
std::string Disassemble(const Program& program);

} // namespace bytecode
} // namespace datafile
