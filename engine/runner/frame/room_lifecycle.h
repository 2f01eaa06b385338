// Room lifecycle: starting and ending the game and its rooms, the order of
// the create, creation-code, game-start, room-start, room-end and game-end
// events, carrying persistent instances from room to room and keeping the
// running copy of persistent rooms between visits. Main thread only.
//
// A running room exists from StartRoom to EndRoom; a persistent room's running
// copy stays in Run_Room_List until Run_EndGame and is re-entered as it was
// left. Between EndRoom and the next StartRoom the persistent instances that
// left the room are held only by the carried arrays (persinst).
#pragma once

#include <cstdint>

#include "engine/runner/rooms/room_load.h" // Game_Prepare
#include "engine/support/containers/engine_arrays.h"

class CGCGeneration;
class CInstance;
class CRoom;

// Running rooms by room number; an entry is null until the room first starts
// and stays set after it ends only for persistent rooms. The lifecycle
// deletes the rooms it holds (EndRoom, Run_EndGame).
extern cArray<CRoom*> Run_Room_List;

// Persistent instances carried to the next room, in the order of the left
// room's active list, and the names of their layers (copies owned by the
// array, or null when the layer was dynamic or missing). persnumb entries are
// valid. The instances are not owned (the collector owns them).
extern cArray<CInstance*> persinst;
extern cArray<char*> persinstlayernames;
extern int32_t persnumb;

// Builds the per-event object lists, initialises extensions and starts the
// first room (or the room New_Room names when one was chosen before the
// start). New_Room -100 or -400, or an empty room order, ends the game before
// any room starts: a line on the debug console and Run_Running cleared. A
// goto requested while the first room starts is carried out at once.
void StartGame();
// Starts room (a room-table index): re-enters its kept running copy or makes
// one from the room data, places the carried instances, runs the creation
// events of new instances, the game-start event when newGame, the room's
// creation code (first visit only) and the room-start event. New_Room
// becomes -1. A room index with no room data ends the game (New_Room -400)
// with a message instead of starting anything.
void StartRoom(int room, bool newGame);
// Ends the current room: room-end event (and game-end plus the persistent
// instances' clean-up when endGame), collects the carried persistent
// instances, and destroys the running room unless it is persistent. Events
// raised here run even with a room change pending. Nothing without a room.
void EndRoom(bool endGame);
// EndRoom(false) then StartRoom(room, false).
void SwitchRoom(int room);
// Ends the game run: EndRoom(true), destroys every running room and finalises
// extensions; on success resets the cursor, audio, text and render states,
// empties the collision tree and runs a full collection. Script errors
// escaping a step go to OvCatchFRLException.
void Run_EndGame();
// Clears the pending room change and the input state, then loads the game
// state saved under the kept load name (g_pGameStateLoadName) through the
// snapshot service.
void LoadGame();

// The lifecycle reaches the subsystems outside the runner core through
// g_RunnerFrameServices (runner_frame_services.h).
// The name LoadGame loads (owned copy, null when none).
extern char* g_pGameStateLoadName;

// Deletes every running room (the carried instances stay alive) and empties
// Run_Room_List; Run_Room is forgotten when it was one of them. The room
// table's Room_Free calls it (g_RunnerDataServices.freeRunningRooms).
void RoomLifecycle_FreeRunningRooms();
// A loaded game's rooms replace the running rooms: every running room is
// deleted (in the newer runner mode its views first forget their cameras, so
// that the cameras just loaded stay), and Run_Room_List becomes exactly the
// count rooms given (null entries allowed), which it takes over. Run_Room is
// forgotten when it was deleted.
void RoomLifecycle_ReplaceRunningRooms(CRoom* const* rooms, uint64_t count);
// Back to a clean state for tests: destroys every running room, drops the
// carried instances and clears Run_Room and Current_Room.
void RoomLifecycle_Reset();
