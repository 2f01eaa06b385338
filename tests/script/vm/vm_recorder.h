// Real bytecode for the tests of code that hands runs to the interpreter
// (code objects, method calls, constructors, the exception protocol): small
// programs assembled from the writer's text notation, and buffers over them
// for code objects.
#pragma once

#include <string>
#include <vector>

#include "engine/script/vm/vm_buffer.h"
#include "tools/datafile/bytecode_text.h"

namespace vmfixture {

// The bytes of an assembled program.
inline std::vector<unsigned char> Assembled(const std::string& text) {
    datafile::bytecode::Program program = datafile::bytecode::AssembleText(text);
    return {program.bytes.begin(), program.bytes.end()};
}

// Calls builtin id (no arguments), drops what it gives and leaves the real
// result on top: the builtin sees the run through g_pCurrentExec.
inline std::vector<unsigned char> CallThenReal(int builtin, double result) {
    return Assembled("call.i " + std::to_string(builtin) + ", 0\npopz.v\npush.d " + std::to_string(result) +
                     "\nconv.d.v\n");
}

// A buffer over bytes the caller keeps, for a code object (which deletes it).
inline VMBuffer* BufferOver(std::vector<unsigned char>& bytes) {
    auto* buffer = new VMBuffer((int)bytes.size(), 0, 0, bytes.data());
    buffer->m_borrowed = true;
    return buffer;
}

} // namespace vmfixture
