// Built-in variables: the row tables in their order, and the getters and
// setters whose rules scripts rely on (rounding, index clamping, room
// defaults, derived instance state).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/graphics/display_state.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/frame/run_state.h"
#include "engine/script/code/builtin_globals.h"
#include "engine/script/instance/builtin_instance_vars.h"
#include "engine/script/instance/instance.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_access.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/threads/timing.h"
#include "tests/script/instance_fixture.h"

namespace {

RValue Real(double d) {
    RValue v{};
    v.kind = VALUE_REAL;
    v.val = d;
    return v;
}

struct TextConsole : tagIConsole {
    void Create(const char*, bool) override {}
    void Output(const char* format, ...) override {
        char buffer[256];
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text += buffer;
    }
    std::string text;
};

class BuiltinVariablesTest : public instfixture::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        Code_Variable_Init(8, 8, 0);
        INITIALIZE_Variable_BuiltIn();
        INITIALIZE_Run_Global();
    }
    void TearDown() override { InstanceTest::TearDown(); }

    static int Row(const char* name) {
        int row = Variable_BuiltIn_Find(name);
        EXPECT_GE(row, 0) << name;
        return row;
    }
    static double Get(const char* name, int index = ARRAY_INDEX_NO_INDEX, CInstance* inst = nullptr) {
        RValue r{};
        r.kind = VALUE_UNSET;
        bool ok = inst != nullptr ? Variable_GetValue_Direct(inst, Row(name), index, &r, false, false)
                                  : Variable_GetBuiltIn_Direct(nullptr, Row(name), index, &r);
        EXPECT_TRUE(ok) << name;
        return r.val;
    }
    static bool Set(const char* name, double value, int index = ARRAY_INDEX_NO_INDEX,
                    CInstance* inst = nullptr) {
        RValue v = Real(value);
        return inst != nullptr ? Variable_SetValue_Direct(inst, Row(name), index, &v)
                               : Variable_SetBuiltIn_Direct(nullptr, Row(name), index, &v);
    }
    template <typename Fn> static std::string ErrorOf(Fn&& fn) {
        try {
            fn();
        } catch (const OvFRLException& e) {
            return e.Message();
        }
        return "";
    }

    CRoom room_;
};

