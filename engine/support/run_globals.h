// Runner state that the support floor reads: the game frame counter, the
// object whose event is running and the debug switches. The runner and the
// event dispatch set them.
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
