// Start-up and shutdown entry points: the start-up console, the two passes,
// the skeletal-animation error report, the follow-on game and the stop of a
// game that cannot start a room.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/graphics/display_state.h"
#include "engine/graphics/texture/texture_load_manager.h"
#include "engine/host/app/host.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/frame/room_lifecycle.h"
#include "engine/runner/frame/runner.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/script/script_services.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/threads/job_manager.h"
#include "tests/runner/loader_fixture.h"

namespace {

using loader_test::Cap;
namespace fs = std::filesystem;

struct ProgramExit {
    int code;
};

class RunnerTest : public loader_test::LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        g_ScriptServices.programExit = [](int code) { throw ProgramExit{code}; };
        dir_ = fs::temp_directory_path() / ("farolt_runner_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        LoaderTest::TearDown();
    }
    // A game with a header only (no rooms) written to the temporary folder;
    // the command line names it.
    void UseSmallGame(const char* extra = "") {
        datafile::GameDataFile f;
        datafile::Header h = loader_test::SmallHeader();
        h.width = 320;
        h.height = 200;
        f.Add(datafile::HeaderChunk(h));
        std::string path = (dir_ / "game.win").string();
        f.WriteTo(path);
        ProcessCommandLine(("-game \"" + path + "\" " + extra).c_str());
    }
    fs::path dir_;
};

TEST_F(RunnerTest, StartupConsoleIsSilentUntilEnabled) {
    init_csol.Output("dropped\n");
    EXPECT_TRUE(Cap().lines.empty());
    StartupConsole_Enable();
    init_csol.Output("written %d\n", 1);
    EXPECT_TRUE(HasLine("written 1\n"));
}

TEST_F(RunnerTest, FirstPassLoadsHeaderAndCreatesWindowOnce) {
    for (bool debugOutput : {false, true}) {
        SCOPED_TRACE(debugOutput);
        ResetLoader();
        Cap().lines.clear();
        UseSmallGame(debugOutput ? "-debugoutput" : "");
        g_WindowClientX = g_WindowClientY = 7;
        BeginToEnd();
        EXPECT_EQ(HasLine("Create Error Form\n"), debugOutput);
        EXPECT_TRUE(HasLine("Get Resolution\n"));
        EXPECT_TRUE(HasLine("Create Window\n"));
        EXPECT_FALSE(g_bGetResolution);
        ASSERT_NE(g_pMainWindow, nullptr);
        EXPECT_EQ(g_pMainWindow->width, 320);
        EXPECT_EQ(g_pMainWindow->height, 200);
        EXPECT_TRUE(g_pMainWindow->visible);
        EXPECT_EQ(g_WindowClientX, 0);
        EXPECT_EQ(g_WindowClientY, 0);
        EXPECT_NE(g_pJobMan, nullptr);
        ASSERT_NE(g_pTexLoadMan, nullptr);
        EXPECT_TRUE(g_pTexLoadMan->initialised);
        EXPECT_NE(g_pTexLoadMan->mutex, nullptr);
    }
}

TEST_F(RunnerTest, SecondPassStartsTheGameAndReportsSkeletonErrorsOnce) {
    UseSmallGame();
    BeginToEnd();
    JobManager* jobs = g_pJobMan;
    TextureLoadManager* textures = g_pTexLoadMan;
    for (int i = 1; i <= 3; ++i)
        _ReportSpineError(("bone " + std::to_string(i)).c_str());
    EXPECT_EQ(CountLines("Spine Error:bone 2\n"), 1);
    Cap().lines.clear();
    int exitCode = -1;
    try {
        BeginToEnd();
    } catch (const ProgramExit& e) {
        exitCode = e.code;
    }
    EXPECT_EQ(g_pJobMan, jobs); // the first pass's managers stay in use
    EXPECT_EQ(g_pTexLoadMan, textures);
    // Every draw phase starts with a pass of the texture load manager.
    EXPECT_EQ(g_RunnerFrameServices.textureLoadProcess, TextureLoadManager_Process);
    EXPECT_TRUE(HasLine("Init Graphics\n"));
    EXPECT_TRUE(HasLine("Do The Work\n"));
    EXPECT_FALSE(HasLine("Get Resolution\n")); // no second first pass
    // No room order: the game does not run.
    EXPECT_FALSE(Run_Running);
    // One script error carrying the count and the last text.
    int reports = 0;
    for (const std::string& l : Cap().lines)
        if (l.find("Spine Errors Detected: 3 errors found - last error:\nbone 3\n") != std::string::npos)
            ++reports;
    EXPECT_EQ(reports, 1);
    EXPECT_NE(exitCode, -1);
}

