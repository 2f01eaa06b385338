// The engine's window values that the host's window code reads and writes:
// the drawing region, the caption, the requested full-screen state, the
// cursor the game set, the size limits the game asked for and the texture-interpolation
// option. Main thread only.
#pragma once

#include <cstdint>

// The drawing region: the game's window size (640 x 480 at start).
extern int32_t wind_regionwidth, wind_regionheight;
// The requested full-screen state (the host also writes it when the window
// really enters or leaves full screen).
extern bool wind_fullscreen;
// The cursor id the game set (0 at start); -1 means hidden.
extern int32_t gMainWindowCursor;
// Size limits in content pixels asked for by the game; -1 (and 0 for the
// maxima) means no limit.
extern int32_t g_WindowMinWidth, g_WindowMaxWidth, g_WindowMinHeight, g_WindowMaxHeight;

// The game window's caption: a copy of the caption last set, null until one
// is (the host's error window takes it as its title).
extern char* g_pWindowCaption;

int GR_Window_Get_Region_Width();
int GR_Window_Get_Region_Height();

// Back to the start values (tests).
void WindowGlue_Reset();
