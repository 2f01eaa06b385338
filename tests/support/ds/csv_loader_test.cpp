// CSV files into grids: lines, quoting, the column count, size limits and
// where the file is read from. Files are real, in a temporary save area.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/support/files/load_save.h"
#include "engine/support/console.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/ds/csv_loader.h"
#include "engine/support/ds/ds_grid.h"
#include "engine/support/ds/ds_handles.h"
#include "tests/common/temp_save_area.h"

namespace {

std::vector<std::string>* g_lines = nullptr;
void Capture(bool, const char* text) {
    if (g_lines) g_lines->push_back(text);
}

class CsvTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_area.emplace("csv_test");
        m_home = m_area->Folder();
        g_lines = &m_lines;
        g_pConsoleListener = Capture;
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        g_lines = nullptr;
        FreeAllDataStructures();
        LoadSave_SetGameFile(nullptr);
        m_area.reset();
    }
    void Save(const char* name, const std::string& bytes) {
        ASSERT_TRUE(LoadSave::WriteFile(name, bytes.data(), (int)bytes.size()));
    }
    // The grid of index as rows of cells: strings as they are, numbers as "#<n>".
    static std::vector<std::vector<std::string>> Cells(int index) {
        std::vector<std::vector<std::string>> rows;
        CDS_Grid* g =
            DsTableGet(Function_Data_Structures::thegrids, Function_Data_Structures::gridnumb, index);
        if (g == nullptr) return rows;
        for (int y = 0; y < g->GetHeight(); ++y) {
            rows.emplace_back();
            for (int x = 0; x < g->GetWidth(); ++x) {
                RValue* c = g->GetCell(x, y);
                rows.back().push_back(c->kind == VALUE_STRING ? std::string(c->pRefString->get())
                                                              : "#" + std::to_string((int)c->val));
            }
        }
        return rows;
    }
    std::optional<testsupport::TempSaveArea> m_area;
    std::filesystem::path m_home;
    std::vector<std::string> m_lines;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(CsvTest, LinesFieldsAndQuotes) {
    struct Case {
        const char* label;
        std::string text;
        Rows expected;
    };
    const Case cases[] = {
        {"CR LF, empty line, extra field dropped", "a,b\r\n\r\n1,2,3\r\n", {{"a", "b"}, {"1", "2"}}},
        {"quoted comma", "x,\"y,z\"", {{"x", "y,z"}}},
        {"doubled quotes inside a quoted field", "\"say \"\"hi\"\"\",b", {{"say \"hi\"", "b"}}},
        {"numbers stay strings", "42,-1.5", {{"42", "-1.5"}}},
        {"missing fields stay 0", "a,b,c\nd", {{"a", "b", "c"}, {"d", "#0", "#0"}}},
        {"empty fields are empty strings", "a,,b\n,,", {{"a", "", "b"}, {"", "", ""}}},
        {"LF, CR and leading breaks", "\n\r\na\rb\n\nc", {{"a"}, {"b"}, {"c"}}},
        {"text ends at a zero byte", std::string("a,b\nc\0d,e\nf", 11), {{"a", "b"}, {"c", "#0"}}},
        {"quote opening a later field", "1,\"2,3\",4", {{"1", "2,3", "4"}}},
        {"quoted comma in the first line counts as text", "\"a,b\",c\n1,2,3", {{"a,b", "c"}, {"1", "2"}}},
        {"lone quote inside a plain field", "ab\"c,d", {{"abc", "d"}}},
        {"unclosed quote keeps commas", "\"a,b", {{"a,b"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "table" + std::to_string(n++) + ".csv";
        Save(name.c_str(), c.text);
        int index = LoadCSV(name.c_str());
        ASSERT_GE(index, 0) << c.label;
        EXPECT_EQ(Cells(index), c.expected) << c.label;
    }
}

TEST_F(CsvTest, NothingToReadGivesMinusOne) {
    Save("empty.csv", "");
    Save("breaks.csv", "\r\n\n\r");
    Save("zero.csv", std::string("\0a,b", 4));
    int before = Function_Data_Structures::gridnumb;
    EXPECT_EQ(LoadCSV("missing.csv"), -1);
    EXPECT_EQ(LoadCSV("empty.csv"), -1);
    EXPECT_EQ(LoadCSV("breaks.csv"), -1);
    EXPECT_EQ(LoadCSV("zero.csv"), -1);
    EXPECT_EQ(LoadCSV(nullptr), -1);
    EXPECT_EQ(Function_Data_Structures::gridnumb, before);
}

TEST_F(CsvTest, TooManyCellsIsRefusedWithoutAGrid) {
    // 20001 columns x 7000 rows is past the grid limit, from a 34 KB file.
    std::string text(20000, ',');
    text += "\n";
    for (int i = 1; i < 7000; ++i)
        text += "x\n";
    Save("huge.csv", text);
    int before = Function_Data_Structures::gridnumb;
    EXPECT_EQ(LoadCSV("huge.csv"), -1);
    EXPECT_EQ(Function_Data_Structures::gridnumb, before);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_NE(m_lines[0].find("huge.csv has 7000 rows of 20001 columns"), std::string::npos) << m_lines[0];

    // A wide but allowed file loads whole.
    Save("wide.csv", std::string(5000, ',') + "\n1");
    int index = LoadCSV("wide.csv");
    ASSERT_GE(index, 0);
    Rows rows = Cells(index);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size(), 5001u);
    EXPECT_EQ(rows[1][0], "1");
    EXPECT_EQ(rows[1][5000], "#0");
}

TEST_F(CsvTest, SaveAreaComesBeforeTheBundle) {
    std::filesystem::path bundle = m_home / "bundle";
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle / "game.dat") << "x";
    std::ofstream(bundle / "levels.csv") << "from,bundle";
    std::ofstream(bundle / "only.csv") << "bundle only";
    LoadSave_SetGameFile((bundle / "game.dat").c_str());
    Save("levels.csv", "from,save");
    EXPECT_EQ(Cells(LoadCSV("levels.csv")), (Rows{{"from", "save"}}));
    EXPECT_EQ(Cells(LoadCSV("only.csv")), (Rows{{"bundle only"}}));
}

} // namespace
