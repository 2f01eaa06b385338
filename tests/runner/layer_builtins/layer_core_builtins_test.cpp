// Layer builtins: failure channels and count messages, name and id look-ups,
// creation, the layer list, depth changes, scripts, the target room and the
// forced drawing depth.
#include "tests/runner/layer_builtins/layer_core_fixture.h"

#include "engine/runner/rooms/instance_change_lists.h"

namespace {

using layercore::LayerCoreTest;

// An unknown layer (id 999): the default result and the console line, with a
// room and without one.
TEST_F(LayerCoreTest, UnknownLayerGivesTheDefaultOnItsChannel) {
    const struct {
        const char* name;
        std::vector<double> extra; // arguments after the layer
        double result;
        const char* line; // "" when silent
        bool lineWithoutRoom;
    } kCases[] = {
        {"layer_get_depth", {}, -1, "layer_get_depth() - layer not found in current room\n", true},
        {"layer_destroy", {}, -1, "layer_destroy() - layer not found in current room\n", true},
        {"layer_set_visible",
         {1},
         -1,
         "layer_set_visible() - could not find specified layer in current room\n",
         true},
        {"layer_get_visible",
         {},
         0,
         "layer_get_visible() - could not find specified layer in current room\n",
         true},
        {"layer_exists", {}, 0, "", false},
        {"layer_x", {5}, -1, "", false},
        {"layer_y", {5}, -1, "", false},
        {"layer_get_x", {}, 0, "", false},
        {"layer_get_y", {}, 0, "", false},
        {"layer_hspeed", {5}, -1, "", false},
        {"layer_vspeed", {5}, -1, "", false},
        {"layer_get_hspeed", {}, 0, "", false},
        {"layer_get_vspeed", {}, 0, "", false},
        {"layer_script_begin", {3}, -1, "", false},
        {"layer_script_end", {3}, -1, "", false},
        {"layer_shader", {3}, -1, "", false},
        {"layer_get_script_begin", {}, -1, "", false},
        {"layer_get_script_end", {}, -1, "", false},
        {"layer_get_shader", {}, -1, "", false},
        {"layer_get_name", {}, -1, "", false},
        {"layer_depth", {10}, -1, "layer_depth() - can't find specified layer\n", false},
    };
    Layer("there", 0);
    for (bool withRoom : {true, false}) {
        Run_Room = withRoom ? room_ : nullptr;
        for (const auto& c : kCases) {
            std::vector<OvRValue> args = {NumArg(999)};
            for (double x : c.extra)
                args.push_back(NumArg(x));
            EXPECT_EQ(CallBuiltinNumber(c.name, args), c.result) << c.name;
            EXPECT_EQ(TakeLines(), withRoom || c.lineWithoutRoom ? c.line : "")
                << c.name << " room " << withRoom;
        }
    }
    Run_Room = room_;
    // layer_get_id is silent and -1 for an unknown name too.
    EXPECT_EQ(CallBuiltinNumber("layer_get_id", {TextArg("nowhere")}), -1);
    EXPECT_EQ(TakeLines(), "");
}

TEST_F(LayerCoreTest, WrongCountsRaiseTheirMessages) {
    const struct {
        const char* name;
        int argc;
        const char* message;
    } kCases[] = {
        {"layer_get_id", 2, "layer_get_id() - wrong number of arguments"},
        {"layer_get_id_at_depth", 0, "layer_get_id_at_depth() - takes a single argument"},
        {"layer_get_depth", 0, "layer_get_depth() - wrong number of arguments"},
        {"layer_create", 0, "layer_create() - must have at least 1 argument"},
        {"layer_set_visible", 1, "layer_set_visible() - wrong number of arguments"},
        {"layer_x", 3, "layer_x() - wrong number of arguments"},
        {"layer_script_begin", 1, "layer_script_begin() - wrong number of arguments"},
        {"layer_get_all", 1, "layer_get_all() - doesn't take any arguments"},
        {"layer_get_name", 2, "layer_get_name() - takes a layer name or ID"},
        {"layer_depth", 1, "layer_depth() - wrong number of parameters"},
        {"layer_force_draw_depth", 1, "layer_force_draw_depth() - takes two parameters"},
        {"layer_set_target_room", 0, "layer_set_target_room() - wrong number of arguments"},
    };
    for (const auto& c : kCases) {
        std::vector<OvRValue> args;
        for (int i = 0; i < c.argc; ++i)
            args.push_back(NumArg(0));
        EXPECT_EQ(CallBuiltinError(c.name, args), c.message);
    }
    // The builtins without a count check take extra arguments.
    EXPECT_EQ(CallBuiltinError("layer_get_target_room", {NumArg(1)}), "<no error>");
    EXPECT_EQ(CallBuiltinError("layer_set_target_room", {NumArg(-1), NumArg(2)}), "<no error>");
    EXPECT_EQ(CallBuiltinError("layer_create", {NumArg(0), TextArg("a"), NumArg(9)}), "<no error>");
}

// A number never finds a layer by name, a text never by id; names ignore
// letter case and the first in depth order wins.
TEST_F(LayerCoreTest, NamesAndIdsAreLookedUpByTheArgumentsKind) {
    CLayer* deep = Layer("Walls", 100);
    CLayer* front = Layer("WALLS", -5);
    CLayer* five = Layer("5", 0);
    CLayer* byId = Layer(nullptr, 7);
    ASSERT_NE(byId->m_id, 5);

    EXPECT_EQ(CallBuiltinNumber("layer_get_depth", {TextArg("walls")}), -5);
    EXPECT_EQ(CallBuiltinNumber("layer_get_id", {TextArg("wAlLs")}), front->m_id);
    EXPECT_EQ(CallBuiltinNumber("layer_get_id", {NumArg(5)}), five->m_id); // read as the text "5"
    EXPECT_EQ(CallBuiltinNumber("layer_get_depth", {TextArg("5")}), 0);
    EXPECT_EQ(CallBuiltinNumber("layer_get_depth", {Id(deep)}), 100);
    EXPECT_EQ(CallBuiltinNumber("layer_exists", {TextArg(std::to_string(byId->m_id))}), 0);
    EXPECT_EQ(CallBuiltinNumber("layer_exists", {Id(byId)}), 1);

    // layer_get_name: the layer's own spelling, "" without a name.
    OvRValue name = CallBuiltinByName("layer_get_name", {TextArg("walls")});
    ASSERT_EQ(KindOf(name), VALUE_STRING);
    EXPECT_STREQ(OvGetString(&name, 0), "WALLS");
    OvRValue none = CallBuiltinByName("layer_get_name", {Id(byId)});
    ASSERT_EQ(KindOf(none), VALUE_STRING);
    EXPECT_STREQ(OvGetString(&none, 0), "");
}

TEST_F(LayerCoreTest, PropertiesAreStoredAndReadBack) {
    CLayer* layer = Layer("l", 0);
    const struct {
        const char* set;
        const char* get;
        double value;
    } kCases[] = {
        {"layer_x", "layer_get_x", 12.5},        {"layer_y", "layer_get_y", -3.25},
        {"layer_hspeed", "layer_get_hspeed", 2}, {"layer_vspeed", "layer_get_vspeed", -0.5},
        {"layer_shader", "layer_get_shader", 4}, {"layer_set_visible", "layer_get_visible", 0},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(CallBuiltinNumber(c.set, {Id(layer), NumArg(c.value)}), -1) << c.set;
        EXPECT_EQ(CallBuiltinNumber(c.get, {Id(layer)}), c.value) << c.get;
    }
    EXPECT_FALSE(layer->m_visible);
    EXPECT_EQ(layer->m_shaderID, 4);
}

TEST_F(LayerCoreTest, LayerCreateNamesUnnamedLayersByHexIdAndNeedsARoom) {
    // Every unnamed layer is "_layer_" and its id in lowercase hexadecimal;
    // the 26th is "..._1a".
    int id = -1;
    std::string name;
    while (id < 0x1a) {
        id = static_cast<int>(CallBuiltinNumber("layer_create", {NumArg(3)}));
        CLayer* layer = CLayerManager::GetLayerFromID(room_, id);
        ASSERT_NE(layer, nullptr);
        char expected[16];
        snprintf(expected, sizeof expected, "_layer_%x", id);
        ASSERT_STREQ(layer->m_pName, expected);
        EXPECT_EQ(layer->m_depth, 3);
        name = layer->m_pName;
    }
    EXPECT_EQ(name.substr(name.size() - 2), "1a");

    const int named =
        static_cast<int>(CallBuiltinNumber("layer_create", {NumArg(-2), TextArg("Top"), NumArg(99)}));
    EXPECT_EQ(CallBuiltinNumber("layer_get_id", {TextArg("top")}), named);
    EXPECT_EQ(CallBuiltinNumber("layer_get_depth", {NumArg(named)}), -2);

    // No room at all: a script error, and no layer made.
    Run_Room = nullptr;
    const int before = CLayerManager::FreeLayerCount();
    EXPECT_EQ(CallBuiltinError("layer_create", {NumArg(0)}), "layer_create() - can't create layer");
    EXPECT_EQ(CLayerManager::FreeLayerCount(), before);
}

// Dynamic layers are never listed; the lists are in depth order.
TEST_F(LayerCoreTest, LayerListsLeaveOutDynamicLayers) {
    CLayerManager::AddDynamicLayer(room_, 50);
    EXPECT_EQ(Numbers(CallBuiltinByName("layer_get_all")), std::vector<double>{});
    EXPECT_EQ(Numbers(CallBuiltinByName("layer_get_id_at_depth", {NumArg(50)})), std::vector<double>{-1});

    CLayer* b = Layer("b", 50);
    CLayer* a = Layer("a", -10);
    CLayer* c = Layer("c", 50);
    EXPECT_EQ(Numbers(CallBuiltinByName("layer_get_id_at_depth", {NumArg(50)})),
              (std::vector<double>{(double)b->m_id, (double)c->m_id}));
    EXPECT_EQ(Numbers(CallBuiltinByName("layer_get_all")),
              (std::vector<double>{(double)a->m_id, (double)b->m_id, (double)c->m_id}));

    Run_Room = nullptr;
    EXPECT_EQ(CallBuiltinNumber("layer_get_all"), -1);
    EXPECT_EQ(Numbers(CallBuiltinByName("layer_get_id_at_depth", {NumArg(50)})), std::vector<double>{-1});
}

TEST_F(LayerCoreTest, LayerDepthMovesTheLayerAndQueuesItsInstances) {
    CLayer* layer = Layer("l", 10);
    Layer("m", 20);
    CInstance* a = room_->AddInstance(0, 0, layer, -1);
    CInstance* b = room_->AddInstance(0, 0, layer, -1);
    g_InstanceChangeDepth.Clear();

    EXPECT_EQ(CallBuiltinNumber("layer_depth", {Id(layer), NumArg(10)}), -1);
    EXPECT_EQ(g_InstanceChangeDepth.m_count, 0);

    EXPECT_EQ(CallBuiltinNumber("layer_depth", {Id(layer), NumArg(30)}), -1);
    EXPECT_EQ(layer->m_depth, 30);
    EXPECT_EQ(room_->m_layerList.m_pLast, layer);
    EXPECT_EQ(a->i_depth, 30.0f);
    EXPECT_EQ(b->i_depth, 30.0f);
    EXPECT_TRUE(g_InstanceChangeDepth.Contains(a));
    EXPECT_TRUE(g_InstanceChangeDepth.Contains(b));
    EXPECT_EQ(g_InstanceChangeDepth.m_count, 2);
}

TEST_F(LayerCoreTest, LayerDestroyRemovesTheLayerAndItsInstances) {
    CLayer* layer = Layer("gone", 0);
    CInstance* inst = room_->AddInstance(0, 0, layer, -1);
    const int id = layer->m_id;
    EXPECT_EQ(CallBuiltinNumber("layer_destroy", {TextArg("gone")}), -1);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room_, id), nullptr);
    EXPECT_NE(inst->m_Instflags & INSTFLAG_DESTROYED, 0u);
}

