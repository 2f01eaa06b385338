// The object-syntax builtins: construction, literals, typeof, instanceof,
// delete, the special objects, statics and registration.
#include "engine/script/object/object_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/console.h"
#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/object/error_objects.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/globals.h"
#include "engine/script/object/method_call.h"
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

OvObjectBase* g_seenSelf;

// Called by bytecode: records the self of the run.
void RecordSelf(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_seenSelf = g_pCurrentExec->pSelf;
    InitUndefined(result);
}
CInstance* g_seenOther;
int g_constructions;

// A compiled constructor: point(x) stores x and remembers its self.
OvRValue& frl_Script_Point(CInstance* self, CInstance* other, OvRValue& result, int argc, OvRValue** args) {
    ++g_constructions;
    g_seenSelf = reinterpret_cast<OvObjectBase*>(self);
    g_seenOther = other;
    if (argc > 0) g_seenSelf->Add("x", *args[0], 7);
    return result;
}

// A compiled constructor that fails halfway.
OvRValue& frl_Script_Broken(CInstance* self, CInstance*, OvRValue& result, int, OvRValue**) {
    g_seenSelf = reinterpret_cast<OvObjectBase*>(self);
    OvErrorC("constructor failed");
    return result;
}

RValue Struct(OvObjectBase* obj) {
    RValue v = Make(VALUE_OBJECT);
    v.pObj = obj;
    return v;
}

OvObjectBase* NewStruct() {
    return OvObjectBase::Alloc(0, static_cast<int>(VALUE_UNSET), OBJECT_KIND_STRUCT, false);
}

const RValue* Member(OvObjectBase* obj, const char* name) {
    int slot = Code_Variable_Find_Slot_From_Name(obj, name);
    return slot < 0 ? nullptr : obj->InternalReadOvVar(slot);
}

std::string Text(const RValue& v) {
    if ((v.kind & MASK_KIND_RVALUE) != VALUE_STRING || v.pRefString == nullptr) return "<not a string>";
    return v.pRefString->get() ? v.pRefString->get() : "";
}

class ObjectBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Code_Variable_Init(8, 8, 0);
        m_rows[0] = {"frl_Script_Point", reinterpret_cast<OvAnyFn>(frl_Script_Point), nullptr};
        m_rows[1] = {"frl_Script_Broken", reinterpret_cast<OvAnyFn>(frl_Script_Broken), nullptr};
        m_scripts[0].m_pName = "frl_Script_Point";
        m_scripts[0].m_index = 0x80000000u; // constructor
        m_scripts[0].m_pFunc = &m_rows[0];
        m_scripts[1].m_pName = "frl_Script_Broken";
        m_scripts[1].m_index = 0x80000001u;
        m_scripts[1].m_pFunc = &m_rows[1];
        m_scripts[2].m_pName = "frl_Script_plain"; // not a constructor, no code
        m_scripts[2].m_index = 2;
        for (int i = 0; i < 3; ++i)
            m_items[i] = &m_scripts[i];
        Script_Main_items = m_items;
        Script_Main_number = 3;
        m_global = NewStruct();
        g_pGlobal = g_pScopeHead = m_global;
        g_fErrorsThrow = true;
        g_seenSelf = nullptr;
        g_seenOther = nullptr;
        g_constructions = 0;
    }
    void TearDown() override {
        // The script table is the test's own.
        Script_Main_items = nullptr;
        Script_Main_number = 0;
        Engine_ResetForTests();
    }

    // Calls a builtin with owned arguments, released however the call ends.
    static OvRValue Call(OvBuiltinFn fn, std::vector<RValue> args, CInstance* self = nullptr,
                         CInstance* other = nullptr) {
        struct Release {
            std::vector<RValue>& values;
            ~Release() {
                for (RValue& a : values)
                    FREE_RValue(&a);
            }
        } release{args};
        OvRValue result;
        result.kind = VALUE_UNDEFINED;
        fn(result, self, other, static_cast<int>(args.size()), args.data());
        return result;
    }

    CScript m_scripts[3];
    CScript* m_items[3];
    SOvFuncRow m_rows[2];
    OvObjectBase* m_global = nullptr;
};

