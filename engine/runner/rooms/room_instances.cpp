// Instances entering and leaving a room, and the room's instance records.
#include "engine/runner/rooms/room_instances.h"

#include <cinttypes>
#include <vector>

#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/runner/collision/instance_commands.h"
#include "engine/support/console.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/managed_objects.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/support/run_globals.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/events.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "engine/runner/rooms/runner_data_services.h"

int64_t g_CurrentRollbackFrame = -1;
int64_t g_ConfirmedRollbackFrame = -1;
CInstance** g_ppPersistentCarried = nullptr;
int32_t g_nPersistentCarried = 0;

namespace {

constexpr int DEBUG_DUMP_LIMIT = 1000;

bool InActiveList(const CRoom* room, const CInstance* inst) {
    return (inst->m_Instflags & INSTFLAG_IN_INACTIVE_LIST) == 0 &&
           (inst->m_pPrevInRoom != nullptr || room->m_pFirstActive == inst);
}

bool InDeactiveList(const CRoom* room, const CInstance* inst) {
    return (inst->m_Instflags & INSTFLAG_IN_INACTIVE_LIST) != 0 &&
           (inst->m_pPrevInRoom != nullptr || room->m_pFirstInactive == inst);
}

void Unlink(CInstance*& first, CInstance*& last, int32_t& count, CInstance* inst) {
    OV_ASSERT_NAMED(count > 0, "m_Count > 0", "../Platform/LinkedList", 0);
    if (count <= 0) return;
    if (inst->m_pPrevInRoom != nullptr)
        inst->m_pPrevInRoom->m_pNextInRoom = inst->m_pNextInRoom;
    else
        first = inst->m_pNextInRoom;
    if (inst->m_pNextInRoom != nullptr)
        inst->m_pNextInRoom->m_pPrevInRoom = inst->m_pPrevInRoom;
    else
        last = inst->m_pPrevInRoom;
    inst->m_pNextInRoom = nullptr;
    inst->m_pPrevInRoom = nullptr;
    --count;
}

// An object without collision participation of its own takes part in
// collisions when an ancestor does, so that the tree keeps its instances.
void MarkCollisionParticipation(CInstance* inst) {
    CObjectFr* obj = inst->m_pObject;
    if (obj == nullptr) return;
    constexpr uint32_t kParticipates = OBJ_FLAG_COLLISION_EVENTS | OBJ_FLAG_IN_COLLISION;
    if (obj->m_Flags & kParticipates) return;
    for (CObjectFr* p = obj->m_pParent; p != nullptr && p != obj; p = p->m_pParent)
        if (p->m_Flags & kParticipates) {
            obj->m_Flags |= OBJ_FLAG_IN_COLLISION;
            return;
        }
}

// The counter stops at the largest id instead of wrapping into the negative
// numbers, which name objects and special targets.
int NewInstanceID() {
    int id = Room_Get_maxid() < INT32_MAX ? Room_Get_maxid() + 1 : INT32_MAX;
    Room_Set_maxid(id);
    return id;
}

// A creation request for a managed object while the guard is up. Checked
// before anything is made, so a refused creation takes no id and leaves no
// half-registered instance behind in its object's lists.
bool ManagedCreationRefused(int objectIndex) {
    if (g_nManagedObjectGuard == 0) return false;
    CObjectFr* obj = Object_Data(objectIndex);
    if (obj == nullptr || (obj->m_Flags & OBJ_FLAG_MANAGED) == 0) return false;
    OvError("Unable to create managed object during draw or destroy event and before the rollback start "
            "event. %s",
            g_managedObjectGuardError);
    return true;
}

// Leaves the room's registries: layer, id table, object lists (collector on)
// or destruction (collector off). keepAlive leaves the instance alive with its
// object pointer, for persistent instances carried to the next room.
void LeaveRoom(CRoom* room, CInstance* inst, bool dropRoot, bool keepAlive) {
    CLayerManager::RemoveInstance(room, inst);
    inst->RemoveFromIDTable();
    CObjectFr* object = inst->m_pObject;
    if (g_fGarbageCollection || keepAlive) {
        inst->DisconnectFromLists();
        if (keepAlive) inst->m_pObject = object;
        if (dropRoot) RemoveGlobalObject(inst);
    }
    // The list flag, not the deactivated flag, says which list holds it: an
    // instance deactivated during this step is still in the active list.
    if (!Room_UnlinkDeactive(room, inst)) Room_UnlinkActive(room, inst);
    if (!g_fGarbageCollection && !keepAlive) delete inst;
}

// Removes every instance of one list (or only the managed ones) from the room.
void ClearList(CRoom* room, bool deactive, bool managedOnly) {
    std::vector<CInstance*> leaving;
    for (CInstance* inst = deactive ? room->m_pFirstInactive : room->m_pFirstActive; inst != nullptr;
         inst = inst->m_pNextInRoom)
        if (!managedOnly || (inst->m_Instflags & INSTFLAG_MANAGED)) leaving.push_back(inst);
    // Out of their objects' lists all at once: one by one, each would search
    // its lists from the head (the room's order is not the lists' order).
    // Without an object left, leaving the room searches no object list. No
    // script runs until the loop below ends, so nothing sees the difference.
    CObjectFr::RemoveInstances(leaving.data(), leaving.size());
    for (CInstance* inst : leaving)
        inst->m_pObject = nullptr;
    for (CInstance* inst : leaving) {
        if (managedOnly) inst->m_Instflags &= ~INSTFLAG_PERSISTENT;
        if (!deactive) RemoveFromActiveLists(inst);
        LeaveRoom(room, inst, true, false);
    }
}

void EnterRoom(CRoom* room, CInstance* inst) {
    if (g_fGarbageCollection) AddGlobalObject(inst);
    Room_InsertActiveSorted(room, inst);
    Instance_IDTable()->Insert(inst->i_id, inst);
}

} // namespace

