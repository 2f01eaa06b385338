// Error structs, throwing script values, and the unhandled-exception handler.
#include "engine/script/object/error_objects.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/code/globals.h"
#include "engine/script/object/object_builtins.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/object/script_ref.h"
#include "engine/script/code/variable_names.h"
#include "engine/host/engine_services.h"
#include "engine/script/script_services.h"
#include "engine/script/vm/vm_exec.h"
#include "tests/script/value_builders.h"
#include "tests/script/vm/vm_recorder.h"

using testvalues::ErrorOf;
using testvalues::Make;
using testvalues::Num;
using testvalues::Unset;

namespace {

OvRValue& frl_Script_onCrash(CInstance*, CInstance*, OvRValue& result, int, OvRValue**) {
    return result;
}

void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

RValue Struct(OvObjectBase* obj) {
    RValue v = Make(VALUE_OBJECT);
    v.pObj = obj;
    return v;
}

const RValue* Member(OvObjectBase* obj, const char* name) {
    int slot = Code_Variable_Find_Slot_From_Name(obj, name);
    return slot < 0 ? nullptr : obj->InternalReadOvVar(slot);
}

std::string Text(const RValue* v) {
    if (v == nullptr || (v->kind & MASK_KIND_RVALUE) != VALUE_STRING || v->pRefString == nullptr)
        return "<not a string>";
    return v->pRefString->get() ? v->pRefString->get() : "";
}

class ErrorObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Code_Variable_Init(8, 8, 0);
        Function_Add("nothing", F_Nothing, 0, true);
        m_row = {"frl_Script_onCrash", reinterpret_cast<OvAnyFn>(frl_Script_onCrash), nullptr};
        m_script.m_pName = "frl_Script_onCrash";
        m_script.m_pFunc = &m_row;
        m_items[0] = &m_script;
        Script_Main_items = m_items;
        Script_Main_number = 1;
        g_pGCObjectContainer = new GCObjectContainer();
        g_fErrorsThrow = true;
        // Names made at run time are known by name (as in current data files).
        g_subFunctionsOption = true;
    }
    void TearDown() override {
        // The script table is the test's own.
        Script_Main_items = nullptr;
        Script_Main_number = 0;
        Engine_ResetForTests();
    }

    // Calls a builtin with one owned argument, released however the call ends.
    static OvRValue Call(OvBuiltinFn fn, RValue arg) {
        OvRValue owned;
        static_cast<RValue&>(owned) = arg;
        OvRValue result;
        result.kind = VALUE_UNDEFINED;
        fn(result, nullptr, nullptr, 1, &owned);
        return result;
    }

    CScript m_script;
    CScript* m_items[1];
    SOvFuncRow m_row;
};

TEST_F(ErrorObjectsTest, ErrorStructHasNameMessageCallstackAndHolder) {
    RValue message;
    OvSetString(&message, "bad thing");
    OvRValue error;
    F_JSRangeErrorCall(error, nullptr, nullptr, 1, &message);
    FREE_RValue(&message);

    ASSERT_EQ(error.kind, VALUE_OBJECT);
    OvObjectBase* obj = error.pObj;
    EXPECT_STREQ(obj->m_pClassName, "Error");
    EXPECT_EQ(obj->m_pPrototype, nullptr) << "the kind's prototype global is null here";
    EXPECT_TRUE(obj->IsExtensible());
    EXPECT_EQ(Text(Member(obj, "message")), "bad thing");
    EXPECT_EQ(Text(Member(obj, "name")), "RangeError");
    EXPECT_EQ(Text(Member(obj, "callstack")), "");
    for (const char* name : {"message", "name", "callstack"})
        EXPECT_EQ(Member(obj, name)->flags, 0u) << name;

    const RValue* holder = obj->InternalReadOvVar(0);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->kind, VALUE_OBJECT);
    EXPECT_EQ(holder->flags, 6u);
    const RValue* constructor = Member(holder->pObj, "constructor");
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor->pObj, obj);
    EXPECT_EQ(constructor->flags, 6u);

    // Without arguments the message is empty.
    OvRValue bare;
    F_JSTypeErrorCall(bare, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Text(Member(bare.pObj, "message")), "");
    EXPECT_EQ(Text(Member(bare.pObj, "name")), "TypeError");
}

