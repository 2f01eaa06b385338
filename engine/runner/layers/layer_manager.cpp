// The layer manager: pools, ids, layer ordering and merging, and putting
// elements on layers and taking them off again.
#include "engine/runner/layers/layer_manager.h"

#include <strings.h>

#include "engine/runner/layers/layer_gc_proxy.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/collision/instance_commands.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/object/method_call.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/runner/rooms/runner_data_services.h"

bool CLayerManager::m_bInitialised = false;
ObjectPool<CLayer> CLayerManager::m_LayerPool(32);
ObjectPool<CLayerBackgroundElement> CLayerManager::m_BackgroundElementPool(32);
ObjectPool<CLayerInstanceElement> CLayerManager::m_InstanceElementPool(256);
ObjectPool<CLayerOldTilemapElement> CLayerManager::m_OldTilemapElementPool(32);
ObjectPool<CLayerSpriteElement> CLayerManager::m_SpriteElementPool(64);
ObjectPool<CLayerTilemapElement> CLayerManager::m_TilemapElementPool(32);
ObjectPool<CLayerParticleElement> CLayerManager::m_ParticleElementPool(32);
ObjectPool<CLayerTileElement> CLayerManager::m_TileElementPool(1024);
ObjectPool<CLayerSequenceElement> CLayerManager::m_SequenceElementPool(32);
ObjectPool<CTileSlab> CLayerManager::m_TilePool(32);
int CLayerManager::m_CurrentLayerID = 0;
int CLayerManager::m_LayerIDWatermark = 0;
int CLayerManager::m_CurrentElementID = 0;
int CLayerManager::m_nTargetRoom = -1;
CInstance* CLayerManager::m_pScriptInstance = nullptr;
bool CLayerManager::m_ForceDepth = false;
float CLayerManager::m_ForcedDepth = 0.0f;
uint32_t CLayerManager::m_TiledataMask = 0x7FFFFFFF;

namespace {

bool IsInstanceElement(const CLayerElementBase* e) {
    return e->m_type == eLayerElementType_Instance;
}

CInstance* InstanceOf(const CLayerElementBase* e) {
    return IsInstanceElement(e) ? static_cast<const CLayerInstanceElement*>(e)->m_pInstance : nullptr;
}

// The element's instance is present and not parked in the room's deactivated list.
bool IsLiveInstanceElement(const CLayerElementBase* e) {
    CInstance* inst = InstanceOf(e);
    return inst != nullptr && (inst->m_Instflags & INSTFLAG_IN_INACTIVE_LIST) == 0;
}

bool IsParkedInstanceElement(const CLayerElementBase* e) {
    CInstance* inst = InstanceOf(e);
    return inst != nullptr && (inst->m_Instflags & INSTFLAG_IN_INACTIVE_LIST) != 0;
}

// Unlinks an element from the layer that actually holds it. Going by the
// element's own layer (not a caller's argument) keeps a wrong argument from
// corrupting another layer's list.
void UnlinkElement(CLayerElementBase* element) {
    if (element->m_pLayer != nullptr) element->m_pLayer->m_elements.Remove(element);
    element->m_pLayer = nullptr;
}

// The script instance is an engine-held instance: with the collector on, the
// collector owns and frees it; otherwise it is deleted here.
void ReleaseScriptInstance() {
    if (CLayerManager::m_pScriptInstance != nullptr && !g_fGarbageCollection)
        delete CLayerManager::m_pScriptInstance;
    CLayerManager::m_pScriptInstance = nullptr;
}

// Destroys an instance as instance_destroy does, with its destroy and
// clean-up events: one already marked for deletion or deactivated is left
// alone.
void DestroyInstanceByID(int id) {
    CInstance* inst = Instance_Find(id);
    if (inst == nullptr || (inst->m_Instflags & (INSTFLAG_DESTROYED | INSTFLAG_DEACTIVATED)) != 0) return;
    Command_Destroy(inst);
}

// The room's depth index. The layer list never leaves depth order
// (invariant 1), so the index is always usable.
CLayerDepthIndex& DepthIndex(CRoom* room) {
    const bool sorted = room->m_layerDepthIndex.Ready(room->m_layerList.m_pFirst);
    OV_ASSERT(sorted);
    return room->m_layerDepthIndex;
}

// The first layer of exactly this depth (and dynamic, when asked) met by a
// walk from the front of the list, or, with fromBack, by a walk from the end.
CLayer* FindLayerOfDepth(CRoom* room, int depth, bool dynamicOnly, bool fromBack) {
    const CLayerDepthIndex::Run run = DepthIndex(room).RunOf(depth);
    CLayer* start = fromBack ? run.last : run.first;
    CLayer* end = fromBack ? run.first : run.last;
    for (CLayer* layer = start; layer != nullptr; layer = fromBack ? layer->m_pPrev : layer->m_pNext) {
        if (!dynamicOnly || layer->m_dynamic) return layer;
        if (layer == end) break;
    }
    return nullptr;
}

// Behind every layer of the same or a lower depth.
void InsertByDepth(CRoom* room, CLayer* layer) {
    CLayerManager::LinkLayer(room, layer, DepthIndex(room).LastAtMost(layer->m_depth));
    room->m_layerMap.Insert(layer->m_id, layer);
}

void EnsureInit() {
    if (!CLayerManager::m_bInitialised) CLayerManager::Init();
}

template <typename T> T* TakeElement(ObjectPool<T>& pool) {
    EnsureInit();
    return pool.Take();
}

} // namespace

