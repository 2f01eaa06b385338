#include "engine/runner/frame/room_lifecycle.h"

#include <cstdio>
#include <cstring>

#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/support/console.h"
#include "engine/runner/frame/instance_bookkeeping.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/support/run_globals.h"
#include "engine/runner/frame/run_state.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/events.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/object_base.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"

cArray<CRoom*> Run_Room_List;
cArray<CInstance*> persinst;
cArray<char*> persinstlayernames;
int32_t persnumb = 0;
char* g_pGameStateLoadName = nullptr;

namespace {

// Carried: persistent and neither marked, deactivated nor provisionally dead.
constexpr uint32_t CARRY_MASK =
    INSTFLAG_DESTROYED | INSTFLAG_DEACTIVATED | INSTFLAG_PERSISTENT | INSTFLAG_PROVISIONALLY_DEAD;
constexpr int OTHER_GAME_START = 2;
constexpr int OTHER_GAME_END = 3;
constexpr int OTHER_ROOM_START = 4;
constexpr int OTHER_ROOM_END = 5;
constexpr int CARRY_ARRAY_SIZE = 10;

// Resizes a pointer array to exactly n slots; new slots are null. Slots cut
// off are not disposed of here: callers deal with their contents first.
template <typename T> void ResizeArray(cArray<T*>& array, uint64_t n) {
    if (n == array.m_length) return;
    if (n == 0) {
        MemoryManager::Free(array.m_pArray);
        array.m_pArray = nullptr;
        array.m_length = 0;
        return;
    }
    auto* items = static_cast<T**>(
        MemoryManager::ReAlloc(array.m_pArray, sizeof(T*) * (size_t)n, __FILE__, __LINE__, false));
    if (items == nullptr) return;
    for (uint64_t i = array.m_length; i < n; ++i)
        items[i] = nullptr;
    array.m_pArray = items;
    array.m_length = n;
}

char* CopyText(const char* text) {
    if (text == nullptr) return nullptr;
    size_t n = strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    memcpy(copy, text, n);
    return copy;
}

void FreeCarriedNames() {
    for (uint64_t i = 0; i < persinstlayernames.m_length; ++i) {
        MemoryManager::Free(persinstlayernames.m_pArray[i]);
        persinstlayernames.m_pArray[i] = nullptr;
    }
}

// Drops the carried instances (they stay alive: the collector owns them) and
// their names.
void DropCarried() {
    for (uint64_t i = 0; i < persinst.m_length; ++i)
        persinst.m_pArray[i] = nullptr;
    FreeCarriedNames();
    ResizeArray(persinst, 0);
    ResizeArray(persinstlayernames, 0);
    persnumb = 0;
}

void AppendCarried(CInstance* inst, char* layerName) {
    if ((uint64_t)persnumb >= persinst.m_length) {
        ResizeArray(persinst, (uint64_t)persnumb + 5);
        ResizeArray(persinstlayernames, (uint64_t)persnumb + 5);
        if ((uint64_t)persnumb >= persinst.m_length || (uint64_t)persnumb >= persinstlayernames.m_length) {
            MemoryManager::Free(layerName);
            return;
        }
    }
    persinst.m_pArray[persnumb] = inst;
    persinstlayernames.m_pArray[persnumb] = layerName;
    ++persnumb;
}

void EnterIDTable(CInstance* inst) {
    if (Instance_IDTable()->Find(inst->i_id) != inst) Instance_IDTable()->Insert(inst->i_id, inst);
}

// Applies pending list changes and deletes marked instances.
void SettleRoom(bool afterCurrentFrame) {
    UpdateActiveLists();
    if (Run_Room != nullptr) Run_Room->RemoveMarked(afterCurrentFrame);
}

// Runs a code entry for an instance as self and other.
void RunCode(CInstance* inst, CCode* code) {
    RValue result = {{0}, 0, VALUE_UNSET};
    Code_Execute(inst, inst, code, &result, 0);
    FREE_RValue(&result);
}

// Deletes a running room that is not the current one's kept copy. Carried
// instances have been taken out already, so the room's destruction cannot
// reach them.
void DestroyRunningRoom(CRoom* room) {
    CInstance** carried = g_ppPersistentCarried;
    int32_t count = g_nPersistentCarried;
    g_ppPersistentCarried = nullptr;
    g_nPersistentCarried = 0;
    delete room;
    g_ppPersistentCarried = carried;
    g_nPersistentCarried = count;
}

} // namespace