TEST_F(BuiltinVariablesTest, TablesWalkInTheirOrder) {
    const char* instanceRows[] = {"x",
                                  "y",
                                  "xprevious",
                                  "yprevious",
                                  "xstart",
                                  "ystart",
                                  "hspeed",
                                  "vspeed",
                                  "direction",
                                  "speed",
                                  "friction",
                                  "gravity",
                                  "gravity_direction",
                                  "in_collision_tree",
                                  "object_index",
                                  "id",
                                  "alarm",
                                  "solid",
                                  "visible",
                                  "managed",
                                  "persistent",
                                  "depth",
                                  "bbox_left",
                                  "bbox_right",
                                  "bbox_top",
                                  "bbox_bottom",
                                  "sprite_index",
                                  "image_index",
                                  "image_single",
                                  "image_number",
                                  "sprite_width",
                                  "sprite_height",
                                  "sprite_xoffset",
                                  "sprite_yoffset",
                                  "image_xscale",
                                  "image_yscale",
                                  "image_angle",
                                  "image_alpha",
                                  "image_blend",
                                  "image_speed",
                                  "mask_index",
                                  "path_index",
                                  "path_position",
                                  "path_positionprevious",
                                  "path_speed",
                                  "path_scale",
                                  "path_orientation",
                                  "path_endaction",
                                  "timeline_index",
                                  "timeline_position",
                                  "timeline_speed",
                                  "timeline_running",
                                  "timeline_loop",
                                  "async_load",
                                  "event_data",
                                  "iap_data",
                                  "phy_rotation",
                                  "phy_position_x",
                                  "phy_position_y",
                                  "phy_angular_velocity",
                                  "phy_linear_velocity_x",
                                  "phy_linear_velocity_y",
                                  "phy_speed_x",
                                  "phy_speed_y",
                                  "phy_angular_damping",
                                  "phy_linear_damping",
                                  "phy_bullet",
                                  "phy_fixed_rotation",
                                  "phy_active",
                                  "phy_mass",
                                  "phy_inertia",
                                  "phy_com_x",
                                  "phy_com_y",
                                  "phy_speed",
                                  "phy_dynamic",
                                  "phy_kinematic",
                                  "phy_sleeping",
                                  "phy_position_xprevious",
                                  "phy_position_yprevious",
                                  "phy_collision_points",
                                  "phy_collision_x",
                                  "phy_collision_y",
                                  "phy_col_normal_x",
                                  "phy_col_normal_y",
                                  "display_aa",
                                  "delta_time",
                                  "webgl_enabled",
                                  "layer",
                                  "in_sequence",
                                  "sequence_instance",
                                  "drawn_by_sequence"};
    ASSERT_EQ(g_nStartGlobalVariables, 91);
    for (int i = 0; i < 91; ++i)
        EXPECT_STREQ(builtin_variables[i].name, instanceRows[i]) << "row " << i;

    // Global rows: a walk over landmarks that must appear in this order.
    const char* landmarks[] = {"argument_relative", "argument",
                               "argument0",         "argument15",
                               "argument_count",    "debug_mode",
                               "infinity",          "room",
                               "transition_steps",  "health",
                               "program_directory", "instance_id",
                               "room_speed",        "background_showcolour",
                               "background_alpha",  "view_enabled",
                               "view_camera",       "mouse_x",
                               "keyboard_string",   "caption_health",
                               "current_time",      "current_second",
                               "event_action",      "error_last",
                               "audio_bus_main",    "os_type",
                               "browser_height"};
    int previous = g_nStartGlobalVariables - 1;
    for (const char* name : landmarks) {
        int row = Variable_BuiltIn_Find(name);
        EXPECT_GT(row, previous) << name;
        previous = row;
    }
    EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), g_nStartGlobalVariables);
    EXPECT_FALSE(builtin_variables[Row("bbox_left")].settable);
    EXPECT_TRUE(builtin_variables[Row("x")].settable);
}

TEST_F(BuiltinVariablesTest, IndexedFamiliesUseEntryZeroOutsideTheirRange) {
    CInstance* inst = Make();
    for (int index : {12, -1, ARRAY_INDEX_NO_INDEX}) {
        inst->SetTimer(0, -1);
        ASSERT_TRUE(Set("alarm", 7.9, index, inst)) << index;
        EXPECT_EQ(inst->GetTimer(0), 7) << "truncated, alarm 0, index " << index;
        EXPECT_EQ(Get("alarm", index, inst), 7.0);
    }
    Run_Room = &room_;
    for (int index : {8, -1, ARRAY_INDEX_NO_INDEX}) {
        room_.m_Views[0].m_xport = 0;
        ASSERT_TRUE(Set("view_xport", 2.5, index)) << index;
        EXPECT_EQ(room_.m_Views[0].m_xport, 2) << "ties to even, view 0, index " << index;
        EXPECT_EQ(Get("view_xport", index), 2.0);
    }
    ASSERT_TRUE(Set("background_x", 3.5, 7));
    EXPECT_EQ(room_.m_Backgrounds[7].m_x, 3.5f);
}

