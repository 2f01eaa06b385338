// The program's own start-up and shutdown: the host's start of the engine on a
// game made by the writer, with no service installed by the test, and its
// shutdown; what each leaves behind and in which order the steps ran.
#include "engine/builtins/json_builtins.h"
#include "engine/builtins/type_builtins.h"
#include "engine/host/engine_services.h"
#include "engine/host/http/http_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/bitmap/builtin_images.h"
#include "engine/graphics/bitmap/rom_disk.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/builtin_shaders.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/text_draw.h"
#include "engine/graphics/window_glue.h"
#include "engine/host/app/app_delegate.h"
#include "engine/host/app/host.h"
#include "engine/host/app/host_setup.h"
#include "engine/host/app/window.h"
#include "engine/host/view/gl_view.h"
#include "engine/host/input/io_state.h"
#include "engine/host/input/virtual_keys.h"
#include "engine/host/os/device_id.h"
#include "engine/render/render_services.h"
#include "engine/runner/drawing/gui_transform.h"
#include "engine/runner/drawing/room_draw.h"
#include "engine/runner/drawing/views_update.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/frame/game_state.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/frame/room_lifecycle.h"
#include "engine/runner/frame/runner.h"
#include "engine/world/room_game_services.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/load/command_line.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/globals.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/object/object_base.h"
#include "engine/script/script_services.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "engine/support/support_services.h"
#include "engine/script/vm/vm_debug.h"
#include "engine/support/stub_log.h"
#include "engine/world/particle_draw.h"
#include "engine/world/particle_effects.h"
#include "engine/world/particle_systems.h"
#include "engine/world/physics_debug_draw.h"
#include "engine/world/physics_joint.h"
#include "engine/world/physics_world.h"
#include "tests/common/temp_save_area.h"
#include "tools/datafile/writer.h"

namespace {

std::vector<std::string> g_lines; // every console line
std::vector<std::string> g_stubs; // every stand-in called, in order

class EngineStartup : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_lines.clear();
        g_stubs.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
        g_pStubCallListener = [](const char* fn, const char* detail) {
            if (detail == nullptr) g_stubs.emplace_back(fn);
        };
        area_.emplace("farolt_startup");
        game_ = (area_->Folder() / "game.win").string();
        WriteGame(game_);
        commandLine_ = "-game \"" + game_ + "\" -headless";
    }
    void TearDown() override {
        Engine_ResetForTests();
        area_.reset();
    }

    // Two rooms of the current format, each with a named instance layer and
    // an instance of an object without code; the first also has a named
    // background layer without a sprite, which fills the room in its colour.
    static constexpr uint32_t kBackgroundFill = 0xFF808080u;
    static void WriteGame(const std::string& path) {
        auto layer = [](const char* name, int32_t id, int32_t type, std::vector<int32_t> ids) {
            datafile::RoomLayer l;
            l.name = name;
            l.id = id;
            l.type = type;
            l.depth = type == datafile::kLayerBackground ? 100 : 0;
            l.instances = std::move(ids);
            l.background.colour = kBackgroundFill;
            return l;
        };
        auto room = [](const char* name, int32_t id, std::vector<datafile::RoomLayer> layers) {
            datafile::Room r;
            r.name = name;
            r.instances = {datafile::RoomInstance{.object = 0, .id = id}};
            r.layers = std::move(layers);
            return r;
        };
        datafile::GameDataFile f;
        datafile::Header h;
        h.room_order = {0, 1};
        h.last_instance_id = 100010;
        f.Add(datafile::HeaderChunk(h));
        std::vector<std::optional<datafile::Object>> objects(1);
        objects[0].emplace().name = "oThing";
        f.Add(datafile::ObjectsChunk(objects, 9));
        f.Add(datafile::RoomsChunk(
            {room("rm_a", 100001,
                  {layer("Instances", 1, datafile::kLayerInstances, {100001}),
                   layer("Background", 2, datafile::kLayerBackground, {})}),
             room("rm_b", 100002, {layer("Instances", 3, datafile::kLayerInstances, {100002})})}));
        f.WriteTo(path);
    }

    // Index of the first console line starting with text at or after from; -1 when none.
    static long LineAt(const std::string& text, long from = 0) {
        for (size_t i = (size_t)std::max(from, 0L); i < g_lines.size(); ++i)
            if (g_lines[i].rfind(text, 0) == 0) return (long)i;
        return -1;
    }
    // The given stand-ins appear in this order among the stand-in calls.
    static void ExpectCalledInOrder(const std::vector<std::string>& names) {
        auto at = g_stubs.begin();
        for (const std::string& name : names) {
            at = std::find(at, g_stubs.end(), name);
            ASSERT_NE(at, g_stubs.end()) << name << " not called (or out of order)";
        }
    }

    // Hands the arguments to the process globals (the fixture keeps them)
    // and launches the delegate on them.
    void Launch(Mac_RunnerAppDelegate& d, std::vector<std::string> args) {
        args_ = std::move(args);
        argv_.clear();
        for (std::string& a : args_)
            argv_.push_back(a.data());
        g_argc = (int)argv_.size();
        g_argv = argv_.data();
        ASSERT_TRUE(d.applicationDidFinishLaunching());
    }
    // Steps the launched delegate until the game runs (state 11).
    static void StepToRunning(Mac_RunnerAppDelegate& d) {
        for (int i = 0; i < 10 && d.engineState != 11; ++i)
            d.timerFunc();
        ASSERT_EQ(d.engineState, 11);
    }

    std::optional<testsupport::TempSaveArea> area_;
    std::string game_;
    std::string commandLine_;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