// --- CLayer ----------------------------------------------------------------------------------

CLayer::CLayer() {
    InitReal(m_beginScript, -1.0);
    InitReal(m_endScript, -1.0);
    InitUndefined(m_effect);
}

CLayer::~CLayer() {
    if (m_pName != nullptr && !MemoryInWad(m_pName)) OvStrFree(m_pName);
    m_pName = nullptr;
    delete m_pEffectInfo;
    m_pEffectInfo = nullptr;
    FREE_RValue(&m_beginScript);
    FREE_RValue(&m_endScript);
    FREE_RValue(&m_effect);
    // The proxy stops rooting the values once the layer is taken apart; the
    // collector frees it later.
    if (m_pGCProxy != nullptr) m_pGCProxy->Detach();
    m_pGCProxy = nullptr;
    m_elements.Clear();
}

// A layer's begin and end scripts and its effect are stored the same way:
// an object value gives the layer its collector proxy (once), and the copy
// runs with the proxy (or null) on the context stack, so the write barrier
// names the proxy as the value's holder.
void CLayer::StoreScriptValue(RValue* slot, const RValue& value) {
    if (KindOf(value) == VALUE_OBJECT && m_pGCProxy == nullptr) m_pGCProxy = new Layer_GCProxy(this);
    RValue copy;
    {
        OvContextStackScope scope(m_pGCProxy);
        COPY_RValue(&copy, &value);
    }
    FREE_RValue(slot);
    *slot = copy;
}

void CLayer::SetBeginScript(const RValue& script) {
    // Where errors are suppressed a rejected value leaves the old one.
    if (!ValidateValidScriptValue(script, "layer_script_begin")) return;
    StoreScriptValue(&m_beginScript, script);
}

void CLayer::SetEndScript(const RValue& script) {
    if (!ValidateValidScriptValue(script, "layer_script_end")) return;
    StoreScriptValue(&m_endScript, script);
}

void CLayer::SetEffect(const RValue& effect) {
    StoreScriptValue(&m_effect, effect);
}

void CLayerManager::EnsureScriptInstance() {
    if (m_pScriptInstance == nullptr)
        m_pScriptInstance = new CInstance(0.0f, 0.0f, 0, g_DummyObjectIndex, false);
}

bool LayerScriptIsSet(const RValue& script) {
    switch (KindOf(script)) {
    case VALUE_OBJECT:
        return script.pObj != nullptr && JS_IsCallable_Object(script.pObj);
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return INT32_RValue(&script) >= 0;
    default:
        return false;
    }
}

