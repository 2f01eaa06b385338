// Tile sets from the data file: the BGND reader's tile-set fields, empty
// slots, old records, broken records, and the tile-set builtins on them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/asset_load.h"
#include "engine/render/background.h"
#include "engine/runner/load/header_chunk.h"
#include "tests/runner/layer_builtins/tilemap_fixture.h"
#include "tools/datafile/writer.h"

namespace {

class TilesetLoad : public tilemaptest::LayerRoomTest {
protected:
    // Builds a file holding the chunk and hands the chunk to the reader.
    bool Load(const std::vector<std::optional<datafile::Background>>& slots) {
        datafile::GameDataFile f;
        f.Add(datafile::BackgroundsChunk(slots));
        image_ = f.Build();
        size_t at = 8;
        while (memcmp(image_.data() + at, "BGND", 4) != 0)
            at += 8 + (image_[at + 4] | image_[at + 5] << 8 | image_[at + 6] << 16 |
                       (size_t)image_[at + 7] << 24);
        const uint32_t length =
            image_[at + 4] | image_[at + 5] << 8 | image_[at + 6] << 16 | image_[at + 7] << 24;
        return Background_Load(image_.data() + at + 8, length, image_.data(), (uint32_t)image_.size());
    }
    static datafile::Background Tileset(const char* name, int32_t version = 2) {
        datafile::Background b;
        b.name = name;
        b.tileset_version = version;
        b.tile_width = 24;
        b.tile_height = 12;
        b.border_x = 2;
        b.columns = 3;
        b.frames_per_tile = 2;
        b.tile_count = 3;
        b.frame_length = 0x100000002;
        b.tile_ids = {0, 1, 2, 3, 4, 5};
        return b;
    }
    std::vector<uint8_t> image_;
};

TEST_F(TilesetLoad, ReadsTileSetFieldsAndKeepsEmptySlots) {
    g_isTarsel = true;
    ASSERT_TRUE(Load({Tileset("ts_a"), std::nullopt, Tileset("ts_old", 1)}));
    const CBackground* a = Background_Data(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_tileWidth, 24);
    EXPECT_EQ(a->m_tileHeight, 12);
    EXPECT_EQ(a->m_tileBorderX, 2);
    EXPECT_EQ(a->m_tileColumns, 3u);
    EXPECT_EQ(a->m_framesPerTile, 2);
    EXPECT_EQ(a->m_tileCount, 3);
    EXPECT_EQ(a->m_frameLength, 0x100000002);
    ASSERT_NE(a->m_pTileIds, nullptr);
    EXPECT_EQ(a->m_pTileIds[5], 5u);
    EXPECT_FALSE(Background_Exists(1));
    EXPECT_STREQ(Background_Name(1), "<undefined>");
    // A version 1 record has no tile-set fields.
    ASSERT_NE(Background_Data(2), nullptr);
    EXPECT_EQ(Background_Data(2)->m_tileWidth, 0);
    EXPECT_EQ(Background_Data(2)->m_pTileIds, nullptr);
    EXPECT_STREQ(Background_Name(2), "ts_old");
    // The name builtin reads the table.
    OvRValue name = CallBuiltinByName("tileset_get_name", {NumArg(0)});
    EXPECT_EQ(TextOf(name), "ts_a");
    // Without a texture-page entry there is no texture, and neutral UVs.
    EXPECT_EQ(CallBuiltinNumber("tileset_get_texture", {NumArg(0)}), -1);
    OvRValue uvs = CallBuiltinByName("tileset_get_uvs", {NumArg(0)});
    Keep(uvs);
    EXPECT_EQ(Elements(uvs), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    EXPECT_EQ(Run("tileset_get_texture", {NumArg(9)}).error,
              "Trying to get texture from non-existing background.");
}

TEST_F(TilesetLoad, OlderDataFilesReadNoTileSetFields) {
    g_isTarsel = false;
    ASSERT_TRUE(Load({Tileset("ts_a")}));
    EXPECT_EQ(Background_Data(0)->m_tileWidth, 0);
    EXPECT_EQ(Background_Data(0)->m_tileCount, 0);
}

TEST_F(TilesetLoad, TileIdsPastTheFileAreReportedAndKeepTheTable) {
    g_isTarsel = true;
    ASSERT_TRUE(Load({Tileset("ts_a")}));
    datafile::Background broken = Tileset("ts_broken");
    broken.tile_count = 1 << 28;
    EXPECT_FALSE(Load({broken}));
    EXPECT_NE(Lines().find("Corrupt game data: chunk BGND"), std::string::npos) << Lines();
    // The tile set loaded before is still there.
    EXPECT_STREQ(Background_Name(0), "ts_a");
}

} // namespace