TEST_F(EngineStartup, StartUpWiresEveryServiceAndRunsItsStepsInOrder) {
    VM::m_breakpoints[255].address = nullptr; // start-up must free it
    ASSERT_TRUE(Host_StartEngine(commandLine_.c_str()));
    ASSERT_NE(Run_Room, nullptr);

    // The memory manager serves small requests from its size classes, except
    // in the build that hands everything to the system allocator.
    EXPECT_TRUE(bucketsShouldInit);
#ifdef FAROLT_SYSTEM_ALLOCATOR
    EXPECT_FALSE(MemoryManager::SizeClassesEnabled());
#else
    EXPECT_TRUE(MemoryManager::SizeClassesEnabled());
    EXPECT_NE(MemoryManager::SizeClassFor(24), 0u);
#endif

    // Every entry holds a function; the built owners' entries hold theirs.
    ServiceEntryList services = Engine_ListServices();
    ASSERT_FALSE(services.entries.empty());
    for (const ServiceEntry& e : services.entries) {
        EXPECT_NE(e.current, nullptr) << e.table << "." << e.name;
        EXPECT_NE(e.fallback, nullptr) << e.table << "." << e.name;
    }
    EXPECT_EQ(g_SupportServices.objectName, Object_NameOrNull);
    EXPECT_EQ(g_ScriptServices.gcEngineRoots, Runner_GCEngineRoots);
    EXPECT_EQ(g_ScriptServices.showMessage, ShowMessage);
    EXPECT_EQ(g_ScriptServices.ioClear, IO_Clear);
    EXPECT_EQ(g_ScriptServices.functionMethodForName, MethodForFunctionName);
    EXPECT_EQ(g_ScriptServices.encodeValue, EncodeValue);
    for (const ServiceEntry& e : services.entries) {
        if (std::string(e.name) == "physicsVarGet" || std::string(e.name) == "physicsVarSet") {
            EXPECT_NE(e.current, e.fallback) << "the physics world's " << e.name;
        }
    }
    EXPECT_EQ(g_RunnerDataServices.freeRunningRooms, RoomLifecycle_FreeRunningRooms);
    EXPECT_EQ(g_RunnerDataServices.initLLVM, InitLLVM);
    EXPECT_EQ(g_RunnerDataServices.spriteExists, Sprite_Exists);
    EXPECT_EQ(g_RunnerDataServices.newPhysicsWorld, PhysicsWorld_New);
    EXPECT_EQ(g_RunnerDataServices.copyPhysicsWorld, PhysicsWorld_Copy);
    EXPECT_EQ(g_RunnerDataServices.deletePhysicsWorld, PhysicsWorld_Delete);
    EXPECT_EQ(g_RunnerFrameServices.physicsWorldUpdate, PhysicsWorld_Update);
    EXPECT_EQ(CPhysicsWorld::ms_pDeleteLibraryJoint, CPhysicsJointFactory::DestroyLibraryJoint);
    EXPECT_EQ(CPhysicsWorld::ms_pMakeDebugRender, PhysicsDebugRender_Make);
    for (const ServiceEntry& e : services.entries) {
        if (std::string(e.name) == "spriteSize") {
            EXPECT_NE(e.current, e.fallback) << "the graphics core's";
        }
    }
    EXPECT_EQ(g_RunnerFrameServices.ioClear, IO_Clear);
    EXPECT_EQ(g_RoomGameServices.endGame, Command_EndGame);
    EXPECT_EQ(g_SupportServices.expandCompressedFile, Command_Unzip);
    EXPECT_EQ(g_SupportServices.deviceId, OvUDID);
    EXPECT_EQ(g_RunnerFrameServices.ioStartStep, IO_Start_Step);
    EXPECT_EQ(g_RunnerFrameServices.renderStateForce, RenderStates_Force);
    EXPECT_EQ(g_RunnerFrameServices.renderStatesRestoreAndSave, RenderStates_RestoreAndSave);
    EXPECT_EQ(g_RunnerFrameServices.renderStatesReset, RenderStates_Reset);
    EXPECT_EQ(g_RunnerFrameServices.applyTextureInterpolation, RenderStates_ApplyTextureInterpolation);
    EXPECT_EQ(g_RunnerFrameServices.deleteVirtualKeys, DeleteAllVirtualKeys);
    EXPECT_EQ(g_RunnerFrameServices.serialiseVirtualKeys, VirtualKeys_Serialise);
    EXPECT_EQ(g_RunnerFrameServices.deSerialiseVirtualKeys, VirtualKeys_DeSerialise);
    EXPECT_EQ(g_RunnerFrameServices.checkLoadGameState, Check_LoadGameState);
    EXPECT_EQ(g_RunnerFrameServices.cameraRoomStart, Camera_RoomStart);
    EXPECT_EQ(g_RunnerFrameServices.cameraRoomEnd, Camera_RoomEnd);
    EXPECT_EQ(g_RunnerFrameServices.viewCameraCorners, Camera_ViewCorners);
    EXPECT_EQ(g_RunnerFrameServices.setWindowCursor, GR_Window_Set_Cursor);
    EXPECT_EQ(g_RunnerFrameServices.textResetToDefault, GR_Text_ResetToDefault);
    EXPECT_EQ(g_GraphicsServices.requestGraphicsReset, RequestGraphicsReset);
    EXPECT_EQ(g_GraphicsServices.setMousePosition, SetMousePosition);
    EXPECT_EQ(g_GraphicsServices.windowCenter, Window_Center);
    EXPECT_EQ(g_GraphicsServices.setWindowPosition, SetWindowPosition);
    EXPECT_EQ(g_GraphicsServices.setWindowSize, SetWindowSize);
    EXPECT_EQ(g_GraphicsServices.getWindowX, GetWindowX);
    EXPECT_EQ(g_GraphicsServices.getWindowY, GetWindowY);
    EXPECT_EQ(g_GraphicsServices.displayGetVisibleRects, Display_Get_Visible_Rects);
    EXPECT_EQ(g_GraphicsServices.hideMouseCursor, HideMouseCursor);
    EXPECT_EQ(g_GraphicsServices.showMouseCursor, ShowMouseCursor);
    EXPECT_EQ(g_GraphicsServices.propagateGameName, PropagateGameName);
    EXPECT_EQ(g_RenderServices.displayMouseX, DisplayGetMouseX);
    EXPECT_EQ(g_RenderServices.displaySetMouse, DisplaySetMouse);
    EXPECT_EQ(g_GraphicsServices.mouseButtonReleased, IO_Button_Released);
    EXPECT_EQ(g_GraphicsServices.httpGet, LoadSave::HTTP_Get);
    EXPECT_EQ(g_RunnerFrameServices.perfPush, GraphicsPerf::Push);
    EXPECT_EQ(g_RunnerFrameServices.perfPop, GraphicsPerf::Pop);
    EXPECT_EQ(g_RunnerFrameServices.drawRoom, Draw_Room);
    EXPECT_EQ(g_RunnerFrameServices.drawRoomSetSize, Draw_Room_SetSize);
    EXPECT_EQ(g_GraphicsServices.updateCamera, UpdateCamera);
    EXPECT_EQ(g_GraphicsServices.setGuiView, SetGuiView);
    EXPECT_EQ(g_RunnerDataServices.resetGuiSettings, GUI_ResetSettings);
    EXPECT_EQ(g_MMErrorHandler, MMErrorHandler);
    EXPECT_EQ(g_pAssertHook, OvAssertDefault);
    const std::set<std::string> owned = {"objectName",
                                         "gcEngineRoots",
                                         "showMessage",
                                         "ioClear",
                                         "freeRunningRooms",
                                         "initLLVM",
                                         "functionMethodForName",
                                         "encodeValue",
                                         "asyncJsonParse",
                                         "expandCompressedFile",
                                         "deviceId",
                                         "ioStartStep",
                                         "renderStateForce",
                                         "renderStatesRestoreAndSave",
                                         "renderStatesReset",
                                         "applyTextureInterpolation",
                                         "deleteVirtualKeys",
                                         "serialiseVirtualKeys",
                                         "deSerialiseVirtualKeys",
                                         "checkLoadGameState",
                                         "gameStateLoad",
                                         "graphicsResetM",
                                         "uploadPVRTTexture",
                                         "httpGet",
                                         "httpResponse",
                                         "cameraRoomStart",
                                         "cameraRoomEnd",
                                         "viewCameraCorners",
                                         "drawRoom",
                                         "drawRoomSetSize",
                                         "updateCamera",
                                         "updateDefaultCamera",
                                         "setGuiView",
                                         "inGUIZone",
                                         "createViewCamera",
                                         "cloneCamera",
                                         "roomCamerasTaken",
                                         "resetGuiSettings",
                                         "setWindowCursor",
                                         "textResetToDefault",
                                         "requestGraphicsReset",
                                         "setMousePosition",
                                         "windowCenter",
                                         "setWindowPosition",
                                         "setWindowSize",
                                         "getWindowX",
                                         "getWindowY",
                                         "displayGetVisibleRects",
                                         "hideMouseCursor",
                                         "showMouseCursor",
                                         "propagateGameName",
                                         "mouseButtonReleased",
                                         "runPaused",
                                         "perfPush",
                                         "perfPop",
                                         "skeletonFromFile",
                                         "skeletonAtlasPageCount",
                                         "skeletonAtlasTextureID",
                                         "skeletonFirstAnimationDuration",
                                         "skeletonDraw",
                                         "skeletonSlotsAtWorldPos",
                                         "handleCollision",
                                         "skeletonDrawInstance",
                                         "skeletonFrameCount",
                                         "eventData",
                                         "setEventData",
                                         "inputDialogAsync",
                                         "questionDialogAsync",
                                         "loginDialogAsync",
                                         "shownDialog",
                                         "setShownDialog",
                                         "getOpenFileName",
                                         "getSaveFileName"};
    for (const ServiceEntry& e : services.entries) {
        if (owned.count(e.name) != 0) {
            EXPECT_NE(e.current, e.fallback) << e.table << "." << e.name;
        }
    }

    // The render states kept at load were restored and saved again at game
    // start; the vertex-format builtins are registered.
    EXPECT_EQ(g_States.Depth(), 1);
    int id = -1;
    EXPECT_TRUE(Code_Function_Find("vertex_format_begin", &id));
    EXPECT_TRUE(Code_Function_Find("camera_create_view", &id));
    EXPECT_TRUE(Code_Function_Find("view_set_surface_id", &id));
    EXPECT_TRUE(Code_Function_Find("json_parse", &id));

    // The collector's engine roots: while a room runs, the layer manager's
    // script instance survives a full collection with nothing else holding it.
    CInstance* scriptSelf = CInstance::Alloc(0, 0, 0, -1, false);
    const int slot = scriptSelf->m_slot;
    CLayerManager::m_pScriptInstance = scriptSelf;
    // The camera manager's script instance, made at room start (the game is
    // in the newer runner mode), is kept the same way.
    CInstance* cameraSelf = g_CM.GetScriptInstance();
    ASSERT_NE(cameraSelf, nullptr);
    const int cameraSlot = cameraSelf->m_slot;
    DoFullGC();
    EXPECT_EQ(g_slotObjects.m_pObjects[slot], scriptSelf) << "kept as a dynamic root";
    EXPECT_EQ(g_slotObjects.m_pObjects[cameraSlot], cameraSelf) << "kept as a dynamic root";

    // The start-up lines, in order.
    long at = 0;
    for (const char* line : {"\n***************************************\n*     Ovkin Mac Runner",
                             "MemoryManager allocated: ", "Processing command line ",
                             "\n***************************************\n*     Ovkin Runner",
                             "Get Resolution\n", "Create Window\n", "Create Error Form\n", "Init Graphics\n",
                             "IO Init\n", "Process Messages\n", "Start Frame\n", "Part Create Textures\n",
                             "Debug Init Remote Interface\n", "VM Init\n", "Create Load Form\n",
                             "Do The Work\n", "Variable_Global_Init()\n", "PrepareGame()\n", "Run_Start\n"}) {
        long found = LineAt(line, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << line;
        at = found + 1;
    }
    // The built-in image table is the program's own.
    EXPECT_EQ(RomDisk::ms_pRomDiskBase, g_RomDisk);
    EXPECT_GT(RomDisk::ms_nRomDiskSize, 0);
    // The drawing state's start: 24-step circles, the game's draw colour.
    EXPECT_EQ(GR_Draw_Get_Circle_Precision(), 24);
    EXPECT_EQ(Draw_Color, g_InitialDrawColor);
    // Each module step that has no owner yet ran its stand-in, in order.
    ExpectCalledInOrder({"Debug_InitRemoteInterface"});
    // The particles' fallback textures and the flat texture exist.
    EXPECT_NE(g_pFlatTexture, nullptr);
    EXPECT_NE(g_ParticleTextures[kParticleShapeCount - 1], nullptr);
    // The interpreter's start-up freed every breakpoint slot.
    EXPECT_EQ(VM::m_breakpoints[255].address, VM_BREAKPOINT_FREE);
    Host_EndEngine();
}

TEST_F(EngineStartup, ShutdownLeavesNothingOfTheGameAndASecondStartWorks) {
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        g_stubs.clear();
        ASSERT_TRUE(Host_StartEngine(commandLine_.c_str()));
        EXPECT_EQ(Room_Number(), 2);
        EXPECT_EQ(Current_Room, 0);
        Effect_Create(true, 0, 10.0f, 10.0f, 0, 0xFF);
        MainLoop_Process();
        // The step's update aged the effect's particles once.
        ASSERT_EQ(ParticleSystem_Particles_Count(g_EffectSystemBelow), 21);
        EXPECT_EQ(ParticleSystem_Get(g_EffectSystemBelow)->particles[0].age, 1);
        SwitchRoom(1); // the second room's layers are built from the data file too
        MainLoop_Process();
        // The room start emptied the effect system, which kept its depth.
        EXPECT_EQ(ParticleSystem_Particles_Count(g_EffectSystemBelow), 0);
        EXPECT_FLOAT_EQ(ParticleSystem_Get(g_EffectSystemBelow)->depth, 50.0f);
        EXPECT_TRUE(CLayerManager::m_bInitialised);
        GR_Text_Set_Font(-1); // makes the default font, which shutdown deletes

        Host_EndEngine();
        // Rooms, their layers and the layer pools are gone, and so is the game.
        EXPECT_EQ(Run_Room, nullptr);
        EXPECT_EQ(Run_Room_List.m_length, 0u);
        EXPECT_EQ(Room_Number(), 0);
        EXPECT_EQ(Room_First(), -1);
        EXPECT_FALSE(CLayerManager::m_bInitialised);
        EXPECT_EQ(persnumb, 0);
        EXPECT_EQ(g_ObjectNumber, 0);
        EXPECT_EQ(g_pGameFileBuffer, nullptr);
        EXPECT_EQ(g_pGlobal, nullptr);
        EXPECT_EQ(g_pMainWindow, nullptr);
        EXPECT_FALSE(Run_Running);
        EXPECT_EQ(g_slotObjects.m_count, 0) << "every script object freed";
        EXPECT_TRUE(g_vertexformats == nullptr || g_vertexformats->m_Count == 0);
        EXPECT_EQ(Graphics_Text::deffont, nullptr);
        EXPECT_EQ(g_pFlatTexture, nullptr);
        EXPECT_EQ(CountParticleSystems(nullptr, nullptr), 0);
        // The finalisers without owners ran their stand-ins, in Quit's order.
        ExpectCalledInOrder({"ProfileDump", "QuitOvkinFunctions", "QuitNetworkingFunctions",
                             "FINALIZE_Sequence_Main", "FINALIZE_Function_File", "Profiler_Clean"});
    }
}

