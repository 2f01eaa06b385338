// Touch actions: lifetime, the sample ring, velocities and the resolution.
#include "engine/runner/gestures/touch_actions.h"

#include <gtest/gtest.h>

#include "engine/graphics/display_state.h"
#include "engine/host/input/io_state.h"

namespace {

class TouchActionsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearTouchActions(); }
    void TearDown() override {
        Hold(0, false, 0, 0);
        Hold(1, false, 0, 0);
        ClearTouchActions();
    }
    static void Hold(int device, bool down, int x, int y) {
        _IO_ButtonDown[device * 5] = down;
        g_MousePosX[device] = x;
        g_MousePosY[device] = y;
    }
};

TEST_F(TouchActionsTest, ATapLivesOneStepAfterItsRelease) {
    Hold(1, true, 10, 20);
    UpdateTouchActions(1000);
    ASSERT_EQ(g_TouchActions.size(), 1u);
    CTouchAction* t = g_TouchActions[0].get();
    EXPECT_EQ(t->m_device, 1);
    EXPECT_EQ(t->NumSamples(), 1);
    EXPECT_EQ(t->m_start.x, 10);
    EXPECT_EQ(t->m_start.vx, 0);
    EXPECT_TRUE(IsTouchDown(1, t->m_id));
    int id = t->m_id;

    Hold(1, false, 10, 20);
    UpdateTouchActions(2000);
    EXPECT_FALSE(IsTouchDown(1, -1));
    ASSERT_EQ(GetTouchAction(1, -1), t) << "released, still listed";
    EXPECT_EQ(t->m_releaseTime, 2000);
    EXPECT_EQ(t->NumSamples(), 1) << "no sample at the release";

    // Pressed again in the deletion step: a new record with a new id.
    Hold(1, true, 30, 20);
    UpdateTouchActions(3000);
    ASSERT_EQ(g_TouchActions.size(), 1u);
    EXPECT_EQ(GetTouchActionFromUID(id), nullptr);
    EXPECT_EQ(g_TouchActions[0]->m_id, id + 1);
}

TEST_F(TouchActionsTest, TheRingKeepsThe63NewestSamplesWithVelocities) {
    Hold(0, true, 0, 0);
    for (int step = 0; step < 70; ++step) {
        g_MousePosX[0] = step * 96;
        UpdateTouchActions(step * 500000LL);
    }
    CTouchAction* t = g_TouchActions[0].get();
    EXPECT_EQ(t->NumSamples(), 63);
    const STouchSample* s = t->Newest();
    EXPECT_EQ(s->x, 69 * 96);
    int count = 1;
    while ((s = t->Before(s)) != nullptr)
        ++count;
    EXPECT_EQ(count, 63);
    EXPECT_EQ(t->m_history[t->m_tail].x, 7 * 96) << "the oldest kept";
    // One inch per half second (no window: 96 dots per inch).
    EXPECT_FLOAT_EQ(t->Newest()->vx, 2.0f);

    // A sample at the same time gets velocity 0.
    t->AddRecord(69 * 500000LL, 0, 0);
    EXPECT_EQ(t->Newest()->vx, 0);
}

TEST(TouchUnits, NoResolutionMeans96DotsPerInch) {
    EXPECT_FLOAT_EQ(CalcDistInches(96, 0), 1.0f);
    EXPECT_FLOAT_EQ(ConvertYDPI(48), 0.5f);
    float vx, vy;
    CalcVelocity(0, 0, 1, 2, 0, vx, vy);
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vy, 0);
}

} // namespace
