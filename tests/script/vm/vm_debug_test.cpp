// Debug lines, the line cache and breakpoints.
#include <memory>
#include <string>
#include <vector>

#include "engine/script/code/code.h"
#include "engine/script/script_services.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/vm/vm_debug.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/script/vm/vm_fixture.h"

using namespace vmtest;

namespace {

class VMDebugTest : public VMTest {};

TEST_F(VMDebugTest, DebugInfoFindsThePairAtOrBeforeAnOffset) {
    VMDebugInfo pairs[2] = {{8, 3}, {20, 10}};
    VMBuffer table(sizeof pairs, 0, 0, reinterpret_cast<unsigned char*>(pairs));
    table.m_borrowed = true;
    EXPECT_EQ(VM::DebugInfo(&table, 4), nullptr);
    EXPECT_EQ(VM::DebugInfo(&table, 8), &pairs[0]);
    EXPECT_EQ(VM::DebugInfo(&table, 19), &pairs[0]);
    EXPECT_EQ(VM::DebugInfo(&table, 400), &pairs[1]);
    EXPECT_EQ(VM::DebugInfo(nullptr, 8), nullptr);
}

TEST_F(VMDebugTest, LineNumbersTextsAndLineDirectives) {
    static const char text[] = "a = 1;\nb = 2;\n #line lib.frl 40\nc = 3;\nd\xC3\xA9 = 4;";
    struct Case {
        int32_t position;
        int line;
        const char* file;
        const char* source;
    } cases[] = {
        {0, 1, nullptr, "a = 1;"},
        {6, 2, nullptr, "a = 1;"}, // a newline's number is the line after it
        {7, 2, nullptr, "b = 2;"},
        {13, 40, "lib.frl", "b = 2;"},
        {32, 41, "lib.frl", "c = 3;"},
        {40, 42, "lib.frl", "d\xC3\xA9 = 4;"}, // counted in characters
        {500, -1, nullptr, "d\xC3\xA9 = 4;"},  // past the end: the last line's text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        VMDebugInfo pair{0, c.position};
        char* file = nullptr;
        EXPECT_EQ(VM::DebugLineNumber(&pair, text, &file), c.line);
        EXPECT_EQ(file != nullptr ? std::string(file) : "", c.file != nullptr ? c.file : "");
        MemoryManager::Free(file);
        EXPECT_STREQ(VM::DebugLine(&pair, text), c.source);
    }
    VMDebugInfo pair{0, 3};
    EXPECT_EQ(VM::DebugLineNumber(&pair, "one line", nullptr), 1);
    EXPECT_STREQ(VM::DebugLine(nullptr, text), "<unknown source line>");
    // A directive cut off at the text's end has no number; nothing is read past it.
    EXPECT_EQ(VM::DebugLineNumber(&pair, "x\n #line ", nullptr), 0);
}

TEST_F(VMDebugTest, BreakpointsOnlyOnInstructionWordsOfKnownCode) {
    CCode* code = new CCode(0, false);
    code->m_pVM =
        MakeBuffer({Word(eVMO_Push, eVMT_Int32) | kOperand, 5, Word(eVMO_PopNull, eVMT_Int32), Exit()});
    uint32_t* words = reinterpret_cast<uint32_t*>(code->m_pVM->m_pBuffer);
    uint32_t before[4];
    memcpy(before, words, sizeof before);
    uint32_t stray = 0;

    EXPECT_FALSE(VM::SetBreakpoint(&stray, 0, nullptr)) << "not in any code";
    EXPECT_FALSE(VM::SetBreakpoint(&words[1], 0, nullptr)) << "an operand word";
    EXPECT_TRUE(VM::SetBreakpoint(&words[2], 0, nullptr));
    EXPECT_TRUE(VM::SetBreakpoint(&words[2], 0, nullptr));
    EXPECT_TRUE(VM::SetBreakpoint(&words[0], 0, nullptr));
    int used = 0;
    for (const VMBreakpoint& b : VM::m_breakpoints)
        used += b.address != VM_BREAKPOINT_FREE;
    EXPECT_EQ(used, 2) << "the same address uses one slot";

    VM::WriteBreakpointsToMemory();
    EXPECT_EQ(words[0], VM_BREAKPOINT_WORD);
    EXPECT_EQ(words[2], VM_BREAKPOINT_WORD);
    EXPECT_EQ(words[1], 5u);
    VM::ClearBreakpointsFromMemory();
    EXPECT_EQ(memcmp(words, before, sizeof before), 0);

    VM::ClearBreakpoint(&words[2]);
    EXPECT_EQ(VM::GetBreakpoint(&words[2]), nullptr);
    ASSERT_NE(VM::GetBreakpoint(&words[0]), nullptr);
    EXPECT_EQ(VM::GetBreakpoint(&words[0])->savedWord, before[0]);
    delete code;
}

TEST_F(VMDebugTest, AHitBreakpointRunsTheInstructionItCovers) {
    auto saved = g_ScriptServices.debuggerIsConnected;
    g_ScriptServices.debuggerIsConnected = []() { return true; }; // the loop that reads breakpoint words
    CCode* code = new CCode(0, false);
    code->m_pVM =
        MakeBuffer({PushImm(5), PushImm(3), Word(eVMO_Sub, eVMT_Int32, eVMT_Int32), ToValue(), Exit()});
    uint32_t* words = reinterpret_cast<uint32_t*>(code->m_pVM->m_pBuffer);
    const uint32_t sub = words[2];
    // Under a breakpoint: an immediate push (its operand in the word), an
    // instruction with types, the last one, and two in a row.
    for (std::vector<int> at : std::vector<std::vector<int>>{{0}, {2}, {3}, {1, 2}}) {
        SCOPED_TRACE(at[0]);
        for (int i : at)
            ASSERT_TRUE(VM::SetBreakpoint(&words[i], 0, nullptr));
        VM::WriteBreakpointsToMemory();
        RValue result;
        InitUnset(result);
        VM::Exec(code, nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
        EXPECT_EQ(KindOf(result), VALUE_REAL);
        EXPECT_EQ(result.val, 2) << "the covered instructions ran";
        for (int i : at)
            EXPECT_EQ(words[i], VM_BREAKPOINT_WORD) << "written again after the hit";
        VM::ClearBreakpointsFromMemory();
        for (int i : at)
            VM::ClearBreakpoint(&words[i]);
        EXPECT_EQ(words[2], sub);
    }
    g_ScriptServices.debuggerIsConnected = saved;
    delete code;
}

TEST_F(VMDebugTest, SetFillsSlotsUpToTheLastButOne) {
    CCode* code = new CCode(0, false);
    std::vector<uint32_t> w(300, Word(eVMO_PopNull, eVMT_Undefined));
    size_t size = w.size() * 4;
    unsigned char* bytes = static_cast<unsigned char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
    w.back() = Exit();
    memcpy(bytes, w.data(), size);
    code->m_pVM = new VMBuffer((int)size, 0, 0, bytes);
    uint32_t* words = reinterpret_cast<uint32_t*>(bytes);
    for (int i = 0; i < 255; ++i)
        EXPECT_TRUE(VM::SetBreakpoint(&words[i], 0, nullptr));
    EXPECT_FALSE(VM::SetBreakpoint(&words[255], 0, nullptr)) << "slot 255 is never used by set";
    EXPECT_EQ(VM::m_breakpoints[255].address, VM_BREAKPOINT_FREE);
    delete code;
}

} // namespace
