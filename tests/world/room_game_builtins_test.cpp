// Room and game control builtins: room requests and the room order's ends,
// ending the game with its return code and game-end scripts, sleeping with
// an injected sleeper, and the rows that answer -1.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/load/code_chunks.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/script/code/code.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"
#include "engine/world/room_game_builtins.h"
#include "engine/world/world_builtins.h"
#include "tests/builtins/call_by_name.h"
#include "tests/common/room_order.h"

namespace {

std::vector<std::string> g_lines;
int g_endScriptRuns = 0;
// What the game-end script does besides counting: call game_end(5).
bool g_endScriptCallsGameEnd = false;
int64_t g_slept = 0;

void frl_GameEndCode(CInstance*, CInstance*) {
    ++g_endScriptRuns;
    if (g_endScriptCallsGameEnd) CallBuiltinByName("game_end", {NumArg(5)});
}

SOvFuncRow g_Funcs[] = {
    {"frl_GameEndCode", reinterpret_cast<OvAnyFn>(frl_GameEndCode), nullptr},
};
void InitModule(SLLVMVars* vars) {
    vars->nOvCode = 1;
    vars->pFRLFuncs = g_Funcs;
    vars->ppStackTraceHead = &SOvStackTrace::s_pStart;
}

const int32_t kEndScripts[] = {0};

class RoomGameBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Code_HandOff(InitModule);
        for (int i = 0; i < 3; ++i)
            Room_Add();
        SetRoomOrder({2, 0, 1});
        Current_Room = 0;
        New_Room = -1;
        g_fErrorsThrow = true;
        g_fInhibitDefaultOutput = true;
        RegisterRoomGameBuiltins();
        g_numGameEndScripts = 1;
        g_pGameEndScripts = kEndScripts;
        g_endScriptRuns = 0;
        g_endScriptCallsGameEnd = false;
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        g_numGameEndScripts = 0;
        g_pGameEndScripts = nullptr;
        Timing_SetSleeper(nullptr);
        Engine_ResetForTests();
    }
    static int Count(const std::string& line) {
        int n = 0;
        for (const std::string& l : g_lines)
            n += l == line;
        return n;
    }
};

TEST_F(RoomGameBuiltinsTest, NeighboursInTheRoomOrder) {
    struct Case {
        const char* name;
        int room;
        double answer;
    };
    const Case cases[] = {
        {"room_previous", 2, -1}, {"room_previous", 0, 2}, {"room_previous", 1, 0}, {"room_previous", -5, -1},
        {"room_next", 1, -1},     {"room_next", 2, 0},     {"room_next", 0, 1},     {"room_next", 9, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallBuiltinNumber(c.name, {NumArg(c.room)}), c.answer) << c.name << " " << c.room;
}

TEST_F(RoomGameBuiltinsTest, RoomRequestsSetThePendingRoomAndTheLastWins) {
    CallBuiltinByName("room_goto", {NumArg(1)});
    CallBuiltinByName("room_goto", {NumArg(2)});
    EXPECT_EQ(New_Room, 2);
    CallBuiltinByName("room_goto_next");
    EXPECT_EQ(New_Room, 1);
    CallBuiltinByName("room_goto_previous");
    EXPECT_EQ(New_Room, 2);
    CallBuiltinByName("room_restart");
    EXPECT_EQ(New_Room, 0);
    EXPECT_EQ(CallBuiltinError("room_goto", {NumArg(7)}), "Unexisting room number: 7");
    Current_Room = 2;
    EXPECT_EQ(CallBuiltinError("room_goto_previous"), "Moving to previous room before the first room.");
    Current_Room = 1;
    EXPECT_EQ(CallBuiltinError("room_goto_next"), "Moving to next room after the last room.");
    New_Room = -1;
    CallBuiltinByName("game_restart");
    EXPECT_EQ(New_Room, -200);
}

TEST_F(RoomGameBuiltinsTest, GameEndTwiceKeepsTheLastCodeAndRunsTheScriptsOnce) {
    CallBuiltinByName("game_end", {NumArg(3)});
    CallBuiltinByName("game_end", {NumArg(4)});
    EXPECT_EQ(g_ReturnCode, 4);
    EXPECT_EQ(Count("###game_end###3\n"), 1);
    EXPECT_EQ(Count("###game_end###4\n"), 1);
    EXPECT_EQ(g_endScriptRuns, 1);
    EXPECT_EQ(New_Room, -100);

    g_lines.clear();
    CallBuiltinByName("room_goto", {NumArg(1)});
    EXPECT_EQ(New_Room, -100);
    EXPECT_EQ(g_lines, (std::vector<std::string>{"Unable to change room when exiting the game\n"}));
}

TEST_F(RoomGameBuiltinsTest, GameEndInsideAGameEndScriptOnlySetsTheCode) {
    g_endScriptCallsGameEnd = true;
    OvRValue* none = nullptr;
    OvFRL_game_end(0, &none);
    EXPECT_EQ(g_ReturnCode, 5);
    EXPECT_EQ(g_endScriptRuns, 1);
    EXPECT_EQ(Count("###game_end###0\n"), 1);
    EXPECT_EQ(Count("###game_end###5\n"), 0);
    EXPECT_EQ(New_Room, -100);
}

TEST_F(RoomGameBuiltinsTest, SleepIsCappedAtThreeSeconds) {
    Timing_SetSleeper([](int64_t t) { g_slept += t; });
    for (auto [ms, slept] : {std::pair{5000, 3000000}, {20, 20000}, {0, 0}, {-1, 0}}) {
        g_slept = 0;
        CallBuiltinByName("sleep", {NumArg(ms)});
        EXPECT_EQ(g_slept, slept) << ms;
    }
}

TEST_F(RoomGameBuiltinsTest, LoadingFromAMissingBufferOnlyWarns) {
    CallBuiltinByName("game_load_buffer", {NumArg(99)});
    EXPECT_EQ(Count("WARNING: No buffer available for 99\n"), 1);
    EXPECT_EQ(New_Room, -1);
}

TEST_F(RoomGameBuiltinsTest, RowsThatDoNothingHere) {
    EXPECT_EQ(CallBuiltinNumber("transition_exists", {NumArg(0)}), -1.0);
    EXPECT_EQ(CallBuiltinNumber("transition_define", {NumArg(0), NumArg(0)}), -1.0);
    EXPECT_EQ(CallBuiltinNumber("scheduler_resolution_get"), -1.0);
    EXPECT_EQ(CallBuiltinByName("scheduler_resolution_set", {NumArg(1)}).kind, VALUE_UNDEFINED);
}

} // namespace