// ---------------------------------------------------------------------------
// List primitives

float ActiveListAccess::KeyOf(const CInstance* inst) {
    return inst->i_currentdepth;
}

CInstance* ActiveListAccess::Next(const CInstance* inst) {
    return inst->m_pNextInRoom;
}

CInstance* ActiveListAccess::Prev(const CInstance* inst) {
    return inst->m_pPrevInRoom;
}

namespace {

// The sorted insertion's own rule: from the tail, past every instance whose
// sort depth is above the depth. Comparisons with NaN are false, so the walk
// stops at the first NaN on either side.
CInstance* WalkFromTail(const CRoom* room, float depth) {
    CInstance* after = room->m_pLastActive;
    while (after != nullptr && depth < after->i_currentdepth)
        after = after->m_pPrevInRoom;
    return after;
}

} // namespace

void Room_InsertActiveSorted(CRoom* room, CInstance* inst) {
    auto linkAfter = [room, inst](CInstance* after) {
        inst->m_pPrevInRoom = after;
        inst->m_pNextInRoom = after != nullptr ? after->m_pNextInRoom : room->m_pFirstActive;
        if (after != nullptr)
            after->m_pNextInRoom = inst;
        else
            room->m_pFirstActive = inst;
        if (inst->m_pNextInRoom != nullptr)
            inst->m_pNextInRoom->m_pPrevInRoom = inst;
        else
            room->m_pLastActive = inst;
        ++room->m_ActiveCount;
    };
    const float depth = inst->i_depth;
    inst->i_currentdepth = depth;
    CActiveDepthIndex& index = room->m_activeDepthIndex;
    if (depth == depth && index.Ready(room->m_pFirstActive)) {
        index.InsertSorted(inst, linkAfter);
    } else {
        linkAfter(WalkFromTail(room, depth));
        index.Linked(inst);
    }
    // A current order array stays current when the instance went to the tail.
    const bool current = room->m_activeOrderVersion == room->m_activeVersion;
    ++room->m_activeVersion;
    if (current && inst->m_pNextInRoom == nullptr) {
        room->m_activeOrder.push_back(inst);
        room->m_activeOrderVersion = room->m_activeVersion;
    }
}

