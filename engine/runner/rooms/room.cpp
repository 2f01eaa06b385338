// The room model: construction, loading from a room record, copying,
// clearing and destruction, and the checks a room record passes before it
// is loaded.
#include "engine/runner/rooms/room.h"

#include <cstring>

#include "engine/render/background.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "engine/runner/collision/collision_bookkeeping.h"

CRoom* Run_Room = nullptr;

bool MemoryInWad(const void* p) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    return g_pWADBaseAddress != nullptr && c >= g_pWADBaseAddress && c <= g_pWADEndAddress;
}

namespace {

// Frees a text the room owns; a text inside the loaded file is only dropped.
void FreeOwnedText(char*& text) {
    if (text != nullptr && !MemoryInWad(text)) MemoryManager::Free(text);
    text = nullptr;
}

template <typename M> void ReleaseMap(M& map) {
    MemoryManager::Free(map.m_elements);
    map.m_elements = nullptr;
    map.m_numUsed = 0;
}

template <typename M> void FreshMap(M& map) {
    MemoryManager::Free(map.m_elements);
    map.m_elements = nullptr;
    map.m_curSize = 128;
    map.Init();
}

void AppendId(int32_t*& items, int32_t& count, int32_t& capacity, int id) {
    if (count >= capacity) {
        int32_t grown = capacity > 0 ? capacity * 2 : 1;
        auto* p = static_cast<int32_t*>(
            MemoryManager::ReAlloc(items, sizeof(int32_t) * (size_t)grown, __FILE__, __LINE__, false));
        if (p == nullptr) return;
        items = p;
        capacity = grown;
    }
    items[count++] = id;
}

void RemoveId(int32_t* items, int32_t& count, int id) {
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] == id) {
            items[i] = items[--count];
            return;
        }
    }
}

RTile TileFromRecord(const OvRoomTile& r) {
    RTile t;
    t.x = (float)r.x;
    t.y = (float)r.y;
    t.index = r.index;
    t.left = r.left;
    t.top = r.top;
    t.width = r.width;
    t.height = r.height;
    t.depth = (float)r.depth;
    t.id = r.id;
    t.xscale = r.xscale;
    t.yscale = r.yscale;
    t.blend = r.colour & 0xFFFFFF;
    t.alpha = (float)(r.colour >> 24) / 255.0f;
    t.visible = true;
    return t;
}

const OvList* ListAt(const unsigned char* data, uint32_t offset) {
    return offset != 0 ? reinterpret_cast<const OvList*>(data + offset) : nullptr;
}

// A private record list of `count` records copied from `source` (null: none),
// records stored right behind the pointer table in the same block.
template <typename List, typename Rec> List* CopyRecordList(const List* source) {
    int64_t n = source != nullptr ? source->count : 0;
    size_t head = sizeof(int64_t) + sizeof(Rec*) * (size_t)(n > 0 ? n : 1);
    auto* list =
        static_cast<List*>(MemoryManager::Alloc(head + sizeof(Rec) * (size_t)n, __FILE__, __LINE__, true));
    list->count = n;
    Rec* recs = reinterpret_cast<Rec*>(reinterpret_cast<unsigned char*>(list) + head);
    for (int64_t i = 0; i < n; ++i) {
        recs[i] = *source->records[i];
        list->records[i] = &recs[i];
    }
    return list;
}

} // namespace

CRoom::CRoom() : m_layerList(1) {
    Clear();
    ResetMaps();
}

void CRoom::ResetMaps() {
    FreshMap(m_layerMap);
    FreshMap(m_elementMap);
    FreshMap(m_instanceElementMap);
    m_pLastElement = nullptr;
}

void CRoom::FreePrivateRecords() {
    if (m_ownsInstanceList) MemoryManager::Free(m_pInstanceRecords);
    if (m_ownsTileList) MemoryManager::Free(m_pTileRecords);
    if (m_privateRecord) MemoryManager::Free(m_pRoomRecord);
    m_privateRecord = m_ownsInstanceList = m_ownsTileList = false;
    m_pRoomRecord = nullptr;
    m_pTileRecords = nullptr;
    m_pInstanceRecords = nullptr;
}

