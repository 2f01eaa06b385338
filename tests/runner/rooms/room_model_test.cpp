// The room model: a room record loaded from a written file, the eight-slot
// bound on backgrounds and views, record ownership and text freeing, copying
// into a running room, and the sequence and effect-layer id arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/world/physics_world.h"
#include "tools/datafile/writer.h"

namespace {

class RoomModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_wadVersion = 15;
        g_isTarsel = false;
        g_RunnerDataServices.newPhysicsWorld = PhysicsWorld_New;
        g_RunnerDataServices.copyPhysicsWorld = PhysicsWorld_Copy;
        g_RunnerDataServices.deletePhysicsWorld = PhysicsWorld_Delete;
        Room_Init();
    }
    void TearDown() override {
        Room_Free();
        g_pWADBaseAddress = g_pWADEndAddress = nullptr;
    }
    // Writes the room as slot 0, loads the chunk and returns the data room.
    CRoom* LoadOne(const datafile::Room& room) {
        datafile::GameDataFile f;
        f.Add(datafile::RoomsChunk({room}));
        image_ = f.Build();
        g_pWADBaseAddress = image_.data();
        g_pWADEndAddress = image_.data() + image_.size();
        uint32_t at = 8;
        while (memcmp(&image_[at], "ROOM", 4) != 0)
            at += 8 + Wad_ReadU32(&image_[at + 4]);
        body_ = at + 8;
        EXPECT_TRUE(Room_Load(image_.data() + body_, Wad_ReadU32(&image_[at + 4]), image_.data(),
                              (uint32_t)image_.size()));
        return Room_Data(0);
    }
    uint32_t RecordOffset() const { return Wad_ReadU32(&image_[body_ + 4]); }

    std::vector<uint8_t> image_;
    uint32_t body_ = 0;
};

TEST_F(RoomModelTest, RecordFieldsReachTheRoom) {
    datafile::Room r;
    r.name = "rm_fields";
    r.caption = "Caption";
    r.width = 1024;
    r.height = 768;
    r.speed = 60;
    r.persistent = true;
    r.colour = 0x112233;
    r.show_colour = false;
    r.flags = datafile::kRoomFlagEnableViews | datafile::kRoomFlagKeepDisplayBuffer;
    r.backgrounds[2] = {true, true, 3, 10, 20, false, true, 2, -1, false};
    r.views[1].visible = true;
    r.views[1].w = 320;
    r.views[1].object = 4;
    r.physics = true;
    r.gravity_y = 9.8f;
    r.tiles = {datafile::RoomTile{}, datafile::RoomTile{}};
    CRoom* room = LoadOne(r);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->m_pName, "rm_fields");
    ASSERT_NE(room->m_pCaption, nullptr);
    EXPECT_STREQ(room->m_pCaption, "Caption");
    EXPECT_FALSE(MemoryInWad(room->m_pCaption));
    EXPECT_EQ(room->m_width, 1024);
    EXPECT_EQ(room->m_height, 768);
    EXPECT_EQ(room->m_speed, 60);
    EXPECT_TRUE(room->m_persistent);
    EXPECT_EQ(room->m_colour, 0x112233u);
    EXPECT_FALSE(room->m_showColour);
    EXPECT_TRUE(room->m_enableViews);
    EXPECT_FALSE(room->m_clearViewBackground);
    EXPECT_FALSE(room->m_clearDisplayBuffer);
    const CBackFr& b = room->m_Backgrounds[2];
    EXPECT_TRUE(b.m_visible);
    EXPECT_EQ(b.m_index, 3);
    EXPECT_FLOAT_EQ(b.m_x, 10.0f);
    EXPECT_FALSE(b.m_htiled);
    EXPECT_FLOAT_EQ(b.m_vspeed, -1.0f);
    EXPECT_TRUE(room->m_Views[1].m_visible);
    EXPECT_FLOAT_EQ(room->m_Views[1].m_wview, 320.0f);
    EXPECT_EQ(room->m_Views[1].m_followObject, 4);
    EXPECT_TRUE(room->m_physicsWorld);
    EXPECT_EQ(room->m_physicsGravityY, 9); // truncated toward zero
    ASSERT_NE(room->m_pPhysicsWorld, nullptr);
    EXPECT_EQ(room->m_pPhysicsWorld->GetWorld()->GetGravity().y, 9.0f);
    EXPECT_EQ(room->m_pPhysicsWorld->GetUpdateSpeed(), 60) << "the room speed for older data files";
    EXPECT_EQ(room->m_numTiles, 2);
    ASSERT_NE(room->m_pTileRecords, nullptr);
    EXPECT_EQ(room->m_pTileRecords->count, 2);
    EXPECT_TRUE(MemoryInWad(room->m_pTileRecords->records[0]));
}

TEST_F(RoomModelTest, EmptyInstanceListIsDroppedFromTheRecord) {
    CRoom* room = LoadOne(datafile::Room{});
    EXPECT_EQ(room->m_pInstanceRecords, nullptr);
    EXPECT_EQ(Wad_ReadU32(&image_[RecordOffset() + 0x30]), 0u);
}

