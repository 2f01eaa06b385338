// The high-score table: insertion rules and the "hiscore.dat" file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/support/files/load_save.h"
#include "engine/runner/load/high_score.h"
#include "engine/support/ov_assert.h"
#include "engine/host/engine_services.h"
#include "tests/common/temp_save_area.h"

namespace {

int g_asserts = 0;
void CountAssert(const char*, const char*, int) {
    ++g_asserts;
}

class HighScore : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        m_area.emplace("hiscore_test");
        m_path = std::string(GetSavePrePend()) + "hiscore.dat";
        INITIALIZE_Score();
    }
    void TearDown() override {
        Engine_ResetForTests();
        m_area.reset();
    }

    std::vector<unsigned char> ReadFile() const {
        std::ifstream in(m_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void WriteRaw(const std::vector<unsigned char>& bytes) const {
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static std::string NameAt(int position) {
        const char* name = nullptr;
        HighScore_Name(name, position);
        return name ? name : "<null>";
    }
    // Scores 100, 90, ..., 10 named "p1".."p10".
    static void FillTen() {
        for (int i = 1; i <= 10; ++i)
            HighScore_Add(("p" + std::to_string(i)).c_str(), 110 - 10 * i);
    }

    std::optional<testsupport::TempSaveArea> m_area;
    std::string m_path;
};

void PutU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back((unsigned char)(v >> (8 * i)));
}

TEST_F(HighScore, ClearedTableHoldsNobody) {
    for (int position = 1; position <= 10; ++position) {
        EXPECT_EQ(NameAt(position), "<nobody>");
        EXPECT_EQ(HighScore_Value(position), 0);
    }
}

TEST_F(HighScore, InsertionRules) {
    FillTen();
    g_HighScore_Changed = false;
    HighScore_Add("tie", 10); // equal to the 10th: no entry
    EXPECT_FALSE(g_HighScore_Changed);
    EXPECT_EQ(NameAt(10), "p10");

    HighScore_Add("eleven", 11); // one more: 10th place, the old 10th drops
    EXPECT_TRUE(g_HighScore_Changed);
    EXPECT_EQ(NameAt(10), "eleven");
    EXPECT_EQ(HighScore_Value(10), 11);
    EXPECT_EQ(NameAt(9), "p9");

    HighScore_Add("best", 100); // equal to the best: placed second
    EXPECT_EQ(NameAt(1), "p1");
    EXPECT_EQ(NameAt(2), "best");
    EXPECT_EQ(NameAt(3), "p2");
    EXPECT_EQ(NameAt(10), "p9");

    HighScore_Add(nullptr, 1000);
    EXPECT_EQ(NameAt(1), "<null>");
    EXPECT_EQ(HighScore_Value(1), 1000);
}

TEST_F(HighScore, PositionsOutsideTheTableGiveTheEmptyAnswer) {
    FillTen();
    g_asserts = 0;
    g_pAssertHook = CountAssert;
    for (int position : {0, -1, 11, 1000}) {
        const char* name = "untouched";
        HighScore_Name(name, position);
        EXPECT_EQ(name, nullptr) << position;
        EXPECT_EQ(HighScore_Value(position), 0) << position;
    }
    EXPECT_EQ(g_asserts, 0);
}

TEST_F(HighScore, FileLayout) {
    HighScore_Add("Alice", 0x01020304); // 5 bytes: 3 bytes of padding
    HighScore_Add(nullptr, -5);         // not above any of the zeros: not entered
    HighScore_Add("Bobby", 7);
    HighScore_Add(nullptr, 6);
    FINALIZE_Score();
    EXPECT_FALSE(g_HighScore_Changed);

    std::vector<unsigned char> file = ReadFile();
    std::vector<unsigned char> expected = {'H', 'I', 'S', 'C'};
    PutU32(expected, 0); // length, patched below
    PutU32(expected, 5);
    expected.insert(expected.end(), {'A', 'l', 'i', 'c', 'e', 0xF0, 0xF0, 0xF0});
    PutU32(expected, 0x01020304);
    PutU32(expected, 5);
    expected.insert(expected.end(), {'B', 'o', 'b', 'b', 'y', 0xF0, 0xF0, 0xF0});
    PutU32(expected, 7);
    PutU32(expected, 0); // no name
    PutU32(expected, 6);
    for (int i = 0; i < 7; ++i) {
        PutU32(expected, 8);
        expected.insert(expected.end(), {'<', 'n', 'o', 'b', 'o', 'd', 'y', '>'});
        PutU32(expected, 0);
    }
    uint32_t total = (uint32_t)expected.size();
    memcpy(&expected[4], &total, 4);
    EXPECT_EQ(file, expected);
}

TEST_F(HighScore, SaveAndLoadRoundTrip) {
    FillTen();
    HighScore_Add(nullptr, 55);
    HighScore_Add("\xC3\xA9l\xC3\xA8ve", 95);
    FINALIZE_Score();

    std::vector<std::string> names;
    std::vector<int> scores;
    for (int p = 1; p <= 10; ++p) {
        names.push_back(NameAt(p));
        scores.push_back(HighScore_Value(p));
    }
    HighScore_Clear();
    g_HighScore_Changed = true;
    HighScore_InitLoad();
    EXPECT_FALSE(g_HighScore_Changed);
    for (int p = 1; p <= 10; ++p) {
        EXPECT_EQ(NameAt(p), names[p - 1]) << p;
        EXPECT_EQ(HighScore_Value(p), scores[p - 1]) << p;
    }
    EXPECT_EQ(NameAt(7), "<null>");
}

TEST_F(HighScore, UnchangedTableIsNotWritten) {
    HighScore_InitLoad(); // no file: the cleared table stays, marked unchanged
    FINALIZE_Score();
    EXPECT_FALSE(LoadSave::SaveFileExists("hiscore.dat"));
    EXPECT_EQ(NameAt(1), "<nobody>");
}

TEST_F(HighScore, LongNamesAreCutSoLaterEntriesSurvive) {
    std::string longName(251, 'a');
    longName += "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"; // three 3-byte characters: 260 bytes
    HighScore_Add(longName.c_str(), 50);
    HighScore_Add("second", 40);
    FINALIZE_Score();
    HighScore_Clear();
    HighScore_InitLoad();
    // 256 bytes would split the second character: cut before it.
    EXPECT_EQ(NameAt(1), longName.substr(0, 254));
    EXPECT_EQ(NameAt(2), "second");
    EXPECT_EQ(HighScore_Value(2), 40);
}

TEST_F(HighScore, BadFilesLeaveTheTableAlone) {
    auto record = [](std::vector<unsigned char>& out, const std::string& name, int32_t score) {
        PutU32(out, (uint32_t)name.size());
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), (4 - name.size() % 4) % 4, 0xF0);
        PutU32(out, (uint32_t)score);
    };
    auto file = [&](std::vector<unsigned char> entries, int delta = 0, const char* magic = "HISC") {
        std::vector<unsigned char> out(magic, magic + 4);
        PutU32(out, (uint32_t)(entries.size() + 8 + delta));
        out.insert(out.end(), entries.begin(), entries.end());
        return out;
    };

    // Foreign magic, a recorded length past the end, and a file too short for a header.
    std::vector<unsigned char> one;
    record(one, "x", 9);
    for (const auto& bytes : {file(one, 0, "HISX"), file(one, 1), std::vector<unsigned char>{'H', 'I'}}) {
        WriteRaw(bytes);
        HighScore_InitLoad();
        EXPECT_EQ(NameAt(1), "<nobody>");
        EXPECT_EQ(HighScore_Value(1), 0);
    }

    // A name longer than 256 bytes stops the read: earlier entries are taken.
    std::vector<unsigned char> entries;
    record(entries, "first", 9);
    record(entries, std::string(257, 'n'), 8);
    record(entries, "third", 7);
    WriteRaw(file(entries));
    HighScore_InitLoad();
    EXPECT_EQ(NameAt(1), "first");
    EXPECT_EQ(NameAt(2), "<nobody>");
    EXPECT_EQ(NameAt(3), "<nobody>");

    // An entry that runs past the recorded length stops the read the same way.
    HighScore_Clear();
    entries.clear();
    record(entries, "first", 9);
    PutU32(entries, 200);
    entries.insert(entries.end(), {'a', 'b'});
    WriteRaw(file(entries));
    HighScore_InitLoad();
    EXPECT_EQ(NameAt(1), "first");
    EXPECT_EQ(HighScore_Value(1), 9);
    EXPECT_EQ(NameAt(2), "<nobody>");
}

