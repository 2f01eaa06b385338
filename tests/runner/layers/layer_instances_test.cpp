// Instances on layers: dynamic layers by depth, depth changes, activation
// moves, element reuse, and the element order active / others / inactive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/support/console.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/layers/layer_instances.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/host/engine_services.h"

namespace {

class LayerInstancesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Object_Init();
        g_fGarbageCollection = false;
        g_fInhibitDefaultOutput = true; // reports are checked through the listener
        g_isTarsel = true;
        Room_Set_maxid(100000);
        room_ = new CRoom();
        Run_Room = room_;
        lines_.clear();
        g_pConsoleListener = [](bool, const char* text) { lines_.emplace_back(text); };
    }
    void TearDown() override {
        delete room_;
        Engine_ResetForTests();
    }

    CInstance* At(int depth) { return room_->AddInstance(0, 0, depth, -1); }
    CLayer* LayerOf(const CInstance* inst) { return CLayerManager::GetLayerFromID(room_, inst->m_nLayerID); }
    std::vector<CLayer*> Layers() const {
        std::vector<CLayer*> out;
        for (CLayer* l = room_->m_layerList.m_pFirst; l != nullptr; l = l->m_pNext)
            out.push_back(l);
        return out;
    }

    // Element list of a layer as text: "a<id>" active instance, "i<id>"
    // inactive instance, "s" any other element; checks every element points
    // back at the layer.
    static std::string Order(CLayer* layer) {
        std::string s;
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
            EXPECT_EQ(e->m_pLayer, layer);
            if (!s.empty()) s += ' ';
            if (e->m_type != eLayerElementType_Instance) {
                s += 's';
                continue;
            }
            CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
            bool inactive = inst->m_Instflags & (INSTFLAG_DEACTIVATED | INSTFLAG_IN_INACTIVE_LIST);
            s += (inactive ? 'i' : 'a') + std::to_string(inst->i_id - 100000);
        }
        return s;
    }
    // Active instances, then other elements, then inactive instances.
    static bool InOrder(CLayer* layer) {
        int phase = 0;
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
            int p = 1;
            if (e->m_type == eLayerElementType_Instance) {
                CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
                p = inst->m_Instflags & (INSTFLAG_DEACTIVATED | INSTFLAG_IN_INACTIVE_LIST) ? 2 : 0;
            }
            if (p < phase) return false;
            phase = p;
        }
        return true;
    }
    CLayerSpriteElement* AddSprite(CLayer* layer) {
        CLayerSpriteElement* s = CLayerManager::GetNewSpriteElement();
        CLayerManager::AddNewElement(room_, layer, s, true);
        return s;
    }

    CRoom* room_ = nullptr;
    static std::vector<std::string> lines_;
};
std::vector<std::string> LayerInstancesTest::lines_;

TEST_F(LayerInstancesTest, DepthPicksADynamicLayerOfTheTruncatedDepth) {
    struct Case {
        float depth;
        int layerDepth;
    };
    for (Case c : {Case{-3.7f, -3}, Case{3.7f, 3}, Case{100.0f, 100}, Case{-0.5f, 0}}) {
        CInstance* inst = room_->AddInstance(0, 0, 0, -1);
        CLayerManager::RemoveInstance(room_, inst);
        inst->i_depth = c.depth;
        CLayerManager::AddInstance(room_, inst);
        CLayer* layer = LayerOf(inst);
        ASSERT_NE(layer, nullptr) << c.depth;
        EXPECT_TRUE(layer->m_dynamic);
        EXPECT_EQ(layer->m_depth, c.layerDepth);
        EXPECT_EQ(inst->i_depth, (float)c.layerDepth);
    }
}

TEST_F(LayerInstancesTest, DynamicLayersAreSharedByDepthNamelessAndOrdered) {
    CLayer* named = CLayerManager::AddLayer(room_, 100, "Named");
    CInstance* a = At(100);
    CInstance* b = At(100);
    CInstance* c = At(20);
    CLayer* dyn100 = LayerOf(a);
    ASSERT_NE(dyn100, nullptr);
    EXPECT_NE(dyn100, named);
    EXPECT_EQ(LayerOf(b), dyn100);
    EXPECT_TRUE(dyn100->m_dynamic);
    EXPECT_EQ(dyn100->m_pName, nullptr);
    EXPECT_EQ(named->m_elements.m_Count, 0);
    // Run-time ids rise in order of making; the list is by depth, a new
    // layer behind those of its depth.
    EXPECT_GT(dyn100->m_id, named->m_id);
    EXPECT_GT(LayerOf(c)->m_id, dyn100->m_id);
    EXPECT_EQ(Layers(), std::vector<CLayer*>({LayerOf(c), named, dyn100}));
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(room_, a->i_id), dyn100->m_id);
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(room_, 999999), -1);
}

