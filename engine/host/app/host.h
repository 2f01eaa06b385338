// The host's entry points: the program's run (Host_Main), the engine's start
// and shutdown as the state machine runs them, the main window record the
// runner reads, and the platform hooks the engine calls. The application
// delegate and its state machine are in app_delegate.h, the window in
// window.h, the vertical blanks in vblank.h. Main thread only.
#pragma once

#include <cstdint>

#include "engine/host/app/vblank.h"

// Runs the application for a process command line (argv[0] is the program):
// the launch, then the step timer until the application ends (a game named
// with "-exit" runs next through the same states). Returns the process exit
// status: the game's return code after a game that ran, 1 when the last game
// could not be started or no window could be opened. SIGINT and SIGTERM ask
// the application to end: the next step shuts the engine down as after the
// game's own end (no "-exit" game follows); a second signal ends the process
// at once.
int Host_Main(int argc, char** argv);

// One start of the engine for a command line (null: the arguments already
// parsed), as states 5 and 9 run it: every services installer, the banner, the
// memory manager's size classes ("MemoryManager allocated: <n>" on rel_csol),
// the command line, Init and both passes of BeginToEnd. True when the game
// runs afterwards (Run_Running).
bool Host_StartEngine(const char* commandLine);
// The shutdown of state 12: Run_Running cleared, Run_EndGame, EndOfGame,
// Quit, RunGame (a pending "-exit" game becomes g_pCommandLine),
// FINALIZE_Run_Global, and the cached file prefixes marked stale.
void Host_EndEngine();

// The game module's entry: fills its link record. A weak stand-in (no
// compiled code) is linked when the executable has no game module.
struct SLLVMVars;
void InitLLVM(SLLVMVars* vars);

// The main window as the runner sees it: null until CreateDesktopWindow.
struct HostWindow {
    int width;
    int height;
    bool visible;
};
extern HostWindow* g_pMainWindow;
// Set when a new window must be shown on creation (true at start).
extern bool g_fDoFirstShow;
// Sizes the main window for the game (SetWindowSize), puts the client origin
// at (0, 0), sets the window size and the region to (width, height) and
// applies the window options (DisplayMainWindow); the record says the window
// is visible.
void CreateDesktopWindow(int width, int height);
// Forgets the record; the window itself lives as long as the application.
void ovDestroyWindow();

// The platform's hooks, which do nothing on this platform: pending messages
// (the step timer pumps the window's events), termination (the state machine
// ends the application), and the platform's own start-up and shutdown steps.
void ProcessMessages();
void Terminate();
void INITIALIZE_PlatformSpecific();
void FINALIZE_PlatformSpecific();
// The input layer's start-up: the touch table, typed text, keys and device
// 0's buttons cleared, the key map back to the identity, the frame-record
// file opened when "-record" or "-playback" asked for it, the virtual-key
// table made (128 free slots), the gamepad driver started. Defined in
// input/io_state.cpp.
void IO_Init();
// Its shutdown: the gamepad driver shut down, the frame-record file closed,
// the virtual-key table freed.
void IO_Quit();
// The drawing of the virtual keys.
void IO_Render();
