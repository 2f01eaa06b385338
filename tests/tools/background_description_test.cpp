// Backgrounds in a JSON description: the same bytes as the writer's chunk,
// entries named by index, and refused fields.
#include <gtest/gtest.h>

#include <string>

#include "tools/datafile/json_description.h"
#include "tools/datafile/writer.h"

namespace {

using namespace datafile;

TEST(BackgroundDescription, MatchesTheWriterStructures) {
    const char json[] = R"({"texture_page_entries": [{"w": 4, "h": 2, "ow": 4, "oh": 2}],
      "backgrounds": [
        {"name": "bg_a", "transparent": true, "preload": true, "entry": 0, "tileset_version": 2,
         "tile_width": 2, "tile_height": 2, "border_x": 1, "columns": 2, "frames_per_tile": 2,
         "tile_count": 1, "frame_length": 5000000000, "tile_ids": [0, 1]},
        null,
        {"name": "bg_b", "tileset_version": 1}]})";
    TexturePageEntry entry;
    entry.w = entry.ow = 4;
    entry.h = entry.oh = 2;
    entry.label = "tpag:0";
    Background a;
    a.name = "bg_a";
    a.transparent = a.preload = true;
    a.entry = "tpag:0";
    a.tile_width = a.tile_height = 2;
    a.border_x = 1;
    a.columns = 2;
    a.frames_per_tile = 2;
    a.tile_count = 1;
    a.frame_length = 5000000000;
    a.tile_ids = {0, 1};
    Background b;
    b.name = "bg_b";
    b.tileset_version = 1;
    GameDataFile expected;
    expected.Add(TexturePageEntriesChunk({entry}));
    expected.AddStringTable(); // where the description puts the string pool
    expected.Add(BackgroundsChunk({a, std::nullopt, b}));
    EXPECT_EQ(FileFromJson(json).Build(), expected.Build());

    for (const char* bad :
         {R"({"backgrounds": [{"transparent": true}]})", R"({"backgrounds": [{"name": "x", "entry": 3}]})",
          R"({"backgrounds": [{"name": "x", "tile_ids": [-1]}]})",
          R"({"backgrounds": [{"name": "x", "colour": 1}]})"})
        EXPECT_THROW(FileFromJson(bad), DescriptionError) << bad;
}

} // namespace
