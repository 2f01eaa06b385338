// Sprite element builtins: count checks and answers for missing elements,
// creation from a recycled pool, the fields, the image index with and
// without a frame sequence, look-up by name and removal.
#include <limits>

#include "engine/runner/layer_builtins/layer_sprite_builtins.h"
#include "tests/runner/layer_builtins/layer_element_fixture.h"

namespace layerelem_test {
namespace {

using SpriteBuiltins = LayerElementTest;

TEST_F(SpriteBuiltins, CountMessagesAndAnswersForUnknownIds) {
    ExpectRows({
        {"layer_sprite_get_id", 2, -1, Plain("layer_sprite_get_id")},
        {"layer_sprite_exists", 2, 0, Plain("layer_sprite_exists")},
        {"layer_sprite_destroy", 1, -1, Plain("layer_sprite_destroy")},
        {"layer_sprite_change", 2, -1, Plain("layer_sprite_change")},
        {"layer_sprite_index", 2, 0, Plain("layer_sprite_index")},
        {"layer_sprite_speed", 2, -1, Plain("layer_sprite_speed")},
        {"layer_sprite_xscale", 2, -1, Plain("layer_sprite_xscale")},
        {"layer_sprite_yscale", 2, -1, Plain("layer_sprite_yscale")},
        {"layer_sprite_angle", 2, -1, Plain("layer_sprite_angle")},
        {"layer_sprite_blend", 2, -1, Plain("layer_sprite_blend")},
        {"layer_sprite_alpha", 2, -1, Plain("layer_sprite_alpha")},
        {"layer_sprite_x", 2, -1, Plain("layer_sprite_x")},
        {"layer_sprite_y", 2, -1, Plain("layer_sprite_y")},
        {"layer_sprite_get_sprite", 1, -1, Plain("layer_sprite_get_sprite")},
        {"layer_sprite_get_index", 1, -1, Plain("layer_sprite_get_index")},
        {"layer_sprite_get_speed", 1, 0, Plain("layer_sprite_get_speed")},
        {"layer_sprite_get_xscale", 1, 1, Plain("layer_sprite_get_xscale")},
        {"layer_sprite_get_yscale", 1, 1, Plain("layer_sprite_get_yscale")},
        {"layer_sprite_get_angle", 1, 0, Plain("layer_sprite_get_angle")},
        {"layer_sprite_get_blend", 1, 0, Plain("layer_sprite_get_blend")},
        {"layer_sprite_get_alpha", 1, 0, Plain("layer_sprite_get_alpha")},
        {"layer_sprite_get_x", 1, 0, Plain("layer_sprite_get_x")},
        {"layer_sprite_get_y", 1, 0, Plain("layer_sprite_get_y")},
    });
    EXPECT_EQ(ErrorOf("layer_sprite_create", {NumArg(layer_->m_id), NumArg(0), NumArg(0)}),
              Plain("layer_sprite_create"));
    // A missing layer is a script error whose text ends with a line end.
    EXPECT_EQ(ErrorOf("layer_sprite_create", {TextArg("nowhere"), NumArg(0), NumArg(0), NumArg(0)}),
              "layer_sprite_create() - could not find specified layer in current room\n");
    EXPECT_EQ(Console(), "");
}

TEST_F(SpriteBuiltins, CreateGivesPoolDefaultsAndTakesEverySetting) {
    // A recycled element comes back with its defaults.
    const double used = Number("layer_sprite_create", {TextArg("Stage"), NumArg(1), NumArg(2), NumArg(3)});
    for (const char* setter : {"layer_sprite_xscale", "layer_sprite_angle", "layer_sprite_alpha",
                               "layer_sprite_speed", "layer_sprite_blend", "layer_sprite_index"})
        Number(setter, {NumArg(used), NumArg(7)});
    Number("layer_sprite_destroy", {NumArg(used)});

    const double id =
        Number("layer_sprite_create", {NumArg(layer_->m_id), NumArg(-3.5), NumArg(8), NumArg(42)});
    EXPECT_GT(id, used);
    auto* element = static_cast<CLayerSpriteElement*>(CLayerManager::GetElementFromID(Current(), (int)id));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_type, eLayerElementType_Sprite);
    EXPECT_TRUE(element->m_runtimeDataBuilt);

    ExpectFields(id,
                 {
                     {"layer_sprite_get_sprite", 42, "layer_sprite_change", 5, 5}, // sprite 42 need not exist
                     {"layer_sprite_get_x", -3.5, "layer_sprite_x", 10.5, 10.5},
                     {"layer_sprite_get_y", 8, "layer_sprite_y", -1, -1},
                     {"layer_sprite_get_speed", 1, "layer_sprite_speed", -2, -2},
                     {"layer_sprite_get_xscale", 1, "layer_sprite_xscale", 0.5, 0.5},
                     {"layer_sprite_get_yscale", 1, "layer_sprite_yscale", 3, 3},
                     {"layer_sprite_get_angle", 0, "layer_sprite_angle", 725, 725}, // stored unchecked
                     {"layer_sprite_get_blend", 4294967295.0, "layer_sprite_blend", -1, 4294967295.0},
                     {"layer_sprite_get_alpha", 1, "layer_sprite_alpha", 0.75, 0.75},
                 });
    // The index setter answers 0; changing the sprite keeps the frame.
    EXPECT_EQ(Number("layer_sprite_get_index", {NumArg(id)}), 0);
    EXPECT_EQ(Number("layer_sprite_index", {NumArg(id), NumArg(5.5)}), 0);
    Number("layer_sprite_change", {NumArg(id), NumArg(6)});
    EXPECT_EQ(Number("layer_sprite_get_index", {NumArg(id)}), 5.5);

