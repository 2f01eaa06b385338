// "options.ini" beside the game file: the platform settings read before the
// data file (name, copyright and version for the host, orientation defaults,
// debug and trace switches, native libraries to call before graphics start).
// Main thread; called by RunnerLoadGame after IO_Setup and LoadSave::SetUp.
//
// Keys (section "Mac" unless noted; each only when present):
//   DisplayName, Copyright        text  -> PropagateGameName / PropagateCopyright
//   MajorVersion, MinorVersion,
//   BuildVersion                  int   -> g_MajorVersion (1), g_MinorVersion (0), g_BuildVersion (0)
//   OrientLandscape, OrientLandscapeFlipped,
//   OrientPortrait, OrientPortraitFlipped  bool -> g_DefaultOrient_* (false)
//   Debug                         int   -> DebugMode; non-zero also turns on the
//                                          performance display and physics debug drawing
//   Trace                         int   -> g_fVMTrace
//   any section: PreGraphicsInitFile / PreGraphicsInitArg -> the library's
//                "PreGraphicsInitialisation" is called with the argument ("" when absent)
// Integers read as the C library's leading integer; booleans are "True",
// "False" or a non-zero integer.
#pragma once

#include "engine/support/run_globals.h"

class IniFile;

extern int g_MajorVersion;
extern int g_MinorVersion;
extern int g_BuildVersion;
extern bool g_DefaultOrient_landscape;
extern bool g_DefaultOrient_landscapeFlipped;
extern bool g_DefaultOrient_portrait;
extern bool g_DefaultOrient_portraitFlipped;
// DebugMode lives with the run globals (run_globals.h).

// Applies the settings of a parsed options file; null does nothing.
void Platform_Setup(IniFile* ini);

// Puts every global above back to its start value (tests).
void OptionsFile_Reset();
