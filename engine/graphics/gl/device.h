// The OpenGL device: brings the back end up on the context the host's view
// made current, records what the driver supports, owns the frame bracket
// (scene begin and end, the flip request), clears the current render target,
// resets and ends the device, and reads pixels back.
//
// Callers: the loader's graphics start (GR_D3D_Init), the frame loop
// (GR_D3D_Start_Frame, GR_D3D_Finish_Frame, GR_D3D_Reset), shutdown
// (GR_D3D_End, FINALIZE_Graphics_Display), drawing code (Graphics::Clear) and
// screenshots and pixel queries (the read-backs). Main thread only.
//
// Before Graphics::OpenWindow has run (g_GraphicsInitialised clear) the frame
// calls, clears and matrix changes do nothing. The programmable pipeline is
// always used: g_UsingGL2 is 1 and nothing changes it.
#pragma once

#include <cstdint>

class CDS_Map;

// --- device globals (initial values in brackets) ----------------------------
extern bool g_GraphicsInitialised; // [false] set by Graphics::OpenWindow
extern int g_UsingGL2;             // [1]
// The drawing region (the game's base resolution), never larger than the
// display [640, 480]. The display and drawable sizes are in display_state.h.
extern int region_width, region_height;
// Slot and back-end texture of the 1 x 1 opaque white image [-1, null].
extern int g_SolidWhiteTexture;
extern void* g_SolidWhiteTexturePtr;
extern bool begin_end;           // [false] a scene is open
extern int g_SceneBegin;         // [0] scenes begun
extern int FrameToggle;          // [0] flips at every scene begin
extern bool g_fFlip;             // [true] the frame asked to be presented
extern uint8_t g_Sync;           // [1] vertical sync wanted
extern bool g_InterpolatePixels; // [true] from Graphics::OpenWindow's flag bit 3
extern bool g_KeepAspectRatio;   // [false] from its flag bit 4
extern unsigned g_LastColour;    // [0] the colour of the last colour clear
extern int g_col;                // [0] clears performed
// g_bManualClear ("-intel", command_line.h) draws clears as a quad.

// --- driver capabilities, read at Graphics::OpenWindow ------------------------
// Only OpenGL ES version texts are recognised; desktop drivers keep 1.0 and
// the initial values below.
extern int g_GLVersionMajor, g_GLVersionMinor; // [1, 0]
extern bool g_IsGLES;                          // [false]
extern bool g_SupportVBOs;                     // [true]
extern bool g_SupportNPOT;                     // [true]
extern bool g_Support24bitDepth;               // [true]
extern bool g_SupportPackedDepthStencil;       // [true]
extern bool g_SupportSeparate8bitStencil;      // [false]
extern bool g_SupportLODBiasExt;               // [false]
extern float g_MaxLODBias;                     // [4.0]
extern bool g_SupportAniso;                    // [false]
extern int g_MaxAniso;                         // [1]
extern int MAX_TEXTURE_SIZE;                   // [2048]
extern char* g_GLSLVersionString;              // [null] the driver's text, or "0"

// Clear flags: bit 0 colour, bit 1 depth and stencil together; bit 2 is
// passed by callers and has no separate effect.
using eClearFlags = int;

// Reads the GL error flag at a fixed point and, when set, logs
// "OpenGL Error Check: <label>: 0x<code>" on the debug console. Never changes
// a result.
void GLErrorCheck(const char* label);

// GR_D3D_Init, the device's start, is declared with the loader's entry
// points in graphics_start.h.
// A full device reset: frees the surfaces, resets the host's side, clears
// and sends the render states again. Returns the reset's result.
bool GR_D3D_Reset();
void GR_D3D_PartialReset();
// Frees the white texture, the surfaces and the GPU copies of frozen vertex
// buffers.
void GR_D3D_End();
// The frame bracket; both return whether graphics are initialised.
bool GR_D3D_Start_Frame();
bool GR_D3D_Finish_Frame(bool present);
// One empty presented frame.
bool GR_D3D_Refresh();
// Reads the pixel whose top-left corner is (x, y) counted from the top of
// the window: 32-bit RGBA with red in the low byte; 0 when nothing could be
// read.
unsigned GR_D3D_GetPixel(int x, int y);

namespace Graphics {
bool OpenWindow(void* handle, int width, int height, int flags);
void Init();
void EndInit();
void Quit();
void UpdateWindowSize();
void SetMultiSample(int samples);
void GetTiming();
void DrawNumber();
void DrawChar();
int PickResolution(int width, int height);
int64_t GetTimer();
int64_t GetTimerFreq();
bool CheckDoFrameFirst();
int FogType();
// The host's half of a reset (GraphicsResetM); true.
bool GraphicsReset();

void SceneBegin();
void SceneEnd();
bool Flip();
// Clears the current render target's colour (bit 0) and depth and stencil
// (bit 1) under clear-friendly render states, which are restored after.
// Nothing while graphics are not initialised or for flags 0.
void Clear(unsigned colour, float depth, int stencil, eClearFlags flags);
void SetVSync(bool on);
bool ShadersSupported();

// The rectangle w x h whose top-left corner is (x, y) in window coordinates,
// top row first: a new block of w x h 32-bit RGBA pixels from the memory
// manager, which the caller frees; null when w or h is not positive or the
// size does not fit in memory. The first two arguments are not used; w and h
// are read, not written.
unsigned char* GrabScreenRect(int unused1, int unused2, int x, int y, int* w, int* h);
// The w x h rectangle at (x, y) of a texture (a Texture*): a new block of
// 32-bit RGBA pixels, rows of w pixels, from the memory manager, which the
// caller frees; null when it cannot be read.
unsigned char* Texture_GrabRect(void* texture, int x, int y, int w, int h);

// The rectangle w x h at (x, y) of a render-target texture (a Texture*), top
// row first (surfaces are drawn without the window's flip): a new block of
// 32-bit RGBA pixels from the memory manager, which the caller frees. Flushes
// the batcher first and binds the current framebuffer again after. Null for
// a texture without a framebuffer, a side that is not positive, a size that
// does not fit in memory, or a GL error (logged "OpenGL Error: <point>:
// 0x<code>").
unsigned char* Surface_GrabRect(void* texture, int x, int y, int w, int h);
} // namespace Graphics

int Graphics_DisplayWidth();
int Graphics_DisplayHeight();
void DisplayReset();
void ExitFullScreen();

// Logs the driver's texts and reads its capabilities (the table above).
void GetOpenGLInfo();
// Adds the driver's texts and maximum texture size to a script map; nothing
// for null.
void AddGraphicsInfo(CDS_Map* map);
// The recognised version is above major.minor or equal to it.
bool CheckGLVersion(int major, int minor);
// name occurs in list as a substring; false for null.
bool HasExtension(const char* list, const char* name);
// Reads the GL error flag and logs "OpenGL Error: <label>  -  0x<code>".
void GLError(const char* label);

// The GL resources of textures, shaders and built-in programs: created at
// window open, released (and the textures flushed from the GPU) and deleted
// at shutdown.
void InitOGLResources();
void InvalidateOGLResources();
void DeleteOGLResources();

// Back to the start values (tests); no GL call.
void Device_Reset();
