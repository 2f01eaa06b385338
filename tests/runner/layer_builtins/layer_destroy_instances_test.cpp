// layer_destroy_instances in a running room whose destroy events change the
// layer being emptied.
#include <gtest/gtest.h>

#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/runner/layers/layer_manager.h"
#include "tests/runner/lifecycle_fixture.h"

namespace {

using lifecycle_test::LifecycleTest;
using lifecycle_test::Rec;

class LayerDestroyInstancesTest : public LifecycleTest {};

// The first destroy event removes the layer and makes another one, which the
// layer pool gives the same storage; the walk stops instead of emptying the
// new layer.
TEST_F(LayerDestroyInstancesTest, ALayerRemovedByADestroyEventEndsTheWalk) {
    g_isTarsel = true;
    std::vector<int> ids;
    const int obj = Object({{EVENT_DESTROY, 0}});
    Order({Room({obj, obj}, false, &ids)});
    StartGame();
    ASSERT_NE(Run_Room, nullptr);
    static int layerID;
    static CInstance* keep;
    layerID = Instance_Find(ids[0])->m_nLayerID;
    CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, layerID);
    ASSERT_NE(layer, nullptr);
    keep = nullptr;
    Rec().bodies[{EVENT_DESTROY, 0}] = [](CInstance*) {
        if (keep != nullptr) return;
        CLayerManager::RemoveLayer(Run_Room, layerID, false);
        CLayer* fresh = CLayerManager::AddLayer(Run_Room, 0, "fresh");
        keep = Run_Room->AddInstance(0, 0, fresh, -1);
    };

    RValue arg;
    InitReal(arg, layerID);
    RValue result;
    InitUndefined(result);
    F_LayerDestroyInstances(result, nullptr, nullptr, 1, &arg);

    ASSERT_NE(keep, nullptr);
    CLayer* fresh = CLayerManager::GetLayerFromID(Run_Room, keep->m_nLayerID);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh, layer) << "the pool handed the same storage out again";
    EXPECT_EQ(keep->m_Instflags & INSTFLAG_DESTROYED, 0u);
    EXPECT_EQ(fresh->m_elements.m_Count, 1);
}

} // namespace