TEST_F(BuiltinVariablesTest, RoomSpeedRejectsValuesRoundingBelowOneAndStoresTheRoundedValue) {
    Run_Room = &room_;
    EXPECT_EQ(ErrorOf([&] { Set("room_speed", 0.4); }), "Trying to set the room speed to a value <= 0.");
    EXPECT_EQ(room_.m_speed, 30);
    ASSERT_TRUE(Set("room_speed", 0.6));
    EXPECT_EQ(room_.m_speed, 1) << "rounded, never 0";
    ASSERT_TRUE(Set("room_speed", 59.5));
    EXPECT_EQ(Get("room_speed"), 60.0);

    g_isTarsel = true;
    CTimingSource saved = g_GameTimer;
    ASSERT_TRUE(Set("room_speed", 0.6));
    EXPECT_EQ(Get("room_speed"), 1.0);
    g_GameTimer = saved;
    g_isTarsel = false;

    Run_Room = nullptr; // no room: nothing to set, nothing breaks
    EXPECT_TRUE(Set("room_speed", 40));
    EXPECT_EQ(Get("room_speed"), -1.0);
}

TEST_F(BuiltinVariablesTest, RoomRowsWithoutARoomGiveTheirDefaults) {
    Run_Room = nullptr;
    EXPECT_EQ(Get("room_width"), -1.0);
    EXPECT_EQ(Get("instance_id", 0), -4.0);
    EXPECT_EQ(Get("view_camera", 0), 0.0);
    EXPECT_EQ(Get("view_surface_id", 0), -1.0);
    EXPECT_EQ(Get("background_width", 0), 0.0);
    EXPECT_TRUE(Set("view_camera", 3, 0));
    EXPECT_TRUE(Set("view_surface_id", 3, 0));
    RValue r{};
    r.kind = VALUE_UNSET;
    ASSERT_TRUE(Variable_GetBuiltIn_Direct(nullptr, Row("room_caption"), ARRAY_INDEX_NO_INDEX, &r));
    ASSERT_EQ(r.kind, VALUE_STRING);
    EXPECT_STREQ(r.pRefString->get(), "");
    FREE_RValue(&r);
}

TEST_F(BuiltinVariablesTest, TransitionKindStaysZeroAndArgumentsFollowTheCount) {
    ASSERT_TRUE(Set("transition_kind", 5));
    EXPECT_EQ(Get("transition_kind"), 0.0);

    RValue args[16] = {};
    args[0] = Real(10);
    args[1] = Real(11);
    Argument = args;
    g_ArgumentCount = 2;
    RValue r{};
    r.kind = VALUE_UNSET;
    ASSERT_TRUE(Variable_GetBuiltIn_Direct(nullptr, Row("argument3"), ARRAY_INDEX_NO_INDEX, &r));
    EXPECT_EQ(r.kind, VALUE_UNDEFINED);
    EXPECT_EQ(Get("argument", 1), 11.0);
    EXPECT_EQ(ErrorOf([&] { Variable_GetBuiltIn_Direct(nullptr, Row("argument"), 3, &r); }),
              "illegal access of argument, argument is not provided to script");
    Argument = nullptr;
    g_ArgumentCount = 0;
}

TEST_F(BuiltinVariablesTest, KeyboardStringAssignedANumberEmptiesTheText) {
    RValue text{};
    OvCreateString(&text, "typed");
    ASSERT_TRUE(Variable_SetBuiltIn_Direct(nullptr, Row("keyboard_string"), ARRAY_INDEX_NO_INDEX, &text));
    FREE_RValue(&text);
    RValue r{};
    r.kind = VALUE_UNSET;
    Variable_GetBuiltIn_Direct(nullptr, Row("keyboard_string"), ARRAY_INDEX_NO_INDEX, &r);
    EXPECT_STREQ(r.pRefString->get(), "typed");
    ASSERT_TRUE(Set("keyboard_string", 3));
    Variable_GetBuiltIn_Direct(nullptr, Row("keyboard_string"), ARRAY_INDEX_NO_INDEX, &r);
    EXPECT_STREQ(r.pRefString->get(), "");
    FREE_RValue(&r);
}

