// CLayer and CLayerManager: a room's layers and the static machinery that
// makes, finds, orders, merges and removes them and their elements, with the
// object pools every layer and element comes from and the id counters.
// Called from room loading and start, the step's depth pass, and the layer,
// tile map and instance builtins. Main thread only; nothing here locks.
//
// Room-level structures (fields of CRoom, kept right by this class):
//   m_layerList           LinkedList<CLayer>                      layers, by depth
//   m_layerDepthIndex     CLayerDepthIndex                        depth -> first/last layer of it
//   m_layerMap            CHashMap<int, CLayer*, 7>                layer id -> layer
//   m_elementMap          CHashMap<int, CLayerElementBase*, 7>     element id -> element
//   m_instanceElementMap  CHashMap<int, CLayerInstanceElement*, 7> instance id -> element
//   m_pLastElement        CLayerElementBase*                       last element found by id
//
// Invariants:
//   1. m_layerList is in non-decreasing m_depth order; equal depths keep their
//      order of arrival unless ChangeLayerDepth moves a layer.
//   2. Every listed layer is in m_layerMap under its id; every element of every
//      layer is in m_elementMap under its id with m_pLayer set to that layer; an
//      instance element is also in m_instanceElementMap under its instance id.
//   3. In a running room a layer's elements are: instance elements of active
//      instances, then all other elements, then instance elements of
//      deactivated instances.
//   4. m_pLastElement is null or an element of the room.
//   5. An instance is on at most one layer; while it is, its on-layer flag
//      (0x400) is set and its m_nLayerID is that layer's id.
//   6. m_layerDepthIndex holds every listed layer under the depth it has in
//      the list: LinkLayer and UnlinkLayer are the only places that change
//      m_layerList, and a layer's depth changes only while it is unlinked.
//      Because of 1 the depth walks (where a layer is inserted, which layer
//      of a depth is taken) are lookups in it.
//
// Ids: an element takes m_CurrentElementID, which then rises by one and never
// goes back; a copy keeps its original's id. A layer from the data file keeps
// its id and raises m_LayerIDWatermark; a run-time layer gets
// max(m_CurrentLayerID, m_LayerIDWatermark) + 1, which becomes m_CurrentLayerID.
#pragma once

#include <cstdint>

#include "engine/runner/layers/layer_elements.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/containers/run_index.h"

class CInstance;
class CRoom;
class Layer_GCProxy;
struct OvRoomLayers;

// One layer of a room; every layer comes from CLayerManager's layer pool.
class CLayer {
public:
    int32_t m_id = -1;
    int32_t m_depth = 0;
    float m_xoffset = 0.0f;
    float m_yoffset = 0.0f;
    float m_hspeed = 0.0f; // added to the offsets once per step
    float m_vspeed = 0.0f;
    bool m_visible = true;
    bool m_deleting = false; // set while RemoveLayer works on it
    bool m_dynamic = false;  // made by the engine for a depth; removed once empty
    char* m_pName = nullptr; // owned copy, or into the data file (never freed then)
    RValue m_beginScript;    // the number -1 for none
    RValue m_endScript;
    bool m_effectEnabled = true;
    bool m_effectEnabledNext = true;           // copied into m_effectEnabled by the effects step
    RValue m_effect;                           // undefined for none
    CLayerEffectInfo* m_pEffectInfo = nullptr; // owned (new / delete)
    int32_t m_shaderID = -1;
    LinkedList<CLayerElementBase> m_elements; // not owned: elements belong to pools
    CLayer* m_pNext = nullptr;
    CLayer* m_pPrev = nullptr;
    Layer_GCProxy* m_pGCProxy = nullptr;

    CLayer();
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;
    // Frees the name (unless in the data file), the effect description and the
    // script values, detaches the collector proxy and forgets the element list
    // (callers remove the elements first).
    ~CLayer();

    // Set the script run before / after the layer is drawn: a number, int32,
    // int64, bool or callable object. Anything else raises the script error
    // "layer_script_begin :: invalid script reference" (or ..._end) through
    // OvError; the stored value then stays. An object value gives the layer
    // its collector proxy (Layer_GCProxy, layer_gc_proxy.h).
    void SetBeginScript(const RValue& script);
    void SetEndScript(const RValue& script);
    // Sets the layer's effect (an effect object, or undefined for none).
    void SetEffect(const RValue& effect);