TEST_F(RoomModelTest, MoreThanEightBackgroundsOrViewsAreIgnored) {
    datafile::Room r;
    r.backgrounds.assign(12, datafile::RoomBackground{true, false, 7});
    r.views.assign(12, datafile::RoomView{true});
    CRoom* room = LoadOne(r);
    ASSERT_NE(room, nullptr);
    for (int i = 0; i < ROOM_NUM_BACKGROUNDS; ++i) {
        EXPECT_EQ(room->m_Backgrounds[i].m_index, 7);
        EXPECT_TRUE(room->m_Views[i].m_visible);
    }
    // The fields behind the arrays are untouched.
    EXPECT_FALSE(room->m_clearViewBackground);
    EXPECT_EQ(room->m_pCode, nullptr);
}

TEST_F(RoomModelTest, ClearFreesOwnedTextsButNeverFileTexts) {
    CRoom* room = LoadOne(datafile::Room{});
    // A caption that lies inside the loaded file must be dropped, not freed.
    room->m_pCaption = reinterpret_cast<char*>(image_.data() + 8);
    room->Clear();
    EXPECT_EQ(room->m_pCaption, nullptr);
    auto tracked = [] {
        int64_t used = 0;
        MemoryManager::DumpMemory(
            [](void* ctx, const char* name, int64_t value) {
                if (strcmp(name, "totalUsed") == 0) *static_cast<int64_t*>(ctx) = value;
            },
            &used, true);
        return used;
    };
    int64_t before = tracked();
    room->m_pCaption = static_cast<char*>(MemoryManager::Alloc(1 << 20, __FILE__, __LINE__, true));
    room->Clear();
    EXPECT_EQ(room->m_pCaption, nullptr);
    EXPECT_EQ(tracked(), before); // the owned caption was released
}

TEST_F(RoomModelTest, AssignCopiesSettingsAndBuildsTilesFromRecords) {
    datafile::Room r;
    r.width = 900;
    r.caption = "c";
    r.views[0].visible = true;
    datafile::RoomTile t;
    t.x = 5;
    t.depth = 100;
    t.colour = 0x80FF0000;
    r.tiles = {t};
    datafile::RoomLayer back;
    back.id = 3;
    back.depth = 100;
    back.type = datafile::kLayerBackground;
    datafile::RoomLayer front;
    front.id = 4;
    front.depth = -50;
    front.type = datafile::kLayerInstances;
    r.layers = {back, front};
    CRoom* data = LoadOne(r);
    ASSERT_EQ(data->m_layerList.m_Count, 2);
    EXPECT_EQ(data->m_layerList.m_pFirst->m_id, 4); // depth order
    data->m_Views[0].m_surfaceID = 12;
    CRoom running;
    running.Assign(data, false, true);
    EXPECT_EQ(running.m_width, 900);
    EXPECT_STREQ(running.m_pCaption, "c");
    EXPECT_NE(running.m_pCaption, data->m_pCaption);
    EXPECT_TRUE(running.m_Views[0].m_visible);
    EXPECT_EQ(running.m_Views[0].m_surfaceID, -1);
    ASSERT_EQ(running.m_numTiles, 1);
    EXPECT_FLOAT_EQ(running.m_tiles[0].x, 5.0f);
    EXPECT_FLOAT_EQ(running.m_tiles[0].depth, 100.0f);
    EXPECT_EQ(running.m_tiles[0].blend, 0xFF0000u);
    EXPECT_NEAR(running.m_tiles[0].alpha, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(running.m_pRoomRecord, data->m_pRoomRecord);
    ASSERT_EQ(running.m_layerList.m_Count, 2);
    EXPECT_EQ(running.m_layerList.m_pFirst->m_id, 4);
    EXPECT_EQ(running.m_layerList.m_pLast->m_id, 3);
}

TEST_F(RoomModelTest, SequenceAndEffectLayerIds) {
    CRoom room;
    room.AddEffectLayerID(4);
    room.AddEffectLayerID(9);
    room.AddEffectLayerID(4);
    EXPECT_EQ(room.m_numEffectLayerIDs, 2);
    room.RemoveEffectLayerID(77);
    room.RemoveEffectLayerID(4);
    ASSERT_EQ(room.m_numEffectLayerIDs, 1);
    EXPECT_EQ(room.m_effectLayerIDs[0], 9);
    room.ClearEffectLayerIDs();
    EXPECT_EQ(room.m_numEffectLayerIDs, 0);

    for (int id : {1, 2, 1, 3})
        room.AddSeqInstance(id);
    room.RemoveSeqInstance(1);
    EXPECT_EQ(room.m_numSeqInstanceIDs, 3);
    EXPECT_EQ(room.m_seqInstanceIDs[0], 3); // the last entry moved into the gap
}

} // namespace
