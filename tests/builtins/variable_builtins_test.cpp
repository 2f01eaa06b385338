// The variable builtins on structs and the global object, the misc
// registration's rows walked in order, and the reserved-name error.
#include "engine/builtins/variable_builtins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/builtins/builtin_families.h"
#include "engine/builtins/date_builtins.h"
#include "engine/builtins/gc_builtins.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/variable_names.h"
#include "tests/builtins/value_builtin_fixture.h"

namespace {

using testvalues::Make;
using testvalues::Num;
using valuebuiltins::ValueBuiltinTest;

class VariableBuiltinsTest : public ValueBuiltinTest {
protected:
    void SetUp() override {
        ValueBuiltinTest::SetUp();
        INITIALIZE_Variable_BuiltIn();
    }
    void TearDown() override { ValueBuiltinTest::TearDown(); }
    RValue Object(OvObjectBase* obj) {
        RValue v = Make(VALUE_OBJECT);
        v.pObj = obj;
        return v;
    }
    std::vector<std::string> Names(const RValue& target) {
        OvRValue names = Call(F_VariableInstanceGetNames, {target});
        std::vector<std::string> out;
        for (int i = 0; i < names.pRefArray->length; ++i)
            out.push_back(TextOf(names.pRefArray->m_Array[i]));
        return out;
    }
};

TEST_F(VariableBuiltinsTest, StructMembersAndPrototype) {
    OvObjectBase* proto = Struct(1);
    OvObjectBase* s = Struct(2);
    s->m_pPrototype = proto;
    proto->Add("inherited", 5.0, 7);
    global_->Add("proto", proto, 7);
    global_->Add("s", s, 7);
    RValue target = Object(s);

    EXPECT_EQ(Call(F_VariableInstanceExists, {target, Text("inherited")}).val, 1);
    EXPECT_EQ(Call(F_VariableInstanceGet, {target, Text("inherited")}).val, 5);
    EXPECT_EQ(Call(F_VariableInstanceNamesCount, {target}).val, 1) << "only the own \"id\"";
    EXPECT_EQ(Call(F_VariableInstanceExists, {target, Text("never_seen")}).val, 0);
    EXPECT_EQ(Call(F_VariableInstanceGet, {target, Text("never_seen")}).kind, (uint32_t)VALUE_UNDEFINED);

    OvRValue old = Call(F_VariableInstanceSetPost, {target, Text("hp"), Num(10)});
    EXPECT_EQ(old.kind, (uint32_t)VALUE_UNDEFINED) << "a missing member reads undefined";
    EXPECT_EQ(Call(F_VariableInstanceSetPost, {target, Text("hp"), Num(11)}).val, 10);
    EXPECT_EQ(Call(F_VariableInstanceSetPre, {target, Text("hp"), Num(12)}).val, 12);
    Call(F_VariableInstanceSet, {target, Text("name"), Text("bob")});
    EXPECT_EQ(TextOf(Call(F_VariableInstanceGet, {target, Text("name")})), "bob");
    auto names = Names(target);
    EXPECT_EQ(names.size(), 3u);
    EXPECT_NE(std::find(names.begin(), names.end(), "hp"), names.end());

    Call(F_VariableInstanceRemove, {target, Text("hp")});
    Call(F_VariableInstanceRemove, {target, Text("missing")});
    Call(F_VariableInstanceRemove, {Num(123456), Text("name")});
    EXPECT_EQ(Call(F_VariableInstanceExists, {target, Text("hp")}).val, 0);
    EXPECT_EQ(TextOf(Call(F_VariableInstanceGet, {target, Text("name")})), "bob")
        << "the map's probe run survives";
    EXPECT_EQ(Call(F_VariableInstanceNamesCount, {target}).val, 2);

    EXPECT_EQ(Call(F_VariableInstanceNamesCount, {Num(123456)}).val, -1) << "no such instance";
    OvObjectBase* empty = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    global_->Add("empty", empty, 7);
    EXPECT_EQ(Call(F_VariableInstanceNamesCount, {Object(empty)}).val, 0);
    EXPECT_EQ(Error(F_VariableInstanceSet, {target, Text("@@hidden"), Num(1)}),
              "illegal to use internal names (names that start with @@)");
}

TEST_F(VariableBuiltinsTest, Globals) {
    // The running game's global object has a slot array.
    OvObjectBase* globals = OvObjectBase::Alloc(4, (int)VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    global_->Add("globals", globals, 7);
    g_pGlobal = globals;
    EXPECT_EQ(Call(F_VariableGlobalExists, {Text("score_total")}).val, 0);
    Call(F_VariableGlobalSet, {Text("score_total"), Num(42)});
    EXPECT_EQ(Call(F_VariableGlobalExists, {Text("score_total")}).val, 1);
    EXPECT_EQ(Call(F_VariableGlobalGet, {Text("score_total")}).val, 42);
    EXPECT_EQ(Call(F_VariableInstanceGet, {Num(-5), Text("score_total")}).val, 42)
        << "-5 is the global object";
    ASSERT_GE(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Call(F_VariableGlobalGet, {Text("x")}).kind, (uint32_t)VALUE_UNDEFINED);
    Call(F_VariableGlobalSet, {Text("x"), Num(1)});
    EXPECT_EQ(globals->InternalReadOvVar(Variable_BuiltIn_Find("x")), nullptr)
        << "an instance built-in is ignored";
    g_pGlobal = global_;
}

// InitMiscFunctions registers the variable, collector and date rows in their
// order and counts; the collector rows only for the current format.
TEST_F(VariableBuiltinsTest, MiscRegistrationWalk) {
    struct Row {
        const char* name;
        OvBuiltinFn fn;
        int argc;
    };
    const Row variables[] = {
        {"variable_global_exists", F_VariableGlobalExists, 1},
        {"variable_global_get", F_VariableGlobalGet, 1},
        {"variable_global_set", F_VariableGlobalSet, 2},
        {"variable_instance_exists", F_VariableInstanceExists, 2},
        {"variable_instance_get", F_VariableInstanceGet, 2},
        {"variable_instance_set", F_VariableInstanceSet, 3},
        {"variable_instance_get_names", F_VariableInstanceGetNames, 1},
        {"variable_instance_names_count", F_VariableInstanceNamesCount, 1},
        {"variable_struct_exists", F_VariableInstanceExists, 2},
        {"variable_struct_get", F_VariableInstanceGet, 2},
        {"variable_struct_set", F_VariableInstanceSet, 3},
        {"variable_struct_set_pre", F_VariableInstanceSetPre, 3},
        {"variable_struct_set_post", F_VariableInstanceSetPost, 3},
        {"variable_struct_get_names", F_VariableInstanceGetNames, 1},
        {"variable_struct_names_count", F_VariableInstanceNamesCount, 1},
        {"variable_struct_remove", F_VariableInstanceRemove, 2},
    };
    const Row gc[] = {
        {"gc_collect", F_GCCollect, 0},
        {"gc_enable", F_GCEnable, 1},
        {"gc_is_enabled", F_GCIsEnabled, 0},
        {"gc_get_stats", F_GCGetStats, 0},
        {"gc_target_frame_time", F_GCTargetFrameTime, 1},
        {"gc_get_target_frame_time", F_GCGetTargetFrameTime, 1},
    };
    const char* dateNames[] = {"date_current_datetime",
                               "date_create_datetime",
                               "date_valid_datetime",
                               "date_inc_year",
                               "date_inc_month",
                               "date_inc_week",
                               "date_inc_day",
                               "date_inc_hour",
                               "date_inc_minute",
                               "date_inc_second",
                               "date_get_year",
                               "date_get_month",
                               "date_get_week",
                               "date_get_day",
                               "date_get_hour",
                               "date_get_minute",
                               "date_get_second",
                               "date_get_weekday",
                               "date_get_day_of_year",
                               "date_get_hour_of_year",
                               "date_get_minute_of_year",
                               "date_get_second_of_year",
                               "date_year_span",
                               "date_month_span",
                               "date_week_span",
                               "date_day_span",
                               "date_hour_span",
                               "date_minute_span",
                               "date_second_span",
                               "date_compare_datetime",
                               "date_compare_date",
                               "date_compare_time",
                               "date_date_of",
                               "date_time_of",
                               "date_datetime_string",
                               "date_date_string",
                               "date_time_string",
                               "date_days_in_month",
                               "date_days_in_year",
                               "date_leap_year",
                               "date_is_today",
                               "date_set_timezone",
                               "date_get_timezone"};
    const int dateArgs[] = {0, 6, 6, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                            2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    static_assert(sizeof dateNames / sizeof dateNames[0] == 43);
    static_assert(sizeof dateArgs / sizeof dateArgs[0] == 43);

    for (bool current : {false, true}) {
        FINALIZE_Code_Function();
        g_isTarsel = current;
        InitMiscFunctions();
        int row = 0;
        auto expectRow = [&](const char* name, OvBuiltinFn fn, int argc) {
            ASSERT_LT(row, the_numb) << name;
            EXPECT_STREQ(the_functions[row].f_name, name);
            if (fn != nullptr) {
                EXPECT_EQ(the_functions[row].f_routine, fn) << name;
            }
            EXPECT_EQ(the_functions[row].f_argnumb, argc) << name;
            ++row;
        };
        for (const Row& r : variables)
            expectRow(r.name, r.fn, r.argc);
        if (current)
            for (const Row& r : gc)
                expectRow(r.name, r.fn, r.argc);
        for (int i = 0; i < 43; ++i)
            expectRow(dateNames[i], nullptr, dateArgs[i]);
        EXPECT_EQ(row, the_numb) << "no other rows";
    }
    EXPECT_EQ(the_functions[the_numb - 1].f_routine, F_DateGetTimezone);
}

} // namespace