// --- lifecycle -------------------------------------------------------------------------------

void CLayerManager::Init() {
    if (!m_bInitialised) {
        m_LayerPool.Init();
        m_BackgroundElementPool.Init();
        m_InstanceElementPool.Init();
        m_OldTilemapElementPool.Init();
        m_SpriteElementPool.Init();
        m_TilemapElementPool.Init();
        m_ParticleElementPool.Init();
        m_TileElementPool.Init();
        m_SequenceElementPool.Init();
        m_TilePool.Init();
        ReleaseScriptInstance();
        m_bInitialised = true;
    }
    m_TiledataMask = 0x7FFFFFFF;
}

void CLayerManager::Close() {
    if (!m_bInitialised) return;
    m_LayerPool.FreeAll();
    m_BackgroundElementPool.FreeAll();
    m_InstanceElementPool.FreeAll();
    // Free legacy tile sets hold no slabs (returning one empties its list), so
    // freeing the elements cannot leak slabs.
    m_OldTilemapElementPool.FreeAll();
    m_SpriteElementPool.FreeAll();
    m_TilemapElementPool.FreeAll();
    m_ParticleElementPool.FreeAll();
    m_TileElementPool.FreeAll();
    m_SequenceElementPool.FreeAll();
    m_TilePool.FreeAll();
    ReleaseScriptInstance();
    m_bInitialised = false;
}

void CLayerManager::OnRoomStart() {}

void CLayerManager::Reset() {
    Close();
    m_CurrentLayerID = 0;
    m_LayerIDWatermark = 0;
    m_CurrentElementID = 0;
    m_nTargetRoom = -1;
    m_ForceDepth = false;
    m_ForcedDepth = 0.0f;
    m_TiledataMask = 0x7FFFFFFF;
}

// --- pools -----------------------------------------------------------------------------------

CLayerBackgroundElement* CLayerManager::GetNewBackgroundElement() {
    return TakeElement(m_BackgroundElementPool);
}
CLayerInstanceElement* CLayerManager::GetNewInstanceElement() {
    return TakeElement(m_InstanceElementPool);
}
CLayerOldTilemapElement* CLayerManager::GetNewOldTilemapElement() {
    return TakeElement(m_OldTilemapElementPool);
}
CLayerSpriteElement* CLayerManager::GetNewSpriteElement() {
    return TakeElement(m_SpriteElementPool);
}
CLayerTilemapElement* CLayerManager::GetNewTilemapElement() {
    return TakeElement(m_TilemapElementPool);
}
CLayerParticleElement* CLayerManager::GetNewParticleElement() {
    return TakeElement(m_ParticleElementPool);
}
CLayerTileElement* CLayerManager::GetNewTileElement() {
    return TakeElement(m_TileElementPool);
}
CLayerSequenceElement* CLayerManager::GetNewSequenceElement() {
    return TakeElement(m_SequenceElementPool);
}
CLayer* CLayerManager::GetNewLayer() {
    return TakeElement(m_LayerPool);
}

void CLayerManager::FreeLayer(CLayer* layer) {
    if (layer == nullptr) return;
    m_LayerPool.Return(layer);
}

void CLayerManager::GetTilesFromPool(int n, LinkedList<CTileSlab>* list) {
    if (list == nullptr) return;
    EnsureInit();
    for (int slabs = n <= 0 ? 0 : (n + TILE_SLAB_SIZE - 1) / TILE_SLAB_SIZE; slabs > 0; --slabs)
        list->InsertLast(m_TilePool.Take());
}

void CLayerManager::FreeTilesToPool(LinkedList<CTileSlab>* list) {
    if (list == nullptr) return;
    while (CTileSlab* slab = list->RemoveFirst())
        m_TilePool.Return(slab);
}

