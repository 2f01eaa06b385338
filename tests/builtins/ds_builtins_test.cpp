// The data-structure builtins, called by name through the function table as
// compiled code calls them: the row table, handles and their errors, stacks,
// queues, maps with nested marks, lists, priority queues and grids.
#include "engine/builtins/ds_builtins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/builtins/builtin_families.h"
#include "engine/script/code/function_table.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/value_compare.h"
#include "engine/support/ds/ds_grid.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/random.h"
#include "engine/support/run_globals.h"
#include "engine/support/stub_log.h"
#include "tests/builtins/value_builtin_fixture.h"
#include "tests/support/ds_test_values.h"
#include "tests/builtins/call_by_name.h"

namespace {

using namespace Function_Data_Structures;

constexpr const char* kNoSuch = "Data structure with index does not exist.";

OvRValue R(double x) {
    OvRValue v;
    InitReal(v, x);
    return v;
}
OvRValue S(const char* text) {
    OvRValue v;
    OvCreateString(&v, text);
    return v;
}
OvRValue I32(int32_t n) {
    OvRValue v;
    InitInt32(v, n);
    return v;
}
OvRValue I64(int64_t n) {
    OvRValue v;
    InitInt64(v, n);
    return v;
}
OvRValue B(bool b) {
    OvRValue v;
    InitBool(v, b);
    return v;
}

std::vector<std::string> g_log;

class DsBuiltinsTest : public valuebuiltins::ValueBuiltinTest {
protected:
    void SetUp() override {
        ValueBuiltinTest::SetUp();
        dstest::ResetDsTables();
        FINALIZE_Code_Function();
        InitDataStructuresFunctions();
        g_DebugMode = true;
        Setup_SetupDataStructureFunctions(true);
        g_log.clear();
        g_pConsoleListener = [](bool debug, const char* text) {
            if (!debug) g_log.emplace_back(text);
        };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        DS_SetPrecision(1e-08);
        dstest::ResetDsTables();
        FINALIZE_Code_Function();
        ValueBuiltinTest::TearDown();
    }