TEST_F(ErrorObjectsTest, UncaughtThrowsLeaveAsOvFRLException) {
    // A string: reported with its text.
    RValue text;
    OvSetString(&text, "boom");
    EXPECT_EQ(ErrorOf([&] { Call(F_JSThrow, text); }), "Unable to find a handler for exception boom\n");
    EXPECT_FALSE(g_fThrownExceptionUnwinding) << "a throw nothing caught is over";
    EXPECT_EQ(Text(&g_exceptionVar), "boom");

    // A number goes through the number text.
    EXPECT_EQ(ErrorOf([&] { Call(F_JSThrow, Num(2.5)); }), "Unable to find a handler for exception 2.5\n");

    // An engine error struct has no toString: it reads "name: message".
    EXPECT_EQ(ErrorOf([] { JSThrowSyntaxError("unexpected end"); }),
              "Unable to find a handler for exception SyntaxError: unexpected end\n\n");
    EXPECT_EQ(ErrorOf([] {
                  OvRValue result;
                  JS_Global_unimplemented(result, nullptr, nullptr, 0, nullptr);
              }),
              "Unable to find a handler for exception ReferenceError: unimplemented function\n\n");

    // Any other struct without a toString reads as its value text.
    OvRValue plain;
    JS_StandardBuiltInObjectConstructor(plain, nullptr, nullptr, 0, nullptr);
    plain.pObj->Add("code", 5.0, 7);
    EXPECT_EQ(ErrorOf([&] { Call(F_JSThrow, plain); }),
              "Unable to find a handler for exception { code : 5 }\n");

    // A type error is a plain script error.
    EXPECT_EQ(ErrorOf([] { JSThrowTypeError("not callable"); }), "not callable");

    // While errors are suppressed the builtin goes on and the error is only noted.
    g_fSuppressErrors = true;
    Code_Error_Occured = false;
    JSThrowRangeError("too far");
    EXPECT_TRUE(Code_Error_Occured);
    EXPECT_EQ(Text(Member(g_exceptionVar.pObj, "name")), "RangeError");
}

TEST_F(ErrorObjectsTest, ScriptExceptionStructIsRethrownWithItsFields) {
    RValue caught = Unset();
    try {
        SOvStackTrace outer("frl_Script_scrOuter", 3);
        SOvStackTrace inner("frl_Script_scrInner", 8);
        OvErrorC("division by zero");
    } catch (const OvFRLException& e) {
        COPY_RValue(&caught, &e.m_value);
    }
    ASSERT_EQ(caught.kind, VALUE_OBJECT);
    OvObjectBase* obj = caught.pObj;
    EXPECT_EQ(Text(Member(obj, "message")), "division by zero");
    EXPECT_NE(Text(Member(obj, "longMessage")).find("division by zero"), std::string::npos);
    const RValue* stack = Member(obj, "stacktrace");
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->kind, VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(stack->pRefArray), 2);
    EXPECT_EQ(Text(Array_GetEntry(stack->pRefArray, 0)), "frl_Script_scrInner (line 8)");
    EXPECT_EQ(Text(Array_GetEntry(stack->pRefArray, 1)), "frl_Script_scrOuter (line 3)");

    // Throwing it again from script code leaves as the same struct.
    try {
        Call(F_JSThrow, caught);
        FAIL() << "the exception struct is thrown natively";
    } catch (const OvFRLException& e) {
        ASSERT_EQ(e.m_value.kind, VALUE_OBJECT);
        EXPECT_EQ(e.m_value.pObj, obj);
        EXPECT_STREQ(e.Message(), "division by zero");
    }
}

// The throw protocol with a handler found: a builtin runs its steps inside a
// bytecode run that has entered a try with a catch block, so every search
// finds that block and points the run at it.
int g_catchOffset = -1;
void CatchAndFinallySteps(RValue& result, CInstance*, CInstance*, int, RValue*) {
    VMExec* run = g_pCurrentExec;
    ASSERT_NE(run, nullptr);
    int32_t offs = run->offs, next = run->nextIndex;
    // Whether a search since the last question found the catch block.
    auto walked = [run] {
        bool found = run->offs == g_catchOffset;
        run->offs = -1;
        return found;
    };
    run->offs = -1;
    OvRValue text, thrown;
    OvSetString(&text, "oops");
    thrown.kind = VALUE_UNDEFINED;
    F_JSThrow(thrown, nullptr, nullptr, 1, &text);
    EXPECT_TRUE(walked());
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    EXPECT_EQ(Text(&g_exceptionVar), "oops");

    OvRValue passed;
    F_JSFinishFinally(passed, nullptr, nullptr, 0, nullptr);
    EXPECT_TRUE(walked()) << "the finally block carries the throw on";
    EXPECT_EQ(Text(&passed), "oops");

    F_JSFinishCatch(passed, nullptr, nullptr, 0, nullptr);
    EXPECT_FALSE(g_fThrownExceptionUnwinding);
    OvRValue after;
    after.kind = VALUE_UNDEFINED;
    F_JSFinishFinally(after, nullptr, nullptr, 0, nullptr);
    EXPECT_FALSE(walked()) << "a finally block after the catch passes nothing on";
    EXPECT_EQ(after.kind, VALUE_UNDEFINED);
    // The run goes on after this call, not in the catch block.
    run->offs = offs;
    run->nextIndex = next;
    g_fDoExceptionUnwind = false;
    InitUndefined(result);
}

