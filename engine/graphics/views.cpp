// The view table, the letterbox and the window-room conversions.
#include "engine/graphics/views.h"

#include <climits>
#include <cmath>

#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/graphics_lifecycle.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/window_glue.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"

OvWindowView _views[kMaxWindowViews];
int _views_count = 0;
float g_DisplayScaleX = 1.0f, g_DisplayScaleY = 1.0f;
bool g_AppSurfaceEnabled = true, g_bUsingAppSurface = true;

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kScreenViews = 8; // the room's views, the only ones the mouse picks

// Truncation toward zero that stays defined for any value: NaN gives 0 and
// values past the int range give its ends.
int ToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v <= (double)INT_MIN) return INT_MIN;
    if (v >= (double)INT_MAX) return INT_MAX;
    return (int)v;
}
int Round(float v) {
    return ToInt(std::round(v));
}

// num / den, or 1 where den is not positive: a window without a client area
// (or without a display scale) maps one to one instead of dividing by zero.
float Ratio(float num, float den) {
    return den > 0.0f ? num / den : 1.0f;
}
float Divisor(float v) {
    return v > 0.0f ? v : 1.0f;
}
// A window distance d scaled by size / (client - 2 * offset), one to one
// without a client area.
int ScaleToRoom(int d, int size, int client) {
    return client > 0 ? ToInt((double)d * size / client) : d;
}

const OvWindowView* DefinedView(int index) {
    if (index < 0 || index >= kMaxWindowViews || !_views[index].visible) return nullptr;
    return &_views[index];
}

// A window position on the application surface, before the port origin is
// taken off.
struct SurfacePosition {
    int x, y;
};
SurfacePosition ToSurface(int x, int y) {
    int left, top, right, bottom;
    Get_FullScreenOffset(left, top, right, bottom);
    const float sx =
        Ratio((float)g_ApplicationWidth, (float)(g_ClientWidth - 2 * left)) / Divisor(g_DisplayScaleX);
    const float sy =
        Ratio((float)g_ApplicationHeight, (float)(g_ClientHeight - 2 * top)) / Divisor(g_DisplayScaleY);
    return {ToInt(sx * (float)(x - left)), ToInt(sy * (float)(y - top))};
}

// Window to room through one view; false (nothing written) when the view
// converts nothing. at receives the surface position.
bool ViewToRoom(int index, int x, int y, int& rx, int& ry, SurfacePosition& at) {
    const OvWindowView* v = DefinedView(index);
    if (v == nullptr || v->portW == 0.0f || v->portH == 0.0f) return false;
    at = ToSurface(x, y);
    const int px = at.x - ToInt(v->portX), py = at.y - ToInt(v->portY);
    if (g_isTarsel) {
        CCamera* camera = g_CM.GetCamera(v->cameraId);
        if (camera == nullptr) {
            rx = px;
            ry = py;
            return true;
        }
        if (camera->IsViewDirty()) camera->BuildView();
        const float nx = (float)px / v->portW * 2.0f - 1.0f, ny = (float)py / v->portH * 2.0f - 1.0f;
        const ovMatrix m = camera->GetInvViewProjMat();
        rx = ToInt(m.m[0] * nx + m.m[4] * ny + m.m[12] + 0.5f);
        ry = ToInt(m.m[1] * nx + m.m[5] * ny + m.m[13] + 0.5f);
        return true;
    }
    const float fx = (float)px * v->viewW / v->portW, fy = (float)py * v->viewH / v->portH;
    if (std::fabs(v->angle) < 0.0001f) {
        rx = Round(v->viewX + fx);
        ry = Round(v->viewY + fy);
        return true;
    }
    const float hx = v->viewW / 2, hy = v->viewH / 2, ex = fx - hx, ey = fy - hy;
    const float a = -v->angle * kPi / 180.0f, s = sinf(a), c = cosf(a);
    rx = Round(v->viewX + hx + ex * c + ey * s);
    ry = Round(v->viewY + hy - ex * s + ey * c);
    return true;
}

// A room position on the view's port in the older runtime, before rounding.
void RoomToPort(const OvWindowView& v, float x, float y, float& wx, float& wy) {
    const float fx = (x - v.viewX) * v.portW / v.viewW, fy = (y - v.viewY) * v.portH / v.viewH;
    if (std::fabs(v.angle) < 0.01f) {
        wx = v.portX + fx;
        wy = v.portY + fy;
        return;
    }
    const float hx = v.portW / 2, hy = v.portH / 2, ex = fx - hx, ey = fy - hy;
    const float a = v.angle * kPi / 180.0f, s = sinf(a), c = cosf(a);
    wx = v.portX + hx + ex * c + ey * s;
    wy = v.portY + hy - ex * s + ey * c;
}

