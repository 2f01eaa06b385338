// The game-module hand-off (a small fake module), code objects and running them.
#include "engine/script/code/code.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/runner/load/script_main.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/object/script_ref.h"
#include "engine/script/code/variable_names.h"
#include "engine/host/engine_services.h"

namespace {

// --- the fake game module --------------------------------------------------------
CInstance* g_ranSelf;
CInstance* g_ranOther;
int g_bodyRuns;

OvRValue& frl_Script_scrAdd(CInstance* self, CInstance* other, OvRValue& result, int argc, OvRValue**) {
    g_ranSelf = self;
    g_ranOther = other;
    result = argc + 40;
    return result;
}
void frl_Object_oPlayer_Step_0(CInstance* self, CInstance* other) {
    g_ranSelf = self;
    g_ranOther = other;
    ++g_bodyRuns;
}
void frl_GlobalScript_scrAdd(CInstance*, CInstance*) {
    ++g_bodyRuns;
}

OvVariableRecord v_score{"score", -1}, v_hp{"hp", -1}, v_x{"x", 100007};
OvVariableRecord* g_Vars[] = {&v_score, &v_hp, &v_x, nullptr};
OvVariableRecord f_count{"fake_count", 0}, f_none{"no_such_builtin", 0};
OvVariableRecord* g_Funcs[] = {&f_count, &f_none, nullptr};
OvVariableRecord s_add{"frl_Script_scrAdd", 100000}, s_gadd{"frl_GlobalScript_scrAdd", 100001};
SOvFuncRow g_FRLFuncs[] = {
    {"frl_Script_scrAdd", reinterpret_cast<OvAnyFn>(frl_Script_scrAdd), &s_add},
    {"frl_GlobalScript_scrAdd", reinterpret_cast<OvAnyFn>(frl_GlobalScript_scrAdd), &s_gadd},
    {"frl_Object_oPlayer_Step_0", reinterpret_cast<OvAnyFn>(frl_Object_oPlayer_Step_0), nullptr},
};

void InitLLVM(SLLVMVars* vars) {
    vars->pWAD = nullptr;
    vars->nWADFileLength = 1234;
    vars->nGlobalVariables = 1;
    vars->nInstanceVariables = 8;
    vars->nOvCode = 3;
    vars->ppVars = g_Vars;
    vars->ppFuncs = g_Funcs;
    vars->pFRLFuncs = g_FRLFuncs;
    vars->ppStackTraceHead = &SOvStackTrace::s_pStart;
}

void F_FakeCount(RValue&, CInstance*, CInstance*, int, RValue*) {}

class CodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Function_Add("fake_count", F_FakeCount, 1, false);
        m_script.m_pName = "frl_Script_scrAdd";
        m_script.m_index = 0;
        m_script.m_pFunc = &g_FRLFuncs[0];
        m_items[0] = &m_script;
        Script_Main_items = m_items;
        Script_Main_number = 1;
        Code_HandOff(InitLLVM);
    }
    void TearDown() override {
        Script_Main_items = nullptr; // the script table is the test's own
        Script_Main_number = 0;
        Engine_ResetForTests();
    }
    CScript m_script;
    CScript* m_items[1];
};

TEST_F(CodeTest, BindsTheModuleTables) {
    EXPECT_EQ(g_nOvCode, 3);
    EXPECT_EQ(g_pLLVMVars->nWADFileLength, 1234u);
    Code_BindModuleGlobals(false);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("score"), 0) << "leading records are globals";
    Code_BindModule();
    EXPECT_GE(v_score.id, 100000);
    EXPECT_GE(v_hp.id, 100000);
    EXPECT_NE(v_score.id, v_hp.id);
    EXPECT_STREQ(Variable_GetName(100007), "x") << "an instance record names its slot";
    EXPECT_EQ(f_count.id, 0);
    EXPECT_EQ(f_none.id, -1);
    EXPECT_EQ(s_add.id, 100000) << "a code row naming a script gets the script's id";
    EXPECT_EQ(s_gadd.id, 100001) << "a row naming nothing keeps its id";
}

TEST_F(CodeTest, CompiledModeNeedsAModuleThatBringsCode) {
    EXPECT_TRUE(g_fOvC) << "the fixture's module has code";
    Code_HandOff([](SLLVMVars*) {}); // a module with no code: the data file's bytecode runs
    EXPECT_FALSE(g_fOvC);
    Code_HandOff(nullptr);
    EXPECT_FALSE(g_fOvC);
    Code_HandOff(InitLLVM);
    EXPECT_TRUE(g_fOvC);
}

