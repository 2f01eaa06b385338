// Background element builtins: count checks and answers for missing
// elements, creation and removal, the record's fields, the image-index wrap
// and the look-up of a background layer's own element.
#include <cmath>
#include <limits>

#include "tests/runner/layer_builtins/layer_element_fixture.h"

namespace layerelem_test {
namespace {

using BackgroundBuiltins = LayerElementTest;

TEST_F(BackgroundBuiltins, CountMessagesAndAnswersForUnknownIds) {
    ExpectRows({
        {"layer_background_get_id", 1, -1, Plain("layer_background_get_id")},
        {"layer_background_exists", 2, 0, Plain("layer_background_exists")},
        {"layer_background_destroy", 1, -1, Plain("layer_background_destroy")},
        {"layer_background_visible", 2, -1, Plain("layer_background_visible")},
        {"layer_background_htiled", 2, -1, Plain("layer_background_htiled")},
        {"layer_background_vtiled", 2, -1, Plain("layer_background_vtiled")},
        {"layer_background_xscale", 2, -1, Plain("layer_background_xscale")},
        {"layer_background_yscale", 2, -1, Plain("layer_background_yscale")},
        {"layer_background_stretch", 2, -1, Plain("layer_background_stretch")},
        {"layer_background_blend", 2, -1, Plain("layer_background_blend")},
        {"layer_background_alpha", 2, -1, Plain("layer_background_alpha")},
        {"layer_background_index", 2, -1, Plain("layer_background_index")},
        {"layer_background_speed", 2, -1, Plain("layer_background_speed")},
        {"layer_background_sprite", 2, -1, Plain("layer_background_sprite")},
        // The same function as "layer_background_sprite", message and all.
        {"layer_background_change", 2, -1, Plain("layer_background_sprite")},
        {"layer_background_get_visible", 1, 1, Plain("layer_background_get_visible")},
        {"layer_background_get_sprite", 1, -1, Plain("layer_background_get_sprite")},
        {"layer_background_get_htiled", 1, 0, Plain("layer_background_get_htiled")},
        {"layer_background_get_vtiled", 1, 0, Plain("layer_background_get_vtiled")},
        {"layer_background_get_xscale", 1, 1, Plain("layer_background_get_xscale")},
        {"layer_background_get_yscale", 1, 1, Plain("layer_background_get_yscale")},
        {"layer_background_get_stretch", 1, 0, Plain("layer_background_get_stretch")},
        {"layer_background_get_blend", 1, 0, Plain("layer_background_get_blend")},
        {"layer_background_get_alpha", 1, 0, Plain("layer_background_get_alpha")},
        {"layer_background_get_index", 1, -1, Plain("layer_background_get_index")},
        {"layer_background_get_speed", 1, 0, Plain("layer_background_get_speed")},
    });
    EXPECT_EQ(ErrorOf("layer_background_create", {NumArg(layer_->m_id)}), Plain("layer_background_create"));
}

TEST_F(BackgroundBuiltins, CreateNeedsALayerOfTheTargetRoom) {
    CLayerManager::RenameLayer(layer_, "12");
    const std::string missing = "layer_background_create() - could not find specified layer in current room";
    // A number never names a layer, a text never gives an id.
    EXPECT_EQ(ErrorOf("layer_background_create", {NumArg(12), NumArg(0)}), missing);
    EXPECT_EQ(ErrorOf("layer_background_create", {TextArg(std::to_string(layer_->m_id)), NumArg(0)}),
              missing);
    Run_Room = nullptr;
    EXPECT_EQ(ErrorOf("layer_background_create", {TextArg("12"), NumArg(0)}), missing);
    EXPECT_EQ(Console(), "");
}

TEST_F(BackgroundBuiltins, CreatedElementReadsItsValuesAndTakesEverySetting) {
    const int sprite = Sprite(4);
    const double id = Number("layer_background_create", {TextArg("stage"), NumArg(sprite)});
    CLayerElementBase* element = CLayerManager::GetElementFromID(Current(), (int)id);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_type, eLayerElementType_Background);
    EXPECT_EQ(element->m_pLayer, layer_);
    EXPECT_TRUE(element->m_runtimeDataBuilt) << "made in the current room";

