// Display state the script layer reads: the available multisampling, the
// application surface, the window, drawable and display sizes and the raw
// mouse positions (views.h converts them into the room).
// Main thread only.
#pragma once

#include <cstdint>

namespace Graphics {
// The display's available multisampling value.
extern int32_t m_MultisampleAvail;
} // namespace Graphics

// Surface number of the application surface; kNoApplicationSurface when
// there is none (at start and after every surface is freed).
constexpr int32_t kNoApplicationSurface = (int32_t)0xFEEEDEADu;
extern int32_t g_ApplicationSurface;
// Sizes the host's view writes: the window frame in points, the drawable
// (client and device, always written together) and the main display.
extern int32_t g_WindowWidth, g_WindowHeight;
extern int32_t g_ClientWidth, g_ClientHeight;
extern int32_t g_DeviceWidth, g_DeviceHeight;
extern int32_t g_DisplayWidth, g_DisplayHeight; // [1024, 768]
// The drawable size g_DeviceWidth x g_DeviceHeight.
int GR_Window_Get_Width();
int GR_Window_Get_Height();
// The client area's place in the window; the view fills the window, so 0, 0.
extern int32_t g_WindowClientX, g_WindowClientY;
// The part of the window the application surface was last drawn over, as
// the room drawing records it (left, top, right, bottom). [0]
extern int32_t g_Display_x1, g_Display_y1, g_Display_x2, g_Display_y2;
// Mouse position of device 0..9 in window pixels, origin top-left (written by
// the input poll, IO_Start_Step).
extern int32_t g_MousePosX[10];
extern int32_t g_MousePosY[10];
