// The room table: loading the ROOM chunk written by the data-file writer,
// names, lookups, room order walks, add, duplicate and assign, and the
// rejection of corrupt chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/support/console.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/host/engine_services.h"
#include "tools/datafile/writer.h"

namespace {

using datafile::Room;

// A loaded image holding one ROOM chunk; the table is filled from it.
class RoomTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_wadVersion = 15;
        g_pConsoleListener = [](bool, const char* text) { Lines().emplace_back(text); };
        Lines().clear();
    }
    void TearDown() override { Engine_ResetForTests(); }
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }

    // Builds a file with the rooms and returns the ROOM body's file offset.
    uint32_t Build(const std::vector<std::optional<Room>>& rooms) {
        datafile::GameDataFile f;
        f.Add(datafile::RoomsChunk(rooms));
        image_ = f.Build();
        g_pWADBaseAddress = image_.data();
        g_pWADEndAddress = image_.data() + image_.size();
        for (uint32_t at = 8; at + 8 <= image_.size();) {
            uint32_t len = Wad_ReadU32(&image_[at + 4]);
            if (memcmp(&image_[at], "ROOM", 4) == 0) return at + 8;
            at += 8 + len;
        }
        ADD_FAILURE() << "no ROOM chunk";
        return 0;
    }
    bool Load(uint32_t body) {
        uint32_t len = Wad_ReadU32(&image_[body - 4]);
        return Room_Load(image_.data() + body, len, image_.data(), (uint32_t)image_.size());
    }
    void SetOrder(std::vector<int32_t> order) {
        std::vector<unsigned char> header(Header_RoomOrderPosition(15) + 4 + 4 * order.size(), 0);
        uint32_t n = (uint32_t)order.size();
        memcpy(&header[Header_RoomOrderPosition(15)], &n, 4);
        if (!order.empty()) memcpy(&header[Header_RoomOrderPosition(15) + 4], order.data(), 4 * order.size());
        Room_LoadOrder(header.data(), 15);
    }
    static Room Named(const std::string& name) {
        Room r;
        r.name = name;
        return r;
    }

    std::vector<uint8_t> image_;
};

TEST_F(RoomTableTest, LoadsSlotsNamesAndLookups) {
    ASSERT_TRUE(Load(Build({Named("rm_a"), std::nullopt, Named("rm_c")})));
    EXPECT_EQ(Room_Number(), 3);
    EXPECT_EQ(CountRooms(), 2);
    EXPECT_STREQ(Room_Name(0), "rm_a");
    EXPECT_STREQ(Room_Name(2), "rm_c");
    for (int bad : {1, -1, 3, 1000})
        EXPECT_STREQ(Room_Name(bad), "<undefined>") << bad;
    EXPECT_EQ(Room_Data(1), nullptr);
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_EQ(Room_Find("rm_c"), 2);
    EXPECT_EQ(Room_Find("RM_C"), -1);
    EXPECT_EQ(Room_Find("<undefined>"), -1);
    EXPECT_EQ(Room_Find(Room_Data(2)), 2);
    EXPECT_STREQ(Room_Data(0)->m_pName, "rm_a");
}

TEST_F(RoomTableTest, SmallerReloadDropsTheRoomsPastTheCount) {
    ASSERT_TRUE(Load(Build({Named("a"), Named("b"), Named("c")})));
    ASSERT_TRUE(Load(Build({Named("x")})));
    EXPECT_EQ(Room_Number(), 1);
    EXPECT_STREQ(Room_Name(0), "x");
    EXPECT_STREQ(Room_Name(2), "<undefined>");
}

TEST_F(RoomTableTest, OrderWalks) {
    SetOrder({5, 7, 9});
    EXPECT_EQ(Room_First(), 5);
    EXPECT_EQ(Room_Last(), 9);
    struct Case {
        int room, previous, next;
    } cases[] = {{5, -1, 7}, {7, 5, 9}, {9, 7, -1}, {6, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Room_Previous(c.room), c.previous) << c.room;
        EXPECT_EQ(Room_Next(c.room), c.next) << c.room;
    }
    SetOrder({4});
    EXPECT_EQ(Room_Previous(4), -1);
    EXPECT_EQ(Room_Next(4), -1);
    // An empty order: no entry to read.
    SetOrder({});
    EXPECT_EQ(Room_First(), -1);
    EXPECT_EQ(Room_Last(), -1);
    EXPECT_EQ(Room_Next(0), -1);
}

