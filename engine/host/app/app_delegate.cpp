// The application delegate: launch, the start-up state machine and the engine
// calls it makes.
#include "engine/host/app/app_delegate.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <functional>
#include <vector>

#include "engine/builtins/os_events.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/window_glue.h"
#include "engine/host/app/host.h"
#include "engine/host/app/package_download.h"
#include "engine/host/app/vblank.h"
#include "engine/host/app/window.h"
#include "engine/host/dialogs/message_windows.h"
#include "engine/host/engine_services.h"
#include "engine/host/view/gl_view.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/frame/room_lifecycle.h"
#include "engine/runner/frame/runner.h"
#include "engine/runner/load/command_line.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"

int g_argc = 0;
char** g_argv = nullptr;
const char* g_pBundleVersion = "1.0";
const char* g_pBundleID = "velmora";

bool g_CommandLineProcessed = false;
double g_backingScaleFactor = 1.0;
std::string g_requestedExecutableFile;
bool g_PackageBuild = true;

Mac_RunnerAppDelegate* macRunnerDelegate = nullptr;

SDL_Window* GetWindow() {
    return macRunnerDelegate != nullptr ? macRunnerDelegate->window : nullptr;
}

namespace {

const HostEngineCalls kProgramEngine = {Mac_Startup, BeginToEnd, Mac_Process, Mac_End};

// The engine was started (Mac_Startup) and not shut down since.
bool s_engineStarted = false;

const char kBanner[] = "\n***************************************\n*     Ovkin Mac Runner V0.1      *\n"
                       "***************************************\t \n";

// Some interface other than loopback is up and has an address.
bool NetworkReachable() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool reachable = false;
    for (ifaddrs* i = list; i != nullptr && !reachable; i = i->ifa_next) {
        if (i->ifa_addr == nullptr) continue;
        int family = i->ifa_addr->sa_family;
        reachable = (family == AF_INET || family == AF_INET6) && (i->ifa_flags & IFF_UP) != 0 &&
                    (i->ifa_flags & IFF_RUNNING) != 0 && (i->ifa_flags & IFF_LOOPBACK) == 0;
    }
    freeifaddrs(list);
    return reachable;
}

// The game file in the bundle: "game.ios" beside the executable.
std::string BundleGameFile() {
    std::string exe = GetExeName() != nullptr ? GetExeName() : "";
    size_t slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/game.ios";
}

// One start-up render outside the step's bracket: the splash or a plain
// clear, ended without a flip of the frame state.
void RenderStartup(Mac_RunnerAppDelegate& d, bool splash, OvSize size) {
    if (d.glView == nullptr) return;
    d.glView->beginRender(splash);
    d.glView->endRender(size.width, size.height, false);
}

void ClearToBlack(Mac_RunnerAppDelegate& d) {
    if (d.glView == nullptr || d.glView->getContext() == nullptr) return;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (epoxy_is_desktop_gl())
        glClearDepth(1.0);
    else
        glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The engine's arguments for its first start: the process arguments after the
// program, then "-game", "-debugoutput" and "-output" with their files. Each
// stays one argument, so no byte of a file name is lost to the parse; shown
// is the same as one line for the log.
std::vector<std::string> EngineArguments(std::string& shown) {
    std::vector<std::string> args;
    shown.clear();
    for (int i = 1; i < g_argc && g_argv != nullptr; ++i) {
        args.emplace_back(g_argv[i]);
        shown += args.back() + " ";
    }
    auto addFile = [&](const char* option, const char* file) {
        args.emplace_back(option);
        args.emplace_back(file);
        shown += std::string(option) + " \"" + file + "\" ";
    };
    if (g_PackageBuild)
        addFile("-game", g_pGameName != nullptr ? g_pGameName : g_requestedExecutableFile.c_str());
    if (g_DebugConsoleOutputFileName != nullptr) addFile("-debugoutput", g_DebugConsoleOutputFileName);
    if (g_ConsoleOutputFileName != nullptr) addFile("-output", g_ConsoleOutputFileName);
    return args;
}

void ProcessArguments(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    static char program[] = "velmora";
    argv.push_back(g_argc > 0 && g_argv != nullptr ? g_argv[0] : program);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    ProcessCommandArguments((int)argv.size(), argv.data());
}

// The start of the engine after the banner: the memory manager, the command
// line (parse, with shown logged), Init and the first pass. False when Init
// failed (the first pass is skipped).
bool StartEngine(const char* shown, const std::function<void()>& parse) {
    MemoryManager::Init();
    rel_csol.Output("MemoryManager allocated: %d\n", (int)MemoryManager::m_Total);
    if (shown != nullptr) {
        rel_csol.Output("Processing command line %s\n", shown);
        parse();
    }
    // Each start begins with the first pass and no room change pending (the
    // previous game may have ended with one).
    g_bGetResolution = true;
    New_Room = -1;
    s_engineStarted = true;
    if (!Init()) return false;
    BeginToEnd();
    return true;
}

} // namespace