    // Calls a row by name the way compiled code does.
    static OvRValue Call(const char* name, std::vector<OvRValue> args = {}) {
        return CallBuiltinByName(name, std::move(args));
    }
    static double Num(const char* name, std::vector<OvRValue> args = {}) {
        return CallBuiltinNumber(name, std::move(args));
    }
    static std::string Err(const char* name, std::vector<OvRValue> args = {}) {
        return testvalues::ErrorOf([&] { Call(name, args); });
    }
    static bool IsUndefined(const RValue& v) { return v.kind == VALUE_UNDEFINED; }
    static std::string Str(const RValue& v) { return dstest::Text(&v); }
    // Numbers of a list in position order.
    static std::vector<double> ListNumbers(double list) {
        std::vector<double> out;
        int n = (int)Num("ds_list_size", {R(list)});
        for (int i = 0; i < n; ++i)
            out.push_back(Call("ds_list_find_value", {R(list), R(i)}).val);
        return out;
    }
    static std::vector<double> Row(double grid, int y) {
        std::vector<double> out;
        int w = (int)Num("ds_grid_width", {R(grid)});
        for (int x = 0; x < w; ++x)
            out.push_back(Call("ds_grid_get", {R(grid), R(x), R(y)}).val);
        return out;
    }
};

// --- the row table ------------------------------------------------------------------

struct ExpectedRow {
    const char* name;
    int argc;
};
// Names and argument counts in registration order.
const ExpectedRow kExpectedRows[] = {
    {"ds_set_precision", 1},
    {"ds_exists", 2},
    {"ds_stack_create", 0},
    {"ds_stack_destroy", 1},
    {"ds_stack_clear", 1},
    {"ds_stack_copy", 2},
    {"ds_stack_size", 1},
    {"ds_stack_empty", 1},
    {"ds_stack_push", -1},
    {"ds_stack_pop", 1},
    {"ds_stack_top", 1},
    {"ds_stack_write", 1},
    {"ds_stack_read", 2},
    {"ds_queue_create", 0},
    {"ds_queue_destroy", 1},
    {"ds_queue_clear", 1},
    {"ds_queue_copy", 2},
    {"ds_queue_size", 1},
    {"ds_queue_empty", 1},
    {"ds_queue_enqueue", -1},
    {"ds_queue_dequeue", 1},
    {"ds_queue_head", 1},
    {"ds_queue_tail", 1},
    {"ds_queue_write", 1},
    {"ds_queue_read", 2},
    {"ds_list_create", 0},
    {"ds_list_destroy", 1},
    {"ds_list_clear", 1},
    {"ds_list_copy", 2},
    {"ds_list_size", 1},
    {"ds_list_empty", 1},
    {"ds_list_add", -1},
    {"ds_list_insert", 3},
    {"ds_list_replace", 3},
    {"ds_list_delete", 2},
    {"ds_list_find_index", 2},
    {"ds_list_find_value", 2},
    {"ds_list_is_map", 2},
    {"ds_list_is_list", 2},
    {"ds_list_mark_as_list", 2},
    {"ds_list_mark_as_map", 2},
    {"ds_list_sort", 2},
    {"ds_list_shuffle", 1},
    {"ds_list_write", 1},
    {"ds_list_read", 2},
    {"ds_list_set", 3},
    {"ds_list_set_post", 3},
    {"ds_list_set_pre", 3},
    {"ds_map_create", 0},
    {"ds_map_destroy", 1},
    {"ds_map_clear", 1},
    {"ds_map_copy", 2},
    {"ds_map_size", 1},
    {"ds_map_empty", 1},
    {"ds_map_add", 3},
    {"ds_map_set", 3},
    {"ds_map_set_pre", 3},
    {"ds_map_set_post", 3},
    {"ds_map_add_list", 3},
    {"ds_map_add_map", 3},
    {"ds_map_replace", 3},
    {"ds_map_replace_list", 3},
    {"ds_map_replace_map", 3},
    {"ds_map_delete", 2},
    {"ds_map_exists", 2},
    {"ds_map_keys_to_array", -1},
    {"ds_map_values_to_array", -1},
    {"ds_map_find_value", 2},
    {"ds_map_is_map", 2},
    {"ds_map_is_list", 2},
    {"ds_map_find_previous", 2},
    {"ds_map_find_next", 2},
    {"ds_map_find_first", 1},
    {"ds_map_find_last", 1},
    {"ds_map_write", 1},
    {"ds_map_read", 2},
    {"ds_map_secure_save", 2},
    {"ds_map_secure_load", 1},
    {"ds_map_secure_load_buffer", 1},
    {"ds_map_secure_save_buffer", 2},
    {"ds_priority_create", 0},
    {"ds_priority_destroy", 1},
    {"ds_priority_clear", 1},
    {"ds_priority_copy", 2},
    {"ds_priority_size", 1},
    {"ds_priority_empty", 1},
    {"ds_priority_add", 3},
    {"ds_priority_change_priority", 3},
    {"ds_priority_find_priority", 2},
    {"ds_priority_delete_value", 2},
    {"ds_priority_delete_min", 1},
    {"ds_priority_find_min", 1},
    {"ds_priority_delete_max", 1},
    {"ds_priority_find_max", 1},
    {"ds_priority_write", 1},
    {"ds_priority_read", 2},
    {"ds_grid_create", 2},
    {"ds_grid_destroy", 1},
    {"ds_grid_copy", 2},
    {"ds_grid_resize", 3},
    {"ds_grid_width", 1},
    {"ds_grid_height", 1},
    {"ds_grid_clear", 2},
    {"ds_grid_set", 4},
    {"ds_grid_set_pre", 4},
    {"ds_grid_set_post", 4},
    {"ds_grid_add", 4},
    {"ds_grid_multiply", 4},
    {"ds_grid_set_region", 6},
    {"ds_grid_add_region", 6},
    {"ds_grid_multiply_region", 6},
    {"ds_grid_set_disk", 5},
    {"ds_grid_add_disk", 5},
    {"ds_grid_multiply_disk", 5},
    {"ds_grid_set_grid_region", 8},
    {"ds_grid_add_grid_region", 8},
    {"ds_grid_multiply_grid_region", 8},
    {"ds_grid_get", 3},
    {"ds_grid_get_sum", 5},
    {"ds_grid_get_max", 5},
    {"ds_grid_get_min", 5},
    {"ds_grid_get_mean", 5},
    {"ds_grid_get_disk_sum", 4},
    {"ds_grid_get_disk_max", 4},
    {"ds_grid_get_disk_min", 4},
    {"ds_grid_get_disk_mean", 4},
    {"ds_grid_value_exists", 6},
    {"ds_grid_value_x", 6},
    {"ds_grid_value_y", 6},
    {"ds_grid_value_disk_exists", 5},
    {"ds_grid_value_disk_x", 5},
    {"ds_grid_value_disk_y", 5},
    {"ds_grid_shuffle", 1},
    {"ds_grid_write", 1},
    {"ds_grid_read", 2},
    {"ds_grid_sort", 3},
};

TEST_F(DsBuiltinsTest, EveryRowIsRegisteredByNameCountAndOrder) {
    const int n = (int)(sizeof kExpectedRows / sizeof kExpectedRows[0]);
    ASSERT_EQ(n, 136);
    ASSERT_EQ(the_numb, 136);
    for (int id = 0; id < n; ++id) {
        SCOPED_TRACE(kExpectedRows[id].name);
        EXPECT_STREQ(the_functions[id].f_name, kExpectedRows[id].name);
        EXPECT_EQ(the_functions[id].f_argnumb, kExpectedRows[id].argc);
        int found = -1;
        EXPECT_TRUE(Code_Function_Find(kExpectedRows[id].name, &found));
        EXPECT_EQ(found, id);
    }
}

TEST_F(DsBuiltinsTest, DebugModeSwapsTheGridCellRows) {
    int set = -1, get = -1;
    ASSERT_TRUE(Code_Function_Find("ds_grid_set", &set));
    ASSERT_TRUE(Code_Function_Find("ds_grid_get", &get));
    EXPECT_EQ(the_functions[set].f_routine, &F_DsGridSet_debug);
    Setup_SetupDataStructureFunctions(false);
    EXPECT_EQ(the_functions[set].f_routine, &F_DsGridSet_release);
    EXPECT_EQ(the_functions[get].f_routine, &F_DsGridGet_release);
    Setup_SetupDataStructureFunctions(true);
    EXPECT_EQ(the_functions[get].f_routine, &F_DsGridGet_debug);
}

// Every row that takes a handle refuses one that names nothing, with the same
// text and nothing else done.
TEST_F(DsBuiltinsTest, EveryHandleRowRaisesTheHandleError) {
    const std::vector<std::string> noHandle = {
        "ds_set_precision",   "ds_exists",          "ds_stack_create",           "ds_queue_create",
        "ds_list_create",     "ds_map_create",      "ds_priority_create",        "ds_grid_create",
        "ds_map_secure_save", "ds_map_secure_load", "ds_map_secure_load_buffer", "ds_map_secure_save_buffer"};
    int checked = 0;
    for (const ExpectedRow& row : kExpectedRows) {
        if (std::find(noHandle.begin(), noHandle.end(), row.name) != noHandle.end()) continue;
        SCOPED_TRACE(row.name);
        for (double handle : {-1.0, 0.0, 99.0}) {
            std::vector<OvRValue> args{R(handle)};
            int count = row.argc < 0 ? 2 : row.argc;
            while ((int)args.size() < count)
                args.push_back(R(0));
            EXPECT_EQ(Err(row.name, args), kNoSuch);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 124);
    // Nothing was made along the way.
    EXPECT_EQ(stacknumb + queuenumb + listnumb + mapnumb + prionumb + gridnumb, 0);
}

// --- handles ------------------------------------------------------------------------

TEST_F(DsBuiltinsTest, HandlesArePerKindAndReuseTheLowestFreeSlot) {
    EXPECT_EQ(Num("ds_map_create"), 0);
    EXPECT_EQ(Num("ds_list_create"), 0);
    EXPECT_EQ(Num("ds_exists", {R(0), R(1)}), 1);
    EXPECT_EQ(Num("ds_exists", {R(0), R(2)}), 1);
    EXPECT_EQ(Num("ds_exists", {R(0), R(3)}), 0);
    EXPECT_EQ(Num("ds_exists", {R(0), R(7)}), 0);
    EXPECT_EQ(Num("ds_exists", {R(-1), R(1)}), 0);
    EXPECT_EQ(Num("ds_map_create"), 1);
    EXPECT_EQ(Num("ds_map_create"), 2);
    Call("ds_map_destroy", {R(1)});
    EXPECT_EQ(Num("ds_exists", {R(1), R(1)}), 0);
    EXPECT_EQ(Num("ds_map_create"), 1);
    EXPECT_EQ(Num("ds_map_create"), 3);

    // The 17th stack grows the table to 32 slots; handles stay dense.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(Num("ds_stack_create"), i);
    EXPECT_EQ(thestacks.Length, 32);
    int highest = 0, slots = 0;
    EXPECT_EQ(CountDsStackEntries(highest, slots), 17);
    EXPECT_EQ(highest, 16);
    Call("ds_stack_destroy", {R(16)});
    EXPECT_EQ(CountDsStackEntries(highest, slots), 16);
    EXPECT_EQ(highest, 15);
    EXPECT_EQ(slots, 17); // the slot count never shrinks
    EXPECT_EQ(CountDsGridEntries(highest, slots), 0);
    EXPECT_EQ(highest, -1);

    // Destroying twice: stacks raise, maps and lists inside the table do not.
    EXPECT_EQ(Err("ds_stack_destroy", {R(16)}), kNoSuch);
    EXPECT_EQ(Err("ds_map_destroy", {R(1)}), "<no error>");
    EXPECT_EQ(Err("ds_map_destroy", {R(1)}), "<no error>");
    Call("ds_list_destroy", {R(0)});
    EXPECT_EQ(Err("ds_list_destroy", {R(0)}), "<no error>");
}

TEST_F(DsBuiltinsTest, PrecisionIsTheAbsoluteValue) {
    Call("ds_set_precision", {R(-0.5)});
    EXPECT_EQ(theprec, 0.5);
    double l = Num("ds_list_create");
    Call("ds_list_add", {R(l), R(3)});
    EXPECT_EQ(Num("ds_list_find_index", {R(l), R(3.4)}), 0);
}

// --- stacks and queues --------------------------------------------------------------

TEST_F(DsBuiltinsTest, StackOrderEmptyAndArguments) {
    double s = Num("ds_stack_create");
    EXPECT_EQ(Num("ds_stack_empty", {R(s)}), 1);
    EXPECT_TRUE(IsUndefined(Call("ds_stack_pop", {R(s)})));
    EXPECT_TRUE(IsUndefined(Call("ds_stack_top", {R(s)})));
    EXPECT_EQ(Err("ds_stack_push", {R(s)}), kNoSuch); // a handle alone is refused
    Call("ds_stack_push", {R(s), R(1), S("two"), R(3)});
    EXPECT_EQ(Num("ds_stack_size", {R(s)}), 3);
    EXPECT_EQ(Num("ds_stack_top", {R(s)}), 3);

    double c = Num("ds_stack_create");
    Call("ds_stack_copy", {R(c), R(s)});
    EXPECT_EQ(Num("ds_stack_pop", {R(s)}), 3);
    EXPECT_EQ(Str(Call("ds_stack_pop", {R(s)})), "two");
    EXPECT_EQ(Num("ds_stack_pop", {R(s)}), 1);
    EXPECT_EQ(Num("ds_stack_size", {R(c)}), 3); // the copy is its own

    // Text form round trip, and a broken text changes nothing.
    OvRValue text = Call("ds_stack_write", {R(c)});
    double d = Num("ds_stack_create");
    Call("ds_stack_read", {R(d), text});
    EXPECT_EQ(Num("ds_stack_pop", {R(d)}), 3);
    g_log.clear();
    EXPECT_EQ(Err("ds_stack_read", {R(c), S("6700")}), "<no error>");
    EXPECT_EQ(Num("ds_stack_size", {R(c)}), 3);
    EXPECT_EQ(g_log.size(), 1u);

    Call("ds_stack_clear", {R(c)});
    EXPECT_EQ(Num("ds_stack_empty", {R(c)}), 1);
}

TEST_F(DsBuiltinsTest, StackFastPaths) {
    int s = OvFRL_ds_stack_create();
    EXPECT_GE(s, 0);
    OvRValue values[] = {R(s), R(7), S("x")};
    OvFRL_ds_stack_push(3, values);
    EXPECT_EQ(dstest::Text(OvFRL_ds_stack_pop(s)), "x");
    EXPECT_EQ(OvFRL_ds_stack_pop(s)->val, 7);
    EXPECT_EQ(OvFRL_ds_stack_pop(s)->kind, VALUE_UNDEFINED);
    EXPECT_EQ(testvalues::ErrorOf([&] { OvFRL_ds_stack_push(1, values); }), kNoSuch);
    EXPECT_EQ(testvalues::ErrorOf([&] { OvFRL_ds_stack_pop(s + 1); }), kNoSuch);
}

TEST_F(DsBuiltinsTest, QueueOrderAndEnds) {
    double q = Num("ds_queue_create");
    EXPECT_EQ(Err("ds_queue_enqueue", {R(q)}), "<no error>"); // a handle alone does nothing
    EXPECT_EQ(Num("ds_queue_size", {R(q)}), 0);
    EXPECT_TRUE(IsUndefined(Call("ds_queue_dequeue", {R(q)})));
    EXPECT_TRUE(IsUndefined(Call("ds_queue_head", {R(q)})));
    EXPECT_TRUE(IsUndefined(Call("ds_queue_tail", {R(q)})));
    Call("ds_queue_enqueue", {R(q), R(1), R(2), R(3)});
    EXPECT_EQ(Num("ds_queue_head", {R(q)}), 1);
    EXPECT_EQ(Num("ds_queue_tail", {R(q)}), 3);
    double c = Num("ds_queue_create");
    Call("ds_queue_copy", {R(c), R(q)});
    OvRValue text = Call("ds_queue_write", {R(q)});
    for (double want : {1, 2, 3})
        EXPECT_EQ(Num("ds_queue_dequeue", {R(q)}), want);
    EXPECT_EQ(Num("ds_queue_empty", {R(q)}), 1);
    Call("ds_queue_read", {R(q), text});
    EXPECT_EQ(Num("ds_queue_dequeue", {R(q)}), 1);
    EXPECT_EQ(Num("ds_queue_size", {R(c)}), 3);
    Call("ds_queue_clear", {R(c)});
    EXPECT_EQ(Num("ds_queue_size", {R(c)}), 0);
    Call("ds_queue_destroy", {R(c)});
    EXPECT_EQ(Err("ds_queue_size", {R(c)}), kNoSuch);
}

// --- maps ---------------------------------------------------------------------------

TEST_F(DsBuiltinsTest, MapAddSetReplaceAndTheirResults) {
    double m = Num("ds_map_create");
    EXPECT_EQ(Num("ds_map_add", {R(m), S("a"), R(1)}), 1);
    EXPECT_EQ(Num("ds_map_add", {R(m), S("a"), R(2)}), 0);
    EXPECT_EQ(Num("ds_map_find_value", {R(m), S("a")}), 1);
    EXPECT_TRUE(IsUndefined(Call("ds_map_set", {R(m), S("a"), R(2)})));
    EXPECT_EQ(Num("ds_map_find_value", {R(m), S("a")}), 2);
    EXPECT_EQ(Num("ds_map_replace", {R(m), S("b"), R(5)}), 0);
    EXPECT_EQ(Num("ds_map_replace", {R(m), S("b"), R(6)}), 1);
    EXPECT_EQ(Num("ds_map_set_post", {R(m), S("k"), R(7)}), 7); // absent: the value assigned
    EXPECT_EQ(Num("ds_map_set_post", {R(m), S("k"), R(8)}), 7); // present: the old value
    EXPECT_EQ(Num("ds_map_set_pre", {R(m), S("k"), R(9)}), 9);
    g_fErrorsThrow = false;
    EXPECT_EQ(Num("ds_map_set_pre", {R(99), S("k"), R(9)}), 9) << "the result is set before the handle check";
    EXPECT_EQ(Num("ds_map_add", {R(99), S("k"), R(9)}), 0);
    EXPECT_EQ(Num("ds_grid_width", {R(99)}), 0);
    g_fErrorsThrow = true;
    EXPECT_EQ(Num("ds_map_size", {R(m)}), 3);
    EXPECT_EQ(Num("ds_map_exists", {R(m), S("b")}), 1);
    Call("ds_map_delete", {R(m), S("b")});
    Call("ds_map_delete", {R(m), S("absent")});
    EXPECT_EQ(Num("ds_map_exists", {R(m), S("b")}), 0);
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_value", {R(m), S("missing")})));
    EXPECT_EQ(Err("ds_map_set", {R(m), OvRValue(), R(1)}), "Illegal key type for ds_map");

    // One key for the real 1, the int32 1, the int64 1 and true; another for "1".
    double n = Num("ds_map_create");
    Call("ds_map_add", {R(n), B(true), S("bool")});
    EXPECT_EQ(Str(Call("ds_map_find_value", {R(n), R(1)})), "bool");
    EXPECT_EQ(Str(Call("ds_map_find_value", {R(n), I32(1)})), "bool");
    EXPECT_EQ(Str(Call("ds_map_find_value", {R(n), I64(1)})), "bool");
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_value", {R(n), S("1")})));
    EXPECT_EQ(Num("ds_map_add", {R(n), S("1"), R(0)}), 1);
    EXPECT_EQ(Num("ds_map_size", {R(n)}), 2);

    Call("ds_map_copy", {R(m), R(n)});
    EXPECT_EQ(Num("ds_map_size", {R(m)}), 2);
    Call("ds_map_clear", {R(n)});
    EXPECT_EQ(Num("ds_map_empty", {R(n)}), 1);
    EXPECT_EQ(Num("ds_map_empty", {R(m)}), 0);
}

TEST_F(DsBuiltinsTest, MapNestedMarks) {
    double m = Num("ds_map_create");
    double l = Num("ds_list_create");
    double inner = Num("ds_map_create");
    // Only a plain real naming a live list is taken.
    EXPECT_EQ(Err("ds_map_add_list", {R(m), S("l"), I32((int)l)}), "Invalid list index for value");
    EXPECT_EQ(Err("ds_map_add_list", {R(m), S("l"), S("0")}), "Invalid list index for value");
    EXPECT_EQ(Err("ds_map_add_list", {R(m), S("l"), R(5)}), "Invalid list index for value");
    EXPECT_EQ(Err("ds_map_add_map", {R(m), S("x"), R(7)}), "Invalid map index for value");
    EXPECT_EQ(Num("ds_map_add_list", {R(m), S("l"), R(l)}), 1);
    EXPECT_EQ(Num("ds_map_add_list", {R(m), S("l"), R(l)}), 0);
    EXPECT_EQ(Call("ds_map_is_list", {R(m), S("l")}).kind, VALUE_BOOL);
    EXPECT_EQ(Call("ds_map_is_list", {R(m), S("l")}).val, 1);
    EXPECT_EQ(Call("ds_map_is_map", {R(m), S("l")}).val, 0);
    EXPECT_TRUE(IsUndefined(Call("ds_map_is_map", {R(m), S("absent")})));
    OvRValue plain = Call("ds_map_find_value", {R(m), S("l")});
    EXPECT_EQ(plain.kind, (uint32_t)VALUE_REAL); // no marks handed out
    EXPECT_EQ(plain.val, l);
    EXPECT_EQ(Err("ds_map_replace_map", {R(m), S("x"), R(m)}), "Unable to use same map for replace");
    EXPECT_EQ(Num("ds_map_replace_map", {R(m), S("x"), I32((int)inner)}), 0);
    EXPECT_EQ(Call("ds_map_is_map", {R(m), S("x")}).val, 1);
    OvRValue values = Call("ds_map_values_to_array", {R(m)});
    for (int i = 0; i < values.pRefArray->length; ++i)
        EXPECT_EQ(values.pRefArray->m_Array[i].kind & ~MASK_KIND_RVALUE, 0u);

    // Destroying the map destroys what it holds marked.
    Call("ds_map_destroy", {R(m)});
    EXPECT_EQ(Num("ds_exists", {R(l), R(2)}), 0);
    EXPECT_EQ(Num("ds_exists", {R(inner), R(1)}), 0);

    // A deleted entry no longer owns its list.
    double m2 = Num("ds_map_create");
    double l2 = Num("ds_list_create");
    Call("ds_map_add_list", {R(m2), S("l"), R(l2)});
    Call("ds_map_delete", {R(m2), S("l")});
    Call("ds_map_destroy", {R(m2)});
    EXPECT_EQ(Num("ds_exists", {R(l2), R(2)}), 1);
}

TEST_F(DsBuiltinsTest, MapWalksAndArrays) {
    double m = Num("ds_map_create");
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_first", {R(m)})));
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_last", {R(m)})));
    EXPECT_TRUE(IsUndefined(Call("ds_map_keys_to_array", {R(m)})));
    RValue numbers = Numbers({7, 8, 9});
    OvRValue given;
    COPY_RValue(&given, &numbers);
    OvRValue same = Call("ds_map_keys_to_array", {R(m), given});
    EXPECT_EQ(same.pRefArray, given.pRefArray);
    EXPECT_EQ(same.pRefArray->length, 3);
    EXPECT_EQ(Err("ds_map_keys_to_array", {R(m), R(1)}), "expected array got number\n");

    // 16 buckets: keys walk in the order of their hash ANDed with 15.
    double h = Num("ds_map_create", {R(16)});
    std::vector<double> keys = {3, 1, 4, 15, 9, 26, 5};
    for (double k : keys)
        Call("ds_map_add", {R(h), R(k), R(k * 10)});
    std::vector<std::pair<uint32_t, double>> order;
    for (double k : keys) {
        RValue key = testvalues::Num(k);
        order.push_back({CDS_Map::HashKey(&key) & 15u, k});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<double> walked;
    for (OvRValue k = Call("ds_map_find_first", {R(h)}); !IsUndefined(k);
         k = Call("ds_map_find_next", {R(h), k}))
        walked.push_back(k.val);
    std::vector<double> expected;
    for (auto& p : order)
        expected.push_back(p.second);
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(Num("ds_map_find_last", {R(h)}), expected.back());
    EXPECT_EQ(Num("ds_map_find_previous", {R(h), R(expected[1])}), expected[0]);
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_previous", {R(h), R(expected[0])})));
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_next", {R(h), R(expected.back())})));
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_next", {R(h), R(1000)})));

    OvRValue ks = Call("ds_map_keys_to_array", {R(h)});
    OvRValue vs = Call("ds_map_values_to_array", {R(h), given});
    EXPECT_EQ(Elements(ks), expected);
    std::vector<double> vals = Elements(vs);
    ASSERT_EQ(vals.size(), 3 + expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(vals[3 + i], expected[i] * 10);

    // Text form round trip; a broken text leaves the map empty and logs.
    OvRValue text = Call("ds_map_write", {R(h)});
    double r = Num("ds_map_create");
    Call("ds_map_read", {R(r), text});
    EXPECT_EQ(Num("ds_map_size", {R(r)}), (double)keys.size());
    g_log.clear();
    EXPECT_EQ(Err("ds_map_read", {R(r), S("9301000002")}), "<no error>");
    EXPECT_EQ(Num("ds_map_size", {R(r)}), 0);
    EXPECT_EQ(g_log.size(), 1u);
}

TEST_F(DsBuiltinsTest, MapFastPathAndAdders) {
    double m = Num("ds_map_create");
    RValue key = testvalues::Num(1), value = testvalues::Num(2);
    EXPECT_EQ(OvFRL_ds_map_add((int)m, key, value), 1);
    EXPECT_EQ(OvFRL_ds_map_add((int)m, key, value), 0);
    EXPECT_EQ(testvalues::ErrorOf([&] { OvFRL_ds_map_add(42, key, value); }),
              "Data structure with index 42, does not exist");

    EXPECT_TRUE(F_DsMapAdd_Internal((int)m, "r", 1.5));
    EXPECT_FALSE(F_DsMapAdd_Internal((int)m, "r", 2.5)); // kept
    EXPECT_TRUE(F_DsMapAdd_Internal((int)m, "i", 1LL << 40, false));
    EXPECT_TRUE(F_DsMapAdd_Internal((int)m, "s", "text"));
    EXPECT_TRUE(F_DsMapAdd_Internal((int)m, "v", &value));
    EXPECT_TRUE(F_DsMapAdd_Internal((int)m, 3.0, 4.0));
    char text[] = "at three and a half";
    EXPECT_TRUE(F_DsMapAdd_Internal((int)m, 3.5, text));
    EXPECT_FALSE(F_DsMapAdd_Internal(77, "r", 1.0));
    EXPECT_EQ(Num("ds_map_find_value", {R(m), S("r")}), 1.5);
    OvRValue big = Call("ds_map_find_value", {R(m), S("i")});
    EXPECT_EQ(big.kind, (uint32_t)VALUE_INT64);
    EXPECT_EQ(big.v64, 1LL << 40);
    EXPECT_EQ(Str(Call("ds_map_find_value", {R(m), S("s")})), "text");
    EXPECT_EQ(Num("ds_map_find_value", {R(m), R(3)}), 4);
    EXPECT_EQ(Str(Call("ds_map_find_value", {R(m), R(3.5)})), "at three and a half");
}

// --- lists --------------------------------------------------------------------------

TEST_F(DsBuiltinsTest, ListSetGrowsWithZeros) {
    double l = Num("ds_list_create");
    Call("ds_list_set", {R(l), R(5), S("x")});
    EXPECT_EQ(Num("ds_list_size", {R(l)}), 6);
    for (int i = 0; i < 5; ++i) {
        OvRValue v = Call("ds_list_find_value", {R(l), R(i)});
        EXPECT_EQ(v.kind, (uint32_t)VALUE_REAL);
        EXPECT_EQ(v.val, 0);
    }
    // After a clear the grown-over positions are still the number 0.
    Call("ds_list_clear", {R(l)});
    EXPECT_EQ(Num("ds_list_set_post", {R(l), R(3), R(1)}), 0);
    EXPECT_EQ(Call("ds_list_find_value", {R(l), R(1)}).kind, (uint32_t)VALUE_REAL);
    EXPECT_EQ(Num("ds_list_set_post", {R(l), R(3), R(2)}), 1);
    EXPECT_EQ(Num("ds_list_set_pre", {R(l), R(1), R(4)}), 4);

    g_log.clear();
    EXPECT_EQ(Err("ds_list_set", {R(l), R(-1), R(0)}), "<no error>");
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "LIST " + std::to_string((int)l) + " index is negative (-1)\n");
    EXPECT_EQ(Err("ds_list_set_pre", {R(l), R(-1), R(0)}), "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(Err("ds_list_set_post", {R(l), R(-2), R(0)}), "DS_LIST index is negative (-2)\n");
    EXPECT_EQ(Num("ds_list_size", {R(l)}), 4);
}

TEST_F(DsBuiltinsTest, ListPositionsOutsideAreIgnored) {
    double l = Num("ds_list_create");
    EXPECT_EQ(Err("ds_list_add", {R(l)}), kNoSuch);
    Call("ds_list_add", {R(l), R(10), R(20)});
    Call("ds_list_insert", {R(l), R(2), R(30)}); // at the size: appends
    Call("ds_list_insert", {R(l), R(4), R(99)});
    Call("ds_list_insert", {R(l), R(-1), R(99)});
    Call("ds_list_insert", {R(l), R(0), R(5)});
    EXPECT_EQ(ListNumbers(l), (std::vector<double>{5, 10, 20, 30}));
    Call("ds_list_replace", {R(l), R(4), R(99)});
    Call("ds_list_replace", {R(l), R(3), R(31)});
    Call("ds_list_delete", {R(l), R(-1)});
    Call("ds_list_delete", {R(l), R(4)});
    Call("ds_list_delete", {R(l), R(0)});
    EXPECT_EQ(ListNumbers(l), (std::vector<double>{10, 20, 31}));
    EXPECT_TRUE(IsUndefined(Call("ds_list_find_value", {R(l), R(99)})));
    EXPECT_TRUE(IsUndefined(Call("ds_list_is_map", {R(l), R(3)})));
    EXPECT_EQ(Num("ds_list_mark_as_map", {R(l), R(3)}), -1);
    EXPECT_EQ(Num("ds_list_find_index", {R(l), R(77)}), -1);
    Call("ds_list_add", {R(l), R(0)});
    EXPECT_EQ(Num("ds_list_find_index", {R(l), R(0.000000001)}), 3);
    EXPECT_EQ(Num("ds_list_find_index", {R(l), S("20")}), 1);
}

TEST_F(DsBuiltinsTest, ListMarksSortShuffleAndText) {
    double l = Num("ds_list_create");
    double inner = Num("ds_map_create");
    Call("ds_list_add", {R(l), R(inner)});
    EXPECT_EQ(Num("ds_list_mark_as_map", {R(l), R(0)}), inner);
    EXPECT_EQ(Call("ds_list_is_map", {R(l), R(0)}).val, 1);
    EXPECT_EQ(Call("ds_list_is_list", {R(l), R(0)}).val, 0);
    EXPECT_EQ(Call("ds_list_find_value", {R(l), R(0)}).kind, (uint32_t)VALUE_REAL);
    Call("ds_list_destroy", {R(l)});
    EXPECT_EQ(Num("ds_exists", {R(inner), R(1)}), 0);

    double n = Num("ds_list_create");
    Call("ds_list_add", {R(n), R(3), R(1), R(2)});
    Call("ds_list_sort", {R(n), B(true)});
    EXPECT_EQ(ListNumbers(n), (std::vector<double>{1, 2, 3}));
    Call("ds_list_sort", {R(n), B(false)});
    EXPECT_EQ(ListNumbers(n), (std::vector<double>{3, 2, 1}));
    double s = Num("ds_list_create");
    Call("ds_list_add", {R(s), S("b"), S("B"), S("a")});
    Call("ds_list_sort", {R(s), B(true)});
    EXPECT_EQ(Str(Call("ds_list_find_value", {R(s), R(0)})) + Str(Call("ds_list_find_value", {R(s), R(1)})) +
                  Str(Call("ds_list_find_value", {R(s), R(2)})),
              "Bab");

    // A seeded shuffle is reproducible and keeps every value.
    double big = Num("ds_list_create");
    for (int i = 0; i < 50; ++i)
        Call("ds_list_add", {R(big), R(i)});
    double copy = Num("ds_list_create");
    Call("ds_list_copy", {R(copy), R(big)});
    InitRandom(7);
    Call("ds_list_shuffle", {R(big)});
    InitRandom(7);
    Call("ds_list_shuffle", {R(copy)});
    std::vector<double> a = ListNumbers(big), b = ListNumbers(copy);
    EXPECT_EQ(a, b);
    std::sort(a.begin(), a.end());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(a[(size_t)i], i);
    double e = Num("ds_list_create");
    Call("ds_list_shuffle", {R(e)});
    EXPECT_EQ(Num("ds_list_empty", {R(e)}), 1);

    // Text round trip; a non-string text is not read, a broken one logs.
    OvRValue text = Call("ds_list_write", {R(n)});
    Call("ds_list_read", {R(e), R(5)});
    EXPECT_EQ(Num("ds_list_size", {R(e)}), 0);
    Call("ds_list_read", {R(e), text});
    EXPECT_EQ(ListNumbers(e), (std::vector<double>{3, 2, 1}));
    g_log.clear();
    Call("ds_list_read", {R(e), S("2F01000005000000")});
    EXPECT_EQ(ListNumbers(e), (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(g_log.size(), 1u);

    EXPECT_EQ(F_DsListSize_Internal((int)e), 3);
    EXPECT_EQ(testvalues::ErrorOf([] { F_DsListGetCDS(123); }), kNoSuch);
}

// --- priority queues ----------------------------------------------------------------

TEST_F(DsBuiltinsTest, PriorityTiesEmptyAndChanges) {
    double p = Num("ds_priority_create");
    EXPECT_EQ(Num("ds_priority_delete_min", {R(p)}), 0);
    EXPECT_EQ(Num("ds_priority_delete_max", {R(p)}), 0);
    EXPECT_TRUE(IsUndefined(Call("ds_priority_find_min", {R(p)})));
    EXPECT_TRUE(IsUndefined(Call("ds_priority_find_max", {R(p)})));
    Call("ds_priority_add", {R(p), S("a"), R(5)});
    Call("ds_priority_add", {R(p), S("b"), R(5)});
    Call("ds_priority_add", {R(p), S("c"), R(9)});
    EXPECT_EQ(Str(Call("ds_priority_find_min", {R(p)})), "a");
    EXPECT_EQ(Str(Call("ds_priority_find_max", {R(p)})), "c");
    EXPECT_EQ(Num("ds_priority_find_priority", {R(p), S("b")}), 5);
    EXPECT_TRUE(IsUndefined(Call("ds_priority_find_priority", {R(p), S("z")})));
    Call("ds_priority_change_priority", {R(p), S("b"), R(1)});
    EXPECT_EQ(Str(Call("ds_priority_find_min", {R(p)})), "b");
    double c = Num("ds_priority_create");
    Call("ds_priority_copy", {R(c), R(p)});
    OvRValue text = Call("ds_priority_write", {R(p)});
    EXPECT_EQ(Str(Call("ds_priority_delete_min", {R(p)})), "b");
    Call("ds_priority_delete_value", {R(p), S("a")});
    EXPECT_EQ(Num("ds_priority_size", {R(p)}), 1);
    EXPECT_EQ(Str(Call("ds_priority_delete_max", {R(p)})), "c");
    EXPECT_EQ(Num("ds_priority_empty", {R(p)}), 1);
    Call("ds_priority_read", {R(p), text});
    EXPECT_EQ(Num("ds_priority_size", {R(p)}), 3);
    EXPECT_EQ(Num("ds_priority_size", {R(c)}), 3);
    Call("ds_priority_clear", {R(c)});
    EXPECT_EQ(Num("ds_priority_size", {R(c)}), 0);
}

// --- grids --------------------------------------------------------------------------

TEST_F(DsBuiltinsTest, GridCellsAndTheirBounds) {
    double g = Num("ds_grid_create", {R(3), R(2)});
    EXPECT_EQ(Num("ds_grid_width", {R(g)}), 3);
    EXPECT_EQ(Num("ds_grid_height", {R(g)}), 2);
    EXPECT_EQ(Row(g, 0), (std::vector<double>{0, 0, 0}));

    struct Outside {
        int x, y;
    };
    for (Outside o : {Outside{3, 0}, Outside{0, 2}, Outside{-1, 0}, Outside{0, -1}}) {
        SCOPED_TRACE(std::to_string(o.x) + "," + std::to_string(o.y));
        g_log.clear();
        EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {R(g), R(o.x), R(o.y)})));
        Call("ds_grid_set", {R(g), R(o.x), R(o.y), R(1)});
        OvRValue pre = Call("ds_grid_set_pre", {R(g), R(o.x), R(o.y), R(1)});
        EXPECT_TRUE(IsUndefined(pre));
        Call("ds_grid_add", {R(g), R(o.x), R(o.y), R(1)});
        char reading[96], writing[96];
        snprintf(reading, sizeof reading, "Grid %d, index out of bounds reading [%d,%d] - size is [3,2]\n",
                 (int)g, o.x, o.y);
        snprintf(writing, sizeof writing, "Grid %d, index out of bounds writing [%d,%d] - size is [3,2]\n",
                 (int)g, o.x, o.y);
        EXPECT_EQ(g_log, (std::vector<std::string>{reading, writing, writing, writing}));
    }
    EXPECT_EQ(Num("ds_grid_get_sum", {R(g), R(0), R(0), R(2), R(1)}), 0);

    // The fast variants: no log, no handle error.
    Setup_SetupDataStructureFunctions(false);
    g_DebugMode = false;
    g_log.clear();
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {R(g), R(3), R(0)})));
    EXPECT_EQ(Err("ds_grid_set", {R(g + 5), R(0), R(0), R(1)}), "<no error>");
    Call("ds_grid_set", {R(g), R(2), R(1), R(8)});
    EXPECT_EQ(Num("ds_grid_get", {R(g), R(2), R(1)}), 8);
    RValue nine = testvalues::Num(9);
    OvFRL_ds_grid_set((int)g, 5, 5, nine);
    OvRValue fast;
    EXPECT_TRUE(IsUndefined(OvFRL_ds_grid_get(fast, (int)g + 5, 0, 0)));
    EXPECT_TRUE(g_log.empty());
    g_DebugMode = true;
    EXPECT_EQ(testvalues::ErrorOf([&] { OvFRL_ds_grid_set((int)g + 5, 0, 0, nine); }), kNoSuch);
    OvFRL_ds_grid_set((int)g, 0, 1, nine);
    EXPECT_EQ(OvFRL_ds_grid_get(fast, (int)g, 0, 1).val, 9);

