// The engine's window values and the window operations of the graphics layer.
#include "engine/graphics/window_glue.h"

#include "engine/graphics/graphics_services.h"
#include "engine/runner/load/header_chunk.h"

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

void GR_Window_Set_FullScreen(bool fullscreen) {
    wind_fullscreen = fullscreen;
    g_GraphicsServices.requestGraphicsReset();
}

bool GR_Window_Get_FullScreen() {
    return wind_fullscreen;
}

void GR_Window_Set_Min_WidthM(int) {}
void GR_Window_Set_Max_WidthM(int) {}
void GR_Window_Set_Min_HeightM(int) {}
void GR_Window_Set_Max_HeightM(int) {}

void GR_Window_Set_CaptionM(const char* text, bool force) {
    if (g_IDE_Version == 2 || g_IDE_Version == 3 || force) g_GraphicsServices.propagateGameName(text);
}

void GR_Window_Mouse_Set(int x, int y) {
    g_GraphicsServices.setMousePosition(x, y);
}

void GR_Window_Center() {
    g_GraphicsServices.windowCenter();
}

void GR_Window_Set_Position(int x, int y) {
    g_GraphicsServices.setWindowPosition(x, y);
}

void GR_Window_Set_Size(int w, int h) {
    if (w > 0 && h > 0) g_GraphicsServices.setWindowSize(w, h);
}

int GR_Window_Get_X() {
    return g_GraphicsServices.getWindowX();
}

int GR_Window_Get_Y() {
    return g_GraphicsServices.getWindowY();
}

int GR_Display_Get_Visible_Rects(double left, double top, double right, double bottom, double** out) {
    return g_GraphicsServices.displayGetVisibleRects(out, left, top, right, bottom);
}

void GR_Window_Set_Cursor(int id) {
    gMainWindowCursor = id;
    if (id == -1)
        g_GraphicsServices.hideMouseCursor();
    else
        g_GraphicsServices.showMouseCursor();
}

int GR_Window_Get_Cursor() {
    return gMainWindowCursor;
}

void WindowGlue_Reset() {
    wind_regionwidth = 640;
    wind_regionheight = 480;
    wind_fullscreen = false;
    gMainWindowCursor = 0;
    g_WindowMinWidth = g_WindowMaxWidth = g_WindowMinHeight = g_WindowMaxHeight = -1;
}
