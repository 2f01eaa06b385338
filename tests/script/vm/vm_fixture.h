// Hand-encoded bytecode for the interpreter's tests: instruction words, a
// code buffer owned by the test, and a clean engine.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_exec.h"
#include "engine/support/memory/memory_manager.h"

namespace vmtest {

constexpr uint32_t kOperand = VM_OPERAND_BIT;

inline uint32_t Word(uint32_t op, uint32_t t1 = 0, uint32_t t2 = 0, uint32_t low16 = 0) {
    return (op << 24) | (t2 << 20) | (t1 << 16) | (low16 & 0xFFFF);
}
inline uint32_t Branch(uint32_t op, int32_t words) {
    return (op << 24) | ((uint32_t)words & 0x7FFFFF);
}
// pushi n
inline uint32_t PushImm(int16_t n) {
    return Word(eVMO_PushImmediate, eVMT_Int16, 0, (uint16_t)n);
}
// int32 -> value through the numeric conversion (bit 9), a table handler.
inline uint32_t ToValue() {
    return Word(eVMO_Conv, eVMT_Int32, eVMT_Variable) | 0x200;
}
inline uint32_t Exit() {
    return Word(eVMO_Exit);
}
inline uint32_t RetValue() {
    return Word(eVMO_Ret, eVMT_Variable);
}

// Code in memory-manager memory, handed to a VMBuffer that owns it.
inline VMBuffer* MakeBuffer(std::initializer_list<uint32_t> words, uint16_t locals = 0, uint32_t args = 0) {
    size_t size = words.size() * 4;
    unsigned char* code =
        static_cast<unsigned char*>(MemoryManager::Alloc(size > 0 ? size : 1, __FILE__, __LINE__, true));
    size_t i = 0;
    for (uint32_t w : words) {
        memcpy(code + i, &w, 4);
        i += 4;
    }
    return new VMBuffer((int)size, locals, args, code);
}

class VMTest : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
    void TearDown() override { Engine_ResetForTests(); }
};

} // namespace vmtest
