// The command line: tokens, the argument vector and the switch table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/runner/load/command_line.h"
#include "engine/support/console.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/threads/timing.h"
#include "engine/host/engine_services.h"

namespace {

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
    void TearDown() override { Engine_ResetForTests(); }
    static std::vector<std::string> Args() { return std::vector<std::string>(g_pArgV, g_pArgV + g_nArgC); }
};

std::string Str(const char* s) {
    return s ? s : "<null>";
}

TEST_F(CommandLine, EverySwitchSetsItsGlobal) {
    struct Case {
        const char* line;
        std::function<bool()> set;
    };
    const Case cases[] = {
        {"-game g.win", [] { return Str(g_pGameName) == "g.win"; }},
        {"-debug", [] { return g_PerfDisplayFlags == 2 && g_fPhysicsDebugDraw; }},
        {"-trace", [] { return g_fVMTrace; }},
        {"-vmtrace", [] { return g_fVMDebug; }},
        {"-ext", [] { return ExtDisabled; }},
        {"-noerrors", [] { return !option_displayerrors; }},
        {"-oldexec", [] { return !g_fVMUse; }},
        {"-noaudio", [] { return g_fNoAudio; }},
        {"-inawindow", [] { return g_fInAWindow; }},
        {"-outputdebugstring", [] { return g_OutputDebugOutput; }},
        {"-exit next.win", [] { return Str(g_pExitGameName) == "next.win"; }},
        {"-record in.rec", [] { return g_IO_Record && Str(g_pIO_RecordFileName) == "in.rec"; }},
        {"-playback in.rec", [] { return g_IO_Playback && Str(g_pIO_RecordFileName) == "in.rec"; }},
        {"-output out.txt", [] { return g_ConsoleOutput && Str(g_ConsoleOutputFileName) == "out.txt"; }},
        {"-debugoutput dbg.txt",
         [] {
             return g_DebugConsoleOutput && Str(g_DebugConsoleOutputFileName) == "dbg.txt" &&
                    g_fStartupConsoleEnabled;
         }},
        {"-headless", [] { return g_fHeadless && g_fNoErrorWindow && !g_fDoGC; }},
        {"-profiledump prof.txt 30",
         [] { return Str(g_ProfileDumpFileName) == "prof.txt" && g_ProfileDumpInterval == 30; }},
        {"-sleepmargin 4", [] { return g_SleepMargin == 4; }},
        {"-steam", [] { return g_SteamWorkshop; }},
        {"-intel", [] { return g_bManualClear; }},
        {"-audiodebug", [] { return g_PerfDisplayFlags == 0x10; }},
        {"-networkdebug", [] { return g_DebugNetworkOutput; }},
        {"-runTest", [] { return g_RunTest; }},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        ProcessCommandLine(c.line);
        EXPECT_TRUE(c.set()) << c.line;
    }
}

TEST_F(CommandLine, NamesCompareExactly) {
    ProcessCommandLine("-NOAUDIO -noaudiox -runtest");
    EXPECT_FALSE(g_fNoAudio);
    EXPECT_FALSE(g_RunTest);
    EXPECT_EQ(g_nArgC, 3);
}

TEST_F(CommandLine, IgnoredSwitchesConsumeTheirArgument) {
    // "-dir" takes the next token, so "-noaudio" is its value, not a switch.
    ProcessCommandLine("-minidump -dir -noaudio -ovdebugpath x -manualvsync");
    EXPECT_FALSE(g_fNoAudio);
    EXPECT_EQ(g_nArgC, 6);
}

TEST_F(CommandLine, QuotedPathWithSpacesIsOneToken) {
    ProcessCommandLine("-game \"/home/me/My Games/a b.win\" -noaudio");
    EXPECT_EQ(Args(), (std::vector<std::string>{"-game", "/home/me/My Games/a b.win", "-noaudio"}));
    EXPECT_STREQ(g_pGameName, "/home/me/My Games/a b.win");
    EXPECT_TRUE(g_fNoAudio);
}

TEST_F(CommandLine, Utf8BytesAreOrdinaryCharacters) {
    // "é" is C3 A9 and "ü" C3 BC: both bytes are above 127.
    ProcessCommandLine(
        "-game /tmp/jeu/\xC3\xA9t\xC3\xA9.win -output /tmp/\xC3\xBC \"/tmp/d\xC3\xA9j\xC3\xA0 vu\"");
    EXPECT_STREQ(g_pGameName, "/tmp/jeu/\xC3\xA9t\xC3\xA9.win");
    EXPECT_STREQ(g_ConsoleOutputFileName, "/tmp/\xC3\xBC");
    ASSERT_EQ(g_nArgC, 5);
    EXPECT_STREQ(g_pArgV[4], "/tmp/d\xC3\xA9j\xC3\xA0 vu");
}

