// The runner driving side's services table, its defaults, its installer and
// its reset.
#include "engine/runner/frame/runner_frame_services.h"

#include "engine/builtins/json_builtins.h"
#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/graphics/texture/texture_load_manager.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/text_draw.h"
#include "engine/graphics/window_glue.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/runner/drawing/gui_transform.h"
#include "engine/runner/drawing/room_draw.h"
#include "engine/runner/drawing/views_update.h"
#include "engine/runner/frame/async_events.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/frame/game_state.h"
#include "engine/runner/frame/instance_bookkeeping.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/frame/room_lifecycle.h"
#include "engine/runner/gestures/gestures.h"
#include "engine/runner/frame/step.h"
#include "engine/runner/drawing/sequence_element_draw.h"
#include "engine/script/code/ov_error.h"
#include "engine/runner/frame/runner.h"
#include "engine/render/effects_manager.h"
#include "engine/render/render_services.h"
#include "engine/runner/frame/run_state.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/script/script_services.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/stub_log.h"
#include "engine/support/support_services.h"
#include "engine/world/particle_draw.h"
#include "engine/world/particle_effects.h"
#include "engine/world/particle_systems.h"
#include "engine/world/particle_update.h"
#include "engine/world/physics_world.h"
#include "engine/world/room_game_services.h"