TEST_F(ObjectBuiltinsTest, ConstructingByScriptIdMakesTheMethodOnceAndSetsUpTheStruct) {
    auto caller = reinterpret_cast<CInstance*>(NewStruct());
    OvRValue first = Call(F_JSNewFRLObject, {Num(100000), Num(7)}, caller);
    ASSERT_EQ(first.kind, VALUE_OBJECT);
    OvObjectBase* obj = first.pObj;
    EXPECT_EQ(g_seenSelf, obj) << "the constructor runs on the new struct";
    EXPECT_EQ(g_seenOther, caller) << "the caller's self is other";
    EXPECT_STREQ(obj->m_pClassName, "frl_Script_Point");
    ASSERT_NE(Member(obj, "x"), nullptr);
    EXPECT_EQ(Member(obj, "x")->val, 7);

    // The method now lives in the global named after the script; its static
    // object is the prototype of what it builds.
    const RValue* global = Member(m_global, "Point");
    ASSERT_NE(global, nullptr);
    ASSERT_EQ(global->kind, VALUE_OBJECT);
    auto* method = static_cast<CScriptRef*>(global->pObj);
    ASSERT_EQ(method->m_kind, OBJECT_KIND_SCRIPTREF);
    ASSERT_NE(method->m_pStatic, nullptr);
    EXPECT_EQ(obj->m_pPrototype, method->m_pStatic);
    EXPECT_NE(obj->m_pDefineOwnProperty, nullptr) << "standard object set-up";

    OvRValue second = Call(F_JSNewFRLObject, {Num(100000), Num(8)});
    EXPECT_EQ(Member(m_global, "Point")->pObj, method) << "a second construction finds the method";
    EXPECT_NE(second.pObj, obj);
    EXPECT_EQ(second.pObj->m_pPrototype, method->m_pStatic) << "instances share the static object";
    EXPECT_EQ(g_constructions, 2);
}

TEST_F(ObjectBuiltinsTest, ConstructorRunsOnTheNewStructAndLeavesTheBoundSelfAlone) {
    // A method bound to another struct: `new` must still run it on the new
    // struct, and the method must not keep the struct it built.
    OvObjectBase* bound = NewStruct();
    OvRValue method;
    OvSetScriptRef(&method, frl_Script_Point, bound);
    auto* ref = static_cast<CScriptRef*>(method.pObj);
    ASSERT_NE(ref->m_flags & OBJ_FLAG_CONSTRUCTOR, 0u);

    OvRValue made = Call(F_JSNewFRLObject, {method, Num(1)});
    EXPECT_EQ(g_seenSelf, made.pObj);
    EXPECT_EQ(ref->m_boundSelf.kind, VALUE_OBJECT);
    EXPECT_EQ(ref->m_boundSelf.pObj, bound) << "bound self is unchanged after the construction";
    EXPECT_EQ(Member(bound, "x"), nullptr) << "nothing was written to the bound struct";

    // The same for a bytecode constructor.
    // Its bytecode records the self it runs with.
    Function_Add("record_self", RecordSelf, 0, false);
    std::vector<unsigned char> recordSelf = vmfixture::CallThenReal(the_numb - 1, 0);
    CCode code(2, false);
    code.m_pVM = vmfixture::BufferOver(recordSelf);
    m_scripts[2].m_pCode = &code;
    OvRValue bytecode;
    OvSetScriptRef(&bytecode);
    auto* bref = static_cast<CScriptRef*>(bytecode.pObj);
    bref->m_pScript = &m_scripts[2];
    bref->m_flags |= OBJ_FLAG_CONSTRUCTOR;
    bref->m_boundSelf = Struct(bound);
    OvRValue fromBytecode = Call(F_JSNewFRLObject, {bytecode});
    m_scripts[2].m_pCode = nullptr;
    EXPECT_EQ(g_seenSelf, fromBytecode.pObj);
    EXPECT_EQ(bref->m_boundSelf.pObj, bound);

    // A failing constructor leaves the bound self as it was too.
    OvRValue broken;
    OvSetScriptRef(&broken, frl_Script_Broken, bound);
    EXPECT_EQ(ErrorOf([&] { Call(F_JSNewFRLObject, {broken}); }), "constructor failed");
    EXPECT_EQ(static_cast<CScriptRef*>(broken.pObj)->m_boundSelf.pObj, bound);
    EXPECT_NE(g_seenSelf, bound);
}

