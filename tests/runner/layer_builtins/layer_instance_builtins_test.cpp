// Layer element and instance builtins: adding, finding, destroying and
// (de)activating a layer's instances, listing its elements, and the element
// builtins that take any kind.
#include "tests/runner/layer_builtins/layer_core_fixture.h"

#include "engine/runner/rooms/instance_change_lists.h"

namespace {

class LayerInstanceBuiltinsTest : public layercore::LayerCoreTest {
protected:
    CLayerSpriteElement* Sprite(CLayer* layer) {
        CLayerSpriteElement* s = CLayerManager::GetNewSpriteElement();
        CLayerManager::AddNewElement(room_, layer, s, true);
        return s;
    }
    static OvRValue Inst(const CInstance* inst) { return NumArg(inst->i_id); }
};

TEST_F(LayerInstanceBuiltinsTest, FailuresUseTheirChannels) {
    const struct {
        const char* name;
        std::vector<double> args;
        double result;
        const char* line;
        const char* error; // null: none
    } kCases[] = {
        {"layer_destroy_instances",
         {999},
         -1,
         "layer_destroy_instances() - can't find specified layer\n",
         nullptr},
        {"layer_add_instance",
         {999, 100001},
         -1,
         "",
         "layer_add_instance() - could not find specified layer in current room"},
        {"layer_has_instance",
         {999, 0},
         0,
         "layer_has_instance() - could not find specified layer in current room\n",
         nullptr},
        {"instance_activate_layer", {999}, 0, "", nullptr},
        {"instance_deactivate_layer", {999}, 0, "", nullptr},
        {"layer_get_all_elements",
         {999},
         -1,
         "layer_get_all_elements() - can't find specified layer\n",
         nullptr},
        {"layer_get_element_layer",
         {999},
         -1,
         "layer_get_element_layer() - can't find specified element\n",
         nullptr},
        {"layer_get_element_type",
         {999},
         -1,
         "layer_get_element_type() - can't find specified element\n",
         nullptr},
        {"layer_element_move",
         {999, 0},
         -1,
         "layer_element_move() - can't find specified element\n",
         nullptr},
        {"layer_instance_get_instance", {999}, -4, "", nullptr},
        // Wrong counts.
        {"layer_destroy_instances", {}, -1, "", "layer_destroy_instances() - takes one argument"},
        {"layer_add_instance", {1}, -1, "", "layer_add_instance() - wrong number of arguments"},
        {"layer_has_instance", {1}, 0, "", "layer_has_instance() - wrong number of arguments"},
        {"instance_activate_layer", {}, 0, "", "instance_activate_layer() - wrong number of arguments"},
        {"instance_deactivate_layer", {}, 0, "", "instance_deactivate_layer() - wrong number of arguments"},
        {"layer_get_all_elements", {}, -1, "", "layer_get_all_elements() - takes one argument"},
        {"layer_get_element_layer", {}, -1, "", "layer_get_element_layer() - takes a single parameter"},
        {"layer_get_element_type", {}, -1, "", "layer_get_element_type() - takes a single parameter"},
        {"layer_element_move", {1}, -1, "", "layer_element_move() - takes two parameters"},
        {"layer_instance_get_instance",
         {},
         -4,
         "",
         "layer_instance_get_instance() - wrong number of arguments"},
    };
    for (const auto& c : kCases) {
        std::vector<OvRValue> args;
        for (double x : c.args)
            args.push_back(NumArg(x));
        EXPECT_EQ(CallBuiltinError(c.name, args), c.error != nullptr ? c.error : "<no error>") << c.name;
        EXPECT_EQ(TakeLines(), c.line) << c.name;
        // Where errors only set the flag, the default result is what is left.
        g_fErrorsThrow = false;
        g_fSuppressErrors = true;
        OvRValue r = CallBuiltinByName(c.name, args);
        EXPECT_EQ(r.val, c.result) << c.name;
        TakeLines();
        g_fErrorsThrow = true;
        g_fSuppressErrors = false;
    }

    // No room: the element builtins say so; the others are silent or raise.
    Run_Room = nullptr;
    EXPECT_EQ(CallBuiltinNumber("layer_get_element_type", {NumArg(1)}), -1);
    EXPECT_EQ(CallBuiltinNumber("layer_element_move", {NumArg(1), NumArg(1)}), -1);
    EXPECT_EQ(CallBuiltinNumber("layer_get_all_elements", {NumArg(1)}), -1);
    EXPECT_EQ(TakeLines(),
              "layer_get_element_type() - room is invalid\nlayer_element_move() - room is invalid\n");
    EXPECT_EQ(CallBuiltinError("layer_add_instance", {NumArg(1), NumArg(100001)}),
              "layer_add_instance() - could not find specified layer in current room");
}

TEST_F(LayerInstanceBuiltinsTest, AddInstanceMovesARunningInstanceBetweenLayers) {
    CLayer* from = Layer("from", 0);
    CLayer* to = Layer("to", 5);
    CInstance* inst = room_->AddInstance(0, 0, from, -1);

    EXPECT_EQ(CallBuiltinNumber("layer_add_instance", {TextArg("to"), Inst(inst)}), -1);
    EXPECT_EQ(inst->m_nLayerID, to->m_id);
    EXPECT_EQ(inst->i_depth, 5.0f);
    EXPECT_EQ(from->m_elements.m_Count, 0);
    EXPECT_EQ(to->m_elements.m_Count, 1);
    // Onto the layer it is already on: off and back on.
    CallBuiltinNumber("layer_add_instance", {Id(to), Inst(inst)});
    EXPECT_EQ(to->m_elements.m_Count, 1);
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(room_, inst->i_id), to->m_id);

