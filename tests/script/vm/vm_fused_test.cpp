// Locals in direct slots and the fused handlers: the release loop (slots,
// fused runs) against the debugging loop, which dispatches each instruction
// by its opcode to the general handlers and keeps the locals in the locals
// object; frames keep their own slots through
// recursion and stack growth; values with references held in slots are
// released when their frame ends.
#include <string>

#include "engine/script/code/variable_names.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/script_array.h"
#include "engine/script/vm/vm_handlers.h"
#include "tests/script/vm/vm_program_fixture.h"

namespace {

using vmfixture::VMProgramTest;

class VMFusedTest : public VMProgramTest {
protected:
    struct Outcome {
        uint32_t kind = VALUE_UNSET;
        double value = 0;
        std::string text; // a string result, or the error raised
        int64_t instructions = 0;
    };

    // Runs code in the release loop, or in the debugging loop (no fused
    // handlers; each instruction through its general handler).
    Outcome Observe(CCode* code, bool debugLoop) {
        auto saved = g_ScriptServices.debuggerIsConnected;
        if (debugLoop) g_ScriptServices.debuggerIsConnected = []() { return true; };
        Outcome out;
        int64_t before = g_InstructionCount;
        try {
            RValue r = RunCode(code);
            out.kind = KindOf(r);
            if (out.kind == VALUE_STRING)
                out.text = r.pRefString->get();
            else if (out.kind != VALUE_UNSET)
                out.value = r.val;
            FREE_RValue(&r);
        } catch (OvFRLException& e) {
            out.text = e.Message();
        }
        out.instructions = g_InstructionCount - before;
        g_ScriptServices.debuggerIsConnected = saved;
        return out;
    }

    std::string Arg(int n) const { return "arg.#" + std::to_string(g_nStartGlobalVariables + 2 + n); }
};

// What a local starts as: a real, a bool, a string, an int64, or nothing.
const char* const kStarts[] = {
    "push.d 4.5\npop.v.d local.#100001\n",
    "push.b 1\npop.v.b local.#100001\n",
    "push.s \"7\"\npop.v.s local.#100001\n",
    "push.l 9\npop.v.l local.#100001\n",
    "", // never set: the read reports it
};

// Runs that the fused handlers cover, each ending with its result on top.
const char* const kRuns[] = {
    // local = local + local
    "push.d 2\npop.v.d local.#100002\n"
    "pushloc.v local.#100001\npushloc.v local.#100002\nadd.v.v\npop.v.v local.#100003\n"
    "pushloc.v local.#100003\n",
    // local - constant, left on the stack
    "pushloc.v local.#100001\npush.e 3\nsub.i.v\n",
    // local * double constant into the same local
    "pushloc.v local.#100001\npush.d 2.5\nmul.d.v\npop.v.v local.#100001\npushloc.v local.#100001\n",
    // compare and branch, both ways
    "pushloc.v local.#100001\npush.i 5\ncmp.i.v lt\nbf no\npush.e 1\nconv.i.v\nexit\nno:\npush.e "
    "0\nconv.i.v\n",
    "pushloc.v local.#100001\npush.e 5\ncmp.i.v ge\nbt yes\npush.e 1\nconv.i.v\nexit\nyes:\npush.e 0\n"
    "conv.i.v\n",
    // the result overwrites a string held by the destination
    "push.s \"old\"\npop.v.s local.#100003\n"
    "pushloc.v local.#100001\npush.e 1\nadd.i.v\npop.v.v local.#100003\npushloc.v local.#100003\n",
    // a loop: i counts to 10 adding the start each time
    "push.e 0\npop.v.i local.#100002\npush.d 0\npop.v.d local.#100003\nb test\nloop:\n"
    "pushloc.v local.#100003\npushloc.v local.#100001\nadd.v.v\npop.v.v local.#100003\n"
    "pushloc.v local.#100002\npush.e 1\nadd.i.v\npop.v.v local.#100002\n"
    "test:\npushloc.v local.#100002\npush.i 10\ncmp.i.v lt\nbt loop\npushloc.v local.#100003\n",
};

TEST_F(VMFusedTest, DecodingGivesLocalsSlotsAndFusesTheFrequentRuns) {
    CCode* code = Code("push.d 1\npop.v.d local.#100001\n"
                       "pushloc.v local.#100001\npush.e 2\nadd.i.v\npop.v.v local.#100002\n");
    ASSERT_TRUE(code->m_pVM->convertBuffer());
    EXPECT_EQ(code->m_pVM->m_slotCount, 2);
    EXPECT_NE(code->m_pVM->m_pConvertedBuffer[2], DoPushLocal) << "the run from the local push is fused";
    // A local named through the stack needs the locals object: no slots.
    CCode* byName = Code("push.d 1\npop.v.d local.#100001\npush.e -7\npush.v stack.#100001\n");
    ASSERT_TRUE(byName->m_pVM->convertBuffer());
    EXPECT_EQ(byName->m_pVM->m_slotCount, 0);
}

TEST_F(VMFusedTest, FusedRunsGiveWhatTheSingleInstructionsGive) {
    g_fErrorsThrow = true;
    for (const char* start : kStarts) {
        for (const char* run : kRuns) {
            std::string text = std::string(start) + run;
            SCOPED_TRACE(text);
            CCode* code = Code(text);
            Outcome fused = Observe(code, false);
            Outcome single = Observe(code, true);
            EXPECT_EQ(fused.kind, single.kind);
            EXPECT_EQ(fused.value, single.value);
            EXPECT_EQ(fused.text, single.text);
            EXPECT_EQ(fused.instructions, single.instructions) << "every fused instruction is counted";
        }
    }
}

TEST_F(VMFusedTest, ArgumentsFeedFusedRunsAsTheyFeedPushes) {
    // f(a, b) = a < b ? b - a : a * b, with arguments of several kinds
    int f = Script("push.v " + Arg(0) + "\npush.v " + Arg(1) + "\ncmp.v.v lt\nbf other\npush.v " + Arg(1) +
                       "\npush.v " + Arg(0) + "\nsub.v.v\nret.v\nother:\npush.v " + Arg(0) + "\npush.v " +
                       Arg(1) + "\nmul.v.v\nret.v\n",
                   2);
    const char* const pairs[] = {
        "push.d 2\nconv.d.v\npush.d 5\nconv.d.v\n", "push.d 6\nconv.d.v\npush.d 5\nconv.d.v\n",
        "push.b 1\nconv.b.v\npush.d 3\nconv.d.v\n", "push.s \"a\"\nconv.s.v\npush.d 3\nconv.d.v\n"};
    for (const char* pair : pairs) {
        SCOPED_TRACE(pair);
        // the arguments are pushed last first
        CCode* code = Code(std::string(pair) + "call.i " + std::to_string(f) + ", 2\n");
        Outcome fused = Observe(code, false);
        Outcome single = Observe(code, true);
        EXPECT_EQ(fused.kind, single.kind);
        EXPECT_EQ(fused.value, single.value);
        EXPECT_EQ(fused.text, single.text);
    }
}

// t(n): local keep = n; if (n > 0) t(n - 1); return keep
std::string KeepText(int self, const std::string& arg) {
    return "push.v " + arg + "\npop.v.v local.#100001\npush.v " + arg + "\npush.e 0\ncmp.i.v gt\nbf done\n" +
           "push.v " + arg + "\npush.e 1\nsub.i.v\ncall.i " + std::to_string(self) +
           ", 1\npopz.v\ndone:\npushloc.v local.#100001\nret.v\n";
}

TEST_F(VMFusedTest, EachFrameKeepsItsOwnSlotsThroughRecursionAndStackGrowth) {
    int t = Script(KeepText(100000 + (int)scripts_.size(), Arg(0)), 1);
    // 600 frames need several times the first stack block.
    RValue r = Run("push.e 600\nconv.i.v\ncall.i " + std::to_string(t) + ", 1\n");
    EXPECT_EQ(KindOf(r), VALUE_REAL);
    EXPECT_EQ(r.val, 600);
    EXPECT_EQ(stackPages.inUse, 0);
}

TEST_F(VMFusedTest, LocalsGivenToTheRunStayInTheLocalsObject) {
    OvObjectBase* locals = OvAllocLocalStackNew(8);
    CCode* code = Code("push.e 7\npop.v.i local.#100001\npushloc.v local.#100001\npush.e 1\nadd.i.v\n"
                       "pop.v.v local.#100002\n");
    VM::Exec(code, nullptr, nullptr, nullptr, locals, 0, nullptr, 0, nullptr);
    RValue* a = locals->InternalReadOvVar(100001);
    RValue* b = locals->InternalReadOvVar(100002);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->val, 7);
    EXPECT_EQ(b->val, 8);
    OvObjectBase::Free(locals, false);
}

