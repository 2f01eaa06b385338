// The game header chunk: fields per format version, the room order, the game
// speed, the in-a-window switch and truncated headers.
#include <gtest/gtest.h>

#include "engine/graphics/graphics_start.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/instance/object_definition.h"
#include "engine/support/threads/timing.h"
#include "tests/runner/loader_fixture.h"

using namespace loader_test;

namespace {

class HeaderChunk : public LoaderTest {
protected:
    bool ReadBoth(const datafile::Header& h) {
        datafile::GameDataFile f;
        f.Add(datafile::HeaderChunk(h));
        return BothWalks(f.Build());
    }
    std::vector<int> RoomOrder() {
        return std::vector<int>(g_RoomOrder.pArray, g_RoomOrder.pArray + g_RoomOrder.Length);
    }
};

TEST_F(HeaderChunk, FieldsFollowTheFormatVersion) {
    struct Case {
        int version;
        bool window, display, classes, appId, port;
    };
    const Case cases[] = {
        {7, false, false, false, false, false}, {8, true, false, false, false, false},
        {10, true, true, false, false, false},  {11, true, true, false, false, false},
        {12, true, true, true, false, false},   {13, true, true, true, true, false},
        {14, true, true, true, true, true},     {15, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ResetLoader();
        g_InitialScreenSizeX = 11;
        datafile::Header h = SmallHeader(c.version);
        h.width = 1024;
        h.height = 768;
        h.display_name = "Shown";
        h.function_classifications = 0x1234;
        h.store_app_id = 77;
        h.debugger_port = 6510;
        h.room_order = {3, 1, 2};
        if (c.version <= 7) h.generation = 3; // the generation word is the room count there
        h.game_id = 99;
        h.last_instance_id = 100123;
        ASSERT_TRUE(ReadBoth(h));
        EXPECT_EQ(g_wadVersion, c.version);
        EXPECT_EQ(Game_Id, 99);
        EXPECT_EQ(Room_Get_maxid(), 100123);
        EXPECT_EQ(g_InitialScreenSizeX, c.window ? 1024 : 11);
        EXPECT_EQ(g_ApplicationWidth, c.window ? 1024 : 0);
        EXPECT_EQ(g_pGameDisplayName != nullptr, c.display);
        EXPECT_EQ(g_FunctionClassifications, c.classes ? 0x1234u : ~0ull);
        EXPECT_EQ(g_SteamAppId, c.appId ? 77u : 0u);
        EXPECT_EQ(g_DebuggerServerPort, c.port ? 6510u : 0u);
        EXPECT_EQ(g_subFunctionsOption, c.version >= 15);
        EXPECT_EQ(RoomOrder(), (std::vector<int>{3, 1, 2}));
        EXPECT_STREQ(g_pGameProjectName, "Game");
    }
}

TEST_F(HeaderChunk, GameSpeedFollowsTheRoomOrderInTheNewerMode) {
    for (size_t n : {0u, 3u}) {
        SCOPED_TRACE(n);
        ResetLoader();
        datafile::Header h = SmallHeader(14);
        h.room_order.assign(n, 5);
        h.game_speed = 45.0f;
        ASSERT_TRUE(ReadBoth(h));
        EXPECT_EQ(g_WadGameSpeed, 45.0);
        EXPECT_EQ(g_GameTimer.m_frameRate, 45.0);
    }
    // The older mode does not read it.
    ResetLoader();
    datafile::Header h = SmallHeader(14);
    h.generation = 1;
    h.game_speed = 30.0f;
    ASSERT_TRUE(ReadBoth(h));
    EXPECT_EQ(g_WadGameSpeed, 0.0);
    g_GameTimer.SetFrameRate(0);
}

TEST_F(HeaderChunk, NamesDefaultsAndDigestLine) {
    datafile::Header h = SmallHeader();
    h.config = std::nullopt;
    h.display_name = std::nullopt;
    h.crc = 0xDEADBEEF;
    for (int i = 0; i < 16; ++i)
        h.md5[i] = (uint8_t)i;
    ASSERT_TRUE(ReadBoth(h));
    EXPECT_STREQ(g_pOvkinConfig, "Default");
    EXPECT_EQ(g_pGameDisplayName, nullptr);
    EXPECT_TRUE(HasLine("crc=deadbeef md5=000102030405060708090a0b0c0d0e0f\n"));
    EXPECT_TRUE(HasLine("written - 1/0/70 0:0:0\n"));
}

TEST_F(HeaderChunk, InAWindowClearsOnlyTheFullScreenBit) {
    for (bool windowed : {false, true}) {
        SCOPED_TRACE(windowed);
        ResetLoader();
        g_fInAWindow = windowed;
        datafile::Header h = SmallHeader();
        h.screen_flags = 0x1001 | 0x40;
        ASSERT_TRUE(ReadBoth(h));
        EXPECT_EQ(g_InitialScreenFlags, windowed ? 0x1040u : 0x1041u);
        EXPECT_TRUE(g_SteamWorkshop);
    }
    g_SteamWorkshop = false;
}

TEST_F(HeaderChunk, OldVersionIsReportedThroughTheAssertHook) {
    ASSERT_TRUE(ReadBoth(SmallHeader(5)));
    ASSERT_EQ(Cap().asserts.size(), 1u);
    EXPECT_EQ(std::get<1>(Cap().asserts[0]), "Files/Runner/Runner_Form");
    EXPECT_EQ(std::get<2>(Cap().asserts[0]), 915);
    EXPECT_EQ(std::get<0>(Cap().asserts[0]).rfind("(version >= WAD_VERSION_NUMBER) || ", 0), 0u);
}

TEST_F(HeaderChunk, LastInstanceIdThatLeavesNoIdForNewInstancesIsRefused) {
    datafile::Header h = SmallHeader();
    h.last_instance_id = INT32_MAX - 1;
    ASSERT_TRUE(ReadBoth(h));
    EXPECT_EQ(Room_Get_maxid(), INT32_MAX - 1);

    ResetLoader();
    const int before = Room_Get_maxid();
    h.last_instance_id = INT32_MAX;
    datafile::GameDataFile f;
    f.Add(datafile::HeaderChunk(h));
    std::vector<uint8_t> bytes = f.Build();
    EXPECT_FALSE(BothWalks(bytes));
    EXPECT_TRUE(HasLine("Corrupt game data: chunk GEN8 at offset " +
                        std::to_string(FindChunk(bytes, "GEN8") + 8 + 12) +
                        ": last instance id 2147483647 leaves no id for new instances\n"));
    EXPECT_EQ(Room_Get_maxid(), before); // not taken
}

TEST_F(HeaderChunk, TruncatedOrBrokenHeaderFailsWithTheOffset) {
    // Room order count larger than the chunk.
    datafile::Header h = SmallHeader(15);
    h.room_order = {1, 2};
    datafile::GameDataFile f;
    f.Add(datafile::HeaderChunk(h));
    std::vector<uint8_t> bytes = f.Build();
    uint32_t body = FindChunk(bytes, "GEN8") + 8;
    uint32_t huge = 0x40000000;
    memcpy(&bytes[body + 128], &huge, 4);
    EXPECT_FALSE(BothWalks(bytes));
    EXPECT_TRUE(HasLine("Corrupt game data: chunk GEN8 at offset " + std::to_string(body + 132) +
                        ": header field past the end of the chunk\n"));

    // A string offset outside the file.
    ResetLoader();
    Cap() = Captured{};
    bytes = f.Build();
    uint32_t far = (uint32_t)bytes.size() + 100;
    memcpy(&bytes[body + 8], &far, 4);
    unsigned char* image = Load(bytes);
    EXPECT_FALSE(GetResolution(image, g_GameFileLength));
    EXPECT_TRUE(HasLine("Corrupt game data: chunk GEN8 at offset " + std::to_string(body + 8) +
                        ": string offset outside the file\n"));

    // A header too short for its fixed fields.
    ResetLoader();
    datafile::GameDataFile g;
    g.Add(datafile::RawChunk("GEN8", std::vector<uint8_t>(20, 15)));
    EXPECT_FALSE(BothWalks(g.Build()));
}

} // namespace
