// Calling methods from engine code: builtin function objects, bound selves,
// bytecode scripts (whose bytecode records its run), compiled functions,
// constructors, and the callability test.
#include <gtest/gtest.h>

#include <vector>

#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_model.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/script_services.h"
#include "tests/script/gc_fixture.h"
#include "engine/script/code/function_table.h"
#include "engine/script/vm/vm_exec.h"
#include "tests/script/value_builders.h"
#include "tests/script/vm/vm_recorder.h"

namespace {

using namespace testvalues;

struct Recorded {
    OvObjectBase* self = nullptr;
    OvObjectBase* other = nullptr;
    OvObjectBase* locals = nullptr;
    std::vector<RValue> args;
    int runs = 0;
} g_rec;

void RecordBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ++g_rec.runs;
    g_rec.self = reinterpret_cast<OvObjectBase*>(self);
    g_rec.other = reinterpret_cast<OvObjectBase*>(other);
    g_rec.args.assign(args, args + argc);
    result = Num(argc);
}

// Called by the bytecode of the test's methods: records the run.
void RecordRun(RValue& result, CInstance*, CInstance*, int, RValue*) {
    VMExec* run = g_pCurrentExec;
    ++g_rec.runs;
    g_rec.self = run->pSelf;
    g_rec.other = run->pOther;
    g_rec.locals = run->pLocals;
    g_rec.args.assign(run->pArgs, run->pArgs + run->argCount);
    result = Make(VALUE_UNDEFINED);
}

OvRValue& RecordCompiled(CInstance* self, CInstance*, OvRValue& result, int argc, OvRValue** args) {
    ++g_rec.runs;
    g_rec.self = reinterpret_cast<OvObjectBase*>(self);
    g_rec.args.clear();
    for (int i = 0; i < argc; ++i)
        g_rec.args.push_back(*args[i]);
    result.val = 7;
    result.kind = VALUE_REAL;
    return result;
}

class MethodCallTest : public gcfixture::CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_rec = Recorded{};
        g_fErrorsThrow = true;
        // The methods' bytecode records its run and gives 99.
        Function_Add("record_run", RecordRun, 0, false);
        bytecode_ = vmfixture::CallThenReal(the_numb - 1, 99);
    }
    RValue Value(OvObjectBase* obj, const char* keepAs) {
        global_->Add(keepAs, obj, 7);
        RValue v = Make(VALUE_OBJECT);
        v.pObj = obj;
        return v;
    }
    // A method running a bytecode script whose code has the given flags.
    CScriptRef* BytecodeMethod(uint32_t codeFlags, int declared) {
        // The script owns its code object and deletes it with itself.
        delete script_.m_pCode;
        script_.m_pCode = new CCode(0, false);
        script_.m_pCode->m_flags = codeFlags;
        script_.m_pCode->m_pVM = vmfixture::BufferOver(bytecode_);
        RValue v;
        OvSetScriptRef(&v);
        auto* m = static_cast<CScriptRef*>(v.pObj);
        m->m_pScript = &script_;
        m->Add("length", declared, 0);
        global_->Add("method", m, 7);
        return m;
    }
    std::vector<unsigned char> bytecode_;
    CScript script_;
};

TEST_F(MethodCallTest, BuiltinFunctionObjectRunsWithSelfAndBoundSelfWins) {
    OvObjectBase* a = Struct(1);
    OvObjectBase* b = Struct(2);
    global_->Add("a", a, 7);
    global_->Add("b", b, 7);
    RValue fn = Value(JS_SetupFunction(RecordBuiltin, 1, false), "fn");
    RValue result = Make(VALUE_UNDEFINED);
    RValue args[2] = {Num(1), Num(2)};
    EXPECT_EQ(Call_RValue(a, &result, &fn, 2, args), 0);
    EXPECT_EQ(g_rec.self, a);
    EXPECT_EQ(g_rec.other, a);
    EXPECT_EQ(result.val, 2);

    auto* method = static_cast<CScriptRef*>(fn.pObj);
    method->m_boundSelf = Make(VALUE_OBJECT);
    method->m_boundSelf.pObj = b;
    EXPECT_EQ(Call_ScriptRef(a, a, &result, method, 0, nullptr), 0);
    EXPECT_EQ(g_rec.self, b);
    EXPECT_EQ(g_rec.other, a);
}

TEST_F(MethodCallTest, CallRValueRefusesWhatIsNotAMethod) {
    RValue result = Num(5);
    RValue callee = Num(3);
    EXPECT_EQ(Call_RValue(nullptr, &result, &callee, 0, nullptr), 1);
    RValue plainStruct = Value(Struct(1), "s");
    EXPECT_EQ(Call_RValue(nullptr, &result, &plainStruct, 0, nullptr), 1);
    EXPECT_EQ(result.val, 5) << "the result is untouched";
    EXPECT_EQ(g_rec.runs, 0);
}

TEST_F(MethodCallTest, BytecodeMethodIsPaddedToItsDeclaredArguments) {
    CScriptRef* m = BytecodeMethod(0, 3);
    OvObjectBase* self = Struct(1);
    global_->Add("self", self, 7);
    RValue result = Make(VALUE_UNDEFINED);
    RValue one[1] = {Num(10)};
    EXPECT_EQ(Call_ScriptRef(self, self, &result, m, 1, one), 0);
    ASSERT_EQ(g_rec.args.size(), 3u);
    EXPECT_EQ(g_rec.args[0].val, 10);
    EXPECT_EQ(g_rec.args[1].kind, VALUE_UNDEFINED);
    EXPECT_EQ(g_rec.args[2].kind, VALUE_UNDEFINED);
    EXPECT_EQ(result.val, 99);
    EXPECT_STREQ(g_rec.locals->m_pClassName, nullptr) << "locals were freed after the call";

    RValue five[5] = {Num(1), Num(2), Num(3), Num(4), Num(5)};
    Call_ScriptRef(self, self, &result, m, 5, five);
    EXPECT_EQ(g_rec.args.size(), 5u);
}

