// The vertical-blank counter and the flip's wait, on an injected clock whose
// sleeps let it run on.
#include "engine/host/app/vblank.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/host/engine_services.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/support/threads/timing.h"

namespace {

int64_t g_now = 0;
int g_clockReads = 0;
std::vector<int64_t> g_sleeps;

int64_t TestClock() {
    ++g_clockReads;
    return g_now;
}
void TestSleep(int64_t t) {
    g_sleeps.push_back(t);
    g_now += t;
}

constexpr int64_t kPeriod = 16666; // 60 Hz

class VBlankTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_now = 1000000;
        g_clockReads = 0;
        g_sleeps.clear();
        Timing_SetClock(TestClock);
        Timing_SetSleeper(TestSleep);
        VBlank_SetRefreshSource([](int) { return 60.0f; });
        VBlank_Start(0);
        ASSERT_EQ(g_DisplayRefresh, 60.0f);
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        Timing_SetSleeper(nullptr);
        Engine_ResetForTests();
    }
    static int64_t Slept() {
        int64_t total = 0;
        for (int64_t t : g_sleeps)
            total += t;
        return total;
    }
};

TEST_F(VBlankTest, CounterFollowsTheClockAndSurvivesARestart) {
    g_now += 3 * kPeriod + 100;
    VBlank_Advance();
    EXPECT_EQ(g_CurrVSync, 3);
    EXPECT_EQ(VBlank_TimeToNext(), kPeriod - 100);
    // The engine's Init restarts the clock near 0: counting goes on from there.
    g_now = 50;
    VBlank_Advance();
    EXPECT_EQ(g_CurrVSync, 3);
    g_now += kPeriod;
    VBlank_Advance();
    EXPECT_EQ(g_CurrVSync, 4);
}

TEST_F(VBlankTest, WaitEndsOnTheTargetBlankBySleeping) {
    struct Case {
        const char* name;
        int64_t sinceLastBlank; // where the clock is within the current blank
        int behind;             // blanks since the last wait ended
        int interval;
        int64_t wait;
    };
    const Case cases[] = {
        {"interval 1 right after a flip: the next blank", 100, 0, 1, kPeriod - 100},
        {"interval 2: two blanks", 100, 0, 2, 2 * kPeriod - 100},
        {"interval 0 never waits", 100, 0, 0, 0},
        {"the blank has come already", 100, 1, 1, 0},
        {"a late frame does not wait", 100, 5, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_now += VBlank_TimeToNext(); // on a blank
        VBlank_Advance();
        g_LastVSync = g_CurrVSync - c.behind;
        g_now += c.sinceLastBlank;
        const int64_t start = g_now;
        const int32_t before = g_CurrVSync;
        g_sleeps.clear();
        g_clockReads = 0;
        WaitForVBlank(c.interval);
        EXPECT_EQ(g_now - start, c.wait);
        EXPECT_EQ(g_LastVSync, g_CurrVSync);
        EXPECT_EQ(g_CurrVSync, c.wait > 0 ? g_LastVSync : before);
        // Slept, not spun: a handful of clock reads and sleeps per blank.
        EXPECT_LE(g_sleeps.size(), (size_t)c.interval + 1);
        EXPECT_LE(g_clockReads, 8 * (c.interval + 1));
    }
}

TEST_F(VBlankTest, NoRefreshRateOrAHugeIntervalCannotStallTheGame) {
    g_DisplayRefresh = 0.0f; // a counter that never advances
    WaitForVBlank(1);
    EXPECT_TRUE(g_sleeps.empty());
    g_DisplayRefresh = 60.0f;
    VBlank_Advance();
    g_LastVSync = g_CurrVSync;
    WaitForVBlank(1000);
    EXPECT_LE(Slept(), 100000) << "no wait beyond 0.1 s";
    EXPECT_EQ(g_LastVSync, g_CurrVSync);
}

TEST_F(VBlankTest, DisplayWithoutARateCountsAt60Hz) {
    VBlank_SetRefreshSource([](int) { return 0.0f; });
    VBlank_Start(0);
    EXPECT_EQ(g_DisplayRefresh, 60.0f);
    VBlank_SetRefreshSource([](int display) { return display == 1 ? 75.0f : 60.0f; });
    VBlank_Start(1);
    EXPECT_EQ(g_DisplayRefresh, 75.0f);
}

TEST_F(VBlankTest, FlipWaitIsSkippedWhenTheFrameLoopSleeps) {
    VBlank_Advance();
    g_LastVSync = g_CurrVSync;
    g_SyncInterval = 1;
    g_UseSleepTiming = true;
    Host_EndRender();
    EXPECT_TRUE(g_sleeps.empty());
    g_UseSleepTiming = false;
    Host_EndRender();
    EXPECT_EQ(Slept(), kPeriod);
}

} // namespace
