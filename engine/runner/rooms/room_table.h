// The room table: every room of the data file ("ROOM" chunk) plus the rooms
// scripts add, their names, and the room order from the header that decides
// the first, last, next and previous room. Rooms are named everywhere by
// their index here. Main thread only.
//
// "ROOM" body: u32 n, then n u32 file offsets of room records (0: empty
// slot). Room_Load checks the table against the chunk and every record
// (Room_CheckRecord) against the file before anything is loaded; a corrupt
// chunk is logged as "Corrupt game data: chunk ROOM at offset <n>: <what>"
// and fails the load with the table left as it was.
#pragma once

#include "engine/runner/rooms/room_load.h"

class CRoom;

// Deletes every room and every room that room_assign replaced, releases the
// names and the order, and forgets Run_Room.
void Room_Free();
bool Room_Prepare();
// Slots that hold a room; all slots.
int CountRooms();
int Room_Number();
bool Room_Exists(int index);
// The room, null out of range or for an empty slot.
CRoom* Room_Data(int index);
// The room's name, "<undefined>" out of range or for an empty slot.
const char* Room_Name(int index);
// Lowest index with exactly that name (case-sensitive) or that room; -1.
int Room_Find(const char* name);
int Room_Find(CRoom* room);
// A new empty room "__newroom<k>" at index k = the number of names.
int Room_Add();
// A copy of a room (owning copies of its records) at a new index; -1 when
// the index names no room.
int Room_Duplicate(int index);
// Replaces the target room by a copy of the source; false when either index
// names no room. The replaced room stays alive (a running room may share its
// records) until Room_Free.
bool Room_Assign(int target, int source);
// First and last entry of the room order; -1 when the order is empty.
int Room_First();
int Room_Last();
// The entry before / after the room's in the order, -1 when none.
int Room_Previous(int room);
int Room_Next(int room);
