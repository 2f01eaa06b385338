// Type tests, conversions, typeof and instanceof, methods made from builtin
// ids and scripts, weak references, and the shared method prototype.
#include "engine/builtins/type_builtins.h"
#include "engine/builtins/builtins_lifecycle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/builtins/maths_builtins.h"
#include "engine/runner/load/script_main.h"
#include "engine/script/code/globals.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/code/function_table.h"
#include "engine/script/object/object_model.h"
#include "engine/script/object/script_ref.h"
#include "engine/script/object/weak_ref.h"
#include "tests/builtins/value_builtin_fixture.h"

namespace {

using testvalues::Bool;
using testvalues::Int32;
using testvalues::Make;
using testvalues::Num;
using valuebuiltins::ValueBuiltinTest;

void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

class TypeBuiltinsTest : public ValueBuiltinTest {
protected:
    void TearDown() override {
        Script_Main_items = nullptr; // a test's own script table
        Script_Main_number = 0;
        ValueBuiltinTest::TearDown();
    }
    RValue Object(OvObjectBase* obj) {
        RValue v = Make(VALUE_OBJECT);
        v.pObj = obj;
        return v;
    }
    RValue Kept(const OvRValue& v) {
        Keep(v);
        return v;
    }
};

TEST_F(TypeBuiltinsTest, TypeTests) {
    OvObjectBase* s = Struct(1);
    global_->Add("s", s, 7);
    RValue method = Object(JS_SetupFunction(Nothing, 0, false));
    Keep(method);
    RValue m16 = Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    RValue m15 = Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    struct Case {
        valuebuiltins::Builtin fn;
        RValue value;
        double expect;
        const char* what;
    } cases[] = {
        {F_IsReal, Int32(3), 0, "is_real(int32)"},
        {F_IsNumeric, Int32(3), 1, "is_numeric(int32)"},
        {F_IsNumeric, Bool(true), 1, "is_numeric(bool)"},
        {F_IsNumeric, Text("1"), 0, "is_numeric(string)"},
        {F_IsStruct, Object(s), 1, "is_struct(struct)"},
        {F_IsStruct, Make(VALUE_OBJECT), 0, "is_struct(null object)"},
        {F_IsMatrix, m16, 1, "is_matrix(16 numbers)"},
        {F_IsMatrix, m15, 0, "is_matrix(15 numbers)"},
        {F_IsMethod, Object(s), 0, "is_method(struct)"},
        {F_IsNaN, Num(NAN), 1, "is_nan(NaN)"},
        {F_IsNaN, Text("abc"), 0, "is_nan('abc')"},
        {F_IsInfinity, Num(-1.0 / 0.0), 1, "is_infinity(-inf)"},
        {F_IsBool, Bool(false), 1, "is_bool"},
        {F_IsUndefined, Make(VALUE_UNDEFINED), 1, "is_undefined"},
    };
    Code_Error_Occured = false;
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.fn, {c.value}).val, c.expect) << c.what;
    EXPECT_EQ(Call(F_IsStruct, {method}).val, 1);
    EXPECT_EQ(Call(F_IsMethod, {method}).val, 1);
    m16.pRefArray->m_Array[3] = Text("x");
    EXPECT_EQ(Call(F_IsMatrix, {m16}).val, 0);
    EXPECT_FALSE(Code_Error_Occured) << "is_nan of a string reports nothing";
}