HostEngineCalls g_HostEngine = kProgramEngine;

// --- the engine calls -----------------------------------------------------------

void Mac_Startup() {
    Engine_InstallServices();
    rel_csol.Output("%s", kBanner);
    // A follow-on game's command line (kept by RunGame) is parsed as it is and
    // then dropped, so that only a new "-exit" names another one.
    char* kept = g_pCommandLine;
    g_pCommandLine = nullptr;
    std::string shown;
    std::vector<std::string> args;
    if (kept == nullptr) {
        args = EngineArguments(shown);
        rel_csol.Output("CommandLine: %s\n", shown.c_str());
    } else {
        shown = kept;
    }
    StartEngine(shown.c_str(), [&] {
        if (kept != nullptr)
            ProcessCommandLine(kept);
        else
            ProcessArguments(args);
    });
    MemoryManager::Free(kept);
}

void Mac_Process() {
    MainLoop_Process();
}

void Mac_End() {
    if (!s_engineStarted) return;
    s_engineStarted = false;
    Host_EndEngine();
}

bool Host_StartEngine(const char* commandLine) {
    Engine_InstallServices();
    rel_csol.Output("%s", kBanner);
    if (!StartEngine(commandLine, [&] { ProcessCommandLine(commandLine); })) return false;
    BeginToEnd();
    return Run_Running;
}

void Host_EndEngine() {
    s_engineStarted = false;
    Run_Running = false;
    Run_EndGame();
    EndOfGame();
    Quit();
    RunGame();
    FINALIZE_Run_Global();
    LoadSave_ResetPrefixes();
}

// --- launch ---------------------------------------------------------------------

bool Mac_RunnerAppDelegate::applicationDidFinishLaunching() {
    macRunnerDelegate = this;
    if (!g_CommandLineProcessed) {
        std::string line;
        for (int i = 0; i < g_argc && g_argv != nullptr; ++i)
            line += (i > 0 ? " " : "") + std::string(g_argv[i]);
        dbg_csol.Output("Command Line = %s\n", line.c_str());
        // Parsed as the arguments themselves: the joined text would split a
        // file name that holds blanks or quotes.
        ProcessCommandArguments(g_argc, g_argv);
        g_CommandLineProcessed = true;
    }
    // The window and its view come before the rest, as an interface file
    // would give them; -headless (parsed just above) makes the view offscreen.
    if (!createWindowAndView()) return false;
    g_backingScaleFactor = 1.0;
    if (window != nullptr) {
        int w = 0, h = 0, pixels = 0;
        SDL_GetWindowSize(window, &w, &h);
        SDL_GL_GetDrawableSize(window, &pixels, &h);
        if (w > 0 && pixels > 0) g_backingScaleFactor = (double)pixels / w;
    }
    dbg_csol.Output("Data path = <%s>\n", GetSavePrePend());
    propagateGameName(nullptr);
    bWindowResizable = true;
    bHaveInternet = NetworkReachable();
    dbg_csol.Output("Reachable = %s\n", bHaveInternet ? "have internet" : "no internet");
    PackageDownload_ReadSwitch(g_argc, g_argv);
    startGame();
    return true;
}

void Mac_RunnerAppDelegate::startGame() {
    g_requestedExecutableFile.clear();
    const std::string candidate = g_pGameName != nullptr ? g_pGameName : BundleGameFile();
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0) {
        size_t slash = candidate.rfind('/');
        g_requestedExecutableFile = slash == std::string::npos ? candidate : candidate.substr(slash + 1);
        dbg_csol.Output("requested file - %s\n", g_requestedExecutableFile.c_str());
        size_t dot = g_requestedExecutableFile.rfind('.');
        bool zip = dot != std::string::npos &&
                   g_requestedExecutableFile.compare(dot + 1, std::string::npos, "zip") == 0;
        if (zip) {
            enterState(3);
        } else {
            g_requestedExecutableFile = candidate;
            OvStrFree(g_pGameName);
            g_pGameName = OvStrDup(candidate.c_str());
            LoadSave_ResetPrefixes();
            enterState(5);
        }
    } else {
        g_PackageBuild = false;
        enterState(0);
        setWindowOptions();
    }
    // The step timer is Host_Main's run loop.
    setupDisplayLink();
}

void Mac_RunnerAppDelegate::setupDisplayLink() {
    const int display = 0; // the main display
    mainViewDisplayID = display + 1;
    VBlank_Start(display);
    displayLink = true;
}

void Mac_RunnerAppDelegate::windowChangedScreen() {
    if (window == nullptr) return;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || (uint32_t)display + 1 == mainViewDisplayID) return;
    VBlank_Start(display);
    mainViewDisplayID = (uint32_t)display + 1;
}

// --- the state machine ----------------------------------------------------------

void Mac_RunnerAppDelegate::enterState(int state) {
    engineState = state;
    dateStateEntered = Timing_Time();
}

