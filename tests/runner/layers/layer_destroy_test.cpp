// Instances destroyed by taking them off their layers in a running room: the
// destroy and clean-up events run once each, in the layer's order, and the
// instances leave the room at its next removal of marked instances.
#include <gtest/gtest.h>

#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/collision/instance_commands.h"
#include "tests/runner/lifecycle_fixture.h"

namespace {

using lifecycle_test::Fired;
using lifecycle_test::LifecycleTest;
using lifecycle_test::Rec;

class LayerDestroyTest : public LifecycleTest {
protected:
    // A running room (newer mode: instances on layers) with two instances of an
    // object that has destroy and clean-up events; their ids go to ids_.
    void StartRoomWithTwoInstances() {
        g_isTarsel = true;
        int obj = Object({{EVENT_DESTROY, 0}, {EVENT_CLEANUP, 0}});
        int room = Room({obj, obj}, false, &ids_);
        Order({room});
        StartGame();
        ASSERT_NE(Run_Room, nullptr);
        Rec().fired.clear();
    }
    static CInstance* Inst(int id) { return Instance_Find(id); }
    // The instance ids of a layer's instance elements, front first.
    static std::vector<int> InstanceIds(CLayer* layer) {
        std::vector<int> ids;
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
            if (e->m_type == eLayerElementType_Instance)
                ids.push_back(static_cast<CLayerInstanceElement*>(e)->m_instanceID);
        return ids;
    }
    std::vector<int> ids_;
};

TEST_F(LayerDestroyTest, RemovingTheLayerRunsEachInstancesDestroyAndCleanUpOnce) {
    StartRoomWithTwoInstances();
    CInstance* first = Inst(ids_[0]);
    ASSERT_TRUE(first->m_Instflags & INSTFLAG_ON_LAYER);
    static int layerID;
    layerID = first->m_nLayerID;
    CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, layerID);
    ASSERT_NE(layer, nullptr);
    const std::vector<int> order = InstanceIds(layer);
    ASSERT_EQ(order.size(), 2u) << "both instances share the dynamic layer of their depth";
    // A destroy event that removes the layer again, and destroys its own
    // instance again, changes nothing.
    Rec().bodies[{EVENT_DESTROY, 0}] = [](CInstance* self) {
        CLayerManager::RemoveLayer(Run_Room, layerID, false);
        Command_Destroy(self);
    };

    CLayerManager::RemoveLayer(Run_Room, layerID, false);

    const std::vector<Fired> expected = {{order[0], EVENT_DESTROY, 0},
                                         {order[0], EVENT_CLEANUP, 0},
                                         {order[1], EVENT_DESTROY, 0},
                                         {order[1], EVENT_CLEANUP, 0}};
    EXPECT_EQ(Rec().fired, expected);
    EXPECT_EQ(CLayerManager::GetLayerFromID(Run_Room, layerID), nullptr);
    for (int id : ids_) {
        EXPECT_TRUE(Inst(id)->m_Instflags & INSTFLAG_DESTROYED) << id;
        EXPECT_TRUE(Inst(id)->m_Instflags & INSTFLAG_DESTROY_PERFORMED) << id;
    }
    EXPECT_EQ(ActiveIds().size(), 2u) << "still listed until the marked instances are removed";
    Run_Room->RemoveMarked(false);
    EXPECT_TRUE(ActiveIds().empty());
}

TEST_F(LayerDestroyTest, RemovingAnInstanceElementDestroysOnlyOnRequest) {
    StartRoomWithTwoInstances();
    CInstance* kept = Inst(ids_[0]);
    CInstance* gone = Inst(ids_[1]);
    CLayerInstanceElement** keptElement = Run_Room->m_instanceElementMap.Find(kept->i_id);
    CLayerInstanceElement** goneElement = Run_Room->m_instanceElementMap.Find(gone->i_id);
    ASSERT_NE(keptElement, nullptr);
    ASSERT_NE(goneElement, nullptr);
    const int keptElementID = (*keptElement)->m_id;
    const int goneElementID = (*goneElement)->m_id;

    CLayerManager::RemoveElement(Run_Room, keptElementID, false, false);
    EXPECT_TRUE(Rec().fired.empty());
    EXPECT_EQ(kept->m_Instflags & (INSTFLAG_DESTROYED | INSTFLAG_ON_LAYER), 0u) << "kept, off its layer";

    CLayerManager::RemoveElement(Run_Room, goneElementID, false, true);
    const std::vector<Fired> expected = {{gone->i_id, EVENT_DESTROY, 0}, {gone->i_id, EVENT_CLEANUP, 0}};
    EXPECT_EQ(Rec().fired, expected);
    EXPECT_TRUE(gone->m_Instflags & INSTFLAG_DESTROYED);
    Run_Room->RemoveMarked(false);
    EXPECT_EQ(ActiveIds(), std::vector<int>{kept->i_id});
}

} // namespace
