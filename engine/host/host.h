// The host: the application's start-up state machine that drives the runner
// (parse the command line, Init and the first pass, the second pass, frames
// while Run_Running, shutdown), and the least of the main window and the
// display it needs. Headless only for now: the window is a record that
// reports itself visible. Main thread only.
#pragma once

#include <cstdint>

// Runs the whole life of the engine for a process command line (argv[0] is
// the program). Returns the process exit status: 0 after a game that ran and
// ended, 1 when no game could be started. A kept g_pCommandLine (set by
// RunGame for "-exit") starts the engine again with that line.
int Host_Main(int argc, char** argv);

// One start of the engine for a command line, as the state machine's states
// 5 and 9 run it: every services installer, the memory manager's size classes
// ("MemoryManager allocated: <n>" on rel_csol), the command line, Init and
// both passes of BeginToEnd. True when the game runs afterwards (Run_Running).
bool Host_StartEngine(const char* commandLine);
// The shutdown of state 12: Run_Running cleared, Run_EndGame, EndOfGame,
// Quit, RunGame (a pending "-exit" game becomes g_pCommandLine),
// FINALIZE_Run_Global, and the cached file prefixes marked stale.
void Host_EndEngine();

// The game module's entry: fills its link record. A weak stand-in (no
// compiled code) is linked when the executable has no game module.
struct SLLVMVars;
void InitLLVM(SLLVMVars* vars);

// Joins argv[1..] into one command line, quoting arguments that hold
// separators or are empty (memory manager; caller frees).
char* Host_JoinArguments(int argc, char** argv);

// The main window: null until CreateDesktopWindow.
struct HostWindow {
    int width;
    int height;
    bool visible;
};
extern HostWindow* g_pMainWindow;
// Set when a new window must be shown on creation (true at start).
extern bool g_fDoFirstShow;
// Creates the main window at the given size (headless: a record only).
void CreateDesktopWindow(int width, int height);
void ovDestroyWindow();
// Handles pending window and input messages (headless: none).
void ProcessMessages();
// The platform's own start-up and shutdown steps (Init, Quit): nothing on
// this platform.
void INITIALIZE_PlatformSpecific();
void FINALIZE_PlatformSpecific();
// Input device start, end and the drawing of the virtual keys.
void IO_Init();
void IO_Quit();
void IO_Render();