bool Room_UnlinkActive(CRoom* room, CInstance* inst) {
    if (!InActiveList(room, inst)) return false;
    // Unlink refuses (and asserts) on an empty count; the index must then
    // not count the instance as gone either.
    if (room->m_ActiveCount > 0) room->m_activeDepthIndex.Unlinking(inst);
    const bool current = room->m_activeOrderVersion == room->m_activeVersion && room->m_ActiveCount > 0 &&
                         !room->m_activeOrder.empty() && room->m_activeOrder.back() == inst;
    Unlink(room->m_pFirstActive, room->m_pLastActive, room->m_ActiveCount, inst);
    ++room->m_activeVersion;
    if (current) {
        room->m_activeOrder.pop_back();
        room->m_activeOrderVersion = room->m_activeVersion;
    }
    return true;
}

const std::vector<CInstance*>& Room_ActiveOrder(CRoom* room) {
    if (room->m_activeOrderVersion != room->m_activeVersion) {
        std::vector<CInstance*>& order = room->m_activeOrder;
        order.clear();
        order.reserve((size_t)(room->m_ActiveCount > 0 ? room->m_ActiveCount : 0));
        for (CInstance* inst = room->m_pFirstActive; inst != nullptr; inst = inst->m_pNextInRoom)
            order.push_back(inst);
        room->m_activeOrderVersion = room->m_activeVersion;
    }
    return room->m_activeOrder;
}

bool Room_UnlinkDeactive(CRoom* room, CInstance* inst) {
    if (!InDeactiveList(room, inst)) return false;
    Unlink(room->m_pFirstInactive, room->m_pLastInactive, room->m_InactiveCount, inst);
    inst->m_Instflags &= ~INSTFLAG_IN_INACTIVE_LIST;
    return true;
}

void Room_AppendDeactive(CRoom* room, CInstance* inst) {
    inst->m_pNextInRoom = nullptr;
    inst->m_pPrevInRoom = room->m_pLastInactive;
    if (room->m_pLastInactive != nullptr)
        room->m_pLastInactive->m_pNextInRoom = inst;
    else
        room->m_pFirstInactive = inst;
    room->m_pLastInactive = inst;
    ++room->m_InactiveCount;
    inst->m_Instflags |= INSTFLAG_IN_INACTIVE_LIST;
}

void RoomInstances_Reset() {
    CInstance::ms_markedCount = 0;
    g_CurrentRollbackFrame = -1;
    g_ConfirmedRollbackFrame = -1;
    g_ppPersistentCarried = nullptr;
    g_nPersistentCarried = 0;
}

// ---------------------------------------------------------------------------
// Entering the room

namespace {

// Steps shared by the creating forms once the instance exists.
CInstance* FinishCreate(CRoom* room, CInstance* inst, CLayer* layer) {
    inst->CreatePhysicsBody(room);
    EnterRoom(room, inst);
    if (layer != nullptr)
        CLayerManager::AddInstanceToLayer(room, layer, inst);
    else
        CLayerManager::AddInstance(room, inst);
    MarkCollisionParticipation(inst);
    CollisionMarkDirty(inst);
    return inst;
}

} // namespace

CInstance* CRoom::AddInstance(float x, float y, int objectIndex) {
    CInstance* inst = CInstance::Alloc(x, y, NewInstanceID(), objectIndex, true);
    return FinishCreate(this, inst, nullptr);
}

CInstance* CRoom::AddInstance(float x, float y, int depth, int objectIndex) {
    if (ManagedCreationRefused(objectIndex)) return nullptr;
    CInstance* inst = CInstance::Alloc(x, y, NewInstanceID(), objectIndex, true);
    inst->i_depth = (float)depth;
    return FinishCreate(this, inst, nullptr);
}

