// IniFile: what the parser keeps from hand-written and foreign texts, the
// written form and its order, changes, and the write to the save area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/builtins/ini_file.h"
#include "engine/host/engine_services.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/common/temp_save_area.h"

namespace {

std::string Written(IniFile& ini) {
    char* text = ini.WriteIniFile();
    std::string s = text;
    MemoryManager::Free(text);
    return s;
}

std::string Value(const IniFile& ini, const char* section, const char* key) {
    const char* v = ini.GetKey(section, key);
    return v != nullptr ? v : "<missing>";
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(IniFileText, ParsedTextIsWrittenBackInReverseOrderWithCrLf) {
    IniFile ini;
    ini.SetText("[a]\nx=1\ny=2\n[b]\nz=3\n");
    EXPECT_EQ(Written(ini), "[b]\r\nz=\"3\"\r\n[a]\r\ny=\"2\"\r\nx=\"1\"\r\n");
}

TEST(IniFileText, ValuesReadFromHandWrittenLines) {
    const struct {
        const char* text;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"[a]\r\nx=1\r\ny = hello world ; note\r\n", "a", "y", "hello world"},
        {"[a]\r\nq=\"semi;colon\" trailing\r\n", "a", "q", "semi;colon"},
        {"[a]\r\nq='it''s'\r\n", "a", "q", "it"},
        {"[a]\nk=\n[b]\nm=2\n", "a", "k", "<missing>"},
        {"[a]\nk=\n[b]\nm=2\n", "b", "m", "2"},
        {"k=v\n[a]\nx=1\n", "a", "k", "<missing>"},
        {"\xEF\xBB\xBF[a]\nx=1\n", "a", "x", "1"},
        {"[A]\nx=1\n", "a", "x", "<missing>"},
    };
    for (const auto& c : cases) {
        IniFile ini;
        ini.SetText(c.text);
        EXPECT_EQ(Value(ini, c.section, c.key), c.expected) << c.text;
    }
}

TEST(IniFileText, ChangesSetTheDirtyFlagAndKeepTheListOrder) {
    IniFile ini;
    ini.SetText("[a]\nx=1\n[a]\ny=2\n");
    EXPECT_FALSE(ini.m_Dirty);
    EXPECT_EQ(Value(ini, "a", "x"), "<missing>"); // only the later block is searched
    EXPECT_TRUE(ini.SetKey("a", "n", "new"));
    EXPECT_TRUE(ini.SetKey("c", "k", nullptr));
    EXPECT_TRUE(ini.m_Dirty);
    EXPECT_FALSE(ini.SetKey("a", nullptr, "v"));
    EXPECT_EQ(Written(ini), "[c]\r\nk=\"\"\r\n[a]\r\nn=\"new\"\r\ny=\"2\"\r\n[a]\r\nx=\"1\"\r\n");
    EXPECT_FALSE(ini.m_Dirty);

    EXPECT_TRUE(ini.DeleteKey("a", "y"));
    EXPECT_FALSE(ini.DeleteKey("a", "y"));
    EXPECT_TRUE(ini.DeleteSection("a"));
    EXPECT_FALSE(ini.DeleteSection("zz"));
    EXPECT_EQ(Written(ini), "[c]\r\nk=\"\"\r\n[a]\r\nx=\"1\"\r\n");
}

TEST(IniFileText, ForeignWriterFileReadsRight) {
    testsupport::TempSaveArea area("ini_file");
    const std::string path = area.SaveArea() + "foreign.ini";
    std::filesystem::create_directories(area.SaveArea());
    const std::string script = "import configparser\n"
                               "c = configparser.ConfigParser()\n"
                               "c.optionxform = str\n"
                               "c['Video'] = {'Width': '1280', 'Title': 'my game'}\n"
                               "c['Audio'] = {'volume': '0.5'}\n"
                               "c.write(open('" +
                               path + "', 'w'))\n";
    const std::string command = "python3 -c \"" + script + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    IniFile ini("foreign.ini", false);
    EXPECT_EQ(Value(ini, "Video", "Width"), "1280");
    EXPECT_EQ(Value(ini, "Video", "Title"), "my game");
    EXPECT_EQ(Value(ini, "Audio", "volume"), "0.5");
    EXPECT_EQ(ini.ReadInt("Video", "Width", -1), 1280);
}

TEST(IniFileText, WritesOnlyWhenDirtyAndReplacesTheOldFileWhole) {
    testsupport::TempSaveArea area("ini_file");
    const std::string path = area.SaveArea() + "cfg/game.ini";
    {
        IniFile ini("cfg/game.ini", false);
        Written(ini);
        EXPECT_FALSE(std::filesystem::exists(path)); // not changed: nothing written
        ini.SetKey("s", "k", "a long first value");
        Written(ini);
    }
    EXPECT_EQ(FileText(path), "[s]\r\nk=\"a long first value\"\r\n");
    {
        IniFile ini("cfg/game.ini", false);
        ini.SetKey("s", "k", "v");
        // The flush command writes at once and stores nothing.
        EXPECT_TRUE(ini.SetKey("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
        EXPECT_EQ(ini.GetSection("SYSTEM_COMMAND"), nullptr);
        EXPECT_EQ(FileText(path), "[s]\r\nk=\"v\"\r\n");
    }
    // Written through a temporary renamed over the file: none is left behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(area.SaveArea() + "cfg"))
        entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1);
}
