// Display state read by the built-in variables.
#include "engine/graphics/display_state.h"

int32_t Graphics::m_MultisampleAvail = 0;
int32_t g_ApplicationSurface = kNoApplicationSurface;
int32_t g_WindowWidth = 0, g_WindowHeight = 0;
int32_t g_ClientWidth = 0, g_ClientHeight = 0;
int32_t g_DeviceWidth = 0, g_DeviceHeight = 0;
int32_t g_DisplayWidth = 1024, g_DisplayHeight = 768;
int32_t g_WindowClientX = 0, g_WindowClientY = 0;
int32_t g_Display_x1 = 0, g_Display_y1 = 0, g_Display_x2 = 0, g_Display_y2 = 0;
int32_t g_MousePosX[10] = {};
int32_t g_MousePosY[10] = {};

int GR_Window_Get_Width() {
    return g_DeviceWidth;
}

int GR_Window_Get_Height() {
    return g_DeviceHeight;
}