int CLayerManager::FreeElementCount(int kind) {
    // Indexed by element kind; kind 0 has no pool.
    const int counts[] = {0,
                          m_BackgroundElementPool.m_free.m_Count,
                          m_InstanceElementPool.m_free.m_Count,
                          m_OldTilemapElementPool.m_free.m_Count,
                          m_SpriteElementPool.m_free.m_Count,
                          m_TilemapElementPool.m_free.m_Count,
                          m_ParticleElementPool.m_free.m_Count,
                          m_TileElementPool.m_free.m_Count,
                          m_SequenceElementPool.m_free.m_Count};
    constexpr int kinds = (int)(sizeof(counts) / sizeof(counts[0]));
    static_assert(kinds == eLayerElementType_Sequence + 1, "one pool per element kind");
    return kind >= 0 && kind < kinds ? counts[kind] : 0;
}

int CLayerManager::FreeLayerCount() {
    return m_LayerPool.m_free.m_Count;
}

int CLayerManager::FreeTileSlabCount() {
    return m_TilePool.m_free.m_Count;
}

void CLayerManager::SetLayerIndexWatermark(int watermark) {
    m_LayerIDWatermark = watermark;
}

int CLayerManager::GetNextLayerID() {
    m_CurrentLayerID = (m_CurrentLayerID > m_LayerIDWatermark ? m_CurrentLayerID : m_LayerIDWatermark) + 1;
    return m_CurrentLayerID;
}

// --- layers ----------------------------------------------------------------------------------

namespace {
CLayer* MakeRuntimeLayer(CRoom* room, int depth, bool dynamic, const char* name) {
    CLayer* layer = CLayerManager::GetNewLayer();
    layer->m_id = CLayerManager::GetNextLayerID();
    layer->m_depth = depth;
    layer->m_dynamic = dynamic;
    if (name != nullptr) layer->m_pName = OvStrDup(name);
    if (room != nullptr) InsertByDepth(room, layer);
    return layer;
}
} // namespace

CLayer* CLayerManager::AddLayer(CRoom* room, int depth, const char* name) {
    return MakeRuntimeLayer(room, depth, false, name);
}

CLayer* CLayerManager::AddDynamicLayer(CRoom* room, int depth) {
    return MakeRuntimeLayer(room, depth, true, nullptr);
}

void CLayerManager::InsertLayerIntoActiveList(CRoom* room, CLayer* layer) {
    if (room == nullptr || layer == nullptr) return;
    InsertByDepth(room, layer);
}

void CLayerManager::RenameLayer(CLayer* layer, const char* name) {
    if (layer == nullptr) return;
    // Copy first: the new name may be the old one.
    char* copy = OvStrDup(name);
    if (layer->m_pName != nullptr && !MemoryInWad(layer->m_pName)) OvStrFree(layer->m_pName);
    layer->m_pName = copy;
}

void CLayerManager::RemoveLayer(CRoom* room, int layerID, bool) {
    if (room == nullptr) return;
    CLayer* layer = GetLayerFromID(room, layerID);
    if (layer == nullptr || layer->m_deleting) return;
    layer->m_deleting = true;
    // Destroy events of the instances may add or remove elements of this
    // layer; always take the current front until the layer is empty.
    while (CLayerElementBase* element = layer->m_elements.m_pFirst)
        RemoveElement(room, layer, element, true);
    UnlinkLayer(room, layer);
    room->m_layerMap.Delete(layer->m_id);
    FreeLayer(layer);
}

void CLayerManager::LinkLayer(CRoom* room, CLayer* layer, CLayer* after) {
    room->m_layerList.InsertAfter(after, layer);
    room->m_layerDepthIndex.Linked(layer);
}

void CLayerManager::UnlinkLayer(CRoom* room, CLayer* layer) {
    // Remove refuses (and asserts) on an empty list; so does the index then.
    if (room->m_layerList.m_Count > 0) room->m_layerDepthIndex.Unlinking(layer);
    room->m_layerList.Remove(layer);
}

CLayer* CLayerManager::GetLayerFromID(CRoom* room, int id) {
    if (room == nullptr) return nullptr;
    CLayer** found = room->m_layerMap.Find(id);
    return found != nullptr ? *found : nullptr;
}

