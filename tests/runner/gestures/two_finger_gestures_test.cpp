// Pinch and rotate over several steps with two touches.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/runner/gestures/two_finger_geometry.h"
#include "tests/runner/gestures/gesture_fixture.h"

namespace {

using gesturetest::GestureTest;
using gesturetest::Seen;

constexpr int64_t kFrame = 16667;

class TwoFingerTest : public GestureTest {
protected:
    void SetUp() override {
        GestureTest::SetUp();
        GlobalObject({6, 7, 8, 9, 10, 11, 12});
    }
    // Both touches at the given points for one step; the two-finger events.
    std::vector<Seen> Pair(int x1, int y1, int x2, int y2, bool down2 = true) {
        Touch(0, true, x1, y1);
        Touch(1, down2, x2, y2);
        m_t += kFrame;
        return Step(m_t);
    }
    int64_t m_t = 0;
};

TEST_F(TwoFingerTest, PinchFromOneStillAndOneApproachingTouch) {
    EXPECT_TRUE(Pair(100, 100, 200, 100).empty());
    EXPECT_TRUE(Pair(100, 100, 200, 100).empty()) << "still touches make no pinch";
    EXPECT_TRUE(Pair(100, 100, 185, 100).empty()) << "0.156 inch towards: made, first updated next step";
    std::vector<Seen> got = Pair(100, 100, 185, 100);
    ASSERT_EQ(Numbers(got), (std::vector<int>{70}));
    const gesturetest::Map& start = got[0].map;
    EXPECT_EQ(start.size(), 23u);
    for (const char* key :
         {"gesture",      "touch1",       "touch2",       "posX1",         "posY1",        "posX2",
          "posY2",        "rawposX1",     "rawposY1",     "rawposX2",      "rawposY2",     "guiposX1",
          "guiposY1",     "guiposX2",     "guiposY2",     "midpointX",     "midpointY",    "rawmidpointX",
          "rawmidpointY", "guimidpointX", "guimidpointY", "relativescale", "absolutescale"})
        EXPECT_EQ(start.count(key), 1u) << key;
    EXPECT_EQ(start.at("rawmidpointX"), 142.5);
    EXPECT_EQ(start.at("touch2"), 1);

    got = Pair(100, 100, 170, 100);
    ASSERT_EQ(Numbers(got), (std::vector<int>{71}));
    EXPECT_FLOAT_EQ((float)got[0].map.at("relativescale"), 70.0f / 85.0f);
    EXPECT_EQ(got[0].map.at("rawmidpointX"), 142.5) << "the midpoint stays the start's";
    EXPECT_TRUE(Pair(110, 100, 180, 100).empty()) << "same offset on both: scale exactly 1";
    EXPECT_EQ(Numbers(Pair(100, 100, 200, 100)), (std::vector<int>{72}));
    got = Pair(100, 100, 200, 100, false);
    ASSERT_EQ(Numbers(got), (std::vector<int>{73}));
    EXPECT_EQ(got[0].map.at("relativescale"), 1);
    EXPECT_EQ(got[0].map.at("absolutescale"), 1);
}

TEST_F(TwoFingerTest, PinchNeedsOpposedMovement) {
    Pair(100, 100, 200, 100);
    Pair(100, 115, 200, 115); // parallel
    EXPECT_TRUE(Pair(100, 115, 200, 115).empty());
    for (auto& g : g_Gestures)
        EXPECT_NE(g->m_type, 4) << "parallel movement is no pinch";
    Touch(0, false, 0, 0);
    Touch(1, false, 0, 0);
    Step(m_t += kFrame);
    Step(m_t += kFrame);
    Pair(100, 100, 200, 100);
    Pair(90, 100, 210, 100); // apart along their line
    EXPECT_EQ(Numbers(Pair(90, 100, 210, 100)), (std::vector<int>{70}));
}

TEST_F(TwoFingerTest, RotateAcrossTheDownwardDirection) {
    // Touch 2 circles touch 1 at 100 px, 2 degrees a step, from -40 to +14
    // degrees (0 is straight down).
    auto at = [](float deg) {
        float r = deg * 3.14159265f / 180.0f;
        return std::pair<int, int>{(int)std::lround(300 + 100 * std::sin(r)),
                                   (int)std::lround(300 + 100 * std::cos(r))};
    };
    std::vector<Seen> all;
    for (int deg = -40; deg <= 14; deg += 2) {
        auto [x, y] = at((float)deg);
        for (Seen& s : Pair(300, 300, x, y))
            all.push_back(s);
    }
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].number, 74);
    int rotating = 0;
    for (size_t i = 1; i < all.size(); ++i) {
        ASSERT_EQ(all[i].number, 75);
        double rel = all[i].map.at("relativeangle");
        EXPECT_GT(rel, 0) << "the angle grows from down towards right";
        EXPECT_LT(rel, 4) << "never a turn near 360 degrees";
        ++rotating;
    }
    EXPECT_GE(rotating, 10) << "recognised well before the crossing";
    // Every event carries the pivot of the start: the midpoint of the two
    // touches then, half the radius from the still touch.
    const double px = all[0].map.at("rawpivotX"), py = all[0].map.at("rawpivotY");
    EXPECT_NEAR(std::hypot(px - 300, py - 300), 50, 1);
    for (const Seen& s : all) {
        EXPECT_EQ(s.map.at("rawpivotX"), px);
        EXPECT_EQ(s.map.at("rawpivotY"), py);
    }
    auto [x, y] = at(14);
    std::vector<Seen> end = Pair(300, 300, x, y, false);
    ASSERT_EQ(Numbers(end), (std::vector<int>{76}));
    EXPECT_EQ(end[0].map.at("relativeangle"), 0);
    EXPECT_NEAR(end[0].map.at("absoluteangle"), all.back().map.at("absoluteangle"), 1e-4);
    EXPECT_EQ(end[0].map.size(), 23u);
}

