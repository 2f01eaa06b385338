// The headless host: the start-up state machine around the runner.
#include "engine/host/host.h"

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

HostWindow* g_pMainWindow = nullptr;
bool g_fDoFirstShow = true;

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

char* Host_JoinArguments(int argc, char** argv) {
    size_t size = 1;
    for (int i = 1; i < argc; ++i)
        size += strlen(argv[i]) + 3;
    char* line = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
    char* out = line;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool quote = arg[0] == '\0';
        for (const char* p = arg; *p != '\0'; ++p)
            if ((unsigned char)*p <= 32) quote = true;
        if (i > 1) *out++ = ' ';
        if (quote) *out++ = '"';
        for (const char* p = arg; *p != '\0'; ++p)
            if (*p != '"') *out++ = *p; // a quote cannot be escaped on this command line
        if (quote) *out++ = '"';
    }
    *out = '\0';
    return line;
}

namespace {

// One life of the engine for one command line: start-up, frames, shutdown.
// True when the game started.
bool RunEngine(const char* commandLine) {
    ProcessCommandLine(commandLine);
    g_pInitLLVM = InitLLVM;
    // Each start of the engine begins with the first pass and no room change
    // pending (the previous game may have ended with one).
    g_bGetResolution = true;
    New_Room = -1;
    if (!Init()) return false;
    BeginToEnd();
    BeginToEnd();
    bool started = Run_Running;
    while (Run_Running)
        MainLoop_Process();
    Run_Running = false;
    Run_EndGame();
    EndOfGame();
    Quit();
    RunGame();
    return started;
}

} // namespace

int Host_Main(int argc, char** argv) {
    char* line = Host_JoinArguments(argc, argv);
    bool started = RunEngine(line);
    MemoryManager::Free(line);
    // A game named with "-exit" runs next, from the kept command line.
    while (started && g_pCommandLine != nullptr) {
        line = g_pCommandLine;
        g_pCommandLine = nullptr;
        started = RunEngine(line);
        MemoryManager::Free(line);
    }
    if (!started) return 1;
    return g_ReturnCode;
}
