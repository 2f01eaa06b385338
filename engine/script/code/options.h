// Game options: the settings the data file's options chunk ("OPTN") carries,
// kept in engine globals that the window, drawing, timing, error, file and
// audio code read, and Speed_Factor, the speed ratio for fast rooms.
//
// The loader calls Option_Init before it walks the chunks and Option_Load when
// it meets the options chunk. Main thread only.
//
// OPTN content (little-endian; offsets of texts and the loading image count
// from the start of the data file; a "switch" word is true when not 0).
//
// Older layout (first word 0 or positive), 144 bytes then the constants:
//   0 fullscreen   4 interpolate   8 newer audio   12 no border   16 show cursor
//   20 s32 scale   24 sizeable     28 stay on top  32 u32 window colour
//   36..51 unused  52 no buttons   56 s32 vsync
//   60 64 68 72 76 80  screen, help, quit, save, screenshot keys, close on escape
//   84 s32 priority  88 freeze  92 show progress  96..103 unused
//   104 s32 loading image offset  108 load transparent  112 load alpha (0/1)
//   116 scale progress  120 unused  124 write errors  128 abort errors
//   132 variable errors  136 creation event order (file version >= 5)
//   140 s32 constant count C  144 C constant entries
//
// Flag-word layout (first word negative), 64 bytes then the constants:
//   0 s32 marker  4 s32 layout version (must be 2)  8 u64 flags
//   16 s32 scale  20 u32 window colour  24..35 unused  36 s32 vsync
//   40 s32 priority  44..51 unused  52 s32 loading image offset
//   56 load alpha (0/1)  60 s32 constant count C  64 C constant entries
// Flag bits: 0 fullscreen, 1 interpolate, 2 newer audio, 3 no border,
//   4 show cursor, 5 sizeable, 6 stay on top, 8 no buttons, 9 screen key,
//   10 help key, 11 quit key, 12 save key, 13 screenshot key, 14 close on
//   escape, 15 freeze, 16 show progress, 17 load transparent, 18 scale
//   progress, 20 write errors, 21 abort errors, 22 variable errors, 23 creation
//   event order (file version >= 5), 24 front touch, 25 rear touch, 27 collision
//   compatibility mode, 28 disable sandbox, 29 copy-on-write of arrays.
//
// Constant entry (8 bytes): u32 name text offset, u32 value text offset.
// Special names: "@@SleepMargin" (g_SleepMargin, decimal) and "@@DrawColour"
// (Draw_Color and g_InitialDrawColor, strtoul base 0) are applied, not kept;
// "VersionMajor" / "VersionMinor" are kept and also set the game version.
#pragma once

#include <cstdint>

#include "engine/support/run_globals.h"

// --- settings (defaults from Option_Init) ------------------------------------
extern bool option_fullscreen;      // false
extern bool option_interpolate;     // false
extern bool option_noborder;        // false
extern bool option_showcursor;      // true
extern int32_t option_scale;        // 100
extern bool option_sizeable;        // false
extern bool option_stayontop;       // false
extern uint32_t option_windowcolor; // 0xFFFFFF
extern bool option_nobuttons;       // false
extern bool option_freeze;          // false
extern int32_t option_sync_vertex;  // 0
extern bool option_screenkey;       // true
extern bool option_helpkey;         // true
extern bool option_quitkey;         // true
extern bool option_savekey;         // true
extern bool option_screenshotkey;   // true
extern bool option_closeesc;        // true
extern int32_t option_priority;     // 0
extern bool option_showprogress;    // true
extern bool option_loadtransparent; // false
extern int32_t option_loadalpha;    // 255
extern bool option_scaleprogress;   // true
extern bool option_writeerrors;     // false
extern bool option_variableerrors;  // false
extern int32_t option_const_numb;   // 0
extern char** option_const_name;    // null; copies (memory manager)
extern char** option_const_val;     // null; copies (memory manager)
// option_displayerrors and option_aborterrors live with the error layer (ov_error.h).

// --- set only by Option_Load ----------------------------------------------------
extern bool g_UseNewAudio;
extern bool option_use_front_touch;
extern bool option_use_rear_touch;
extern const unsigned char* option_WADloadimage; // inside the data file
extern bool option_CreationEventOrder;
// option_disablesandbox lives in the floor (run_globals.h), read by the file layer;
// a downloaded game (g_fDownloadedGame) never sets it.
extern int32_t g_GameVersionMajor;
extern int32_t g_GameVersionMinor;

// --- state of other layers that the options read or set -------------------------
// Defined by their owners: g_wadVersion and g_isTarsel by the header chunk
// (runner/load/header_chunk.cpp), g_fInAWindow by the command line,
// g_Collision_Compatibility_Mode by the collision hooks
// (runner/collision/collision_bookkeeping.cpp), Draw_Color and g_InitialDrawColor by the
// draw state (graphics/draw_primitives.cpp), GR_Window_Set_Color by the
// window glue (graphics/window_glue.cpp), Fps
// by the frame loop (runner/frame/frame_loop.cpp).
extern int32_t g_wadVersion;                // data-file format version
extern bool g_fInAWindow;                   // "-inawindow": fullscreen switch ignored
extern bool g_Collision_Compatibility_Mode; // whole-pixel collision boxes
extern uint32_t Draw_Color;                 // 0xFF000000 before loading
extern uint32_t g_InitialDrawColor;         // 0xFFFFFFFF before loading
extern bool g_isTarsel;                     // layer-based runner mode
extern int32_t Fps;                         // measured frames per second
// Sets the colour drawn outside the views.
void GR_Window_Set_Color(unsigned int colour);

// Sets the defaults above. The constant lists become empty (null).
void Option_Init();
// Reads the options chunk's content: chunk/length, inside the loaded data file
// file/fileSize that every offset counts from (the loader passes its base
// address). False, with a line on rel_csol and nothing set, for a flag-word
// layout of another version, a chunk too short for its layout or its constants,
// or an offset outside the file (a text must end inside it). True otherwise.
bool Option_Load(const unsigned char* chunk, uint32_t length, const unsigned char* file, uint32_t fileSize);
// Forgets the constant lists (sets them null; the texts are not freed).
void Option_Quit();
// Speed ratio for rooms running above 30 frames per second: 1 at or below 30
// (target or measured); else 30/target when target/Fps < 1.2, else 30/Fps. The
// target is the game clock's rate in the layer-based mode, else the running
// room's speed (no room running: 1).
float Speed_Factor();
