// The room's part of the game-state snapshot: the room record and its legacy
// backgrounds, views and legacy tiles (layers: layer_serialise.cpp). Field
// orders are listed in room.h; each writer and reader mirror each other.
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/value/save_stream.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/object/global_roots.h"
#include "engine/support/memory/memory_manager.h"

const char kRoomSavePhysics[] = "ERROR: game_save unavailable for rooms using physics";

namespace {

// Smallest records the counts of a room record stand for: a legacy tile is 14
// four-byte fields, a layer at least 16 words and its name's zero byte, an
// instance record 46 four-byte fields.
constexpr int64_t kTileBytes = 14 * 4;
constexpr int64_t kLayerBytes = 16 * 4 + 1;
constexpr int64_t kInstanceBytes = 46 * 4;

// Replaces an owned text (texts inside the data file are never freed).
void SetOwnedText(char*& field, char* text) {
    if (field != nullptr && !MemoryInWad(field)) MemoryManager::Free(field);
    field = text;
}

void WriteInstances(SnapshotWriter& out, IBuffer* buffer, CInstance* first, int32_t count) {
    out.S32(count);
    for (CInstance* inst = first; inst != nullptr; inst = inst->m_pNextInRoom)
        inst->Serialise(buffer);
}

// An instance whose record could not be read: it is in no list and no root,
// so the collector takes it when it runs, and without one it goes at once. As
// the room's clearing does, it leaves without an object, so that freeing it
// later searches no object list.
void DropUnread(CInstance* inst) {
    inst->m_pObject = nullptr;
    if (!g_fGarbageCollection) delete inst;
}

// Reads count instance records into the room's active list (by depth) or
// its deactivated list. Each starts as an empty instance of the dummy object
// and stays out of its object's lists and the id table until registered.
bool ReadInstances(CRoom* room, SnapshotReader& in, bool deactivated) {
    const int32_t count = in.Count(kInstanceBytes);
    for (int32_t i = 0; in.ok() && i < count; ++i) {
        CInstance* inst = CInstance::Alloc(0.0f, 0.0f, 0, g_DummyObjectIndex, false);
        bool read = false;
        try {
            read = inst->DeSerialise(in.buffer(), false);
        } catch (...) {
            DropUnread(inst);
            throw;
        }
        if (!read) {
            DropUnread(inst);
            in.Fail();
            break;
        }
        if (g_fGarbageCollection) AddGlobalObject(inst);
        // The list flag says which list holds the instance, whatever was saved.
        inst->m_Instflags &= ~INSTFLAG_IN_INACTIVE_LIST;
        if (deactivated)
            Room_AppendDeactive(room, inst);
        else
            Room_InsertActiveSorted(room, inst);
    }
    return in.ok();
}

} // namespace

// --- records ----------------------------------------------------------------------------

void CBackFr::Serialise(IBuffer* buffer) const {
    SnapshotWriter out(buffer);
    out.Bool(m_visible);
    out.Bool(m_foreground);
    out.S32(m_index);
    out.F32(m_x);
    out.F32(m_y);
    out.Bool(m_htiled);
    out.Bool(m_vtiled);
    out.F32(m_hspeed);
    out.F32(m_vspeed);
    out.F32(m_xscale);
    out.F32(m_yscale);
    out.S32((int32_t)m_blend);
    out.F32(m_alpha);
}

bool CBackFr::DeSerialise(IBuffer* buffer) {
    SnapshotReader in(buffer);
    m_visible = in.Bool();
    m_foreground = in.Bool();
    m_index = in.S32();
    m_x = in.F32();
    m_y = in.F32();
    m_htiled = in.Bool();
    m_vtiled = in.Bool();
    m_hspeed = in.F32();
    m_vspeed = in.F32();
    m_xscale = in.F32();
    m_yscale = in.F32();
    m_blend = (uint32_t)in.S32();
    m_alpha = in.F32();
    return in.ok();
}

void CViewFr::Serialise(IBuffer* buffer) const {
    SnapshotWriter out(buffer);
    out.Bool(m_visible);
    // The view rectangle is saved as whole numbers, truncated toward zero.
    for (float f : {m_xview, m_yview, m_wview, m_hview})
        out.S32((int32_t)f);
    for (int32_t n : {m_xport, m_yport, m_wport, m_hport})
        out.S32(n);
    out.F32(m_angle);
    for (int32_t n :
         {m_hborder, m_vborder, m_followHSpeed, m_followVSpeed, m_followObject, m_surfaceID, m_cameraID})
        out.S32(n);
}

bool CViewFr::DeSerialise(IBuffer* buffer) {
    SnapshotReader in(buffer);
    m_visible = in.Bool();
    for (float* f : {&m_xview, &m_yview, &m_wview, &m_hview})
        *f = (float)in.S32();
    for (int32_t* n : {&m_xport, &m_yport, &m_wport, &m_hport})
        *n = in.S32();
    m_angle = in.F32();
    for (int32_t* n : {&m_hborder, &m_vborder, &m_followHSpeed, &m_followVSpeed, &m_followObject,
                       &m_surfaceID, &m_cameraID})
        *n = in.S32();
    return in.ok();
}