TEST_F(RoomTableTest, AddDuplicateAndAssign) {
    Room src = Named("src");
    src.width = 800;
    src.instances = {datafile::RoomInstance{}};
    src.tiles = {datafile::RoomTile{}, datafile::RoomTile{}};
    ASSERT_TRUE(Load(Build({src, Named("other")})));
    SetOrder({0, 1});

    int a = Room_Add();
    int b = Room_Add();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    EXPECT_STREQ(Room_Name(a), "__newroom2");
    EXPECT_STREQ(Room_Name(b), "__newroom3");
    EXPECT_EQ(Room_Data(a)->m_speed, 30);
    ASSERT_NE(Room_Data(a)->m_pTileRecords, nullptr);
    EXPECT_EQ(Room_Data(a)->m_pTileRecords->count, 0);
    EXPECT_EQ(Room_Data(a)->m_pInstanceRecords, nullptr);
    EXPECT_EQ(Room_Previous(a), -1);
    EXPECT_EQ(Room_Next(a), -1);

    int d = Room_Duplicate(0);
    EXPECT_EQ(d, 4);
    EXPECT_STREQ(Room_Name(d), "__newroom4");
    CRoom* dup = Room_Data(d);
    EXPECT_EQ(dup->m_width, 800);
    // The duplicate owns copies of the records, not pointers into the file.
    ASSERT_NE(dup->m_pInstanceRecords, nullptr);
    EXPECT_EQ(dup->m_pInstanceRecords->count, 1);
    EXPECT_FALSE(MemoryInWad(dup->m_pInstanceRecords->records[0]));
    EXPECT_EQ(dup->m_numTiles, 2);
    EXPECT_EQ(Room_Duplicate(1000), -1);
    EXPECT_EQ(Room_Duplicate(-1), -1);

    CRoom* before = Room_Data(1);
    EXPECT_TRUE(Room_Assign(1, 0));
    EXPECT_NE(Room_Data(1), before);
    EXPECT_EQ(Room_Data(1)->m_width, 800);
    EXPECT_STREQ(Room_Name(1), "other");
    EXPECT_FALSE(Room_Assign(1, 99));
    EXPECT_FALSE(Room_Assign(99, 0));
}

// Each case breaks one count or offset of an otherwise valid room.
TEST_F(RoomTableTest, CorruptChunkFailsWithTheLoaderMessageAndKeepsTheTable) {
    ASSERT_TRUE(Load(Build({Named("kept")})));
    struct Case {
        const char* name;
        uint32_t field; // offset inside the room record; ~0u: the chunk's room count
        uint32_t value;
    } cases[] = {
        {"room count", ~0u, 0x40000000},
        {"name offset", 0x00, 0xFFFFFFF0},
        {"caption offset", 0x04, 0x7FFFFFF0},
        {"background list", 0x28, 0xFFFFFF00},
        {"view list", 0x2C, 3},
        {"instance list", 0x30, 0xFFFFFFF0},
        {"tile list", 0x34, 0x7FFFFF00},
        {"sequence list", 0x5C, 0xFFFFFF00},
        {"gravity past the whole numbers", 0x4C, 0x7D000000}, // 1.06e37
        {"gravity not a number", 0x50, 0x7FC00000},
    };
    for (const Case& c : cases) {
        Room r = Named("bad");
        r.sequences = {1};
        uint32_t body = Build({r});
        uint32_t record = Wad_ReadU32(&image_[body + 4]);
        uint32_t at = c.field == ~0u ? body : record + c.field;
        memcpy(&image_[at], &c.value, 4);
        Lines().clear();
        EXPECT_FALSE(Load(body)) << c.name;
        ASSERT_EQ(Lines().size(), 1u) << c.name;
        EXPECT_EQ(Lines()[0].rfind("Corrupt game data: chunk ROOM at offset ", 0), 0u) << Lines()[0];
        EXPECT_STREQ(Room_Name(0), "kept") << c.name;
    }
    // A list count that runs past the file.
    Room r = Named("bad");
    r.instances = {datafile::RoomInstance{}};
    uint32_t body = Build({r});
    uint32_t list = Wad_ReadU32(&image_[Wad_ReadU32(&image_[body + 4]) + 0x30]);
    uint32_t huge = 0x3FFFFFFF;
    memcpy(&image_[list], &huge, 4);
    EXPECT_FALSE(Load(body));
}

} // namespace