TEST_F(ErrorObjectsTest, CatchAndFinallyWithAHandlerFound) {
    Function_Add("@@try_hook@@", F_JSTryHook, 2, false);
    Function_Add("@@try_unhook@@", F_JSTryUnHook, 0, false);
    Function_Add("catch_and_finally_steps", CatchAndFinallySteps, 0, false);
    int hook = -1, unhook = -1, steps = -1;
    ASSERT_TRUE(Code_Function_Find("@@try_hook@@", &hook));
    ASSERT_TRUE(Code_Function_Find("@@try_unhook@@", &unhook));
    ASSERT_TRUE(Code_Function_Find("catch_and_finally_steps", &steps));
    // try { steps() } catch { }, with the catch block's offset filled in
    auto program = [&](int catchOffset) {
        return vmfixture::Assembled("pushim -1\nconv.i.v\npushim " + std::to_string(catchOffset) +
                                    "\nconv.i.v\ncall.i " + std::to_string(hook) + ", 2\npopz.v\ncall.i " +
                                    std::to_string(steps) + ", 0\npopz.v\ncall.i " + std::to_string(unhook) +
                                    ", 0\npopz.v\nexit\nc:\npopz.v\nexit\n");
    };
    g_catchOffset = (int)program(0).size() - 8; // the catch block's two words end the code
    std::vector<unsigned char> bytes = program(g_catchOffset);
    CCode code(0, false);
    code.m_pVM = vmfixture::BufferOver(bytes);
    VM::Exec(&code, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_FALSE(g_fThrownExceptionUnwinding);
    EXPECT_EQ(g_pCurrentExec, nullptr);
}

TEST_F(ErrorObjectsTest, UnhandledHandlerTakesCallablesAndKeepsThemAsRoots) {
    OvRValue previous = Call(F_ExceptionUnhandledHandler, Num(100000));
    EXPECT_EQ(previous.kind, VALUE_UNDEFINED) << "no handler at first";
    ASSERT_EQ(g_unhandledException.kind, VALUE_OBJECT);
    auto* method = static_cast<CScriptRef*>(g_unhandledException.pObj);
    ASSERT_EQ(method->m_kind, OBJECT_KIND_SCRIPTREF);
    EXPECT_EQ(method->m_pCompiledFunction, frl_Script_onCrash);
    EXPECT_TRUE(g_pGCObjectContainer->Contains(method));

    // A builtin id, then undefined to remove it; each answer is the handler before.
    OvRValue second = Call(F_ExceptionUnhandledHandler, testvalues::Int32(0));
    EXPECT_EQ(second.pObj, method);
    EXPECT_FALSE(g_pGCObjectContainer->Contains(method));
    OvObjectBase* builtin = g_unhandledException.pObj;
    EXPECT_TRUE(g_pGCObjectContainer->Contains(builtin));
    OvRValue third = Call(F_ExceptionUnhandledHandler, Make(VALUE_UNDEFINED));
    EXPECT_EQ(third.pObj, builtin);
    EXPECT_EQ(g_unhandledException.kind, VALUE_UNDEFINED);
    EXPECT_FALSE(g_pGCObjectContainer->Contains(builtin));

    RValue text;
    OvSetString(&text, "handler");
    RValue array = Make(VALUE_ARRAY);
    array.pRefArray = ARRAY_RefAlloc();
    struct Case {
        RValue handler;
        std::string error;
    } cases[] = {
        {text, "argument needs to be callable"},
        {Make(VALUE_NULL), "argument needs to be callable"},
        {testvalues::Ref(1), "argument needs to be callable"},
        {Struct(OvObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false)),
         "argument needs to be callable"},
        {array, "unhandled type for JS_IsCallable 2"},
        {Num(-1), "attempting to call invalid function with script index -1"},
        {Num(57), "attempting to call invalid function with script index 57"},
        {Num(100001), "attempting to call invalid function with script index 100001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { Call(F_ExceptionUnhandledHandler, c.handler); }), c.error);
    EXPECT_EQ(g_unhandledException.kind, VALUE_UNDEFINED) << "refused handlers change nothing";
}

} // namespace