TEST_F(CommandLine, SeparatorsAndEmptyTokens) {
    ProcessCommandLine("  \t-noaudio\r\n  -ext   ");
    EXPECT_EQ(Args(), (std::vector<std::string>{"-noaudio", "-ext"}));
    ProcessCommandLine("   ");
    EXPECT_EQ(g_nArgC, 0);
    // A switch at the end of the line gets "" as its argument.
    ProcessCommandLine("-game");
    EXPECT_STREQ(g_pGameName, "");
    ProcessCommandLine("-profiledump prof.txt");
    EXPECT_STREQ(g_ProfileDumpFileName, "prof.txt");
    EXPECT_EQ(g_ProfileDumpInterval, 0);
}

TEST_F(CommandLine, GetNextCmdReportsWhereTheTokenEnded) {
    const char* line = "  ab \"c d\"e  ";
    int pos = GetNextCmd(0, line);
    EXPECT_STREQ(g_CmdBuffer, "ab");
    EXPECT_EQ(pos, 4);
    pos = GetNextCmd(pos, line);
    EXPECT_STREQ(g_CmdBuffer, "c de");
    EXPECT_EQ(pos, 11);
    pos = GetNextCmd(pos, line);
    EXPECT_STREQ(g_CmdBuffer, "");
    EXPECT_EQ(pos, 13);
    EXPECT_EQ(GetNextCmd(13, line), 13);
    EXPECT_EQ(GetNextCmd(5, nullptr), 5);
    EXPECT_EQ(g_nArgC, 2);
}

TEST_F(CommandLine, NoLimitOnTokenLengthOrCount) {
    std::string longPath(5000, 'p');
    std::string line = "-game " + longPath;
    for (int i = 0; i < 300; ++i)
        line += " arg" + std::to_string(i);
    line += " -noaudio";
    ProcessCommandLine(line.c_str());
    EXPECT_EQ(std::string(g_pGameName), longPath);
    EXPECT_EQ(g_nArgC, 303);
    EXPECT_STREQ(g_pArgV[301], "arg299");
    EXPECT_TRUE(g_fNoAudio);
}

TEST_F(CommandLine, DebugCountsOnlyBeforeAnyGameName) {
    ProcessCommandLine("-debug -game a.win");
    EXPECT_EQ(g_PerfDisplayFlags, 2u);
    EXPECT_TRUE(g_fPhysicsDebugDraw);

    // The host's second parse: the overlay is reset and "-debug" no longer
    // counts (a game name is known); the physics drawing stays on.
    ProcessCommandLine("-debug -game a.win");
    EXPECT_EQ(g_PerfDisplayFlags, 0u);
    EXPECT_TRUE(g_fPhysicsDebugDraw);

    Engine_ResetForTests();
    ProcessCommandLine("-game a.win -debug");
    EXPECT_EQ(g_PerfDisplayFlags, 0u);
    EXPECT_FALSE(g_fPhysicsDebugDraw);
}

TEST_F(CommandLine, EachParseResetsItsFlagsButKeepsFileNames) {
    ProcessCommandLine("-game a.win -noaudio -ext -oldexec -inawindow -record r.rec -headless");
    ProcessCommandLine("-trace");
    EXPECT_FALSE(g_fNoAudio);
    EXPECT_FALSE(ExtDisabled);
    EXPECT_TRUE(g_fVMUse);
    EXPECT_FALSE(g_fInAWindow);
    EXPECT_FALSE(g_IO_Record);
    EXPECT_STREQ(g_pIO_RecordFileName, "r.rec");
    EXPECT_STREQ(g_pGameName, "a.win");
    EXPECT_TRUE(g_fHeadless);
    EXPECT_EQ(Args(), std::vector<std::string>{"-trace"});

    // A null line resets the flags but keeps the argument vector.
    ProcessCommandLine("-noaudio");
    ProcessCommandLine(nullptr);
    EXPECT_FALSE(g_fNoAudio);
    EXPECT_EQ(Args(), std::vector<std::string>{"-noaudio"});
    // A later "-game" replaces the name.
    ProcessCommandLine("-game b.win");
    EXPECT_STREQ(g_pGameName, "b.win");
}

} // namespace
