// The texture page chunk: slots per page, page entries rewritten to slots,
// and the broken-file cases.
#include <gtest/gtest.h>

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

    RTexture* a = GR_Texture_Get(1);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->m_hasTexture);
    EXPECT_EQ(a->m_flags, 1);
    EXPECT_EQ(a->m_pageNumber, 0);
    EXPECT_EQ(a->m_indexInGroup, 7);
    EXPECT_TRUE(a->m_generateMips);
    EXPECT_EQ(a->m_dataLength, 4u);
    EXPECT_EQ(memcmp(a->m_pData, "\x89PNG", 4), 0);
    RTexture* b = GR_Texture_Get(2);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->m_hasTexture);
    EXPECT_EQ(b->m_pageNumber, 1);
    EXPECT_EQ(b->m_width, 256);
    EXPECT_EQ(b->m_height, 128);
    EXPECT_EQ(b->m_invWidth, 1.0f / 256.0f);
    EXPECT_EQ(b->m_invHeight, 1.0f / 128.0f);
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