TEST_F(ObjectBuiltinsTest, ConstructionReports) {
    OvRValue plainMethod;
    OvSetScriptRef(&plainMethod); // no constructor flag
    struct Case {
        const char* what;
        RValue constructor;
        std::string error;
    } cases[] = {
        {"a number that names no script", Num(5), "Trying to construct something that isn't a function"},
        {"a script id out of range", Num(100009), "Trying to construct something that isn't a function"},
        {"a struct that is not a method", Struct(NewStruct()),
         "Trying to construct something that isn't a function"},
        {"a method of a plain function", plainMethod, "target function for 'new' must be a constructor"},
        {"an unset constructor (uncaught ReferenceError)", Unset(),
         "Unable to find a handler for exception ReferenceError: Trying to find a constructor which does not "
         "exist\n\n"},
    };
    for (const Case& c : cases) {
        RValue arg = c.constructor;
        EXPECT_EQ(ErrorOf([&] {
                      OvRValue result;
                      result.kind = VALUE_UNDEFINED;
                      F_JSNewFRLObject(result, nullptr, nullptr, 1, &arg);
                  }),
                  c.error)
            << c.what;
    }
}

TEST_F(ObjectBuiltinsTest, StructAndArrayLiterals) {
    RValue a, b;
    OvSetString(&a, "a");
    OvSetString(&b, "b");
    RValue text;
    OvSetString(&text, "hello");
    OvRValue lit = Call(F_JSNewObject, {a, Num(1), b, text});
    ASSERT_EQ(lit.kind, VALUE_OBJECT);
    const RValue* ma = Member(lit.pObj, "a");
    const RValue* mb = Member(lit.pObj, "b");
    ASSERT_NE(ma, nullptr);
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(ma->val, 1);
    EXPECT_EQ(ma->flags, 7u);
    EXPECT_EQ(Text(*mb), "hello") << "the string outlives the literal's argument";
    EXPECT_EQ(mb->flags, 7u);
    EXPECT_STREQ(lit.pObj->m_pClassName, "Object");

    int64_t owner = g_CurrentArrayOwner = 42;
    OvRValue arr = Call(F_NewFRLArray, {Num(10), Num(20), Num(30)});
    EXPECT_EQ(g_CurrentArrayOwner, owner) << "the owner is restored";
    ASSERT_EQ(arr.kind, VALUE_ARRAY);
    RefDynamicArrayOfRValue* array = arr.pRefArray;
    ASSERT_EQ(Array_GetLength(array), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Array_GetEntry(array, i)->val, 10.0 * (i + 1));
    EXPECT_EQ(Array_GetOwner(array), 0) << "no copy-on-write owner";
    g_CurrentArrayOwner = 0;

    OvRValue empty = Call(F_NewFRLArray, {});
    EXPECT_EQ(Array_GetLength(empty.pRefArray), 0);
}

TEST_F(ObjectBuiltinsTest, TypeofEveryKind) {
    OvRValue method;
    OvSetScriptRef(&method);
    OvRValue arr = Call(F_NewFRLArray, {Num(1)});
    RValue str;
    OvSetString(&str, "x");
    struct Case {
        RValue value;
        const char* text;
    } cases[] = {
        {Num(1), "number"},
        {testvalues::Int32(3), "number"},
        {Make(VALUE_INT64, 5), "number"},
        {testvalues::Ref(2), "number"},
        {str, "string"},
        {Make(VALUE_UNDEFINED), "undefined"},
        {Unset(), "undefined"},
        {method, "function"},
        {Struct(NewStruct()), "object"},
        {Struct(nullptr), "object"},
        {Make(VALUE_NULL), "object"},
        {testvalues::Bool(true), "boolean"},
        {arr, "[[unknown]]"},
        {Make(VALUE_PTR), "[[unknown]]"},
        {Make(VALUE_VEC3), "[[unknown]]"},
        {Make(VALUE_ACCESSOR), "[[unknown]]"},
        {Make(VALUE_ITERATOR), "[[unknown]]"},
    };
    for (Case& c : cases) {
        OvRValue result;
        result.kind = VALUE_UNDEFINED;
        F_JSTypeof(result, nullptr, nullptr, 1, &c.value);
        EXPECT_EQ(Text(result), c.text) << "kind " << c.value.kind;
    }
    FREE_RValue(&str);
}