// A view the room position can be converted through: defined, with a view
// rectangle of some size.
const OvWindowView* WorldView(int index) {
    const OvWindowView* v = DefinedView(index);
    return v != nullptr && v->viewW != 0.0f && v->viewH != 0.0f ? v : nullptr;
}

// Room to window through the view's camera; false when it has none (or the
// point lies in the eye's plane).
bool CameraToWindow(const OvWindowView& v, float x, float y, int& wx, int& wy) {
    CCamera* camera = g_CM.GetCamera(v.cameraId);
    if (camera == nullptr) return false;
    const ovMatrix m = camera->GetViewProjMat();
    const float w = m.m[3] * x + m.m[7] * y + m.m[15];
    if (w == 0.0f) return false;
    wx = ToInt(((m.m[0] * x + m.m[4] * y + m.m[12]) / w * 0.5f + 0.5f) * v.portW + v.portX);
    wy = ToInt(((m.m[1] * x + m.m[5] * y + m.m[13]) / w * 0.5f + 0.5f) * v.portH + v.portY);
    return true;
}

// A screen view the mouse can be over: one of the room's views, defined here
// and in the room, drawn to the screen.
bool IsScreenView(int index) {
    if (!_views[index].visible) return false;
    const CViewFr& room = Run_Room->m_Views[index];
    return room.m_visible && room.m_surfaceID == -1;
}

// The screen view under a window position, -1 when none; rx, ry as
// GR_Window_Views_Convert gives them.
int ViewUnder(int x, int y, int& rx, int& ry) {
    int left, top, right, bottom;
    Get_FullScreenOffset(left, top, right, bottom);
    rx = x - left;
    ry = y - top;
    if (Run_Room == nullptr) return -1;
    bool anyView = false;
    for (int i = kScreenViews - 1; i >= 0; --i) {
        if (!IsScreenView(i)) continue;
        anyView = true;
        SurfacePosition at{};
        if (!ViewToRoom(i, x, y, rx, ry, at)) continue;
        const OvWindowView& v = _views[i];
        const bool inside = g_isTarsel ? v.portX <= (float)at.x && (float)at.x < v.portX + v.portW &&
                                             v.portY <= (float)at.y && (float)at.y < v.portY + v.portH
                                       : v.viewX <= (float)rx && (float)rx < v.viewX + v.viewW &&
                                             v.viewY <= (float)ry && (float)ry < v.viewY + v.viewH;
        if (inside) return i;
    }
    if (!anyView) {
        rx = ScaleToRoom(x - left, Run_Room->m_width, g_ClientWidth - 2 * left);
        ry = ScaleToRoom(y - top, Run_Room->m_height, g_ClientHeight - 2 * top);
    }
    return -1;
}

bool IsDevice(int device) {
    return device >= 0 && device < 10;
}

} // namespace

void INITIALIZE_Graphics_Window() {
    g_AppSurfaceEnabled = true;
    g_bUsingAppSurface = true;
    GR_View_Undefine_All();
}

void GR_View_Undefine_All() {
    for (OvWindowView& v : _views)
        v.visible = false;
    _views_count = 0;
}

void GR_Window_View_Define(int index, float portX, float portY, float portW, float portH, float viewX,
                           float viewY, float viewW, float viewH, float angle, int surfaceId, int cameraId) {
    if (index < 0 || index >= kMaxWindowViews) return;
    OvWindowView& v = _views[index];
    if (!v.visible) ++_views_count;
    v = {true, viewX, viewY, viewW, viewH, portX, portY, portW, portH, angle, surfaceId, cameraId};
}

void GR_Window_View_UnDefine(int index) {
    if (index < 0 || index >= kMaxWindowViews || !_views[index].visible) return;
    _views[index].visible = false;
    --_views_count;
}

