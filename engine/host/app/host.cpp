// The program's run: the launch and the step timer, the main window record
// and the platform hooks.
#include "engine/host/app/host.h"

#include <SDL.h>

#include <csignal>

#include "engine/graphics/display_state.h"
#include "engine/graphics/window_glue.h"
#include "engine/host/app/app_delegate.h"
#include "engine/host/app/window.h"
#include "engine/host/http/http_client.h"
#include "engine/host/input/virtual_keys.h"
#include "engine/runner/frame/runner.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"

HostWindow* g_pMainWindow = nullptr;
bool g_fDoFirstShow = true;

void CreateDesktopWindow(int width, int height) {
    SetWindowSize(width, height);
    g_WindowClientX = g_WindowClientY = 0;
    g_WindowWidth = width;
    g_WindowHeight = height;
    wind_regionwidth = width;
    wind_regionheight = height;
    if (g_pMainWindow == nullptr) g_pMainWindow = new HostWindow{};
    g_pMainWindow->width = width;
    g_pMainWindow->height = height;
    g_pMainWindow->visible = true;
    g_fDoFirstShow = false;
    DisplayMainWindow();
}

void ovDestroyWindow() {
    delete g_pMainWindow;
    g_pMainWindow = nullptr;
}

void ProcessMessages() {}
void Terminate() {}
void INITIALIZE_PlatformSpecific() {}
void FINALIZE_PlatformSpecific() {}
void IO_Render() {
    VirtualKeys_Render();
}

namespace {

// The step timer's interval: 1/6000 s (taken in single precision), far below
// a frame; the frames are paced by the frame loop's wait and the flip's wait
// for the vertical blank, not by the timer.
const int64_t kTimerInterval = (int64_t)((double)(1.0f / 6000.0f) * 1000000.0);
// How long a minimised window waits for an event before the next tick.
constexpr int kMinimisedWaitMs = 10;

// A termination request (SIGINT, SIGTERM) ends the game through the shutdown
// state; a second one ends the process at once.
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

// Ticks until the application ends: the window's events, the HTTP client, one
// step; then the rest of the interval is slept (a step that took longer is
// followed at once).
void RunTimer(Mac_RunnerAppDelegate& d) {
    int64_t next = Timing_Time() + kTimerInterval;
    while (!d.terminated) {
        d.pumpEvents();
        HttpClient_Pump();
        d.timerFunc();
        if (d.isMiniaturised()) {
            SDL_WaitEventTimeout(nullptr, kMinimisedWaitMs);
            next = Timing_Time() + kTimerInterval;
            continue;
        }
        // The engine's Init restarts the clock; a tick further off than one
        // interval is from before that.
        int64_t now = Timing_Time();
        int64_t wait = next - now;
        if (wait > 0 && wait <= kTimerInterval) Timing_RawSleep(wait);
        next = (wait > 0 && wait <= kTimerInterval ? next : now) + kTimerInterval;
    }
}

} // namespace

void Mac_RunnerAppDelegate::pumpEvents() {
    if (s_quitRequested) applicationShouldTerminate();
    if (window == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handleEvent(event);
}

int Host_Main(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    InstallQuitSignals();
    Mac_RunnerAppDelegate delegate;
    if (delegate.applicationDidFinishLaunching()) RunTimer(delegate);
    delegate.destroyWindowAndView();
    macRunnerDelegate = nullptr;
    MemoryManager::Free(g_pCommandLine);
    g_pCommandLine = nullptr;
    return delegate.gameStarted ? g_ReturnCode : 1;
}
