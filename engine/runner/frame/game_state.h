// The game-state snapshot: the whole running game written into a byte buffer
// (saved at once) and read back from one (queued, then applied at the start
// of the next step). Called by the game-state builtins, the room lifecycle's
// LoadGame (through g_RunnerFrameServices.gameStateLoad) and the step
// (g_RunnerFrameServices.checkLoadGameState). Main thread only.
//
// Snapshot, in order (typed buffer values, notation of snapshot_stream.h):
//   s32 version 852 | s32 Game_Id | s32 Current_Room | s32 New_Room
//   s32 Transition_Kind | s32 Score | bool score caption shown
//   bool score caption set | str score caption ("" for none) | s32 Lives
//   bool lives caption shown | str lives caption | f64 Health
//   bool health caption shown | str health caption | s32 Cursor_Sprite
//   s32 Cursor_Subimage | bool Draw_Automatic
//   global variables (Variable_Global_Serialise) | cameras (g_CM.Serialize)
//   s32 r running-room slots | s32 room_maxid | s32 room_maxtileid
//   r x (bool present, then when present the room record: CRoom::Serialise)
//   virtual keys (the host's VirtualKeys_Serialise)
// A file snapshot is a buffer of alignment 1 and so holds no padding.
//
// Loading is checked whole before anything changes: the top-level fields, the
// globals, the cameras and every room (read into rooms of its own) are read
// first; only a snapshot that reads in full replaces the running game. A
// damaged one fails with a message and leaves the game as it was.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int32_t kGameStateVersion = 852;

// Writes the snapshot into the buffer of that index at its cursor. False
// without such a buffer. A running room with a physics world raises the
// script error "ERROR: game_save unavailable for rooms using physics", which
// abandons the save (false when the error returns).
bool Command_SaveGame(int buffer);
// Saves into a new growing buffer (131072 bytes, alignment 1) and writes its
// bytes up to the cursor to the save-area file of that name.
void Command_SaveGame(const char* name);
// Queues the buffer of that index for the next step (the script keeps it).
// Refused while a file load is pending ("WARNING: Load game being ignored
// due to load game already queued\n") and without such a buffer ("WARNING:
// No buffer available for %d\n"). True when queued.
bool Command_LoadGame(int buffer);
// Reads the save-area file of that name (else the bundle's) into a new buffer
// and queues it, marking a file load pending until it is applied; a second
// file load meanwhile is refused with the warning above. "WARNING: Game load
// failed, null filename passed\n" and "WARNING: Game load failed, %s not
// found\n" report a null name and a missing file.
void Command_LoadGame(const char* name);
// The start of a step: applies the queued snapshot, if any. True when it was
// applied in full; a damaged or foreign snapshot changes nothing and answers
// false. Either way the queue is empty after the call and a file load's
// buffer is released.
bool Check_LoadGameState();
// Reads the version and the run globals (top-level fields 2 to 18) and
// applies them. False, applying nothing, for a version other than 852 or a
// record cut short.
bool GlobalState_DeSerialise(IBuffer* buffer);

// The buffer index the next step loads from (-1 when none) and the index of
// the buffer a file load created (-1 when none).
int GameState_QueuedBuffer();
int GameState_FileLoadBuffer();
// Empties the queue and releases a file load's buffer (tests, game end).
void GameState_Reset();
