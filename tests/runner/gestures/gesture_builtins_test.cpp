// The gesture builtins: registration by runner mode and value conversions.
#include "engine/runner/gestures/gesture_builtins.h"

#include <gtest/gtest.h>

#include "engine/runner/gestures/gestures.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/function_table.h"
#include "engine/script/value/rvalue.h"

namespace {

class GestureBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override { Gestures_Reset(); }
    void TearDown() override {
        FINALIZE_Code_Function();
        Gestures_Reset();
        g_isTarsel = false;
    }
    static double Call(const char* name, double arg, bool withArg) {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        const char* n;
        void* fn = nullptr;
        int argc;
        Code_Function_GET_the_function(id, &n, &fn, &argc);
        RValue result, a;
        InitUndefined(result);
        InitReal(a, arg);
        reinterpret_cast<OvBuiltinFn>(fn)(result, nullptr, nullptr, withArg ? 1 : 0, &a);
        return result.val;
    }
};

TEST_F(GestureBuiltinsTest, RegisteredOnlyInTheNewerMode) {
    FINALIZE_Code_Function();
    g_isTarsel = false;
    AddGestureFunctions();
    int id;
    EXPECT_FALSE(Code_Function_Find("gesture_drag_time", &id));
    g_isTarsel = true;
    AddGestureFunctions();
    EXPECT_EQ(the_numb, 22);
    EXPECT_STREQ(the_functions[0].f_name, "gesture_drag_time");
    EXPECT_STREQ(the_functions[21].f_name, "gesture_get_tap_count");
    EXPECT_EQ(Function_GetArguments(10), 1);
    EXPECT_EQ(Function_GetArguments(11), 0);
}

TEST_F(GestureBuiltinsTest, SettersStoreAndGettersReadBack) {
    g_isTarsel = true;
    AddGestureFunctions();
    Call("gesture_drag_distance", 0.3, true);
    EXPECT_EQ(Call("gesture_get_drag_distance", 0, false), 0.30000001192092896);
    Call("gesture_drag_time", 0.1234567, true);
    EXPECT_EQ(g_GestureDragTriggerTime, 123456);
    EXPECT_EQ(Call("gesture_get_drag_time", 0, false), 0.123456);
    Call("gesture_double_tap_time", -1, true);
    EXPECT_EQ(g_GestureDoubleTapTriggerTime, -1000000) << "no range check";
    Call("gesture_rotate_angle", 12.5, true);
    EXPECT_EQ(Call("gesture_get_rotate_angle", 0, false), 12.5);
    EXPECT_EQ(Call("gesture_get_tap_count", 0, false), 1);
    Call("gesture_tap_count", 0, true);
    EXPECT_FALSE(g_GestureUseTapCount);
    EXPECT_EQ(Call("gesture_get_tap_count", 0, false), 0);
}

} // namespace
