// Language table: loading the LANG chunk, choosing a language, and refused chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runner/console.h"
#include "engine/script/language.h"
#include "engine/script/ref_string.h"
#include "tests/script/chunk_builder.h"

namespace {

using testchunks::ChunkFile;

std::vector<std::string> g_lines;
void Capture(bool, const char* text) {
    g_lines.push_back(text);
}

struct Lang {
    std::string name, region;
    std::vector<std::string> texts; // "" stands for offset 0 (no text)
};

// Builds and loads a LANG chunk of the given string ids and languages.
bool Load(ChunkFile& f, const std::vector<std::string>& ids, const std::vector<Lang>& langs) {
    auto text = [&f](const std::string& s) { return s.empty() ? 0u : f.Text(s); };
    std::vector<uint32_t> idOffsets;
    for (const std::string& id : ids)
        idOffsets.push_back(text(id));
    std::vector<std::vector<uint32_t>> records;
    for (const Lang& l : langs) {
        std::vector<uint32_t> r = {text(l.name), text(l.region)};
        for (const std::string& t : l.texts)
            r.push_back(text(t));
        records.push_back(r);
    }
    f.chunk.U32(0xABCD).S32(int32_t(langs.size())).S32(int32_t(ids.size()));
    for (uint32_t o : idOffsets)
        f.chunk.U32(o);
    for (const auto& r : records)
        for (uint32_t o : r)
            f.chunk.U32(o);
    f.Finish("LANG");
    return CLangMan::Language_Load(f.Content(), f.ContentSize(), f.Data(), f.Size());
}

std::pair<std::string, std::string> Active() {
    const char* name = nullptr;
    const char* region = nullptr;
    CLangMan::GetActiveLanguage(&name, &region);
    std::pair<std::string, std::string> out{name ? name : "<null>", region ? region : "<null>"};
    OvStrFree(name);
    OvStrFree(region);
    return out;
}

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        CLangMan::Reset();
        g_lines.clear();
        g_pConsoleListener = Capture;
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        CLangMan::Reset();
    }
    ChunkFile file_;
};

TEST_F(LanguageTest, LoadKeepsPointersIntoTheFileAndActivatesTheFirst) {
    ASSERT_TRUE(Load(file_, {"hello", "bye"}, {{"en", "US", {"Hello", "Bye"}}, {"de", "", {"Hallo", ""}}}));
    EXPECT_EQ(CLangMan::m_NumLanguages, 2);
    EXPECT_EQ(CLangMan::m_NumStrings, 2);
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 0);
    EXPECT_STREQ(CLangMan::m_StringIDs[1], "bye");
    const CLangEntry& de = CLangMan::m_pLanguages[1];
    EXPECT_STREQ(de.name, "de");
    EXPECT_EQ(de.region, nullptr) << "offset 0 is no text";
    EXPECT_STREQ(de.texts[0], "Hallo");
    EXPECT_EQ(de.texts[1], nullptr);
    const unsigned char* text = reinterpret_cast<const unsigned char*>(de.texts[0]);
    EXPECT_TRUE(text > file_.Data() && text < file_.Data() + file_.Size()) << "texts are not copied";
    EXPECT_EQ(Active(), (std::pair<std::string, std::string>{"en", "US"}));
}

TEST_F(LanguageTest, EmptyTableLeavesNoLanguageActive) {
    for (auto [languages, strings] : {std::pair{0, 3}, std::pair{2, 0}, std::pair{-1, 5}}) {
        ChunkFile f;
        f.chunk.U32(0).S32(languages).S32(strings);
        f.Finish("LANG");
        EXPECT_TRUE(CLangMan::Language_Load(f.Content(), f.ContentSize(), f.Data(), f.Size()));
        EXPECT_EQ(CLangMan::m_NumLanguages, 0);
        EXPECT_EQ(CLangMan::m_NumStrings, 0);
        EXPECT_EQ(CLangMan::m_nActiveLanguage, -1);
        EXPECT_EQ(Active(), (std::pair<std::string, std::string>{"<null>", "<null>"}));
        CLangMan::SetActiveLanguage("en", "US");
        EXPECT_EQ(CLangMan::m_nActiveLanguage, -1);
    }
}

TEST_F(LanguageTest, ChoosingPrefersRegionThenEmptyRegionThenFirstOfName) {
    ASSERT_TRUE(Load(file_, {"id"}, {{"en", "US", {"a"}}, {"en", "", {"b"}}, {"en", "GB", {"c"}}}));
    struct Case {
        const char* language;
        const char* region;
        int expected;
    };
    const Case cases[] = {{"en", "AU", 1}, {"en", "GB", 2}, {"fr", "FR", 0}, {"en", "US", 0}, {"en", "", 1}};
    for (const Case& c : cases) {
        CLangMan::m_nActiveLanguage = 2;
        CLangMan::SetActiveLanguage(c.language, c.region);
        EXPECT_EQ(CLangMan::m_nActiveLanguage, c.expected) << c.language << "/" << c.region;
    }
    CLangMan::SetActiveLanguage(nullptr, "GB");
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 1) << "a null argument changes nothing";

    ChunkFile two;
    ASSERT_TRUE(Load(two, {"id"}, {{"en", "US", {"a"}}, {"en", "GB", {"b"}}}));
    CLangMan::SetActiveLanguage("en", "AU");
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 0);
}

TEST_F(LanguageTest, BrokenChunksAreRefusedAndKeepTheTable) {
    ASSERT_TRUE(Load(file_, {"id"}, {{"en", "US", {"a"}}}));
    struct Case {
        const char* what;
        void (*build)(ChunkFile&);
    };
    const Case cases[] = {
        {"shorter than the header", [](ChunkFile& f) { f.chunk.U32(0).S32(1); }},
        {"string count past the chunk", [](ChunkFile& f) { f.chunk.U32(0).S32(1).S32(0x40000000); }},
        {"language count past the chunk", [](ChunkFile& f) { f.chunk.U32(0).S32(0x7FFFFFFF).S32(1).U32(0); }},
        {"record cut short", [](ChunkFile& f) { f.chunk.U32(0).S32(2).S32(1).U32(0).U32(0).U32(0).U32(0); }},
        {"text offset outside the file",
         [](ChunkFile& f) { f.chunk.U32(0).S32(1).S32(1).U32(0x7FFFFFF0).U32(0).U32(0).U32(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChunkFile f;
        c.build(f);
        f.Finish("LANG");
        g_lines.clear();
        EXPECT_FALSE(CLangMan::Language_Load(f.Content(), f.ContentSize(), f.Data(), f.Size()));
        ASSERT_EQ(g_lines.size(), 1u);
        EXPECT_EQ(g_lines[0].rfind("LANG chunk: ", 0), 0u) << g_lines[0];
        EXPECT_EQ(CLangMan::m_NumLanguages, 1);
        EXPECT_STREQ(CLangMan::m_pLanguages[0].texts[0], "a");
    }

    // A text that runs to the end of the file without its zero byte.
    ChunkFile f;
    uint32_t open = f.Raw("abc");
    uint32_t fileEnd = f.Size();
    f.chunk.U32(0).S32(1).S32(1).U32(0).U32(open).U32(0).U32(0);
    f.Finish("LANG");
    EXPECT_FALSE(CLangMan::Language_Load(f.Content(), f.ContentSize(), f.Data(), fileEnd));
}

} // namespace
