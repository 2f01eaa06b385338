// Display and window builtins: the display's size, refresh rate and pointer,
// device resets, frame timing, automatic drawing, vector anti-aliasing, and
// the game window's caption, cursor, full screen, place, size, colour, size
// limits and pointer. Most forward to the graphics core's window glue and
// views, and through the services table to the runner and the host; the rows
// the platform has no use for are fixed answers.
#include "engine/render/display_window_builtins.h"

#include <algorithm>
#include <cstdlib>

#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/sprite/vector_sprite.h"
#include "engine/graphics/views.h"
#include "engine/graphics/window_glue.h"
#include "engine/render/graphic_builtins.h"
#include "engine/render/render_services.h"
#include "engine/script/code/function_table.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/script_array.h"
#include "engine/support/threads/timing.h"

void OvFRL_window_set_caption(const char* text) {
    GR_Window_Set_Caption(text, false);
}

namespace {

// --- display -------------------------------------------------------------------------------------------

void F_DisplayGetWidth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Graphics_DisplayWidth());
}

void F_DisplayGetHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Graphics_DisplayHeight());
}

void F_DisplayGetFrequency(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_RenderServices.displayRefresh());
}

void F_DisplayGetOrientation(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
}

void F_DisplayReset(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Graphics::SetMultiSample(OvGetInt32(args, 0) & 0xFF);
    Graphics::SetVSync(OvGetBool(args, 1));
    g_GraphicsServices.requestGraphicsReset();
}

void F_DisplayMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_RenderServices.displayMouseX());
}

void F_DisplayMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_RenderServices.displayMouseY());
}

void F_DisplayMouseSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_RenderServices.displaySetMouse(OvGetInt32(args, 0), OvGetInt32(args, 1));
}

// 0 paces frames by sleeping, 1 by the display; other values change nothing.
void F_DisplaySetTimingMethod(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int method = OvGetInt32(args, 0);
    if (method == 0 || method == 1) g_RenderServices.setSleepTiming(method == 0);
}

void F_DisplayGetTimingMethod(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_RenderServices.sleepTiming() ? 0 : 1);
}

void F_DisplaySetSleepMargin(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_SleepMargin = OvGetInt32(args, 0);
}

void F_DisplayGetSleepMargin(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_SleepMargin);
}

// display_set_ui_visibility and display_set_windows_alternate_sync.
void F_DisplayIgnored(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
}

void F_DrawEnableDrawEvent(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_RenderServices.setDrawAutomatic(OvGetBool(args, 0));
}

// --- window --------------------------------------------------------------------------------------------

void F_WindowSetFullscreen(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_FullScreen(OvGetBool(args, 0));
}

void F_WindowGetFullscreen(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GR_Window_Get_FullScreen() ? 1 : 0);
}

void F_WindowSetCaption(RValue&, CInstance*, CInstance*, int, RValue* args) {
    OvFRL_window_set_caption(OvGetString(args, 0));
}

void F_WindowGetCaption(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const char* caption = GR_Window_Get_Caption();
    FREE_RValue(&result);
    OvCreateString(&result, caption != nullptr ? caption : "");
}

void F_WindowSetCursor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Cursor(OvGetInt32(args, 0));
}

void F_WindowGetCursor(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GR_Window_Get_Cursor());
}

void F_WindowSetColor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Color(static_cast<unsigned>(OvGetInt32(args, 0)));
}

void F_WindowGetColor(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GR_Window_Get_Color() & 0xFFFFFFu);
}

void F_WindowSetMinWidth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Min_Width(OvGetInt32(args, 0));
}

void F_WindowSetMaxWidth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Max_Width(OvGetInt32(args, 0));
}

void F_WindowSetMinHeight(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Min_Height(OvGetInt32(args, 0));
}

void F_WindowSetMaxHeight(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Max_Height(OvGetInt32(args, 0));
}

void F_WindowSetPosition(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Position(OvGetInt32(args, 0), OvGetInt32(args, 1));
}

void F_WindowSetSize(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Size(OvGetInt32(args, 0), OvGetInt32(args, 1));
}

void F_WindowSetRectangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Set_Rectangle(OvGetInt32(args, 0), OvGetInt32(args, 1), OvGetInt32(args, 2),
                            OvGetInt32(args, 3));
}

void F_WindowCenter(RValue&, CInstance*, CInstance*, int, RValue*) {
    GR_Window_Center();
}