    EXPECT_EQ(CallBuiltinError("layer_add_instance", {Id(to), NumArg(-5)}),
              "layer_add_instance() - could not find specified instance");
    EXPECT_EQ(CallBuiltinError("layer_add_instance", {Id(to), NumArg(123456)}),
              "layer_add_instance() - could not find specified instance");
}

// In a room that is not running only the id is stored, replacing an element
// stored for it on another layer.
TEST_F(LayerInstanceBuiltinsTest, AddInstanceToAnotherRoomStoresTheId) {
    CRoom* other = Room_Data(other_);
    CLayer* a = Layer("a", 0, other);
    CLayer* b = Layer("b", 0, other);
    CallBuiltinByName("layer_set_target_room", {NumArg(other_)});

    CallBuiltinNumber("layer_add_instance", {TextArg("a"), NumArg(100777)});
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(other, 100777), a->m_id);
    CallBuiltinNumber("layer_add_instance", {TextArg("b"), NumArg(100777)});
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(other, 100777), b->m_id);
    EXPECT_EQ(a->m_elements.m_Count, 0);
    ASSERT_EQ(b->m_elements.m_Count, 1);
    auto* e = static_cast<CLayerInstanceElement*>(b->m_elements.m_pFirst);
    EXPECT_EQ(e->m_instanceID, 100777);
    EXPECT_EQ(e->m_pInstance, nullptr);
    EXPECT_EQ(Numbers(CallBuiltinByName("layer_get_all_elements", {TextArg("b")})),
              std::vector<double>{(double)e->m_id});
    // The instance of a stored element is the id's reference.
    OvRValue ref = CallBuiltinByName("layer_instance_get_instance", {NumArg(e->m_id)});
    EXPECT_EQ(KindOf(ref), VALUE_REF);
    EXPECT_EQ(ref.v64, (int64_t)0x7FF8000000000000LL | 100777);
    EXPECT_EQ(Room_Data(current_)->m_elementMap.Find(e->m_id), nullptr);
}

TEST_F(LayerInstanceBuiltinsTest, HasInstanceByIdAndByObjectAncestry) {
    const int parent = Object_Add();
    const int child = Object_Add();
    const int stranger = Object_Add();
    Object_Data(child)->m_ParentIndex = parent;
    Object_Data(child)->m_pParent = Object_Data(parent);
    CLayer* layer = Layer("l", 0);
    CLayer* empty = Layer("e", 0);
    CLayer* elsewhere = Layer("x", 0);
    Sprite(layer);
    CInstance* mine = room_->AddInstance(0, 0, layer, child);
    CInstance* theirs = room_->AddInstance(0, 0, elsewhere, stranger);

    const struct {
        CLayer* layer;
        double value;
        bool expected;
    } kCases[] = {
        {layer, (double)mine->i_id, true}, {layer, (double)theirs->i_id, false},
        {layer, (double)child, true},      {layer, (double)parent, true},
        {layer, (double)stranger, false},  {empty, (double)parent, false},
    };
    for (const auto& c : kCases) {
        OvRValue r = CallBuiltinByName("layer_has_instance", {Id(c.layer), NumArg(c.value)});
        EXPECT_EQ(KindOf(r), VALUE_BOOL);
        EXPECT_EQ(r.val != 0, c.expected) << c.value;
    }
    EXPECT_EQ(TakeLines(), "");
    EXPECT_EQ(CallBuiltinByName("layer_has_instance", {Id(layer), NumArg(199999)}).val, 0);
    EXPECT_EQ(TakeLines(), "layer_has_instance() - could not find specified instance\n");
}

// Deactivation walks from the front and stops at the first inactive
// instance; activation walks from the end and stops at the first active one.
TEST_F(LayerInstanceBuiltinsTest, ActivationWalksQueueOnlyTheInstancesThatChange) {
    CLayer* layer = Layer("l", 0);
    Sprite(layer);
    CInstance* a = room_->AddInstance(0, 0, layer, -1);
    CInstance* b = room_->AddInstance(0, 0, layer, -1);
    g_InstanceActivateDeactive.Clear();

    EXPECT_EQ(CallBuiltinNumber("instance_activate_layer", {Id(layer)}), 0);
    EXPECT_EQ(g_InstanceActivateDeactive.m_count, 0);

    EXPECT_EQ(CallBuiltinNumber("instance_deactivate_layer", {Id(layer)}), 0);
    EXPECT_NE(a->m_Instflags & INSTFLAG_DEACTIVATED, 0u);
    EXPECT_NE(b->m_Instflags & INSTFLAG_DEACTIVATED, 0u);
    EXPECT_EQ(g_InstanceActivateDeactive.m_count, 2);
    // Again in the same step: the first element is inactive already.
    g_InstanceActivateDeactive.Clear();
    CallBuiltinNumber("instance_deactivate_layer", {Id(layer)});
    EXPECT_EQ(g_InstanceActivateDeactive.m_count, 0);

    // After the pending list moved them behind the other elements.
    CLayerManager::UpdateInstanceActivation(room_, a);
    CLayerManager::UpdateInstanceActivation(room_, b);
    CallBuiltinNumber("instance_activate_layer", {Id(layer)});
    EXPECT_EQ(a->m_Instflags & INSTFLAG_DEACTIVATED, 0u);
    EXPECT_EQ(b->m_Instflags & INSTFLAG_DEACTIVATED, 0u);
    EXPECT_EQ(g_InstanceActivateDeactive.m_count, 2);
}

