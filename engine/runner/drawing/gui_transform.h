// The GUI transform: the coordinate space of the GUI draw events laid over
// the window, its inverse (window pixels to GUI coordinates), the stretch of
// the application surface onto the window with the aspect ratio kept, and the
// size of the window's drawing region from the room's views.
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/support/containers/matrix.h"

// GUI settings, written by the GUI builtins; Room_Init puts them back to
// these defaults at every full load (GUI_ResetSettings).
//   g_GUI_Width, g_GUI_Height   GUI size; negative: the application surface's [-1, -1]
//   g_GUI_Maximise              use the scales and offsets below            [false]
//   g_GUI_Xoffset, g_GUI_Yoffset  GUI origin in window pixels; kGUIOffsetUnset: none
//   g_GUI_X_Scale, g_GUI_Y_Scale  window pixels per GUI unit (maximise)     [1, 1]
// g_GUI_Width, g_GUI_Height and the display offsets are declared in
// graphics/views.h, which reads them.
constexpr float kGUIOffsetUnset = 2147483648.0f;
extern bool g_GUI_Maximise;
extern float g_GUI_Xoffset, g_GUI_Yoffset;
extern float g_GUI_X_Scale, g_GUI_Y_Scale;
// True while the GUI draw events run. [false]
extern bool g_InGUI_Zone;

// From window pixels to GUI coordinates (row vectors: gx = x * m[0] +
// y * m[4] + m[12], gy = x * m[1] + y * m[5] + m[13]). Read by the virtual
// keys' hit test and the GUI mouse conversions.
extern ovMatrix g_ScreenToGUITransform;

// The GUI view matrix (a GUI point (gx, gy) goes to (gx * xs + xoff,
// gy * ys + yoff, 16000) in the centred device space), its inverse and the
// four factors. A GUI or surface size of 0 and a scale of 0 divide nothing:
// that axis keeps scale 1 (size) or maps every window pixel to 0 (scale).
void CalcGUITransformMat(ovMatrix& view, ovMatrix& inverse, float& xScale, float& yScale, float& xOffset,
                         float& yOffset);
// Recomputes the transform, makes it the view matrix and stores the GUI's
// visible rectangle in the room extents.
void Calc_GUI_Scale();
// Viewport and projection of the whole window, then Calc_GUI_Scale: ready to
// run the GUI events.
void SetGuiView();
// Draws the application surface into the window rectangle (x, y, w, h),
// keeping its aspect ratio when asked (bands either side or above and
// below). With resetStates the render states that would spoil the copy are
// off while it draws, the window bookkeeping (g_WindowClientX, g_Display_*)
// is written and every cached render state goes back to GL after.
void RenderSurface_AspectAdjusted(int surface, int x, int y, int w, int h, bool keepAspect, bool resetStates);
// The window's drawing region for the current room: the extent of the
// visible view ports (at least 8 x 8) or the room's size, cut to the display.
void Draw_Room_SetSize();

// Puts the GUI settings, display scales and display offsets back to their
// defaults (the room table's full load).
void GUI_ResetSettings();
// Back to the start values (tests): the settings and the transform.
void GUITransform_Reset();
