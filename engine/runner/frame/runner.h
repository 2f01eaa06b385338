// Start-up and shutdown of the runner: the entry points the host calls in the
// order of its state machine, the start-up console, the memory manager's
// error hook and the skeletal-animation error record.
//
// Host order (main thread only):
//   every services installer; MemoryManager::Init; ProcessCommandLine;
//   Init(); BeginToEnd() (first pass: game file, header, window);
//   BeginToEnd() (second pass: graphics, input, particle textures, debugger
//   link, interpreter, DoTheWork); MainLoop_Process() per tick while
//   Run_Running; then Run_Running = false, Run_EndGame(), EndOfGame(),
//   Quit(), RunGame(), FINALIZE_Run_Global(). Both passes set the memory
//   manager's bucketsShouldInit. A module step whose owner is not built yet
//   runs the owner's stand-in (its folder's stubs/).
// Init, BeginToEnd, EndOfGame and Quit hand an escaping OvFRLException to
// OvCatchFRLException; the rest of that call is skipped.
#pragma once

#include <cstdint>

#include "engine/support/console.h"

// The start-up console: silent until "-debugoutput" is parsed or the first
// pass begins (StartupConsole_Enable), then it writes like dbg_csol.
struct StartupConsole : tagIConsole {
    void Create(const char*, bool) override {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool m_enabled = false;
};
extern StartupConsole init_csol;
void StartupConsole_Enable();

// True until the first pass of BeginToEnd ends; selects the pass.
extern bool g_bGetResolution;
// Skeletal-animation errors: count and the last text (at most 1023 bytes).
extern int32_t g_totalSpineErrors;
extern char g_lastSpineError[1024];

// Initialises the engine's modules; true when done.
bool Init();
// First pass: loads the game file, reads the header, creates the window.
// Second pass: graphics, input, interpreter, then DoTheWork. A failed
// graphics start ends the second pass silently (the game is not running).
void BeginToEnd();
// Loads the chunks, initialises globals, prepares and starts the game; false
// (with "Failed to load the game" on dbg_csol when the file fails) otherwise.
bool DoTheWork();
// Input shutdown, then the profiler's dump.
void EndOfGame();
// Finalises every module and frees everything the run made: the rooms (data
// and running, while the data file their layer names point into is still
// loaded), the layer pools (CLayerManager::Close), the objects, the data
// file and the script objects.
void Quit();
// Turns a pending "-exit" game into the kept command line (g_pCommandLine:
// -game "NAME") and forgets the previous save directory; without one nothing
// changes.
void RunGame();
// Memory manager error handler: the text becomes a script error.
void MMErrorHandler(const char* text, bool fatal);
// Records a skeletal-animation error ("Spine Error:%s\n" on dbg_csol).
void _ReportSpineError(const char* text);
// Empties the pending object-change and depth-change lists.
void INITIALIZE_Main();
// Destroys the carried persistent instances and empties their arrays.
void FINALIZE_Run_Main();
// Frees the room table, the running rooms and the room order (Room_Free) and
// puts the cursor's image index back to 0.
void FINALIZE_Room_Main();

// The command line the host uses instead of its process arguments when it
// starts the engine again (owned, memory manager; null when none).
extern char* g_pCommandLine;
// The previous game's save directory (owned, memory manager; null when none);
// forgotten when a follow-on game is set up.
extern char* g_pPrevSaveDirectory;

// Back to the start values (tests).
void Runner_Reset();