TEST_F(LayerInstancesTest, DepthChangesFollowMoveOrMerge) {
    struct Case {
        const char* what;
        float to;
        int otherDynamicAt; // -1: none
        bool sameLayer;     // the instance's layer keeps its id
    };
    const Case cases[] = {
        {"near: layer follows", 110, -1, true},
        {"far: new layer", 130, -1, false},
        {"near with a layer there: merged", 105, 105, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room_->ClearInstances();
        CLayer* other = c.otherDynamicAt >= 0 ? LayerOf(At(c.otherDynamicAt)) : nullptr;
        CInstance* inst = At(100);
        CLayer* before = LayerOf(inst);
        int beforeID = before->m_id;
        inst->i_depth = c.to;
        CLayerManager::ChangeInstanceDepth(room_, inst);
        CLayer* after = LayerOf(inst);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->m_depth, (int)c.to);
        EXPECT_EQ(after->m_id == beforeID, c.sameLayer);
        if (!c.sameLayer) {
            EXPECT_EQ(CLayerManager::GetLayerFromID(room_, beforeID), nullptr);
        }
        if (other != nullptr) {
            EXPECT_EQ(after, other);
        }
        EXPECT_EQ(CLayerManager::GetLayerIDForInstance(room_, inst->i_id), after->m_id);
    }
}

TEST_F(LayerInstancesTest, DepthChangeLeavesANamedLayerEvenWhenEmpty) {
    CLayer* named = CLayerManager::AddLayer(room_, 100, "Named");
    CInstance* inst = room_->AddInstance(0, 0, named, -1);
    inst->i_depth = 105;
    CLayerManager::ChangeInstanceDepth(room_, inst);
    EXPECT_NE(LayerOf(inst), named);
    EXPECT_TRUE(LayerOf(inst)->m_dynamic);
    EXPECT_EQ(LayerOf(inst)->m_depth, 105);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room_, named->m_id), named);
    EXPECT_EQ(named->m_elements.m_Count, 0);
}

TEST_F(LayerInstancesTest, AddingTwiceDoesNothingOrReports) {
    CInstance* inst = At(0);
    CLayer* layer = LayerOf(inst);
    CLayer* other = CLayerManager::AddLayer(room_, 0, "Other");
    CLayerManager::AddInstanceToLayer(room_, other, inst); // already on a layer
    EXPECT_EQ(LayerOf(inst), layer);
    EXPECT_TRUE(lines_.empty());

    // An element that already holds an instance under this id.
    inst->m_Instflags &= ~INSTFLAG_ON_LAYER;
    CLayerManager::AddInstanceToLayer(room_, other, inst);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "Attempting to add instance 100001 multiple times to a layer\n");
    EXPECT_EQ(other->m_elements.m_Count, 0);
    inst->m_Instflags |= INSTFLAG_ON_LAYER;
}

TEST_F(LayerInstancesTest, ReusedElementOnAnotherLayerMovesWithItsInstance) {
    // An element made from room data for instance 100001 before it exists.
    CLayer* data = CLayerManager::AddLayer(room_, 0, "Data");
    CLayer* asked = CLayerManager::AddLayer(room_, 10, "Asked");
    CLayerInstanceElement* e = CLayerManager::GetNewInstanceElement();
    e->m_instanceID = 100001;
    CLayerManager::AddNewElement(room_, data, e, false);
    int elementID = e->m_id;

    CInstance* inst = room_->AddInstance(0, 0, asked, -1);
    ASSERT_EQ(inst->i_id, 100001);
    EXPECT_EQ(inst->m_nLayerID, asked->m_id);
    EXPECT_EQ(e->m_pLayer, asked);
    EXPECT_EQ(e->m_pInstance, inst);
    EXPECT_EQ(e->m_id, elementID);
    EXPECT_EQ(data->m_elements.m_Count, 0);
    EXPECT_EQ(Order(asked), "a1");
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(room_, inst->i_id), asked->m_id);

    // Activation moves now work on the layer the instance names.
    inst->SetDeactivated(true);
    room_->UpdateActive();
    EXPECT_EQ(Order(asked), "i1");
    EXPECT_TRUE(lines_.empty());
}

TEST_F(LayerInstancesTest, ReusedElementOnItsLayerKeepsItsPlaceUnlessOrderBreaks) {
    CLayer* layer = CLayerManager::AddLayer(room_, 0, "Data");
    CLayerInstanceElement* e1 = CLayerManager::GetNewInstanceElement();
    CLayerInstanceElement* e2 = CLayerManager::GetNewInstanceElement();
    e1->m_instanceID = 100001;
    e2->m_instanceID = 100002;
    CLayerManager::AddNewElement(room_, layer, e2, false);
    CLayerManager::AddNewElement(room_, layer, e1, false);
    AddSprite(layer); // lands in front of the instance elements without instances
    room_->AddInstance(0, 0, layer, -1);
    room_->AddInstance(0, 0, layer, -1);
    EXPECT_EQ(Order(layer), "a1 a2 s");
}

