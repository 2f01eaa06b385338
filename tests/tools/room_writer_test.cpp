// The ROOM chunk writer: record layout by flags, list framing and the
// layer records' type data.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/datafile/writer.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& b, uint32_t at) {
    uint32_t v;
    memcpy(&v, &b[at], 4);
    return v;
}

// File offset of the room record of slot 0.
uint32_t FirstRecord(const std::vector<uint8_t>& file) {
    uint32_t at = 8;
    while (memcmp(&file[at], "ROOM", 4) != 0)
        at += 8 + U32(file, at + 4);
    return U32(file, at + 12);
}

TEST(RoomWriter, RecordListsAndLayersAreFramed) {
    datafile::Room r;
    r.instances = {datafile::RoomInstance{1, 2, 3, 100005}};
    datafile::RoomLayer layer;
    layer.type = datafile::kLayerTilemap;
    layer.params = {{0, "p", "0.5"}};
    layer.tilemap = {0, 2, 1, {7, 8}};
    r.layers = {layer};
    r.sequences = {4};
    datafile::GameDataFile f;
    f.Add(datafile::RoomsChunk({r}));
    std::vector<uint8_t> file = f.Build();
    uint32_t rec = FirstRecord(file);
    EXPECT_EQ(U32(file, U32(file, rec + 0x28)), 8u); // eight backgrounds
    uint32_t inst = U32(file, U32(file, rec + 0x30) + 4);
    EXPECT_EQ(U32(file, inst + 12), 100005u);
    uint32_t layerRec = U32(file, U32(file, rec + 0x58) + 4);
    EXPECT_EQ(U32(file, layerRec + 0x2C), 1u);
    uint32_t data = layerRec + 0x30 + 12;
    EXPECT_EQ(U32(file, data + 4), 2u);
    EXPECT_EQ(U32(file, data + 16), 8u);
    uint32_t seq = U32(file, rec + 0x5C);
    EXPECT_EQ(U32(file, seq), 1u);
    EXPECT_EQ(U32(file, seq + 4), 4u);
}

TEST(RoomWriter, LayoutFlagsDecideTheTrailingOffsets) {
    datafile::Room legacy;
    legacy.flags = 0;
    legacy.layers = {datafile::RoomLayer{}};
    EXPECT_THROW(datafile::RoomsChunk({legacy}), datafile::WriteError);
    legacy.layers.clear();
    datafile::GameDataFile f;
    f.Add(datafile::RoomsChunk({legacy}));
    std::vector<uint8_t> file = f.Build();
    // The background list follows right behind a 0x58-byte record.
    uint32_t rec = FirstRecord(file);
    EXPECT_EQ(U32(file, rec + 0x28), rec + 0x58);
}

} // namespace