    // set_post gives the old value, set_pre the new.
    EXPECT_EQ(Num("ds_grid_set_post", {R(g), R(0), R(1), R(4)}), 9);
    EXPECT_EQ(Num("ds_grid_set_pre", {R(g), R(0), R(1), R(5)}), 5);

    // Add concatenates strings; multiply leaves a string alone.
    Call("ds_grid_add", {R(g), R(0), R(0), S("a")});
    Call("ds_grid_add", {R(g), R(0), R(0), S("b")});
    Call("ds_grid_multiply", {R(g), R(0), R(0), R(3)});
    EXPECT_EQ(Str(Call("ds_grid_get", {R(g), R(0), R(0)})), "ab");
    Call("ds_grid_add", {R(g), R(1), R(0), R(2)});
    Call("ds_grid_multiply", {R(g), R(1), R(0), R(3)});
    EXPECT_EQ(Num("ds_grid_get", {R(g), R(1), R(0)}), 6);

    // A grid without cells reads undefined.
    double none = Num("ds_grid_create", {R(0), R(4)});
    EXPECT_EQ(Num("ds_grid_height", {R(none)}), 4);
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {R(none), R(0), R(0)})));
}

TEST_F(DsBuiltinsTest, GridRegionsAndDisks) {
    double g = Num("ds_grid_create", {R(3), R(3)});
    Call("ds_grid_set_region", {R(g), R(5), R(5), R(-2), R(-2), R(1)});
    EXPECT_EQ(Num("ds_grid_get_sum", {R(g), R(0), R(0), R(2), R(2)}), 9);
    Call("ds_grid_clear", {R(g), R(0)});
    Call("ds_grid_set_disk", {R(g), R(1), R(1), R(1), R(9)});
    EXPECT_EQ(Row(g, 0), (std::vector<double>{0, 9, 0}));
    EXPECT_EQ(Row(g, 1), (std::vector<double>{9, 9, 9}));
    EXPECT_EQ(Row(g, 2), (std::vector<double>{0, 9, 0}));
    EXPECT_EQ(Num("ds_grid_get_disk_sum", {R(g), R(1), R(1), R(1)}), 45);
    EXPECT_EQ(Num("ds_grid_get_disk_mean", {R(g), R(1), R(1), R(1)}), 9);
    Call("ds_grid_add_disk", {R(g), R(0), R(0), R(0), R(1)});
    Call("ds_grid_multiply_disk", {R(g), R(2), R(2), R(0.5), R(2)});
    Call("ds_grid_add_region", {R(g), R(2), R(0), R(2), R(0), R(4)});
    Call("ds_grid_multiply_region", {R(g), R(0), R(2), R(0), R(2), R(7)});
    EXPECT_EQ(Row(g, 0), (std::vector<double>{1, 9, 4}));
    EXPECT_EQ(Row(g, 2), (std::vector<double>{0, 9, 0}));
    EXPECT_EQ(Num("ds_grid_get_max", {R(g), R(0), R(0), R(2), R(2)}), 9);
    EXPECT_EQ(Num("ds_grid_get_min", {R(g), R(0), R(0), R(2), R(2)}), 0);
    EXPECT_EQ(Num("ds_grid_get_disk_max", {R(g), R(0), R(0), R(1)}), 9);
    EXPECT_EQ(Num("ds_grid_get_disk_min", {R(g), R(0), R(0), R(1)}), 1);
    // Empty region or disk: max and min leave the result alone.
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get_max", {R(g), R(5), R(5), R(6), R(6)})));
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get_disk_min", {R(g), R(-9), R(-9), R(1)})));

    // Searches: leftmost column first, topmost row in it.
    EXPECT_EQ(Num("ds_grid_value_x", {R(g), R(0), R(0), R(2), R(2), R(9)}), 0);
    EXPECT_EQ(Num("ds_grid_value_y", {R(g), R(0), R(0), R(2), R(2), R(9)}), 1);
    EXPECT_EQ(Num("ds_grid_value_exists", {R(g), R(0), R(0), R(2), R(2), R(5)}), 0);
    EXPECT_EQ(Num("ds_grid_value_x", {R(g), R(0), R(0), R(2), R(2), R(5)}), -1);
    EXPECT_EQ(Num("ds_grid_value_disk_exists", {R(g), R(2), R(0), R(0), R(4)}), 1);
    EXPECT_EQ(Num("ds_grid_value_disk_x", {R(g), R(1), R(1), R(1), R(9)}), 0);
    EXPECT_EQ(Num("ds_grid_value_disk_y", {R(g), R(1), R(1), R(1), R(9)}), 1);

    // Mean skips what is not a number; sum raises the number reader's error.
    double m = Num("ds_grid_create", {R(3), R(1)});
    Call("ds_grid_set", {R(m), R(0), R(0), R(2)});
    Call("ds_grid_set", {R(m), R(1), R(0), S("x")});
    Call("ds_grid_set", {R(m), R(2), R(0), R(4)});
    EXPECT_EQ(Num("ds_grid_get_mean", {R(m), R(0), R(0), R(2), R(0)}), 3);
    EXPECT_NE(Err("ds_grid_get_sum", {R(m), R(0), R(0), R(2), R(0)}), "<no error>");
    EXPECT_EQ(Num("ds_grid_get_mean", {R(m), R(1), R(0), R(1), R(0)}), 0);
}

