// The builtin table, id lookups and the call paths of compiled code.
#include "engine/script/code/function_table.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/object/script_ref.h"
#include "engine/host/engine_services.h"
#include "engine/script/script_services.h"

namespace {

int g_seenArgc;
RFunction* g_seenRow;
CInstance* g_seenSelf;

void F_Count(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    g_seenArgc = argc;
    g_seenRow = g_pFunction;
    g_seenSelf = self;
    result.kind = VALUE_REAL;
    result.val = argc > 0 ? args[0].val + argc : -1;
}
void F_Other(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.kind = VALUE_REAL;
    result.val = 99;
}

OvRValue& frl_Script_scrDouble(CInstance* self, CInstance*, OvRValue& result, int argc, OvRValue** args) {
    g_seenSelf = self;
    g_seenArgc = argc;
    result = argc > 0 ? args[0]->val * 2 : 0.0;
    return result;
}

class FunctionTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        m_scripts[0].m_pName = "frl_Script_scrDouble";
        m_scripts[0].m_index = 0;
        m_rows[0] = {"frl_Script_scrDouble", reinterpret_cast<OvAnyFn>(frl_Script_scrDouble), nullptr};
        m_scripts[0].m_pFunc = &m_rows[0];
        m_scripts[1].m_pName = "count";
        m_scripts[1].m_index = 1;
        m_items[0] = &m_scripts[0];
        m_items[1] = &m_scripts[1];
        Script_Main_items = m_items;
        Script_Main_number = 2;
        g_fErrorsThrow = true;
    }
    void TearDown() override {
        // The script table is the test's own.
        Script_Main_items = nullptr;
        Script_Main_number = 0;
        Engine_ResetForTests();
    }
    static std::string ErrorOf(void (*run)()) {
        try {
            run();
        } catch (const OvFRLException& e) {
            return e.Message();
        }
        return "<no error>";
    }

    CScript m_scripts[2];
    CScript* m_items[2];
    SOvFuncRow m_rows[1];
};

TEST_F(FunctionTableTest, TableGrowsBy500AndLooksUpByName) {
    char name[32];
    for (int i = 0; i < 501; ++i) {
        snprintf(name, sizeof name, "fn_%d", i);
        Function_Add(name, F_Other, i % 3, false);
        if (i == 0) {
            EXPECT_EQ(the_capacity, 500);
        }
    }
    EXPECT_EQ(the_capacity, 1000);
    EXPECT_EQ(the_numb, 501);
    int id = -7;
    EXPECT_TRUE(Code_Function_Find("fn_500", &id));
    EXPECT_EQ(id, 500);
    EXPECT_EQ(Function_GetArguments(500), 500 % 3);

    const char* rowName = nullptr;
    void* fn = nullptr;
    int argc = -9;
    Code_Function_GET_the_function(7, &rowName, &fn, &argc);
    EXPECT_STREQ(rowName, "fn_7");
    EXPECT_EQ(fn, reinterpret_cast<void*>(F_Other));
    Code_Function_GET_the_function(501, &rowName, &fn, &argc);
    EXPECT_STREQ(rowName, "fn_7") << "an id outside the table leaves the outputs";

    // A 63-character cut keeps the row's name terminated.
    std::string longName(80, 'x');
    Function_Add(longName.c_str(), F_Other, 0, false);
    EXPECT_EQ(strlen(the_functions[the_numb - 1].f_name), 63u);
}