void CRoom::Clear() {
    FreePrivateRecords();
    FreeOwnedText(m_pCaption);
    FreeOwnedText(m_pCodeText);
    m_height = 480;
    m_speed = 30;
    m_width = 640;
    m_persistent = false;
    m_colour = 0xC0C0C0;
    m_showColour = true;
    m_physicsWorld = false;
    for (CBackFr& b : m_Backgrounds)
        b = CBackFr();
    m_enableViews = m_clearViewBackground = m_clearDisplayBuffer = false;
    for (CViewFr& v : m_Views) {
        int32_t camera = v.m_cameraID;
        v = CViewFr();
        if (!g_isTarsel) v.m_cameraID = camera;
    }
    ClearInstances();
    ClearDeactiveInstances();
    MemoryManager::Free(m_createdInstanceIDs);
    m_createdInstanceIDs = nullptr;
    m_numCreatedInstances = 0;
    MemoryManager::Free(m_tiles);
    m_tiles = nullptr;
    m_tilesCapacity = 0;
    m_numTiles = 0;
    m_lastTileIndex = -1;
    CLayerManager::CleanRoomLayers(this);
    ReleaseMap(m_layerMap);
    ReleaseMap(m_elementMap);
    ReleaseMap(m_instanceElementMap);
    m_pLastElement = nullptr;
    m_numSeqInstanceIDs = 0;
    CleanCollisions();
    RebuildTree(true);
    // A cleared room ends what the first query over all instances started.
    g_fast_collision_add_all_objects = false;
}