TEST_F(BuiltinVariablesTest, InstanceSettersKeepDerivedState) {
    CInstance* inst = Make();
    // Flags: non-zero for visible, positive for the timeline.
    ASSERT_TRUE(Set("visible", -1, ARRAY_INDEX_NO_INDEX, inst));
    EXPECT_NE(inst->m_Instflags & INSTFLAG_VISIBLE, 0u);
    inst->m_Instflags |= INSTFLAG_TIMELINE_RUNNING;
    ASSERT_TRUE(Set("timeline_running", -1, ARRAY_INDEX_NO_INDEX, inst));
    EXPECT_EQ(inst->m_Instflags & INSTFLAG_TIMELINE_RUNNING, 0u);

    // Depth joins the depth-change list once, and only on a change.
    Set("depth", inst->i_depth, ARRAY_INDEX_NO_INDEX, inst);
    EXPECT_EQ(g_InstanceChangeDepth.m_count, 0);
    Set("depth", 5, ARRAY_INDEX_NO_INDEX, inst);
    Set("depth", 6, ARRAY_INDEX_NO_INDEX, inst);
    EXPECT_EQ(g_InstanceChangeDepth.m_count, 1);

    // image_single: negative plays, otherwise stops on the frame.
    Set("image_single", -0.5, ARRAY_INDEX_NO_INDEX, inst);
    EXPECT_EQ(inst->i_imagespeed, 1.0f);
    Set("image_single", 0.4, ARRAY_INDEX_NO_INDEX, inst);
    EXPECT_EQ(inst->i_imageindex, 0.4f);
    EXPECT_EQ(inst->i_imagespeed, 0.0f);

    // The default-draw flag follows alpha.
    Set("image_alpha", 1, ARRAY_INDEX_NO_INDEX, inst);
    EXPECT_NE(inst->m_Instflags & INSTFLAG_UNTRANSFORMED, 0u);
    Set("image_alpha", 0.5, ARRAY_INDEX_NO_INDEX, inst);
    EXPECT_EQ(inst->m_Instflags & INSTFLAG_UNTRANSFORMED, 0u);

    // The path record appears on the first write.
    EXPECT_EQ(Get("path_speed", ARRAY_INDEX_NO_INDEX, inst), 0.0);
    EXPECT_EQ(Get("timeline_speed", ARRAY_INDEX_NO_INDEX, inst), -1.0);
    Set("path_speed", 3, ARRAY_INDEX_NO_INDEX, inst);
    EXPECT_EQ(Get("path_index", ARRAY_INDEX_NO_INDEX, inst), -1.0);
    EXPECT_EQ(Get("timeline_speed", ARRAY_INDEX_NO_INDEX, inst), 1.0);
}

TEST_F(BuiltinVariablesTest, PhysicsRowsCheckTheirPreconditions) {
    CInstance* inst = Make();
    RValue r{};
    r.kind = VALUE_UNSET;
    ASSERT_TRUE(
        Variable_GetValue_Direct(inst, Row("phy_position_x"), ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.kind, VALUE_UNDEFINED);
    Run_Room = &room_;
    EXPECT_EQ(ErrorOf([&] { Set("phy_position_x", 3, ARRAY_INDEX_NO_INDEX, inst); }),
              "Can not set any physics properties as physics has not been in this room.");
}

TEST_F(BuiltinVariablesTest, ValueDumpCutsLongArrays) {
    RValue array{};
    RValue element = Real(1);
    SET_RValue(&array, &element, nullptr, 30); // 31 elements: 0 .. 0, 1
    TextConsole console;
    OutputValue(&console, &array);
    EXPECT_EQ(console.text.substr(0, 6), "{ 0 ,0");
    EXPECT_EQ(console.text.substr(console.text.size() - 7), " ...  }");
    FREE_RValue(&array);

    struct Case {
        RValue value;
        const char* want;
    } cases[] = {{Real(2.5), "2.500000"}, {Real(-3), "-3"}};
    for (const Case& c : cases) {
        TextConsole out;
        OutputValue(&out, &c.value);
        EXPECT_EQ(out.text, c.want);
    }
}

} // namespace
