// The host's input arrays and the script key map.
#include "engine/host/input/host_input.h"

uint8_t g_mac_keysDown[256];
uint8_t g_mac_keysDownEdge[256];
uint8_t g_mac_keysUpEdge[256];
int32_t g_mac_curkey;
int32_t g_mac_lastkey;
int32_t g_mac_lastchar;
int32_t g_mac_IO_String[1025];
int32_t g_IO_String_Curr;
int32_t g_DoMouseButton;
int32_t g_DoMouseButton_Last;
int32_t g_MouseX, g_MouseY;
bool g_MouseWheelUp, g_MouseWheelDown;
OvInputEvent g_InputEvents[128];

namespace {
bool InKeyRange(int code) {
    return code >= 0 && code <= 255;
}
} // namespace

// The identity, constant-initialised so that keys translate before any
// start-up has run.
#define OV_KEYS4(n) n, n + 1, n + 2, n + 3
#define OV_KEYS16(n) OV_KEYS4(n), OV_KEYS4(n + 4), OV_KEYS4(n + 8), OV_KEYS4(n + 12)
#define OV_KEYS64(n) OV_KEYS16(n), OV_KEYS16(n + 16), OV_KEYS16(n + 32), OV_KEYS16(n + 48)
int32_t _IO_KeyMap[256] = {OV_KEYS64(0), OV_KEYS64(64), OV_KEYS64(128), OV_KEYS64(192)};
#undef OV_KEYS64
#undef OV_KEYS16
#undef OV_KEYS4

int IO_Keymap_Get(int code) {
    return InKeyRange(code) ? _IO_KeyMap[code] : code;
}
void IO_Keymap_Set(int code, int value) {
    if (InKeyRange(code)) _IO_KeyMap[code] = value;
}
void IO_Keymap_Clear() {
    for (int i = 0; i < 256; ++i)
        _IO_KeyMap[i] = i;
}
int cIO_Keymap_Get(int code) {
    return IO_Keymap_Get(code);
}