bool CRoom::LoadFromChunk(OvRoom* record, unsigned char* data) {
    Clear();
    ResetMaps();
    m_pRoomRecord = record;
    m_pData = data;
    MemoryManager::Free(m_pName);
    m_pName = OvStrDup(reinterpret_cast<const char*>(data + record->name));
    m_pCaption =
        record->caption != 0 ? OvStrDup(reinterpret_cast<const char*>(data + record->caption)) : nullptr;
    m_width = record->width;
    m_height = record->height;
    m_speed = record->speed;
    m_persistent = record->persistent != 0;
    m_colour = record->colour;
    m_showColour = record->showColour != 0;
    // Compiled code: the creation code runs from its code object; the text is empty.
    m_pCodeText = OvStrDup("");
    m_pCode = record->creationCode != -1 ? new CCode(record->creationCode, false) : nullptr;
    m_enableViews = (record->flags & 1) != 0;
    m_clearViewBackground = (record->flags & 2) != 0;
    m_clearDisplayBuffer = (record->flags & 4) == 0;

    m_physicsWorld = false;
    if (g_wadVersion >= 6) {
        m_physicsWorld = record->physics != 0;
        m_physicsGravityX = (int32_t)record->gravityX;
        m_physicsGravityY = (int32_t)record->gravityY;
        m_physicsPixToMeters = record->pixToMeters;
        if (m_physicsWorld) {
            // Data files of the current major version step physics at the game speed.
            const int updateSpeed = g_isTarsel ? (int)g_WadGameSpeed : m_speed;
            CPhysicsWorld* world = g_RunnerDataServices.newPhysicsWorld(
                m_physicsPixToMeters, updateSpeed, (float)m_physicsGravityX, (float)m_physicsGravityY);
            if (world != nullptr) SetPhysicsWorld(world);
        }
    }

    // A record lists at most eight backgrounds and views; further entries are ignored.
    const OvList* backgrounds = ListAt(data, record->backgrounds);
    for (uint32_t i = 0; backgrounds != nullptr && i < backgrounds->count && i < ROOM_NUM_BACKGROUNDS; ++i) {
        const auto* r = reinterpret_cast<const OvRoomBackground*>(data + backgrounds->offsets[i]);
        CBackFr& b = m_Backgrounds[i];
        b.m_visible = r->visible != 0;
        b.m_foreground = r->foreground != 0;
        b.m_index = r->index;
        b.m_x = (float)r->x;
        b.m_y = (float)r->y;
        b.m_htiled = r->htiled != 0;
        b.m_vtiled = r->vtiled != 0;
        b.m_hspeed = (float)r->hspeed;
        b.m_vspeed = (float)r->vspeed;
        b.m_blend = 0xFFFFFF;
        b.m_alpha = 1.0f;
        if (r->stretch != 0 && Background_Exists(r->index)) {
            CBackground* bg = Background_Data(r->index);
            if (bg->GetWidth() > 0) b.m_xscale = (float)m_width / (float)bg->GetWidth();
            if (bg->GetHeight() > 0) b.m_yscale = (float)m_height / (float)bg->GetHeight();
        }
    }
    const OvList* views = ListAt(data, record->views);
    for (uint32_t i = 0; views != nullptr && i < views->count && i < ROOM_NUM_VIEWS; ++i) {
        const auto* r = reinterpret_cast<const OvRoomView*>(data + views->offsets[i]);
        CViewFr& v = m_Views[i];
        v.m_visible = r->visible != 0;
        v.m_xview = (float)r->xview;
        v.m_yview = (float)r->yview;
        v.m_wview = (float)r->wview;
        v.m_hview = (float)r->hview;
        v.m_xport = r->xport;
        v.m_yport = r->yport;
        v.m_wport = r->wport;
        v.m_hport = r->hport;
        v.m_hborder = r->hborder;
        v.m_vborder = r->vborder;
        v.m_followHSpeed = r->hspeed;
        v.m_followVSpeed = r->vspeed;
        v.m_followObject = r->object;
        v.m_angle = 0.0f;
        if (g_isTarsel) v.m_cameraID = g_RunnerDataServices.createViewCamera(r);
    }

    const OvList* instances = ListAt(data, record->instances);
    if (instances != nullptr && instances->count != 0) {
        uint32_t n = instances->count;
        m_pInstanceRecords = static_cast<OvInstanceRecordList*>(
            MemoryManager::Alloc(sizeof(int64_t) + sizeof(OvRoomInstance*) * n, __FILE__, __LINE__, true));
        m_ownsInstanceList = true;
        m_pInstanceRecords->count = n;
        for (uint32_t i = 0; i < n; ++i) {
            auto* r = reinterpret_cast<OvRoomInstance*>(data + instances->offsets[i]);
            r->creationCode = Code_CreateEntry((unsigned)r->creationCode, false);
            r->preCreateCode = Code_CreateEntry((unsigned)r->preCreateCode, false);
            m_pInstanceRecords->records[i] = r;
        }
    } else {
        record->instances = 0;
    }

    const OvList* tiles = ListAt(data, record->tiles);
    uint32_t nt = tiles != nullptr ? tiles->count : 0;
    m_numTiles = (int32_t)nt;
    m_pTileRecords = static_cast<OvTileRecordList*>(MemoryManager::Alloc(
        sizeof(int64_t) + sizeof(OvRoomTile*) * (nt > 0 ? nt : 1), __FILE__, __LINE__, true));
    m_ownsTileList = true;
    m_pTileRecords->count = nt;
    for (uint32_t i = 0; i < nt; ++i)
        m_pTileRecords->records[i] = reinterpret_cast<OvRoomTile*>(data + tiles->offsets[i]);

    if ((int32_t)record->flags >= 0x20000 && record->layers != 0)
        CLayerManager::BuildRoomLayers(this, reinterpret_cast<OvRoomLayers*>(data + record->layers));
    // Room sequences (flags >= 0x30000) are built by the sequence manager, which this runtime does not have
    // yet.
    return true;
}

void CRoom::CreateWADStorage() {
    FreePrivateRecords();
    m_pRoomRecord = static_cast<OvRoom*>(MemoryManager::Alloc(sizeof(OvRoom), __FILE__, __LINE__, true));
    m_pRoomRecord->speed = 30;
    // Non-zero list offsets mark the instance and tile lists as present.
    m_pRoomRecord->instances = 1;
    m_pRoomRecord->tiles = 1;
    m_pTileRecords = CopyRecordList<OvTileRecordList, OvRoomTile>(nullptr);
    m_pInstanceRecords = nullptr;
    m_privateRecord = m_ownsTileList = true;
}

