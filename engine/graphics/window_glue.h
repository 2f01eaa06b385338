// The window glue: the engine's window values that the host's window code
// reads and writes (the drawing region, the requested full-screen state, the
// cursor the game set, the size limits, the caption) and the graphics
// layer's small window operations, which keep engine-side state or forward
// to the host's window functions through g_GraphicsServices (the host lies
// above the graphics core). Callers: the window builtins, the runner and the
// host. Main thread only.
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

// The game window's caption: a copy of the caption last set (memory
// manager), null until one is (the host's error window takes it as its title).
extern char* g_pWindowCaption;
// The window colour: what the room drawing clears to, with alpha 0xFF.
// [0xFF000000]
extern uint32_t g_OutsideViewColour;
// The game has placed the window itself (GR_Window_Set_Rectangle). [false]
extern bool g_DontMoveWindow;

int GR_Window_Get_Region_Width();
int GR_Window_Get_Region_Height();
// Store a size limit, then pass it to the host's side (which applies none).
void GR_Window_Set_Min_Width(int w);
void GR_Window_Set_Max_Width(int w);
void GR_Window_Set_Min_Height(int h);
void GR_Window_Set_Max_Height(int h);
// Places and sizes the window, which the game then keeps where it put it.
void GR_Window_Set_Rectangle(int x, int y, int w, int h);
// The window colour (an engine colour; read back without alpha).
void GR_Window_Set_Color(unsigned int colour);
unsigned int GR_Window_Get_Color();
// Keeps a copy of the caption (null or empty: "") and passes it to the host,
// when the game data's tool version is 2 or 3 or when forced; otherwise
// nothing happens.
void GR_Window_Set_Caption(const char* text, bool force);
const char* GR_Window_Get_Caption();

// Stores the wish and asks the frame loop for a full graphics reset at the
// start of the next frame, which switches the window.
void GR_Window_Set_FullScreen(bool fullscreen);
bool GR_Window_Get_FullScreen();
// The host applies no size limits: these do nothing.
void GR_Window_Set_Min_WidthM(int w);
void GR_Window_Set_Max_WidthM(int w);
void GR_Window_Set_Min_HeightM(int h);
void GR_Window_Set_Max_HeightM(int h);
// Passes the text to the host as the displayed game name when the game
// data's tool version is 2 or 3 (g_IDE_Version), or when forced.
void GR_Window_Set_CaptionM(const char* text, bool force);
// Warps the mouse to a window position.
void GR_Window_Mouse_Set(int x, int y);
void GR_Window_Center();
void GR_Window_Set_Position(int x, int y);
// Nothing unless both sizes are positive and within the texture size limit.
void GR_Window_Set_Size(int w, int h);
int GR_Window_Get_X();
int GR_Window_Get_Y();
// One visible-rectangle record per display for the rectangle, in a new C
// array stored in *out (the caller frees it); returns the display count.
int GR_Display_Get_Visible_Rects(double left, double top, double right, double bottom, double** out);
// Hides the cursor for -1, else shows it; the id is kept.
void GR_Window_Set_Cursor(int id);
int GR_Window_Get_Cursor();

// Back to the start values (tests); the caption copy is freed.
void WindowGlue_Reset();
