// CRoom: the running room as the script layer sees it (its instance lists,
// size, persistence and physics world), and Run_Room, the room being run.
// The runner's room loader and frame loop own the full room; this is the part
// instances and the collector rely on. Main thread only.
#pragma once

#include "engine/runner/header_chunk.h"

#include <cstdint>

#include "engine/runner/room_records.h"

class CInstance;
class CPhysicsWorld;

class CRoom {
public:
    // Active instances, linked through CInstance::m_pNextInRoom / m_pPrevInRoom,
    // in ascending order of i_currentdepth.
    CInstance* m_pFirstActive = nullptr;
    CInstance* m_pLastActive = nullptr;
    // Head of the room's inactive list.
    CInstance* m_pFirstInactive = nullptr;
    int32_t m_ActiveCount = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_speed = 30;
    bool m_persistent = false;
    // The room's physics world, null when the room has no physics.
    CPhysicsWorld* m_pPhysicsWorld = nullptr;
    // Caption (memory-manager text owned by the room, null for none),
    // background colour (0x00BBGGRR) and whether the room is cleared to it,
    // the legacy background slots and the views.
    char* m_pCaption = nullptr;
    uint32_t m_colour = 0xC0C0C0;
    bool m_showColour = true;
    CBackFr m_Backgrounds[ROOM_NUM_BACKGROUNDS];
    bool m_enableViews = false;
    CViewFr m_Views[ROOM_NUM_VIEWS];

    // Appends to the end of the active list (no depth sorting).
    void AddActive(CInstance* instance);
    // Unlinks from the active list; an instance not in it is left alone.
    void RemoveActive(CInstance* instance);
    // Inserts by depth: after the last instance whose i_currentdepth is at
    // most the instance's i_depth, else first. Equal depths keep insertion order.
    void InsertByDepth(CInstance* instance);
};

// The room being run; null before the first room and between rooms.
extern CRoom* Run_Room;

// Set by the data-file loader for files of the current major version
// (layer-based rooms); object changes then keep the instance's depth.
