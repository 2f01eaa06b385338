// Legacy tile builtins: count messages (most quote the builtin's name),
// answers for missing tiles, creation with its console line, the fields and
// region, the two forms of "layer_tile_exists" and removal.
#include "engine/script/instance/instance.h"
#include "tests/runner/layer_builtins/layer_element_fixture.h"

namespace layerelem_test {
namespace {

class TileBuiltins : public LayerElementTest {
protected:
    static std::string Quoted(const char* name) {
        return "\"" + std::string(name) + "\"" + "() - wrong number of arguments";
    }
    double Create(const OvRValue& layer, double x = 16, double y = 32, double sprite = 2) {
        return Number("layer_tile_create", {layer, NumArg(x), NumArg(y), NumArg(sprite), NumArg(1), NumArg(2),
                                            NumArg(3), NumArg(4)});
    }
};

TEST_F(TileBuiltins, CountMessagesAndAnswersForUnknownIds) {
    ExpectRows({
        {"layer_tile_exists", 2, 0, "layer_tile_exists() - takes one or two parameters"},
        {"layer_tile_destroy", 1, -1, Plain("layer_tile_destroy")},
        {"layer_tile_change", 2, -1, "\"layer_tile_change\"() - wrong number of arguments"},
        {"layer_tile_xscale", 2, -1, Quoted("layer_tile_xscale")},
        {"layer_tile_yscale", 2, -1, Quoted("layer_tile_yscale")},
        {"layer_tile_blend", 2, -1, Quoted("layer_tile_blend")},
        {"layer_tile_alpha", 2, -1, Quoted("layer_tile_alpha")},
        {"layer_tile_x", 2, -1, Quoted("layer_tile_x")},
        {"layer_tile_y", 2, -1, Quoted("layer_tile_y")},
        {"layer_tile_region", 5, -1, Plain("layer_tile_region")},
        {"layer_tile_visible", 2, -1, Quoted("layer_tile_visible")},
        {"layer_tile_get_sprite", 1, -1, Quoted("layer_tile_get_sprite")},
        {"layer_tile_get_xscale", 1, -1, Quoted("layer_tile_get_xscale")},
        {"layer_tile_get_yscale", 1, -1, Quoted("layer_tile_get_yscale")},
        {"layer_tile_get_blend", 1, 0, Quoted("layer_tile_get_blend")},
        {"layer_tile_get_alpha", 1, 0, Quoted("layer_tile_get_alpha")},
        {"layer_tile_get_x", 1, 0, Quoted("layer_tile_get_x")},
        {"layer_tile_get_y", 1, 0, Quoted("layer_tile_get_y")},
        {"layer_tile_get_region", 1, -1, Plain("layer_tile_get_region")},
        {"layer_tile_get_visible", 1, 0, Quoted("layer_tile_get_visible")},
    });
    EXPECT_EQ(ErrorOf("layer_tile_exists", {}), "layer_tile_exists() - takes one or two parameters");
    EXPECT_EQ(ErrorOf("layer_tile_exists", {NumArg(1)}), "<no error>");
    EXPECT_EQ(ErrorOf("layer_tile_create", {NumArg(layer_->m_id), NumArg(0)}), Plain("layer_tile_create"));
}

TEST_F(TileBuiltins, CreateOnAMissingLayerWritesTheConsoleLine) {
    CLayerManager::RenameLayer(layer_, "7");
    const int before = CLayerManager::FreeElementCount(eLayerElementType_Tile);
    EXPECT_EQ(Create(NumArg(7)), -1) << "a number is never a name";
    EXPECT_EQ(Create(TextArg(std::to_string(layer_->m_id))), -1) << "a text is never an id";
    Run_Room = nullptr;
    EXPECT_EQ(Create(TextArg("7")), -1);
    const std::string line = "layer_tile_create() - could not find specified layer in current room\n";
    EXPECT_EQ(Console(), line + line + line);
    EXPECT_EQ(CLayerManager::FreeElementCount(eLayerElementType_Tile), before) << "no element taken";
}

TEST_F(TileBuiltins, CreatedTileReadsItsValuesAndTakesEverySetting) {
    const double id = Create(TextArg("stage"), 16.5, -4, 99); // sprite 99 need not exist
    auto* tile = static_cast<CLayerTileElement*>(CLayerManager::GetElementFromID(Current(), (int)id));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->m_type, eLayerElementType_Tile);
    EXPECT_TRUE(tile->m_runtimeDataBuilt);

    ExpectFields(id, {
                         {"layer_tile_get_sprite", 99, "layer_tile_change", 3, 3},
                         {"layer_tile_get_x", 16.5, "layer_tile_x", -8, -8},
                         {"layer_tile_get_y", -4, "layer_tile_y", 100.25, 100.25},
                         {"layer_tile_get_xscale", 1, "layer_tile_xscale", 2, 2},
                         {"layer_tile_get_yscale", 1, "layer_tile_yscale", -0.5, -0.5},
                         {"layer_tile_get_alpha", 1, "layer_tile_alpha", 1.5, 1.5}, // not clamped
                         // The default white reads unsigned; -1 is the same 32 bits.
                         {"layer_tile_get_blend", 4294967295.0, "layer_tile_blend", -1, 4294967295.0},
                         // Any number but 0 shows the tile.
                         {"layer_tile_get_visible", 1, "layer_tile_visible", 0, 0},
                     });
    Number("layer_tile_visible", {NumArg(id), NumArg(0.2)});
    EXPECT_EQ(Number("layer_tile_get_visible", {NumArg(id)}), 1);
    Number("layer_tile_blend", {NumArg(id), NumArg(0x00FF00)});
    EXPECT_EQ(Number("layer_tile_get_blend", {NumArg(id)}), 0x00FF00);

