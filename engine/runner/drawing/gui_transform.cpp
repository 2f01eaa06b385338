// The GUI transform, the application surface's stretch onto the window and
// the window's drawing region.
#include "engine/runner/drawing/gui_transform.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/views.h"
#include "engine/graphics/window_glue.h"
#include "engine/runner/rooms/room.h"

int32_t g_GUI_Width = -1, g_GUI_Height = -1;
int32_t g_DisplayOffsetX = 0, g_DisplayOffsetY = 0;
bool g_GUI_Maximise = false;
float g_GUI_Xoffset = kGUIOffsetUnset, g_GUI_Yoffset = kGUIOffsetUnset;
float g_GUI_X_Scale = 1.0f, g_GUI_Y_Scale = 1.0f;
bool g_InGUI_Zone = false;
ovMatrix g_ScreenToGUITransform = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

namespace {

constexpr ovMatrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Window pixels per GUI unit along one axis: the covered span over the GUI
// size, 1 for a GUI of no size.
float SpanScale(int span, int guiSize) {
    return guiSize > 0 ? (float)span / (float)guiSize : 1.0f;
}

// 1 / scale, or 0 for a scale of 0 (that axis then maps everything to 0).
float Reciprocal(float scale) {
    return scale != 0.0f ? 1.0f / scale : 0.0f;
}

} // namespace

void CalcGUITransformMat(ovMatrix& view, ovMatrix& inverse, float& xs, float& ys, float& xoff, float& yoff) {
    view = kIdentity;
    inverse = kIdentity;
    const bool noSurface = g_ApplicationSurface == kNoApplicationSurface;
    const int gw = g_GUI_Width >= 0
                       ? g_GUI_Width
                       : (noSurface ? g_DeviceWidth : GR_Surface_Get_Width(g_ApplicationSurface));
    const int gh = g_GUI_Height >= 0
                       ? g_GUI_Height
                       : (noSurface ? g_DeviceHeight : GR_Surface_Get_Height(g_ApplicationSurface));
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Get_FullScreenOffset(x1, y1, x2, y2);
    if (g_GUI_Maximise) {
        const float hw = std::floor((float)g_DeviceWidth * 0.5f),
                    hh = std::floor((float)g_DeviceHeight * 0.5f);
        xoff = g_GUI_Xoffset == kGUIOffsetUnset ? -hw : g_GUI_Xoffset - hw;
        yoff = g_GUI_Yoffset == kGUIOffsetUnset ? -hh : g_GUI_Yoffset - hh;
        xs = g_GUI_X_Scale;
        ys = g_GUI_Y_Scale;
    } else {
        xs = SpanScale(x2 - x1, gw);
        ys = SpanScale(y2 - y1, gh);
        xoff = (float)(x2 - x1) * -0.5f;
        yoff = (float)(y2 - y1) * -0.5f;
    }
    view.m[0] = xs;
    view.m[5] = ys;
    view.m[12] = xoff;
    view.m[13] = yoff;
    view.m[14] = 16000.0f;
    const float ix = Reciprocal(xs), iy = Reciprocal(ys);
    inverse.m[0] = ix;
    inverse.m[5] = iy;
    inverse.m[12] = -((float)g_DeviceWidth * 0.5f + xoff) * ix;
    inverse.m[13] = -((float)g_DeviceHeight * 0.5f + yoff) * iy;
    inverse.m[14] = -1.0f;
}

void Calc_GUI_Scale() {
    ovMatrix view;
    float xs = 1, ys = 1, xoff = 0, yoff = 0;
    CalcGUITransformMat(view, g_ScreenToGUITransform, xs, ys, xoff, yoff);
    Graphics::SetMatrix(eMatrixView, view.m);
    const float hw = (float)g_DeviceWidth * 0.5f, hh = (float)g_DeviceHeight * 0.5f;
    const float ix = Reciprocal(xs), iy = Reciprocal(ys);
    g_roomExtents.left = (float)(int32_t)std::floor((-hw - xoff) * ix);
    g_roomExtents.top = (float)(int32_t)std::floor((-hh - yoff) * iy);
    g_roomExtents.right = (float)(int32_t)std::ceil((hw - xoff) * ix);
    g_roomExtents.bottom = (float)(int32_t)std::ceil((hh - yoff) * iy);
    DirtyRoomExtents();
}

