// Runner state that the support floor reads: the game frame counter, the
// object whose event is running, the debug switches and what the file layer
// maps names by. The runner, the event dispatch and the options set them.
#pragma once

#include <cstdint>

// Global game frame counter; the memory manager stamps it into tracked blocks.
extern int32_t g_GlobalGameFrame;

// Index of the object definition whose event code is running, -1 when none.
extern int32_t Current_Object;

// The runner's debug mode: the command line's "-debug" and the options file's
// "Debug" key (false).
extern bool DebugMode;
// "-headless": no window, no error window, no file dialog; the collector's
// full collection is skipped too (false; the command line sets it).
extern bool g_fHeadless;
// Checked mode of the swappable builtins (grid and vertex writers); also turns
// on the grids' mixed-kind warnings (true at load).
extern bool g_DebugMode;

// The game's working directory ending in '/' (a memory-manager text), "" when
// the game file has no folder, null until SetWorkingDirectory computes it.
// The file layer maps names below it into the save area and the bundle.
extern char* g_pWorkingDirectory;
// Game option bit 28 (Option_Load): file names outside the save area and the
// bundle are allowed (false).
extern bool option_disablesandbox;
// The game came from a package the host downloaded (its developer switch
// "-devdownload"): its options cannot turn the sandbox off and no native
// library is loaded for it (false).
extern bool g_fDownloadedGame;