void CRoom::Assign(CRoom* s, bool clearFirst, bool createInstances) {
    if (clearFirst) Clear();
    if (s == nullptr) return;
    FreeOwnedText(m_pCaption);
    FreeOwnedText(m_pCodeText);
    m_pCaption = s->m_pCaption != nullptr ? OvStrDup(s->m_pCaption) : nullptr;
    m_pCodeText = s->m_pCodeText != nullptr ? OvStrDup(s->m_pCodeText) : nullptr;
    m_width = s->m_width;
    m_height = s->m_height;
    m_speed = s->m_speed;
    m_persistent = s->m_persistent;
    m_colour = s->m_colour;
    m_showColour = s->m_showColour;
    m_pCode = s->m_pCode;
    m_physicsWorld = s->m_physicsWorld;
    m_physicsGravityX = s->m_physicsGravityX;
    m_physicsGravityY = s->m_physicsGravityY;
    m_physicsPixToMeters = s->m_physicsPixToMeters;
    for (int i = 0; i < ROOM_NUM_BACKGROUNDS; ++i)
        m_Backgrounds[i] = s->m_Backgrounds[i];
    m_enableViews = s->m_enableViews;
    m_clearViewBackground = s->m_clearViewBackground;
    m_clearDisplayBuffer = s->m_clearDisplayBuffer;
    for (int i = 0; i < ROOM_NUM_VIEWS; ++i) {
        // Everything but the surface; cameras are cloned by the camera manager when there is one.
        int32_t surface = m_Views[i].m_surfaceID;
        int32_t camera = m_Views[i].m_cameraID;
        m_Views[i] = s->m_Views[i];
        m_Views[i].m_surfaceID = surface;
        m_Views[i].m_cameraID =
            g_isTarsel ? g_RunnerDataServices.cloneCamera(s->m_Views[i].m_cameraID) : camera;
    }
    if (s->m_pPhysicsWorld != nullptr) {
        g_RunnerDataServices.deletePhysicsWorld(m_pPhysicsWorld);
        m_pPhysicsWorld = g_RunnerDataServices.copyPhysicsWorld(s->m_pPhysicsWorld);
    }
    CLayerManager::DuplicateRoomLayers(this, s);

    if (m_ownsRecords) {
        FreePrivateRecords();
        m_pRoomRecord = static_cast<OvRoom*>(MemoryManager::Alloc(sizeof(OvRoom), __FILE__, __LINE__, true));
        m_pRoomRecord->speed = s->m_speed;
        m_pRoomRecord->instances = 1;
        m_pRoomRecord->tiles = 1;
        m_privateRecord = true;
        bool hasRecord = s->m_pRoomRecord != nullptr;
        m_pInstanceRecords = CopyRecordList<OvInstanceRecordList, OvRoomInstance>(
            hasRecord && s->m_pRoomRecord->instances != 0 ? s->m_pInstanceRecords : nullptr);
        m_pTileRecords = CopyRecordList<OvTileRecordList, OvRoomTile>(
            hasRecord && s->m_pRoomRecord->tiles != 0 ? s->m_pTileRecords : nullptr);
        m_numTiles = (int32_t)m_pTileRecords->count;
        m_ownsInstanceList = m_ownsTileList = true;
    } else {
        FreePrivateRecords();
        m_pRoomRecord = s->m_pRoomRecord;
        m_pData = s->m_pData;
        // Shared, never freed by this room. The tile list is shared too, so that a
        // room replaced by room_assign still has its tiles when it is entered.
        m_pInstanceRecords = s->m_pInstanceRecords;
        m_pTileRecords = s->m_pTileRecords;
    }

    if (createInstances && s->m_pRoomRecord != nullptr) {
        int32_t n = s->m_pRoomRecord->tiles != 0 && s->m_pTileRecords != nullptr
                        ? (int32_t)s->m_pTileRecords->count
                        : 0;
        CreateRecordInstances(s);
        MemoryManager::Free(m_tiles);
        m_tiles = n > 0 ? static_cast<RTile*>(
                              MemoryManager::Alloc(sizeof(RTile) * (size_t)n, __FILE__, __LINE__, true))
                        : nullptr;
        m_tilesCapacity = n;
        m_numTiles = n;
        for (int32_t i = 0; i < n; ++i)
            m_tiles[i] = TileFromRecord(*s->m_pTileRecords->records[i]);
    } else if (!m_ownsRecords) {
        MemoryManager::Free(m_tiles);
        m_tiles = nullptr;
        m_tilesCapacity = 0;
        m_numTiles = s->m_numTiles;
        int32_t n = s->m_tiles != nullptr ? s->m_numTiles : 0;
        if (n > 0) {
            m_tiles = static_cast<RTile*>(
                MemoryManager::Alloc(sizeof(RTile) * (size_t)n, __FILE__, __LINE__, true));
            memcpy(static_cast<void*>(m_tiles), s->m_tiles, sizeof(RTile) * (size_t)n);
            m_tilesCapacity = n;
        }
    }

    // Live instances of the source: copies into this room's lists and the id table.
    for (CInstance* p = s->m_pFirstActive; p != nullptr; p = p->m_pNextInRoom) {
        CInstance* c = CInstance::Alloc(p->i_x, p->i_y, p->i_id, -1, false);
        c->Assign(p, true);
        Room_InsertActiveSorted(this, c);
        Instance_IDTable()->Insert(c->i_id, c);
    }
    for (CInstance* p = s->m_pFirstInactive; p != nullptr; p = p->m_pNextInRoom) {
        CInstance* c = CInstance::Alloc(p->i_x, p->i_y, p->i_id, -1, false);
        c->Assign(p, false);
        Room_AppendDeactive(this, c);
        Instance_IDTable()->Insert(c->i_id, c);
    }
}