CInstance* CRoom::AddInstance(float x, float y, CLayer* layer, int objectIndex) {
    if (layer == nullptr || ManagedCreationRefused(objectIndex)) return nullptr;
    CInstance* inst = CInstance::Alloc(x, y, NewInstanceID(), objectIndex, true);
    inst->i_depth = (float)layer->m_depth;
    return FinishCreate(this, inst, layer);
}

void CRoom::AddInstance(CInstance* inst) {
    if (inst == nullptr) return;
    EnterRoom(this, inst);
    CLayerManager::AddInstance(this, inst);
    MarkCollisionParticipation(inst);
    CollisionMarkDirty(inst);
}

void CRoom::CreateRecordInstances(CRoom* source) {
    MemoryManager::Free(m_createdInstanceIDs);
    m_createdInstanceIDs = nullptr;
    m_numCreatedInstances = 0;
    if (source == nullptr || source->m_pInstanceRecords == nullptr) return;
    OvInstanceRecordList* list = source->m_pInstanceRecords;
    if (list->count <= 0) return;
    m_createdInstanceIDs = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * (size_t)list->count, __FILE__, __LINE__, true));
    for (int64_t i = 0; i < list->count; ++i) {
        const OvRoomInstance* rec = list->records[i];
        if (rec == nullptr || rec->objectIndex < 0) continue;
        bool carried = false;
        for (int32_t p = 0; p < g_nPersistentCarried && !carried; ++p)
            carried = g_ppPersistentCarried[p] != nullptr && g_ppPersistentCarried[p]->i_id == rec->id;
        if (carried) continue;

        CInstance* inst = CInstance::Alloc((float)rec->x, (float)rec->y, rec->id, rec->objectIndex, true);
        inst->m_pCreationCode = rec->creationCode >= 0 ? Code_GetEntry(rec->creationCode) : nullptr;
        inst->m_pPreCreationCode = rec->preCreateCode >= 0 ? Code_GetEntry(rec->preCreateCode) : nullptr;
        inst->SetImageScaleX(rec->xscale);
        inst->SetImageScaleY(rec->yscale);
        inst->i_imagespeed = rec->imageSpeed;
        inst->i_imageindex = (float)rec->imageIndex;
        inst->i_imageblend = rec->colour & 0xFFFFFFu;
        inst->i_imagealpha = (float)(rec->colour >> 24) / 255.0f;
        inst->SetImageAngle(rec->angle);
        bool plain = inst->i_imagescalex == 1.0f && inst->i_imagescaley == 1.0f &&
                     inst->i_imageangle == 0.0f && inst->i_imageblend == 0xFFFFFFu &&
                     inst->i_imagealpha == 1.0f;
        if (plain)
            inst->m_Instflags |= INSTFLAG_UNTRANSFORMED;
        else
            inst->m_Instflags &= ~INSTFLAG_UNTRANSFORMED;

        Current_Object = inst->i_objectindex;
        inst->CreatePhysicsBody(this);
        // The room's layer data names the layer through an element made
        // before the instance existed; without one the depth decides.
        CLayerInstanceElement** element = m_instanceElementMap.Find(rec->id);
        if (element != nullptr && *element != nullptr && (*element)->m_pLayer != nullptr)
            CLayerManager::AddInstanceToLayer(this, (*element)->m_pLayer, inst);
        EnterRoom(this, inst);
        if ((inst->m_Instflags & INSTFLAG_ON_LAYER) == 0) CLayerManager::AddInstance(this, inst);
        CollisionMarkDirty(inst);
        m_createdInstanceIDs[m_numCreatedInstances++] = rec->id;
    }
}

// ---------------------------------------------------------------------------
// Leaving the room

