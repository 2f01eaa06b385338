// The runner's command line: tokenising, the argument vector that the
// "parameter_count" and "parameter_string" builtins read, and the switches
// with every global they set.
//
// The host calls ProcessCommandArguments on the main thread before the engine
// starts (and ProcessCommandLine with the rebuilt line of a "-exit" game);
// nothing else happens until start-up reads the globals. Main thread only.
//
// Tokens: bytes 1..32 (space and control characters) separate tokens; every
// other byte, UTF-8 included, is part of a token. A double quote toggles a
// quoted run in which separators are kept; the quote itself is dropped.
// Tokens and the argument vector grow as needed: no length or count limit.
#pragma once

#include <cstdint>

#include "engine/script/gc/gc_collector.h"
#include "engine/support/files/native_library.h"
#include "engine/support/run_globals.h"

// --- tokeniser -------------------------------------------------------------------
// The last token read, zero-terminated ("" after the end of the text). Owned by
// the command line; valid until the next GetNextCmd or CommandLine_Reset.
extern char* g_CmdBuffer;
// Copies of every token read since the last reset of the vector (memory manager).
extern char** g_pArgV;
extern int g_nArgC;

// Reads the token that starts at or after position into g_CmdBuffer, appends
// a copy to the argument vector and returns the index of the byte that ended
// it. With no text, at the end of the text, or when only separators remain,
// no token is made (g_CmdBuffer is "") and the position of the end is returned
// (position itself when it already was at or past the end).
int GetNextCmd(int position, const char* text);

// Parses a whole command line (null allowed): resets the per-parse globals,
// empties the argument vector (unless text is null) and applies every switch
// of the table. Unknown tokens are kept in the vector and otherwise ignored.
// Switch names compare exactly, case included; a switch that takes an
// argument at the end of the line gets "".
void ProcessCommandLine(const char* text);
// Parses the process arguments argv[1..argc-1] as the tokens themselves, so
// every byte of an argument is kept (double quotes and blanks included);
// otherwise as ProcessCommandLine. The host's parse of the process arguments.
void ProcessCommandArguments(int argc, char** argv);

// Frees the token buffer, the argument vector and every file name the
// switches stored, and puts every global below back to its start value
// (tests and shutdown).
void CommandLine_Reset();

// --- globals the switches set ------------------------------------------------------
// Reset by every parse (to the value given):
// ExtDisabled ("-ext": native extension calls disabled, false) lives with the native libraries.
extern bool g_IO_Record;            // "-record": record input (false)
extern bool g_IO_Playback;          // "-playback": play input back (false)
extern bool g_fVMUse;               // cleared by "-oldexec": run scripts in the interpreter (true)
extern bool g_fNoAudio;             // "-noaudio": no audio (false)
extern bool g_fInAWindow;           // "-inawindow": windowed; the header reader reads it (false)
extern uint32_t g_PerfDisplayFlags; // the performance overlay's display flags: "-debug" 0x02,
                                    // "-audiodebug" 0x10 (0); the graphics core's overlay reads them

// Kept across parses (set only by their switch; CommandLine_Reset clears them):
extern char* g_pGameName;          // "-game": the game file (owned copy) or null
extern bool g_fPhysicsDebugDraw;   // "-debug" before any game name: physics debug drawing
extern bool g_fVMTrace;            // "-trace": script execution tracing
extern bool g_fVMDebug;            // "-vmtrace": interpreter debugging
extern char* g_pExitGameName;      // "-exit": the game to run after this one (owned) or null
extern char* g_pIO_RecordFileName; // "-record"/"-playback": the recording file (owned) or null
// g_fHeadless ("-headless": no window, no error window, no file dialog) lives in support/run_globals.h.
// g_fDoGC (collection switch, cleared by "-headless", default true) lives with the collector.
extern char* g_ProfileDumpFileName;   // "-profiledump": the profiler's dump file (owned) or null
extern int g_ProfileDumpInterval;     // "-profiledump": its interval in seconds (0 without)
extern bool g_SteamWorkshop;          // "-steam": "external_define"/"external_call" not registered
extern bool g_bManualClear;           // "-intel": clear the screen by drawing
extern bool g_DebugNetworkOutput;     // "-networkdebug": the sockets log their traffic
extern bool g_RunTest;                // "-runTest": the host's start-up pauses end at once
extern bool g_fStartupConsoleEnabled; // "-debugoutput": start-up lines are written like debug lines
// "-noerrors" clears option_displayerrors and "-headless" sets g_fNoErrorWindow
// (both of the script error layer); "-sleepmargin" sets g_SleepMargin (timing);
// "-output" and "-debugoutput" set the console files (g_ConsoleOutput,
// g_ConsoleOutputFileName, g_DebugConsoleOutput, g_DebugConsoleOutputFileName)
// and "-outputdebugstring" g_OutputDebugOutput (kept across parses), all of
// support/console.h.