    // Snapshot record (layer_serialise.cpp): id (s32), name (str), depth
    // (s32), offsets x, y and speeds h, v (f32), visible, dynamic (bool);
    // begin and end script (s32: the script number, -1 for a method or
    // struct); effect (s32: -1 for none or an effect object); shader (s32);
    // then four groups, each an s32 count and the elements in list order:
    // backgrounds (CBackFr2), tile maps (tile set s32, name str, x, y f32,
    // width, height s32, frame f32, width x height cells u32, mask u32),
    // sprites (sprite s32, image speed f32, speed type s32, scales x, y and
    // angle f32, blend u32, alpha, x, y f32) and tiles (visible bool, sprite
    // s32, x, y f32, width, height s32, scales x, y, spare f32, blend u32,
    // alpha f32, left, top s32). Other element kinds and element ids are
    // not saved.
    void Serialize(IBuffer* buffer) const;

private:
    // Stores a copy of value into slot (one of the three above), making the
    // collector proxy when value is an object and the layer has none.
    void StoreScriptValue(RValue* slot, const RValue& value);
};

// A layer script is set when it is a callable method, or a number-like
// value that reads as 0 or more (a script index).
bool LayerScriptIsSet(const RValue& script);

// A room's layer list as its depth index sees it.
struct LayerListAccess {
    static int KeyOf(const CLayer* layer) { return layer->m_depth; }
    static CLayer* Next(const CLayer* layer) { return layer->m_pNext; }
    static CLayer* Prev(const CLayer* layer) { return layer->m_pPrev; }
};
using CLayerDepthIndex = RunIndex<CLayer, int, LayerListAccess>;

class CLayerManager {
public:
    // --- state --------------------------------------------------------------------------
    static bool m_bInitialised;          // the pools hold their first batches
    static int m_CurrentLayerID;         // last id given to a run-time layer
    static int m_LayerIDWatermark;       // highest layer id read from the data file
    static int m_CurrentElementID;       // next element id
    static int m_nTargetRoom;            // room the layer builtins work on; -1: current room
    static CInstance* m_pScriptInstance; // self of layer begin/end scripts
    static bool m_ForceDepth;
    static float m_ForcedDepth;
    static uint32_t m_TiledataMask; // global tile map cell mask

    // --- lifecycle ----------------------------------------------------------------------
    // Fills every pool with its first batch once (and releases the script
    // instance); every call resets m_TiledataMask to 0x7FFFFFFF. The GetNew
    // operations call it themselves when needed, so the pools are ready even
    // when no room of the data file has layers.
    static void Init();
    // Frees every pooled object; objects still on rooms are not touched.
    static void Close();
    static void OnRoomStart();
    // Tests: Close, then every counter and setting back to its start value.
    static void Reset();

    // --- pools --------------------------------------------------------------------------
    // One element of the kind with its defaults and id -1, owned by the caller
    // until it is added to a layer (AddNewElement, AddNewElementAtDepth).
    static CLayerBackgroundElement* GetNewBackgroundElement();
    static CLayerInstanceElement* GetNewInstanceElement();
    static CLayerOldTilemapElement* GetNewOldTilemapElement();
    static CLayerSpriteElement* GetNewSpriteElement();
    static CLayerTilemapElement* GetNewTilemapElement();
    static CLayerParticleElement* GetNewParticleElement();
    static CLayerTileElement* GetNewTileElement();
    static CLayerSequenceElement* GetNewSequenceElement();
    // An element goes back to its pool through its kind's Remove...Element
    // below, which also takes it off its layer when it is on one.
    // A free layer with its defaults (id -1), owned by the caller.
    static CLayer* GetNewLayer();
    // Destroys a layer's contents and returns it to the pool (it must be on no
    // room and hold no elements).
    static void FreeLayer(CLayer* layer);
    // Zeroed slabs for n legacy tiles (one per 32, rounded up; none for n <= 0)
    // appended in order to list.
    static void GetTilesFromPool(int n, LinkedList<CTileSlab>* list);
    // Returns every slab of the list to the pool, zeroed.
    static void FreeTilesToPool(LinkedList<CTileSlab>* list);
    static void SetLayerIndexWatermark(int watermark);
    // The id max(m_CurrentLayerID, m_LayerIDWatermark) + 1, now m_CurrentLayerID.
    static int GetNextLayerID();
    // Free objects waiting in a pool (tests): the element pool of a kind
    // (eLayerElementType_..., 0 for a kind without one), the layer pool and
    // the tile-slab pool.
    static int FreeElementCount(int kind);
    static int FreeLayerCount();
    static int FreeTileSlabCount();