TEST_F(CodeTest, CodeObjectsAndEntries) {
    int before = g_TotalCodeBlocks;
    int first = Code_CreateEntry(0, false);
    int body = Code_CreateEntry(1, false);
    int event = Code_CreateEntry(2 | 0x80000000u, true);
    EXPECT_EQ(g_nCodeEntries, 3) << "the table starts at the module's code count";
    int none = Code_CreateEntry(0xFFFFFFFFu, false);
    EXPECT_EQ(g_TotalCodeBlocks, before + 3);
    EXPECT_EQ(none, 3);
    EXPECT_EQ(Code_GetEntry(none), nullptr);
    EXPECT_EQ(Code_GetEntry(4), nullptr);
    EXPECT_EQ(g_nCodeEntries, (3 * 3 + 1) / 2);

    CCode* s = Code_GetEntry(first);
    CCode* g = Code_GetEntry(body);
    CCode* e = Code_GetEntry(event);
    EXPECT_STREQ(s->m_pName, "frl_Script_scrAdd");
    EXPECT_EQ(s->m_offset, 1u);
    EXPECT_EQ(g->m_offset, 1u) << "a global-script body counts as script";
    EXPECT_EQ(e->m_offset, 0u);
    EXPECT_EQ(e->m_kind, 2);
    EXPECT_EQ(e->m_index, 2u);
    EXPECT_EQ(e->m_flags, 0x80000000u);
    EXPECT_EQ(g_pFirstCode, e);
}

TEST_F(CodeTest, ExecuteRunsCompiledCodeWithSelfAndOther) {
    CInstance* self = reinterpret_cast<CInstance*>(0x1000);
    CInstance* other = reinterpret_cast<CInstance*>(0x2000);
    CCode script(0, false), event(2, false);
    OvRValue result;
    Code_Error_Occured = true;
    EXPECT_TRUE(Code_Execute(self, other, &script, &result, 0));
    EXPECT_FALSE(Code_Error_Occured);
    EXPECT_EQ(result.val, 40.0);
    EXPECT_EQ(g_ranSelf, self);
    EXPECT_EQ(g_ranOther, other);

    g_bodyRuns = 0;
    g_ranSelf = nullptr;
    EXPECT_TRUE(Code_Execute(other, self, &event, &result, 0));
    EXPECT_EQ(g_bodyRuns, 1);
    EXPECT_EQ(g_ranSelf, other);
    EXPECT_EQ(g_ranOther, self);

    // A constant code object copies its value into the result.
    CCode constant(5, false);
    constant.m_kind = 3;
    OvSetString(&constant.m_value, "const");
    OvRValue out;
    OvSetString(&out, "old");
    Code_Execute(nullptr, nullptr, &constant, &out, 0);
    ASSERT_EQ(out.kind, VALUE_STRING);
    EXPECT_STREQ(out.pRefString->get(), "const");
    EXPECT_EQ(out.pRefString, constant.m_value.pRefString);
}

TEST_F(CodeTest, StaticObjects) {
    EXPECT_EQ(OvFRL_GetStaticObject(99999), nullptr);
    OvObjectBase* a = OvFRL_GetStaticObject(100000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(OvFRL_GetStaticObject(100000), a);
    EXPECT_EQ(m_script.m_pStatic, a);
    EXPECT_STREQ(a->m_pClassName, "[[Method]]");
    EXPECT_EQ(a->m_pPrototype, nullptr);

    // A code object with that index answers for an id that names no script.
    CCode code(7, false);
    OvObjectBase* c = OvFRL_GetStaticObject(100007);
    EXPECT_EQ(c, code.GetStatic());

    RValue s;
    OvSetInstance(&s);
    OvFRL_SetStaticObject(reinterpret_cast<CInstance*>(s.pObj), reinterpret_cast<CInstance*>(a));
    EXPECT_EQ(OvFRL_GetStaticObject(reinterpret_cast<CInstance*>(s.pObj)), a);
}

TEST_F(CodeTest, MethodText) {
    RValue method;
    OvSetScriptRef(&method);
    OvRValue text;
    F_FRL_Method_toString(text, reinterpret_cast<CInstance*>(method.pObj), nullptr, 0, nullptr);
    EXPECT_STREQ(text.pRefString->get(), "function");
    static_cast<CScriptRef*>(method.pObj)->m_pScript = &m_script;
    F_FRL_Method_toString(text, reinterpret_cast<CInstance*>(method.pObj), nullptr, 0, nullptr);
    EXPECT_STREQ(text.pRefString->get(), "function frl_Script_scrAdd");

    EXPECT_EQ(Code_Main_GET_Argument_Relative(), 0);
    Code_Main_SET_Argument_Relative(1);
    EXPECT_EQ(Code_Main_GET_Argument_Relative(), 1);
    Code_Main_SET_Argument_Relative(2);
    EXPECT_EQ(Code_Main_GET_Argument_Relative(), 0);
}

} // namespace