    ExpectFields(id, {
                         {"layer_background_get_visible", 1, "layer_background_visible", 0, 0},
                         {"layer_background_get_sprite", (double)sprite, "layer_background_sprite", 7, 7},
                         {"layer_background_get_htiled", 0, "layer_background_htiled", 2, 1},
                         {"layer_background_get_vtiled", 0, "layer_background_vtiled", 1, 1},
                         {"layer_background_get_xscale", 1, "layer_background_xscale", -2.5, -2.5},
                         {"layer_background_get_yscale", 1, "layer_background_yscale", 40, 40},
                         {"layer_background_get_stretch", 0, "layer_background_stretch", 1, 1},
                         {"layer_background_get_blend", 4294967295.0, "layer_background_blend", 255, 255},
                         {"layer_background_get_alpha", 1, "layer_background_alpha", 3, 3}, // not clamped
                         {"layer_background_get_index", 0, "layer_background_index", 2, 2},
                         {"layer_background_get_speed", 1, "layer_background_speed", 0.25, 0.25},
                     });
    // The colour's 32 bits come back unsigned; "change" is "sprite".
    Number("layer_background_blend", {NumArg(id), NumArg(-1)});
    EXPECT_EQ(Number("layer_background_get_blend", {NumArg(id)}), 4294967295.0);
    Number("layer_background_change", {NumArg(id), NumArg(9)});
    EXPECT_EQ(Number("layer_background_get_sprite", {NumArg(id)}), 9);

