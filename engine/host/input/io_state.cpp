// The engine's input state, the per-step poll and the clear operations.
#include "engine/host/input/io_state.h"

#include <cstring>

#include "engine/graphics/display_state.h"
#include "engine/host/app/host.h"
#include "engine/host/gamepad/gamepad_driver.h"
#include "engine/host/input/input_recording.h"
#include "engine/host/input/virtual_keys.h"
#include "engine/runner/load/command_line.h"
#include "engine/support/console.h"
#include "engine/support/utf8.h"

uint8_t _IO_KeyDown[256];
uint8_t _IO_KeyPressed[256];
uint8_t _IO_KeyReleased[256];
int32_t _IO_CurrentKey;
int32_t _IO_LastKey;
int32_t _IO_LastChar;
int32_t _IO_InputString[1025];
bool _IO_AnySpecialKeysPressed;
bool _IO_AnySpecialKeysReleased;
bool _IO_AnySpecialKeysDown;
uint8_t _IO_ButtonDown[50];
uint8_t _IO_ButtonPressed[50];
uint8_t _IO_ButtonReleased[50];
int32_t _IO_CurrentButton[10];
int32_t _IO_LastButton[10];
uint8_t _IO_WheelUp[10];
uint8_t _IO_WheelDown[10];
int32_t g_IOFrameCount;
bool g_ProfileFrameRequested;

static_assert(sizeof(g_mac_IO_String) == sizeof(_IO_InputString), "the poll copies the typed text whole");

namespace {

constexpr int kVirtualKeySlots = 128;
constexpr int kMaxTypedChars = 1024;

bool ValidKey(int key) {
    return key >= 0 && key <= 255;
}
bool ValidDevice(int device) {
    return device >= 0 && device <= 9;
}
bool ValidButton(int button) {
    return button >= 1 && button <= 5;
}
int ButtonEntry(int button, int device) {
    return device * 5 + (button - 1);
}

void ClearTypedText() {
    memset(_IO_InputString, 0, sizeof _IO_InputString);
    memset(g_mac_IO_String, 0, sizeof g_mac_IO_String);
    g_IO_String_Curr = 0;
}

void ReleaseFileAndTable() {
    IO_CloseRecordFile();
    VirtualKeys_Free();
}

// The recorder's share of a live step: record it, or replace it by the
// recording being played.
void InputSinkFrame() {
    if (g_pInputSink->m_recording) {
        g_pInputSink->RecordFrame();
    } else if (g_pInputSink->m_playing) {
        g_pInputSink->PlaybackFrame();
    }
}

} // namespace

// --- life cycle and the poll ---------------------------------------------------------

void IO_Init() {
    memset(g_InputEvents, 0, sizeof g_InputEvents);
    IO_Clear();
    IO_Keymap_Clear();
    IO_OpenRecordFile();
    VirtualKeys_Create(kVirtualKeySlots);
    GamepadInitM();
}

void IO_Quit() {
    GamepadQuitM();
    ReleaseFileAndTable();
}

void IO_Reset() {
    ReleaseFileAndTable();
    memset(g_IO_MousePos, 0, sizeof g_IO_MousePos);
    memset(g_InputEvents, 0, sizeof g_InputEvents);
    memset(g_mac_keysDown, 0, sizeof g_mac_keysDown);
    memset(g_mac_keysDownEdge, 0, sizeof g_mac_keysDownEdge);
    memset(g_mac_keysUpEdge, 0, sizeof g_mac_keysUpEdge);
    g_mac_lastchar = 0;
    g_DoMouseButton = g_DoMouseButton_Last = 0;
    g_MouseX = g_MouseY = 0;
    g_MouseWheelUp = g_MouseWheelDown = false;
    IO_Clear();
    for (int device = 1; device < 10; ++device)
        IO_Button_Clear_All(device);
    memset(g_MousePosX, 0, sizeof g_MousePosX);
    memset(g_MousePosY, 0, sizeof g_MousePosY);
    IO_Keymap_Clear();
    g_IOFrameCount = 0;
    g_ProfileFrameRequested = false;
    InputSink_Reset();
}