void SetGuiView() {
    GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
    ovMatrix projection;
    ovMatrix::OrthoLH(projection, (float)g_DeviceWidth, (float)-(g_DeviceHeight * g_RenderTargetActive), 1.0f,
                      32000.0f);
    Graphics::SetMatrix(eMatrixProjection, projection.m);
    Calc_GUI_Scale();
}

void RenderSurface_AspectAdjusted(int surface, int x, int y, int w, int h, bool keepAspect,
                                  bool resetStates) {
    Graphics::Flush();
    if (GR_Surface_Get_Texture(g_ApplicationSurface) < 0) return;
    const float sw = (float)GR_Surface_Get_Width(surface), sh = (float)GR_Surface_Get_Height(surface);
    if (resetStates)
        for (eRenderState state : {8, 1, 21, 13, 12, 5, 25})
            Graphics::SetRenderState(state, 0);
    float dx = 0, dy = 0, dw = (float)w, dh = (float)h;
    // A surface of no size has no aspect to keep.
    if (keepAspect && sw > 0 && sh > 0) {
        const float aspect = sw / sh, t = (float)w / aspect;
        if ((float)h > t) {
            dh = sh / sw * (float)w;
            dy = ((float)h - dh) * 0.5f;
        } else if ((float)h < t) {
            dw = aspect * (float)h;
            dx = ((float)w - dw) * 0.5f;
        }
    }
    GR_Surface_DrawStretched(g_ApplicationSurface, (float)x + dx, (float)y + dy, dw, dh, 0xFFFFFF, 1.0f);
    Graphics::Flush();
    if (!resetStates) return;
    g_WindowClientX = (int32_t)dx;
    g_WindowClientY = 0;
    g_Display_x1 = (int32_t)dx;
    g_Display_x2 = (int32_t)(dx + dw);
    g_Display_y1 = 0;
    g_Display_y2 = g_DeviceHeight;
    g_States.Force();
}

void Draw_Room_SetSize() {
    if (Run_Room == nullptr) return;
    int width = Run_Room->m_width, height = Run_Room->m_height;
    if (Run_Room->m_enableViews) {
        width = height = 8;
        // Ports come from data files and saved games: add in 64 bits.
        int64_t right = width, bottom = height;
        for (const CViewFr& v : Run_Room->m_Views) {
            if (!v.m_visible) continue;
            right = std::max(right, (int64_t)v.m_xport + v.m_wport);
            bottom = std::max(bottom, (int64_t)v.m_yport + v.m_hport);
        }
        width = (int)std::min<int64_t>(right, INT32_MAX);
        height = (int)std::min<int64_t>(bottom, INT32_MAX);
    }
    width = std::min(width, Graphics_DisplayWidth());
    height = std::min(height, Graphics_DisplayHeight());
    if (width != GR_Window_Get_Region_Width() || height != GR_Window_Get_Region_Height())
        GR_D3D_Set_Region(width, height);
}

void GUI_ResetSettings() {
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;
    g_DisplayOffsetX = g_DisplayOffsetY = 0;
    g_GUI_Width = g_GUI_Height = -1;
    g_GUI_Maximise = false;
    g_GUI_Xoffset = g_GUI_Yoffset = kGUIOffsetUnset;
    g_GUI_X_Scale = g_GUI_Y_Scale = 1.0f;
    g_InGUI_Zone = false;
}

void GUITransform_Reset() {
    GUI_ResetSettings();
    g_ScreenToGUITransform = kIdentity;
    g_Display_x1 = g_Display_y1 = g_Display_x2 = g_Display_y2 = 0;
}
