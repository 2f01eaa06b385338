// Stand-ins for the window glue (window_glue.h) until it is built: the values
// at their start values (no caption is ever set) and the region getters.
#include "engine/graphics/window_glue.h"

int32_t wind_regionwidth = 640, wind_regionheight = 480;
char* g_pWindowCaption = nullptr;
bool wind_fullscreen = false;
int32_t gMainWindowCursor = 0;
int32_t g_WindowMinWidth = -1, g_WindowMaxWidth = -1, g_WindowMinHeight = -1, g_WindowMaxHeight = -1;

int GR_Window_Get_Region_Width() {
    return wind_regionwidth;
}
int GR_Window_Get_Region_Height() {
    return wind_regionheight;
}

void WindowGlue_Reset() {
    wind_regionwidth = 640;
    wind_regionheight = 480;
    wind_fullscreen = false;
    gMainWindowCursor = 0;
    g_WindowMinWidth = g_WindowMaxWidth = g_WindowMinHeight = g_WindowMaxHeight = -1;
}
