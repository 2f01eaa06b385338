// Texture groups ("TGIN") and embedded images ("EMBI") written by the writer
// and read by the full load: the records, the page lists remapped to slots,
// the slots stamped with their group, the embedded entries and the fallback
// image; versions the readers do not take; offsets outside the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/texture/texture_groups.h"
#include "tests/runner/loader_fixture.h"

using namespace loader_test;

namespace {

class TextureGroupsLoad : public LoaderTest {
protected:
    // Entries labelled "e0", "e1" on pages 0 and 1; three pages (the first
    // embedded); the groups and images given.
    static datafile::GameDataFile File(const std::vector<datafile::TextureGroup>& groups,
                                       const std::vector<datafile::EmbeddedImageEntry>& images) {
        datafile::GameDataFile f;
        std::vector<datafile::TexturePageEntry> entries(2);
        entries[0].label = "e0";
        entries[0].w = 16;
        entries[1].label = "e1";
        entries[1].page = 1;
        f.Add(datafile::TexturePageEntriesChunk(entries));
        f.Add(datafile::EmbeddedImagesChunk(images));
        f.Add(datafile::TextureGroupsChunk(groups));
        datafile::TexturePage embedded, external;
        embedded.data = {'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9};
        external.external = true;
        external.width = external.height = 32;
        f.Add(datafile::TexturePagesChunk({embedded, external, external}));
        return f;
    }
    static bool Corrupt(const std::string& tag, const std::string& what) {
        for (const std::string& l : Cap().lines)
            if (l.rfind("Corrupt game data: chunk " + tag + " at offset ", 0) == 0 &&
                l.find(what) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(TextureGroupsLoad, GroupsAndEmbeddedImagesRoundTripThroughTheLoad) {
    GR_Texture_Create(nullptr, 0, false, false); // slot 0 taken: slot ids are page numbers + 1
    datafile::TextureGroup own, level, later;
    own.name = "__Ov__engine";
    own.pages = {0};
    level.name = "level";
    level.directory = "lvl";
    level.extension = ".qoi";
    level.load_type = 1;
    level.pages = {1, 2};
    level.sprites = {3, 4};
    level.fonts = {5};
    level.tilesets = {6, 7, 8};
    later.name = "later";
    later.load_type = 1;
    later.pages = {2};
    ASSERT_TRUE(BothWalks(
        File({own, level, later}, {{"pt_shape_disk", "e0"}, {"__fallbacktexture__", "e1"}, {"no entry", ""}})
            .Build()));

    ASSERT_EQ(g_NumTextureGroupInfo, 3);
    const TextureGroupInfo& g0 = g_TextureGroupInfo[0];
    const TextureGroupInfo& g1 = g_TextureGroupInfo[1];
    EXPECT_STREQ(g0.name, "__Ov__engine");
    EXPECT_EQ(g0.directory, nullptr);
    EXPECT_STREQ(g0.extension, ".png");
    EXPECT_EQ(g0.loadType, 0u);
    EXPECT_TRUE(g0.loaded) << "embedded pages count as loaded";
    EXPECT_FALSE(g0.uploaded);
    EXPECT_STREQ(g1.directory, "lvl");
    EXPECT_STREQ(g1.extension, ".qoi");
    EXPECT_EQ(g1.loadType, 1u);
    EXPECT_FALSE(g1.loaded);
    EXPECT_EQ(std::vector<int>(g1.textures, g1.textures + g1.textureCount), (std::vector<int>{2, 3}))
        << "page numbers remapped to slot ids";
    EXPECT_EQ(std::vector<int>(g1.sprites, g1.sprites + g1.spriteCount), (std::vector<int>{3, 4}));
    EXPECT_EQ(std::vector<int>(g1.fonts, g1.fonts + g1.fontCount), (std::vector<int>{5}));
    EXPECT_EQ(std::vector<int>(g1.tilesets, g1.tilesets + g1.tilesetCount), (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(g1.skeletonCount, 0);

    // Slots carry their group; a page listed twice belongs to the later group.
    EXPECT_EQ(GR_Texture_Get_NoLoad(1)->groupIndex, 0);
    EXPECT_TRUE(GR_Texture_Get_NoLoad(1)->internalGroup);
    EXPECT_EQ(GR_Texture_Get_NoLoad(2)->groupIndex, 1);
    EXPECT_FALSE(GR_Texture_Get_NoLoad(2)->internalGroup);
    EXPECT_EQ(GR_Texture_Get_NoLoad(3)->groupIndex, 2);
    EXPECT_EQ(TextureGroupInfo_FindTex(3), &g_TextureGroupInfo[1]) << "the first group listing it";
    int index = -1;
    EXPECT_EQ(TextureGroupInfo_Find("later", &index), &g_TextureGroupInfo[2]);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(TextureGroupInfo_Find("leve", nullptr), nullptr) << "names match exactly";

    // Embedded images point at their entries where they lie, page rewritten
    // to its slot.
    ASSERT_EQ(g_NumEmbeddedImages, 3);
    EXPECT_STREQ(g_EmbeddedImages[0].name, "pt_shape_disk");
    ASSERT_NE(g_EmbeddedImages[0].entry, nullptr);
    EXPECT_EQ(g_EmbeddedImages[0].entry->w, 16);
    EXPECT_EQ(g_EmbeddedImages[0].entry->tp, 1);
    EXPECT_EQ(g_EmbeddedImages[2].entry, nullptr);
    EXPECT_EQ(EmbeddedImage_Find("shape_disk", true), &g_EmbeddedImages[0]);
    EXPECT_EQ(EmbeddedImage_Find("shape_disk", false), nullptr);
    EXPECT_EQ(EmbeddedImage_Find("pt_shape_disk", false), &g_EmbeddedImages[0]);
    EXPECT_EQ(EmbeddedImage_Find(nullptr, true), nullptr);
    EXPECT_EQ(g_pFallbackTexture, &g_EmbeddedImages[1]);
    EXPECT_EQ(g_pFallbackTexture->entry->tp, 2);
}

TEST_F(TextureGroupsLoad, VersionsTheReadersDoNotTakeAreIgnored) {
    datafile::TextureGroup g;
    g.name = "g";
    datafile::GameDataFile f;
    f.Add(datafile::EmbeddedImagesChunk({{"x", ""}}, 2));
    f.Add(datafile::TextureGroupsChunk({g}, 2));
    EXPECT_TRUE(BothWalks(f.Build()));
    EXPECT_EQ(g_NumTextureGroupInfo, 0);
    EXPECT_EQ(g_NumEmbeddedImages, 0);
    EXPECT_EQ(g_pFallbackTexture, nullptr);
}

TEST_F(TextureGroupsLoad, OffsetsOutsideTheFileFailTheLoadWithTheirPlace) {
    struct Case {
        const char* name;
        std::vector<uint8_t> tgin, embi;
        const char* tag;
        const char* what;
    };
    const Case cases[] = {
        {"group record",
         {1, 0, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF},
         {},
         "TGIN",
         "group record outside the file"},
        {"group table", {1, 0, 0, 0, 9, 0, 0, 0}, {}, "TGIN", "group table past the end of the chunk"},
        {"image table", {}, {1, 0, 0, 0, 5, 0, 0, 0}, "EMBI", "image table past the end of the chunk"},
        {"image entry",
         {},
         {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF},
         "EMBI",
         "texture-page entry outside the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLoader();
        datafile::GameDataFile f;
        if (!c.tgin.empty()) f.Add(datafile::RawChunk("TGIN", c.tgin));
        if (!c.embi.empty()) f.Add(datafile::RawChunk("EMBI", c.embi));
        EXPECT_FALSE(BothWalks(f.Build()));
        EXPECT_TRUE(Corrupt(c.tag, c.what));
        EXPECT_EQ(g_NumTextureGroupInfo, 0);
    }

    // A list whose offset leads out of the file.
    ResetLoader();
    datafile::TextureGroup g;
    g.name = "g";
    g.pages = {0};
    std::vector<uint8_t> bytes = File({g}, {}).Build();
    const uint32_t body = FindChunk(bytes, "TGIN") + 8;
    uint32_t record;
    memcpy(&record, &bytes[body + 8], 4);
    const uint32_t far = 0xFFFFFF00u;
    memcpy(&bytes[record + 16], &far, 4);
    EXPECT_FALSE(BothWalks(bytes));
    EXPECT_TRUE(Corrupt("TGIN", "list outside the file"));
}

} // namespace
