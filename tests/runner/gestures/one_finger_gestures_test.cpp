// Taps, double taps, drags and flicks over several steps, and event delivery.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/runner/gestures/gesture_fixture.h"

namespace {

using gesturetest::GestureTest;
using gesturetest::Seen;

constexpr int64_t kMs = 1000;

struct Input {
    int64_t t;
    bool down;
    int x, y;
};

class OneFingerTest : public GestureTest {
public:
    CInstance* Spawn(int object) { return InRoom(object, 0, 0); }
    std::vector<std::vector<std::pair<int, int>>> Run(const std::vector<Input>& inputs,
                                                      std::vector<Seen>* all = nullptr) {
        std::vector<std::vector<std::pair<int, int>>> out;
        for (const Input& in : inputs) {
            Touch(0, in.down, in.x, in.y);
            std::vector<std::pair<int, int>> step;
            for (const Seen& s : Step(in.t)) {
                step.emplace_back(s.number, s.map.count("tapcount") ? (int)s.map.at("tapcount") : -1);
                if (all != nullptr) all->push_back(s);
            }
            out.push_back(step);
        }
        return out;
    }
};

using Steps = std::vector<std::vector<std::pair<int, int>>>;

TEST_F(OneFingerTest, TapCountModeCountsTapsWithOneDoubleTap) {
    GlobalObject({0, 1, 2});
    std::vector<Seen> all;
    Steps got = Run({{0, true, 100, 100},
                     {16 * kMs, true, 100, 100},
                     {50 * kMs, false, 100, 100}, // tap 1
                     {100 * kMs, true, 102, 100},
                     {130 * kMs, false, 102, 100}, // tap 2 and the double tap
                     {180 * kMs, true, 101, 100},
                     {210 * kMs, false, 101, 100}, // tap 3
                     {400 * kMs, false, 101, 100}},
                    &all);
    EXPECT_EQ(got, (Steps{{}, {}, {{64, 1}}, {}, {{64, 2}, {65, -1}}, {}, {{64, 3}}, {}}));
    // The first tap never sampled a held touch: its previous point is (0, 0).
    EXPECT_EQ(all[0].map.at("rawdiffX"), 100);
    EXPECT_EQ(all[0].map.at("rawdiffY"), 100);
    EXPECT_TRUE(g_Gestures.empty());
}

TEST_F(OneFingerTest, SingleModeWaitsForTheDoubleTapTime) {
    GlobalObject({0, 1});
    g_GestureUseTapCount = false;
    struct Case {
        const char* name;
        std::vector<Input> inputs;
        Steps expected;
    };
    const Case cases[] = {
        {"lone tap reported after 0.1 s",
         {{0, true, 100, 100},
          {50 * kMs, false, 100, 100},
          {120 * kMs, false, 100, 100},
          {151 * kMs, false, 100, 100}},
         {{}, {}, {}, {{64, 1}}}},
        {"far second press reports the first tap at once",
         {{0, true, 100, 100}, {50 * kMs, false, 100, 100}, {100 * kMs, true, 200, 100}},
         {{}, {}, {{64, 1}}}},
        {"near second press gives only the double tap",
         {{0, true, 100, 100},
          {50 * kMs, false, 100, 100},
          {100 * kMs, true, 101, 100},
          {130 * kMs, false, 101, 100}},
         {{}, {}, {}, {{65, -1}}}},
    };
    int64_t base = 0;
    for (const Case& c : cases) {
        std::vector<Input> shifted = c.inputs;
        for (Input& in : shifted)
            in.t += base;
        std::vector<Seen> all;
        EXPECT_EQ(Run(shifted, &all), c.expected) << c.name;
        if (std::string(c.name).starts_with("far")) {
            EXPECT_EQ(all.at(0).map.at("rawposX"), 200);
        }
        Touch(0, false, 0, 0);
        Step(base + 900 * kMs);
        Step(base + 1000 * kMs);
        Step(base + 1500 * kMs);
        base += 2000 * kMs;
    }
}

TEST_F(OneFingerTest, HeldTouchBecomesADragEndingInAFlick) {
    GlobalObject({2, 3, 4, 5});
    const int64_t frame = 16667;
    std::vector<Seen> all;
    Steps got = Run({{0, true, 100, 100},
                     {frame * 6, true, 100, 100},
                     {frame * 10, true, 100, 100}, // 0.167 s: drag start
                     {frame * 11, true, 100, 100}, // no movement: nothing
                     {frame * 12, true, 105, 100}, // 5 px: dragging
                     {frame * 13, false, 105, 100}},
                    &all);
    EXPECT_EQ(got, (Steps{{}, {}, {{66, -1}}, {}, {{67, -1}}, {{68, -1}, {69, -1}}}));
    const gesturetest::Map& start = all[0].map;
    EXPECT_EQ(start.size(), 20u);
    for (const char* key : {"gesture",      "touch",        "posX",         "posY",          "rawposX",
                            "rawposY",      "guiposX",      "guiposY",      "diffX",         "diffY",
                            "rawdiffX",     "rawdiffY",     "guidiffX",     "guidiffY",      "rawstartposX",
                            "rawstartposY", "guistartposX", "guistartposY", "viewstartposX", "viewstartposY"})
        EXPECT_EQ(start.count(key), 1u) << key;
    for (const char* key : {"diffX", "diffY", "rawdiffX", "rawdiffY", "guidiffX", "guidiffY"})
        EXPECT_EQ(start.at(key), 0) << key;
    EXPECT_EQ(start.at("rawposX"), 100);
    EXPECT_EQ(all[1].map.at("rawdiffX"), 5);
    // 5 px in 1/60 s at 96 dots per inch is about 3 inches per second.
    EXPECT_EQ(all[2].map.at("isflick"), 1);
    EXPECT_EQ(all[2].map.size(), 21u);

    // Released after a still step: a drag end without a flick.
    Run({{frame * 20, true, 300, 300}, {frame * 31, true, 300, 300}, {frame * 32, true, 300, 300}});
    all.clear();
    EXPECT_EQ(Run({{frame * 33, false, 300, 300}}, &all), (Steps{{{68, -1}}}));
    EXPECT_EQ(all[0].map.at("isflick"), 0);
}

TEST_F(OneFingerTest, InstanceMadeByAHandlerMissesThatEvent) {
    int sprite = Sprite(0, 0, 9, 9);
    LoadObjects({{{13, 0}, {13, 64}}});
    Object_Data(0)->m_SpriteIndex = sprite;
    CInstance* first = InRoom(0, 0, 0);
    static OneFingerTest* self;
    static CInstance* made;
    self = this;
    made = nullptr;
    eventrec::Body() = [](CInstance* inst) {
        gesturetest::RecordGesture(inst);
        if (made == nullptr) made = self->Spawn(0);
    };
    auto tap = [&](int64_t t) {
        Run({{t, true, 5, 5}});
        std::vector<Seen> all;
        Run({{t + 30 * kMs, false, 5, 5}}, &all);
        Run({{t + 300 * kMs, false, 5, 5}});
        return all;
    };
    std::vector<Seen> got = tap(0);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].self, first);
    EXPECT_EQ(got[0].number, 0);
    EXPECT_EQ(got[1].self, first);
    EXPECT_EQ(got[1].number, 64);
    // The next tap reaches both, each with both variants.
    got = tap(1000 * kMs);
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(g_EventDataMap, -1);
}

TEST_F(OneFingerTest, ThrowingHandlerLeavesNoMapBehind) {
    GlobalObject({0});
    static int seenMap;
    seenMap = -1;
    eventrec::Body() = [](CInstance*) {
        seenMap = g_EventDataMap;
        throw std::runtime_error("handler failed");
    };
    Run({{0, true, 10, 10}});
    Touch(0, false, 10, 10);
    gesturetest::ClockNow() = 30 * kMs;
    EXPECT_THROW(HandleGestures(), std::runtime_error);
    ASSERT_GE(seenMap, 0);
    EXPECT_EQ(g_EventDataMap, -1);
    EXPECT_TRUE(g_Gesture_Events.empty());
    EXPECT_EQ(GetDsMap(seenMap), nullptr);
}

TEST_F(OneFingerTest, NoGestureEventsMeansNoGestureStep) {
    LoadObjects({{{6, 0}}});
    InRoom(0);
    Run({{0, true, 10, 10}, {10 * kMs, true, 10, 10}});
    EXPECT_TRUE(g_TouchActions.empty());
    EXPECT_TRUE(g_Gestures.empty());
}

} // namespace