TEST_F(LayerCoreTest, ScriptsAreStoredAndAScriptIndexMakesTheScriptInstance) {
    CLayer* layer = Layer("l", 0);
    EXPECT_EQ(CallBuiltinNumber("layer_get_script_begin", {Id(layer)}), -1);

    CallBuiltinNumber("layer_script_begin", {Id(layer), NumArg(-1)});
    EXPECT_EQ(CLayerManager::m_pScriptInstance, nullptr);
    EXPECT_EQ(layer->m_pGCProxy, nullptr);

    CallBuiltinNumber("layer_script_end", {Id(layer), NumArg(2)});
    ASSERT_NE(CLayerManager::m_pScriptInstance, nullptr);
    EXPECT_EQ(CLayerManager::m_pScriptInstance->i_id, 0);
    EXPECT_EQ(CallBuiltinNumber("layer_get_script_end", {Id(layer)}), 2);
    EXPECT_EQ(CallBuiltinNumber("layer_get_script_begin", {Id(layer)}), -1);

    EXPECT_EQ(CallBuiltinError("layer_script_begin", {Id(layer), TextArg("scr")}),
              "layer_script_begin :: invalid script reference");
}

TEST_F(LayerCoreTest, TargetRoomRedirectsAndFallsBackToTheCurrentRoom) {
    EXPECT_EQ(CallBuiltinNumber("layer_get_target_room"), -1);
    // A room that does not exist: the current room, while the index is kept.
    CallBuiltinByName("layer_set_target_room", {NumArg(77)});
    EXPECT_EQ(CallBuiltinNumber("layer_get_target_room"), 77);
    const int here = static_cast<int>(CallBuiltinNumber("layer_create", {NumArg(0), TextArg("here")}));
    EXPECT_NE(CLayerManager::GetLayerFromID(room_, here), nullptr);

    CallBuiltinByName("layer_set_target_room", {NumArg(other_)});
    const int there = static_cast<int>(CallBuiltinNumber("layer_create", {NumArg(0), TextArg("there")}));
    EXPECT_NE(CLayerManager::GetLayerFromID(Room_Data(other_), there), nullptr);
    EXPECT_EQ(CallBuiltinNumber("layer_exists", {TextArg("here")}), 0);

    CallBuiltinByName("layer_reset_target_room");
    EXPECT_EQ(CallBuiltinNumber("layer_get_target_room"), -1);
    EXPECT_EQ(CallBuiltinNumber("layer_exists", {TextArg("here")}), 1);
}

TEST_F(LayerCoreTest, ForcedDepthIsClampedAndStoredEvenWhenNotForced) {
    EXPECT_EQ(CallBuiltinNumber("layer_is_draw_depth_forced"), 0);
    CallBuiltinByName("layer_force_draw_depth", {NumArg(1), NumArg(20000)});
    EXPECT_EQ(CallBuiltinNumber("layer_is_draw_depth_forced"), 1);
    EXPECT_EQ(CallBuiltinNumber("layer_get_forced_depth"), 16000);
    CallBuiltinByName("layer_force_draw_depth", {NumArg(0), NumArg(-20000)});
    EXPECT_EQ(CallBuiltinNumber("layer_is_draw_depth_forced"), 0);
    EXPECT_EQ(CallBuiltinNumber("layer_get_forced_depth"), -16000);
    CallBuiltinByName("layer_force_draw_depth", {NumArg(0), NumArg(120)});
    EXPECT_EQ(CallBuiltinNumber("layer_get_forced_depth"), 120);
}

} // namespace
