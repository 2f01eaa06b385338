// Input state read and set by the built-in variables.
#include "engine/host/io_state.h"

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
} // namespace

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
