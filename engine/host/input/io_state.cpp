// Input state read and set by the built-in variables.
#include "engine/host/input/io_state.h"

#include <cstring>
#include <string>

namespace {
int g_buttonCurrent[10];
int g_buttonLast[10];
int g_keyCurrent;
int g_keyLast;
int g_charLast;
std::string& TypedText() {
    static std::string text;
    return text;
}
bool ValidDevice(int device) {
    return device >= 0 && device <= 9;
}
bool ValidButton(int button) {
    return button >= 1 && button <= 5;
}
// Per device and button (index button - 1).
bool g_buttonDown[10][5];
bool g_buttonPressed[10][5];
bool g_buttonReleased[10][5];
bool g_wheelUp;
bool g_wheelDown;
} // namespace

bool IO_KeyDown[256];
bool IO_KeyPressed[256];
bool IO_KeyReleased[256];
bool IO_AnySpecialKeysDown;
bool IO_AnySpecialKeysPressed;
bool IO_AnySpecialKeysReleased;

int IO_Button_Current_Get(int device) {
    return ValidDevice(device) ? g_buttonCurrent[device] : 0;
}
int IO_Button_Last_Get(int device) {
    return ValidDevice(device) ? g_buttonLast[device] : 0;
}
void IO_Button_Current_Set(int button, int device) {
    if (ValidDevice(device) && button >= 1 && button <= 5) g_buttonCurrent[device] = button;
}
void IO_Button_Last_Set(int button, int device) {
    if (ValidDevice(device) && button >= 1 && button <= 5) g_buttonLast[device] = button;
}
int IO_Key_Current_Get() {
    return g_keyCurrent;
}
void IO_Key_Current_Set(int key) {
    if (key >= 0 && key <= 255) g_keyCurrent = key;
}
int IO_Key_Last_Get() {
    return g_keyLast;
}
void IO_Key_Last_Set(int key) {
    g_keyLast = key;
}
int IO_Char_Last_Get() {
    return g_charLast;
}
void IO_Char_Last_Set(int character) {
    g_charLast = character;
}
const char* IO_String_Get() {
    return TypedText().c_str();
}
void IO_String_Set(const char* text) {
    std::string& typed = TypedText();
    typed.clear();
    if (text == nullptr) return;
    // Keep at most 1024 UTF-8 characters: count lead bytes only.
    int characters = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80 && ++characters > 1024) break;
        typed.push_back(*p);
    }
}

bool IO_Button_Down(int button, int device) {
    return ValidDevice(device) && ValidButton(button) && g_buttonDown[device][button - 1];
}
bool IO_Button_Pressed(int button, int device) {
    return ValidDevice(device) && ValidButton(button) && g_buttonPressed[device][button - 1];
}
bool IO_Button_Released(int button, int device) {
    return ValidDevice(device) && ValidButton(button) && g_buttonReleased[device][button - 1];
}
void IO_Button_SetState(int button, int device, bool down, bool pressed, bool released) {
    if (!ValidDevice(device) || !ValidButton(button)) return;
    g_buttonDown[device][button - 1] = down;
    g_buttonPressed[device][button - 1] = pressed;
    g_buttonReleased[device][button - 1] = released;
}
bool IO_Wheel_Up() {
    return g_wheelUp;
}
bool IO_Wheel_Down() {
    return g_wheelDown;
}
void IO_Wheel_Set(bool up, bool down) {
    g_wheelUp = up;
    g_wheelDown = down;
}
void IO_Clear() {
    TypedText().clear();
    g_keyCurrent = g_keyLast = g_charLast = 0;
    memset(g_buttonCurrent, 0, sizeof g_buttonCurrent);
    memset(g_buttonLast, 0, sizeof g_buttonLast);
    memset(IO_KeyDown, 0, sizeof IO_KeyDown);
    memset(IO_KeyPressed, 0, sizeof IO_KeyPressed);
    memset(IO_KeyReleased, 0, sizeof IO_KeyReleased);
    IO_AnySpecialKeysDown = IO_AnySpecialKeysPressed = IO_AnySpecialKeysReleased = false;
    memset(g_buttonDown, 0, sizeof g_buttonDown);
    memset(g_buttonPressed, 0, sizeof g_buttonPressed);
    memset(g_buttonReleased, 0, sizeof g_buttonReleased);
    g_wheelUp = g_wheelDown = false;
}