    // --- layers -------------------------------------------------------------------------
    // A new layer with a run-time id and an owned copy of the name (may be
    // null), inserted by depth behind layers of equal depth. For a null room the
    // layer is placed nowhere and the caller owns it.
    static CLayer* AddLayer(CRoom* room, int depth, const char* name);
    // As AddLayer with no name and m_dynamic set.
    static CLayer* AddDynamicLayer(CRoom* room, int depth);
    // Inserts an existing layer by depth (behind equal depths) and into m_layerMap.
    static void InsertLayerIntoActiveList(CRoom* room, CLayer* layer);
    // Replaces the name with an owned copy (null clears it).
    static void RenameLayer(CLayer* layer, const char* name);
    // Removes the layer and everything on it: instances of its instance elements
    // are destroyed. A layer already being removed is left alone.
    static void RemoveLayer(CRoom* room, int layerID, bool flag);
    // The only two changes to a room's layer list: link a layer right after
    // `after` (null: first) or take it out, keeping the room's depth index
    // (invariant 6). Neither touches m_layerMap.
    static void LinkLayer(CRoom* room, CLayer* layer, CLayer* after);
    static void UnlinkLayer(CRoom* room, CLayer* layer);
    static CLayer* GetLayerFromID(CRoom* room, int id);
    // First layer from the front whose name equals name ignoring case.
    static CLayer* GetLayerFromName(CRoom* room, const char* name);
    // -1 when the room or layer is missing.
    static int GetLayerDepth(CRoom* room, int id);
    // First layer of exactly that depth (and dynamic when dynamicOnly).
    static CLayer* GetLayerWithDepth(CRoom* room, int depth, bool dynamicOnly);
    static int GetNumLayersInRoom(CRoom* room);
    // The n-th layer from the front (from 0); null out of range.
    static CLayer* GetNthLayerInRoom(CRoom* room, int n);
    // Moves the layer to its new depth: towards the front it goes in front of the
    // layers of that depth, towards the end behind them. With merge, a dynamic
    // layer meeting a dynamic layer of the new depth on the way is merged into
    // it and returned to the pool.
    static void ChangeLayerDepth(CRoom* room, CLayer* layer, int depth, bool merge);
    static void ChangeLayerDepth(CRoom* room, int layerID, int depth, bool merge);
    // The room of m_nTargetRoom when it exists, else Run_Room.
    static CRoom* GetTargetRoomObj();
    // Makes the instance layer scripts run as (at (0, 0), id 0, the dummy
    // object, on no object list) unless it exists.
    static void EnsureScriptInstance();
    // Stores the depth clamped to -16000..16000 in m_ForcedDepth.
    static void SetForcedDepth(float depth);

