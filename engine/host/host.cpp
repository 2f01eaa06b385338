// The headless host: the start-up state machine around the runner.
#include "engine/host/host.h"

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

HostWindow* g_pMainWindow = nullptr;
bool g_fDoFirstShow = true;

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

void INITIALIZE_PlatformSpecific() {}
void FINALIZE_PlatformSpecific() {}

bool Host_StartEngine(const char* commandLine) {
    Engine_InstallServices();
    rel_csol.Output("\n***************************************\n*     Ovkin Mac Runner V0.1      *\n"
                    "***************************************\t \n");
    MemoryManager::Init();
    rel_csol.Output("MemoryManager allocated: %d\n", (int)MemoryManager::m_Total);
    rel_csol.Output("Processing command line %s\n", commandLine);
    ProcessCommandLine(commandLine);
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

// One life of the engine for one command line: start-up, frames, shutdown.
// True when the game started.
bool RunEngine(const char* commandLine) {
    bool started = Host_StartEngine(commandLine);
    while (Run_Running)
        MainLoop_Process();
    Host_EndEngine();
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