TEST_F(LayerInstanceBuiltinsTest, DestroyInstancesKeepsOtherElementsAndTheLayer) {
    CLayer* layer = CLayerManager::AddDynamicLayer(room_, 40);
    CLayerSpriteElement* sprite = Sprite(layer);
    CInstance* a = room_->AddInstance(0, 0, layer, -1);
    CInstance* b = room_->AddInstance(0, 0, layer, -1);
    const int id = layer->m_id;

    EXPECT_EQ(CallBuiltinNumber("layer_destroy_instances", {Id(layer)}), -1);
    ASSERT_EQ(CLayerManager::GetLayerFromID(room_, id), layer);
    EXPECT_EQ(layer->m_elements.m_Count, 1);
    EXPECT_EQ(layer->m_elements.m_pFirst, sprite);
    EXPECT_NE(a->m_Instflags & INSTFLAG_DESTROYED, 0u);
    EXPECT_NE(b->m_Instflags & INSTFLAG_DESTROYED, 0u);
}

TEST_F(LayerInstanceBuiltinsTest, ElementListSkipsInstancesBeingDestroyed) {
    CLayer* layer = Layer("l", 0);
    CLayerSpriteElement* sprite = Sprite(layer);
    CInstance* a = room_->AddInstance(0, 0, layer, -1);
    CInstance* b = room_->AddInstance(0, 0, layer, -1);
    std::vector<double> all = Numbers(CallBuiltinByName("layer_get_all_elements", {Id(layer)}));
    EXPECT_EQ(all.size(), 3u);

    a->m_Instflags |= INSTFLAG_DESTROYED;
    b->m_Instflags |= INSTFLAG_PROVISIONALLY_DEAD;
    EXPECT_EQ(Numbers(CallBuiltinByName("layer_get_all_elements", {Id(layer)})),
              std::vector<double>{(double)sprite->m_id});
    a->m_Instflags &= ~INSTFLAG_DESTROYED;
    b->m_Instflags &= ~INSTFLAG_PROVISIONALLY_DEAD;
}

TEST_F(LayerInstanceBuiltinsTest, ElementBuiltinsTakeEveryKind) {
    CLayer* from = Layer("from", 0);
    CLayer* to = Layer("to", 1);
    CLayerSpriteElement* sprite = Sprite(from);
    CInstance* inst = room_->AddInstance(0, 0, from, -1);
    const int instElement =
        static_cast<int>(Numbers(CallBuiltinByName("layer_get_all_elements", {Id(from)}))[0]);

    EXPECT_EQ(CallBuiltinNumber("layer_get_element_type", {NumArg(sprite->m_id)}), eLayerElementType_Sprite);
    EXPECT_EQ(CallBuiltinNumber("layer_get_element_type", {NumArg(instElement)}), eLayerElementType_Instance);
    EXPECT_EQ(CallBuiltinNumber("layer_get_element_layer", {NumArg(sprite->m_id)}), from->m_id);
    EXPECT_EQ(CallBuiltinNumber("layer_instance_get_instance", {NumArg(sprite->m_id)}), -4);
    OvRValue ref = CallBuiltinByName("layer_instance_get_instance", {NumArg(instElement)});
    EXPECT_EQ(KindOf(ref), VALUE_REF);
    EXPECT_EQ(ref.v64, (int64_t)0x7FF8000000000000LL | inst->i_id);

    EXPECT_EQ(CallBuiltinNumber("layer_element_move", {NumArg(sprite->m_id), Id(to)}), -1);
    EXPECT_EQ(sprite->m_pLayer, to);
    EXPECT_EQ(CallBuiltinNumber("layer_element_move", {NumArg(instElement), Id(to)}), -1);
    EXPECT_EQ(inst->m_nLayerID, to->m_id);
    EXPECT_EQ(CallBuiltinNumber("layer_element_move", {NumArg(sprite->m_id), NumArg(999)}), -1);
    EXPECT_EQ(TakeLines(), "layer_element_move() - can't find target layer\n");
    // A layer name is read as a number.
    EXPECT_NE(CallBuiltinError("layer_element_move", {NumArg(sprite->m_id), TextArg("from")}), "<no error>");
    EXPECT_EQ(sprite->m_pLayer, to);
}

} // namespace