void RoomLifecycle_FreeRunningRooms() {
    for (uint64_t i = 0; i < Run_Room_List.m_length; ++i) {
        CRoom* room = Run_Room_List.m_pArray[i];
        Run_Room_List.m_pArray[i] = nullptr;
        if (room == nullptr) continue;
        if (Run_Room == room) Run_Room = nullptr;
        DestroyRunningRoom(room);
    }
    ResizeArray(Run_Room_List, 0);
}

void RoomLifecycle_ReplaceRunningRooms(CRoom* const* rooms, uint64_t count) {
    for (uint64_t i = 0; i < Run_Room_List.m_length; ++i) {
        CRoom* room = Run_Room_List.m_pArray[i];
        Run_Room_List.m_pArray[i] = nullptr;
        if (room == nullptr) continue;
        if (g_isTarsel)
            for (CViewFr& view : room->m_Views)
                view.m_cameraID = -1;
        if (Run_Room == room) Run_Room = nullptr;
        DestroyRunningRoom(room);
    }
    ResizeArray(Run_Room_List, count);
    for (uint64_t i = 0; i < count && i < Run_Room_List.m_length; ++i)
        Run_Room_List.m_pArray[i] = rooms[i];
}

namespace {

// Places the carried instances in the room that is starting (carry order).
void PlaceCarriedInstances(CRoom* room) {
    for (int32_t i = 0; i < persnumb; ++i) {
        CInstance* carried = persinst.m_pArray[i];
        const char* layerName = persinstlayernames.m_pArray[i];
        persinst.m_pArray[i] = nullptr;
        if (carried == nullptr) continue;

        int layerID = -1;
        if (layerName != nullptr) {
            CLayer* layer = CLayerManager::GetLayerFromName(room, layerName);
            if (layer == nullptr) layer = CLayerManager::AddLayer(room, (int)carried->i_depth, layerName);
            if (layer != nullptr) layerID = layer->m_id;
        }

        CInstance* same = nullptr;
        for (CInstance* p = room->m_pFirstActive; p != nullptr; p = p->m_pNextInRoom)
            if (p->i_id == carried->i_id) {
                same = p;
                break;
            }

        CInstance* placed;
        if (same != nullptr) {
            // A record of the room made an instance with the carried id after
            // all: it takes over the carried state instead of a second copy.
            if (g_isTarsel) {
                same->i_depth = carried->i_depth;
                CLayerManager::RemoveInstance(room, same);
            }
            same->Assign(carried, true);
            same->RebuildPhysicsBody(room);
            same->m_Instflags &= ~INSTFLAG_ON_LAYER;
            same->m_Instflags |= INSTFLAG_CREATION_RUN;
            placed = same;
        } else {
            if (carried->m_pObject != nullptr) carried->m_pObject->AddInstance(carried);
            carried->MarkBBoxStale();
            if (CLayerInstanceElement** stale = room->m_instanceElementMap.Find(carried->i_id);
                stale != nullptr && *stale != nullptr)
                CLayerManager::RemoveElement(room, (*stale)->m_id, true, false);
            carried->RebuildPhysicsBody(room);
            Room_InsertActiveSorted(room, carried);
            EnterIDTable(carried);
            carried->m_Instflags |= INSTFLAG_CREATION_RUN;
            placed = carried;
            CObjectFr* object = carried->m_pObject;
            if (object != nullptr &&
                (object->m_Flags & (OBJ_FLAG_COLLISION_EVENTS | OBJ_FLAG_IN_COLLISION)) == 0)
                for (CObjectFr* up = object->m_pParent; up != nullptr; up = up->m_pParent)
                    if (up->m_Flags & (OBJ_FLAG_COLLISION_EVENTS | OBJ_FLAG_IN_COLLISION)) {
                        object->m_Flags |= OBJ_FLAG_IN_COLLISION;
                        break;
                    }
        }
        placed->m_nLayerID = layerID;
        CLayerManager::AddInstance(room, placed);
        if (CLayer* layer = CLayerManager::GetLayerFromID(room, layerID); layer != nullptr)
            placed->i_depth = (float)layer->m_depth;
        placed->m_Instflags &= ~INSTFLAG_IN_COLLISION_TREE;
    }
    DropCarried();
}

// Pre-create, pre-creation code, create and creation code of the instances
// the room's records made, in record order.
void RunCreationEvents(CRoom* room) {
    for (int32_t i = 0; i < room->m_numCreatedInstances; ++i) {
        CInstance* inst = Instance_Find(room->m_createdInstanceIDs[i]);
        if (inst == nullptr) continue;
        if (inst->m_Instflags & INSTFLAG_CREATION_RUN) {
            inst->m_Instflags &= ~INSTFLAG_CREATION_RUN;
            continue;
        }
        if (inst->m_Instflags & (INSTFLAG_DESTROYED | INSTFLAG_PROVISIONALLY_DEAD)) continue;
        Perform_Event_Object(inst, inst, inst->i_objectindex, EVENT_PRE_CREATE, 0);
        if (inst->m_pPreCreationCode != nullptr) RunCode(inst, inst->m_pPreCreationCode);
        Perform_Event_Object(inst, inst, inst->i_objectindex, EVENT_CREATE, 0);
        if (inst->m_pCreationCode != nullptr) RunCode(inst, inst->m_pCreationCode);
        inst->m_Instflags |= INSTFLAG_CREATED;
    }
    MemoryManager::Free(room->m_createdInstanceIDs);
    room->m_createdInstanceIDs = nullptr;
    room->m_numCreatedInstances = 0;
}

void RunRoomCreationCode(CRoom* room) {
    int32_t object = Current_Object;
    int32_t type = Current_Event_Type;
    int32_t number = Current_Event_Number;
    Current_Object = -1;
    Current_Event_Type = -2;
    Current_Event_Number = -1;
    struct Restore {
        int32_t object, type, number;
        ~Restore() {
            Current_Object = object;
            Current_Event_Type = type;
            Current_Event_Number = number;
        }
    } restore{object, type, number};
    // The collector owns the stand-in instance, as it owns every instance.
    auto* self = new CInstance(0.0f, 0.0f, 0, g_DummyObjectIndex, false);
    RunCode(self, room->m_pCode);
}

} // namespace