TEST_F(HighScore, LoadRemovesTemporariesOfKilledWrites) {
    // A table write goes through "hiscore.dat.<pid>.<n>~"; one whose process
    // died is removed at the next load, nothing else is.
    const std::string save = GetSavePrePend();
    const std::string mine = "hiscore.dat." + std::to_string(getpid()) + ".0~";
    const char* kept[] = {"hiscore.dat.99999999~", "hiscore.dat.99999999.1~x", "hiscore.dat.x99999999.1~",
                          "hiscore.dat.tmp",       "other.dat.99999999.1~",    "hiscore.dat.99999999.~"};
    for (const char* name : kept)
        std::ofstream(save + name) << "keep";
    std::ofstream(save + mine) << "a write under way";
    std::ofstream(save + "hiscore.dat.99999999.3~") << "left by a killed write";
    std::filesystem::create_directory(save + "hiscore.dat.99999998.1~");
    HighScore_InitLoad();
    EXPECT_FALSE(std::filesystem::exists(save + "hiscore.dat.99999999.3~"));
    for (const char* name : kept)
        EXPECT_TRUE(std::filesystem::exists(save + name)) << name;
    EXPECT_TRUE(std::filesystem::exists(save + mine));
    EXPECT_TRUE(std::filesystem::is_directory(save + "hiscore.dat.99999998.1~"));
}

} // namespace
