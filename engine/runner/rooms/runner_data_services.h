// The services table of the runner's data side (runner/load, runner/rooms,
// runner/layers, runner/time): what loading, rooms and layers need of the game
// module, of the asset and world subsystems and of the runner's driving side,
// with the data side's installer and reset. Main thread only.
#pragma once

#include <cstdint>

#include "engine/support/services.h"

class CInstance;
class CPhysicsWorld;
class CSequence;
struct OvRoomView;
struct SLLVMVars;

struct RunnerDataServices {
    // --- the game module (the host links it) -----------------------------------
    // Fills the game module's link record. Default: an empty record (no
    // compiled code).
    void (*initLLVM)(SLLVMVars* vars);
    // Tells the game module where a runner variable lives (0: the global
    // object pointer). Default: nothing.
    void (*setLLVMVar)(int which, void* address);

    // --- the runner's driving side ------------------------------------------------
    // Deletes every running room (Run_Room_List) and empties that list; the
    // room table's Room_Free calls it first. Default: nothing.
    void (*freeRunningRooms)();
    // Newer runner mode, the views' cameras: a camera made from a view record
    // (CCameraManager::CreateCameraFromView), a clone of a camera
    // (CCameraManager::CloneCamera), each answering its id or -1 (the
    // default: no camera); and, once every room of the table is loaded, the
    // cameras made so far are the rooms' own (the camera manager's first
    // slot searched for new cameras; default nothing).
    int (*createViewCamera)(const OvRoomView* record);
    int (*cloneCamera)(int id);
    void (*roomCamerasTaken)();
    // Puts the display scales and offsets and the GUI settings back to their
    // defaults (the room table's full load). Default: nothing.
    void (*resetGuiSettings)();

    // --- sequences -------------------------------------------------------------
    // Makes a sequence instance of the sequence index starting at the head
    // position with the speed scale, runs its create event and returns its id;
    // -1 when none can be made (the default: the element then reports
    // "Couldn't create new sequence instance for layer element\n" and stays
    // unbuilt).
    int (*createSequenceInstance)(int sequenceIndex, float headPosition, float speedScale);
    // Runs the clean-up event of the sequence instance and frees it; nothing
    // for an unknown id (and by default).
    void (*freeSequenceInstance)(int instanceID);
    // HandleSequenceWrapping: applies the sequence's play mode to a head
    // position outside 0..length, possibly turning the direction over.
    // Default: nothing.
    void (*handleSequenceWrapping)(CSequence* sequence, float* headPosition, float* headDirection);
    // The frame index held by the sprite-frames key of the sequence's first
    // track that covers the position; false when the first track is not a
    // sprite-frames track with a key store (the image index is then kept, and
    // by default). *frame is -1 when the store has no key there.
    bool (*spriteFrameAt)(CSequence* sequence, float position, int* frame);
    // HandleSpriteMessageEvents: queues the sequence's broadcast messages
    // passed between the two positions. Default: nothing.
    void (*handleSpriteMessageEvents)(CSequence* sequence, int elementID, double fps, float speed,
                                      float direction, float oldPosition, float newPosition);

    // --- asset facts the layer animation reads ---------------------------------------
    // A sprite's playback speed and speed type (0 frames per second,
    // otherwise frames per game frame); false when unknown (the default: the
    // element keeps its frame that step).
    bool (*spritePlayback)(int sprite, float* speed, int* speedType);
    // Whether a sprite of that index exists (the sprite command). Default:
    // false.
    bool (*spriteExists)(int sprite);
    // A sprite's width and height in pixels; false when there is no such
    // sprite (the default), the sizes then untouched. The wrap command's
    // margins.
    bool (*spriteSize)(int sprite, int* width, int* height);
    // A tile set's number of animation frames and the length of one frame in
    // microseconds; false when unknown (the default).
    bool (*tilesetAnimation)(int tileset, int* frames, int64_t* frameLength);

    // --- the rooms' physics worlds ------------------------------------------------
    // A new world with scale (metres per pixel), update speed (steps per
    // second) and gravity (m/s²); a copy of a world's settings with an empty
    // simulation; deleting a world with its bodies and joints. The room owns
    // what it is given. Defaults: no world (null), nothing.
    CPhysicsWorld* (*newPhysicsWorld)(float scale, int updateSpeed, float gravityX, float gravityY);
    CPhysicsWorld* (*copyPhysicsWorld)(const CPhysicsWorld* world);
    void (*deletePhysicsWorld)(CPhysicsWorld* world);
};
extern RunnerDataServices g_RunnerDataServices;

// Puts the table back to its defaults and fills the script runtime's entries
// the data side provides (none yet).
void RunnerData_InstallServices();
// Adds the table's entries to list (start-up checks).
void RunnerDataServices_List(ServiceEntryList& list);
// Back to the start values (tests): the loaded game, the header, the room
// table, the layer manager, the collision counts and the time sources.
void RunnerData_Reset();