    // The region: each call a new array.
    OvRValue region = Call("layer_tile_get_region", {NumArg(id)});
    EXPECT_EQ(Elements(region), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(Number("layer_tile_region", {NumArg(id), NumArg(-5), NumArg(6), NumArg(70), NumArg(8.9)}), -1);
    OvRValue changed = Call("layer_tile_get_region", {NumArg(id)});
    EXPECT_EQ(Elements(changed), (std::vector<double>{-5, 6, 70, 8}));
    EXPECT_NE(changed.pRefArray, region.pRefArray);
    EXPECT_EQ(Elements(region), (std::vector<double>{1, 2, 3, 4})) << "an earlier answer is the caller's";
}

TEST_F(TileBuiltins, ExistsByIdAloneOrOnALayer) {
    const double tile = Create(NumArg(layer_->m_id));
    CLayerSpriteElement* sprite = CLayerManager::GetNewSpriteElement();
    const int spriteId = CLayerManager::AddNewElement(Current(), layer_, sprite, true);
    CLayer* other = CLayerManager::AddLayer(Current(), 0, "Other");
    struct Case {
        std::vector<OvRValue> args;
        double expected;
    };
    const Case cases[] = {
        {{NumArg(tile)}, 1},
        {{NumArg(spriteId)}, 1}, // alone: any kind
        {{NumArg(12345)}, 0},
        {{NumArg(layer_->m_id), NumArg(tile)}, 1},
        {{TextArg("STAGE"), NumArg(tile)}, 1},
        {{NumArg(layer_->m_id), NumArg(spriteId)}, 0}, // on a layer: tiles only
        {{NumArg(other->m_id), NumArg(tile)}, 0},
        {{TextArg("nowhere"), NumArg(tile)}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Number("layer_tile_exists", c.args), c.expected)
            << c.args.size() << " " << c.args.back().val;
    // Other kinds are not tiles for the setters and getters.
    EXPECT_EQ(Number("layer_tile_x", {NumArg(spriteId), NumArg(5)}), -1);
    EXPECT_EQ(sprite->m_x, 0.0f);
    EXPECT_EQ(Number("layer_tile_get_xscale", {NumArg(spriteId)}), -1);
    EXPECT_EQ(Number("layer_tile_get_region", {NumArg(spriteId)}), -1);
    EXPECT_EQ(Console(), "");
}

TEST_F(TileBuiltins, CreateOnTheTargetRoomWaitsForItsStart) {
    CLayerManager::AddLayer(Other(), 0, "Far");
    CLayerManager::m_nTargetRoom = otherIndex_;
    const double id = Create(TextArg("Far"));
    CLayerElementBase* element = CLayerManager::GetElementFromID(Other(), (int)id);
    ASSERT_NE(element, nullptr);
    EXPECT_FALSE(element->m_runtimeDataBuilt);
    EXPECT_EQ(Number("layer_tile_exists", {NumArg(id)}), 1);
    CLayerManager::m_nTargetRoom = -1;
    EXPECT_EQ(Number("layer_tile_exists", {NumArg(id)}), 0);
}

TEST_F(TileBuiltins, DestroyTakesTheLastTileOfADynamicLayerWithIt) {
    CLayer* dynamic = CLayerManager::AddDynamicLayer(Current(), 40);
    const int dynamicId = dynamic->m_id;
    const double first = Create(NumArg(dynamicId));
    const double last = Create(NumArg(dynamicId));
    EXPECT_EQ(Number("layer_tile_destroy", {NumArg(first)}), -1);
    EXPECT_NE(CLayerManager::GetLayerFromID(Current(), dynamicId), nullptr) << "one tile left";
    Number("layer_tile_destroy", {NumArg(last)});
    EXPECT_EQ(CLayerManager::GetLayerFromID(Current(), dynamicId), nullptr);
    EXPECT_EQ(Number("layer_tile_destroy", {NumArg(last)}), -1) << "unknown: nothing";

    // Whatever its kind: an instance element's instance leaves the layer and
    // lives on.
    CInstance* inst = CInstance::Alloc(0, 0, 100001, -1, false);
    Instance_IDTable()->Insert(100001, inst);
    CLayerInstanceElement* element = CLayerManager::GetNewInstanceElement();
    element->m_instanceID = inst->i_id;
    element->m_pInstance = inst;
    inst->m_Instflags |= INSTFLAG_ON_LAYER;
    inst->m_nLayerID = layer_->m_id;
    const int elementId = CLayerManager::AddNewElement(Current(), layer_, element, false);
    Number("layer_tile_destroy", {NumArg(elementId)});
    EXPECT_EQ(CLayerManager::GetElementFromID(Current(), elementId), nullptr);
    EXPECT_EQ(inst->m_Instflags & (INSTFLAG_DESTROYED | INSTFLAG_DESTROY_PERFORMED | INSTFLAG_ON_LAYER), 0u);
    EXPECT_EQ(inst->m_nLayerID, -1);
}

} // namespace
} // namespace layerelem_test