CLayer* CLayerManager::GetLayerFromName(CRoom* room, const char* name) {
    if (room == nullptr || name == nullptr) return nullptr;
    for (CLayer* layer = room->m_layerList.m_pFirst; layer != nullptr; layer = layer->m_pNext)
        if (layer->m_pName != nullptr && strcasecmp(layer->m_pName, name) == 0) return layer;
    return nullptr;
}

int CLayerManager::GetLayerDepth(CRoom* room, int id) {
    CLayer* layer = GetLayerFromID(room, id);
    return layer != nullptr ? layer->m_depth : -1;
}

CLayer* CLayerManager::GetLayerWithDepth(CRoom* room, int depth, bool dynamicOnly) {
    return room != nullptr ? FindLayerOfDepth(room, depth, dynamicOnly, false) : nullptr;
}

int CLayerManager::GetNumLayersInRoom(CRoom* room) {
    return room != nullptr ? room->m_layerList.m_Count : 0;
}

CLayer* CLayerManager::GetNthLayerInRoom(CRoom* room, int n) {
    if (room == nullptr || n < 0) return nullptr;
    CLayer* layer = room->m_layerList.m_pFirst;
    while (layer != nullptr && n-- > 0)
        layer = layer->m_pNext;
    return layer;
}

namespace {

// Moves every element of S (already out of the room's list) into T, which
// keeps its order: live instances, other elements, parked instances; then
// returns S to the pool. The elements keep their ids and their m_elementMap
// entries.
void MergeLayers(CRoom* room, CLayer* s, CLayer* t) {
    // Cut S into its three runs before relinking anything.
    CLayerElementBase* first = s->m_elements.m_pFirst;
    CLayerElementBase* frontEnd = nullptr; // last live instance element
    for (CLayerElementBase* e = first; e != nullptr; e = e->m_pNext) {
        e->m_pLayer = t;
        if (CInstance* inst = InstanceOf(e)) inst->m_nLayerID = t->m_id;
        if (IsLiveInstanceElement(e)) frontEnd = e;
    }
    // The back run starts after the front run even in a list out of order,
    // so the runs never overlap.
    CLayerElementBase* backStart = frontEnd != nullptr ? frontEnd->m_pNext : first;
    while (backStart != nullptr && !IsParkedInstanceElement(backStart))
        backStart = backStart->m_pNext;
    s->m_elements.Clear();

    // Where the runs go in T.
    CLayerElementBase* tFormerFirst = t->m_elements.m_pFirst;
    CLayerElementBase* tFirstParked = nullptr;
    CLayerElementBase* tLastLive = nullptr;
    for (CLayerElementBase* e = tFormerFirst; e != nullptr; e = e->m_pNext) {
        if (IsParkedInstanceElement(e)) {
            tFirstParked = e;
            break;
        }
        if (IsLiveInstanceElement(e)) tLastLive = e;
    }

    LinkedList<CLayerElementBase>& list = t->m_elements;
    CLayerElementBase* e = first;
    // Front run: to the front of T, in order.
    if (frontEnd != nullptr) {
        CLayerElementBase* after = nullptr;
        for (bool last = false; !last;) {
            CLayerElementBase* next = e->m_pNext;
            last = e == frontEnd;
            list.InsertAfter(after, e);
            after = e;
            e = next;
        }
    }
    // Middle run: after T's last live instance, else before T's former first
    // element (at the end when T was empty).
    CLayerElementBase* after = tLastLive;
    while (e != nullptr && e != backStart) {
        CLayerElementBase* next = e->m_pNext;
        if (after != nullptr) {
            list.InsertAfter(after, e);
            after = e;
        } else {
            list.InsertBefore(tFormerFirst, e);
        }
        e = next;
    }
    // Back run: before T's first parked instance, else at the end.
    while (e != nullptr) {
        CLayerElementBase* next = e->m_pNext;
        list.InsertBefore(tFirstParked, e);
        e = next;
    }

    room->m_layerMap.Delete(s->m_id);
    CLayerManager::FreeLayer(s);
}

} // namespace