void IO_Start_Step() {
    ++g_IOFrameCount;
    memset(_IO_KeyReleased, 0, sizeof _IO_KeyReleased);
    memset(_IO_KeyPressed, 0, sizeof _IO_KeyPressed);
    memset(_IO_ButtonPressed, 0, sizeof _IO_ButtonPressed);
    memset(_IO_ButtonReleased, 0, sizeof _IO_ButtonReleased);
    memset(_IO_WheelUp, 0, sizeof _IO_WheelUp);
    memset(_IO_WheelDown, 0, sizeof _IO_WheelDown);
    // A file being played replaces the live input entirely: gamepads,
    // virtual keys and the sink are skipped as well.
    if (g_IO_Playback && g_hIOFile != nullptr) {
        IO_Playback_Update();
    } else {
        IO_UpdateM();
        GamepadUpdateM();
        ProcessVirtualKeys();
        InputSinkFrame();
    }
    if (g_IO_Record) IO_Record();
}

void IO_UpdateM() {
    g_MousePosX[0] = g_MouseX;
    g_MousePosY[0] = g_MouseY;
    _IO_LastButton[0] = _IO_CurrentButton[0];
    int current = 0;
    for (int b = 0; b < 5; ++b) {
        const int bit = 1 << b;
        const bool down = (g_DoMouseButton & bit) != 0;
        _IO_ButtonDown[b] = down;
        if (down != ((g_DoMouseButton_Last & bit) != 0)) {
            if (down) {
                _IO_ButtonPressed[b] = 1;
            } else {
                _IO_ButtonReleased[b] = 1;
            }
        }
        if (down) current = b + 1;
    }
    _IO_CurrentButton[0] = current;
    // A wheel turned both ways since the last poll reports up only.
    _IO_WheelUp[0] = g_MouseWheelUp;
    _IO_WheelDown[0] = g_MouseWheelDown && !g_MouseWheelUp;
    g_MouseWheelUp = g_MouseWheelDown = false;
    memcpy(_IO_InputString, g_mac_IO_String, sizeof _IO_InputString);
    _IO_LastChar = g_mac_lastchar;
    g_DoMouseButton_Last = g_DoMouseButton;
    _IO_CurrentKey = g_mac_curkey;
    _IO_LastKey = g_mac_lastkey;
    // Codes 0..254: no host key produces 255.
    constexpr size_t kCopied = 255;
    memcpy(_IO_KeyDown, g_mac_keysDown, kCopied);
    memcpy(_IO_KeyPressed, g_mac_keysDownEdge, kCopied);
    memcpy(_IO_KeyReleased, g_mac_keysUpEdge, kCopied);
    memset(g_mac_keysDownEdge, 0, kCopied);
    memset(g_mac_keysUpEdge, 0, kCopied);
}

void IO_Update() {
    IO_UpdateM();
    GamepadUpdateM();
    ProcessVirtualKeys();
    InputSinkFrame();
}

void IO_Init_TForm(void*) {}

// --- keyboard ------------------------------------------------------------------------

bool IO_Key_Down(int key) {
    return ValidKey(key) && _IO_KeyDown[key] != 0;
}
bool IO_Key_Pressed(int key) {
    return ValidKey(key) && _IO_KeyPressed[key] != 0;
}
bool IO_Key_Released(int key) {
    return ValidKey(key) && _IO_KeyReleased[key] != 0;
}
void IO_Key_Clear(int key) {
    if (!ValidKey(key)) return;
    _IO_KeyDown[key] = _IO_KeyPressed[key] = _IO_KeyReleased[key] = 0;
}
void IO_Key_Clear_All() {
    _IO_LastKey = _IO_CurrentKey = _IO_LastChar = 0;
    _IO_AnySpecialKeysPressed = _IO_AnySpecialKeysReleased = _IO_AnySpecialKeysDown = false;
    g_mac_curkey = g_mac_lastkey = 0;
    memset(_IO_KeyDown, 0, sizeof _IO_KeyDown);
    memset(_IO_KeyReleased, 0, sizeof _IO_KeyReleased);
    memset(_IO_KeyPressed, 0, sizeof _IO_KeyPressed);
}
int IO_Key_Current_Get() {
    return _IO_CurrentKey;
}
void IO_Key_Current_Set(int key) {
    if (ValidKey(key)) _IO_CurrentKey = key;
}
int IO_Key_Last_Get() {
    return _IO_LastKey;
}
void IO_Key_Last_Set(int key) {
    _IO_LastKey = key;
    g_mac_lastkey = key;
    g_mac_curkey = 0;
}
int IO_Char_Last_Get() {
    return _IO_LastChar;
}
void IO_Char_Last_Set(int character) {
    _IO_LastChar = character;
    g_mac_lastchar = character;
}

