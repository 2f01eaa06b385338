// Room and game commands (the pending room code they leave) and unzip into
// the save area of a temporary folder.
#include "engine/runner/frame/room_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/support/files/load_save.h"
#include "engine/runner/load/code_chunks.h"
#include "engine/support/console.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/runner/frame/run_state.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/host/engine_services.h"
#include "tests/common/room_order.h"
#include "tests/common/temp_save_area.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_lines;

class InputRoomCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        for (int i = 0; i < 3; ++i)
            Room_Add();
        SetRoomOrder({2, 0, 1});
        g_fSuppressErrors = true; // raising returns
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
    }
    void TearDown() override { Engine_ResetForTests(); }
};

TEST_F(InputRoomCommandsTest, RoomRequestsSetThePendingCode) {
    Transition_Kind = 5;
    Command_NextRoom(0);
    EXPECT_EQ(New_Room, 1);
    EXPECT_EQ(Transition_Kind, 0);
    Command_PreviousRoom(0); // the later request wins
    EXPECT_EQ(New_Room, 2);
    Command_CurrentRoom(0);
    EXPECT_EQ(New_Room, 0);
    Command_GotoRoom(7, 0);
    EXPECT_EQ(New_Room, -400);
    EXPECT_TRUE(Code_Error_Occured);
}

TEST_F(InputRoomCommandsTest, EndsOfTheRoomOrderStopInsteadOfWrapping) {
    Current_Room = 2;
    Command_PreviousRoom(0);
    EXPECT_EQ(New_Room, -400);
    New_Room = -1;
    Current_Room = 1;
    Command_NextRoom(0);
    EXPECT_EQ(New_Room, -400);
}

TEST_F(InputRoomCommandsTest, EndingOrStoppingRefusesRoomRequestsButNotRestartOrEnd) {
    for (int code : {-100, -400}) {
        New_Room = code;
        Command_GotoRoom(1, 0);
        Command_NextRoom(0);
        EXPECT_EQ(New_Room, code);
    }
    EXPECT_EQ(g_lines.back(), "Unable to change room when exiting the game\n");
    Command_RestartGame();
    EXPECT_EQ(New_Room, -200);
    Command_GotoRoom(1, 0);
    EXPECT_EQ(New_Room, 1);
    Command_RestartGame();
    EXPECT_EQ(New_Room, -200);
    Command_EndGame();
    EXPECT_EQ(New_Room, -100);
    EXPECT_EQ(g_numGameEndScripts, -1) << "the game-end scripts run once";
    Command_RestartGame();
    EXPECT_EQ(New_Room, -200);
    g_numGameEndScripts = 0;
}

TEST(InputRunGlobalsTest, StartUpValues) {
    Score = 9;
    Draw_Automatic = false;
    g_MouseTimer = 4;
    INITIALIZE_Run_Global();
    EXPECT_EQ(Score, 0);
    EXPECT_EQ(Lives, -1);
    EXPECT_EQ(Health, 100.0);
    EXPECT_TRUE(Draw_Automatic);
    EXPECT_EQ(g_MouseTimer, -1);
    EXPECT_EQ(Score_Caption, nullptr);
    ASSERT_NE(Health_Caption, nullptr);
    EXPECT_STREQ(Health_Caption->get(), "Health: ");
}

