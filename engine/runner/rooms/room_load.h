// The room table as the data-file loader fills it: rooms, the room order and
// the two id counters the header sets. Main thread.
#pragma once

#include <cstdint>

#include "engine/support/containers/engine_arrays.h"

// Room indices in play order.
extern cARRAY_STRUCTURE<int> g_RoomOrder;

void Room_Init();
bool Room_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
// Reads the room order of a header of that format version. The caller has
// checked that the count and the entries lie inside the header. Always true.
bool Room_LoadOrder(const unsigned char* header, int version);
void Room_Set_maxid(int id);
void Room_Set_maxtileid(int id);
int Room_Get_maxid();
int Room_Get_maxtileid();
// Game_Prepare: readies the game after the load (rooms in play, globals).
void Game_Prepare();