const char* IO_String_Get() {
    // Up to 4 bytes a character and the terminator.
    static char text[kMaxTypedChars * 4 + 1];
    char* out = text;
    for (int i = 0; i < kMaxTypedChars && _IO_InputString[i] != 0; ++i)
        utf8_add_char(&out, (uint32_t)_IO_InputString[i]);
    *out = '\0';
    return text;
}

void IO_String_Set(const char* text) {
    int count = 0;
    if (text != nullptr) {
        while (count < kMaxTypedChars) {
            uint32_t c = utf8_extract_char(&text);
            if (c == 0) break;
            _IO_InputString[count++] = (int32_t)c;
        }
    }
    _IO_InputString[count] = 0;
    g_IO_String_Curr = count;
    memcpy(g_mac_IO_String, _IO_InputString, sizeof g_mac_IO_String);
}

void IO_String_Clear() {
    ClearTypedText();
}

// --- mouse ---------------------------------------------------------------------------

bool IO_Button_Down(int button, int device) {
    return ValidDevice(device) && ValidButton(button) && _IO_ButtonDown[ButtonEntry(button, device)] != 0;
}
bool IO_Button_Pressed(int button, int device) {
    return ValidDevice(device) && ValidButton(button) && _IO_ButtonPressed[ButtonEntry(button, device)] != 0;
}
bool IO_Button_Released(int button, int device) {
    return ValidDevice(device) && ValidButton(button) && _IO_ButtonReleased[ButtonEntry(button, device)] != 0;
}
void IO_Button_Clear(int button, int device) {
    if (!ValidDevice(device) || !ValidButton(button)) return;
    const int e = ButtonEntry(button, device);
    _IO_ButtonDown[e] = _IO_ButtonPressed[e] = _IO_ButtonReleased[e] = 0;
}
void IO_Button_Clear_All(int device) {
    if (!ValidDevice(device)) return;
    _IO_LastButton[device] = _IO_CurrentButton[device] = 0;
    for (int button = 1; button <= 5; ++button)
        IO_Button_Clear(button, device);
    _IO_WheelUp[device] = _IO_WheelDown[device] = 0;
}
int IO_Button_Current_Get(int device) {
    return ValidDevice(device) ? _IO_CurrentButton[device] : 0;
}
int IO_Button_Last_Get(int device) {
    return ValidDevice(device) ? _IO_LastButton[device] : 0;
}
void IO_Button_Current_Set(int button, int device) {
    if (ValidDevice(device) && ValidButton(button)) _IO_CurrentButton[device] = button;
}
void IO_Button_Last_Set(int button, int device) {
    if (ValidDevice(device) && ValidButton(button)) _IO_LastButton[device] = button;
}
bool IO_Wheel_Up(int device) {
    return ValidDevice(device) && _IO_WheelUp[device] != 0;
}
bool IO_Wheel_Down(int device) {
    return ValidDevice(device) && _IO_WheelDown[device] != 0;
}

void IO_Clear() {
    ClearTypedText();
    IO_Key_Clear_All();
    IO_Button_Clear_All(0);
}

// --- debug hooks ---------------------------------------------------------------------

void ProfileFrameRequest(unsigned first, unsigned second) {
    if (first == 0 && second != 0) g_ProfileFrameRequested = true;
}

void VMFlipRequest(unsigned first, unsigned second) {
    if (first != 0 || second == 0) return;
    rel_csol.Output(g_fVMUse ? "VM DISABLED\n" : "VM ENABLED\n");
    g_fVMUse = !g_fVMUse;
}