void CRoom::DeleteInstance(CInstance* inst, bool dropRoot) {
    OV_ASSERT_NAMED(inst != nullptr, "this!=NULL", "../Files/Instance/Instance_Class", 0);
    if (inst == nullptr) return;
    LeaveRoom(this, inst, dropRoot, false);
}

void CRoom::RemovePersistentInstance(CInstance* inst) {
    OV_ASSERT_NAMED(inst != nullptr, "this!=NULL", "../Files/Instance/Instance_Class", 0);
    if (inst == nullptr) return;
    LeaveRoom(this, inst, false, true);
}

void CRoom::CleanPersistent() {
    for (CInstance* inst = m_pFirstActive; inst != nullptr;) {
        CInstance* next = inst->m_pNextInRoom;
        if (inst->m_Instflags & INSTFLAG_PERSISTENT) Perform_Event(inst, inst, EVENT_CLEANUP, 0);
        inst = next;
    }
}

namespace {

// Deletes the instances of one of the room's lists that carry the destroyed
// flag, counting each off the marked count. They leave their objects' lists
// together first (as ClearList does): one by one, each would search those
// lists from the head. Deleting runs no script, so nothing sees the order
// of the steps.
void DeleteDestroyed(CRoom* room, CInstance* first) {
    std::vector<CInstance*> doomed;
    for (CInstance* inst = first; inst != nullptr; inst = inst->m_pNextInRoom)
        if (inst->m_Instflags & INSTFLAG_DESTROYED) doomed.push_back(inst);
    if (doomed.empty()) return;
    CObjectFr::RemoveInstances(doomed.data(), doomed.size());
    for (CInstance* inst : doomed) {
        inst->m_pObject = nullptr;
        g_InstanceChangeDepth.Remove(inst);
        room->DeleteInstance(inst, true);
        --CInstance::ms_markedCount;
    }
}

} // namespace

void CRoom::RemoveMarked(bool afterCurrentFrame) {
    int64_t threshold = afterCurrentFrame ? g_CurrentRollbackFrame + 1 : g_ConfirmedRollbackFrame;
    if (CInstance::ms_provisionallyDeadCount > 0) {
        for (CInstance* inst = m_pFirstActive; inst != nullptr;) {
            CInstance* next = inst->m_pNextInRoom;
            if ((inst->m_Instflags & INSTFLAG_PROVISIONALLY_DEAD) && inst->m_DestroyedAtFrame < threshold) {
                if ((inst->m_Instflags & INSTFLAG_DESTROY_COMMAND) != 0) {
                    Command_Destroy(inst);
                } else {
                    Perform_Event(inst, inst, EVENT_CLEANUP, 0);
                    if ((inst->m_Instflags & INSTFLAG_DESTROYED) == 0) {
                        inst->m_Instflags |= INSTFLAG_DESTROYED;
                        ++CInstance::ms_markedCount;
                    }
                }
                --CInstance::ms_provisionallyDeadCount;
            }
            inst = next;
        }
    }

    const int32_t marked = CInstance::ms_markedCount;
    const bool bulk = marked > RoomRemoveMarkedRebuildThreshold;
    if (bulk) CleanCollisions();
    if (CInstance::ms_markedCount > 0) {
        DeleteDestroyed(this, m_pFirstActive);
        if (CInstance::ms_markedCount > 0) DeleteDestroyed(this, m_pFirstInactive);
    }
    if (bulk) RebuildTree(true);
    CInstance::ms_markedCount = 0;
}

void CRoom::RemoveDeadInstance(CInstance* inst) {
    if (inst == nullptr) return;
    Room_UnlinkDeactive(this, inst);
    Room_UnlinkActive(this, inst);
    if (g_fGarbageCollection) RemoveGlobalObject(inst);
}

void CRoom::ClearInstances() {
    ClearList(this, false, false);
    m_pFirstActive = m_pLastActive = nullptr;
    m_ActiveCount = 0;
    m_activeDepthIndex.Clear();
    ++m_activeVersion;
    std::vector<CInstance*>().swap(m_activeOrder);
}

