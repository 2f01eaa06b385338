// The frame loop: pacing decisions, the frame's stages with an injected
// clock and waiter, frame counting, and the freeing of queued objects.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/graphics_start.h"
#include "engine/host/app/host.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/rooms/room.h"
#include "engine/support/run_globals.h"
#include "engine/runner/frame/step.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/threads/timing.h"
#include "engine/host/engine_services.h"

namespace {

int64_t g_now = 0;
int64_t g_tick = 0; // added to the clock on every read
std::vector<int64_t> g_waits;
int g_steps = 0;
int32_t g_roomOnStep = -1; // New_Room that the step requests

int64_t TestClock() {
    int64_t t = g_now;
    g_now += g_tick;
    return t;
}
// A wait that lets the injected clock run on by the time waited.
void TestWait(int64_t t) {
    g_waits.push_back(t);
    g_now += t;
}

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        // The device without a context: frames are bracketed and flipped,
        // every GL call does nothing.
        GR_D3D_Init(nullptr, 640, 480, 0);
        g_now = 0;
        g_tick = 0;
        g_waits.clear();
        g_steps = 0;
        g_roomOnStep = -1;
        Timing_SetClock(TestClock);
        g_pFrameWait = TestWait;
        Run_Running = true;
        SetStepFunction([](DefaultSteps&) {
            ++g_steps;
            New_Room = g_roomOnStep;
        });
        room_ = new CRoom();
        room_->m_speed = 60;
        Run_Room = room_;
        MainLoop_Init();
    }
    void TearDown() override {
        delete room_;
        Engine_ResetForTests();
    }
    CRoom* room_ = nullptr;
};

struct PacingCase {
    const char* name;
    bool newer;
    double timerRate;
    int roomSpeed; // -1: no room
    float refresh;
    bool sleepOnly;
    uint8_t sync;
    int64_t elapsed;
    int rate;
    int64_t wait;
    int syncInterval;
};

TEST_F(FrameLoopTest, PacingFollowsRateRefreshAndMode) {
    const PacingCase cases[] = {
        {"59.95Hz at 60: swap 1", false, 0, 60, 59.95f, false, 1, 0, 60, 0, 1},
        {"120Hz at 60: swap 2", false, 0, 60, 120.0f, false, 1, 0, 60, 0, 2},
        {"60Hz at 30: swap 2", false, 0, 30, 60.0f, false, 1, 0, 30, 0, 2},
        {"75Hz at 60: timed", false, 0, 60, 75.0f, false, 1, 0, 60, 16666, 1},
        {"300Hz at 60: n=5 timed", false, 0, 60, 300.0f, false, 1, 0, 60, 16666, 1},
        {"144Hz at 30: timed", false, 0, 30, 144.0f, false, 1, 0, 30, 33333, 1},
        {"elapsed counts", false, 0, 60, 75.0f, false, 1, 6666, 60, 10000, 1},
        {"late frame waits 0", false, 0, 60, 75.0f, false, 1, 50000, 60, 0, 1},
        {"speed 0 becomes 1, wait capped", false, 0, 0, 60.0f, false, 1, 0, 1, 1000000, 1},
        {"negative speed becomes 1", false, 0, -5, 75.0f, false, 1, 0, 1, 1000000, 1},
        {"no room: 60", false, 0, -1, 120.0f, false, 1, 0, 60, 0, 2},
        {"game wants swap 3", false, 0, 60, 60.0f, false, 3, 0, 60, 0, 3},
        {"sleep only: no swap pacing", false, 0, 60, 60.0f, true, 1, 0, 60, 16666, 7},
        {"newer, timer 50 at 100Hz", true, 50, 10, 100.0f, false, 1, 0, 50, 0, 2},
        {"newer, timer 45 at 60Hz", true, 45, 10, 60.0f, false, 1, 0, 45, 22222, 1},
        {"newer, unpaced timer", true, 0, 10, 60.0f, false, 2, 0, 60, 0, 2},
    };
    for (const PacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_isTarsel = c.newer;
        g_GameTimer.SetFrameRate(c.timerRate);
        Run_Room = c.roomSpeed == -1 ? nullptr : room_;
        room_->m_speed = c.roomSpeed;
        g_DisplayRefresh = c.refresh;
        g_UseSleepTiming = c.sleepOnly;
        g_Sync = c.sync;
        g_SyncInterval = 7; // kept when the vertical-sync test does not run
        FramePacing p = MainLoop_Pacing(c.elapsed);
        EXPECT_EQ(p.rate, c.rate);
        EXPECT_EQ(p.wait, c.wait);
        EXPECT_EQ(p.syncInterval, c.syncInterval);
        EXPECT_EQ(p.paced, !c.newer || c.timerRate > 0);
        if (c.roomSpeed != -1 && c.roomSpeed <= 0 && !c.newer) {
            EXPECT_EQ(room_->m_speed, 1);
        }
    }
}

