// The engine's window values and the window operations of the graphics layer.
#include "engine/graphics/window_glue.h"

#include "engine/graphics/gl/textures.h"
#include "engine/graphics/graphics_services.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"

int32_t wind_regionwidth = 640, wind_regionheight = 480;
char* g_pWindowCaption = nullptr;
bool wind_fullscreen = false;
int32_t gMainWindowCursor = 0;
int32_t g_WindowMinWidth = -1, g_WindowMaxWidth = -1, g_WindowMinHeight = -1, g_WindowMaxHeight = -1;
uint32_t g_OutsideViewColour = 0xFF000000u;
bool g_DontMoveWindow = false;

namespace {

// Captions reach the host only from games of tool versions 2 and 3.
bool CaptionsShown() {
    return g_IDE_Version == 2 || g_IDE_Version == 3;
}

} // namespace

int GR_Window_Get_Region_Width() {
    return wind_regionwidth;
}
int GR_Window_Get_Region_Height() {
    return wind_regionheight;
}

void GR_Window_Set_Min_Width(int w) {
    g_WindowMinWidth = w;
    GR_Window_Set_Min_WidthM(w);
}
void GR_Window_Set_Max_Width(int w) {
    g_WindowMaxWidth = w;
    GR_Window_Set_Max_WidthM(w);
}
void GR_Window_Set_Min_Height(int h) {
    g_WindowMinHeight = h;
    GR_Window_Set_Min_HeightM(h);
}
void GR_Window_Set_Max_Height(int h) {
    g_WindowMaxHeight = h;
    GR_Window_Set_Max_HeightM(h);
}

void GR_Window_Set_Rectangle(int x, int y, int w, int h) {
    GR_Window_Set_Position(x, y);
    GR_Window_Set_Size(w, h);
    g_DontMoveWindow = true;
}

void GR_Window_Set_Color(unsigned int colour) {
    g_OutsideViewColour = colour | 0xFF000000u;
}

unsigned int GR_Window_Get_Color() {
    return g_OutsideViewColour & 0xFFFFFFu;
}

void GR_Window_Set_Caption(const char* text, bool force) {
    if (!CaptionsShown() && !force) return;
    if (text == nullptr) text = "";
    MemoryManager::Free(g_pWindowCaption);
    g_pWindowCaption = OvStrDup(text);
    GR_Window_Set_CaptionM(text, force);
}

const char* GR_Window_Get_Caption() {
    return g_pWindowCaption;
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
    if (CaptionsShown() || force) g_GraphicsServices.propagateGameName(text);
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
    // The back buffer and the application surface follow the window: a size
    // no texture can have is ignored like a size of 0.
    const int limit = Graphics::GetMaxTextureSize();
    if (w > 0 && h > 0 && w <= limit && h <= limit) g_GraphicsServices.setWindowSize(w, h);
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
    g_OutsideViewColour = 0xFF000000u;
    g_DontMoveWindow = false;
    MemoryManager::Free(g_pWindowCaption);
    g_pWindowCaption = nullptr;
}
