// A code object over assembled bytecode, for the machine's tests and
// benchmarks: the bytes stay the caller's (the buffer borrows them).
#pragma once

#include <vector>

#include "engine/script/code/code.h"
#include "engine/script/vm/vm_buffer.h"

namespace vmfixture {

// Code number `number` named `name`, declaring `args` arguments, over bytes.
inline CCode* CodeOver(std::vector<unsigned char>& bytes, int number, int args, const char* name) {
    auto* code = new CCode(number, false);
    auto* buffer = new VMBuffer((int)bytes.size(), 8, (uint32_t)args, bytes.data());
    buffer->m_borrowed = true;
    code->m_pVM = buffer;
    code->m_args = (uint32_t)args;
    code->m_pName = name;
    return code;
}

} // namespace vmfixture