TEST_F(ObjectBuiltinsTest, InstanceofFollowsThePrototypeChain) {
    OvObjectBase* fn = JS_SetupFunction(nullptr, 0, true);
    OvObjectBase* proto = NewStruct();
    RValue* value0 = fn->InternalGetOvVar(0);
    *value0 = Struct(proto);

    OvObjectBase* middle = NewStruct();
    middle->m_pPrototype = proto;
    OvObjectBase* deep = NewStruct();
    deep->m_pPrototype = middle;
    OvObjectBase* stranger = NewStruct();
    stranger->m_pPrototype = NewStruct();

    struct Case {
        RValue value;
        bool expected;
    } cases[] = {
        {Struct(deep), true},      {Struct(middle), true}, {Struct(proto), false},
        {Struct(stranger), false}, {Num(3), false},        {Struct(nullptr), false},
    };
    for (const Case& c : cases) {
        OvRValue r = Call(F_JSInstanceOf, {Struct(fn), c.value});
        EXPECT_EQ(r.kind, VALUE_BOOL);
        EXPECT_EQ(r.val != 0.0, c.expected);
    }

    // A function whose value 0 is no struct; a function without the hook; not functions.
    OvObjectBase* noProto = JS_SetupFunction(nullptr, 0, false);
    OvRValue bare;
    OvSetScriptRef(&bare);
    struct Report {
        RValue constructor;
        RValue value;
        std::string error;
    } reports[] = {
        {Struct(noProto), Struct(deep), "Left-hand side of instanceof is not an object"},
        {bare, Struct(deep), "Trying to find instances of something which isn't a function (1)"},
        {Struct(NewStruct()), Struct(deep),
         "Trying to find instances of something which isn't a function (2)"},
        {Num(1), Struct(deep), "Trying to look for instances of something which isn't an object"},
        {Struct(fn), Unset(),
         "Unable to find a handler for exception ReferenceError: lhs of instanceof does not "
         "exist\n\n"},
        {Unset(), Struct(deep),
         "Unable to find a handler for exception ReferenceError: rhs of instanceof does not "
         "exist\n\n"},
    };
    for (const Report& r : reports)
        EXPECT_EQ(ErrorOf([&] { Call(F_JSInstanceOf, {r.constructor, r.value}); }), r.error);
    // A struct value holding no object as constructor answers false quietly.
    EXPECT_EQ(Call(F_JSInstanceOf, {Struct(nullptr), Struct(deep)}).val, 0.0);
}

TEST_F(ObjectBuiltinsTest, DeleteReleasesOnlyTheArgument) {
    OvObjectBase* obj = NewStruct();
    obj->Add("kept", 1.0, 2); // configurable
    obj->Add("fixed", 2.0, 0);
    RValue arg = Struct(obj);
    OvRValue result;
    F_JSDelete(result, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(arg.kind, VALUE_UNDEFINED) << "the caller's copy is released";
    EXPECT_EQ(result.kind, VALUE_UNDEFINED);
    ASSERT_NE(Member(obj, "kept"), nullptr);
    EXPECT_EQ(Member(obj, "kept")->val, 1.0) << "no property is removed";
    EXPECT_EQ(Member(obj, "fixed")->val, 2.0);

    RValue text;
    OvSetString(&text, "gone");
    RefString* record = text.pRefString;
    record->inc();
    F_JSDelete(result, nullptr, nullptr, 1, &text);
    EXPECT_EQ(record->m_refCount.load(), 1) << "the string argument lost its reference";
    record->dec();
}

TEST_F(ObjectBuiltinsTest, NewRunsTheConstructHook) {
    OvObjectBase* ctor = JS_SetupFunction(nullptr, 0, true);
    OvRValue made = Call(F_JSNew, {Struct(ctor), Num(1)});
    ASSERT_EQ(made.kind, VALUE_OBJECT);
    ASSERT_NE(made.pObj, nullptr);
    EXPECT_STREQ(made.pObj->m_pClassName, "Object");

    OvObjectBase* noCtor = JS_SetupFunction(nullptr, 0, false);
    struct Report {
        RValue constructor;
        std::string error;
    } reports[] = {
        {Struct(noCtor), "Trying to construct something that does not have a constructor"},
        {Struct(NewStruct()), "Trying to construct something that isn't a function"},
        {Num(4), "Trying to construct something which isn't an object"},
        {Unset(),
         "Unable to find a handler for exception ReferenceError: Trying to find a constructor which does "
         "not exist\n\n"},
    };
    for (const Report& r : reports)
        EXPECT_EQ(ErrorOf([&] { Call(F_JSNew, {r.constructor}); }), r.error);
}

TEST_F(ObjectBuiltinsTest, SpecialObjectsSetPayloadAndKindOnly) {
    auto self = reinterpret_cast<CInstance*>(NewStruct());
    auto other = reinterpret_cast<CInstance*>(NewStruct());
    RValue minusTwo = Num(-2), minusFive = Num(-5), anId = Num(100001);
    struct Case {
        OvBuiltinFn fn;
        RValue* arg;
        uint32_t kind;
        void* object;
    } cases[] = {
        {F_JSThis, nullptr, VALUE_OBJECT, self},
        {F_JSOther, nullptr, VALUE_OBJECT, other},
        {F_JSGlobal, nullptr, VALUE_OBJECT, m_global},
        {F_JSGlobalScope, nullptr, VALUE_OBJECT, m_global},
        {F_JSNull, nullptr, VALUE_NULL, nullptr},
        {F_JSNullObject, nullptr, VALUE_OBJECT, nullptr},
        {F_JSGetInstance, &minusTwo, VALUE_OBJECT, other},
        {F_JSGetInstance, &minusFive, VALUE_OBJECT, m_global},
        {F_JSGetInstance, &anId, VALUE_OBJECT, nullptr}, // no instance layer: nothing
    };
    for (const Case& c : cases) {
        RValue result = Make(VALUE_REAL, 0);
        result.flags = 5;
        c.fn(result, self, other, c.arg ? 1 : 0, c.arg);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.pObj, c.object);
        EXPECT_EQ(result.flags, 5u) << "flags untouched";
    }
}

