// Runs stopped part-way release what their stacks hold: a run the
// instruction limit stops, and a run an error stops while errors are
// suppressed, in the frame that stops and in the callers waiting for it.
#include <string>

#include "engine/script/code/variable_names.h"
#include "engine/script/value/script_array.h"
#include "tests/script/vm/vm_program_fixture.h"

namespace {

using vmfixture::VMProgramTest;

class VMStopTest : public VMProgramTest {
protected:
    void TearDown() override {
        g_fSuppressErrors = false;
        VMProgramTest::TearDown();
    }
    std::string Arg0() const { return "push.v arg.#" + std::to_string(g_nStartGlobalVariables + 2) + "\n"; }

    // Runs code with an array as its argument (and a place for the result
    // when asked); the array's count afterwards, with the result released,
    // less its count before (0: nothing kept a copy).
    int KeptCopies(CCode* code, bool resultPlace = true) {
        RValue array;
        InitArray(array, ARRAY_RefAlloc());
        int before = array.pRefArray->m_refCount;
        RValue result;
        InitUnset(result);
        VM::Exec(code, nullptr, nullptr, resultPlace ? &result : nullptr, nullptr, 1, &array, 0, nullptr);
        FREE_RValue(&result);
        int kept = array.pRefArray->m_refCount - before;
        FREE_RValue(&array);
        return kept;
    }
};

TEST_F(VMStopTest, TheInstructionLimitReleasesEveryFramesStack) {
    // The callee holds two copies of its argument and a string; its caller a
    // copy and a string below the call; the callee loops until the limit.
    int spin = Script(Arg0() + Arg0() + "push.s \"left\"\nloop:\nb loop\n", 1);
    const std::string caller =
        Arg0() + "push.s \"below\"\npush.e 1\n" + Arg0() + "call.i " + std::to_string(spin) + ", 1\n";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"in the frame that loops", Arg0() + Arg0() + "push.s \"x\"\nloop:\nb loop\n"},
        {"in a callee, with its caller waiting", caller + "popz.v\npopz.i\npopz.s\npopz.v\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_VMInstructionLimit = g_InstructionCount + 500;
        EXPECT_EQ(KeptCopies(Code(c.text)), 0);
        EXPECT_EQ(stackPages.inUse, 0);
    }
}

TEST_F(VMStopTest, AnErrorStoppingTheRunReleasesItsStack) {
    g_fSuppressErrors = true;
    // Reading a local that was never set reports and stops the run.
    int failing = Script(Arg0() + "push.s \"left\"\npushloc.v local.#100009\nret.v\n", 1);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"in the frame that fails", Arg0() + "push.s \"x\"\npushloc.v local.#100009\npopz.v\npopz.s\n"},
        {"in a callee, with its caller waiting", Arg0() + "push.s \"below\"\n" + Arg0() + "call.i " +
                                                     std::to_string(failing) + ", 1\npopz.v\npopz.s\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeptCopies(Code(c.text)), 0);
        EXPECT_EQ(stackPages.inUse, 0);
    }
}

TEST_F(VMStopTest, WhatCodeLeavesBelowItsResultIsReleasedWhenItEnds) {
    const std::string two = Arg0() + "push.s \"x\"\n" + Arg0();
    int returns = Script(two + "ret.v\n", 1); // a value returned over a copy and a string
    int exits = Script(two + "exit\n", 1);    // exit with everything left
    int fallsOff = Script(two, 1);            // the end reached with all three
    struct Case {
        const char* name;
        std::string text;
        bool resultPlace;
    } cases[] = {
        {"a return", Arg0() + "call.i " + std::to_string(returns) + ", 1\n", true},
        {"an exit", Arg0() + "call.i " + std::to_string(exits) + ", 1\n", true},
        {"the end of a called script", Arg0() + "call.i " + std::to_string(fallsOff) + ", 1\n", true},
        {"the end of the run", two + Arg0(), true},
        {"the end of a run without a place for its result", two + Arg0(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeptCopies(Code(c.text), c.resultPlace), 0);
    }
}

} // namespace
