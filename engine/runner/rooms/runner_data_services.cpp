// The runner data side's services table, its defaults, its installer and its
// reset.
#include "engine/runner/rooms/runner_data_services.h"

#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/load/code_chunks.h"
#include "engine/runner/load/command_line.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/load/high_score.h"
#include "engine/runner/load/options_file.h"
#include "engine/runner/load/script_main.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/rooms/managed_objects.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/runner/time/time_source.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/script/script_services.h"
#include "engine/support/stub_log.h"

namespace {

OV_DEFAULT_VOID(DefaultInitLLVM, "InitLLVM", SLLVMVars*)
OV_DEFAULT_VOID(DefaultSetLLVMVar, "SetLLVMVar", int, void*)
OV_DEFAULT_VOID(DefaultFreeRunningRooms, "Run_Room_List_Free")
int DefaultCreateViewCamera(const OvRoomView*) {
    StubDefault("CCameraManager::CreateCameraFromView");
    return -1;
}
int DefaultCloneCamera(int) {
    StubDefault("CCameraManager::CloneCamera");
    return -1;
}
OV_DEFAULT_VOID(DefaultRoomCamerasTaken, "CCameraManager::SetScriptSlotStart")
OV_DEFAULT_VOID(DefaultResetGuiSettings, "GUI_ResetSettings")
int DefaultCreateSequenceInstance(int, float, float) {
    StubDefault("CSequenceInstance::Create");
    return -1;
}
OV_DEFAULT_VOID(DefaultFreeSequenceInstance, "CSequenceInstance::Free", int)
OV_DEFAULT_VOID(DefaultHandleSequenceWrapping, "HandleSequenceWrapping", CSequence*, float*, float*)
bool DefaultSpriteFrameAt(CSequence*, float, int*) {
    StubDefault("Sequence_SpriteFrameAt");
    return false;
}
OV_DEFAULT_VOID(DefaultHandleSpriteMessageEvents, "HandleSpriteMessageEvents", CSequence*, int, double, float,
                float, float, float)
bool DefaultSpritePlayback(int, float*, int*) {
    StubDefault("Sprite_Playback");
    return false;
}
bool DefaultSpriteExists(int) {
    StubDefault("Sprite_Exists");
    return false;
}
bool DefaultSpriteSize(int, int*, int*) {
    StubDefault("Sprite_Size");
    return false;
}
bool DefaultTilesetAnimation(int, int*, int64_t*) {
    StubDefault("Tileset_Animation");
    return false;
}

CPhysicsWorld* DefaultNewPhysicsWorld(float, int, float, float) {
    StubDefault("CPhysicsWorld::CPhysicsWorld");
    return nullptr;
}
CPhysicsWorld* DefaultCopyPhysicsWorld(const CPhysicsWorld*) {
    StubDefault("CPhysicsWorld::CPhysicsWorld(copy)");
    return nullptr;
}
OV_DEFAULT_VOID(DefaultDeletePhysicsWorld, "CPhysicsWorld::~CPhysicsWorld", CPhysicsWorld*)

#define OV_RUNNER_DATA_SERVICES(X)                                                                           \
    X(initLLVM, DefaultInitLLVM)                                                                             \
    X(setLLVMVar, DefaultSetLLVMVar)                                                                         \
    X(freeRunningRooms, DefaultFreeRunningRooms)                                                             \
    X(createViewCamera, DefaultCreateViewCamera)                                                             \
    X(cloneCamera, DefaultCloneCamera)                                                                       \
    X(roomCamerasTaken, DefaultRoomCamerasTaken)                                                             \
    X(resetGuiSettings, DefaultResetGuiSettings)                                                             \
    X(createSequenceInstance, DefaultCreateSequenceInstance)                                                 \
    X(freeSequenceInstance, DefaultFreeSequenceInstance)                                                     \
    X(handleSequenceWrapping, DefaultHandleSequenceWrapping)                                                 \
    X(spriteFrameAt, DefaultSpriteFrameAt)                                                                   \
    X(handleSpriteMessageEvents, DefaultHandleSpriteMessageEvents)                                           \
    X(spritePlayback, DefaultSpritePlayback)                                                                 \
    X(spriteExists, DefaultSpriteExists)                                                                     \
    X(spriteSize, DefaultSpriteSize)                                                                         \
    X(tilesetAnimation, DefaultTilesetAnimation)                                                             \
    X(newPhysicsWorld, DefaultNewPhysicsWorld)                                                               \
    X(copyPhysicsWorld, DefaultCopyPhysicsWorld)                                                             \
    X(deletePhysicsWorld, DefaultDeletePhysicsWorld)

} // namespace

OV_DEFINE_SERVICES(RunnerData, "runner data", OV_RUNNER_DATA_SERVICES)

void RunnerData_InstallServices() {
    RunnerDataServices_Restore();
    g_ScriptServices.codeRecord = Code_ReadRecord;
    g_ScriptServices.stringConstant = Code_StringConstant;
    g_ScriptServices.stringCount = Code_StringCount;
}

void RunnerData_Reset() {
    Room_Free();
    Room_Set_maxid(0);
    Room_Set_maxtileid(0);
    CLayerManager::Reset();
    FINALIZE_Script_Main();
    GameData_Reset();
    g_pChunkDispatchListener = nullptr;
    Header_Reset();
    OptionsFile_Reset();
    CommandLine_Reset();
    HighScore_Clear();
    g_HighScore_Changed = false;
    Collision_Reset();
    InstanceChangeLists_Reset();
    RoomInstances_Reset();
    g_nManagedObjectGuard = 0;
    g_enableManagedObjects = false;
    TimeSource_ResetAll();
}