void CLayerManager::ChangeLayerDepth(CRoom* room, CLayer* layer, int depth, bool merge) {
    if (room == nullptr || layer == nullptr || layer->m_depth == depth) return;
    // A layer moved towards the front passes the layers between its old and
    // new depth and then those of its new depth from the last to the first;
    // it stops in front of them, or merges into the first dynamic one it
    // meets. Towards the end it meets them first to last and stops behind
    // them. With the index that is a lookup; the layer is out of the list
    // (and the index) while its depth changes.
    const bool towardsFront = depth < layer->m_depth;
    UnlinkLayer(room, layer);
    layer->m_depth = depth;
    if (merge && layer->m_dynamic) {
        if (CLayer* target = FindLayerOfDepth(room, depth, true, towardsFront)) {
            MergeLayers(room, layer, target);
            return;
        }
    }
    const CLayerDepthIndex& index = DepthIndex(room);
    LinkLayer(room, layer, towardsFront ? index.LastBelow(depth) : index.LastAtMost(depth));
}

void CLayerManager::ChangeLayerDepth(CRoom* room, int layerID, int depth, bool merge) {
    ChangeLayerDepth(room, GetLayerFromID(room, layerID), depth, merge);
}

CRoom* CLayerManager::GetTargetRoomObj() {
    if (m_nTargetRoom != -1) {
        if (CRoom* room = Room_Data(m_nTargetRoom)) return room;
    }
    return Run_Room;
}

void CLayerManager::SetForcedDepth(float depth) {
    m_ForcedDepth = depth < -16000.0f ? -16000.0f : depth > 16000.0f ? 16000.0f : depth;
}

// --- elements --------------------------------------------------------------------------------

int CLayerManager::AddNewElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool build) {
    if (room == nullptr || layer == nullptr || element == nullptr) return -1;
    element->m_id = m_CurrentElementID++;
    AddElementToLayer(room, layer, element, false);
    if (build && !element->m_runtimeDataBuilt) {
        switch (element->m_type) {
        case eLayerElementType_Instance:
        case eLayerElementType_OldTilemap:
        case eLayerElementType_Sequence:
            BuildElementRuntimeData(room, layer, element);
            break;
        default:
            element->m_runtimeDataBuilt = true;
            break;
        }
    }
    return element->m_id;
}

int CLayerManager::AddNewElementAtDepth(CRoom* room, int depth, CLayerElementBase* element, bool build,
                                        bool dynamicOnly) {
    if (room == nullptr || element == nullptr) return -1;
    if (CLayer* layer = GetLayerWithDepth(room, depth, dynamicOnly))
        return AddNewElement(room, layer, element, build);
    if (!dynamicOnly) return -1;
    return AddNewElement(room, AddDynamicLayer(room, depth), element, build);
}

void CLayerManager::AddElementToLayer(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd) {
    if (layer == nullptr || element == nullptr) return;
    LinkedList<CLayerElementBase>& list = layer->m_elements;
    if (atEnd) {
        list.InsertLast(element);
    } else if (IsInstanceElement(element)) {
        list.InsertFirst(element);
    } else {
        // Behind the leading run of active instances.
        CLayerElementBase* after = nullptr;
        for (CLayerElementBase* e = list.m_pFirst; e != nullptr && IsInstanceElement(e); e = e->m_pNext) {
            CInstance* inst = InstanceOf(e);
            if (inst == nullptr || (inst->m_Instflags & INSTFLAG_DEACTIVATED) != 0) break;
            after = e;
        }
        list.InsertAfter(after, element);
    }
    element->m_pLayer = layer;
    if (room == nullptr) return;
    room->m_elementMap.Insert(element->m_id, element);
    if (IsInstanceElement(element)) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        room->m_instanceElementMap.Insert(ie->m_instanceID, ie);
    }
}