    // --- elements -----------------------------------------------------------------------
    // Gives the element the next element id and adds it to the layer; with build,
    // its runtime data is built (kinds 2, 3, 8) or marked built. Returns the id,
    // or -1 (element not placed) when an argument is missing.
    static int AddNewElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool build);
    // Adds to the first layer of that depth (dynamic, when dynamicOnly); with
    // dynamicOnly a dynamic layer is made when none fits, without it -1 is
    // returned and the caller keeps the element.
    static int AddNewElementAtDepth(CRoom* room, int depth, CLayerElementBase* element, bool build,
                                    bool dynamicOnly);
    // Links the element into the layer keeping invariant 3 (atEnd: appended) and
    // enters it in the room's maps.
    static void AddElementToLayer(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd);
    // Takes the element off the layer and the room's maps, cleans its runtime
    // data and returns it to its pool (an instance element's instance is
    // destroyed when destroyInstance is set). likely: a live instance the
    // element probably belongs to, which spares an id-table read when so
    // (see CleanElementRuntimeData); null when the caller has none.
    static void RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool destroyInstance,
                              CInstance* likely = nullptr);
    // The same by element id; with removeEmptyDynamic a dynamic layer left
    // empty is removed too.
    static void RemoveElement(CRoom* room, int elementID, bool removeEmptyDynamic, bool destroyInstance);
    // Per-kind removal: unlink from the layer, free what the kind owns, return
    // to the pool. They do not touch the room's maps.
    static void RemoveBackgroundElement(CLayer* layer, CLayerBackgroundElement* element);
    static void RemoveInstanceElement(CLayer* layer, CLayerInstanceElement* element, bool destroyInstance);
    static void RemoveOldTilemapElement(CLayer* layer, CLayerOldTilemapElement* element);
    static void RemoveSpriteElement(CLayer* layer, CLayerSpriteElement* element);
    static void RemoveTilemapElement(CLayer* layer, CLayerTilemapElement* element);
    static void RemoveParticleElement(CLayer* layer, CLayerParticleElement* element);
    static void RemoveTileElement(CLayer* layer, CLayerTileElement* element);
    static void RemoveSequenceElement(CRoom* room, CLayer* layer, CLayerSequenceElement* element);
    // By id: the cached last element first, then m_elementMap. outLayer (when
    // given) receives the element's layer only when found.
    static CLayerElementBase* GetElementFromID(CRoom* room, int id, CLayer** outLayer = nullptr);
    static CLayerElementBase* GetElementFromID(CLayer* layer, int id);
    // First element (layers and elements from the front) named name ignoring case.
    static CLayerElementBase* GetElementFromName(CRoom* room, const char* name, CLayer** outLayer = nullptr);
    static CLayerElementBase* GetElementFromName(CLayer* layer, const char* name);
    // Moves the element to another layer of the same room; it keeps its id. An
    // instance element's instance takes the new layer's id.
    static void MoveElement(CRoom* room, CLayerElementBase* element, CLayer* layer);

    // --- consistency checks --------------------------------------------------------------
    // True when the element list has a cycle (false for an empty or null list).
    static bool ElementsHaveLoop(const LinkedList<CLayerElementBase>* list);
    // True when the room's layer depths never decrease from first to last.
    static bool IsLayerListInOrder(CRoom* room);

    // --- room layers from data (room_layers_data.cpp) -------------------------------------------
    static void BuildRoomLayers(CRoom* room, OvRoomLayers* layers);
    // Reads one layer record (CLayer::Serialize) into a pooled layer placed
    // in the room by depth (behind equal depths) with elements that take
    // fresh ids, in their saved order; their runtime data is marked built
    // when the room is the current room. Every count, and a tile map's
    // width x height (in 64 bits), is checked against the bytes left before
    // anything is allocated. False when the record is cut short or damaged;
    // what was read stays in the room for the caller to discard.
    static bool DeSerializeLayer(CRoom* room, IBuffer* buffer);
    static void BuildRoomLayerRuntimeData(CRoom* room);
    static void CleanRoomLayerRuntimeData(CRoom* room);
    static void DuplicateRoomLayers(CRoom* dest, CRoom* source);
    static void CleanRoomLayers(CRoom* room);
    static void BuildElementRuntimeData(CRoom* room, CLayer* layer, CLayerElementBase* element);
    // Cleaning an instance element clears the layer link of the instance the
    // id table gives for the element's instance id; likely (a live instance
    // or null) is taken for it without reading the table's entry when the
    // entry is likely's own.
    static void CleanElementRuntimeData(CRoom* room, CLayerElementBase* element, CInstance* likely = nullptr);

    // --- instances on layers (layer_instances.cpp) -------------------------------------------
    static void AddInstance(CRoom* room, CInstance* instance);
    static void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
    static void RemoveInstance(CRoom* room, CInstance* instance);
    static void RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance);
    static void RemoveStorageInstanceFromLayer(CRoom* room, CLayer* layer, int instanceID);
    static void ChangeInstanceDepth(CRoom* room, CInstance* instance);
    static void UpdateInstanceActivation(CRoom* room, CInstance* instance);
    static void SortDeactivatedInstances(CLayer* layer);
    static int GetLayerIDForInstance(CRoom* room, int instanceID);

    // Registers the layer, tile map and layer element builtins.
    static void InitLayerFunctions();

private:
    // The pools every layer, element and tile slab comes from (first batch
    // sizes: layer_elements.h); reached through GetNew... and the removers.
    static ObjectPool<CLayer> m_LayerPool;
    static ObjectPool<CLayerBackgroundElement> m_BackgroundElementPool;
    static ObjectPool<CLayerInstanceElement> m_InstanceElementPool;
    static ObjectPool<CLayerOldTilemapElement> m_OldTilemapElementPool;
    static ObjectPool<CLayerSpriteElement> m_SpriteElementPool;
    static ObjectPool<CLayerTilemapElement> m_TilemapElementPool;
    static ObjectPool<CLayerParticleElement> m_ParticleElementPool;
    static ObjectPool<CLayerTileElement> m_TileElementPool;
    static ObjectPool<CLayerSequenceElement> m_SequenceElementPool;
    static ObjectPool<CTileSlab> m_TilePool;
};
