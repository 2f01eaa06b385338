// The machine: runs, arguments, calls and returns, stack growth, stack pages,
// the instruction limit, malformed code, and a run an exception ends. The
// programs run on small stand-in handlers written over the decoded handler
// list, so only the machine itself is under test.
#include <string>

#include "engine/script/code/builtin_globals.h"
#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/object/error_objects.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/vm/vm_handlers.h"
#include "tests/script/vm/vm_fixture.h"

using namespace vmtest;

namespace {

CCode* g_callee = nullptr;
int g_limit = 0;
bool g_throwAtLimit = false;
int32_t g_seenArgCount = 0;
uint32_t g_seenKinds[3];
bool g_argsInStack = false;
int32_t g_grownStack = 0;

RValue Real(double d) {
    RValue v;
    InitReal(v, d);
    return v;
}

unsigned char* EndRun(VMExec* e, unsigned char* sp) {
    e->offs = e->bufferSize;
    e->nextIndex = e->pOffsetMap[e->bufferSize / 4];
    return sp;
}

unsigned char* FakePushImm(uint32_t w, unsigned char* sp, const unsigned char*, VMExec*) {
    return VM_Push<int32_t>(sp, VM_Immediate(w));
}
unsigned char* FakeToValue(uint32_t, unsigned char* sp, const unsigned char*, VMExec*) {
    int32_t v = VM_Pop<int32_t>(sp);
    return VM_PushValue(sp, Real(v));
}
unsigned char* FakeExit(uint32_t, unsigned char* sp, const unsigned char*, VMExec* e) {
    if (e->retCount == 0) return EndRun(e, sp);
    sp = PerformReturn(sp, e) - 16;
    RValue u;
    InitUndefined(u);
    VM_Poke<RValue>(sp, u);
    return sp;
}
unsigned char* FakeRet(uint32_t, unsigned char* sp, const unsigned char*, VMExec* e) {
    if (e->retCount == 0) return EndRun(e, sp);
    RValue v = VM_PeekValue(sp);
    unsigned char* end = PerformReturn(sp, e);
    VM_Poke<RValue>(end - 16, v);
    return end - 16;
}
unsigned char* FakeBranch(uint32_t w, unsigned char* sp, const unsigned char*, VMExec* e) {
    e->offs = e->curOffs + 4 * VM_Displacement(w);
    e->nextIndex = e->pOffsetMap[e->offs / 4];
    return sp;
}
unsigned char* FakePopNull(uint32_t w, unsigned char* sp, const unsigned char*, VMExec*) {
    return sp + ParamSizeOnStack((int)VM_Type1(w));
}
// pushglobal [n]: a copy of argument n of the running code.
unsigned char* FakePushArg(uint32_t, unsigned char* sp, const unsigned char* operand, VMExec* e) {
    uint32_t n = VM_Peek<uint32_t>(operand);
    RValue v = VM_PeekValue(reinterpret_cast<unsigned char*>(e->pArgs) + n * sizeof(RValue));
    return VM_PushValue(sp, v);
}
// call [id] 1: the argument counts up; at g_limit it becomes the result (or
// an error is raised), else g_callee runs with it.
unsigned char* FakeCall(uint32_t w, unsigned char* sp, const unsigned char* operand, VMExec* e) {
    int32_t id = VM_Peek<int32_t>(operand);
    if (id < 100000) { // a builtin: its result replaces the arguments
        int argc = (int)(w & 0xFFFF);
        RValue result;
        InitUndefined(result);
        the_functions[id].f_routine(result, nullptr, nullptr, argc, reinterpret_cast<RValue*>(sp));
        if (g_fDoExceptionUnwind) return sp;
        sp += argc * sizeof(RValue);
        return VM_PushValue(sp, result);
    }
    if ((w & 0xFFFF) == 0) {
        sp = VM_PushValue(sp, Real(0));
        return VM_EnterCode(e, g_callee, reinterpret_cast<RValue*>(sp), 1, nullptr);
    }
    RValue v = VM_PeekValue(sp);
    if (v.val >= g_limit) {
        g_argsInStack = reinterpret_cast<unsigned char*>(e->pArgs) >= e->pStack &&
                        reinterpret_cast<unsigned char*>(e->pArgs) < e->pStack + e->stackSize &&
                        e->pArgs == Argument && e->pArgs[0].val == g_limit;
        g_grownStack = e->stackSize;
        if (g_throwAtLimit) OvError("deep error");
        return sp;
    }
    VM_Poke<RValue>(sp, Real(v.val + 1));
    return VM_EnterCode(e, g_callee, reinterpret_cast<RValue*>(sp), 1, nullptr);
}
// pushbuiltin: records the arguments and changes argument 0.
unsigned char* FakeSeeArgs(uint32_t, unsigned char* sp, const unsigned char*, VMExec* e) {
    g_seenArgCount = g_ArgumentCount;
    for (int i = 0; i < 3 && i < g_ArgumentCount; ++i)
        g_seenKinds[i] = Argument[i].kind;
    Argument[0] = Real(42);
    (void)e;
    return VM_PushValue(sp, Real(1));
}

// Writes the stand-ins over a decoded buffer's handler list.
void UseFakes(VMBuffer* b, VMHandler pushBuiltin = FakeSeeArgs) {
    ASSERT_TRUE(b->convertBuffer()) << b->DecodeError();
    for (int32_t o = 0; o < b->m_size;) {
        uint32_t w = VM_Peek<uint32_t>(b->m_pBuffer + o);
        VMHandler& h = b->m_pConvertedBuffer[b->m_pJumpBuffer[o / 4]];
        switch (VM_Opcode(w)) {
        case eVMO_PushImmediate:
            h = FakePushImm;
            break;
        case eVMO_Conv:
            h = FakeToValue;
            break;
        case eVMO_Exit:
            h = FakeExit;
            break;
        case eVMO_PopNull:
            h = FakePopNull;
            break;
        case eVMO_Ret:
            h = FakeRet;
            break;
        case eVMO_Branch:
            h = FakeBranch;
            break;
        case eVMO_PushGlobal:
            h = FakePushArg;
            break;
        case eVMO_Call:
            h = FakeCall;
            break;
        case eVMO_PushBuiltin:
            h = pushBuiltin;
            break;
        default:
            break;
        }
        o += VM_InstructionLength(w);
    }
}

CCode* MakeCode(std::initializer_list<uint32_t> words, uint32_t args = 0,
                VMHandler pushBuiltin = FakeSeeArgs) {
    CCode* code = new CCode(0, false);
    code->m_pVM = MakeBuffer(words);
    code->m_args = args;
    UseFakes(code->m_pVM, pushBuiltin);
    return code;
}

const uint32_t kPushArg0[] = {Word(eVMO_PushGlobal, eVMT_Variable) | kOperand, 0};
const uint32_t kCallOne = Word(eVMO_Call, eVMT_Int32, 0, 1) | kOperand;

int LiveLocals() {
    int n = 0;
    for (int i = 0; i < g_slotObjects.m_capacity; ++i) {
        OvObjectBase* obj = g_slotObjects.m_pObjects[i];
        if (obj != nullptr && obj->m_pClassName != nullptr && std::string(obj->m_pClassName) == "Locals") ++n;
    }
    return n;
}

class VMExecTest : public VMTest {
protected:
    void TearDown() override {
        delete g_callee;
        g_callee = nullptr;
        g_throwAtLimit = false;
        VMTest::TearDown();
    }
};

TEST_F(VMExecTest, ArgumentsArePaddedAndCopiedBackAndAnEmptyStackLeavesTheResult) {
    CCode* code = MakeCode({Word(eVMO_PushBuiltin, eVMT_Variable) | kOperand, 0, RetValue()}, 3);
    RValue args[2] = {Real(7), Real(8)};
    RValue result = Real(-1);
    VM::Exec(code, nullptr, nullptr, &result, nullptr, 1, args, 0, nullptr);
    EXPECT_EQ(g_seenArgCount, 3);
    EXPECT_EQ(g_seenKinds[1], (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(g_seenKinds[2], (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(args[0].val, 42) << "the final value is copied back";
    EXPECT_EQ(args[1].val, 8) << "only argc values are copied back";
    EXPECT_EQ(result.val, 1);
    delete code;

    CCode* nothing = MakeCode({Exit()});
    result = Real(-1);
    VM::Exec(nothing, nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(result.val, -1) << "no value on the stack: the result is untouched";
    EXPECT_EQ(g_pCurrentExec, nullptr);
    EXPECT_EQ(stackPages.inUse, 0);
    delete nothing;
}

TEST_F(VMExecTest, CalledCodeFallingOffItsEndReturnsZeroAndExitReturnsUndefined) {
    CCode* caller = MakeCode({Word(eVMO_Call, eVMT_Int32, 0, 0) | kOperand, 100000, RetValue()});
    struct Case {
        std::initializer_list<uint32_t> callee;
        uint32_t kind;
    } cases[] = {{{PushImm(1), Word(eVMO_PopNull, eVMT_Int32)}, VALUE_REAL}, {{Exit()}, VALUE_UNDEFINED}};
    for (const Case& c : cases) {
        g_callee = MakeCode(c.callee);
        RValue result = Real(-1);
        VM::Exec(caller, nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
        EXPECT_EQ(result.kind, c.kind);
        if (c.kind == VALUE_REAL) {
            EXPECT_EQ(result.val, 0);
        }
        delete g_callee;
        g_callee = nullptr;
    }
    delete caller;
}

TEST_F(VMExecTest, DeepCallsGrowTheStackAndKeepTheirArguments) {
    g_limit = 400;
    g_callee = MakeCode({kPushArg0[0], kPushArg0[1], kCallOne, 100000, RetValue()}, 1);
    RValue args[1] = {Real(0)};
    RValue result = Real(-1);
    int returns = g_retCount;
    VM::Exec(g_callee, nullptr, nullptr, &result, nullptr, 1, args, 0, nullptr);
    EXPECT_EQ(result.val, 400);
    EXPECT_TRUE(g_argsInStack) << "the running code's arguments moved with the stack";
    EXPECT_GT(g_grownStack, VM_STACK_SIZE);
    EXPECT_EQ(g_retCount - returns, 400);
    EXPECT_EQ(stackPages.inUse, 0);
}

TEST_F(VMExecTest, ARunAnExceptionEndsGivesBackItsStackLocalsAndGlobals) {
    g_limit = 5;
    g_throwAtLimit = true;
    g_fErrorsThrow = true;
    g_callee = MakeCode({kPushArg0[0], kPushArg0[1], kCallOne, 100000, RetValue()}, 1);
    RValue outer[2] = {Real(1), Real(2)};
    Argument = outer;
    g_ArgumentCount = 2;
    RValue args[1] = {Real(0)};
    try {
        VM::Exec(g_callee, nullptr, nullptr, nullptr, nullptr, 1, args, 0, nullptr);
        ADD_FAILURE() << "the error left the run";
    } catch (const OvFRLException& e) {
        EXPECT_STREQ(e.Message(), "deep error");
    }
    EXPECT_EQ(g_pCurrentExec, nullptr);
    EXPECT_EQ(Argument, outer);
    EXPECT_EQ(g_ArgumentCount, 2);
    EXPECT_EQ(stackPages.inUse, 0);
    EXPECT_EQ(LiveLocals(), 0) << "the locals of every frame were released";
}

TEST_F(VMExecTest, AThrowInACalledScriptIsCaughtByTheCallersTry) {
    Function_Add("@@try_hook@@", F_JSTryHook, 2, false);
    Function_Add("@@throw@@", F_JSThrow, 1, false);
    int tryHook = -1, doThrow = -1;
    ASSERT_TRUE(Code_Function_Find("@@try_hook@@", &tryHook));
    ASSERT_TRUE(Code_Function_Find("@@throw@@", &doThrow));
    const uint32_t call2 = Word(eVMO_Call, eVMT_Int32, 0, 2) | kOperand;
    const uint32_t call1 = Word(eVMO_Call, eVMT_Int32, 0, 1) | kOperand;
    const uint32_t call0 = Word(eVMO_Call, eVMT_Int32, 0, 0) | kOperand;
    const uint32_t popValue = Word(eVMO_PopNull, eVMT_Variable);
    const uint32_t toValue = Word(eVMO_Conv, eVMT_Int32, eVMT_Variable); // keeps the constant
    // try { callee(); } catch (e) { return e; }  -- the catch block at 52
    CCode* caller = MakeCode({PushImm(-1), toValue, PushImm(52), toValue, call2, (uint32_t)tryHook, popValue,
                              call0, 100000, popValue, PushImm(0), toValue, RetValue(), RetValue()});
    // callee: throw 5
    g_callee = MakeCode({PushImm(5), ToValue(), call1, (uint32_t)doThrow, RetValue()});
    RValue result = Real(-1);
    int returns = g_retCount;
    VM::Exec(caller, nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(result.kind, (uint32_t)VALUE_REAL);
    EXPECT_EQ(result.val, 5) << "the catch block returned the thrown value";
    EXPECT_EQ(g_retCount - returns, 1) << "the unwinder returned from the callee";
    EXPECT_FALSE(g_fDoExceptionUnwind);
    EXPECT_EQ(LiveLocals(), 0);
    EXPECT_EQ(stackPages.inUse, 0);
    delete caller;
}

int g_nestDepth = 0;
int g_maxInUse = 0;
CCode* g_nestCode = nullptr;
unsigned char* FakeNest(uint32_t, unsigned char* sp, const unsigned char*, VMExec*) {
    if (++g_nestDepth < 32) VM::Exec(g_nestCode, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr);
    if (stackPages.inUse > g_maxInUse) g_maxInUse = stackPages.inUse;
    return VM_PushValue(sp, Real(g_nestDepth));
}

int Blocks() {
    int n = 0;
    for (unsigned char* b = stackPages.blocks; b != nullptr; memcpy(&b, b, sizeof b))
        ++n;
    return n;
}

TEST_F(VMExecTest, TheThirtySecondNestedRunTakesASecondBlock) {
    g_nestCode = MakeCode({Word(eVMO_PushBuiltin, eVMT_Variable) | kOperand, 0, RetValue()}, 0, FakeNest);
    int freeBefore = stackPages.freeCount;
    int blocksBefore = Blocks();
    VM::Exec(g_nestCode, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(g_maxInUse, 32);
    EXPECT_EQ(stackPages.inUse, 0);
    EXPECT_EQ(stackPages.freeCount, VM_PAGES_PER_BLOCK * Blocks());
    if (freeBefore < 32) {
        EXPECT_GT(Blocks(), blocksBefore);
    }
    delete g_nestCode;
}

TEST_F(VMExecTest, TheInstructionLimitStopsALoop) {
    CCode* loop = MakeCode({Branch(eVMO_Branch, 0)});
    g_VMInstructionLimit = g_InstructionCount + 1000;
    RValue result = Real(-1);
    VM::Exec(loop, nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_GE(g_InstructionCount, g_VMInstructionLimit);
    EXPECT_EQ(result.val, -1);
    EXPECT_EQ(stackPages.inUse, 0);
    delete loop;
}

TEST_F(VMExecTest, MalformedCodeIsReportedAndNotRun) {
    CCode* bad = new CCode(0, false);
    bad->m_pName = "frl_Script_bad";
    bad->m_pVM = MakeBuffer({Word(eVMO_PopNull, eVMT_Variable)});
    g_fErrorsThrow = true;
    try {
        VM::Exec(bad, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr);
        ADD_FAILURE() << "malformed code ran";
    } catch (const OvFRLException& e) {
        EXPECT_EQ(std::string(e.Message()),
                  "Malformed bytecode in frl_Script_bad: stack underflow at offset 0");
    }
    EXPECT_EQ(stackPages.inUse, 0);
    delete bad;
}

} // namespace
