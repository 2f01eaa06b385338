// The texture page chunk: slots per page, page entries rewritten to slots,
// and the broken-file cases.
#include <gtest/gtest.h>

#include "engine/graphics/gl/textures.h"
#include "tests/runner/loader_fixture.h"

using namespace loader_test;

namespace {

class TexturePages : public LoaderTest {
protected:
    // Page numbers of every TPAG entry as they stand in the loaded image.
    std::vector<int> EntryPages() {
        std::vector<int> out;
        std::vector<uint8_t> copy(g_pGameFileBuffer, g_pGameFileBuffer + g_GameFileLength);
        uint32_t at = FindChunk(copy, "TPAG") + 8;
        uint32_t n;
        memcpy(&n, &copy[at], 4);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t e;
            memcpy(&e, &copy[at + 4 + 4 * i], 4);
            int16_t page;
            memcpy(&page, &copy[e + 20], 2);
            out.push_back(page);
        }
        return out;
    }
    static std::vector<datafile::TexturePageEntry> Entries(std::initializer_list<int16_t> pages) {
        std::vector<datafile::TexturePageEntry> out;
        for (int16_t p : pages) {
            datafile::TexturePageEntry e;
            e.page = p;
            out.push_back(e);
        }
        return out;
    }
};

TEST_F(TexturePages, CreatesSlotsAndRewritesEntries) {
    GR_Texture_Create(nullptr, 0, false, 0); // slot 0 taken already: page ids differ from slot ids
    datafile::TexturePage stored;
    stored.flags = 3;
    stored.mip_levels = 4;
    stored.data = {0x89, 'P', 'N', 'G'};
    stored.group_index = 7;
    datafile::TexturePage external;
    external.width = 0x10100; // low 16 bits used
    external.height = 128;
    external.external = true;
    datafile::GameDataFile f;
    f.Add(datafile::TexturePageEntriesChunk(Entries({1, 0, 2, -1})));
    f.Add(datafile::TexturePagesChunk({stored, external}));
    ASSERT_TRUE(BothWalks(f.Build()));

    ASSERT_EQ(g_NumOvTextures, 2);
    EXPECT_EQ(g_OvTextures[0], 1);
    EXPECT_EQ(g_OvTextures[1], 2);
    EXPECT_EQ(EntryPages(), (std::vector<int>{2, 1, 2, -1}));
    EXPECT_EQ(CountLines("what!!!!\n"), 2);

    RTexture* a = GR_Texture_Get_NoLoad(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->texture, nullptr) << "the embedded file became a texture that keeps it";
    EXPECT_EQ(a->texture->fileSize, 4u);
    EXPECT_EQ(memcmp(a->texture->fileData, "\x89PNG", 4), 0);
    EXPECT_EQ(a->texture->flags & kTexFlagNoScale, 0u) << "flag bit 0 lets the page be scaled";
    EXPECT_EQ(a->texture->slotId, 1);
    EXPECT_EQ(a->dataIndex, 0);
    EXPECT_EQ(a->groupFileIndex, 7u);
    EXPECT_EQ(a->mipLevels, 4u);
    EXPECT_NE(a->texture->flags & kTexFlagWantMips, 0u);
    EXPECT_EQ(a->texture->mipLevels, 4u);
    RTexture* b = GR_Texture_Get_NoLoad(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->texture, nullptr);
    EXPECT_EQ(b->dataIndex, 1);
    EXPECT_EQ(b->width, 256);
    EXPECT_EQ(b->pageWidth, 256);
    EXPECT_EQ(b->height, 128);
    EXPECT_EQ(b->pageHeight, 128);
    EXPECT_EQ(b->texelW, 1.0f / 256.0f);
    EXPECT_EQ(b->texelH, 1.0f / 128.0f);
}

TEST_F(TexturePages, NoPagesReportsEveryEntry) {
    datafile::GameDataFile f;
    f.Add(datafile::TexturePageEntriesChunk(Entries({0, 1})));
    f.Add(datafile::TexturePagesChunk({}));
    ASSERT_TRUE(BothWalks(f.Build()));
    EXPECT_EQ(g_OvTextures, nullptr);
    EXPECT_EQ(CountLines("what!!!!\n"), 2);
    EXPECT_EQ(EntryPages(), (std::vector<int>{0, 1}));
}

TEST_F(TexturePages, TexturesWithoutEntryChunkLeaveEntriesAlone) {
    datafile::GameDataFile f;
    datafile::TexturePage p;
    p.external = true;
    p.width = p.height = 16;
    f.Add(datafile::TexturePagesChunk({p}));
    ASSERT_TRUE(BothWalks(f.Build()));
    EXPECT_EQ(g_NumOvTextures, 1);
    EXPECT_TRUE(HasLine("TXTR: no texture page entries (TPAG) before the textures; entries left alone\n"));
}

TEST_F(TexturePages, OffsetsOutsideTheFileFailTheLoad) {
    struct Case {
        const char* name;
        std::vector<datafile::Chunk> chunks;
        const char* what;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"page record", {datafile::OffsetTableChunk("TXTR", {0xFFFFFF00})}, "page record outside the file"});
    cases.push_back({"entry",
                     {datafile::OffsetTableChunk("TPAG", {0xFFFFFF00}), datafile::TexturePagesChunk({})},
                     "page entry outside the file"});
    cases.push_back(
        {"count", {datafile::OffsetTableChunk("TXTR", {}, 1000)}, "page table past the end of the chunk"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLoader();
        Cap() = Captured{};
        datafile::GameDataFile f;
        for (datafile::Chunk& ch : c.chunks)
            f.Add(std::move(ch));
        EXPECT_FALSE(BothWalks(f.Build()));
        bool found = false;
        for (const std::string& l : Cap().lines)
            found = found ||
                    (l.rfind("Corrupt game data: chunk ", 0) == 0 && l.find(c.what) != std::string::npos);
        EXPECT_TRUE(found);
    }

    // Page data running past the end of the file.
    ResetLoader();
    datafile::TexturePage p;
    p.data = {1, 2, 3, 4};
    datafile::GameDataFile f;
    f.Add(datafile::TexturePagesChunk({p}));
    std::vector<uint8_t> bytes = f.Build();
    uint32_t body = FindChunk(bytes, "TXTR") + 8;
    uint32_t rec;
    memcpy(&rec, &bytes[body + 4], 4);
    uint32_t big = 0x7FFFFFFF;
    memcpy(&bytes[rec + 8], &big, 4);
    EXPECT_FALSE(BothWalks(bytes));
    EXPECT_TRUE(HasLine("Corrupt game data: chunk TXTR at offset " + std::to_string(rec + 24) +
                        ": page data outside the file\n"));
}

} // namespace
