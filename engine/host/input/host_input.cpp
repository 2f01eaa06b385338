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

// Stand-in until the key map exists: the identity.
int IO_Keymap_Get(int code) { return code; }