bool Mac_RunnerAppDelegate::beenInStateForSecs(float seconds) const {
    // The headless host has nothing to show in the pauses either.
    if (g_RunTest || g_fHeadless) return true;
    return (double)(Timing_Time() - dateStateEntered) / 1000000.0 >= seconds;
}

bool Mac_RunnerAppDelegate::isMiniaturised() const {
    return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}

void Mac_RunnerAppDelegate::timerFunc() {
    if (!isMiniaturised()) performGameStep();
    if (engineState != 13) return;
    // A game named with "-exit" starts next, unless the application was asked
    // to end.
    if (!quitRequested && gameStarted && g_pCommandLine != nullptr)
        enterState(5);
    else
        terminated = true;
}

void Mac_RunnerAppDelegate::performGameStep() {
    if (engineState == 13) return;
    if (engineState >= 10) {
        g_fFlip = true;
        if (glView != nullptr) glView->beginRender(false);
    }
    OvSize size{0.0, 0.0}; // for the closing endRender
    if (windowMessage.active) {
        performMessageStep();
    } else {
        switch (engineState) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            performDownloadStep();
            break;
        case 5:
            gameStarted = false;
            g_HostEngine.startup();
            if ((g_InitialScreenFlags & kWindowFlagStartFullScreen) != 0) {
                toggleFullScreen();
                wind_fullscreen = true;
            }
            enterState(6);
            break;
        case 6:
            if (beenInStateForSecs(0.2f)) {
                size = contentSize();
                RenderStartup(*this, true, size);
                enterState(7);
            }
            break;
        case 7:
            size = contentSize();
            RenderStartup(*this, true, size);
            if (beenInStateForSecs(0.2f)) enterState(8);
            break;
        case 8:
            size = contentSize();
            if (!beenInStateForSecs(3.0f)) {
                RenderStartup(*this, true, size);
            } else {
                RenderStartup(*this, false, size);
                enterState(9);
            }
            break;
        case 9:
            enterState(11);
            size = contentSize();
            if (glView != nullptr) glView->beginRender(false);
            ClearToBlack(*this);
            if (glView != nullptr) glView->endRender(size.width, size.height, false);
            g_HostEngine.beginToEnd();
            honourInitialOptions();
            gameStarted = Run_Running;
            if (!Run_Running) enterState(12);
            break;
        case 11: {
            g_fFlip = false;
            const bool single = singleStep;
            const bool paused = Run_Paused;
            if (single) Run_Paused = false;
            if (glView != nullptr) glView->updateEvents();
            g_HostEngine.process();
            if (!Run_Running) enterState(12);
            if (single) {
                singleStep = false;
                Run_Paused = paused;
            }
            break;
        }
        default: // 10 is never entered; 12 is carried out below
            break;
        }
    }
    if (engineState == 12) {
        Run_Running = false;
        g_HostEngine.end();
        enterState(13);
    }
    if (engineState >= 10 && glView != nullptr && glView->contextCreated())
        glView->endRender(size.width, size.height, g_fFlip);
}

void Mac_RunnerAppDelegate::beginFrame() {
    if (glView != nullptr) {
        glView->beginRender(false);
        glView->updateEvents();
    }
    GR_D3D_Start_Frame();
}

void Mac_RunnerAppDelegate::endFrame() {
    GR_D3D_Finish_Frame(true);
    if (glView != nullptr)
        glView->endRender(GR_Window_Get_Region_Width(), GR_Window_Get_Region_Height(), true);
}

void Mac_RunnerAppDelegate::performMessageStep() {
    beginFrame();
    updateRenderMessageWindow();
    endFrame();
}

// --- events and termination -----------------------------------------------------

void Mac_RunnerAppDelegate::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        applicationShouldTerminate();
        break;
    case SDL_WINDOWEVENT:
        handleWindowEvent(event);
        break;
    default:
        if (glView != nullptr) glView->handleEvent(event);
        break;
    }
}

void Mac_RunnerAppDelegate::windowDidResignKey() {
    g_OSPauseEventRaised = true;
}

void Mac_RunnerAppDelegate::windowDidBecomeKey() {
    g_OSPauseEventRaised = false;
}

bool Mac_RunnerAppDelegate::applicationShouldTerminate() {
    windowWillClose();
    // Not now: the next step shuts the engine down (state 12) and the
    // application ends once that is done (state 13).
    return false;
}

void Mac_RunnerAppDelegate::windowWillClose() {
    quitRequested = true;
    if (engineState != 12 && engineState != 13) engineState = 12;
}

void AppDelegate_Reset() {
    macRunnerDelegate = nullptr;
    g_HostEngine = kProgramEngine;
    s_engineStarted = false;
    g_CommandLineProcessed = false;
    g_backingScaleFactor = 1.0;
    g_requestedExecutableFile.clear();
    g_PackageBuild = true;
    g_fFlip = false;
    g_DevDownload = false;
    MessageWindows_Reset();
}