void Game_Prepare() {
    if (g_isTarsel) {
        Draw_Color = g_InitialDrawColor;
        g_GameTimer.SetFrameRate(g_WadGameSpeed);
    }
    Score = 0;
    Lives = -1;
    Cursor_Sprite = -1;
    Cursor_Subimage = 0;
    Transition_Kind = 0;
    g_RunnerFrameServices.setWindowCursor(option_showcursor ? 0 : -1);
    g_RunnerFrameServices.applyTextureInterpolation();
}

void StartGame() {
    g_RunnerFrameServices.effectsInit();
    rel_csol.Output("Done g_EffectsManager.Init()\n");
    g_RunnerFrameServices.renderStatesRestoreAndSave();
    rel_csol.Output("Done RenderStateManager\n");
    Create_Object_Lists();
    rel_csol.Output("Done ObjectLists\n");
    if (!g_RunnerFrameServices.extensionInitialize()) {
        // Nothing to step without a room: the game stops here.
        dbg_csol.Output("Extension initialisation failed: the game does not start\n");
        Run_Running = false;
        return;
    }
    rel_csol.Output("Done Extension_Initialize\n");

    uint64_t rooms = (uint64_t)(Room_Number() > 0 ? Room_Number() : 0);
    for (uint64_t i = rooms; i < Run_Room_List.m_length; ++i) {
        CRoom* room = Run_Room_List.m_pArray[i];
        Run_Room_List.m_pArray[i] = nullptr;
        if (room == nullptr) continue;
        if (Run_Room == room) Run_Room = nullptr;
        DestroyRunningRoom(room);
    }
    ResizeArray(Run_Room_List, rooms);

    if (persnumb > 0) {
        rel_csol.Output("Doing Persistent Instances\n");
        for (int32_t i = 0; i < persnumb; ++i)
            persinst.m_pArray[i] = nullptr;
        rel_csol.Output("Done Persistent Instances\n");
    }
    DropCarried();

    if (!g_RunnerFrameServices.debuggerWaiting()) {
        if (New_Room == -100 || New_Room == -400) {
            dbg_csol.Output("Game ended before loading first room\n");
            Run_Running = false;
            return;
        }
        if (New_Room == -1 || New_Room == -200) New_Room = Room_First();
        if (New_Room < 0) {
            // An empty room order leaves nothing to start.
            dbg_csol.Output("Game ended: no room to start\n");
            New_Room = -1;
            Run_Running = false;
            return;
        }
        rel_csol.Output("About to startroom\n");
        StartRoom(New_Room, true);
        if (New_Room >= 0) SwitchRoom(New_Room);
    }
    MemoryManager::DumpMemory(nullptr, nullptr, false);
}

