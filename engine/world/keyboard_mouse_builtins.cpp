// Keyboard and mouse query builtins: held, pressed and released tests of
// keys and mouse buttons, the wheel, the key map, injected keys and the
// clearing of input state. They read and write the input state the host
// refreshes once per step; none talks to the system itself.
#include "engine/world/keyboard_mouse_builtins.h"

#include "engine/host/app/host.h"
#include "engine/host/input/io_state.h"
#include "engine/host/os/platform_builtins.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/world/mouse_button_tests.h"
#include "engine/world/world_builtins.h"

bool g_DoubleClickIsRightButton = false;

namespace {

constexpr int kKeys = 256;
constexpr int kMouseButtons = 5;
constexpr int kMouseDevices = 10;

using KeyFlag = bool (*)(int key);
using ButtonFlag = bool (*)(int button, int device);

// 0: no key has the flag; 1: some key has it; 2..255: that key's flag.
bool KeyTest(KeyFlag flag, int key) {
    if (key == 0 || key == 1) {
        bool any = false;
        for (int k = 0; k < kKeys && !any; ++k)
            any = flag(k);
        return key == 0 ? !any : any;
    }
    return key >= 2 && key < kKeys && flag(key);
}

// 1..5: that button of the device; 0: none has the flag; -1: some has it.
bool ButtonTest(ButtonFlag flag, int button, int device) {
    if (device < 0 || device >= kMouseDevices) return button == 0;
    if (button >= 1 && button <= kMouseButtons) return flag(button, device);
    if (button != 0 && button != -1) return false;
    bool any = false;
    for (int b = 1; b <= kMouseButtons && !any; ++b)
        any = flag(b, device);
    return button == 0 ? !any : any;
}

void KeyBuiltin(KeyFlag flag, RValue& result, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    SetReal(result, KeyTest(flag, OvGetInt32(a.get(), 0)) ? 1.0 : 0.0);
}

void F_KeyboardCheck(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KeyBuiltin(IO_Key_Down, result, argc, args);
}
void F_KeyboardCheckPressed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KeyBuiltin(IO_Key_Pressed, result, argc, args);
}
void F_KeyboardCheckReleased(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KeyBuiltin(IO_Key_Released, result, argc, args);
}

void F_KeyboardSetMap(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    const int key = OvGetInt32(a.get(), 0);
    const int mapped = OvGetInt32(a.get(), 1);
    IO_Keymap_Set(key, mapped);
}

void F_KeyboardGetMap(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    SetReal(result, IO_Keymap_Get(OvGetInt32(a.get(), 0)));
}

void F_KeyboardUnsetMap(RValue&, CInstance*, CInstance*, int, RValue*) {
    IO_Keymap_Clear();
}

void F_KeyboardClear(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    const int key = OvGetInt32(a.get(), 0);
    ProcessMessages();
    IO_Key_Clear(key);
}

void F_MouseWheelUp(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, IO_Wheel_Up(0) ? 1.0 : 0.0);
}
void F_MouseWheelDown(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, IO_Wheel_Down(0) ? 1.0 : 0.0);
}

void F_MouseClear(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    const int button = OvGetInt32(a.get(), 0);
    ProcessMessages();
    if (button == -1) {
        for (int b = 1; b <= kMouseButtons; ++b)
            IO_Button_Clear(b, 0);
    } else {
        IO_Button_Clear(button, 0);
    }
}

void F_IOClear(RValue&, CInstance*, CInstance*, int, RValue*) {
    ProcessMessages();
    IO_Clear();
}

void F_DeviceMouseDbClickEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    g_DoubleClickIsRightButton = OvGetBool(a.get(), 0);
}

void F_BrowserInputCapture(RValue&, CInstance*, CInstance*, int, RValue*) {}

} // namespace

void F_CheckMouseButton_Common(RValue& result, CInstance*, CInstance*, int button, int device) {
    SetReal(result, ButtonTest(IO_Button_Down, button, device) ? 1.0 : 0.0);
}
void F_CheckMouseButtonPressed_Common(RValue& result, CInstance*, CInstance*, int button, int device) {
    SetReal(result, ButtonTest(IO_Button_Pressed, button, device) ? 1.0 : 0.0);
}
void F_CheckMouseButtonReleased_Common(RValue& result, CInstance*, CInstance*, int button, int device) {
    SetReal(result, ButtonTest(IO_Button_Released, button, device) ? 1.0 : 0.0);
}

bool OvFRL_keyboard_check(int key) {
    return KeyTest(IO_Key_Down, key);
}

bool OvFRL_keyboard_check_direct(int key) {
    RValue arg;
    InitInt32(arg, key);
    RValue result;
    InitUndefined(result);
    F_CheckKeyDirect(result, nullptr, nullptr, 1, &arg);
    const bool on = KindOf(result) != VALUE_UNDEFINED && OvGetBool(&result, 0);
    FREE_RValue(&result);
    return on;
}

void RegisterKeyboardMouseBuiltins() {
    Function_Add("keyboard_check", F_KeyboardCheck, 1, true);
    Function_Add("keyboard_check_pressed", F_KeyboardCheckPressed, 1, true);
    Function_Add("keyboard_check_released", F_KeyboardCheckReleased, 1, true);
    Function_Add("keyboard_check_direct", F_CheckKeyDirect, 1, true);
    Function_Add("keyboard_set_map", F_KeyboardSetMap, 2, true);
    Function_Add("keyboard_get_map", F_KeyboardGetMap, 1, true);
    Function_Add("keyboard_unset_map", F_KeyboardUnsetMap, 0, true);
    Function_Add("keyboard_key_press", F_KeyboardKeyPress, 1, true);
    Function_Add("keyboard_key_release", F_KeyboardKeyRelease, 1, true);
    Function_Add("keyboard_get_numlock", F_KeyboardGetNumlock, 0, true);
    Function_Add("keyboard_set_numlock", F_KeyboardSetNumlock, 1, true);
    Function_Add("keyboard_clear", F_KeyboardClear, 1, true);
    Function_Add("mouse_check_button", F_CheckMouseButton, 1, true);
    Function_Add("mouse_check_button_pressed", F_CheckMouseButtonPressed, 1, true);
    Function_Add("mouse_check_button_released", F_CheckMouseButtonReleased, 1, true);
    Function_Add("mouse_wheel_up", F_MouseWheelUp, 0, true);
    Function_Add("mouse_wheel_down", F_MouseWheelDown, 0, true);
    Function_Add("mouse_clear", F_MouseClear, 1, true);
    Function_Add("io_clear", F_IOClear, 0, true);
    Function_Add("device_mouse_dbclick_enable", F_DeviceMouseDbClickEnable, 1, true);
    Function_Add("browser_input_capture", F_BrowserInputCapture, 1, true);
    if (g_isTarsel) {
        Function_Add("keyboard_virtual_show", F_KeyboardVirtualShow, 4, true);
        Function_Add("keyboard_virtual_hide", F_KeyboardVirtualHide, 0, true);
        Function_Add("keyboard_virtual_status", F_KeyboardVirtualGetStatus, 0, true);
        Function_Add("keyboard_virtual_height", F_KeyboardVirtualGetHeight, 0, true);
    }
}
