// A clean engine with the real collector on the main thread: the global-root
// container is old, as the loader leaves it, and new objects start in
// generation 0. For tests of what collected objects keep alive.
#pragma once

#include <gtest/gtest.h>

#include "engine/host/engine_services.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/object/global_roots.h"

namespace collectorworld {

inline void Start() {
    Engine_ResetForTests();
    Object_Init();
    g_fErrorsThrow = true;
    g_isTarsel = true;
    g_UseMultithreadedGC = false;
    g_NewObjGCgen = 4;
    g_pGCObjectContainer = new GCObjectContainer();
    g_GCGens[4].AddRoot(g_pGCObjectContainer);
    g_NewObjGCgen = 0;
}

inline void Stop() {
    g_GCGens[4].RemoveRoot(g_pGCObjectContainer);
    Engine_ResetForTests();
}

// True while obj holds a collector slot (a collection may compact the slots,
// so every slot is looked at).
inline bool Alive(const OvObjectBase* obj) {
    for (int i = 0; i < g_slotObjects.m_capacity; ++i)
        if (g_slotObjects.m_pObjects[i] == obj) return true;
    return false;
}

// A current room with one layer "l" in a collector world.
class LayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        room_ = new CRoom();
        Run_Room = room_;
        layer_ = CLayerManager::AddLayer(room_, 0, "l");
    }
    void TearDown() override {
        Run_Room = nullptr;
        delete room_;
        Stop();
    }

    CRoom* room_ = nullptr;
    CLayer* layer_ = nullptr;
};

} // namespace collectorworld
