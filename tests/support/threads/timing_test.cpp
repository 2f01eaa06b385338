// The engine clock, plain and precise sleeps, and the frame timer.
#include <gtest/gtest.h>

#include <sys/time.h>
#include <vector>

#include "engine/support/threads/timing.h"

namespace {

// A fake clock that moves s_step per reading, and a sleeper that records each
// sleep and moves the clock by it (or to s_afterSleep when that is set).
int64_t s_now;
int64_t s_step;
int64_t s_afterSleep;
int s_reads;
std::vector<int64_t> s_sleeps;

int64_t FakeClock() {
    ++s_reads;
    int64_t now = s_now;
    s_now += s_step;
    return now;
}

void FakeSleep(int64_t microseconds) {
    s_sleeps.push_back(microseconds);
    s_now = s_afterSleep >= 0 ? s_afterSleep : s_now + microseconds;
}

class TimingFake : public ::testing::Test {
protected:
    void SetUp() override {
        s_now = 1000000;
        s_step = 10;
        s_afterSleep = -1;
        s_reads = 0;
        s_sleeps.clear();
        g_SleepMargin = 10;
        Timing_SetClock(&FakeClock);
        Timing_SetSleeper(&FakeSleep);
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        Timing_SetSleeper(nullptr);
        g_SleepMargin = 10;
    }
};

} // namespace

TEST(Timing, StartIsTheTimeOfDayAndTheClockCountsFromIt) {
    timeval tv;
    gettimeofday(&tv, nullptr);
    int64_t wall = int64_t(tv.tv_sec) * 1000000 + tv.tv_usec;
    Timing_Init();
    EXPECT_NEAR(double(g_TimingStart), double(wall), 5e6);
    int64_t a = Timing_Time();
    int64_t b = Timing_Time();
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 5000000);
    EXPECT_GE(b, a);
}

TEST_F(TimingFake, SleepIsCappedAtThreeSecondsAndIgnoresNonPositive) {
    Timing_Sleep(0, true);
    Timing_Sleep(-5, false);
    Timing_Wait(-1, true);
    EXPECT_TRUE(s_sleeps.empty());
    EXPECT_EQ(s_reads, 0);

    Timing_Sleep(5000000, false);
    EXPECT_EQ(s_sleeps, (std::vector<int64_t>{3000000}));
    EXPECT_EQ(s_reads, 0);
}

TEST_F(TimingFake, PreciseSleepSleepsAllButTheMarginThenSpins) {
    struct {
        int64_t duration;
        std::vector<int64_t> sleeps;
    } cases[] = {
        {16000, {6000}},      // 10 ms margin left to the spin
        {8000, {}},           // shorter than the margin: spin only
        {5000000, {2990000}}, // capped at 3 s first
    };
    for (const auto& c : cases) {
        s_sleeps.clear();
        s_reads = 0;
        int64_t start = s_now;
        Timing_Wait(c.duration, true);
        EXPECT_EQ(s_sleeps, c.sleeps) << c.duration;
        int64_t capped = c.duration > 3000000 ? 3000000 : c.duration;
        // The last reading reached the deadline and nothing spun past it.
        int64_t lastRead = s_now - s_step;
        EXPECT_GE(lastRead, start + capped) << c.duration;
        EXPECT_LT(lastRead, start + capped + s_step) << c.duration;
        EXPECT_GT(s_reads, 2) << c.duration;
    }
}

TEST_F(TimingFake, PreciseSleepStopsWhenTheClockGoesBack) {
    s_afterSleep = 500; // the clock reads far below the start after the sleep
    Timing_Sleep(16000, true);
    EXPECT_EQ(s_sleeps, (std::vector<int64_t>{6000}));
    EXPECT_EQ(s_reads, 2);
}

TEST_F(TimingFake, FixedRateAdvancesOneFrameWhateverTheRealTime) {
    CTimingSource timer(0.0);
    timer.SetFrameRate(60);
    int64_t start = timer.m_lastTime;
    for (int i = 0; i < 3; ++i) {
        s_now += 123457 * (i + 1);
        timer.Update();
        EXPECT_EQ(timer.m_delta, 16666);
    }
    EXPECT_EQ(timer.m_total, 3 * 16666);
    EXPECT_EQ(timer.m_lastTime, start + 3 * 16666);
    EXPECT_DOUBLE_EQ(timer.GetFPS(), 60.0);
}

TEST_F(TimingFake, RealTimeMeasuresTheTimeBetweenUpdates) {
    s_step = 0;
    CTimingSource timer(0.0);
    EXPECT_DOUBLE_EQ(timer.GetFPS(), 30.0); // delta 0 after a reset

    s_now += 20000;
    timer.Update();
    EXPECT_EQ(timer.m_delta, 20000);
    EXPECT_EQ(timer.m_total, 20000);
    EXPECT_DOUBLE_EQ(timer.GetFPS(), 50.0);

    timer.Update(); // no time passed
    EXPECT_EQ(timer.m_delta, 0);
    EXPECT_DOUBLE_EQ(timer.GetFPS(), 30.0);

    timer.Reset();
    EXPECT_EQ(timer.m_total, 0);
    EXPECT_EQ(timer.m_lastTime, s_now);
}

TEST_F(TimingFake, PausedTimerKeepsItsTotal) {
    s_step = 0;
    CTimingSource timer(0.0);
    s_now += 10000;
    timer.Update();
    timer.m_paused = true;
    s_now += 40000;
    timer.Update();
    EXPECT_EQ(timer.m_delta, 40000);
    EXPECT_EQ(timer.m_lastTime, s_now);
    EXPECT_EQ(timer.m_total, 10000);

    timer.SetFrameRate(0); // resetting also unpauses
    EXPECT_FALSE(timer.m_paused);
    EXPECT_EQ(timer.m_total, 0);
}
