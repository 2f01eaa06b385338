// The running room's instance list.
#include "engine/runner/room.h"

#include "engine/script/instance.h"

CRoom* Run_Room = nullptr;

void CRoom::AddActive(CInstance* instance) {
    instance->m_pPrevInRoom = m_pLastActive;
    instance->m_pNextInRoom = nullptr;
    if (m_pLastActive)
        m_pLastActive->m_pNextInRoom = instance;
    else
        m_pFirstActive = instance;
    m_pLastActive = instance;
    ++m_ActiveCount;
}

void CRoom::RemoveActive(CInstance* instance) {
    bool linked = instance->m_pPrevInRoom != nullptr || m_pFirstActive == instance;
    if (!linked) return;
    if (instance->m_pPrevInRoom)
        instance->m_pPrevInRoom->m_pNextInRoom = instance->m_pNextInRoom;
    else
        m_pFirstActive = instance->m_pNextInRoom;
    if (instance->m_pNextInRoom)
        instance->m_pNextInRoom->m_pPrevInRoom = instance->m_pPrevInRoom;
    else
        m_pLastActive = instance->m_pPrevInRoom;
    instance->m_pNextInRoom = nullptr;
    instance->m_pPrevInRoom = nullptr;
    --m_ActiveCount;
}

void CRoom::InsertByDepth(CInstance* instance) {
    // Walk from the back so that instances of equal depth stay in insertion order.
    CInstance* after = m_pLastActive;
    while (after && after->i_currentdepth > instance->i_depth)
        after = after->m_pPrevInRoom;
    instance->m_pPrevInRoom = after;
    if (after) {
        instance->m_pNextInRoom = after->m_pNextInRoom;
        after->m_pNextInRoom = instance;
    } else {
        instance->m_pNextInRoom = m_pFirstActive;
        m_pFirstActive = instance;
    }
    if (instance->m_pNextInRoom)
        instance->m_pNextInRoom->m_pPrevInRoom = instance;
    else
        m_pLastActive = instance;
    ++m_ActiveCount;
}