void RTile::Serialise(IBuffer* buffer) const {
    SnapshotWriter out(buffer);
    out.F32(x);
    out.F32(y);
    for (int32_t n : {index, left, top, width, height})
        out.S32(n);
    out.F32(depth);
    out.S32(id);
    out.F32(xscale);
    out.F32(yscale);
    out.S32((int32_t)blend);
    out.F32(alpha);
    out.Bool(visible);
}

bool RTile::DeSerialise(IBuffer* buffer) {
    SnapshotReader in(buffer);
    x = in.F32();
    y = in.F32();
    for (int32_t* n : {&index, &left, &top, &width, &height})
        *n = in.S32();
    depth = in.F32();
    id = in.S32();
    xscale = in.F32();
    yscale = in.F32();
    blend = (uint32_t)in.S32();
    alpha = in.F32();
    visible = in.Bool();
    return in.ok();
}

// --- the room record -------------------------------------------------------------------------

bool CRoom::Serialise(IBuffer* buffer) {
    if (m_pPhysicsWorld != nullptr) {
        OvError("%s", kRoomSavePhysics);
        return false;
    }
    SnapshotWriter out(buffer);
    out.Str(m_pCaption);
    out.S32(m_width);
    out.S32(m_height);
    out.S32(m_speed);
    out.Bool(m_persistent);
    out.U32(m_colour);
    out.Bool(m_showColour);
    out.Str(m_pCodeText);
    for (const CBackFr& background : m_Backgrounds)
        background.Serialise(buffer);
    out.Bool(m_enableViews);
    for (const CViewFr& view : m_Views)
        view.Serialise(buffer);
    const int32_t tiles = m_tiles != nullptr ? m_numTiles : 0;
    out.S32(tiles);
    for (int32_t i = 0; i < tiles; ++i)
        m_tiles[i].Serialise(buffer);
    out.S32(m_layerList.m_Count);
    for (CLayer* layer = m_layerList.m_pFirst; layer != nullptr; layer = layer->m_pNext)
        layer->Serialize(buffer);
    WriteInstances(out, buffer, m_pFirstActive, m_ActiveCount);
    WriteInstances(out, buffer, m_pFirstInactive, m_InactiveCount);
    return true;
}

bool CRoom::DeSerialise(IBuffer* buffer, bool registerInstances) {
    SnapshotReader in(buffer);
    SetOwnedText(m_pCaption, in.Str());
    m_width = in.S32();
    m_height = in.S32();
    m_speed = in.S32();
    m_persistent = in.Bool();
    m_colour = in.U32();
    m_showColour = in.Bool();
    SetOwnedText(m_pCodeText, in.Str());
    for (CBackFr& background : m_Backgrounds)
        if (in.ok() && !background.DeSerialise(buffer)) in.Fail();
    m_enableViews = in.Bool();
    for (CViewFr& view : m_Views)
        if (in.ok() && !view.DeSerialise(buffer)) in.Fail();

    // Legacy tiles go through AddTile (its bookkeeping) and then take their
    // saved ids back; the tile id counter ends where it began.
    const int32_t tiles = in.Count(kTileBytes);
    if (!in.ok()) return false;
    if (tiles == 0) {
        MemoryManager::Free(m_tiles);
        m_tiles = nullptr;
        m_tilesCapacity = 0;
        m_numTiles = 0;
    } else {
        m_tiles = static_cast<RTile*>(
            MemoryManager::ReAlloc(m_tiles, sizeof(RTile) * (size_t)tiles, __FILE__, __LINE__, false));
        m_tilesCapacity = tiles;
        m_numTiles = 0;
    }
    for (int32_t i = 0; i < tiles; ++i) {
        RTile tile;
        if (!tile.DeSerialise(buffer)) return false;
        const int index = AddTile(&tile);
        m_tiles[index].id = tile.id;
        // Undoes AddTile's step of the counter (the same wrap).
        Room_Set_maxtileid((int)((uint32_t)Room_Get_maxtileid() - 1u));
    }

    const int32_t layers = in.Count(kLayerBytes);
    for (int32_t i = 0; in.ok() && i < layers; ++i)
        if (!CLayerManager::DeSerializeLayer(this, buffer)) in.Fail();
    if (!in.ok() || !ReadInstances(this, in, false) || !ReadInstances(this, in, true)) return false;
    if (registerInstances) RegisterInstances();
    return true;
}

void CRoom::RegisterInstances() {
    CInstanceIDTable* table = Instance_IDTable();
    for (CInstance* inst = m_pFirstActive; inst != nullptr; inst = inst->m_pNextInRoom) {
        if (inst->m_pObject != nullptr && (inst->m_Instflags & INSTFLAG_DEACTIVATED) == 0)
            inst->m_pObject->AddInstance(inst);
        table->Insert(inst->i_id, inst);
        CLayerManager::AddInstance(this, inst);
    }
    for (CInstance* inst = m_pFirstInactive; inst != nullptr; inst = inst->m_pNextInRoom) {
        table->Insert(inst->i_id, inst);
        CLayerManager::AddInstance(this, inst);
    }
}
