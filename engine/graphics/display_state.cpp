// Display state read by the built-in variables.
#include "engine/graphics/display_state.h"

#include "engine/runner/rooms/room.h"
#include "engine/script/code/options.h"

int32_t Graphics::m_MultisampleAvail = 0;
int32_t g_ApplicationSurface = -1;
int32_t g_WindowWidth = 0, g_WindowHeight = 0;
int32_t g_ClientWidth = 0, g_ClientHeight = 0;
int32_t g_DeviceWidth = 0, g_DeviceHeight = 0;
int32_t g_DisplayWidth = 1024, g_DisplayHeight = 768;
int32_t g_WindowClientX = 0, g_WindowClientY = 0;
int32_t g_MousePosX[10] = {};
int32_t g_MousePosY[10] = {};

int GR_Window_Get_Width() {
    return g_DeviceWidth;
}

int GR_Window_Get_Height() {
    return g_DeviceHeight;
}

namespace {
// Window to room through the first visible view of a room that uses views.
float ToRoom(int device, bool horizontal) {
    if (device < 0 || device > 9) return 0.0f;
    float window = (float)(horizontal ? g_MousePosX[device] : g_MousePosY[device]);
    if (Run_Room == nullptr || !Run_Room->m_enableViews) return window;
    for (const CViewFr& view : Run_Room->m_Views) {
        if (!view.m_visible) continue;
        float port = horizontal ? (float)view.m_xport : (float)view.m_yport;
        float portSize = horizontal ? (float)view.m_wport : (float)view.m_hport;
        float world = horizontal ? view.m_xview : view.m_yview;
        float worldSize = horizontal ? view.m_wview : view.m_hview;
        if (portSize <= 0.0f) return world;
        return world + (window - port) * worldSize / portSize;
    }
    return window;
}
} // namespace

float GR_Window_Views_Mouse_Get_X(int device) {
    return ToRoom(device, true);
}

float GR_Window_Views_Mouse_Get_Y(int device) {
    return ToRoom(device, false);
}

// The window's background colour; there is no window yet, so it is not kept.
void GR_Window_Set_Color(unsigned int colour) {
    (void)colour;
}