TEST_F(EngineStartup, ExitNameBecomesTheKeptCommandLineOfTheNextStart) {
    const std::string line = commandLine_ + " -exit \"" + game_ + "\"";
    ASSERT_TRUE(Host_StartEngine(line.c_str()));
    Host_EndEngine();
    ASSERT_NE(g_pCommandLine, nullptr);
    EXPECT_EQ(std::string(g_pCommandLine), "-game \"" + game_ + "\"");
    // The follow-on game starts from a clean engine with the kept line.
    std::string kept = g_pCommandLine;
    ASSERT_TRUE(Host_StartEngine(kept.c_str()));
    EXPECT_EQ(Room_Number(), 2);
    EXPECT_NE(Run_Room, nullptr);
    Host_EndEngine();
    EXPECT_EQ(Room_Number(), 0);
}

// The program's own road: the delegate launched on process arguments (a game
// file whose name holds blanks and quotes stays one argument), its states up
// to the running game, frames, and the window's close shutting the engine
// down before the application ends.
TEST_F(EngineStartup, DelegateRunsTheGameFromTheArgumentsUntilTheWindowCloses) {
    const std::string odd = (area_->Folder() / "My \"Odd\" game.win").string();
    WriteGame(odd);
    Mac_RunnerAppDelegate d;
    Launch(d, {"velmora", "-headless", "-runTest", "-game", odd});
    EXPECT_EQ(d.engineState, 5);
    StepToRunning(d);
    EXPECT_TRUE(Run_Running);
    EXPECT_STREQ(g_pGameName, odd.c_str());
    EXPECT_GE(LineAt("CommandLine: -headless -runTest -game " + odd + " -game \"" + odd + "\" "), 0);
    d.timerFunc();
    d.timerFunc();
    EXPECT_EQ(g_GlobalGameFrame, 2);

    d.windowWillClose();
    d.timerFunc();
    EXPECT_TRUE(d.terminated);
    EXPECT_FALSE(Run_Running);
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_EQ(g_pGameFileBuffer, nullptr) << "the shutdown ran";
    d.destroyWindowAndView();
    g_argc = 0;
    g_argv = nullptr;
}

