// Start-up and shutdown of the runner.
#include "engine/runner/frame/runner.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/audio/audio_runtime.h"
#include "engine/builtins/builtins_lifecycle.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/graphics/graphics_lifecycle.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_load_manager.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/net/net_lifecycle.h"
#include "engine/render/background.h"
#include "engine/render/render_lifecycle.h"
#include "engine/runner/frame/input_events.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/gestures/gestures.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/script/vm/vm_exec.h"
#include "engine/sequence/sequence_lifecycle.h"
#include "engine/sequence/timeline.h"
#include "engine/graphics/bitmap/builtin_images.h"
#include "engine/graphics/bitmap/rom_disk.h"
#include "engine/world/physics_world.h"
#include "engine/world/world_lifecycle.h"
#include "engine/graphics/gl/device.h"
#include "engine/host/app/host.h"
#include "engine/runner/load/command_line.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/load/high_score.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/frame/room_lifecycle.h"
#include "engine/runner/frame/run_state.h"
#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/code/globals.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/object_base.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/bytes/crc32.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/files/file_utils.h"
#include "engine/support/threads/job_manager.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"

StartupConsole init_csol;
bool g_bGetResolution = true;
int32_t g_totalSpineErrors = 0;
char g_lastSpineError[1024] = {};
char* g_pCommandLine = nullptr;
char* g_pPrevSaveDirectory = nullptr;