// Records where the running code keeps its locals.
bool g_sawSlots = false, g_sawLocalsObject = false;
void WhereLocalsAre(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_sawSlots = g_pCurrentExec->pSlots != nullptr;
    g_sawLocalsObject = g_pCurrentExec->pLocals != nullptr;
    InitUndefined(result);
}

TEST_F(VMFusedTest, WhileTheDebuggerIsConnectedCallsKeepALocalsObject) {
    int where = Builtin("where_locals_are", WhereLocalsAre, 0);
    int callee = Script("push.e 1\npop.v.i local.#100001\ncall.i " + std::to_string(where) +
                        ", 0\npopz.v\npushloc.v local.#100001\nret.v\n");
    CCode* code = Code("call.i " + std::to_string(callee) + ", 0\n");
    for (bool debugLoop : {false, true}) {
        SCOPED_TRACE(debugLoop ? "the debugging loop" : "the release loop");
        Outcome out = Observe(code, debugLoop);
        EXPECT_EQ(out.value, 1);
        EXPECT_EQ(g_sawSlots, !debugLoop);
        EXPECT_EQ(g_sawLocalsObject, debugLoop);
    }
}

TEST_F(VMFusedTest, ValuesHeldInSlotsAreReleasedWhenTheirFrameEnds) {
    // The callee keeps its argument in a local; the caller keeps it too,
    // then the last case ends the run with an error.
    int keep = Script("push.v " + Arg(0) + "\npop.v.v local.#100001\npushloc.v local.#100001\nret.v\n", 1);
    const std::string call = "push.v " + Arg(0) + "\npop.v.v local.#100005\npush.v " + Arg(0) + "\ncall.i " +
                             std::to_string(keep) + ", 1\npop.v.v local.#100006\n";
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the run ends with an error" : "the run ends normally");
        CCode* code = Code(call + (fails ? "pushloc.v local.#100007\n" : ""));
        RValue array;
        InitArray(array, ARRAY_RefAlloc());
        int before = array.pRefArray->m_refCount;
        try {
            VM::Exec(code, nullptr, nullptr, nullptr, nullptr, 1, &array, 0, nullptr);
            EXPECT_FALSE(fails);
        } catch (OvFRLException&) {
            EXPECT_TRUE(fails);
        }
        EXPECT_EQ(array.pRefArray->m_refCount, before) << "no slot kept a reference";
        FREE_RValue(&array);
    }
}

} // namespace
