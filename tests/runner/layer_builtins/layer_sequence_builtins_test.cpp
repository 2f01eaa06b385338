// Layer sequence builtins: counts and defaults, the placement setters'
// console messages, the head position clamps and play from the end.
#include "engine/runner/rooms/room_table.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_instances.h"
#include "tests/runner/layer_builtins/tilemap_fixture.h"

namespace {

using tilemaptest::Outcome;

class LayerSequenceBuiltins : public tilemaptest::LayerRoomTest {
protected:
    void SetUp() override {
        LayerRoomTest::SetUp();
        sequence_.m_length = 60;
        sequenceIndex_ = Sequence_Add(&sequence_, "seq_intro");
    }
    // A sequence element made as scripts make it: the room runs, so its
    // instance is made at once.
    int Create() {
        return (int)Num("layer_sequence_create",
                        {NumArg(layer_->m_id), NumArg(10), NumArg(20), TextArg("seq_intro")});
    }
    CSequenceInstance* Instance(int element) {
        return SequenceInstance_Find(Element<CLayerSequenceElement>(element)->m_instanceID);
    }

    CSequence sequence_;
    int sequenceIndex_ = -1;
};

TEST_F(LayerSequenceBuiltins, WrongCountsRaiseTheCommonMessage) {
    const std::pair<const char*, int> cases[] = {
        {"layer_sequence_create", 3},     {"layer_sequence_destroy", 0},     {"layer_sequence_y", 3},
        {"layer_sequence_x", 1},          {"layer_sequence_headpos", 3},     {"layer_sequence_headdir", 1},
        {"layer_sequence_pause", 2},      {"layer_sequence_play", 0},        {"layer_sequence_speedscale", 1},
        {"layer_sequence_get_x", 0},      {"layer_sequence_get_headpos", 2}, {"layer_sequence_is_paused", 0},
        {"layer_sequence_get_length", 0},
    };
    for (auto [name, argc] : cases) {
        const Outcome o = Run(name, std::vector<OvRValue>((size_t)argc, NumArg(0)));
        EXPECT_EQ(o.error, std::string(name) + "() - wrong number of arguments");
        EXPECT_EQ(o.value, -1) << name;
    }
    EXPECT_EQ(Run("layer_sequence_exists", {NumArg(0)}).value, 0);
    const Outcome exists = Run("sequence_instance_exists", {});
    EXPECT_EQ(exists.error, "sequence_instance_exists() - wrong number of arguments");
    EXPECT_EQ(exists.kind, VALUE_BOOL);
}

TEST_F(LayerSequenceBuiltins, CreateFindsLayerAndSequence) {
    const int e = Create();
    ASSERT_GE(e, 0);
    EXPECT_EQ(Num("layer_sequence_get_x", {NumArg(e)}), 10);
    EXPECT_EQ(Num("layer_sequence_get_y", {NumArg(e)}), 20);
    EXPECT_NE(Instance(e), nullptr);
    EXPECT_EQ(Num("layer_sequence_exists", {TextArg("platform_tiles"), NumArg(e)}), 1);
    EXPECT_EQ(Num("layer_sequence_exists", {TextArg("nope"), NumArg(e)}), 0);
    EXPECT_EQ(Run("sequence_instance_exists", {NumArg(sequenceIndex_)}).value, 1);
    EXPECT_EQ(Run("sequence_instance_exists", {NumArg(sequenceIndex_ + 1)}).value, 0);
    // By index too; unknown layer and sequence raise.
    EXPECT_GE(
        Num("layer_sequence_create", {NumArg(layer_->m_id), NumArg(0), NumArg(0), NumArg(sequenceIndex_)}),
        0);
    EXPECT_EQ(Run("layer_sequence_create", {TextArg("nope"), NumArg(0), NumArg(0), NumArg(0)}).error,
              "layer_sequence_create() - could not find specified layer in current room");
    EXPECT_EQ(
        Run("layer_sequence_create", {NumArg(layer_->m_id), NumArg(0), NumArg(0), TextArg("other")}).error,
        "layer_sequence_create() - couldn't find specified sequence\n");
    EXPECT_EQ(Run("layer_sequence_create", {NumArg(layer_->m_id), NumArg(0), NumArg(0), NumArg(5)}).error,
              "layer_sequence_create() - couldn't find specified sequence\n");
}

TEST_F(LayerSequenceBuiltins, CreateInARoomThatIsNotRunningMakesNoInstance) {
    const int index = Room_Add();
    CRoom* target = Room_Data(index);
    CLayer* layer = CLayerManager::AddLayer(target, 0, "Far");
    CLayerManager::m_nTargetRoom = index;
    const int e =
        (int)Num("layer_sequence_create", {TextArg("far"), NumArg(0), NumArg(0), NumArg(sequenceIndex_)});
    CLayerManager::m_nTargetRoom = -1;
    auto* el = static_cast<CLayerSequenceElement*>(CLayerManager::GetElementFromID(target, e));
    ASSERT_NE(el, nullptr);
    EXPECT_EQ(el->m_pLayer, layer);
    EXPECT_EQ(el->m_instanceID, -1);
    EXPECT_FALSE(el->m_runtimeDataBuilt);
    CLayerManager::CleanRoomLayers(target);
}

TEST_F(LayerSequenceBuiltins, PlacementSettersReportOtherElements) {
    const int sprite = AddSprite();
    const char* names[] = {"layer_sequence_x", "layer_sequence_y", "layer_sequence_angle",
                           "layer_sequence_xscale", "layer_sequence_yscale"};
    for (const char* name : names) {
        const Outcome o = Run(name, {NumArg(sprite), NumArg(5)});
        EXPECT_EQ(o.console, std::string(name) + "() - invalid sequence element specified");
        EXPECT_EQ(o.value, -1);
    }
    EXPECT_EQ(Num("layer_sequence_get_x", {NumArg(sprite)}), -1);
    EXPECT_EQ(Num("layer_sequence_is_paused", {NumArg(999)}), -1) << "unknown is -1, not 0";
    const int e = Create();
    CLayerSequenceElement* el = Element<CLayerSequenceElement>(e);
    el->m_dirtyFlags = 0;
    Num("layer_sequence_angle", {NumArg(e), NumArg(90)});
    Num("layer_sequence_yscale", {NumArg(e), NumArg(2)});
    EXPECT_EQ(el->m_dirtyFlags, SEQ_DIRTY_ANGLE | SEQ_DIRTY_SCALE);
    EXPECT_EQ(Num("layer_sequence_get_angle", {NumArg(e)}), 90);
    EXPECT_EQ(Num("layer_sequence_get_yscale", {NumArg(e)}), 2);
    // Destroy removes an element of any kind.
    Num("layer_sequence_destroy", {NumArg(sprite)});
    EXPECT_EQ(CLayerManager::GetElementFromID(room_, sprite), nullptr);
    Num("layer_sequence_destroy", {NumArg(e)});
    EXPECT_EQ(CLayerManager::GetElementFromID(room_, e), nullptr);
}

TEST_F(LayerSequenceBuiltins, HeadPositionClampsAndMarksOnlyChanges) {
    const int e = Create();
    CLayerSequenceElement* el = Element<CLayerSequenceElement>(e);
    CSequenceInstance* inst = Instance(e);
    inst->m_headPosition = inst->m_lastHeadPosition = 12;
    struct Case {
        double position, head;
        bool marked;
    };
    const Case cases[] = {{-5, 0, true}, {0, 0, false}, {100, 60, true}, {60, 60, false}, {30.5, 30.5, true}};
    for (const Case& c : cases) {
        el->m_dirtyFlags = 0;
        EXPECT_EQ(Num("layer_sequence_headpos", {NumArg(e), NumArg(c.position)}), -1);
        EXPECT_EQ(Num("layer_sequence_get_headpos", {NumArg(e)}), c.head) << c.position;
        EXPECT_EQ(inst->m_lastHeadPosition, c.head);
        EXPECT_EQ(el->m_dirtyFlags == SEQ_DIRTY_HEAD_POSITION, c.marked) << c.position;
    }
    Num("layer_sequence_headdir", {NumArg(e), NumArg(0)});
    EXPECT_EQ(Num("layer_sequence_get_headdir", {NumArg(e)}), 1);
    Num("layer_sequence_headdir", {NumArg(e), NumArg(-0.5)});
    EXPECT_EQ(Num("layer_sequence_get_headdir", {NumArg(e)}), -1);
    Num("layer_sequence_speedscale", {NumArg(e), NumArg(2.5)});
    EXPECT_EQ(Num("layer_sequence_get_speedscale", {NumArg(e)}), 2.5);
    EXPECT_EQ(Num("layer_sequence_get_length", {NumArg(e)}), 60);
}

TEST_F(LayerSequenceBuiltins, PlayRestartsAFinishedInstanceFromItsEnd) {
    const int e = Create();
    CSequenceInstance* inst = Instance(e);
    Num("layer_sequence_pause", {NumArg(e)});
    EXPECT_EQ(Num("layer_sequence_is_paused", {NumArg(e)}), 1);
    inst->m_finished = true;
    inst->m_headDirection = -1;
    inst->m_headPosition = 0;
    EXPECT_EQ(Num("layer_sequence_is_finished", {NumArg(e)}), 1);
    Num("layer_sequence_play", {NumArg(e)});
    EXPECT_EQ(Num("layer_sequence_is_paused", {NumArg(e)}), 0);
    EXPECT_EQ(Num("layer_sequence_is_finished", {NumArg(e)}), 0);
    EXPECT_EQ(inst->m_headPosition, 59);
    EXPECT_EQ(inst->m_lastHeadPosition, 59);
    // Forwards it starts at 0.
    inst->m_finished = true;
    inst->m_headDirection = 1;
    Num("layer_sequence_play", {NumArg(e)});
    EXPECT_EQ(inst->m_headPosition, 0);
}

} // namespace