void Get_FullScreenOffset(int& left, int& top, int& right, int& bottom) {
    const int dw = g_DeviceWidth, dh = g_DeviceHeight;
    left = top = 0;
    right = dw;
    bottom = dh;
    // An application surface of no size has no aspect to keep.
    if (!g_KeepAspectRatio || !g_bUsingAppSurface || g_ApplicationWidth <= 0 || g_ApplicationHeight <= 0)
        return;
    const float aw = (float)g_ApplicationWidth, ah = (float)g_ApplicationHeight, a = aw / ah;
    if ((float)dh > (float)dw / a) {
        const float h = ah / aw * (float)dw;
        top = ToInt(((float)dh - h) * 0.5f);
        bottom = ToInt((float)top + h);
    } else {
        left = ToInt(((float)dw - a * (float)dh) * 0.5f);
        right = ToInt((float)left + a * (float)dh);
    }
}

void GR_Window_GUI_Convert(int x, int y, int& gx, int& gy) {
    const int64_t dw = g_DeviceWidth, dh = g_DeviceHeight;
    const int64_t w = g_GUI_Width == -1 ? dw : g_GUI_Width, h = g_GUI_Height == -1 ? dh : g_GUI_Height;
    const int64_t ox = (int64_t)x - g_DisplayOffsetX, oy = (int64_t)y - g_DisplayOffsetY;
    // No drawable: the GUI maps one to one rather than dividing by zero.
    gx = ToInt(dw > 0 ? (double)(w * ox / dw) : (double)ox);
    gy = ToInt(dh > 0 ? (double)(h * oy / dh) : (double)oy);
}

void GR_Window_View_Convert(int view, int x, int y, int& rx, int& ry) {
    SurfacePosition at{};
    ViewToRoom(view, x, y, rx, ry, at);
}

void GR_Window_View_Convert_World(int view, float x, float y, int& wx, int& wy) {
    wx = Round(x);
    wy = Round(y);
    const OvWindowView* v = WorldView(view);
    if (v == nullptr) return;
    if (g_isTarsel) {
        CameraToWindow(*v, x, y, wx, wy);
        return;
    }
    float fx, fy;
    RoomToPort(*v, x, y, fx, fy);
    wx = Round(fx);
    wy = Round(fy);
}

void GR_Window_Views_Convert(int x, int y, int& rx, int& ry) {
    ViewUnder(x, y, rx, ry);
}

int GR_Window_Views_Get_ID(int x, int y) {
    int rx, ry;
    return ViewUnder(x, y, rx, ry);
}

int GR_Window_View_Mouse_Get_X(int view) {
    int rx = g_MousePosX[0], ry = g_MousePosY[0];
    GR_Window_View_Convert(view, g_MousePosX[0], g_MousePosY[0], rx, ry);
    return rx;
}

int GR_Window_View_Mouse_Get_Y(int view) {
    int rx = g_MousePosX[0], ry = g_MousePosY[0];
    GR_Window_View_Convert(view, g_MousePosX[0], g_MousePosY[0], rx, ry);
    return ry;
}

int GR_Window_Mouse_Get_X() {
    return g_MousePosX[0];
}

int GR_Window_Mouse_Get_Y() {
    return g_MousePosY[0];
}

void GR_Window_Views_Mouse_Get_XY(int& x, int& y, int device) {
    if (!IsDevice(device)) {
        x = y = 0;
        return;
    }
    x = g_MousePosX[device];
    y = g_MousePosY[device];
    if (Run_Room != nullptr) GR_Window_Views_Convert(g_MousePosX[device], g_MousePosY[device], x, y);
}

int GR_Window_Views_Mouse_Get_X(int device) {
    int x, y;
    GR_Window_Views_Mouse_Get_XY(x, y, device);
    return x;
}

int GR_Window_Views_Mouse_Get_Y(int device) {
    int x, y;
    GR_Window_Views_Mouse_Get_XY(x, y, device);
    return y;
}

void GR_Window_View_Mouse_Set(int view, float x, float y) {
    const OvWindowView* v = WorldView(view);
    if (v == nullptr) return;
    int wx, wy;
    if (g_isTarsel) {
        GR_Window_View_Convert_World(view, x, y, wx, wy);
    } else {
        float fx, fy;
        RoomToPort(*v, x, y, fx, fy);
        wx = ToInt(fx);
        wy = ToInt(fy);
    }
    GR_Window_Mouse_Set(wx, wy);
}

void GR_Window_Views_Mouse_Set(float x, float y) {
    for (int i = 0; i < kMaxWindowViews; ++i) {
        if (!_views[i].visible) continue;
        GR_Window_View_Mouse_Set(i, x, y);
        return;
    }
}

void Views_Reset() {
    INITIALIZE_Graphics_Window();
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;
}
