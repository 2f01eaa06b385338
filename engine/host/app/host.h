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
// RunGame for "-exit") starts the engine again with that line. SIGINT and
// SIGTERM ask the program to end: the game stops after the frame under way
// and shuts down as after its own end (no "-exit" game follows); a second
// signal ends the process at once.
int Host_Main(int argc, char** argv);

// One start of the engine for a command line (null: the process arguments
// already parsed by ProcessCommandArguments), as the state machine's states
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
// Frame presentation. The headless display has a vertical blank every
// 1 / g_DisplayRefresh seconds of the runner clock (blank k at k periods);
// g_LastVSync is the blank the last wait ended on.
extern int64_t g_LastVSync;
// Microseconds from now until blank g_LastVSync + interval; 0 when it has
// passed, for an interval of 0 or less, or while g_DisplayRefresh is not above 0.
int64_t Host_VBlankWait(int64_t now, int interval);
// Waits for that blank: the wait goes to CleanUpStructs first, the rest is
// slept. Then records the blank reached (at least the target).
void WaitForVBlank(int interval);
// The end of every frame's presentation: unless the frame loop paces by
// sleeping (g_UseSleepTiming), waits for g_SyncInterval blanks, so frames
// paced by the swap interval keep their rate without a display.
void Host_EndRender();

// The platform's own start-up and shutdown steps (Init, Quit): nothing on
// this platform.
void INITIALIZE_PlatformSpecific();
void FINALIZE_PlatformSpecific();
// Input device start, end and the drawing of the virtual keys.
void IO_Init();
void IO_Quit();
void IO_Render();
