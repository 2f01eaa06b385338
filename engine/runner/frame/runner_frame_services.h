// The services table of the runner's driving side (runner/frame): what the
// step, the room lifecycle, the instance bookkeeping and the event phases need
// of the graphics, audio, world, sequence, builtin, network and host
// subsystems, with the driving side's installer and reset. Entries are filled
// by the runner's installer with the owners' functions where the owners are
// built, and by the host's installer for the host's; the rest keep defaults.
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/support/services.h"

class CGCGeneration;
class CPhysicsWorld;
class CRoom;
class CSequence;
class IBuffer;
struct RValue;

struct RunnerFrameServices {
    // --- the step ----------------------------------------------------------------
    // Performance-overlay marks: push (colour AABBGGRR, name) and pop.
    void (*perfPush)(uint32_t colour, const char* name);
    void (*perfPop)();
    // RenderStateManager::Force: every render state out to the back end.
    void (*renderStateForce)();
    // Check_LoadGameState: applies a queued game load; true when applied
    // (default false).
    bool (*checkLoadGameState)();
    // IO_Start_Step (input polling) and UpdateOvkinFunctions.
    void (*ioStartStep)();
    void (*updateOvkinFunctions)();
    // ProcessNetworking: the networking phase.
    void (*processNetworking)();
    // StepEffectsForRoom: the layer effects' step.
    void (*stepEffectsForRoom)(CRoom* room);
    // Sequences: PerformInstanceEvents(room, type, number) on sequence
    // instances, UpdateInstancesForRoom, and the sprite message events
    // (ProcessSpriteMessageEvents, then ResetSpriteMessageEvents).
    void (*performInstanceEvents)(CRoom* room, int type, int number);
    void (*updateInstancesForRoom)(CRoom* room);
    void (*processSpriteMessageEvents)();
    void (*resetSpriteMessageEvents)();
    // The collision phase (HandleCollision) of the collision bookkeeping.
    void (*handleCollision)();
    // ParticleSystem_UpdateAll.
    void (*particleSystemUpdateAll)();
    // TextureLoadManager::Process.
    void (*textureLoadProcess)();
    // Draw_Room: draws one frame of the current room.
    void (*drawRoom)();
    // The legacy room drawing's particle systems by depth:
    // ParticleSystem_LargestDepth, ParticleSystem_NextDepth(depth) (the next
    // smaller depth) and ParticleSystem_DrawDepth(depth). -1000000000 when
    // none is left (the default: no particle systems).
    float (*particleSystemLargestDepth)();
    float (*particleSystemNextDepth)(float depth);
    void (*particleSystemDrawDepth)(float depth);
    // Restart: GamePadRestart and Debug_RestartedTarget.
    void (*gamePadRestart)();
    void (*debugRestartedTarget)();

    // --- the room lifecycle --------------------------------------------------------
    // Layer effects: g_EffectsManager.Init / Clean, and an effect event for
    // the current room ("room_start", "room_end").
    void (*effectsInit)();
    void (*effectsClean)();
    void (*effectsRoomEvent)(const char* event);
    // Render states: restore then save at game start; reset at game end.
    void (*renderStatesRestoreAndSave)();
    void (*renderStatesReset)();
    // Extension_Initialize / Extension_Finalize: false on failure (default
    // true: no extension fails).
    bool (*extensionInitialize)();
    bool (*extensionFinalize)();
    // True while the runner waits for the remote debugger to connect; the
    // first room then starts once it has (default false).
    bool (*debuggerWaiting)();
    // Debug_AddTag(2, text) to the remote debugger.
    void (*debugAddTag)(const char* text);
    // Effect_Clear: legacy effects.
    void (*effectClear)();
    // The camera manager's room start (newer runner mode), and at room end
    // the views' cameras kept with a persistent room, then (newer mode) the
    // camera manager's room end.
    void (*cameraRoomStart)();
    void (*cameraRoomEnd)(CRoom* room);
    // Particle systems onto / off their layers.
    void (*particlesAddToLayers)();
    void (*particlesRemoveFromLayers)();
    // Draw_Room_SetSize for the current room.
    void (*drawRoomSetSize)();
    // Deletes every virtual key.
    void (*deleteVirtualKeys)();
    // The virtual keys' section of a game-state snapshot: written at the
    // cursor; read back, false (the keys unchanged) for a damaged section.
    // Defaults: nothing written; nothing read and true.
    void (*serialiseVirtualKeys)(IBuffer* buffer);
    bool (*deSerialiseVirtualKeys)(IBuffer* buffer);
    // GR_Window_Set_Cursor (0 normal, -1 none) and the texture interpolation
    // taken from the host's interpolate-pixels flag.
    void (*setWindowCursor)(int cursor);
    void (*applyTextureInterpolation)();
    // Audio_StopAll(true) and GR_Text_ResetToDefault.
    void (*audioStopAll)();
    void (*textResetToDefault)();
    // The game-state snapshot load under the kept load name.
    void (*gameStateLoad)(const char* name);
    // IO_Clear: every key, button and wheel state cleared (a new game, a
    // loaded game).
    void (*ioClear)();

    // --- the instance bookkeeping ----------------------------------------------------
    // Audio_SubTick: the tick audio gets at every refresh.
    void (*audioSubTick)();
    // ParticleSystem_ChangeDepth(id).
    void (*particleSystemChangeDepth)(int id);
    // CPhysicsWorld::Update(frame rate, anyOnPath).
    void (*physicsWorldUpdate)(CPhysicsWorld* world, float frameRate, bool anyOnPath);
    // A sequence's playback speed and its kind (0 per second, otherwise per
    // frame) and whether it has message keyframes; false when unknown (the
    // default: the head then stays where it is).
    bool (*sequencePlayback)(CSequence* sequence, float* speed, int* speedType);
    bool (*sequenceHasMessages)(CSequence* sequence);

    // --- the event phases ----------------------------------------------------------------
    // Newer runner mode: the view corners of a camera, the points (-1, 1),
    // (1, 1), (1, -1), (-1, -1) through its inverse view-projection matrix
    // (updating a dirty view first). False when no camera has that id (the
    // default: no camera exists).
    bool (*viewCameraCorners)(int cameraID, float cornerX[4], float cornerY[4]);
    // The JSON reader of the data-structure builtins (JsonParse): parses text
    // into out (an asynchronous method's argument). Default: out becomes the
    // text as a string value.
    void (*asyncJsonParse)(RValue* out, const char* text);
    // The gesture step (HandleGestures) of the touch-gesture recogniser.
    void (*handleGestures)();
};
extern RunnerFrameServices g_RunnerFrameServices;

// Puts the table back to its defaults, fills the entries whose owners are
// built (the render-state hooks and the texture interpolation of the state
// cache, the camera manager's room start and end and view corners) and fills the entries of the lower tables
// that the driving side provides: the collector's engine roots (g_ScriptServices.gcEngineRoots), the release
// of the running rooms (g_RunnerDataServices.freeRunningRooms) and the memory manager's error handler
// (g_MMErrorHandler).
void RunnerFrame_InstallServices();
// Adds the table's entries to list (start-up checks).
void RunnerFrameServices_List(ServiceEntryList& list);
// Back to the start values (tests): the step, the frame loop, the room
// lifecycle, the bookkeeping lists, the asynchronous events, the start-up
// state and the run globals.
void RunnerFrame_Reset();

// The engine's dynamic roots of a collection step, while a room runs: the
// layer manager's script instance, the camera manager's instance and the
// debugger's dummy instance, each when there is one.
void Runner_GCEngineRoots(CGCGeneration* gen);