TEST_F(MethodCallTest, LocalsKeptByTheCodeSurviveAndSeeTheScope) {
    CScriptRef* m = BytecodeMethod(2, 0);
    OvObjectBase* scope = Struct(5);
    global_->Add("scope", scope, 7);
    m->m_scope = Make(VALUE_OBJECT);
    m->m_scope.pObj = scope;
    RValue result = Make(VALUE_UNDEFINED);
    Call_ScriptRef(nullptr, nullptr, &result, m, 0, nullptr);
    ASSERT_NE(g_rec.locals, nullptr);
    EXPECT_STREQ(g_rec.locals->m_pClassName, "Locals");
    EXPECT_EQ(g_rec.locals->m_pPrev, scope);
}

TEST_F(MethodCallTest, CompiledFunctionGetsArgumentPointers) {
    RValue v;
    OvSetScriptRef(&v);
    auto* m = static_cast<CScriptRef*>(v.pObj);
    m->m_pCompiledFunction = RecordCompiled;
    global_->Add("m", m, 7);
    std::vector<RValue> args;
    for (int i = 0; i < 20; ++i)
        args.push_back(Num(i));
    RValue result = Make(VALUE_UNDEFINED);
    Call_ScriptRef(global_, global_, &result, m, 20, args.data());
    ASSERT_EQ(g_rec.args.size(), 20u);
    EXPECT_EQ(g_rec.args[19].val, 19);
    EXPECT_EQ(result.val, 7);
}

// A constructor runs on the new struct even when its method is bound, and the
// method's bound self is left as it was.
TEST_F(MethodCallTest, ConstructorRunsOnTheNewStructWithoutRebindingTheMethod) {
    CScriptRef* m = BytecodeMethod(0, 0);
    OvObjectBase* bound = Struct(1);
    global_->Add("bound", bound, 7);
    m->m_boundSelf = Make(VALUE_OBJECT);
    m->m_boundSelf.pObj = bound;
    OvObjectBase* proto = Struct(2);
    global_->Add("proto", proto, 7);
    RValue* value0 = m->InternalGetOvVar(0);
    *value0 = Make(VALUE_OBJECT);
    value0->pObj = proto;

    RValue made;
    F_JSObjectConstructor(made, reinterpret_cast<CInstance*>(m), nullptr, 0, nullptr);
    global_->Add("made", made, 7);
    EXPECT_EQ(g_rec.self, made.pObj);
    EXPECT_EQ(made.pObj->m_pPrototype, proto);
    EXPECT_EQ(m->m_boundSelf.pObj, bound);
}

TEST_F(MethodCallTest, IsCallableByKind) {
    RValue method = Value(JS_SetupFunction(RecordBuiltin, 0, false), "fn");
    RValue nullStruct = Make(VALUE_OBJECT);
    const struct {
        RValue v;
        bool callable;
    } cases[] = {{Num(1), false},
                 {Make(VALUE_UNDEFINED), false},
                 {Make(VALUE_NULL), false},
                 {Bool(true), false},
                 {Unset(), false},
                 {nullStruct, false},
                 {Value(Struct(1), "s"), false},
                 {method, true}};
    for (auto c : cases)
        EXPECT_EQ(JS_IsCallable(c.v), c.callable) << c.v.kind;
    RValue array = Make(VALUE_ARRAY);
    EXPECT_EQ(ErrorOf([&] { JS_IsCallable(array); }), "unhandled type for JS_IsCallable 2");
}

TEST_F(MethodCallTest, NewPropertyStoresOnlyObjects) {
    RValue getter = Value(JS_SetupFunction(RecordBuiltin, 0, false), "g");
    RValue args[2] = {Num(12345), getter}; // setter is not an object
    RValue acc;
    F_JSNewProperty(acc, nullptr, nullptr, 2, args);
    global_->Add("acc", acc, 7);
    RValue result = Make(VALUE_UNDEFINED);
    OvObjectBase* self = Struct(3);
    global_->Add("self", self, 7);
    Call_Accessor_Get(self, &result, &acc);
    EXPECT_EQ(g_rec.runs, 1);
    EXPECT_EQ(g_rec.self, self);
    RValue value = Num(1);
    Call_Accessor_Set(self, &value, &acc);
    EXPECT_EQ(g_rec.runs, 1) << "an absent setter does nothing";
    DoFullGC(); // the collector follows the accessor's parts
}

} // namespace

TEST_F(MethodCallTest, CallObjectFuncRunsAMethodMemberWithTheObjectAsSelf) {
    OvObjectBase* effect = Struct(1);
    global_->Add("effect", effect, 7);
    RValue fn = Value(JS_SetupFunction(RecordBuiltin, 1, false), "fn");
    effect->Add("layer_begin", fn.pObj, 7);
    effect->Add("plain", 5.0, 7);
    RValue arg = Make(VALUE_INT32);
    arg.v32 = 12;
    CallObjectFunc(effect, "layer_begin", 1, &arg);
    EXPECT_EQ(g_rec.runs, 1);
    EXPECT_EQ(g_rec.self, effect);
    ASSERT_EQ(g_rec.args.size(), 1u);
    EXPECT_EQ(g_rec.args[0].v32, 12);
    // A missing member, a member that is not a method and no object run nothing.
    CallObjectFunc(effect, "layer_end", 1, &arg);
    CallObjectFunc(effect, "plain", 1, &arg);
    CallObjectFunc(nullptr, "layer_begin", 1, &arg);
    EXPECT_EQ(g_rec.runs, 1);
}
