// CRoom: one room of the game. Two kinds exist at run time: data rooms (one
// per room-table entry, filled from a room record or made by room_add /
// room_duplicate; they hold records, never live instances) and running rooms
// (a copy made with Assign when a room is entered; the current one is
// Run_Room). The room owns its caption, code text, backgrounds, views,
// physics world, tile array, instances and layers; the room record and the
// texts it names lie in the loaded data file unless the room owns private
// copies (m_ownsRecords, or a room made by room_add).
//
// Instance-list operations are defined in room_instances.cpp (see
// room_instances.h); layer operations in the layer manager. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runner/load/header_chunk.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/runner/rooms/room_records.h"
#include "engine/support/containers/hash_map.h"

class CCode;
class CInstance;
class CPhysicsWorld;
class IBuffer;

class CRoom {
public:
    // Eight backgrounds and views at their defaults, empty layer list and id
    // maps (128 slots each), then Clear.
    CRoom();
    // Runs the clean-up events of the room's instances (newer runner mode),
    // each after its destroy-performed flag (0x80) is set so that a destroy
    // from the event does nothing; takes the carried persistent instances out, frees private records, the
    // caption and code text, the physics world, tiles, layers and instances.
    // Run_Room is this room for the duration.
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Back to the defaults: drops the record and its lists (freeing only what
    // the room owns), frees the caption and code text, resets backgrounds and
    // views, removes and frees every instance, frees the tile array and the
    // created-id array, cleans the layers and empties the id maps (their slot
    // arrays stay released until the next load or Assign), and resets the
    // collision tree through its hooks.
    void Clear();
    // Fills a freshly constructed data room from its record inside the loaded
    // file. The record must have been checked (Room_CheckRecord): every list
    // and text it names lies inside the file. Rewrites the code fields of the
    // instance records in place (code index -> code-entry number) and, when
    // the instance list is empty, the record's instance-list offset to 0.
    // More than eight backgrounds or views: the rest are ignored. True.
    bool LoadFromChunk(OvRoom* record, unsigned char* data);
    // Copies source into this room (see the room table for who calls it with
    // which flags). Layers are duplicated; records are shared, or copied when
    // m_ownsRecords is set; with createInstances the record instances and the
    // legacy tiles are made. The source's live instances are copied too.
    void Assign(CRoom* source, bool clearFirst, bool createInstances);
    // Private record storage for a room made at run time: a zeroed record with
    // speed 30, an empty instance list and an empty tile list.
    void CreateWADStorage();

    // --- game-state snapshot (room_serialise.cpp) ---------------------------------------
    // Room record: caption, width, height, speed, persistent, colour (u32),
    // show colour, code text, 8 legacy backgrounds, views switch, 8 views,
    // s32 t + t legacy tiles, s32 l + l layers (list order), s32 a + a active
    // instances, s32 d + d deactivated instances (list order each).
    // A room with a physics world is not written: the script error
    // kRoomSavePhysics is raised first, and false answered when it returns.
    bool Serialise(IBuffer* buffer);
    // Reads a record into a freshly constructed room. Legacy tiles keep their
    // saved ids and leave room_maxtileid as it was; layers and their elements
    // come from the pools with fresh element ids; instances are made of the
    // dummy object and filled by the instance reader. Every count is checked
    // against the bytes left before anything is allocated for it. False when
    // the record is cut short or damaged: the room then holds what was read,
    // and the caller discards it. With registerInstances, RegisterInstances.
    bool DeSerialise(IBuffer* buffer, bool registerInstances);
    // Enters the room's instances in the id table and on their layers, and
    // the active, not deactivated ones in their objects' instance lists.
    void RegisterInstances();

    // Sequence element ids whose runtime data is built; duplicates allowed.
    void AddSeqInstance(int id);
    void RemoveSeqInstance(int id);
    // Layers that carry an effect; no duplicates.
    void AddEffectLayerID(int id);
    void RemoveEffectLayerID(int id);
    void ClearEffectLayerIDs();
    // Takes a physics world (owned); a second one trips the assertion
    // "m_pPhysicsWorld == NULL".
    void SetPhysicsWorld(CPhysicsWorld* world);

    // --- instance lists (room_instances.cpp) -------------------------------------------------
    CInstance* AddInstance(float x, float y, int objectIndex);
    CInstance* AddInstance(float x, float y, int depth, int objectIndex);
    CInstance* AddInstance(float x, float y, CLayer* layer, int objectIndex);
    void AddInstance(CInstance* instance);
    void DeleteInstance(CInstance* instance, bool dropRoot);
    void RemovePersistentInstance(CInstance* instance);
    void CleanPersistent();
    void RemoveMarked(bool afterCurrentFrame);
    void RemoveDeadInstance(CInstance* instance);
    void ClearInstances();
    void ClearDeactiveInstances();
    void ClearManagedInstances();
    void UpdateActive();
    int AddInstanceToStorage(float x, float y, int objectIndex);
    void ClearStorageInstances();
    void Debug();
    // The instance step of Assign: creates the instances of source's records.
    void CreateRecordInstances(CRoom* source);

    // --- legacy tiles, background scrolling, layer update (layer_update.cpp) -------------------
    int AddTile(RTile* tile);
    void SortTiles();
    void ScrollBackground();
    void UpdateLayers();
    void ClearTiles();
    int FindTile(int id);
    void DeleteTile(int index);
    void HideTilesDepth(float depth);
    void ShowTilesDepth(float depth);
    void DeleteTilesDepth(float depth);
    void ShiftTilesDepth(float depth, float dx, float dy);
    int FindTileAtDepth(float depth, float x, float y);
    void DeleteTilesAtDepth(float depth, float x, float y);
    void ChangeTilesDepth(float oldDepth, float newDepth);

    // --- fields ---------------------------------------------------------------------------------------
    // Active instances (m_active): linked through CInstance::m_pNextInRoom /
    // m_pPrevInRoom, ascending by sort depth.
    CInstance* m_pFirstActive = nullptr;
    CInstance* m_pLastActive = nullptr;
    int32_t m_ActiveCount = 0;
    // Sort depth -> first and last instance of its run in m_active; kept by
    // the list primitives (room_instances.h).
    CActiveDepthIndex m_activeDepthIndex;
    // Advances on every change of m_active (the list primitives, ClearInstances).
    uint64_t m_activeVersion = 1;
    // m_active head to tail as an array, for the walks of every frame
    // (active_walk.h); describes the list while m_activeOrderVersion equals
    // m_activeVersion (0: never built).
    std::vector<CInstance*> m_activeOrder;
    uint64_t m_activeOrderVersion = 0;
    // Deactivated instances (m_deactive), in deactivation order.
    CInstance* m_pFirstInactive = nullptr;
    CInstance* m_pLastInactive = nullptr;
    int32_t m_InactiveCount = 0;

    int32_t m_lastTileIndex = -1;
    char* m_pCaption = nullptr; // owned (memory manager)
    int32_t m_speed = 30;
    int32_t m_width = 640;
    int32_t m_height = 480;
    bool m_persistent = false;
    uint32_t m_colour = 0xC0C0C0; // 0x00BBGGRR
    bool m_showColour = true;
    CBackFr m_Backgrounds[ROOM_NUM_BACKGROUNDS];
    bool m_enableViews = false;
    bool m_clearViewBackground = false;
    bool m_clearDisplayBuffer = false;
    CViewFr m_Views[ROOM_NUM_VIEWS];
    char* m_pCodeText = nullptr; // owned; the empty text for compiled code
    CCode* m_pCode = nullptr;    // made by the data room, shared by its copies
    bool m_physicsWorld = false;
    int32_t m_physicsGravityX = 0;
    int32_t m_physicsGravityY = 0;
    float m_physicsPixToMeters = 0.1f;
    // Ids of the instances the last Assign created from records, in record
    // order (memory manager); the room lifecycle runs their creation events.
    int32_t* m_createdInstanceIDs = nullptr;
    int32_t m_numCreatedInstances = 0;
    OvRoom* m_pRoomRecord = nullptr;
    unsigned char* m_pData = nullptr; // kept, not read
    CPhysicsWorld* m_pPhysicsWorld = nullptr;
    // Legacy tiles: the tile-record count of a data room, the RTile count of a
    // running room; m_tiles has m_tilesCapacity slots (memory manager).
    int32_t m_numTiles = 0;
    int32_t m_tilesCapacity = 0;
    RTile* m_tiles = nullptr;
    OvTileRecordList* m_pTileRecords = nullptr;
    OvInstanceRecordList* m_pInstanceRecords = nullptr; // null when none
    char* m_pName = nullptr;                            // owned
    // A duplicate whose record and record lists are its own copies.
    bool m_ownsRecords = false;

    // Layers (layer manager): depth-ordered list and id maps.
    LinkedList<CLayer> m_layerList;
    CLayerDepthIndex m_layerDepthIndex;
    CHashMap<int, CLayer*, 7> m_layerMap;
    CHashMap<int, CLayerElementBase*, 7> m_elementMap;
    CLayerElementBase* m_pLastElement = nullptr;
    CHashMap<int, CLayerInstanceElement*, 7> m_instanceElementMap;

    // Element ids of built sequence elements; ids of layers with an effect.
    int32_t* m_seqInstanceIDs = nullptr;
    int32_t m_numSeqInstanceIDs = 0;
    int32_t m_capSeqInstanceIDs = 0;
    int32_t* m_effectLayerIDs = nullptr;
    int32_t m_numEffectLayerIDs = 0;
    int32_t m_capEffectLayerIDs = 0;

private:
    // What this room allocated and frees: the record (room_add, duplicates)
    // and the two pointer lists. Shared lists of a running room are not its own.
    bool m_privateRecord = false;
    bool m_ownsInstanceList = false;
    bool m_ownsTileList = false;
    void FreePrivateRecords();
    void ResetMaps();
};

// "ERROR: game_save unavailable for rooms using physics".
extern const char kRoomSavePhysics[];

// The room being run; null before the first room and between rooms.
extern CRoom* Run_Room;

// True when p lies within the loaded data file (g_pWADBaseAddress to
// g_pWADEndAddress, both included). Texts and tables there are never freed.
bool MemoryInWad(const void* p);

// Checks a room record at file offset `at` of an image of imageSize bytes
// before it is loaded: the record, its name and caption, its four lists and
// every entry, and (by layout) its layer and sequence lists with every layer
// record and its type data lie inside the file. On failure `what` names the
// fault, `where` its file offset, and false is returned.
bool Room_CheckRecord(const unsigned char* image, uint32_t imageSize, uint32_t at, const char** what,
                      uint32_t* where);
