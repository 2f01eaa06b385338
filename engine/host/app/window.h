// The game window's side of the host: the window flags applied to the main
// window, its size kept to the game's window size, desktop full screen, user
// resizing within the game's limits, the window title, the cursor, and the
// engine's window, mouse and display requests. The engine reaches it through
// the C functions below (the window glue and a few builtins); they forward to
// the delegate (macRunnerDelegate, app_delegate.h) and do only their engine
// side without one. Headless, nothing reaches a window system: sizes go to
// the offscreen view, positions and the cursor are ignored and there are no
// displays. Main thread only.
#pragma once

#include <cstdint>

// Bits of the header's window flags (g_InitialScreenFlags) that the host reads.
constexpr uint32_t kWindowFlagStartFullScreen = 0x1;   // start in full screen
constexpr uint32_t kWindowFlagWaitForVBlank = 0x2;     // vertical sync (view and g_Sync)
constexpr uint32_t kWindowFlagInterpolate = 0x8;       // g_InterpolatePixels
constexpr uint32_t kWindowFlagShowCursor = 0x20;       // clear: cursor hidden at set-up
constexpr uint32_t kWindowFlagResizable = 0x40;        // user resizing and zoom
constexpr uint32_t kWindowFlagFullScreenSwitch = 0x80; // full-screen switching allowed
constexpr uint32_t kWindowFlagDockPopup = 0x100;       // g_FS_Flags_AllowDockAndMenuPopup

extern bool g_FS_Flags_AllowDockAndMenuPopup;
// The window options have been applied once; until then every user resize is
// accepted within the limits.
extern bool PassedInitialSetup;
// The host has hidden the system cursor.
extern bool g_CursorHidden;
// A full-screen transition (either way) is under way.
extern bool g_TransitioningToFullScreen;
// A window size was set in full screen: every later exit from full screen
// applies the room size again.
extern bool g_NeedsResizeAfterFullScreen;
// The game name shown as the window title, and the copyright text (copies
// from OvStrDup, or null).
extern char* DisplayedGameName;
extern char* DisplayedCopyright;

// The delegate's setWindowOptions.
void DisplayMainWindow();
void HideMouseCursor();
void ShowMouseCursor();
// Resizes the game window to (w, h): nothing when that is the current
// g_WindowWidth x g_WindowHeight; otherwise the game size, the window size and
// the region become (w, h), the room size is applied (updateRoomSize) and the
// six values then take the content size obtained (outside full screen; a size
// set in full screen is applied when full screen ends).
void SetWindowSize(int w, int h);
// Moves the window's top-left corner to (x, y) on the desktop; ignored in full
// screen.
void SetWindowPosition(int x, int y);
// Centres the window on its display; ignored in full screen.
void Window_Center();
// The window's x on the desktop, and the distance of its top edge from the top
// of its display (0 headless).
int GetWindowX();
int GetWindowY();
// Warps the cursor to (x, y) in the window, storing it in g_MouseX/g_MouseY,
// when the window has the keyboard focus; 1 when it did, 0 when not.
int SetMousePosition(int x, int y);
// One visible-rectangle record (window_geometry.h) per display for the asked
// rectangle, in coordinates from the top-left corner of display 0, in a new
// array (C allocator; the caller frees it) stored in *out. Returns the number
// of displays; with none (headless) *out is null and nothing is allocated.
int Display_Get_Visible_Rects(double** out, double left, double top, double right, double bottom);
// "<displays>" then ",(<bits per sample>, <dpi x>, <dpi y>, <width>, <height>)"
// per display, as a new text (C allocator; the caller frees it).
char* GetMonitorInfo();
int DisplayGetMouseX();
int DisplayGetMouseY();
// Warps the cursor to (x, y) on the desktop.
void DisplaySetMouse(int x, int y);
// Brings the window's full screen in line with wind_fullscreen (when
// switching is allowed), logs "Calling GraphicsResetM" and applies g_Sync to
// the view. MacExitFullScreen does the full-screen part alone.
void GraphicsResetM();
void MacExitFullScreen();
// Nothing: the view owns its context.
void CreateOpenGLContext();
// PropagateGameName and PropagateCopyright (the loader's calls) are declared
// in host_setup.h.

// Back to the start values (tests): flags clear, no name or copyright.
void Window_Reset();
