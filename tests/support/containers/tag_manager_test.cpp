// Asset tags: the TAGS chunk reader (including corrupt chunks), queries and
// run-time changes, name lookup and the joined-text diagnostics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/containers/tag_manager.h"
#include "engine/support/support_services.h"
#include "engine/host/engine_services.h"

namespace {

constexpr int kSprite = 1;
constexpr int kSound = 2;

// Builds a data-file image holding texts, asset records and one TAGS chunk.
// Offsets count from the image start; the first 8 bytes stand for the file
// header, so no text or record sits at offset 0.
class TagsImage {
public:
    std::vector<unsigned char> bytes = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    size_t chunkStart = 0;
    uint32_t chunkSize = 0;

    uint32_t Text(const char* text) {
        uint32_t at = (uint32_t)bytes.size();
        bytes.insert(bytes.end(), text, text + strlen(text) + 1);
        return at;
    }
    uint32_t Record(int key, const std::vector<uint32_t>& texts) {
        uint32_t at = (uint32_t)bytes.size();
        U32((uint32_t)key);
        U32((uint32_t)texts.size());
        for (uint32_t t : texts)
            U32(t);
        return at;
    }
    void Chunk(const std::vector<uint32_t>& texts, const std::vector<uint32_t>& records,
               uint32_t version = 1) {
        chunkStart = bytes.size();
        U32(version);
        U32((uint32_t)texts.size());
        for (uint32_t t : texts)
            U32(t);
        U32((uint32_t)records.size());
        for (uint32_t r : records)
            U32(r);
        chunkSize = (uint32_t)(bytes.size() - chunkStart);
    }
    // Overwrites the u32 at a byte offset of the chunk.
    void Patch(uint32_t chunkOffset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[chunkStart + chunkOffset + i] = (unsigned char)(value >> (8 * i));
    }
    bool Load(uint32_t size) {
        return Tags_Load(bytes.data() + chunkStart, size, bytes.data(), (uint32_t)bytes.size());
    }
    bool Load() { return Load(chunkSize); }

private:
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back((unsigned char)(v >> (8 * i)));
    }
};

int Key(int index, int type) {
    return (type << 24) | index;
}

std::vector<std::string> Texts(const STagList* list) {
    std::vector<std::string> out;
    for (int i = 0; list && i < list->m_count; ++i)
        out.push_back(list->m_pTags[i] ? list->m_pTags[i] : "(null)");
    return out;
}

std::vector<int> Ids(const char* tag, int type) {
    const char* tags[] = {tag};
    int n = -1;
    int* ids = CTagManager::FindAssetsIds(tags, type, 1, &n);
    std::vector<int> out(ids, ids + (ids ? n : 0));
    std::sort(out.begin(), out.end());
    OV_FREE(ids);
    return out;
}

class TagManager : public ::testing::Test {
protected:
    static inline std::vector<std::pair<bool, std::string>> lines;
    static void Listen(bool debug, const char* text) { lines.push_back({debug, text}); }

    void SetUp() override {
        Engine_ResetForTests();
        lines.clear();
        g_pConsoleListener = Listen;
        g_fInhibitDefaultOutput = true;
    }
    void TearDown() override { Engine_ResetForTests(); }

    // Sprites 3 (enemy, boss) and 4 (enemy), sound 3 (loud, and a null entry).
    void LoadSample() {
        uint32_t enemy = image.Text("enemy"), boss = image.Text("boss"), loud = image.Text("loud");
        uint32_t s3 = image.Record(Key(3, kSprite), {enemy, boss});
        uint32_t s4 = image.Record(Key(4, kSprite), {enemy});
        uint32_t a3 = image.Record(Key(3, kSound), {loud, 0});
        image.Chunk({enemy, boss, loud}, {s3, s4, a3});
        ASSERT_TRUE(image.Load());
    }

    std::vector<std::string> RelLines() const {
        std::vector<std::string> out;
        for (const auto& [debug, text] : lines)
            if (!debug) out.push_back(text);
        return out;
    }

    TagsImage image;
};