namespace {

OV_DEFAULT_VOID(DefaultPerfPush, "Profiler::PerfPush", uint32_t, const char*)
OV_DEFAULT_VOID(DefaultPerfPop, "Profiler::PerfPop")
OV_DEFAULT_VOID(DefaultRenderStateForce, "RenderStateManager::Force")
OV_DEFAULT_VOID(DefaultIOStartStep, "IO_Start_Step")
OV_DEFAULT_VOID(DefaultUpdateOvkinFunctions, "UpdateOvkinFunctions")
OV_DEFAULT_VOID(DefaultProcessNetworking, "ProcessNetworking")
OV_DEFAULT_VOID(DefaultStepEffectsForRoom, "StepEffectsForRoom", CRoom*)
OV_DEFAULT_VOID(DefaultPerformInstanceEvents, "CSequenceManager::PerformInstanceEvents", CRoom*, int, int)
OV_DEFAULT_VOID(DefaultUpdateInstancesForRoom, "CSequenceManager::UpdateInstancesForRoom", CRoom*)
OV_DEFAULT_VOID(DefaultProcessSpriteMessageEvents, "ProcessSpriteMessageEvents")
OV_DEFAULT_VOID(DefaultResetSpriteMessageEvents, "ResetSpriteMessageEvents")
OV_DEFAULT_VOID(DefaultHandleCollision, "HandleCollision")
OV_DEFAULT_VOID(DefaultParticleSystemUpdateAll, "ParticleSystem_UpdateAll")
OV_DEFAULT_VOID(DefaultTextureLoadProcess, "TextureLoadManager::Process")
OV_DEFAULT_VOID(DefaultDrawRoom, "Draw_Room")
OV_DEFAULT_VOID(DefaultGamePadRestart, "GamePadRestart")
OV_DEFAULT_VOID(DefaultDebugRestartedTarget, "Debug_RestartedTarget")
OV_DEFAULT_VOID(DefaultEffectsInit, "CLayerEffectsManager::Init")
OV_DEFAULT_VOID(DefaultEffectsClean, "CLayerEffectsManager::Clean")
OV_DEFAULT_VOID(DefaultEffectsRoomEvent, "ExecuteEffectEventsForRoom", const char*)
OV_DEFAULT_VOID(DefaultRenderStatesRestoreAndSave, "RenderStateManager::RestoreAndSave")
OV_DEFAULT_VOID(DefaultRenderStatesReset, "RenderStateManager::Reset")
OV_DEFAULT_VOID(DefaultDebugAddTag, "Debug_AddTag", const char*)
OV_DEFAULT_VOID(DefaultEffectClear, "Effect_Clear")
OV_DEFAULT_VOID(DefaultCameraRoomStart, "CCameraManager::OnRoomStart")
OV_DEFAULT_VOID(DefaultCameraRoomEnd, "CCameraManager::OnRoomEnd", CRoom*)
OV_DEFAULT_VOID(DefaultParticlesAddToLayers, "ParticleSystem_AddAllToLayers")
OV_DEFAULT_VOID(DefaultParticlesRemoveFromLayers, "ParticleSystem_RemoveAllFromLayers")
OV_DEFAULT_VOID(DefaultDrawRoomSetSize, "Draw_Room_SetSize")
OV_DEFAULT_VOID(DefaultParticleSystemDrawDepth, "ParticleSystem_DrawDepth", float)
OV_DEFAULT_VOID(DefaultDeleteVirtualKeys, "DeleteAllVirtualKeys")
OV_DEFAULT_VOID(DefaultSerialiseVirtualKeys, "VirtualKeys_Serialise", IBuffer*)
OV_DEFAULT_VOID(DefaultSetWindowCursor, "GR_Window_Set_Cursor", int)
OV_DEFAULT_VOID(DefaultApplyTextureInterpolation, "GR_D3D_Set_Texture_Interpolation")
OV_DEFAULT_VOID(DefaultAudioStopAll, "Audio_StopAll")
OV_DEFAULT_VOID(DefaultTextResetToDefault, "GR_Text_ResetToDefault")
OV_DEFAULT_VOID(DefaultGameStateLoad, "LoadGameState", const char*)
OV_DEFAULT_VOID(DefaultIOClear, "IO_Clear")
OV_DEFAULT_VOID(DefaultAudioSubTick, "Audio_SubTick")
OV_DEFAULT_VOID(DefaultParticleSystemChangeDepth, "ParticleSystem_ChangeDepth", int)
OV_DEFAULT_VOID(DefaultPhysicsWorldUpdate, "CPhysicsWorld::Update", CPhysicsWorld*, float, bool)
OV_DEFAULT_VOID(DefaultHandleGestures, "HandleGestures")
#undef OV_DEFAULT_VOID

bool DefaultCheckLoadGameState() {
    StubDefault("Check_LoadGameState");
    return false;
}
float DefaultParticleSystemLargestDepth() {
    StubDefault("ParticleSystem_LargestDepth");
    return -1000000000.0f;
}
float DefaultParticleSystemNextDepth(float) {
    StubDefault("ParticleSystem_NextDepth");
    return -1000000000.0f;
}
bool DefaultDeSerialiseVirtualKeys(IBuffer*) {
    StubDefault("VirtualKeys_DeSerialise");
    return true;
}
bool DefaultExtensionInitialize() {
    StubDefault("Extension_Initialize");
    return true;
}
bool DefaultExtensionFinalize() {
    StubDefault("Extension_Finalize");
    return true;
}
bool DefaultDebuggerWaiting() {
    StubDefault("Debug_WaitingForConnection");
    return false;
}
bool DefaultSequencePlayback(CSequence*, float*, int*) {
    StubDefault("CSequence::Playback");
    return false;
}
bool DefaultSequenceHasMessages(CSequence*) {
    StubDefault("CSequence::HasMessageEvents");
    return false;
}
bool DefaultViewCameraCorners(int, float*, float*) {
    StubDefault("CCamera::ViewCorners");
    return false;
}
void DefaultAsyncJsonParse(RValue* out, const char* text) {
    StubDefault("JsonParse");
    OvCreateString(out, text);
}

bool RunPaused() {
    return Run_Paused;
}

bool InGUIZone() {
    return g_InGUI_Zone;
}

int CreateViewCamera(const OvRoomView* record) {
    CCamera* camera = g_CM.CreateCameraFromView(record);
    return camera != nullptr ? camera->GetID() : -1;
}

int CloneViewCamera(int id) {
    CCamera* camera = g_CM.CloneCamera(id);
    return camera != nullptr ? camera->GetID() : -1;
}

// The cameras made for the rooms' views so far belong to them: new cameras
// are searched for after the last one made.
void RoomCamerasTaken() {
    int last = -1;
    for (int i = 0; i < g_CM.GetCapacity(); ++i)
        if (g_CM.GetCamera(i) != nullptr) last = i;
    if (last >= 0) g_CM.SetScriptSlotStart(last);
}

#define OV_RUNNER_FRAME_SERVICES(X)                                                                          \
    X(perfPush, DefaultPerfPush)                                                                             \
    X(perfPop, DefaultPerfPop)                                                                               \
    X(renderStateForce, DefaultRenderStateForce)                                                             \
    X(checkLoadGameState, DefaultCheckLoadGameState)                                                         \
    X(ioStartStep, DefaultIOStartStep)                                                                       \
    X(updateOvkinFunctions, DefaultUpdateOvkinFunctions)                                                     \
    X(processNetworking, DefaultProcessNetworking)                                                           \
    X(stepEffectsForRoom, DefaultStepEffectsForRoom)                                                         \
    X(performInstanceEvents, DefaultPerformInstanceEvents)                                                   \
    X(updateInstancesForRoom, DefaultUpdateInstancesForRoom)                                                 \
    X(processSpriteMessageEvents, DefaultProcessSpriteMessageEvents)                                         \
    X(resetSpriteMessageEvents, DefaultResetSpriteMessageEvents)                                             \
    X(handleCollision, DefaultHandleCollision)                                                               \
    X(particleSystemUpdateAll, DefaultParticleSystemUpdateAll)                                               \
    X(textureLoadProcess, DefaultTextureLoadProcess)                                                         \
    X(drawRoom, DefaultDrawRoom)                                                                             \
    X(particleSystemLargestDepth, DefaultParticleSystemLargestDepth)                                         \
    X(particleSystemNextDepth, DefaultParticleSystemNextDepth)                                               \
    X(particleSystemDrawDepth, DefaultParticleSystemDrawDepth)                                               \
    X(gamePadRestart, DefaultGamePadRestart)                                                                 \
    X(debugRestartedTarget, DefaultDebugRestartedTarget)                                                     \
    X(effectsInit, DefaultEffectsInit)                                                                       \
    X(effectsClean, DefaultEffectsClean)                                                                     \
    X(effectsRoomEvent, DefaultEffectsRoomEvent)                                                             \
    X(renderStatesRestoreAndSave, DefaultRenderStatesRestoreAndSave)                                         \
    X(renderStatesReset, DefaultRenderStatesReset)                                                           \
    X(extensionInitialize, DefaultExtensionInitialize)                                                       \
    X(extensionFinalize, DefaultExtensionFinalize)                                                           \
    X(debuggerWaiting, DefaultDebuggerWaiting)                                                               \
    X(debugAddTag, DefaultDebugAddTag)                                                                       \
    X(effectClear, DefaultEffectClear)                                                                       \
    X(cameraRoomStart, DefaultCameraRoomStart)                                                               \
    X(cameraRoomEnd, DefaultCameraRoomEnd)                                                                   \
    X(particlesAddToLayers, DefaultParticlesAddToLayers)                                                     \
    X(particlesRemoveFromLayers, DefaultParticlesRemoveFromLayers)                                           \
    X(drawRoomSetSize, DefaultDrawRoomSetSize)                                                               \
    X(deleteVirtualKeys, DefaultDeleteVirtualKeys)                                                           \
    X(serialiseVirtualKeys, DefaultSerialiseVirtualKeys)                                                     \
    X(deSerialiseVirtualKeys, DefaultDeSerialiseVirtualKeys)                                                 \
    X(setWindowCursor, DefaultSetWindowCursor)                                                               \
    X(applyTextureInterpolation, DefaultApplyTextureInterpolation)                                           \
    X(audioStopAll, DefaultAudioStopAll)                                                                     \
    X(textResetToDefault, DefaultTextResetToDefault)                                                         \
    X(gameStateLoad, DefaultGameStateLoad)                                                                   \
    X(ioClear, DefaultIOClear)                                                                               \
    X(audioSubTick, DefaultAudioSubTick)                                                                     \
    X(particleSystemChangeDepth, DefaultParticleSystemChangeDepth)                                           \
    X(physicsWorldUpdate, DefaultPhysicsWorldUpdate)                                                         \
    X(sequencePlayback, DefaultSequencePlayback)                                                             \
    X(sequenceHasMessages, DefaultSequenceHasMessages)                                                       \
    X(viewCameraCorners, DefaultViewCameraCorners)                                                           \
    X(asyncJsonParse, DefaultAsyncJsonParse)                                                                 \
    X(handleGestures, DefaultHandleGestures)

} // namespace