void StartRoom(int room, bool newGame) {
    New_Room = -1;
    if (!Room_Exists(room)) {
        // A room number without room data: ending the game is the only sound
        // way on, since there is no room to run.
        dbg_csol.Output("Unexisting room number: %d\n", room);
        New_Room = -400;
        return;
    }
    if (newGame) g_RunnerFrameServices.ioClear();
    g_RunnerFrameServices.effectClear();

    if (Run_Room_List.m_length < (uint64_t)room + 1) ResizeArray(Run_Room_List, (uint64_t)room + 1);
    CLayerManager::OnRoomStart();
    Current_Room = room;
    CRoom* running = Run_Room_List.m_pArray[room];
    Run_Room = running;

    bool fresh = running == nullptr;
    if (!fresh) {
        for (CInstance* p = running->m_pFirstActive; p != nullptr; p = p->m_pNextInRoom) {
            if (p->m_pObject != nullptr) p->m_pObject->AddInstance(p);
            p->RebuildPhysicsBody(running);
            EnterIDTable(p);
            p->m_Instflags &= ~INSTFLAG_IN_COLLISION_TREE;
            CollisionMarkDirty(p);
        }
        for (CInstance* p = running->m_pFirstInactive; p != nullptr; p = p->m_pNextInRoom) {
            p->RebuildPhysicsBody(running);
            p->m_Instflags &= ~INSTFLAG_IN_COLLISION_TREE;
        }
    } else {
        running = new CRoom();
        Run_Room_List.m_pArray[room] = running;
        Run_Room = running;
        g_ppPersistentCarried = persinst.m_pArray;
        g_nPersistentCarried = persnumb;
        running->Assign(Room_Data(room), false, true);
        g_ppPersistentCarried = nullptr;
        g_nPersistentCarried = 0;
        Run_Room = running;
    }

    // One rebuild serves both a kept room and a new one.
    RebuildTree(true);
    if (g_isTarsel) g_RunnerFrameServices.cameraRoomStart();
    CLayerManager::BuildRoomLayerRuntimeData(running);
    g_RunnerFrameServices.particlesAddToLayers();
    g_RunnerFrameServices.drawRoomSetSize();

    PlaceCarriedInstances(running);

    if (fresh) RunCreationEvents(running);
    SettleRoom(false);

    if (newGame) {
        Perform_Event_All(EVENT_OTHER, OTHER_GAME_START);
        SettleRoom(false);
    }
    if (fresh && running->m_pCode != nullptr && Run_Room == running) RunRoomCreationCode(running);
    Perform_Event_All(EVENT_OTHER, OTHER_ROOM_START);
    g_RunnerFrameServices.effectsRoomEvent("room_start");
    SettleRoom(false);
}

