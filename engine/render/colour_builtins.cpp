// Screen saves and pixel reads, then the colour builtins: building, splitting
// and blending colours, the draw colour and alpha, and clearing the target.
#include "engine/render/colour_builtins.h"

#include <algorithm>

#include "engine/graphics/bitmap/image_write.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/views.h"
#include "engine/render/graphic_builtins.h"
#include "engine/render/render_services.h"
#include "engine/script/code/function_table.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/colour.h"
#include "engine/support/memory/memory_manager.h"

int64_t OvFRL_make_color_rgb(int64_t red, int64_t green, int64_t blue) {
    return red + green * 256 + blue * 65536;
}

int64_t OvFRL_color_get_red(int64_t colour) {
    return colour & 255;
}

int64_t OvFRL_color_get_green(int64_t colour) {
    return (colour >> 8) & 255;
}

int64_t OvFRL_color_get_blue(int64_t colour) {
    return (colour >> 16) & 255;
}

void SetImageALPHA(unsigned char* pixels, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i)
        pixels[i * 4 + 3] = 255;
}

void ImageBGRAtoRGBA(unsigned char* pixels, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i)
        std::swap(pixels[i * 4], pixels[i * 4 + 2]);
}

namespace {

// --- screen saves and pixel reads -----------------------------------------------------------------------

// Writes the w x h window rectangle at (x, y), made opaque, as a PNG into the
// save area.
void SaveScreenRect(const char* name, int x, int y, int w, int h) {
    if (name == nullptr) return;
    unsigned char* pixels = Graphics::GrabScreenRect(0, 0, x, y, &w, &h);
    if (pixels == nullptr) return;
    SetImageALPHA(pixels, w, h);
    WritePNG32(name, pixels, w, h);
    MemoryManager::Free(pixels);
}

void F_ScreenSave(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int left = 0, top = 0, right = 0, bottom = 0;
    Get_FullScreenOffset(left, top, right, bottom);
    SaveScreenRect(OvGetString(args, 0), left, top, right - left, bottom - top);
}

// The rectangle is clipped to the window; nothing is written when nothing of
// it remains.
void F_ScreenSavePart(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* name = OvGetString(args, 0);
    // In 64 bits: the sums of extreme arguments stay exact.
    int64_t x = OvGetInt32(args, 1), y = OvGetInt32(args, 2), w = OvGetInt32(args, 3),
            h = OvGetInt32(args, 4);
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    w = std::min<int64_t>(w, GR_Window_Get_Width() - x);
    h = std::min<int64_t>(h, GR_Window_Get_Height() - y);
    if (w <= 0 || h <= 0) return;
    SaveScreenRect(name, (int)x, (int)y, (int)w, (int)h);
}

// The back buffer's pixel 0xAABBGGRR under a room position in the current
// view; 0 outside the window or when the read fails.
uint32_t ScreenPixel(float x, float y) {
    int wx = 0, wy = 0;
    GR_Window_View_Convert_World(g_RenderServices.currentView(), x, y, wx, wy);
    if (wx < 0 || wy < 0 || wx >= GR_Window_Get_Width() || wy >= GR_Window_Get_Height()) return 0;
    return GR_D3D_GetPixel(wx, wy);
}

void F_DrawGetPixel(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, ScreenPixel(OvGetFloat(args, 0), OvGetFloat(args, 1)) & 0xFFFFFFu);
}

void F_DrawGetPixelExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, ScreenPixel(OvGetFloat(args, 0), OvGetFloat(args, 1)));
}

// --- colours --------------------------------------------------------------------------------------------

uint32_t ColourArg(RValue* args, int n) {
    return static_cast<uint32_t>(OvGetInt32(args, n));
}

void F_DrawSetColor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    OvFRL_draw_set_colour(ColourArg(args, 0));
}

void F_DrawSetAlpha(RValue&, CInstance*, CInstance*, int, RValue* args) {
    OvFRL_draw_set_alpha(OvGetFloat(args, 0));
}

void F_DrawGetColor(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Draw_Color & 0xFFFFFFu);
}

void F_DrawGetAlpha(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GR_Draw_Get_Alpha());
}

void F_MakeColorRGB(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, static_cast<double>(
                        OvFRL_make_color_rgb(OvGetInt32(args, 0), OvGetInt32(args, 1), OvGetInt32(args, 2))));
}

void F_MakeColorHSV(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const THSV hsv = Color_HSV(OvGetFloat(args, 0), OvGetFloat(args, 1), OvGetFloat(args, 2));
    SetReal(result, Color_HSVToColor(hsv));
}

void F_ColorGetRed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, static_cast<double>(OvFRL_color_get_red(OvGetInt32(args, 0))));
}

void F_ColorGetGreen(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, static_cast<double>(OvFRL_color_get_green(OvGetInt32(args, 0))));
}

void F_ColorGetBlue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, static_cast<double>(OvFRL_color_get_blue(OvGetInt32(args, 0))));
}

void F_ColorGetHue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, Color_ColorToHSV(ColourArg(args, 0)).h);
}

void F_ColorGetSaturation(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, Color_ColorToHSV(ColourArg(args, 0)).s);
}

void F_ColorGetValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, Color_ColorToHSV(ColourArg(args, 0)).v);
}

void F_MergeColor(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, Color_Merge(ColourArg(args, 0), ColourArg(args, 1), OvGetFloat(args, 2)));
}

void F_DrawClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Clear((ColourArg(args, 0) & 0xFFFFFFu) | 0xFF000000u);
}

void F_DrawClearAlpha(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Clear_Alpha(ColourArg(args, 0) & 0xFFFFFFu, OvGetFloat(args, 1));
}

const BuiltinRow kRows[] = {
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
    {"draw_getpixel", F_DrawGetPixel, 2},
    {"draw_getpixel_ext", F_DrawGetPixelExt, 2},
    {"draw_set_colour", F_DrawSetColor, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_colour", F_DrawGetColor, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_colour_rgb", F_MakeColorRGB, 3},
    {"make_colour_hsv", F_MakeColorHSV, 3},
    {"colour_get_red", F_ColorGetRed, 1},
    {"colour_get_green", F_ColorGetGreen, 1},
    {"colour_get_blue", F_ColorGetBlue, 1},
    {"colour_get_hue", F_ColorGetHue, 1},
    {"colour_get_saturation", F_ColorGetSaturation, 1},
    {"colour_get_value", F_ColorGetValue, 1},
    {"merge_colour", F_MergeColor, 3},
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
};

} // namespace

void RegisterScreenSaveAndColourBuiltins() {
    Function_AddRows(kRows, true);
}
