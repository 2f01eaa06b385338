// The host's input arrays: written between frames by the view's keyboard and
// mouse handlers, copied into the engine's input state by the per-step poll.
// Main thread only.
#pragma once

#include <cstdint>

extern uint8_t g_mac_keysDown[256];     // 1 while the engine key code is held
extern uint8_t g_mac_keysDownEdge[256]; // went down since the last poll
extern uint8_t g_mac_keysUpEdge[256];   // went up since the last poll
extern int32_t g_mac_curkey;            // key held now (0 none)
extern int32_t g_mac_lastkey;           // last key pressed
extern int32_t g_mac_lastchar;          // last typed character
extern int32_t g_mac_IO_String[1025];   // typed text, 0-terminated
extern int32_t g_IO_String_Curr;        // where the next typed character goes
extern int32_t g_DoMouseButton;         // held buttons: 0x1 left, 0x2 right, 0x4, 0x8, 0x10
extern int32_t g_DoMouseButton_Last;    // g_DoMouseButton at the previous poll
extern int32_t g_MouseX, g_MouseY;      // device pixels, origin top-left
extern bool g_MouseWheelUp, g_MouseWheelDown;

// Touch contacts; record 0 carries the mouse. State: top bit = active
// contact, low bits 3 for a new press, 2 while held.
struct OvInputEvent {
    int32_t state;
    int32_t x;
    int32_t y;
    int32_t reserved[2];
};
extern OvInputEvent g_InputEvents[128];

// The script key map: the engine code a translated key becomes (identity by
// default). Get answers the entry for 0..255 and any other code itself; Set
// changes entries 0..255 only; Clear puts every entry back to its own index.
// cIO_Keymap_Get is the view's name for Get.
extern int32_t _IO_KeyMap[256];
int IO_Keymap_Get(int code);
void IO_Keymap_Set(int code, int value);
void IO_Keymap_Clear();
int cIO_Keymap_Get(int code);