void F_WindowGetX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GR_Window_Get_X());
}

void F_WindowGetY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GR_Window_Get_Y());
}

void F_WindowGetWidth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_ClientWidth);
}

void F_WindowGetHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_ClientHeight);
}

// Eight numbers per display: the rectangle's part on it, then its own
// rectangle (left, top, right, bottom each).
void F_DisplayGetVisibleRects(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    double* rects = nullptr;
    const int displays = GR_Display_Get_Visible_Rects(OvGetReal(args, 0), OvGetReal(args, 1),
                                                      OvGetReal(args, 2), OvGetReal(args, 3), &rects);
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    SetArray(result, array);
    const int count = displays * 8;
    if (rects != nullptr && count > 0 && Array_SetLength(array, count))
        for (int i = 0; i < count; ++i)
            InitReal(*Array_GetEntry(array, i), rects[i]);
    free(rects);
}

void F_WindowMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GR_Window_Mouse_Get_X());
}

void F_WindowMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GR_Window_Mouse_Get_Y());
}

void F_WindowMouseSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Window_Mouse_Set(OvGetInt32(args, 0), OvGetInt32(args, 1));
}

void F_WindowViewMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, GR_Window_View_Mouse_Get_X(OvGetInt32(args, 0)));
}

void F_WindowViewMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, GR_Window_View_Mouse_Get_Y(OvGetInt32(args, 0)));
}

void F_WindowViewsMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GR_Window_Views_Mouse_Get_X(0));
}

void F_WindowViewsMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GR_Window_Views_Mouse_Get_Y(0));
}

// The window settings this platform does not offer: setters do nothing, the
// visibility reads 1 and the other getters 0.
void F_WindowIgnored(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_WindowGetVisible(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 1);
}

void F_WindowGetOff(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
}

const BuiltinRow kRows[] = {
    {"display_get_width", F_DisplayGetWidth, 0},
    {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0},
    {"display_get_orientation", F_DisplayGetOrientation, 0},
    {"display_reset", F_DisplayReset, 2},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2},
    {"display_set_timing_method", F_DisplaySetTimingMethod, 1},
    {"display_get_timing_method", F_DisplayGetTimingMethod, 0},
    {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1},
    {"display_get_sleep_margin", F_DisplayGetSleepMargin, 0},
    {"display_set_ui_visibility", F_DisplayIgnored, 1},
    {"display_set_windows_alternate_sync", F_DisplayIgnored, 1},
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0},
    {"window_set_caption", F_WindowSetCaption, 1},
    {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_cursor", F_WindowSetCursor, 1},
    {"window_get_cursor", F_WindowGetCursor, 0},
    {"window_set_colour", F_WindowSetColor, 1},
    {"window_get_colour", F_WindowGetColor, 0},
    {"window_set_min_width", F_WindowSetMinWidth, 1},
    {"window_set_max_width", F_WindowSetMaxWidth, 1},
    {"window_set_min_height", F_WindowSetMinHeight, 1},
    {"window_set_max_height", F_WindowSetMaxHeight, 1},
    {"window_set_position", F_WindowSetPosition, 2},
    {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4},
    {"window_center", F_WindowCenter, 0},
    {"window_get_x", F_WindowGetX, 0},
    {"window_get_y", F_WindowGetY, 0},
    {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_get_visible_rects", F_DisplayGetVisibleRects, 4},
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_set_visible", F_WindowIgnored, 1},
    {"window_get_visible", F_WindowGetVisible, 0},
    {"window_set_showborder", F_WindowIgnored, 1},
    {"window_get_showborder", F_WindowGetOff, 0},
    {"window_set_showicons", F_WindowIgnored, 1},
    {"window_get_showicons", F_WindowGetOff, 0},
    {"window_set_stayontop", F_WindowIgnored, 1},
    {"window_get_stayontop", F_WindowGetOff, 0},
    {"window_set_sizeable", F_WindowIgnored, 1},
    {"window_get_sizeable", F_WindowGetOff, 0},
    {"window_default", F_WindowIgnored, 0},
    {"window_view_mouse_set", F_WindowIgnored, 3},
    {"window_views_mouse_set", F_WindowIgnored, 2},
};

} // namespace

void RegisterDisplayWindowBuiltins() {
    Function_AddRows(kRows, true);
}
