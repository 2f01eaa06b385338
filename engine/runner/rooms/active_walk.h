// Room_ForEachActive: the walk over a room's active list that the step makes
// several times a frame, through the list's order array.
//
// It visits the instances the plain walk
//   for (inst = room->m_pFirstActive; inst != nullptr; inst = inst->m_pNextInRoom) fn(inst);
// visits, in the same order, taking each successor after fn returns. While
// the list stays as it was the instances come from Room_ActiveOrder, and the
// fields a step reads of instances a few places ahead are loaded meanwhile
// (the instances of a large room lie far apart in memory, so chasing links
// one at a time waits on memory for each). Once fn changes the list, the walk goes on
// along the links from the current instance, as the plain walk does.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/script/instance/instance.h"

template <typename Fn> void Room_ForEachActive(CRoom* room, Fn&& fn) {
    // The array stays in place while the list does not change, and the walk
    // leaves it at the first change.
    const std::vector<CInstance*>& order = Room_ActiveOrder(room);
    CInstance* const* items = order.data();
    const size_t n = order.size();
    const uint64_t version = room->m_activeVersion;
    const size_t fetchEnd = n > kInstanceFetchAhead ? n - kInstanceFetchAhead : 0;
    for (size_t k = 0; k < n; ++k) {
        if (k < fetchEnd) Instance_PrefetchStep(items[k + kInstanceFetchAhead]);
        CInstance* inst = items[k];
        fn(inst);
        if (room->m_activeVersion == version) continue;
        for (inst = inst->m_pNextInRoom; inst != nullptr; inst = inst->m_pNextInRoom) {
            Instance_PrefetchHot(inst->m_pNextInRoom);
            fn(inst);
        }
        return;
    }
}
