// The delegate's start-up state machine with an injected clock and injected
// engine calls (no window, no view): the order of the states and of the
// engine's calls, the start-up pauses, the first state for each kind of game
// file, termination requests, follow-on games and message-window mode.
#include "engine/host/app/app_delegate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/builtins/os_events.h"
#include "engine/graphics/text_draw.h"
#include "engine/host/app/window.h"
#include "engine/host/engine_services.h"
#include "engine/runner/frame/runner.h"
#include "engine/runner/load/command_line.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/run_globals.h"
#include "engine/support/threads/timing.h"
#include "tests/common/temp_save_area.h"

namespace {

int64_t g_now = 0;
std::vector<std::string> g_calls; // engine calls in order
std::vector<int> g_states;        // states seen, without repeats
int g_framesLeft = 0;             // frames until the injected game ends

void See(int state) {
    if (g_states.empty() || g_states.back() != state) g_states.push_back(state);
}

class StateMachine : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_now = 1000000;
        g_calls.clear();
        g_states.clear();
        g_framesLeft = 3;
        Timing_SetClock([] { return g_now; });
        Timing_SetSleeper([](int64_t t) { g_now += t; });
        g_HostEngine = {[] { g_calls.push_back("startup"); },
                        [] {
                            g_calls.push_back("beginToEnd");
                            Run_Running = g_framesLeft > 0;
                        },
                        [] {
                            g_calls.push_back("process");
                            if (--g_framesLeft <= 0) Run_Running = false;
                        },
                        [] {
                            g_calls.push_back("end");
                            See(macRunnerDelegate->engineState);
                        }};
        macRunnerDelegate = &d_;
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        Timing_SetSleeper(nullptr);
        g_RunTest = false;
        g_fHeadless = false;
        Engine_ResetForTests();
    }
    // Ticks every millisecond of the clock until the application ends (or a
    // bound), noting the state each step runs in; true when it ended.
    bool RunTicks(int bound = 10000) {
        for (int i = 0; i < bound && !d_.terminated; ++i) {
            See(d_.engineState);
            d_.timerFunc();
            g_now += 1000;
        }
        See(d_.engineState);
        return d_.terminated;
    }
    Mac_RunnerAppDelegate d_;
};

TEST_F(StateMachine, StartUpRunsTheStatesAndTheEngineInOrder) {
    std::vector<int64_t> entered; // clock when each state was first seen
    d_.enterState(5);
    while (!d_.terminated && g_now < 20000000) {
        if (g_states.empty() || g_states.back() != d_.engineState) entered.push_back(g_now);
        See(d_.engineState);
        d_.timerFunc();
        g_now += 1000;
    }
    See(d_.engineState);
    EXPECT_EQ(g_states, (std::vector<int>{5, 6, 7, 8, 9, 11, 12, 13}));
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"startup", "beginToEnd", "process", "process", "process", "end"}));
    ASSERT_GE(entered.size(), 5u);
    // The pauses: 0.2 s in 6 and 7, 3.0 s in 8 (the clock ticks by 1 ms).
    EXPECT_NEAR(entered[2] - entered[1], 201000, 1000);
    EXPECT_NEAR(entered[3] - entered[2], 201000, 1000);
    EXPECT_NEAR(entered[4] - entered[3], 3000000, 1000);
    EXPECT_TRUE(d_.gameStarted);
    EXPECT_FALSE(Run_Running);
}

TEST_F(StateMachine, RunTestAndHeadlessPassEachPauseInOneStep) {
    for (bool headless : {false, true}) {
        SCOPED_TRACE(headless ? "-headless" : "-runTest");
        g_RunTest = !headless;
        g_fHeadless = headless;
        d_ = Mac_RunnerAppDelegate{};
        g_framesLeft = 1;
        d_.enterState(5);
        std::vector<int> stepStates;
        while (!d_.terminated && stepStates.size() < 100) {
            stepStates.push_back(d_.engineState);
            d_.timerFunc();
        }
        EXPECT_EQ(stepStates, (std::vector<int>{5, 6, 7, 8, 9, 11})) << "one step per pause, no clock needed";
        EXPECT_TRUE(d_.terminated);
    }
}