OV_DEFINE_SERVICES(RunnerFrame, "runner frame", OV_RUNNER_FRAME_SERVICES)

namespace {

// The room and game commands, the game state and the rollback flag, for the
// world builtins.
void InstallRoomGameServices() {
    RoomGameServices_Reset();
    RoomGameServices& t = g_RoomGameServices;
    t.gotoRoom = [](int room) { Command_GotoRoom(room, 0); };
    t.previousRoom = [] { Command_PreviousRoom(0); };
    t.nextRoom = [] { Command_NextRoom(0); };
    t.currentRoom = [] { Command_CurrentRoom(0); };
    t.endGame = Command_EndGame;
    t.restartGame = Command_RestartGame;
    t.inEndGame = [] { return g_InEndGame; };
    t.saveGameFile = [](const char* name) { Command_SaveGame(name); };
    t.saveGameBuffer = [](int buffer) { return Command_SaveGame(buffer); };
    t.loadGameFile = [](const char* name) { Command_LoadGame(name); };
    t.loadGameBuffer = [](int buffer) { return Command_LoadGame(buffer); };
    t.inRollbackMultiplayer = GetInRollbackMultiplayer;
}

} // namespace

void RunnerFrame_InstallServices() {
    RunnerFrameServices_Restore();
    g_ScriptServices.gcEngineRoots = Runner_GCEngineRoots;
    g_RunnerDataServices.freeRunningRooms = RoomLifecycle_FreeRunningRooms;
    g_SupportServices.expandCompressedFile = Command_Unzip;
    g_MMErrorHandler = MMErrorHandler;
    g_RenderServices.setDrawAutomatic = [](bool on) { Draw_Automatic = on; };
    g_RenderServices.setSleepTiming = [](bool on) { g_UseSleepTiming = on; };
    g_RenderServices.sleepTiming = [] { return g_UseSleepTiming; };
    g_RenderServices.displayRefresh = [] { return g_DisplayRefresh; };
    g_RenderServices.requestApplicationSize = [](int width, int height) {
        g_NewApplicationSize = true;
        g_NewApplicationWidth = width;
        g_NewApplicationHeight = height;
    };
    g_RenderServices.currentView = [] { return static_cast<int>(Current_View); };
    g_RenderServices.eventData = [] { return static_cast<int>(g_EventDataMap); };
    g_RenderServices.setEventData = [](int index) { g_EventDataMap = index; };
    g_RunnerFrameServices.asyncJsonParse = [](RValue* out, const char* text) { JsonParse(out, text); };
    g_RunnerFrameServices.perfPush = GraphicsPerf::Push;
    g_RunnerFrameServices.perfPop = GraphicsPerf::Pop;
    g_RunnerFrameServices.handleCollision = HandleCollision;
    g_RunnerFrameServices.physicsWorldUpdate = PhysicsWorld_Update;
    g_RunnerFrameServices.handleGestures = HandleGestures;
    g_GraphicsServices.runPaused = RunPaused;
    g_RunnerFrameServices.renderStateForce = RenderStates_Force;
    g_RunnerFrameServices.renderStatesRestoreAndSave = RenderStates_RestoreAndSave;
    g_RunnerFrameServices.renderStatesReset = RenderStates_Reset;
    g_RunnerFrameServices.applyTextureInterpolation = RenderStates_ApplyTextureInterpolation;
    g_RunnerFrameServices.textureLoadProcess = TextureLoadManager_Process;
    g_RunnerFrameServices.cameraRoomStart = Camera_RoomStart;
    g_RunnerFrameServices.cameraRoomEnd = Camera_RoomEnd;
    g_RunnerFrameServices.viewCameraCorners = Camera_ViewCorners;
    g_RunnerFrameServices.setWindowCursor = GR_Window_Set_Cursor;
    g_RunnerFrameServices.textResetToDefault = GR_Text_ResetToDefault;
    g_RunnerFrameServices.checkLoadGameState = Check_LoadGameState;
    g_RunnerFrameServices.gameStateLoad = [](const char* name) { Command_LoadGame(name); };
    g_GraphicsServices.requestGraphicsReset = RequestGraphicsReset;
    g_RunnerFrameServices.drawRoom = Draw_Room;
    g_RunnerFrameServices.stepEffectsForRoom = [](CRoom* room) { g_EffectsManager.StepEffectsForRoom(room); };
    g_RunnerFrameServices.effectsInit = [] { g_EffectsManager.Init(); };
    g_RunnerFrameServices.effectsClean = [] { g_EffectsManager.Clean(); };
    g_RunnerFrameServices.effectsRoomEvent = [](const char* event) {
        g_EffectsManager.ExecuteEffectEventsForRoom(event, nullptr, false);
    };
    g_RunnerFrameServices.drawRoomSetSize = Draw_Room_SetSize;
    g_RunnerFrameServices.particleSystemUpdateAll = ParticleSystem_UpdateAll;
    g_RunnerFrameServices.particleSystemLargestDepth = ParticleSystem_LargestDepth;
    g_RunnerFrameServices.particleSystemNextDepth = ParticleSystem_NextDepth;
    g_RunnerFrameServices.particleSystemDrawDepth = ParticleSystem_DrawDepth;
    g_RunnerFrameServices.particleSystemChangeDepth = ParticleSystem_ChangeDepth;
    g_RunnerFrameServices.particlesAddToLayers = ParticleSystem_AddAllToLayers;
    g_RunnerFrameServices.particlesRemoveFromLayers = ParticleSystem_RemoveAllFromLayers;
    g_RunnerFrameServices.effectClear = Effect_Clear;
    g_ParticleDepthQueue = [](int system) { g_ParticleDepthChange.AddUnique(system); };
    g_GraphicsServices.updateCamera = UpdateCamera;
    g_GraphicsServices.updateDefaultCamera = UpdateDefaultCamera;
    g_GraphicsServices.setGuiView = SetGuiView;
    g_GraphicsServices.inGUIZone = InGUIZone;
    g_RunnerDataServices.createViewCamera = CreateViewCamera;
    g_RunnerDataServices.cloneCamera = CloneViewCamera;
    g_RunnerDataServices.roomCamerasTaken = RoomCamerasTaken;
    g_RunnerDataServices.resetGuiSettings = GUI_ResetSettings;
    InstallRoomGameServices();
}

void RunnerFrame_Reset() {
    RoomLifecycle_Reset();
    Step_Reset();
    FrameLoop_Reset();
    InstanceBookkeeping_Reset();
    SequenceDraw_Reset();
    AsyncMethods_Clear();
    GameState_Reset();
    Runner_Reset();
    INITIALIZE_Run_Global();
    Unzip_ResetLimits();
    GUITransform_Reset();
    ViewsUpdate_Reset();
    RoomDraw_Reset();
    New_Room = -1;
    g_InEndGame = false;
    g_DebuggerRestartingGame = false;
}