// The host's end of a frame waits for the swap interval the frame loop chose,
// against blanks every 1 / g_DisplayRefresh seconds of the clock.
TEST_F(FrameLoopTest, HeadlessHostKeepsTheFrameRateOfTheRoom) {
    struct Case {
        const char* name;
        int speed;
        bool sleepOnly;
        int64_t framePeriod;
    };
    const Case cases[] = {
        {"60 at 60Hz: one blank a frame", 60, false, 16666},
        {"30 at 60Hz: two blanks a frame", 30, false, 33332},
        {"1000 at 60Hz: the blank caps it", 1000, false, 16666},
        {"50, sleep only: the timed wait", 50, true, 20000},
    };
    // The host's sleeps let the injected clock run on, as the frame's own waits do.
    Timing_SetSleeper([](int64_t t) { g_now += t; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_DisplayRefresh = 60.0f;
        g_UseSleepTiming = c.sleepOnly;
        room_->m_speed = c.speed;
        g_now = 1000000;
        g_LastVSync = 0;
        MainLoop_Init();
        MainLoop_Process();
        Host_EndRender();
        const int64_t start = g_now;
        for (int i = 0; i < 10; ++i) {
            MainLoop_Process();
            Host_EndRender();
        }
        EXPECT_GE(g_now - start, 10 * c.framePeriod - c.framePeriod / 2);
        EXPECT_LE(g_now - start, 10 * c.framePeriod + c.framePeriod / 2);
    }
    Timing_SetSleeper(nullptr);
}

TEST_F(FrameLoopTest, FrameRunsStepCountsAndPresents) {
    g_DisplayRefresh = 75.0f; // timed wait at 60
    const int scenes = g_SceneBegin;
    EXPECT_EQ(MainLoop_Process(), 60);
    EXPECT_EQ(g_steps, 1);
    EXPECT_EQ(g_GlobalGameFrame, 1);
    EXPECT_EQ(g_SceneBegin, scenes + 1);
    EXPECT_FALSE(begin_end) << "the scene is closed";
    EXPECT_TRUE(g_fFlip) << "the frame is presented";
    ASSERT_EQ(g_waits.size(), 1u);
    EXPECT_EQ(g_waits[0], 16666);
}

// One switch for automatic drawing: with Draw_Automatic off the step's draw
// phase leaves the room undrawn and the frame is not presented.
int g_roomsDrawn = 0;
TEST_F(FrameLoopTest, AutomaticDrawingSwitchesTheRoomDrawingAndThePresent) {
    g_roomsDrawn = 0;
    g_RunnerFrameServices.drawRoom = [] { ++g_roomsDrawn; };
    SetStepFunction([](DefaultSteps& steps) {
        ++g_steps;
        steps.Draw();
    });
    Draw_Automatic = false;
    MainLoop_Process();
    EXPECT_EQ(g_roomsDrawn, 0);
    EXPECT_FALSE(g_fFlip);
    Draw_Automatic = true;
    MainLoop_Process();
    EXPECT_EQ(g_roomsDrawn, 1);
    EXPECT_TRUE(g_fFlip);
}

TEST_F(FrameLoopTest, FrameThatEndsTheGameReturns60AndIsNotCounted) {
    room_->m_speed = 30;
    g_roomOnStep = -100;
    EXPECT_EQ(MainLoop_Process(), 60);
    EXPECT_FALSE(Run_Running);
    EXPECT_EQ(g_GlobalGameFrame, 0);
}

TEST_F(FrameLoopTest, PausedFrameRunsNoStepButIsCounted) {
    Run_Pause();
    MainLoop_Process();
    EXPECT_EQ(g_steps, 0);
    EXPECT_EQ(g_GlobalGameFrame, 1);
    Run_Step();
    EXPECT_EQ(g_steps, 1);
}

TEST_F(FrameLoopTest, ClockSteppingBackNeitherStallsNorSpeedsFrames) {
    g_DisplayRefresh = 75.0f;
    g_now = 10000000;
    MainLoop_Init();
    MainLoop_Process();
    ASSERT_EQ(g_waits.back(), 16666);
    // The clock reads 4 seconds earlier: the next frame still waits one frame.
    g_now -= 4000000;
    MainLoop_Process();
    EXPECT_EQ(g_waits.back(), 16666);
    MainLoop_Process();
    EXPECT_EQ(g_waits.back(), 16666);
    EXPECT_EQ(g_steps, 3);
}

TEST_F(FrameLoopTest, FpsIsPublishedEachSecondAlsoWithoutPacing) {
    g_bRoomSpeedSync = false;
    g_tick = 0;
    for (int i = 0; i < 5; ++i) {
        MainLoop_Process();
        g_now += 100000; // 0.1 s per frame
    }
    EXPECT_TRUE(g_waits.empty());
    EXPECT_EQ(Fps, 0);
    for (int i = 0; i < 6; ++i) {
        MainLoop_Process();
        g_now += 100000;
    }
    EXPECT_EQ(Fps, 10); // frames 0.0 s .. 0.9 s counted in the first second
}

TEST_F(FrameLoopTest, CleanUpStructsChecksTheBudgetEveryEightDeletions) {
    // Lists 1 and 2 of the queue: 3 objects, then 10 objects.
    auto queue = [](int kind, int n) {
        for (int i = 0; i < n; ++i) {
            OvObjectBase* o = new OvObjectBase(0, 0);
            o->m_pPrev = nullptr;
            o->m_pNext = OvObjectBase::ms_pFreeList[kind];
            if (o->m_pNext != nullptr) o->m_pNext->m_pPrev = o;
            OvObjectBase::ms_pFreeList[kind] = o;
        }
    };
    OvObjectBase* saved[OBJECT_KIND_MAX];
    for (int k = 0; k < OBJECT_KIND_MAX; ++k) {
        saved[k] = OvObjectBase::ms_pFreeList[k];
        OvObjectBase::ms_pFreeList[k] = nullptr;
    }
    queue(1, 3);
    queue(2, 10);
    queue(3, 2);
    g_tick = 1; // every clock read advances time
    EXPECT_EQ(CleanUpStructs(0), 0);
    EXPECT_EQ(OvObjectBase::ms_pFreeList[1], nullptr);
    int left = 0;
    for (OvObjectBase* o = OvObjectBase::ms_pFreeList[2]; o != nullptr; o = o->m_pNext)
        ++left;
    EXPECT_EQ(left, 2);
    EXPECT_EQ(OvObjectBase::ms_pFreeList[2]->m_pPrev, nullptr);
    EXPECT_NE(OvObjectBase::ms_pFreeList[3], nullptr);

    // A large budget empties everything and returns what is left of it.
    g_tick = 0;
    EXPECT_EQ(CleanUpStructs(5000), 5000);
    for (int k = 0; k < OBJECT_KIND_MAX; ++k) {
        EXPECT_EQ(OvObjectBase::ms_pFreeList[k], nullptr);
        OvObjectBase::ms_pFreeList[k] = saved[k];
    }
}

} // namespace