TEST_F(DsBuiltinsTest, GridToGridResizeSortAndShuffle) {
    double g = Num("ds_grid_create", {R(3), R(1)});
    for (int x = 0; x < 3; ++x)
        Call("ds_grid_set", {R(g), R(x), R(0), R(x + 1)});
    Call("ds_grid_set_grid_region", {R(g), R(g), R(0), R(0), R(1), R(0), R(1), R(0)});
    EXPECT_EQ(Row(g, 0), (std::vector<double>{1, 1, 2}));
    double h = Num("ds_grid_create", {R(2), R(2)});
    Call("ds_grid_add_grid_region", {R(h), R(g), R(0), R(0), R(2), R(0), R(-1), R(1)});
    Call("ds_grid_multiply_grid_region", {R(h), R(g), R(0), R(0), R(2), R(0), R(-1), R(1)});
    EXPECT_EQ(Row(h, 1), (std::vector<double>{1, 4}));
    EXPECT_EQ(Err("ds_grid_set_grid_region", {R(h), R(77), R(0), R(0), R(0), R(0), R(0), R(0)}), kNoSuch);

    double r = Num("ds_grid_create", {R(3), R(2)});
    Call("ds_grid_set_region", {R(r), R(0), R(0), R(2), R(1), R(7)});
    Call("ds_grid_resize", {R(r), R(2), R(4)});
    EXPECT_EQ(Row(r, 1), (std::vector<double>{7, 7}));
    EXPECT_EQ(Row(r, 2), (std::vector<double>{0, 0}));
    EXPECT_EQ(Row(r, 3), (std::vector<double>{0, 0}));

    double s = Num("ds_grid_create", {R(2), R(3)});
    for (int y = 0; y < 3; ++y) {
        Call("ds_grid_set", {R(s), R(0), R(y), R(y * 10)});
        Call("ds_grid_set", {R(s), R(1), R(y), R(y)});
    }
    Call("ds_grid_sort", {R(s), R(0), B(false)});
    EXPECT_EQ(Row(s, 0), (std::vector<double>{20, 2}));
    EXPECT_EQ(Row(s, 2), (std::vector<double>{0, 0}));
    Call("ds_grid_sort", {R(s), R(5), B(true)}); // no such column
    EXPECT_EQ(Row(s, 0), (std::vector<double>{20, 2}));

    double c = Num("ds_grid_create", {R(1), R(1)});
    Call("ds_grid_copy", {R(c), R(s)});
    EXPECT_EQ(Num("ds_grid_height", {R(c)}), 3);
    InitRandom(3);
    Call("ds_grid_shuffle", {R(s)});
    EXPECT_EQ(Num("ds_grid_get_sum", {R(s), R(0), R(0), R(1), R(2)}), 33);
    InitRandom(3);
    Call("ds_grid_shuffle", {R(c)});
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(Row(c, y), Row(s, y));
    Call("ds_grid_destroy", {R(c)});
    EXPECT_EQ(Err("ds_grid_destroy", {R(c)}), kNoSuch);
}