void EndRoom(bool endGame) {
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    g_RunnerFrameServices.cameraRoomEnd(room);

    SettleRoom(true);

    int32_t pending = New_Room;
    New_Room = -1;
    g_RunnerFrameServices.effectsRoomEvent("room_end");
    Perform_Event_All(EVENT_OTHER, OTHER_ROOM_END);
    SettleRoom(true);
    if (endGame) {
        Perform_Event_All(EVENT_OTHER, OTHER_GAME_END);
        room->CleanPersistent();
        SettleRoom(true);
    }
    New_Room = pending;

    g_RunnerFrameServices.particlesRemoveFromLayers();
    g_RunnerFrameServices.deleteVirtualKeys();
    room->UpdateActive();
    g_InstanceActivateDeactive.Clear();

    FreeCarriedNames();
    for (uint64_t i = 0; i < persinst.m_length; ++i)
        persinst.m_pArray[i] = nullptr;
    persnumb = 0;
    ResizeArray(persinst, CARRY_ARRAY_SIZE);
    ResizeArray(persinstlayernames, CARRY_ARRAY_SIZE);

    for (CInstance* p = room->m_pFirstActive; p != nullptr; p = p->m_pNextInRoom) {
        p->DestroyPhysicsBody();
        if ((p->m_Instflags & CARRY_MASK) != INSTFLAG_PERSISTENT) continue;
        char* name = nullptr;
        if (CLayer* layer = CLayerManager::GetLayerFromID(room, p->m_nLayerID);
            layer != nullptr && (p->m_Instflags & INSTFLAG_ON_LAYER) && !layer->m_dynamic)
            name = CopyText(layer->m_pName);
        AppendCarried(p, name);
    }

    // Every room lets go of the carried instances here, so destroying a room
    // that is not kept can never take them with it.
    for (int32_t i = 0; i < persnumb; ++i)
        room->RemovePersistentInstance(persinst.m_pArray[i]);

    SettleRoom(true);
    g_ActiveListDirty = true;
    g_DeactiveListDirty = true;

    if (room->m_persistent) {
        for (CInstance* p = room->m_pFirstActive; p != nullptr; p = p->m_pNextInRoom) {
            if (p->m_Instflags & (INSTFLAG_NO_EVENTS | INSTFLAG_PERSISTENT)) continue;
            if (p->m_pObject != nullptr) p->m_pObject->RemoveInstance(p);
            int32_t layerID = p->m_nLayerID;
            CLayerManager::RemoveInstance(room, p);
            p->m_nLayerID = layerID;
            p->RemoveFromIDTable();
        }
        CLayerManager::CleanRoomLayerRuntimeData(room);
        CleanCollisions();
    } else {
        CLayerManager::CleanRoomLayerRuntimeData(room);
        for (uint64_t i = 0; i < Run_Room_List.m_length; ++i)
            if (Run_Room_List.m_pArray[i] == room) Run_Room_List.m_pArray[i] = nullptr;
        DestroyRunningRoom(room);
        if (Run_Room == room) Run_Room = nullptr;
    }
    g_InstanceActivateDeactive.Clear();
}

void SwitchRoom(int room) {
    if (g_isTarsel && g_DebugBuild == 0) {
        char text[512];
        snprintf(text, sizeof text, "Room switch from %s to %s", Room_Name(Current_Room), Room_Name(room));
        g_RunnerFrameServices.debugAddTag(text);
    }
    memLogEvent("SwitchRoom to %s", Room_Name(room));
    EndRoom(false);
    StartRoom(room, false);
}

void Run_EndGame() {
    try {
        EndRoom(true);
    } catch (const OvFRLException& e) {
        OvCatchFRLException(e);
    }
    RoomLifecycle_FreeRunningRooms();
    Run_Room = nullptr;
    try {
        if (!g_RunnerFrameServices.extensionFinalize()) return;
        g_RunnerFrameServices.setWindowCursor(0);
        g_RunnerFrameServices.audioStopAll();
        g_RunnerFrameServices.textResetToDefault();
        g_RunnerFrameServices.renderStatesReset();
        CleanCollisions();
        g_RunnerFrameServices.effectsClean();
        DoGenerationalGC(4);
    } catch (const OvFRLException& e) {
        OvCatchFRLException(e);
    }
}

void LoadGame() {
    New_Room = -1;
    g_RunnerFrameServices.ioClear();
    g_RunnerFrameServices.gameStateLoad(g_pGameStateLoadName);
}

void RoomLifecycle_Reset() {
    DropCarried();
    RoomLifecycle_FreeRunningRooms();
    Run_Room = nullptr;
    Current_Room = 0;
    MemoryManager::Free(g_pGameStateLoadName);
    g_pGameStateLoadName = nullptr;
}