    EXPECT_EQ(Number("layer_sprite_exists", {TextArg("stage"), NumArg(id)}), 1);
    CLayerBackgroundElement* background = DataBackground(layer_, 0);
    EXPECT_EQ(Number("layer_sprite_exists", {NumArg(layer_->m_id), NumArg(background->m_id)}), 0);
    EXPECT_EQ(Number("layer_sprite_xscale", {NumArg(background->m_id), NumArg(9)}), -1);
    EXPECT_EQ(Number("layer_sprite_get_xscale", {NumArg(background->m_id)}), 1)
        << "another kind is not found";
}

TEST_F(SpriteBuiltins, ImageIndexFollowsTheFrameSequenceWhenTheSpriteHasOne) {
    const int plain = Sprite(4);
    const int keyed = Sprite(4, true); // keyframe k starts at 2k and lasts 2
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int sprite;
        double in;
        float index, position; // position: -1 when it must not move
    };
    const Case cases[] = {
        {plain, 5.5, 5.5f, -1}, // no wrap by the frame count
        {plain, -1, -1.0f, -1},
        {999, 2.25, 2.25f, -1},   // no such sprite
        {keyed, 5.5, 1.5f, 3.0f}, // halfway through the second keyframe
        {keyed, -1, 3.0f, 6.0f},
        {keyed, 2.25, 2.25f, 4.5f},
        {keyed, -1e-8, 0.0f, 0.0f},
        // Not a frame at all: 0, the start of the first keyframe.
        {keyed, nan, 0.0f, 0.0f},
        {keyed, inf, 0.0f, 0.0f},
        {keyed, -inf, 0.0f, 0.0f},
        {plain, nan, 0.0f, -1},
        {plain, -inf, 0.0f, -1},
    };
    const double id =
        Number("layer_sprite_create", {NumArg(layer_->m_id), NumArg(0), NumArg(0), NumArg(plain)});
    auto* element = static_cast<CLayerSpriteElement*>(CLayerManager::GetElementFromID(Current(), (int)id));
    ASSERT_NE(element, nullptr);
    for (const Case& c : cases) {
        Number("layer_sprite_change", {NumArg(id), NumArg(c.sprite)});
        element->m_sequencePos = -1.0f;
        EXPECT_EQ(Number("layer_sprite_index", {NumArg(id), NumArg(c.in)}), 0);
        EXPECT_EQ(element->m_imageIndex, c.index) << c.sprite << " " << c.in;
        EXPECT_EQ(element->m_sequencePos, c.position) << c.sprite << " " << c.in;
    }
    // The same rule for callers outside the builtins; no element, no effect.
    Number("layer_sprite_change", {NumArg(id), NumArg(keyed)});
    _SetLayerSpriteImageIndex(element, 7.5f);
    EXPECT_EQ(element->m_imageIndex, 3.5f);
    EXPECT_EQ(element->m_sequencePos, 7.0f);
    _SetLayerSpriteImageIndex(nullptr, 1.0f);
}

TEST_F(SpriteBuiltins, GetIdTakesTheFirstElementOfThatName) {
    // A new element goes in front of the older ones.
    const double later =
        Number("layer_sprite_create", {NumArg(layer_->m_id), NumArg(0), NumArg(0), NumArg(0)});
    CLayerManager::GetElementFromID(Current(), (int)later)->m_pName = "tree";
    CLayerBackgroundElement* background = DataBackground(layer_, 0);
    background->m_pName = "tree";
    ASSERT_EQ(layer_->m_elements.m_pFirst, background);
    EXPECT_EQ(Number("layer_sprite_get_id", {NumArg(layer_->m_id), TextArg("tree")}), -1);

    const double rock =
        Number("layer_sprite_create", {NumArg(layer_->m_id), NumArg(0), NumArg(0), NumArg(0)});
    CLayerManager::GetElementFromID(Current(), (int)rock)->m_pName = "Rock";
    EXPECT_EQ(Number("layer_sprite_get_id", {TextArg("STAGE"), TextArg("rock")}), rock);
    EXPECT_EQ(Number("layer_sprite_get_id", {NumArg(layer_->m_id), TextArg("bush")}), -1);
    // An element named on another layer is not this layer's.
    CLayer* other = CLayerManager::AddLayer(Current(), 1, "Other");
    EXPECT_EQ(Number("layer_sprite_get_id", {NumArg(other->m_id), TextArg("rock")}), -1);
}

TEST_F(SpriteBuiltins, DestroyRemovesAnElementOfAnyKind) {
    CLayerBackgroundElement* background = DataBackground(layer_, 0);
    const int id = background->m_id;
    EXPECT_EQ(Number("layer_sprite_destroy", {NumArg(id)}), -1);
    EXPECT_EQ(CLayerManager::GetElementFromID(Current(), id), nullptr);
    EXPECT_TRUE(layer_->m_elements.Empty());
}

TEST_F(SpriteBuiltins, CreateOnTheTargetRoomBuildsNothingYet) {
    CLayerManager::AddLayer(Other(), 0, "Far");
    CLayerManager::m_nTargetRoom = otherIndex_;
    const double id = Number("layer_sprite_create", {TextArg("Far"), NumArg(1), NumArg(2), NumArg(3)});
    CLayerElementBase* element = CLayerManager::GetElementFromID(Other(), (int)id);
    ASSERT_NE(element, nullptr);
    EXPECT_FALSE(element->m_runtimeDataBuilt);
    EXPECT_EQ(Number("layer_sprite_get_x", {NumArg(id)}), 1);
    CLayerManager::m_nTargetRoom = -1;
    EXPECT_EQ(Number("layer_sprite_get_x", {NumArg(id)}), 0);
}

} // namespace
} // namespace layerelem_test