TEST_F(DsBuiltinsTest, GridSizesPastTheLimitAndBrokenTextsAreRefused) {
    const std::string tooBig =
        "ds_grid_create: grid of 1048576 x 1048576 cells is too large (at most 134217728 cells)";
    EXPECT_EQ(Err("ds_grid_create", {R(1 << 20), R(1 << 20)}), tooBig);
    EXPECT_EQ(gridnumb, 0);
    g_fErrorsThrow = false;
    EXPECT_EQ(Num("ds_grid_create", {R(1 << 20), R(1 << 20)}), -1);
    g_fErrorsThrow = true;
    EXPECT_EQ(gridnumb, 0);

    double g = Num("ds_grid_create", {R(2), R(2)});
    Call("ds_grid_set", {R(g), R(1), R(1), S("keep")});
    EXPECT_NE(Err("ds_grid_resize", {R(g), R(65536), R(65536)}), "<no error>");
    EXPECT_EQ(Num("ds_grid_width", {R(g)}), 2);
    EXPECT_EQ(Str(Call("ds_grid_get", {R(g), R(1), R(1)})), "keep");

    OvRValue text = Call("ds_grid_write", {R(g)});
    std::string good = Str(text);
    // Broken texts: truncated, odd length, not hex, another kind, a huge size.
    const std::vector<std::string> broken = {good.substr(0, good.size() - 4),
                                             good + "0",
                                             "ZZ",
                                             "6700000002000000",
                                             "5B02000000100000001000000",
                                             "",
                                             "5B020000FFFFFF7FFFFFFF7F"};
    for (const std::string& t : broken) {
        SCOPED_TRACE(t);
        g_log.clear();
        EXPECT_EQ(Err("ds_grid_read", {R(g), S(t.c_str())}), "<no error>");
        EXPECT_EQ(Num("ds_grid_width", {R(g)}), 2);
        EXPECT_EQ(Str(Call("ds_grid_get", {R(g), R(1), R(1)})), "keep");
        EXPECT_FALSE(g_log.empty());
    }
    double h = Num("ds_grid_create", {R(1), R(1)});
    Call("ds_grid_read", {R(h), text});
    EXPECT_EQ(Num("ds_grid_width", {R(h)}), 2);
    EXPECT_EQ(Str(Call("ds_grid_get", {R(h), R(1), R(1)})), "keep");
}

} // namespace
