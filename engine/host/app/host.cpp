// The headless host: the start-up state machine around the runner.
#include "engine/host/app/host.h"

#include <csignal>
#include <cstring>

#include "engine/host/engine_services.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/load/command_line.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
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

void INITIALIZE_PlatformSpecific() {}
void FINALIZE_PlatformSpecific() {}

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

} // namespace

bool Host_StartEngine(const char* commandLine) {
    Engine_InstallServices();
    rel_csol.Output("\n***************************************\n*     Ovkin Mac Runner V0.1      *\n"
                    "***************************************\t \n");
    MemoryManager::Init();
    rel_csol.Output("MemoryManager allocated: %d\n", (int)MemoryManager::m_Total);
    if (commandLine != nullptr) {
        rel_csol.Output("Processing command line %s\n", commandLine);
        ProcessCommandLine(commandLine);
    }
    // Each start of the engine begins with the first pass and no room change
    // pending (the previous game may have ended with one).
    g_bGetResolution = true;
    New_Room = -1;
    if (!Init()) return false;
    BeginToEnd();
    BeginToEnd();
    return Run_Running;
}

void Host_EndEngine() {
    Run_Running = false;
    Run_EndGame();
    EndOfGame();
    Quit();
    RunGame();
    FINALIZE_Run_Global();
    LoadSave_ResetPrefixes();
}

namespace {

// One life of the engine: start-up (from commandLine, or with null from the
// process arguments already parsed), paced frames until the game ends or the
// process is asked to end, shutdown. True when the game started.
bool RunEngine(const char* commandLine) {
    bool started = Host_StartEngine(commandLine);
    while (Run_Running && !s_quitRequested) {
        MainLoop_Process();
        Host_EndRender();
    }
    Host_EndEngine();
    return started;
}

} // namespace

int Host_Main(int argc, char** argv) {
    InstallQuitSignals();
    // The arguments are parsed as they are, so a file name keeps every byte.
    ProcessCommandArguments(argc, argv);
    bool started = RunEngine(nullptr);
    // A game named with "-exit" runs next, from the kept command line, unless
    // the process was asked to end.
    while (started && g_pCommandLine != nullptr && !s_quitRequested) {
        char* line = g_pCommandLine;
        g_pCommandLine = nullptr;
        started = RunEngine(line);
        MemoryManager::Free(line);
    }
    MemoryManager::Free(g_pCommandLine);
    g_pCommandLine = nullptr;
    if (!started) return 1;
    return g_ReturnCode;
}