// --- unzip ---------------------------------------------------------------------
class InputUnzipTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        m_area.emplace("unzip_test", "save");
        m_dir = m_area->Folder();
        m_save = GetSavePrePend();
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
    }
    void TearDown() override {
        Engine_ResetForTests();
        m_area.reset();
    }
    struct Entry {
        std::string name;
        std::string data;
        uint32_t mode = 0; // Unix mode in the external attributes (0: none)
    };
    std::string MakeZip(const std::vector<Entry>& entries) {
        std::string path = (m_dir / "a.zip").string();
        fs::remove(path);
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE, &error);
        EXPECT_NE(z, nullptr);
        for (const Entry& e : entries) {
            zip_int64_t index;
            if (!e.name.empty() && e.name.back() == '/') {
                index = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
            } else {
                zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
                index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
            }
            EXPECT_GE(index, 0) << e.name;
            if (e.mode != 0)
                zip_file_set_external_attributes(z, index, 0, ZIP_OPSYS_UNIX, (0100000u | e.mode) << 16);
        }
        EXPECT_EQ(zip_close(z), 0);
        return path;
    }
    std::string Read(const std::string& relative) {
        std::ifstream in(m_save + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::optional<testsupport::TempSaveArea> m_area;
    fs::path m_dir;
    std::string m_save;
};

TEST_F(InputUnzipTest, ExtractsEntriesListsNamesAndKeepsModes) {
    std::string zipPath =
        MakeZip({{"a.txt", "alpha", 0740}, {"sub/", ""}, {"empty", ""}, {"sub/b.bin", "beta"}});
    char names[2][64] = {};
    EXPECT_EQ(Command_Unzip(zipPath.c_str(), "out", 2, 64, &names[0][0]), 4);
    EXPECT_STREQ(names[0], "out/a.txt");
    EXPECT_STREQ(names[1], "out/sub/");
    EXPECT_EQ(Read("out/a.txt"), "alpha");
    EXPECT_EQ(Read("out/sub/b.bin"), "beta");
    EXPECT_FALSE(fs::exists(m_save + "out/empty"));
    struct stat st;
    ASSERT_EQ(stat((m_save + "out/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0740u);
}

TEST_F(InputUnzipTest, EntriesThatLeaveTheFolderAreSkipped) {
    std::string zipPath = MakeZip({{"../up.txt", "x"},
                                   {"/abs.txt", "x"},
                                   {"a/../../b.txt", "x"},
                                   {"C:/win.txt", "x"},
                                   {"ok..name", "fine"}});
    EXPECT_EQ(Command_Unzip(zipPath.c_str(), "out", 0, 0, nullptr), 5);
    EXPECT_EQ(Read("out/ok..name"), "fine");
    EXPECT_FALSE(fs::exists(m_save + "up.txt"));
    EXPECT_FALSE(fs::exists(m_save + "b.txt"));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_FALSE(fs::exists(m_save + "out/abs.txt"));
    EXPECT_FALSE(fs::exists(m_save + "out/C:"));
}

TEST_F(InputUnzipTest, SizeAndCountLimits) {
    std::string big(100, 'b');
    std::string zipPath = MakeZip({{"1", "one"}, {"big", big}, {"2", "twotwo"}, {"3", "three"}});
    g_UnzipLimits.maxEntryBytes = 50;
    g_UnzipLimits.maxTotalBytes = 10;
    EXPECT_EQ(Command_Unzip(zipPath.c_str(), "out", 0, 0, nullptr), 4);
    EXPECT_EQ(Read("out/1"), "one");
    EXPECT_FALSE(fs::exists(m_save + "out/big")) << "entry above the per-entry limit";
    EXPECT_EQ(Read("out/2"), "twotwo");
    EXPECT_FALSE(fs::exists(m_save + "out/3")) << "extraction stops at the total limit";

    fs::remove_all(m_save + "out");
    g_UnzipLimits.maxEntries = 3;
    EXPECT_EQ(Command_Unzip(zipPath.c_str(), "out", 0, 0, nullptr), 0);
    EXPECT_FALSE(fs::exists(m_save + "out"));
}

TEST_F(InputUnzipTest, UnreadableArchiveReturnsZero) {
    std::ofstream((m_dir / "bad.zip").string()) << "not a zip";
    EXPECT_EQ(Command_Unzip((m_dir / "bad.zip").c_str(), "out", 0, 0, nullptr), 0);
    EXPECT_EQ(Command_Unzip((m_dir / "missing.zip").c_str(), "out", 0, 0, nullptr), 0);
    EXPECT_NE(g_lines.back().find("for decompression"), std::string::npos);
}

} // namespace