void StartupConsole::Output(const char* format, ...) {
    if (!m_enabled) return;
    char line[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    dbg_csol.Output("%s", line);
}

void StartupConsole_Enable() {
    init_csol.m_enabled = true;
}

namespace {

// Runs one entry point's steps; a script error escaping them goes to the last
// handler and the remaining steps are skipped.
template <typename F> void Guarded(F&& steps) {
    try {
        steps();
    } catch (const OvFRLException& e) {
        OvCatchFRLException(e);
    }
}

void FirstPass() {
    StartupConsole_Enable();
    init_csol.Output("\n***************************************\n*     Ovkin Runner v%d.%d(%d)[r%d]    *\n"
                     "***************************************\t \n",
                     1, 0, 0, 32908);
    CREATE_RVALUE_MUTEX();
    RunnerLoadGame();
    // "-debug" or the "Debug" key of options.ini: physics checks carry the trace message.
    if (g_fPhysicsDebugDraw) CPhysicsWorld::SetDebugMode();
    init_csol.Output("Get Resolution\n");
    GetResolution(g_pGameFileBuffer, g_GameFileLength);
    init_csol.Output("Create Window\n");
    CreateDesktopWindow(g_InitialScreenSizeX, g_InitialScreenSizeY);
    g_bGetResolution = false;
}

void SecondPass() {
    init_csol.Output("Init Graphics\n");
    if (!InitGraphics()) return;
    init_csol.Output("IO Init\n");
    IO_Init();
    init_csol.Output("Process Messages\n");
    ProcessMessages();
    init_csol.Output("Start Frame\n");
    GR_D3D_Start_Frame();
    init_csol.Output("Part Create Textures\n");
    Part_CreateTextures();
    init_csol.Output("Debug Init Remote Interface\n");
    Debug_InitRemoteInterface();
    init_csol.Output("VM Init\n");
    VM::Init();
    init_csol.Output("Create Load Form\n");
    init_csol.Output("Do The Work\n");
    DoTheWork();
    if (g_totalSpineErrors > 0) {
        char text[1536];
        snprintf(text, sizeof text,
                 "Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further "
                 "errors",
                 g_totalSpineErrors, g_lastSpineError);
        OvError("%s", text);
    }
}

// Instances that the collector frees after the object definitions are gone
// (every live one is in the slot table) must not reach back into them.
void DetachInstancesFromObjects() {
    for (int i = 0; i < g_slotObjects.m_capacity; ++i) {
        OvObjectBase* obj = g_slotObjects.m_pObjects[i];
        if (obj != nullptr && obj->m_kind == OBJECT_KIND_INSTANCE)
            static_cast<CInstance*>(obj)->m_pObject = nullptr;
    }
    Object_ClearAllInstanceInfo();
}

} // namespace

bool Init() {
    bool done = false;
    Guarded([&] {
        g_MMErrorHandler = MMErrorHandler;
        dbg_csol.Create("Debug output window", true);
        RomDisk::Init(g_RomDisk);
        Timing_Init();
        InitFastCRC();
        INITIALIZE_PlatformSpecific();
        INITIALIZE_Support_File();
        INITIALIZE_Graphics_Draw();
        INITIALIZE_Code_Constant();
        INITIALIZE_Graphics_Window();
        INITIALIZE_Particle_Main();
        INITIALIZE_Run_Global();
        INITIALIZE_Variable_BuiltIn();
        INITIALIZE_Path();
        INITIALIZE_Score();
        INITIALIZE_Main();
        CCameraManager::SetupFRLFunctions();
        ProcessMessages();
        done = true;
    });
    return done;
}

void BeginToEnd() {
    Guarded([] {
        if (g_fStartupConsoleEnabled) StartupConsole_Enable();
        init_csol.Output("Create Error Form\n");
        const bool firstPass = g_bGetResolution;
        if (firstPass) {
            ErrorForm.Create();
            if (g_pJobMan == nullptr) {
                g_pJobMan = new JobManager();
                g_pJobMan->Init();
                g_pJobMan->Start();
            }
            if (g_pTexLoadMan == nullptr) {
                g_pTexLoadMan = new TextureLoadManager();
                g_pTexLoadMan->Init();
            }
        }
        // Sets bucketsShouldInit: small requests come from the size classes
        // from here on (both passes).
        MemoryManager::Init();
        if (firstPass)
            FirstPass();
        else
            SecondPass();
    });
}

bool DoTheWork() {
    srand((unsigned)time(nullptr));
    InitFastCRC();
    if (!RunnerLoadWad()) {
        dbg_csol.Output("Failed to load the game\n");
        return false;
    }
    rel_csol.Output("Variable_Global_Init()\n");
    Variable_Global_Init();
    rel_csol.Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    rel_csol.Output("Run_Start\n");
    Run_Start();
    Sound_ReportSystemStatus();
    return true;
}

void EndOfGame() {
    Guarded([] {
        IO_Quit();
        ProfileDump();
    });
}

void Quit() {
    Guarded([] {
        CleanGestures();
        QuitOvkinFunctions();
        QuitNetworkingFunctions();
        FINALIZE_Sequence_Main();
        FINALIZE_Score();
        FINALIZE_Code_Constant();
        FINALIZE_Code_Function();
        FINALIZE_Code_Main();
        FINALIZE_Code_Variable();
        FINALIZE_Motion_Grid();
        // Frees the rooms (Room_Free) while the image they point into is
        // still loaded; FINALIZE_Runner_Form frees it.
        FINALIZE_Room_Main();
        FINALIZE_Instance_Class();
        FINALIZE_Run_Main();
        DetachInstancesFromObjects();
        FINALIZE_Object_Lists();
        FINALIZE_Object_Main();
        FINALIZE_Object_Class();
        FINALIZE_Particle_Main();
        FINALIZE_Sprite_Class();
        FINALIZE_Sprite_Main();
        FINALIZE_Support_File();
        FINALIZE_VertexFormats();
        FINALIZE_Graphics_Display();
        FINALIZE_Background();
        FINALIZE_Graphics_Texture();
        FINALIZE_Script_Main();
        FINALIZE_Variable_Main();
        FINALIZE_Font_Main();
        FINALIZE_Graphics_Text();
        FINALIZE_Function_File();
        FINALIZE_Timeline_Main();
        FINALIZE_Runner_Form();
        // The rooms and their layers are gone: the layer pools go too.
        CLayerManager::Close();
        Profiler_Clean();
        Audio_Quit();
        GR_D3D_End();
        if (g_pMainWindow != nullptr) {
            ovDestroyWindow();
            g_fDoFirstShow = true;
        }
        FINALIZE_PlatformSpecific();
        VM::Quit();
        FreeAllBuffers();
        FreeAllObjects();
        FreeAllDataStructures();
        // DoFullGC does nothing headless; the last collection of a game must
        // run all the same, or its objects outlive it into a follow-on game.
        GC_CollectEverything();
        ResetGC();
    });
}

void RunGame() {
    if (g_pExitGameName == nullptr) return;
    if (g_pCommandLine != nullptr) MemoryManager::Free(g_pCommandLine);
    g_pCommandLine = static_cast<char*>(MemoryManager::Alloc(4096, __FILE__, __LINE__, true));
    snprintf(g_pCommandLine, 4096, "-game \"%s\"", g_pExitGameName);
    aborterror = false;
    MemoryManager::Free(g_pPrevSaveDirectory);
    g_pPrevSaveDirectory = nullptr;
    MemoryManager::Free(g_pExitGameName);
    g_pExitGameName = nullptr;
}

void MMErrorHandler(const char* text, bool) {
    OvError("%s", text);
}

void _ReportSpineError(const char* text) {
    dbg_csol.Output("Spine Error:%s\n", text);
    snprintf(g_lastSpineError, sizeof g_lastSpineError, "%s", text);
    ++g_totalSpineErrors;
}

void Runner_GCEngineRoots(CGCGeneration* gen) {
    if (Run_Room == nullptr) return;
    gen->AddDynamicRoot(CLayerManager::m_pScriptInstance, true);
    gen->AddDynamicRoot(g_CM.GetScriptInstance(), true);
    gen->AddDynamicRoot(Debug_DummyInstance(), true);
}

void FINALIZE_Room_Main() {
    Room_Free();
    Cursor_Subimage = 0;
}

void INITIALIZE_Main() {
    g_InstanceChangeArray.Clear();
    g_InstanceChangeDepth.Clear();
}

void FINALIZE_Run_Main() {
    for (uint64_t i = 0; i < persinst.m_length; ++i) {
        CInstance* inst = persinst.m_pArray[i];
        persinst.m_pArray[i] = nullptr;
        if ((int64_t)i >= persnumb || inst == nullptr) continue;
        // Without a slot under collection the collector has already let it go.
        if (inst->m_slot == -1 && g_fGarbageCollection) continue;
        // The slot table must not keep pointing at a deleted instance.
        if (inst->m_slot != -1) {
            g_slotObjects.freeSlot(inst->m_slot);
            inst->m_slot = -1;
        }
        delete inst;
    }
    MemoryManager::Free(persinst.m_pArray);
    persinst.m_pArray = nullptr;
    persinst.m_length = 0;
    for (uint64_t i = 0; i < persinstlayernames.m_length; ++i)
        MemoryManager::Free(persinstlayernames.m_pArray[i]);
    MemoryManager::Free(persinstlayernames.m_pArray);
    persinstlayernames.m_pArray = nullptr;
    persinstlayernames.m_length = 0;
    persnumb = 0;
}

void Runner_Reset() {
    init_csol.m_enabled = false;
    g_bGetResolution = true;
    g_totalSpineErrors = 0;
    g_lastSpineError[0] = '\0';
    if (g_pCommandLine != nullptr) MemoryManager::Free(g_pCommandLine);
    g_pCommandLine = nullptr;
    MemoryManager::Free(g_pPrevSaveDirectory);
    g_pPrevSaveDirectory = nullptr;
}