TEST_F(TwoFingerTest, TurnMadeEarlierThenHeldMakesNoRotate) {
    Pair(300, 300, 300, 400);
    Pair(300, 300, 335, 394); // about 20 degrees at once
    for (int i = 0; i < 12; ++i)
        Pair(300, 300, 335, 394);
    for (auto& g : g_Gestures)
        EXPECT_NE(g->m_type, 5);
}

// A steady turn from the first step is recognised only once both touches
// have been down for the rotate time: the rotate is made in the first step at
// least 0.16 s after their first samples, and not in the one before.
TEST_F(TwoFingerTest, RotateWaitsForTheRotateTime) {
    const int64_t first = m_t + kFrame;
    int madeAt = -1;
    for (int step = 0; step < 20 && madeAt < 0; ++step) {
        const float r = (float)step * 3.0f * 3.14159265f / 180.0f;
        Pair(300, 300, (int)std::lround(300 + 100 * std::sin(r)), (int)std::lround(300 + 100 * std::cos(r)));
        for (auto& g : g_Gestures)
            if (g->m_type == 5) madeAt = step;
    }
    ASSERT_GE(madeAt, 1);
    EXPECT_GE(m_t - first, g_GestureRotateTriggerTime);
    EXPECT_LT(m_t - kFrame - first, g_GestureRotateTriggerTime);
}

// A third touch pinching towards one touch of a pinching pair makes no pinch:
// a two-finger gesture using exactly one touch of a pair excludes the pair.
// The pair's own pinch does not keep it from a rotate.
TEST_F(TwoFingerTest, ThirdTouchJoinsNoPairOfARunningPinch) {
    auto three = [&](int x1, int x2, int x3) {
        Touch(0, true, x1, 100);
        Touch(1, true, x2, 100);
        Touch(2, true, x3, 100);
        m_t += kFrame;
        return Step(m_t);
    };
    auto count = [](int type) {
        int n = 0;
        for (auto& g : g_Gestures)
            n += g->m_type == type;
        return n;
    };
    Pair(100, 100, 200, 100);
    Pair(100, 100, 200, 100);
    Pair(100, 100, 180, 100); // pinch on touches 0 and 1
    ASSERT_EQ(count(4), 1);
    three(100, 180, 400);
    three(100, 180, 400);
    for (int x3 = 370; x3 >= 250; x3 -= 30) // touch 2 closes on touch 0 and touch 1
        three(100, 180, x3);
    EXPECT_EQ(count(4), 1) << "pairs (0, 2) and (1, 2) are excluded by the running pinch";

    // Touch 1 lifts: the pinch ends and is deleted, and the freed pair (0, 2),
    // whose recent history closes in, pinches.
    Touch(1, false, 0, 0);
    for (int i = 0; i < 3; ++i)
        Step(m_t += kFrame);
    ASSERT_EQ(count(4), 1);
    for (auto& g : g_Gestures)
        if (g->m_type == 4) {
            EXPECT_TRUE(g->IsUsingTouch(0));
            EXPECT_TRUE(g->IsUsingTouch(2));
            EXPECT_FALSE(g->IsUsingTouch(1));
        }
}

TEST(TouchAngles, AngleAndFolding) {
    EXPECT_FLOAT_EQ(TouchVectorAngle(0, 1), 0);
    EXPECT_FLOAT_EQ(TouchVectorAngle(1, 0), 3.14159265f / 2);
    EXPECT_FLOAT_EQ(TouchVectorAngle(-1, 0), 3 * 3.14159265f / 2);
    // A cosine rounded past 1 is clamped instead of giving NaN.
    float tiny = 1e-30f;
    EXPECT_FALSE(std::isnan(TouchVectorAngle(tiny, tiny)));
    EXPECT_FLOAT_EQ(FoldAngle(6.0f), 6.0f - 2 * 3.14159265f);
    EXPECT_FLOAT_EQ(FoldAngle(-6.0f), -6.0f + 2 * 3.14159265f);
    EXPECT_FLOAT_EQ(FoldAngle(1.0f), 1.0f);
}

} // namespace
