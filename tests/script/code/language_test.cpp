// Language table: loading the LANG chunk, choosing a language, and refused chunks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/support/console.h"
#include "engine/script/code/language.h"
#include "engine/script/value/ref_string.h"
#include "engine/host/engine_services.h"
#include "tests/script/written_chunk.h"
#include "tools/datafile/writer.h"

namespace {

using testchunks::WrittenChunk;

std::vector<std::string> g_lines;
void Capture(bool, const char* text) {
    g_lines.push_back(text);
}

struct Lang {
    std::string name, region;
    std::vector<std::string> texts; // "" stands for offset 0 (no text)
};

// Builds and loads a LANG chunk of the given string ids and languages; its
// first word is 0xABCD, which the reader passes over. The table points into
// the image, which `w` keeps.
bool Load(std::optional<WrittenChunk>& w, const std::vector<std::string>& ids,
          const std::vector<Lang>& langs) {
    auto text = [](const std::string& s) { return s.empty() ? std::nullopt : std::optional<std::string>(s); };
    datafile::Languages table;
    for (const std::string& id : ids)
        table.ids.push_back(text(id));
    for (const Lang& l : langs) {
        datafile::Language& lang = table.languages.emplace_back();
        lang.name = text(l.name);
        lang.region = text(l.region);
        for (const std::string& t : l.texts)
            lang.texts.push_back(text(t));
    }
    w.emplace(datafile::LanguagesChunk(table));
    w->PutU32(WrittenChunk::kContentAt, 0xABCD);
    return CLangMan::Language_Load(w->Content(), w->ContentSize(), w->Data(), w->Size());
}

// A LANG chunk of the given words, padded to whole words or not.
WrittenChunk Raw(const std::vector<int32_t>& words, const std::string& tail = "") {
    datafile::Chunk c("LANG");
    for (int32_t v : words)
        c.body.S32(v);
    c.body.Raw(tail);
    c.pad = tail.empty();
    return WrittenChunk(std::move(c));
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
        Engine_ResetForTests();
        g_lines.clear();
        g_pConsoleListener = Capture;
    }
    void TearDown() override { Engine_ResetForTests(); }
    std::optional<WrittenChunk> file_;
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
    EXPECT_TRUE(text > file_->Data() && text < file_->Data() + file_->Size()) << "texts are not copied";
    EXPECT_EQ(Active(), (std::pair<std::string, std::string>{"en", "US"}));
}

TEST_F(LanguageTest, EmptyTableLeavesNoLanguageActive) {
    for (auto [languages, strings] : {std::pair{0, 3}, std::pair{2, 0}, std::pair{-1, 5}}) {
        WrittenChunk f = Raw({0, languages, strings});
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

    std::optional<WrittenChunk> two;
    ASSERT_TRUE(Load(two, {"id"}, {{"en", "US", {"a"}}, {"en", "GB", {"b"}}}));
    CLangMan::SetActiveLanguage("en", "AU");
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 0);
}

TEST_F(LanguageTest, BrokenChunksAreRefusedAndKeepTheTable) {
    ASSERT_TRUE(Load(file_, {"id"}, {{"en", "US", {"a"}}}));
    struct Case {
        const char* what;
        std::vector<int32_t> words;
    };
    const Case cases[] = {
        {"shorter than the header", {0, 1}},
        {"string count past the chunk", {0, 1, 0x40000000}},
        {"language count past the chunk", {0, 0x7FFFFFFF, 1, 0}},
        {"record cut short", {0, 2, 1, 0, 0, 0, 0}},
        {"text offset outside the file", {0, 1, 1, 0x7FFFFFF0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WrittenChunk f = Raw(c.words);
        g_lines.clear();
        EXPECT_FALSE(CLangMan::Language_Load(f.Content(), f.ContentSize(), f.Data(), f.Size()));
        ASSERT_EQ(g_lines.size(), 1u);
        EXPECT_EQ(g_lines[0].rfind("LANG chunk: ", 0), 0u) << g_lines[0];
        EXPECT_EQ(CLangMan::m_NumLanguages, 1);
        EXPECT_STREQ(CLangMan::m_pLanguages[0].texts[0], "a");
    }

    // A text that runs to the end of the file without its zero byte: the
    // language's name is "abc", the file's last three bytes.
    const int32_t open = WrittenChunk::kContentAt + 7 * 4;
    WrittenChunk f = Raw({0, 1, 1, 0, open, 0, 0}, "abc");
    ASSERT_EQ(f.Size(), uint32_t(open) + 3);
    EXPECT_FALSE(CLangMan::Language_Load(f.Content(), f.ContentSize(), f.Data(), f.Size()));
}

} // namespace