void CRoom::ClearDeactiveInstances() {
    ClearList(this, true, false);
    m_pFirstInactive = m_pLastInactive = nullptr;
    m_InactiveCount = 0;
}

void CRoom::ClearManagedInstances() {
    ClearList(this, false, true);
}

// ---------------------------------------------------------------------------
// Activation

void CRoom::UpdateActive() {
    for (CInstance* inst = m_pFirstInactive; inst != nullptr;) {
        CInstance* next = inst->m_pNextInRoom;
        if ((inst->m_Instflags & INSTFLAG_DEACTIVATED) == 0) {
            Room_UnlinkDeactive(this, inst);
            Room_InsertActiveSorted(this, inst);
            if (inst->m_pObject != nullptr) inst->m_pObject->AddInstance(inst);
            CLayerManager::UpdateInstanceActivation(this, inst);
        }
        inst = next;
    }
    for (CInstance* inst = m_pFirstActive; inst != nullptr;) {
        CInstance* next = inst->m_pNextInRoom;
        if (inst->m_Instflags & INSTFLAG_DEACTIVATED) {
            Room_UnlinkActive(this, inst);
            Room_AppendDeactive(this, inst);
            // A deactivated instance leaves the collision tree and lists; its
            // activation marks it dirty, which puts it back.
            CollisionRemove(inst);
            if (inst->m_pObject != nullptr) inst->m_pObject->RemoveInstance(inst);
            CLayerManager::UpdateInstanceActivation(this, inst);
        }
        inst = next;
    }
}

// ---------------------------------------------------------------------------
// Instance records

int CRoom::AddInstanceToStorage(float x, float y, int objectIndex) {
    // The list is rebuilt one record larger in the room's own form: the
    // pointers followed by the records they point at, in one block.
    OvInstanceRecordList* old = m_pInstanceRecords;
    const int64_t n = old != nullptr ? old->count : 0;
    const size_t head = sizeof(int64_t) + sizeof(OvRoomInstance*) * (size_t)(n + 1);
    auto* list = static_cast<OvInstanceRecordList*>(
        MemoryManager::Alloc(head + sizeof(OvRoomInstance) * (size_t)(n + 1), __FILE__, __LINE__, true));
    auto* recs = reinterpret_cast<OvRoomInstance*>(reinterpret_cast<unsigned char*>(list) + head);
    for (int64_t i = 0; i < n; ++i) {
        recs[i] = *old->records[i];
        list->records[i] = &recs[i];
    }
    OvRoomInstance* rec = &recs[n];
    rec->x = (int32_t)x;
    rec->y = (int32_t)y;
    rec->objectIndex = objectIndex;
    rec->id = NewInstanceID();
    // No code: entry 0 would be whichever code the first record of the data
    // file happened to load.
    rec->creationCode = -1;
    rec->preCreateCode = -1;
    rec->xscale = 1.0f;
    rec->yscale = 1.0f;
    rec->imageSpeed = 1.0f;
    rec->imageIndex = 0;
    rec->colour = 0xFFFFFFFFu;
    rec->angle = 0.0f;
    list->records[n] = rec;
    list->count = n + 1;

    if (m_ownsInstanceList) MemoryManager::Free(old);
    m_pInstanceRecords = list;
    m_ownsInstanceList = true;
    return rec->id;
}

void CRoom::ClearStorageInstances() {}

void CRoom::Debug() {
    dbg_csol.Output("Dump active list\n");
    int n = 0;
    for (CInstance* inst = m_pFirstActive; inst != nullptr && n < DEBUG_DUMP_LIMIT;
         inst = inst->m_pNextInRoom, ++n)
        dbg_csol.Output("0x%" PRIxPTR "\t%f\t%s\n", (uintptr_t)inst, (double)inst->i_depth,
                        inst->m_pObject != nullptr && inst->m_pObject->m_pName != nullptr
                            ? inst->m_pObject->m_pName
                            : "");
}
