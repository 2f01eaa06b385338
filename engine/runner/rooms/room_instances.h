// How instances enter and leave a room: creation (new, at a depth, on a layer,
// copies), instances made from a room's instance records, deletion of marked
// instances, clearing, activation moves between the active and deactivated
// lists, and the instance records that "room_instance_add" appends.
//
// The operations are CRoom members (declared in room.h, defined in
// room_instances.cpp):
//   CInstance* AddInstance(float x, float y, int objectIndex);
//   CInstance* AddInstance(float x, float y, int depth, int objectIndex);
//   CInstance* AddInstance(float x, float y, CLayer* layer, int objectIndex);
//   void AddInstance(CInstance* instance);
//   void DeleteInstance(CInstance* instance, bool dropRoot);
//   void RemovePersistentInstance(CInstance* instance);
//   void CleanPersistent();
//   void RemoveMarked(bool afterCurrentFrame);
//   void RemoveDeadInstance(CInstance* instance);
//   void ClearInstances();
//   void ClearDeactiveInstances();
//   void ClearManagedInstances();
//   void UpdateActive();
//   int AddInstanceToStorage(float x, float y, int objectIndex);
//   void ClearStorageInstances();
//   void Debug();
//   void CreateRecordInstances(CRoom* source);   // the instance step of Assign
//
// Lists. m_active is ascending by sort depth (CInstance::i_currentdepth, the
// depth the instance was last sorted at); equal sort depths keep insertion
// order, so a new instance goes behind every instance of its depth.
// The room's depth index (m_activeDepthIndex, a RunIndex over m_active keyed
// by sort depth) finds that place in O(log n). NaN: every comparison with it
// is false, so the walk from the tail stops at the first NaN it meets. A NaN
// instance goes to the tail and later instances stop behind it whatever
// their depths; the list is then no longer sorted and where an instance goes
// depends on position. So a NaN insertion, and every insertion while a NaN
// sort depth (or the disorder one left behind) is in the list, takes the
// walk itself.
// m_deactive is in deactivation order. Both are linked through
// m_pNextInRoom / m_pPrevInRoom; an instance is in at most one of them and
// carries flag 0x80000 while in m_deactive.
//
// Every entry and exit keeps the id table, the collector roots, the room's
// layers (layer_instances.h) and the collision tree in step. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/support/containers/run_index.h"

class CInstance;
class CRoom;

// Instance record of a room (48 bytes, the ROOM chunk's layout). The two code
// fields hold code-entry numbers once loaded; -1 means no code.
struct OvRoomInstance {
    int32_t x;
    int32_t y;
    int32_t objectIndex; // negative: the record creates nothing
    int32_t id;
    int32_t creationCode;
    float xscale;
    float yscale;
    float imageSpeed;
    int32_t imageIndex;
    uint32_t colour; // low 24 bits blend, high 8 bits alpha * 255
    float angle;
    int32_t preCreateCode;
};
static_assert(sizeof(OvRoomInstance) == 48, "instance record is 48 bytes");

// A record list: a signed 64-bit count followed by one pointer per record.
struct OvInstanceRecordList {
    int64_t count;
    OvRoomInstance* records[1];
};

// Rollback frame numbers the removal of provisionally dead instances compares
// against (-1 at load; the rollback layer sets them).
extern int64_t g_CurrentRollbackFrame;
extern int64_t g_ConfirmedRollbackFrame;

// The bulk removal path of RemoveMarked: with more than
// RoomRemoveMarkedRebuildThreshold marked instances the collision tree is
// deleted first and rebuilt once afterwards (CleanCollisions, RebuildTree).
// Provisionally dead instances destroyed through the destroy command are
// destroyed as that command does (Command_Destroy, instance_commands.h).
constexpr int RoomRemoveMarkedRebuildThreshold = 250;

// Instances that the room lifecycle carries into the next room; a record whose
// id equals one of theirs makes no second instance. Set by the lifecycle
// around CRoom::Assign, null and 0 otherwise. Not owned.
extern CInstance** g_ppPersistentCarried;
extern int32_t g_nPersistentCarried;

// The active list as the depth index sees it: sort depth and links.
struct ActiveListAccess {
    static float KeyOf(const CInstance* instance);
    static CInstance* Next(const CInstance* instance);
    static CInstance* Prev(const CInstance* instance);
};
using CActiveDepthIndex = RunIndex<CInstance, float, ActiveListAccess>;

// The list primitives: every path that enters or leaves m_active or
// m_deactive goes through these.
// Sorted insertion into a room's active list (the rule above); sets the sort
// depth to the depth. The instance must be in neither list.
void Room_InsertActiveSorted(CRoom* room, CInstance* instance);
// Unlinks from the active list (Room_UnlinkActive) or the deactivated list
// (Room_UnlinkDeactive, which also clears flag 0x80000), clears the links and
// lowers that list's count. True when the instance was in that list; an
// instance that is not (in the other list, or in neither) is left alone.
bool Room_UnlinkActive(CRoom* room, CInstance* instance);
bool Room_UnlinkDeactive(CRoom* room, CInstance* instance);
// Appends to the deactivated list and sets flag 0x80000. The instance must be
// in neither list.
void Room_AppendDeactive(CRoom* room, CInstance* instance);
// The active list head to tail as an array (CRoom::m_activeOrder), rebuilt
// from the links when the list changed since it was last built; valid until
// the list changes. Room_ForEachActive (active_walk.h) walks it.
const std::vector<CInstance*>& Room_ActiveOrder(CRoom* room);

// Back to a clean state (tests): counters to 0, rollback frames to -1, hooks
// and the carried list to null.
void RoomInstances_Reset();
