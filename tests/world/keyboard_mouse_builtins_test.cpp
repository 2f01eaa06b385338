// The keyboard and mouse builtins over the host's input state: keys injected
// through the view or held in the host arrays, copied in by the input poll.
#include <gtest/gtest.h>

#include "engine/host/engine_services.h"
#include "engine/host/input/host_input.h"
#include "engine/host/input/io_state.h"
#include "engine/host/view/gl_view.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/ov_error.h"
#include "engine/world/keyboard_mouse_builtins.h"
#include "engine/world/world_builtins.h"
#include "tests/builtins/call_by_name.h"

namespace {

class KeyboardMouseBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_fErrorsThrow = true;
        RegisterKeyboardMouseBuiltins();
    }
    void TearDown() override { Engine_ResetForTests(); }
};

double Call(const char* name, double arg) {
    return CallBuiltinNumber(name, {NumArg(arg)});
}

TEST_F(KeyboardMouseBuiltinsTest, NoAnyAndOutOfRangeKeys) {
    struct Row {
        const char* name;
        double key;
        double idle, held;
    } rows[] = {
        {"keyboard_check", 0, 1, 0},           {"keyboard_check", 1, 0, 1},
        {"keyboard_check", 70, 0, 1},          {"keyboard_check", 71, 0, 0},
        {"keyboard_check", 256, 0, 0},         {"keyboard_check", -5, 0, 0},
        {"keyboard_check_pressed", 300, 0, 0}, {"keyboard_check_pressed", 1, 0, 1},
        {"keyboard_check_released", 0, 1, 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Call(r.name, r.key), r.idle) << r.name << "(" << r.key << ") idle";
    EXPECT_TRUE(OvFRL_keyboard_check(0));

    g_mac_keysDown[70] = g_mac_keysDownEdge[70] = 1;
    IO_UpdateM();
    for (const Row& r : rows)
        EXPECT_EQ(Call(r.name, r.key), r.held) << r.name << "(" << r.key << ") held";
    EXPECT_TRUE(OvFRL_keyboard_check(70));
    EXPECT_FALSE(OvFRL_keyboard_check(0));

    // keyboard_clear acts at once; keys outside 0..255 are ignored.
    CallBuiltinByName("keyboard_clear", {NumArg(999)});
    EXPECT_EQ(Call("keyboard_check", 70), 1);
    CallBuiltinByName("keyboard_clear", {NumArg(70)});
    EXPECT_EQ(Call("keyboard_check", 70), 0);
    EXPECT_EQ(Call("keyboard_check_pressed", 70), 0);
}

TEST_F(KeyboardMouseBuiltinsTest, KeyMapAppliesToInjectedKeys) {
    OvGLView view(nullptr, 8, 8);
    EXPECT_EQ(Call("keyboard_get_map", 300), 300);
    CallBuiltinByName("keyboard_set_map", {NumArg(65), NumArg(66)});
    EXPECT_EQ(Call("keyboard_get_map", 65), 66);

    CallBuiltinByName("keyboard_key_press", {NumArg(65)});
    IO_UpdateM();
    EXPECT_EQ(Call("keyboard_check", 66), 1);
    EXPECT_EQ(Call("keyboard_check_pressed", 66), 1);
    EXPECT_EQ(Call("keyboard_check", 65), 0);
    CallBuiltinByName("keyboard_key_release", {NumArg(65)});
    IO_UpdateM();
    EXPECT_EQ(Call("keyboard_check_released", 66), 1);

    CallBuiltinByName("keyboard_unset_map");
    EXPECT_EQ(Call("keyboard_get_map", 65), 65);

    // Injected keys that are (or map to) codes outside 0..255 change nothing.
    CallBuiltinByName("io_clear");
    CallBuiltinByName("keyboard_set_map", {NumArg(67), NumArg(300)});
    for (double key : {67.0, 256.0, -3.0, 1e6})
        CallBuiltinByName("keyboard_key_press", {NumArg(key)});
    IO_UpdateM();
    EXPECT_EQ(Call("keyboard_check", 1), 0);
}

TEST_F(KeyboardMouseBuiltinsTest, MouseButtonsWheelAndClear) {
    struct Row {
        double button;
        double idle, held;
    } rows[] = {{0, 1, 0}, {-1, 0, 1}, {1, 0, 1}, {2, 0, 0}, {6, 0, 0}, {-2, 0, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(Call("mouse_check_button", r.button), r.idle) << r.button;

    g_DoMouseButton = 0x1;
    g_MouseWheelUp = true;
    IO_UpdateM();
    for (const Row& r : rows) {
        EXPECT_EQ(Call("mouse_check_button", r.button), r.held) << r.button;
        EXPECT_EQ(Call("mouse_check_button_pressed", r.button), r.held) << r.button;
    }
    EXPECT_EQ(CallBuiltinNumber("mouse_wheel_up"), 1);
    EXPECT_EQ(CallBuiltinNumber("mouse_wheel_down"), 0);

    // Device 1 (recorded input) is left alone by mouse_clear(-1).
    _IO_ButtonDown[1 * 5 + 1] = 1;
    CallBuiltinByName("mouse_clear", {NumArg(-1)});
    EXPECT_EQ(Call("mouse_check_button", -1), 0);
    EXPECT_EQ(Call("mouse_check_button_pressed", 1), 0);
    EXPECT_TRUE(IO_Button_Down(2, 1));
}

TEST_F(KeyboardMouseBuiltinsTest, DirectCheckAndDoubleClickSetting) {
    OvRValue direct = CallBuiltinByName("keyboard_check_direct", {NumArg(65)});
    EXPECT_EQ(KindOf(direct), (uint32_t)VALUE_UNDEFINED);
    EXPECT_FALSE(OvFRL_keyboard_check_direct(65));

    CallBuiltinByName("device_mouse_dbclick_enable", {NumArg(1)});
    EXPECT_TRUE(g_DoubleClickIsRightButton);
    CallBuiltinByName("device_mouse_dbclick_enable", {NumArg(0)});
    EXPECT_FALSE(g_DoubleClickIsRightButton);
}

TEST_F(KeyboardMouseBuiltinsTest, VirtualKeyboardRowsOnlyForTheCurrentVersion) {
    int id = -1;
    EXPECT_FALSE(Code_Function_Find("keyboard_virtual_show", &id));
    g_isTarsel = true;
    RegisterKeyboardMouseBuiltins();
    for (const char* name : {"keyboard_virtual_show", "keyboard_virtual_hide", "keyboard_virtual_status",
                             "keyboard_virtual_height"})
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
}

} // namespace