CRoom::~CRoom() {
    CRoom* previous = Run_Room;
    Run_Room = this;
    if (g_isTarsel) {
        for (CInstance* p = m_pFirstActive; p != nullptr; p = p->m_pNextInRoom) {
            if ((p->m_Instflags & (INSTFLAG_DESTROYED | INSTFLAG_DEACTIVATED | INSTFLAG_PERSISTENT)) != 0)
                continue;
            p->m_Instflags |= INSTFLAG_DESTROY_PERFORMED; // a destroy from its clean-up does nothing
            Perform_Event(p, p, EVENT_CLEANUP, 0);
        }
        for (CInstance* p = m_pFirstInactive; p != nullptr; p = p->m_pNextInRoom) {
            if ((p->m_Instflags & (INSTFLAG_DESTROYED | INSTFLAG_PERSISTENT)) != 0) continue;
            p->m_Instflags |= INSTFLAG_DESTROY_PERFORMED;
            Perform_Event(p, p, EVENT_CLEANUP, 0);
        }
        for (int32_t i = 0; i < g_nPersistentCarried; ++i)
            if (g_ppPersistentCarried[i] != nullptr) RemovePersistentInstance(g_ppPersistentCarried[i]);
    }
    FreePrivateRecords();
    Clear();
    if (m_pPhysicsWorld != nullptr) g_RunnerDataServices.deletePhysicsWorld(m_pPhysicsWorld);
    m_pPhysicsWorld = nullptr;
    ReleaseMap(m_layerMap);
    ReleaseMap(m_elementMap);
    ReleaseMap(m_instanceElementMap);
    MemoryManager::Free(m_tiles);
    m_tiles = nullptr;
    MemoryManager::Free(m_pName);
    MemoryManager::Free(m_seqInstanceIDs);
    MemoryManager::Free(m_effectLayerIDs);
    Run_Room = previous == this ? nullptr : previous;
}

void CRoom::SetPhysicsWorld(CPhysicsWorld* world) {
    OV_ASSERT_NAMED(m_pPhysicsWorld == nullptr, "m_pPhysicsWorld == NULL", "Room_Class", __LINE__);
    if (m_pPhysicsWorld != nullptr) {
        g_RunnerDataServices.deletePhysicsWorld(world);
        return;
    }
    m_pPhysicsWorld = world;
}

void CRoom::AddSeqInstance(int id) {
    AppendId(m_seqInstanceIDs, m_numSeqInstanceIDs, m_capSeqInstanceIDs, id);
}

void CRoom::RemoveSeqInstance(int id) {
    RemoveId(m_seqInstanceIDs, m_numSeqInstanceIDs, id);
}

void CRoom::AddEffectLayerID(int id) {
    for (int32_t i = 0; i < m_numEffectLayerIDs; ++i)
        if (m_effectLayerIDs[i] == id) return;
    AppendId(m_effectLayerIDs, m_numEffectLayerIDs, m_capEffectLayerIDs, id);
}

void CRoom::RemoveEffectLayerID(int id) {
    RemoveId(m_effectLayerIDs, m_numEffectLayerIDs, id);
}

void CRoom::ClearEffectLayerIDs() {
    m_numEffectLayerIDs = 0;
}