TEST_F(ObjectBuiltinsTest, CopyStaticCopiesOnceAndNeverTheInitialisedFlag) {
    g_staticSlotIndex = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "@@initialised@@");
    CCode code(2, false);
    m_scripts[2].m_pCode = &code;
    code.m_pStatic = NewStruct();
    code.m_pStatic->Add("count", 3.0, 7);
    code.m_pStatic->Add("@@initialised@@", 1.0, 7);

    OvObjectBase* prototype = NewStruct();
    OvObjectBase* self = NewStruct();
    self->m_pPrototype = prototype;
    Call(F_CopyStatic, {Num(100002)}, reinterpret_cast<CInstance*>(self));
    ASSERT_NE(Member(prototype, "count"), nullptr);
    EXPECT_EQ(Member(prototype, "count")->val, 3.0);
    EXPECT_EQ(Member(prototype, "@@initialised@@"), nullptr) << "the flag is never copied";
    EXPECT_EQ(self->m_pPrototype, prototype);

    // Once the prototype carries the flag, nothing is copied any more.
    prototype->Add("@@initialised@@", 1.0, 7);
    code.m_pStatic->Add("count", 9.0, 7);
    Call(F_CopyStatic, {Num(2)}, reinterpret_cast<CInstance*>(self));
    EXPECT_EQ(Member(prototype, "count")->val, 3.0);

    m_scripts[2].m_pCode = nullptr;
    g_staticSlotIndex = -1;
}

TEST_F(ObjectBuiltinsTest, PrintAndFail) {
    static std::vector<std::string> lines;
    lines.clear();
    g_pConsoleListener = [](bool debug, const char* text) {
        if (debug) lines.emplace_back(text);
    };
    RValue text;
    OvSetString(&text, "50% done %d");
    Call(F_JSPrint, {text});
    g_pConsoleListener = nullptr;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "50% done %d") << "written unchanged";

    RValue failure;
    OvSetString(&failure, "expected %s");
    EXPECT_EQ(ErrorOf([&] { Call(F_JSError, {failure}); }), "expected %s");
}

TEST_F(ObjectBuiltinsTest, RegistrationOrderAndCounts) {
    InitJavaScriptFunctions();
    const std::pair<const char*, int> expected[] = {
        {"@@NewFRLObject@@", 0},
        {"@@NewFRLArray@@", 0},
        {"@@This@@", 0},
        {"@@Global@@", 0},
        {"@@try_hook@@", 2},
        {"@@try_unhook@@", 0},
        {"@@throw@@", 1},
        {"@@finish_catch@@", 0},
        {"@@finish_finally@@", 0},
        {"$PRINT", 1},
        {"$FAIL", 1},
        {"$ERROR", 1},
        {"ERROR", 1},
        {"testFailed", 1},
        {"@@typeof@@", 1},
        {"@@new@@", 1},
        {"@@delete@@", 1},
        {"exception_unhandled_handler", 1},
        {"@@instanceof@@", 2},
        {"@@Null@@", 0},
        {"@@NullObject@@", 0},
        {"@@Other@@", 0},
        {"@@GetInstance@@", 1},
        {"@@GlobalScope@@", 0},
        {"@@NewObject@@", 0},
        {"@@NewProperty@@", 0},
        {"@@CopyStatic@@", 1},
    };
    ASSERT_EQ(the_numb, static_cast<int>(std::size(expected)));
    for (int i = 0; i < the_numb; ++i) {
        EXPECT_STREQ(the_functions[i].f_name, expected[i].first);
        EXPECT_EQ(the_functions[i].f_argnumb, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(the_functions[0].f_routine, F_JSNewFRLObject);
    EXPECT_EQ(the_functions[12].f_routine, F_JSError);
}

} // namespace