    EXPECT_EQ(Number("layer_background_exists", {NumArg(layer_->m_id), NumArg(id)}), 1);
    EXPECT_EQ(Number("layer_background_exists", {TextArg("STAGE"), NumArg(id)}), 1);
    CLayer* other = CLayerManager::AddLayer(Current(), 5, "Other");
    EXPECT_EQ(Number("layer_background_exists", {NumArg(other->m_id), NumArg(id)}), 0) << "on another layer";
}

TEST_F(BackgroundBuiltins, SettersAndGettersIgnoreElementsOfOtherKinds) {
    CLayerSpriteElement* sprite = CLayerManager::GetNewSpriteElement();
    const int id = CLayerManager::AddNewElement(Current(), layer_, sprite, true);
    CLayerBackgroundElement* bare = CLayerManager::GetNewBackgroundElement(); // no record
    const int bareId = CLayerManager::AddNewElement(Current(), layer_, bare, true);
    for (int target : {id, bareId}) {
        EXPECT_EQ(Number("layer_background_xscale", {NumArg(target), NumArg(5)}), -1);
        EXPECT_EQ(Number("layer_background_index", {NumArg(target), NumArg(1)}), -1);
        EXPECT_EQ(Number("layer_background_get_xscale", {NumArg(target)}), 1);
        EXPECT_EQ(Number("layer_background_get_visible", {NumArg(target)}), 1);
    }
    EXPECT_EQ(sprite->m_xscale, 1.0f);
    EXPECT_EQ(Number("layer_background_exists", {NumArg(layer_->m_id), NumArg(id)}), 0);
}

TEST_F(BackgroundBuiltins, ImageIndexWrapsIntoTheSpriteFrames) {
    const int four = Sprite(4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int sprite;
        double in, out;
    };
    const Case cases[] = {
        {four, -1, 3},
        {four, 9.5, 1.5},
        {four, 4, 0},
        {four, 3.5, 3.5},
        {four, -1e-8, 0}, // rounds to 4 on the way: the second remainder folds it
        {999, -1, -1},    // no such sprite: stored unchanged
        {999, 12.5, 12.5},
        // Not a frame at all: stored as 0, never as NaN.
        {four, nan, 0},
        {four, inf, 0},
        {four, -inf, 0},
        {999, nan, 0},
    };
    const double id = Number("layer_background_create", {NumArg(layer_->m_id), NumArg(four)});
    for (const Case& c : cases) {
        Number("layer_background_sprite", {NumArg(id), NumArg(c.sprite)});
        Number("layer_background_index", {NumArg(id), NumArg(c.in)});
        const double got = Number("layer_background_get_index", {NumArg(id)});
        EXPECT_EQ(got, c.out) << "sprite " << c.sprite << " index " << c.in;
    }
}

TEST_F(BackgroundBuiltins, GetIdFindsTheElementNamedAfterItsLayer) {
    CLayer* data = CLayerManager::AddLayer(Current(), 10, "Sky");
    CLayerBackgroundElement* sky = DataBackground(data, 0);
    EXPECT_EQ(Number("layer_background_get_id", {TextArg("sky")}), sky->m_id);
    EXPECT_EQ(Number("layer_background_get_id", {NumArg(data->m_id)}), sky->m_id);

    // One made by a script has no name, so it is not the layer's background.
    Number("layer_background_create", {NumArg(layer_->m_id), NumArg(0)});
    EXPECT_EQ(Number("layer_background_get_id", {NumArg(layer_->m_id)}), -1);

    // The first element of the layer's name decides, whatever its kind (a
    // new element goes in front of the older ones).
    CLayer* mixed = CLayerManager::AddLayer(Current(), 20, "Hills");
    DataBackground(mixed, 0);
    CLayerSpriteElement* first = CLayerManager::GetNewSpriteElement();
    first->m_pName = mixed->m_pName;
    CLayerManager::AddNewElement(Current(), mixed, first, true);
    ASSERT_EQ(mixed->m_elements.m_pFirst, first);
    EXPECT_EQ(Number("layer_background_get_id", {TextArg("Hills")}), -1);

    // A layer without a name has no background of its own.
    CLayer* unnamed = CLayerManager::AddLayer(Current(), 30, nullptr);
    DataBackground(unnamed, 0);
    EXPECT_EQ(Number("layer_background_get_id", {NumArg(unnamed->m_id)}), -1);
}

TEST_F(BackgroundBuiltins, DestroyRemovesAnElementOfAnyKindAndAnEmptyDynamicLayer) {
    CLayerSpriteElement* sprite = CLayerManager::GetNewSpriteElement();
    const int spriteId = CLayerManager::AddNewElement(Current(), layer_, sprite, true);
    const int freeSprites = CLayerManager::FreeElementCount(eLayerElementType_Sprite);
    EXPECT_EQ(Number("layer_background_destroy", {NumArg(spriteId)}), -1);
    EXPECT_EQ(CLayerManager::GetElementFromID(Current(), spriteId), nullptr);
    EXPECT_EQ(CLayerManager::FreeElementCount(eLayerElementType_Sprite), freeSprites + 1)
        << "back in its pool";
    EXPECT_NE(CLayerManager::GetLayerFromID(Current(), layer_->m_id), nullptr) << "a named layer stays";

    CLayer* dynamic = CLayerManager::AddDynamicLayer(Current(), 50);
    const int dynamicId = dynamic->m_id;
    const double id = Number("layer_background_create", {NumArg(dynamicId), NumArg(0)});
    Number("layer_background_destroy", {NumArg(id)});
    EXPECT_EQ(CLayerManager::GetLayerFromID(Current(), dynamicId), nullptr);
    EXPECT_EQ(Number("layer_background_destroy", {NumArg(id)}), -1) << "gone: nothing happens";
}

TEST_F(BackgroundBuiltins, TargetRoomIsWhereElementsAreMadeAndFound) {
    CLayer* far = CLayerManager::AddLayer(Other(), 0, "Far");
    CLayerManager::m_nTargetRoom = otherIndex_;
    const double id = Number("layer_background_create", {TextArg("Far"), NumArg(3)});
    CLayerElementBase* element = CLayerManager::GetElementFromID(Other(), (int)id);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_pLayer, far);
    EXPECT_FALSE(element->m_runtimeDataBuilt) << "built when that room starts";
    EXPECT_EQ(Number("layer_background_get_sprite", {NumArg(id)}), 3);

    // Back on the current room the element is unknown; a target room that
    // does not exist means the current room.
    CLayerManager::m_nTargetRoom = -1;
    EXPECT_EQ(Number("layer_background_get_sprite", {NumArg(id)}), -1);
    CLayerManager::m_nTargetRoom = 4242;
    EXPECT_EQ(ErrorOf("layer_background_create", {TextArg("Stage"), NumArg(0)}), "<no error>");
}

} // namespace
} // namespace layerelem_test
