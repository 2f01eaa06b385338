// Sets the room order of the room table for tests (the header chunk's reader
// fills it in a game).
#pragma once

#include <initializer_list>

#include "engine/runner/rooms/room_load.h"
#include "engine/support/memory/memory_manager.h"

// The order, first to last; the table's rooms must exist. Engine_ResetForTests releases it.
inline void SetRoomOrder(std::initializer_list<int> rooms) {
    g_RoomOrder.pArray = static_cast<int*>(OV_ALLOC(rooms.size() * sizeof(int)));
    g_RoomOrder.Length = static_cast<int>(rooms.size());
    int i = 0;
    for (int room : rooms)
        g_RoomOrder.pArray[i++] = room;
}