void CLayerManager::RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* element,
                                  bool destroyInstance, CInstance* likely) {
    if (room == nullptr || layer == nullptr || element == nullptr) return;
    room->m_elementMap.Delete(element->m_id);
    if (room->m_pLastElement == element) room->m_pLastElement = nullptr;
    CleanElementRuntimeData(room, element, likely);
    switch (element->m_type) {
    case eLayerElementType_Background:
        RemoveBackgroundElement(layer, static_cast<CLayerBackgroundElement*>(element));
        break;
    case eLayerElementType_Instance: {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        // Only this element's own entry goes: another element registered under
        // the same instance id stays findable.
        CLayerInstanceElement** mapped = room->m_instanceElementMap.Find(ie->m_instanceID);
        if (mapped != nullptr && *mapped == ie) room->m_instanceElementMap.Delete(ie->m_instanceID);
        RemoveInstanceElement(layer, ie, destroyInstance);
        break;
    }
    case eLayerElementType_OldTilemap:
        RemoveOldTilemapElement(layer, static_cast<CLayerOldTilemapElement*>(element));
        break;
    case eLayerElementType_Tilemap:
        RemoveTilemapElement(layer, static_cast<CLayerTilemapElement*>(element));
        break;
    case eLayerElementType_Sprite:
        RemoveSpriteElement(layer, static_cast<CLayerSpriteElement*>(element));
        break;
    case eLayerElementType_ParticleSystem:
        RemoveParticleElement(layer, static_cast<CLayerParticleElement*>(element));
        break;
    case eLayerElementType_Tile:
        RemoveTileElement(layer, static_cast<CLayerTileElement*>(element));
        break;
    case eLayerElementType_Sequence:
        RemoveSequenceElement(room, layer, static_cast<CLayerSequenceElement*>(element));
        break;
    default:
        break;
    }
}

void CLayerManager::RemoveElement(CRoom* room, int elementID, bool removeEmptyDynamic, bool destroyInstance) {
    if (room == nullptr) return;
    CLayer* layer = nullptr;
    CLayerElementBase* element = GetElementFromID(room, elementID, &layer);
    if (element == nullptr) return;
    // Destroy events may remove the layer meanwhile: look it up again by id.
    const int layerID = layer != nullptr ? layer->m_id : -1;
    RemoveElement(room, layer, element, destroyInstance);
    if (!removeEmptyDynamic) return;
    CLayer* after = GetLayerFromID(room, layerID);
    if (after != nullptr && after->m_dynamic && after->m_elements.Empty()) RemoveLayer(room, layerID, false);
}

void CLayerManager::RemoveBackgroundElement(CLayer*, CLayerBackgroundElement* element) {
    if (element == nullptr) return;
    OV_FREE(element->m_pBackground);
    element->m_pBackground = nullptr;
    UnlinkElement(element);
    m_BackgroundElementPool.Return(element);
}

void CLayerManager::RemoveInstanceElement(CLayer*, CLayerInstanceElement* element, bool destroyInstance) {
    if (element == nullptr) return;
    if (CInstance* inst = element->m_pInstance) {
        inst->m_Instflags &= ~INSTFLAG_ON_LAYER;
        inst->m_nLayerID = -1;
    }
    const int id = element->m_instanceID;
    // The element is back in its pool before any destroy event runs, so the
    // event sees a consistent layer.
    UnlinkElement(element);
    m_InstanceElementPool.Return(element);
    if (destroyInstance && id != -14) DestroyInstanceByID(id);
}

void CLayerManager::RemoveOldTilemapElement(CLayer*, CLayerOldTilemapElement* element) {
    if (element == nullptr) return;
    OV_FREE(element->m_pTileData);
    element->m_pTileData = nullptr;
    UnlinkElement(element);
    FreeTilesToPool(&element->m_slabs);
    m_OldTilemapElementPool.Return(element);
}

void CLayerManager::RemoveTilemapElement(CLayer*, CLayerTilemapElement* element) {
    if (element == nullptr) return;
    if (element->m_pTiles != nullptr && !MemoryInWad(element->m_pTiles)) OV_FREE(element->m_pTiles);
    element->m_pTiles = nullptr;
    UnlinkElement(element);
    m_TilemapElementPool.Return(element);
}