// -headless: the device starts on the view's offscreen context (the driver's
// version is logged and the built-in programs are built there), and what a
// frame draws reaches that context: the background layer's fill over the
// room's colour, through the room drawing the runner installs.
TEST_F(EngineStartup, HeadlessDeviceRunsOnTheViewsContextAndAFramesClearReachesIt) {
    Mac_RunnerAppDelegate d;
    Launch(d, {"velmora", "-headless", "-runTest", "-game", game_});
    StepToRunning(d);
    ASSERT_NE(d.glView->getContext(), nullptr) << "no headless GL context";

    const long version = LineAt("OpenGL: version string ");
    ASSERT_GE(version, 0);
    EXPECT_NE(g_lines[(size_t)version], "OpenGL: version string \n") << "the driver answered";
    EXPECT_TRUE(g_GraphicsInitialised);
    EXPECT_NE(g_TexturedShaders[0], -1) << "the built-in programs were built on the context";

    ASSERT_NE(Run_Room, nullptr);
    const unsigned colour = kBackgroundFill;
    ASSERT_NE(colour, 0xFF000000u | Run_Room->m_colour) << "the fill differs from the room's colour";
    const auto frame = g_GlobalGameFrame;
    d.timerFunc();
    EXPECT_EQ(g_GlobalGameFrame, frame + 1);
    EXPECT_FALSE(begin_end) << "the frame's scene ended";
    EXPECT_EQ(GR_D3D_GetPixel(10, 10), colour);
    EXPECT_EQ(GR_D3D_GetPixel(g_DeviceWidth - 1, g_DeviceHeight - 1), colour);

    d.windowWillClose();
    d.timerFunc();
    EXPECT_TRUE(d.terminated);
    d.destroyWindowAndView();
    g_argc = 0;
    g_argv = nullptr;
}

} // namespace
