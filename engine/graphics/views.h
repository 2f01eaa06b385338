// Views and coordinate conversion: the table of defined views that the
// runner's view update rewrites every frame, the letterbox rectangle in which
// the application surface is shown, and the conversions between window
// positions (where the mouse is) and room positions (where instances live),
// through one view or through the view under the mouse, both ways.
//
// Callers: the built-in mouse variables, the window and platform mouse
// builtins, the runner's mouse events and instance picking, the pixel
// readers and the view-mouse setters. Main thread only.
//
// A window position goes to the application surface by taking off the
// letterbox offset (ox, oy), scaling by application size / (client size -
// 2 * offset) and dividing by g_DisplayScaleX / Y; the view's port origin is
// then taken off. In the newer runtime (g_isTarsel) the port position goes
// through the view's camera (inverse view-projection), otherwise through the
// view rectangle and its angle. With no client area or no display scale the
// window maps one to one instead of dividing by zero.
#pragma once

#include <cstdint>

// One defined view: the room rectangle it shows, where it is drawn on the
// application surface, its angle in degrees, its target surface (-1 the
// screen) and its camera.
struct OvWindowView {
    bool visible;
    float viewX, viewY, viewW, viewH;
    float portX, portY, portW, portH;
    float angle;
    int surfaceId;
    int cameraId;
};
constexpr int kMaxWindowViews = 32;
extern OvWindowView _views[kMaxWindowViews];
extern int _views_count;

// Application-surface pixels per port unit, written by the runner's view
// update. [1, 1]
extern float g_DisplayScaleX, g_DisplayScaleY;
// The application surface is enabled and in use. [true, true]
extern bool g_AppSurfaceEnabled, g_bUsingAppSurface;
// Read here, owned by the runner's GUI settings (runner/frame): the GUI size
// (-1 for the device size) and the offsets the GUI conversion takes off.
// [-1, -1, 0, 0]
extern int32_t g_GUI_Width, g_GUI_Height;
extern int32_t g_DisplayOffsetX, g_DisplayOffsetY;

// Start-up: the application surface enabled and in use, no view defined.
void INITIALIZE_Graphics_Window();
void GR_View_Undefine_All();
// For index 0..31: stores the view and marks it defined; others are ignored.
void GR_Window_View_Define(int index, float portX, float portY, float portW, float portH, float viewX,
                           float viewY, float viewW, float viewH, float angle, int surfaceId, int cameraId);
void GR_Window_View_UnDefine(int index);

// The rectangle (corners) of the drawable in which the application surface
// is shown: the whole drawable unless the game keeps the aspect ratio of an
// application surface in use, then the largest centred rectangle of that
// aspect.
void Get_FullScreenOffset(int& left, int& top, int& right, int& bottom);
// Window to GUI coordinates (integer arithmetic, truncating).
void GR_Window_GUI_Convert(int x, int y, int& gx, int& gy);

// Window position to room position through one view; nothing is written for
// an index above 31, a view not defined or a port of no size.
void GR_Window_View_Convert(int view, int x, int y, int& rx, int& ry);
// Room position to window position through one view; the results are the
// rounded room position unless the view is defined with a view of some size.
void GR_Window_View_Convert_World(int view, float x, float y, int& wx, int& wy);
// Window position to room position through the screen view under it (the
// highest-numbered of views 0..7 defined here and in the room); without a
// room the position less the letterbox, with a room and no screen view the
// window mapped onto the whole room.
void GR_Window_Views_Convert(int x, int y, int& rx, int& ry);
// The index of the screen view under a window position; -1 when none.
int GR_Window_Views_Get_ID(int x, int y);

// Device 0's position through one view; a view that converts nothing gives
// the raw window position.
int GR_Window_View_Mouse_Get_X(int view);
int GR_Window_View_Mouse_Get_Y(int view);
// Device 0's raw window position.
int GR_Window_Mouse_Get_X();
int GR_Window_Mouse_Get_Y();
// A device's (0..9) position in the room while a room is current, else its
// raw window position; 0 for other devices.
int GR_Window_Views_Mouse_Get_X(int device);
int GR_Window_Views_Mouse_Get_Y(int device);
void GR_Window_Views_Mouse_Get_XY(int& x, int& y, int device);
// Moves the mouse to the window position of a room position in one view
// (defined, with a view of some size), or in the lowest-numbered defined view.
void GR_Window_View_Mouse_Set(int view, float x, float y);
void GR_Window_Views_Mouse_Set(float x, float y);

// Back to the start values (tests).
void Views_Reset();