TEST_F(StateMachine, FirstStateFollowsTheGameFile) {
    testsupport::TempSaveArea area("farolt_start_game");
    struct Case {
        const char* name; // created unless "missing"
        int state;
        bool requestedIsWholePath;
    };
    const Case cases[] = {
        {"game.win", 5, true},
        {"pack.zip", 3, false},
        {"PACK.ZIP", 5, true}, // the package test is exact, case included
        {"missing.win", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (area.Folder() / c.name).string();
        if (c.state != 0) std::ofstream(path) << "x";
        d_ = Mac_RunnerAppDelegate{};
        g_PackageBuild = true;
        PassedInitialSetup = false;
        OvStrFree(g_pGameName);
        g_pGameName = OvStrDup(path.c_str());
        d_.startGame();
        EXPECT_EQ(d_.engineState, c.state);
        EXPECT_EQ(g_PackageBuild, c.state != 0);
        // The download mode applies the window options at once.
        EXPECT_EQ(PassedInitialSetup, c.state == 0);
        if (c.state != 0) {
            EXPECT_EQ(g_requestedExecutableFile, c.requestedIsWholePath ? path : std::string(c.name));
        }
        EXPECT_TRUE(d_.displayLink);
    }
}

TEST_F(StateMachine, TerminationRequestsShutDownBeforeTheApplicationEnds) {
    struct Case {
        const char* name;
        void (*request)(Mac_RunnerAppDelegate&);
        bool followOn; // a follow-on game is pending
        bool ends;
    };
    const Case cases[] = {
        {"window close", [](Mac_RunnerAppDelegate& d) { d.windowWillClose(); }, true, true},
        {"quit", [](Mac_RunnerAppDelegate& d) { EXPECT_FALSE(d.applicationShouldTerminate()); }, true, true},
        {"game ends with a follow-on game", nullptr, true, false},
        {"game ends", nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d_ = Mac_RunnerAppDelegate{};
        g_RunTest = true;
        g_calls.clear();
        g_states.clear();
        g_framesLeft = c.request != nullptr ? 1000 : 2;
        d_.enterState(5);
        while (d_.engineState != 11)
            d_.timerFunc();
        d_.timerFunc();
        if (c.request != nullptr) {
            c.request(d_);
            EXPECT_EQ(d_.engineState, 12);
        }
        if (c.followOn) g_pCommandLine = OvStrDup("-game \"next.win\"");
        while (g_calls.back() != "end" && g_calls.size() < 100)
            d_.timerFunc();
        // The shutdown ran in state 12, and the frames stopped.
        ASSERT_FALSE(g_calls.empty());
        EXPECT_EQ(g_calls.back(), "end");
        EXPECT_EQ(g_states.back(), 12);
        EXPECT_EQ(d_.terminated, c.ends);
        EXPECT_EQ(d_.engineState, c.ends ? 13 : 5) << "a follow-on game starts at 5";
        OvStrFree(g_pCommandLine);
        g_pCommandLine = nullptr;
    }
}

TEST_F(StateMachine, MessageWindowSkipsTheStateWorkButNotTheShutdown) {
    g_RunTest = true;
    d_.enterState(5);
    while (d_.engineState != 11)
        d_.timerFunc();
    d_.windowMessage.active = true;
    g_calls.clear();
    ASSERT_EQ(Graphics_Text::deffont, nullptr);
    d_.timerFunc();
    EXPECT_TRUE(g_calls.empty()) << "no frame while the message window is up";
    EXPECT_NE(Graphics_Text::deffont, nullptr) << "the window's text is drawn (in the default font)";
    d_.windowWillClose();
    d_.timerFunc();
    EXPECT_EQ(g_calls, std::vector<std::string>{"end"});
    EXPECT_TRUE(d_.terminated);
}

TEST_F(StateMachine, GameThatDoesNotStartEndsWithoutFrames) {
    g_RunTest = true;
    g_framesLeft = 0; // the second pass leaves the game stopped
    d_.enterState(5);
    EXPECT_TRUE(RunTicks());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"startup", "beginToEnd", "end"}));
    EXPECT_FALSE(d_.gameStarted);
}

TEST_F(StateMachine, FocusRaisesTheOsPauseFlag) {
    d_.windowDidResignKey();
    EXPECT_TRUE(g_OSPauseEventRaised);
    d_.windowDidBecomeKey();
    EXPECT_FALSE(g_OSPauseEventRaised);
}

} // namespace