TEST_F(TypeBuiltinsTest, ConversionsTypeofAndInstanceof) {
    OvRValue b = Call(F_Bool, {Num(0.7)});
    EXPECT_EQ(b.kind, (uint32_t)VALUE_BOOL);
    EXPECT_EQ(b.val, 1);
    OvRValue i = Call(F_Int64, {Text("123")});
    EXPECT_EQ(i.kind, (uint32_t)VALUE_INT64);
    EXPECT_EQ(i.v64, 123);
    EXPECT_EQ(Call(F_Real, {Int32(4)}).val, 4);
    EXPECT_EQ(Error(F_Real, {Text("abc")}), "unable to convert string \"abc\" to number");

    EXPECT_EQ(TextOf(Call(F_Typeof, {Make(VALUE_INT64)})), "int64");
    OvObjectBase* s = Struct(1);
    global_->Add("s", s, 7);
    EXPECT_EQ(TextOf(Call(F_Typeof, {Object(s)})), "struct");
    EXPECT_EQ(Error(F_Typeof, {Make(VALUE_UNSET)}), "typeof : argument is unset");

    s->m_pClassName = "frl_Script_Foo";
    EXPECT_EQ(TextOf(Call(F_Instanceof, {Object(s)})), "Foo");
    s->m_pClassName = "___struct___12";
    EXPECT_EQ(TextOf(Call(F_Instanceof, {Object(s)})), "struct");
    s->m_pClassName = nullptr;
    EXPECT_EQ(TextOf(Call(F_Instanceof, {Object(s)})), "<unknown>");
    EXPECT_EQ(TextOf(Call(F_Instanceof, {Object(global_)})), "global");
    EXPECT_EQ(Call(F_Instanceof, {Num(1)}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Error(F_Instanceof, {Num(1), Num(2)}), "too many arguments to instanceof");
}

TEST_F(TypeBuiltinsTest, MethodsFromBuiltinIdsAndScripts) {
    Function_Add("first", Nothing, 0, false);
    Function_Add("second", Nothing, 1, false); // same routine: the last row is found
    int k = the_numb - 1;

    RValue unbound = Kept(Call(F_Method, {Make(VALUE_UNDEFINED), Num(k)}));
    ASSERT_EQ(unbound.kind, (uint32_t)VALUE_OBJECT);
    EXPECT_EQ(TextOf(Call(F_Typeof, {unbound})), "method");
    EXPECT_EQ(TextOf(Call(F_Instanceof, {unbound})), "function");
    EXPECT_EQ(Call(F_MethodGetIndex, {unbound}).val, k);
    EXPECT_EQ(Call(F_MethodGetSelf, {unbound}).kind, (uint32_t)VALUE_UNDEFINED);

    OvObjectBase* s = Struct(7);
    global_->Add("s", s, 7);
    RValue bound = Kept(Call(F_Method, {Object(s), Num(k)}));
    EXPECT_EQ(Call(F_MethodGetSelf, {bound}).pObj, s);
    EXPECT_EQ(Call(F_Method, {Make(VALUE_UNDEFINED), Num(k | 0x01000000 | 100000)}).kind,
              (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Call(F_Method, {Make(VALUE_UNDEFINED), Num(100000 + 5)}).kind, (uint32_t)VALUE_UNDEFINED)
        << "no such script";
    EXPECT_EQ(Call(F_Method, {Make(VALUE_UNDEFINED), bound}).kind, (uint32_t)VALUE_UNDEFINED)
        << "a method of a builtin has no script";

    // A script method takes the script's static struct, shared from then on.
    CScript script;
    script.m_pName = "frl_Script_Foo";
    script.m_index = 0x80000000u;
    CScript* items[2] = {nullptr, &script};
    Script_Main_items = items;
    Script_Main_number = 2;
    RValue m = Kept(Call(F_Method, {Object(s), Num(100001)}));
    ASSERT_EQ(m.kind, (uint32_t)VALUE_OBJECT);
    auto* ref = static_cast<CScriptRef*>(m.pObj);
    EXPECT_EQ(ref->m_pScript, &script);
    EXPECT_NE(ref->m_pStatic, nullptr);
    EXPECT_EQ(ref->m_pStatic, script.m_pStatic);
    EXPECT_STREQ(ref->m_pClassName, "method");
    EXPECT_NE(ref->m_flags & OBJ_FLAG_CONSTRUCTOR, 0u);
    EXPECT_EQ(ref->m_pPrototype, GetMethodPrototype());
    EXPECT_STREQ(GetMethodPrototype()->m_pClassName, "[[Method]]");
    EXPECT_EQ(Call(F_MethodGetIndex, {m}).val, 100001);
    RValue again = Kept(Call(F_Method, {Make(VALUE_UNDEFINED), m}));
    EXPECT_EQ(static_cast<CScriptRef*>(again.pObj)->m_pStatic, ref->m_pStatic);
    script.m_pStatic = nullptr;
    Script_Main_items = nullptr;
    Script_Main_number = 0;
}

// The installer the program runs sets the globals' fallback: an unset global
// named after a builtin reads as a method of that builtin; other unset names
// stay unread, and a set global wins over the builtin.
TEST_F(TypeBuiltinsTest, RegistrationMakesUnsetFunctionNamesReadAsMethods) {
    FINALIZE_Code_Function();
    InitMathFunctions();
    Builtins_InstallServices();
    OvObjectBase* globals = OvObjectBase::Alloc(8, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    global_->Add("globals", globals, 7);
    struct Restore {
        OvObjectBase* global = g_pGlobal;
        ~Restore() {
            g_subFunctionsOption = false;
            g_pGlobal = global;
        }
    } restore;
    g_pGlobal = globals;
    g_subFunctionsOption = true; // names of user slots come from the user-name table
    int fn = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "is_real");
    int plain = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "no_such_function");

    RValue r = Make(VALUE_UNSET);
    EXPECT_TRUE(Variable_Global_GetVar(fn, ARRAY_INDEX_NO_INDEX, &r, false, false));
    ASSERT_EQ(r.kind, (uint32_t)VALUE_OBJECT);
    ASSERT_EQ(r.pObj->m_kind, OBJECT_KIND_SCRIPTREF);
    EXPECT_EQ(static_cast<CScriptRef*>(r.pObj)->m_pBuiltin, F_IsReal);
    Keep(r);
    r = Make(VALUE_UNSET);
    Variable_Global_GetVar(plain, ARRAY_INDEX_NO_INDEX, &r, false, false);
    EXPECT_EQ(r.kind, (uint32_t)VALUE_UNSET) << "no function of that name";
    RValue three = Num(3);
    ASSERT_TRUE(Variable_Global_SetVar(fn, ARRAY_INDEX_NO_INDEX, &three));
    r = Make(VALUE_UNSET);
    EXPECT_TRUE(Variable_Global_GetVar(fn, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 3.0);
}

TEST_F(TypeBuiltinsTest, WeakReferences) {
    OvObjectBase* live = Struct(1);
    global_->Add("live", live, 7);
    OvObjectBase* doomed = Struct(2);
    RValue w1 = Kept(Call(F_WeakRefCreate, {Object(live)}));
    RValue w2 = Kept(Call(F_WeakRefCreate, {Object(doomed)}));
    EXPECT_EQ(Call(F_WeakRefAlive, {w2}).val, 1);
    DoFullGC();
    EXPECT_EQ(Call(F_WeakRefAlive, {w2}).kind, (uint32_t)VALUE_BOOL);
    EXPECT_EQ(Call(F_WeakRefAlive, {w2}).val, 0) << "the target was collected";
    EXPECT_EQ(Call(F_WeakRefAlive, {w1}).val, 1);

    RValue refs = Numbers({0, 0, 7});
    SET_RValue_Array(&refs, &w1, nullptr, 0);
    SET_RValue_Array(&refs, &w2, nullptr, 1);
    EXPECT_EQ(Call(F_WeakRefAnyAlive, {refs, Num(0), Num(2)}).val, 1);
    EXPECT_EQ(Call(F_WeakRefAnyAlive, {refs, Num(1), Num(1)}).val, 0);
    EXPECT_EQ(Call(F_WeakRefAnyAlive, {refs}).kind, (uint32_t)VALUE_UNDEFINED) << "a number among them";
    EXPECT_EQ(Call(F_WeakRefAnyAlive, {refs, Num(5)}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Call(F_WeakRefAlive, {Num(3)}).kind, (uint32_t)VALUE_UNDEFINED);

    EXPECT_EQ(Error(F_WeakRefCreate, {Num(1)}), "invalid argument passed to weak_ref_create");
    EXPECT_EQ(Error(F_WeakRefCreate, {}), "incorrect number of arguments to weak_ref_create");
    EXPECT_EQ(Error(F_WeakRefAnyAlive, {Num(1)}), "first argument to weak_ref_any_alive is not an array");
}

TEST_F(TypeBuiltinsTest, AssemblerStubWalksLinesAndDoesNothing) {
    OvASM asm1("a\nb\r\nc");
    EXPECT_EQ(asm1.assemble(), 4);
    EXPECT_EQ(Call(F_OvAsm, {Text("mov a\nret")}).kind, (uint32_t)VALUE_UNDEFINED);
}

} // namespace