void CLayerManager::RemoveSpriteElement(CLayer*, CLayerSpriteElement* element) {
    if (element == nullptr) return;
    UnlinkElement(element);
    m_SpriteElementPool.Return(element);
}

void CLayerManager::RemoveParticleElement(CLayer*, CLayerParticleElement* element) {
    if (element == nullptr) return;
    UnlinkElement(element);
    m_ParticleElementPool.Return(element);
}

void CLayerManager::RemoveTileElement(CLayer*, CLayerTileElement* element) {
    if (element == nullptr) return;
    UnlinkElement(element);
    m_TileElementPool.Return(element);
}

void CLayerManager::RemoveSequenceElement(CRoom*, CLayer*, CLayerSequenceElement* element) {
    if (element == nullptr) return;
    UnlinkElement(element);
    m_SequenceElementPool.Return(element);
}

CLayerElementBase* CLayerManager::GetElementFromID(CRoom* room, int id, CLayer** outLayer) {
    if (room == nullptr) return nullptr;
    CLayerElementBase* element = room->m_pLastElement;
    if (element == nullptr || element->m_id != id) {
        CLayerElementBase** found = room->m_elementMap.Find(id);
        if (found == nullptr) return nullptr;
        element = *found;
        room->m_pLastElement = element;
    }
    if (outLayer != nullptr) *outLayer = element->m_pLayer;
    return element;
}

CLayerElementBase* CLayerManager::GetElementFromID(CLayer* layer, int id) {
    if (layer == nullptr) return nullptr;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        if (e->m_id == id) return e;
    return nullptr;
}

CLayerElementBase* CLayerManager::GetElementFromName(CRoom* room, const char* name, CLayer** outLayer) {
    if (room == nullptr || name == nullptr) return nullptr;
    for (CLayer* layer = room->m_layerList.m_pFirst; layer != nullptr; layer = layer->m_pNext) {
        if (CLayerElementBase* e = GetElementFromName(layer, name)) {
            if (outLayer != nullptr) *outLayer = layer;
            return e;
        }
    }
    return nullptr;
}

CLayerElementBase* CLayerManager::GetElementFromName(CLayer* layer, const char* name) {
    if (layer == nullptr || name == nullptr) return nullptr;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        if (e->m_pName != nullptr && strcasecmp(e->m_pName, name) == 0) return e;
    return nullptr;
}

void CLayerManager::MoveElement(CRoom* room, CLayerElementBase* element, CLayer* layer) {
    if (room == nullptr || element == nullptr || layer == nullptr || element->m_pLayer == layer) return;
    UnlinkElement(element);
    CInstance* inst = InstanceOf(element);
    if (inst != nullptr) {
        inst->m_nLayerID = layer->m_id;
        inst->m_Instflags |= INSTFLAG_ON_LAYER;
    }
    AddElementToLayer(room, layer, element, false);
    if (inst != nullptr) UpdateInstanceActivation(room, inst);
}

// --- consistency checks ----------------------------------------------------------------------

bool CLayerManager::ElementsHaveLoop(const LinkedList<CLayerElementBase>* list) {
    if (list == nullptr) return false;
    const CLayerElementBase* slow = list->m_pFirst;
    const CLayerElementBase* fast = list->m_pFirst;
    while (fast != nullptr && fast->m_pNext != nullptr) {
        slow = slow->m_pNext;
        fast = fast->m_pNext->m_pNext;
        if (slow == fast) return true;
    }
    return false;
}

bool CLayerManager::IsLayerListInOrder(CRoom* room) {
    if (room == nullptr) return true;
    for (CLayer* layer = room->m_layerList.m_pFirst; layer != nullptr && layer->m_pNext != nullptr;
         layer = layer->m_pNext)
        if (layer->m_pNext->m_depth < layer->m_depth) return false;
    return true;
}
