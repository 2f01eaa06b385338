// The headless host: the start-up state machine around the runner.
#include "engine/host/host.h"

#include <csignal>
#include <cstring>

#include "engine/runner/load/command_line.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/frame/room_lifecycle.h"
#include "engine/runner/frame/runner.h"
#include "engine/script/code/code.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"

HostWindow* g_pMainWindow = nullptr;
bool g_fDoFirstShow = true;
int64_t g_LastVSync = 0;

// The game module replaces this with its own; without one no compiled code
// exists and scripts do nothing.
__attribute__((weak)) void InitLLVM(SLLVMVars*) {}

void CreateDesktopWindow(int width, int height) {
    if (g_pMainWindow == nullptr) g_pMainWindow = new HostWindow{};
    g_pMainWindow->width = width;
    g_pMainWindow->height = height;
    g_pMainWindow->visible = true;
    g_fDoFirstShow = false;
}

void ovDestroyWindow() {
    delete g_pMainWindow;
    g_pMainWindow = nullptr;
}

void ProcessMessages() {}
void IO_Init() {}
void IO_Quit() {}
void IO_Render() {}

namespace {

// Microseconds between two blanks of the headless display; 0 while the
// refresh rate is not known (then nothing waits).
int64_t VBlankPeriod() {
    return g_DisplayRefresh > 0.0f ? (int64_t)(1000000.0 / g_DisplayRefresh) : 0;
}

} // namespace

int64_t Host_VBlankWait(int64_t now, int interval) {
    int64_t period = VBlankPeriod();
    if (interval <= 0 || period <= 0) return 0;
    int64_t target = g_LastVSync + interval;
    return now / period >= target ? 0 : target * period - now;
}

void WaitForVBlank(int interval) {
    int64_t wait = Host_VBlankWait(Timing_Time(), interval);
    if (wait > 0) {
        // The wait frees queued script objects first; what is left is slept.
        // With no real blank to catch, the last part is not spun either.
        Timing_RawSleep(CleanUpStructs(wait));
    }
    int64_t period = VBlankPeriod();
    if (period <= 0) return;
    int64_t reached = Timing_Time() / period;
    int64_t target = g_LastVSync + (interval > 0 ? interval : 0);
    g_LastVSync = reached > target ? reached : target;
}

void Host_EndRender() {
    if (!g_UseSleepTiming) WaitForVBlank(g_SyncInterval);
}

namespace {

// A termination request (SIGINT, SIGTERM) ends the game after the frame that
// runs when it arrives, through the normal shutdown; a second one ends the
// process at once.
volatile sig_atomic_t s_quitRequested = 0;

void OnQuitSignal(int) {
    s_quitRequested = 1;
}

void InstallQuitSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// One life of the engine for the command line just parsed: start-up, frames,
// shutdown. True when the game started.
bool RunEngine() {
    g_pInitLLVM = InitLLVM;
    // Each start of the engine begins with the first pass and no room change
    // pending (the previous game may have ended with one).
    g_bGetResolution = true;
    New_Room = -1;
    if (!Init()) return false;
    BeginToEnd();
    BeginToEnd();
    bool started = Run_Running;
    while (Run_Running && !s_quitRequested) {
        MainLoop_Process();
        Host_EndRender();
    }
    Run_Running = false;
    Run_EndGame();
    EndOfGame();
    Quit();
    RunGame();
    return started;
}

} // namespace

int Host_Main(int argc, char** argv) {
    InstallQuitSignals();
    // The arguments are parsed as they are, so a file name keeps every byte.
    ProcessCommandArguments(argc, argv);
    bool started = RunEngine();
    // A game named with "-exit" runs next, from the kept command line, unless
    // the process was asked to end.
    while (started && g_pCommandLine != nullptr && !s_quitRequested) {
        char* line = g_pCommandLine;
        g_pCommandLine = nullptr;
        ProcessCommandLine(line);
        started = RunEngine();
        MemoryManager::Free(line);
    }
    MemoryManager::Free(g_pCommandLine);
    g_pCommandLine = nullptr;
    if (!started) return 1;
    return g_ReturnCode;
}