TEST_F(LayerInstancesTest, ElementOrderHoldsOnEveryPath) {
    CLayer* layer = CLayerManager::AddLayer(room_, 0, "Instances");
    std::vector<CInstance*> in;
    for (int i = 0; i < 3; ++i)
        in.push_back(room_->AddInstance(0, 0, layer, -1));
    AddSprite(layer);
    EXPECT_EQ(Order(layer), "a3 a2 a1 s");

    in[1]->SetDeactivated(true); // deactivate
    room_->UpdateActive();
    EXPECT_EQ(Order(layer), "a3 a1 s i2");

    CInstance* added = room_->AddInstance(0, 0, layer, -1); // add
    EXPECT_EQ(Order(layer), "a4 a3 a1 s i2");

    // Added while deactivated but before the lists were settled.
    CInstance* late = CInstance::Alloc(0, 0, 100099, -1, true);
    late->SetDeactivated(true);
    room_->AddInstance(late);
    CLayerManager::RemoveInstance(room_, late);
    CLayerManager::AddInstanceToLayer(room_, layer, late);
    EXPECT_TRUE(InOrder(layer)) << Order(layer);
    room_->UpdateActive();

    in[1]->SetDeactivated(false); // activate
    room_->UpdateActive();
    EXPECT_TRUE(InOrder(layer)) << Order(layer);
    EXPECT_EQ(layer->m_elements.m_pFirst, room_->m_instanceElementMap.Find(in[1]->i_id)[0]);

    added->m_Instflags |= INSTFLAG_DESTROYED; // marked removal
    ++CInstance::ms_markedCount;
    room_->RemoveMarked(false);
    EXPECT_TRUE(InOrder(layer)) << Order(layer);
    EXPECT_EQ(room_->m_instanceElementMap.Find(100004), nullptr);

    room_->DeleteInstance(in[0], true); // remove
    EXPECT_TRUE(InOrder(layer)) << Order(layer);

    in[2]->i_depth = 50; // depth change: off the named layer
    CLayerManager::ChangeInstanceDepth(room_, in[2]);
    EXPECT_TRUE(InOrder(layer)) << Order(layer);
    EXPECT_EQ(LayerOf(in[2])->m_depth, 50);
    EXPECT_EQ(Order(layer), "a2 s i99");
}

TEST_F(LayerInstancesTest, SortDeactivatedInstancesMovesThemBehind) {
    CLayer* layer = CLayerManager::AddLayer(room_, 0, "Instances");
    CInstance* a = room_->AddInstance(0, 0, layer, -1);
    room_->AddInstance(0, 0, layer, -1);
    AddSprite(layer);
    a->m_Instflags |= INSTFLAG_DEACTIVATED; // as a room start finds it
    CLayerManager::SortDeactivatedInstances(layer);
    EXPECT_EQ(Order(layer), "a2 s i1");
    CLayerManager::SortDeactivatedInstances(nullptr);
}

TEST_F(LayerInstancesTest, OlderRunnerModePlacesNothing) {
    g_isTarsel = false;
    CInstance* inst = At(10);
    EXPECT_FALSE(inst->m_Instflags & INSTFLAG_ON_LAYER);
    EXPECT_TRUE(Layers().empty());
}

TEST_F(LayerInstancesTest, RemovingTheLastInstanceRemovesItsDynamicLayer) {
    CInstance* a = At(10);
    int id = LayerOf(a)->m_id;
    CLayerManager::RemoveInstance(room_, a);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room_, id), nullptr);
    EXPECT_EQ(a->m_nLayerID, -1);
    EXPECT_FALSE(a->m_Instflags & INSTFLAG_ON_LAYER);

    // Storage form: by id, no live instance.
    CLayer* layer = CLayerManager::AddLayer(room_, 0, "Stored");
    CLayerInstanceElement* e = CLayerManager::GetNewInstanceElement();
    e->m_instanceID = 100050;
    CLayerManager::AddNewElement(room_, layer, e, false);
    CLayer* wrong = CLayerManager::AddLayer(room_, 0, "Wrong");
    CLayerManager::RemoveStorageInstanceFromLayer(room_, wrong, 100050);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "Layer system integrity compromised, instance 100050 not on layer " +
                             std::to_string(wrong->m_id) + "\n");
    CLayerManager::RemoveStorageInstanceFromLayer(room_, layer, 100050);
    EXPECT_EQ(layer->m_elements.m_Count, 0);
    EXPECT_EQ(room_->m_instanceElementMap.Find(100050), nullptr);
}

} // namespace