TEST_F(TagManager, LoadsTheChunkAndAnswersQueries) {
    LoadSample();
    const STagList* sprite3 = CTagManager::GetTags(3, kSprite);
    ASSERT_NE(sprite3, nullptr);
    EXPECT_EQ(Texts(sprite3), (std::vector<std::string>{"enemy", "boss"}));
    EXPECT_EQ(sprite3->m_capacity, 2);
    // Texts stay in the data file, and the same text is the same pointer.
    EXPECT_EQ(sprite3->m_pTags[0], CTagManager::GetTags(4, kSprite)->m_pTags[0]);
    EXPECT_GE((const void*)sprite3->m_pTags[0], (const void*)image.bytes.data());
    EXPECT_EQ(Texts(CTagManager::GetTags(3, kSound)), (std::vector<std::string>{"loud", "(null)"}));
    EXPECT_EQ(CTagManager::GetTags(5, kSprite), nullptr);

    EXPECT_EQ(Ids("enemy", -1), (std::vector<int>{3, 4}));
    EXPECT_EQ(Ids("boss", kSprite), (std::vector<int>{3}));
    EXPECT_EQ(Ids("loud", -1), (std::vector<int>{3}));
    EXPECT_EQ(Ids("loud", kSprite), std::vector<int>{});
    int n = -1;
    const char* unknown[] = {"nothing"};
    EXPECT_EQ(CTagManager::FindAssetsIds(unknown, -1, 1, &n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(TagManager, AssetHasTagsRules) {
    LoadSample();
    struct Case {
        std::vector<const char*> tags;
        bool all;
        bool expected;
    };
    const Case cases[] = {
        {{"enemy", "boss"}, true, true},
        {{"enemy", "boss", "ghost"}, true, false}, // one unknown text
        {{"enemy", "loud"}, true, false},          // known, not on the list
        {{}, true, true},
        {{"ghost", "boss"}, false, true},
        {{"ghost"}, false, false},
        {{"loud"}, false, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> tags = c.tags;
        EXPECT_EQ(CTagManager::AssetHasTags(3, kSprite, tags.data(), (int)tags.size(), c.all), c.expected)
            << c.tags.size() << " tags, all " << c.all;
    }
    const char* enemy[] = {"enemy"};
    EXPECT_FALSE(CTagManager::AssetHasTags(9, kSprite, enemy, 1, false));
    ASSERT_TRUE(CTagManager::RemoveAllTags(4, kSprite));
    EXPECT_FALSE(CTagManager::AssetHasTags(4, kSprite, enemy, 1, false));
    EXPECT_NE(CTagManager::GetTags(4, kSprite), nullptr);
}

TEST_F(TagManager, AddAndRemoveTagsAtRunTime) {
    // Works before any chunk was read, too.
    const char* enemy[] = {"enemy"};
    EXPECT_TRUE(CTagManager::AddTags(7, kSprite, enemy, 1));
    EXPECT_FALSE(CTagManager::AddTags(7, kSprite, enemy, 1));
    EXPECT_EQ(Texts(CTagManager::GetTags(7, kSprite)), std::vector<std::string>{"enemy"});

    std::string shiny = "shiny", big = "big";
    const char* more[] = {shiny.c_str(), nullptr, "enemy", big.c_str(), ""};
    EXPECT_TRUE(CTagManager::AddTags(7, kSprite, more, 5));
    // The caller's array now starts with the interned copies.
    EXPECT_NE(more[0], shiny.c_str());
    EXPECT_STREQ(more[0], "shiny");
    const STagList* list = CTagManager::GetTags(7, kSprite);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"enemy", "shiny", "big"}));
    EXPECT_EQ(list->m_capacity, 4); // 1 + three known texts

    const char* other[] = {"shiny"};
    EXPECT_TRUE(CTagManager::AddTags(2, kSound, other, 1));
    EXPECT_EQ(CTagManager::GetTags(2, kSound)->m_pTags[0], list->m_pTags[1]);
    EXPECT_EQ(Ids("shiny", -1), (std::vector<int>{2, 7}));

    const char* first[] = {"enemy"};
    EXPECT_TRUE(CTagManager::RemoveTags(7, kSprite, first, 1));
    EXPECT_EQ(Texts(CTagManager::GetTags(7, kSprite)), (std::vector<std::string>{"big", "shiny"}));
    const char* absent[] = {"enemy", "ghost"};
    EXPECT_FALSE(CTagManager::RemoveTags(7, kSprite, absent, 2));
    EXPECT_FALSE(CTagManager::RemoveTags(8, kSprite, first, 1));

    EXPECT_FALSE(CTagManager::AddTags(-1, kSprite, enemy, 1));
    EXPECT_FALSE(CTagManager::RemoveTags(-1, kSprite, enemy, 1));
    EXPECT_FALSE(CTagManager::RemoveAllTags(-1, kSprite));
    EXPECT_FALSE(CTagManager::RemoveAllTags(8, kSprite));
}

TEST_F(TagManager, UnknownVersionIsRefusedAndLeavesNoTags) {
    LoadSample(); // a second chunk replaces what the first one loaded
    TagsImage other;
    uint32_t t = other.Text("enemy");
    other.Chunk({t}, {other.Record(Key(3, kSprite), {t})}, 2);
    lines.clear();
    EXPECT_FALSE(other.Load());
    EXPECT_EQ(RelLines(), std::vector<std::string>{"unknown TAGS_VERSION:2 expected:1\n"});
    EXPECT_EQ(CTagManager::GetTags(3, kSprite), nullptr);
    EXPECT_EQ(Ids("enemy", -1), std::vector<int>{});
}

TEST_F(TagManager, CorruptChunksAreRefusedWithoutReadingOutside) {
    struct Case {
        const char* what;
        int patchAt; // chunk offset to overwrite, or a special case below (< -1)
        uint32_t value;
        uint32_t cut; // bytes taken off the chunk size
    };
    // Chunk layout: version, T=2, two text offsets, N=2, two record offsets.
    const Case cases[] = {
        {"truncated record table", -1, 0, 4},
        {"truncated before the version", -1, 0, 27},
        {"tag count past the chunk end", 4, 1000, 0},
        {"negative asset count", 16, 0xFFFFFFFFu, 0},
        {"text offset past the file end", 8, 1u << 30, 0},
        {"text without terminator before the file end", -3, 0, 0},
        {"record offset past the file end", 24, 0xFFFFFFF0u, 0},
        {"record tag count past the file end", -2, 0, 0},
    };
    for (const Case& c : cases) {
        TagsImage img;
        uint32_t enemy = img.Text("enemy"), boss = img.Text("boss");
        uint32_t r1 = img.Record(Key(1, kSprite), {enemy});
        uint32_t r2 = img.Record(Key(2, kSprite), {boss, enemy});
        img.Chunk({enemy, boss}, {r1, r2});
        if (c.patchAt >= 0) img.Patch((uint32_t)c.patchAt, c.value);
        if (c.patchAt == -3) {
            // The last text of the image runs to the end without its zero byte.
            img.bytes.push_back('x');
            img.Patch(12, (uint32_t)img.bytes.size() - 1);
        }
        if (c.patchAt == -2) {
            // The second record claims more tags than the file holds.
            uint32_t count = 1000;
            memcpy(&img.bytes[r2 + 4], &count, 4);
        }
        lines.clear();
        EXPECT_FALSE(img.Load(img.chunkSize - c.cut)) << c.what;
        ASSERT_EQ(RelLines().size(), 1u) << c.what;
        EXPECT_EQ(RelLines()[0].rfind("TAGS chunk is corrupt: ", 0), 0u) << RelLines()[0];
        EXPECT_EQ(CTagManager::GetTags(1, kSprite), nullptr) << c.what;
        EXPECT_EQ(Ids("enemy", -1), std::vector<int>{}) << c.what;
    }
}

TEST_F(TagManager, EqualTextsAtDifferentOffsetsAreOneTag) {
    uint32_t enemy = image.Text("enemy"), again = image.Text("enemy");
    image.Chunk({enemy}, {image.Record(Key(1, kSprite), {again})});
    ASSERT_TRUE(image.Load());
    const char* tags[] = {"enemy"};
    EXPECT_TRUE(CTagManager::AssetHasTags(1, kSprite, tags, 1, true));
    EXPECT_EQ(Ids("enemy", kSprite), std::vector<int>{1});
}

TEST_F(TagManager, FindAssetNamesSkipsUnnamedAssets) {
    LoadSample();
    g_SupportServices.tagAssetName = [](int index, int type) -> const char* {
        if (type == kSprite && index == 3) return "spr_knight";
        if (type == kSprite && index == 4) return nullptr;
        return "snd_other";
    };
    const char* tags[] = {"boss", "enemy", "loud"};
    int n = -1;
    const char** names = CTagManager::FindAssetNames(tags, 3, &n);
    ASSERT_NE(names, nullptr);
    std::vector<std::string> got(names, names + n);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"snd_other", "spr_knight"}));
    OV_FREE(names);

    const char* unknown[] = {"ghost"};
    EXPECT_EQ(CTagManager::FindAssetNames(unknown, 1, &n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(TagManager, ManyMatchesGrowTheResultArray) {
    for (int i = 0; i < 600; ++i) {
        const char* tags[] = {i % 2 ? "odd" : "even"};
        CTagManager::AddTags(i, kSprite, tags, 1);
    }
    std::vector<int> even = Ids("even", kSprite);
    ASSERT_EQ(even.size(), 300u);
    EXPECT_EQ(even.front(), 0);
    EXPECT_EQ(even.back(), 598);
}

TEST_F(TagManager, JoinedTagsAreCutToTheBuffer) {
    LoadSample();
    char joined[kTagConcatBufferSize + 16];
    memset(joined, '#', sizeof joined);
    CTagManager::ConcatStrings(CTagManager::GetTags(3, kSprite), joined);
    EXPECT_STREQ(joined, "enemy,boss");

    std::vector<std::string> texts;
    std::vector<const char*> tags;
    for (int i = 0; i < 40; ++i)
        texts.push_back(std::string(100, (char)('a' + i % 26)) + std::to_string(i));
    for (const auto& t : texts)
        tags.push_back(t.c_str());
    ASSERT_TRUE(CTagManager::AddTags(9, kSprite, tags.data(), (int)tags.size()));
    memset(joined, '#', sizeof joined);
    CTagManager::ConcatStrings(CTagManager::GetTags(9, kSprite), joined);
    EXPECT_EQ(strlen(joined), (size_t)kTagConcatBufferSize - 1);
    EXPECT_EQ(std::string(joined, 103), texts[0] + "," + texts[1].substr(0, 1));
    for (int i = kTagConcatBufferSize; i < (int)sizeof joined; ++i)
        ASSERT_EQ(joined[i], '#') << i;

    lines.clear();
    CTagManager::Debug_ShowAllTags();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), std::make_pair(true, std::string("--- all tag names ----\n")));
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), std::make_pair(true, std::string("1000003:enemy,boss\n"))),
        lines.end());
}

} // namespace
