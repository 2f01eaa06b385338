// CLayerManager: the rooms' layers as the instance layer field sees them: a
// layer by id, and putting an instance on a layer or taking it off; and the
// registration of the layer builtins. The room loader owns the full layer
// model. Main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

class CLayer {
public:
    int32_t m_id = 0;
    bool m_dynamic = false; // made at run time for instances without a layer
    CRoom* m_pRoom = nullptr;
    int32_t m_instanceCount = 0;
};

class CLayerManager {
public:
    // Registers a layer of a room (not owned).
    static void AddLayer(CRoom* room, CLayer* layer);
    // The room's layer with that id, or null (also for a null room).
    static CLayer* GetLayerFromID(CRoom* room, int id);
    // Puts an instance that is on no layer onto the layer (flag 0x400, layer id).
    static void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
    // Takes an instance that is on a layer off it.
    static void RemoveInstance(CRoom* room, CInstance* instance);
    // Forgets every registered layer (tests, room end).
    static void Reset();
    // Registers the layer, tile map and layer element builtins.
    static void InitLayerFunctions();
};