TEST_F(FunctionTableTest, ColourNamesAreAddedUnderBothSpellings) {
    Function_AddColour("draw_set_colour", F_Count, 1, false);
    Function_AddColour("draw_sprite", F_Other, 6, false);
    Function_AddColour("colour_get_red", F_Other, 1, false);
    ASSERT_EQ(the_numb, 5);
    const char* names[] = {"draw_set_colour", "draw_set_color", "draw_sprite", "colour_get_red",
                           "color_get_red"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(the_functions[i].f_name, names[i]);
    EXPECT_EQ(the_functions[1].f_routine, the_functions[0].f_routine);
    EXPECT_EQ(the_functions[1].f_argnumb, 1);

    Function_ReplaceColour("draw_set_colour", F_Other);
    EXPECT_EQ(the_functions[0].f_routine, F_Other);
    EXPECT_EQ(the_functions[1].f_routine, F_Other) << "the color spelling too";
    Function_ReplaceColour("draw_sprite", F_Count);
    EXPECT_EQ(the_functions[2].f_routine, F_Count);
}

TEST_F(FunctionTableTest, IdRangesAndFindOrder) {
    Function_Add("count", F_Count, -1, false); // also a script name
    Function_Add("abs", F_Other, 1, false);
    g_ScriptServices.extensionFunctionGetId = [](const char* name) {
        return strcmp(name, "ext_fn") == 0 ? 4 : -1;
    };
    g_ScriptServices.extensionFunctionGetArguments = [](int n) { return n == 4 ? 2 : -100; };
    struct Case {
        const char* name;
        bool found;
        int id;
    } cases[] = {
        {"count", true, 100001}, // a script wins over a builtin of the same name
        {"frl_Script_scrDouble", true, 100000},
        {"ext_fn", true, 500004},
        {"abs", true, 1},
        {"", false, -1},
        {nullptr, false, -1},
        {"nothing", false, -1},
    };
    for (const Case& c : cases) {
        int id = 12345;
        EXPECT_EQ(Code_Function_Find(c.name, &id), c.found) << (c.name ? c.name : "null");
        EXPECT_EQ(id, c.id) << (c.name ? c.name : "null");
    }
    EXPECT_EQ(Function_GetArguments(250000), -1);
    EXPECT_EQ(Function_GetArguments(-5), -100);
    EXPECT_EQ(Function_GetArguments(the_numb), -100);
    EXPECT_EQ(Function_GetArguments(500004), 2);

    Function_Replace("abs", F_Count);
    EXPECT_EQ(the_functions[1].f_routine, F_Count);
}

TEST_F(FunctionTableTest, IsCallable) {
    Function_Add("abs", F_Other, 1, false);
    auto number = [](double x) {
        RValue v = {{0}, 0, VALUE_REAL};
        v.val = x;
        return v;
    };
    RValue v = number(0);
    EXPECT_TRUE(RValue_IsCallable(&v));
    v = number(1);
    EXPECT_FALSE(RValue_IsCallable(&v));
    v = number(100000);
    EXPECT_TRUE(RValue_IsCallable(&v)) << "script 0 exists";
    v = number(100002);
    EXPECT_FALSE(RValue_IsCallable(&v));
    v = number(99999);
    EXPECT_FALSE(RValue_IsCallable(&v));
    RValue method;
    OvSetScriptRef(&method);
    EXPECT_TRUE(RValue_IsCallable(&method));
    RValue plain;
    OvSetInstance(&plain);
    EXPECT_FALSE(RValue_IsCallable(&plain));
}

TEST_F(FunctionTableTest, LegacyCallPassesArgumentsAndRestoresRow) {
    Function_Add("count", F_Count, -1, false);
    OvRValue a(5), b(6), c(7);
    OvSetString(&c, "s"); // shared text: the builtin sees it without a count taken
    int32_t before = c.pRefString->m_refCount;
    OvRValue* args[] = {&a, &b, &c};
    OvRValue result;
    OvSetString(&result, "old");
    g_pFunction = nullptr;
    OvFRL_CallLegacyFunction(nullptr, nullptr, result, 3, 0, args);
    EXPECT_EQ(g_seenArgc, 3);
    EXPECT_EQ(g_seenRow, &the_functions[0]);
    EXPECT_EQ(g_pFunction, nullptr);
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_EQ(result.val, 8.0);
    EXPECT_EQ(c.pRefString->m_refCount, before);
}

TEST_F(FunctionTableTest, CallMethodByIdAndBoundSelf) {
    Function_Add("count", F_Count, -1, false);
    OvRValue x(21);
    OvRValue* args[] = {&x};
    OvRValue result;

    OvRValue scriptId(100000);
    OvFRL_CallMethod(nullptr, nullptr, result, 1, scriptId, args);
    EXPECT_EQ(result.val, 42.0);

    OvRValue builtinId(0);
    OvFRL_CallMethod(nullptr, nullptr, result, 1, builtinId, args);
    EXPECT_EQ(result.val, 22.0);

    // A bound struct is the self, whatever the caller passes.
    RValue bound;
    OvSetInstance(&bound);
    OvRValue method;
    OvSetScriptRef(&method, frl_Script_scrDouble, bound.pObj);
    EXPECT_EQ(method.pObj->m_kind, OBJECT_KIND_SCRIPTREF);
    OvFRL_CallMethod(reinterpret_cast<CInstance*>(0x10), nullptr, result, 1, method, args);
    EXPECT_EQ(g_seenSelf, reinterpret_cast<CInstance*>(bound.pObj));
    // The script's static object is made once and shared by its methods.
    OvRValue again;
    OvSetScriptRef(&again, frl_Script_scrDouble, nullptr);
    CScriptRef* m1 = static_cast<CScriptRef*>(method.pObj);
    CScriptRef* m2 = static_cast<CScriptRef*>(again.pObj);
    ASSERT_NE(m1->m_pStatic, nullptr);
    EXPECT_EQ(m1->m_pStatic, m2->m_pStatic);
    EXPECT_STREQ(m1->m_pStatic->m_pClassName, "frl_Script_scrDouble");
}

TEST_F(FunctionTableTest, CallMethodReports) {
    EXPECT_EQ(ErrorOf([] {
                  OvRValue bad(-1), result;
                  OvFRL_CallMethod(nullptr, nullptr, result, 0, bad, nullptr);
              }),
              "attempting to call invalid function with script index -1");
    EXPECT_EQ(ErrorOf([] {
                  OvRValue text, result;
                  OvSetString(&text, "f");
                  OvFRL_CallMethod(nullptr, nullptr, result, 0, text, nullptr);
              }),
              "argument is not a method, unable to call");
}

TEST_F(FunctionTableTest, CallScriptFunctionByNumber) {
    OvRValue x(4);
    OvRValue* args[] = {&x};
    OvRValue result;
    OvFRL_CallScriptFunction(nullptr, nullptr, result, 1, 100000, args);
    EXPECT_EQ(result.val, 8.0);
    OvFRL_CallScriptFunction(nullptr, nullptr, result, 1, 0, args);
    EXPECT_EQ(result.val, 8.0) << "a plain number is the script number";
    result = 5;
    OvFRL_CallScriptFunction(nullptr, nullptr, result, 1, 100001, args);
    EXPECT_EQ(result.val, 0.0) << "a script with nothing to run answers 0";
    result = 5;
    OvFRL_CallScriptFunction(nullptr, nullptr, result, 1, 100009, args);
    EXPECT_EQ(result.val, 5.0) << "out of range leaves the result";
}

TEST_F(FunctionTableTest, ConstructorNameIsSetOnce) {
    RValue s;
    OvSetInstance(&s);
    CInstance* inst = reinterpret_cast<CInstance*>(s.pObj);
    OvFRL_SetObjectConstructorName(inst, "Vec2");
    OvFRL_SetObjectConstructorName(inst, "Other");
    EXPECT_STREQ(s.pObj->m_pClassName, "Vec2");
    OvFRL_SetObjectConstructorName(nullptr, "x");
    OvObjectBase* locals = OvAllocLocalStackNew(3);
    EXPECT_STREQ(locals->m_pClassName, "Locals");
}

} // namespace