// The rooms point into the image (layer names, records): they go before it.
TEST_F(RunnerTest, QuitReleasesTheRoomsBeforeTheImage) {
    datafile::GameDataFile f;
    datafile::Header h = loader_test::SmallHeader();
    h.room_order = {0};
    f.Add(datafile::HeaderChunk(h));
    datafile::Room room;
    datafile::RoomLayer layer;
    layer.name = "Instances";
    room.layers = {layer};
    f.Add(datafile::RoomsChunk({room}));
    std::string path = (dir_ / "game.win").string();
    f.WriteTo(path);
    ProcessCommandLine(("-game \"" + path + "\"").c_str());
    BeginToEnd();
    BeginToEnd();
    ASSERT_TRUE(Run_Running);
    ASSERT_EQ(Room_Number(), 1);
    Run_Running = false;
    Run_EndGame();
    EndOfGame();
    Quit();
    EXPECT_EQ(Room_Number(), 0);
    EXPECT_EQ(g_pGameFileBuffer, nullptr);
}

TEST_F(RunnerTest, SkeletonErrorTextIsCut) {
    std::string longText(3000, 'x');
    _ReportSpineError(longText.c_str());
    EXPECT_EQ(g_totalSpineErrors, 1);
    EXPECT_EQ(strlen(g_lastSpineError), 1023u);
}

TEST_F(RunnerTest, RunGameTurnsExitGameIntoKeptCommandLine) {
    ProcessCommandLine("-game a.win");
    RunGame();
    EXPECT_EQ(g_pCommandLine, nullptr);

    g_pPrevSaveDirectory = OvStrDup("saves/first game");
    RunGame();
    EXPECT_NE(g_pPrevSaveDirectory, nullptr) << "kept while no follow-on game is set up";

    ProcessCommandLine("-game a.win -exit \"next game.win\"");
    aborterror = true;
    RunGame();
    EXPECT_EQ(g_pPrevSaveDirectory, nullptr);
    ASSERT_NE(g_pCommandLine, nullptr);
    EXPECT_STREQ(g_pCommandLine, "-game \"next game.win\"");
    EXPECT_EQ(g_pExitGameName, nullptr);
    EXPECT_FALSE(aborterror);
    // The host reads the kept line back as the same game name.
    ProcessCommandLine(g_pCommandLine);
    EXPECT_STREQ(g_pGameName, "next game.win");
}

TEST_F(RunnerTest, GameThatStartsNoRoomStops) {
    struct Case {
        const char* name;
        bool extensionsFail;
        const char* line;
    };
    const Case cases[] = {
        {"extensions fail", true, "Extension initialisation failed: the game does not start\n"},
        {"empty room order", false, "Game ended: no room to start\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLoader();
        Cap().lines.clear();
        if (c.extensionsFail) g_RunnerFrameServices.extensionInitialize = [] { return false; };
        Run_Start();
        EXPECT_FALSE(Run_Running);
        EXPECT_TRUE(HasLine(c.line));
    }
}

TEST_F(RunnerTest, ProcessArgumentsKeepEveryByteOfANameAndItsSwitches) {
    char a0[] = "velmora", a1[] = "-game", a2[] = "My \"Best\" Game.win", a3[] = "-headless", a4[] = "",
         a5[] = "-exit";
    char* argv[] = {a0, a1, a2, a3, a4, a5};
    ProcessCommandArguments(6, argv);
    EXPECT_STREQ(g_pGameName, "My \"Best\" Game.win");
    EXPECT_TRUE(g_fHeadless);
    EXPECT_STREQ(g_pExitGameName, ""); // a switch at the end gets ""
    ASSERT_EQ(g_nArgC, 5);
    EXPECT_STREQ(g_pArgV[1], "My \"Best\" Game.win");
    EXPECT_STREQ(g_pArgV[3], "");
}

} // namespace
