// The save-area and bundle file layer over real folders: prefixes, name
// mapping, and whole-file reads and writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/support/files/load_save.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/common/temp_save_area.h"

namespace fs = std::filesystem;

namespace {

// A save area under <root>/data and a bundle at <root>/game, restored after.
class LoadSaveTest : public testing::Test {
protected:
    void SetUp() override {
        area.emplace("farolt-ls", "data");
        root = area->Folder();
        area->SetGameFile("game/game.ios");
        save = area->SaveArea();
        bundle = root.string() + "/game/";
    }
    void TearDown() override { area.reset(); }
    static std::string SaveName(const char* name) {
        char out[4096];
        LoadSave::_GetSaveFileName(out, sizeof out, name);
        return out;
    }
    static std::string BundleName(const char* name) {
        char out[4096];
        LoadSave::_GetBundleFileName(out, sizeof out, name);
        return out;
    }
    // len by reference: it is set by the read that is the other argument.
    static std::string ReadAll(unsigned char* data, const unsigned& len) {
        std::string out = data ? std::string(reinterpret_cast<char*>(data), len) : "<null>";
        if (data) {
            EXPECT_EQ(data[len], 0);
        }
        MemoryManager::Free(data);
        return out;
    }

    std::optional<testsupport::TempSaveArea> area;
    fs::path root;
    std::string save, bundle;
};

std::vector<std::string> s_lines;
void Capture(bool, const char* text) {
    s_lines.push_back(text);
}

} // namespace

TEST_F(LoadSaveTest, PrefixesFollowTheEnvironmentAndTheGameFile) {
    EXPECT_EQ(std::string(GetSavePrePend()), save);
    EXPECT_TRUE(fs::is_directory(save)); // created on first use
    EXPECT_EQ(std::string(GetFilePrePend()), bundle);

    setenv("XDG_DATA_HOME", (root / "other").c_str(), 1);
    EXPECT_EQ(std::string(GetSavePrePend()), save); // kept until reset
    LoadSave_ResetPrefixes();
    EXPECT_EQ(std::string(GetSavePrePend()), root.string() + "/other/velmora/");

    // A game file without a folder lives in the current folder.
    LoadSave_SetGameFile("game.ios");
    EXPECT_EQ(std::string(GetFilePrePend()), fs::current_path().string() + "/");
    // Without a game file the bundle is the executable's folder.
    LoadSave_SetGameFile(nullptr);
    EXPECT_EQ(std::string(GetFilePrePend()), fs::path(GetExeName()).parent_path().string() + "/");
    EXPECT_EQ(fs::path(GetExeName()).filename(), "tests_support");
}

TEST_F(LoadSaveTest, NameMapping) {
    struct Case {
        const char* name;
        std::string inSave;   // expected _GetSaveFileName
        std::string inBundle; // expected _GetBundleFileName
    };
    const Case cases[] = {
        {"My Save.DAT", save + "My Save.DAT", bundle + "my_save.dat"},
        {"Dir\\Sub\\A B.txt", save + "Dir/Sub/A B.txt", bundle + "dir/sub/a_b.txt"},
        {"a/./b/../c.txt", save + "a/c.txt", bundle + "a/c.txt"},
        {"../x", "", ""},
        {"a/../../x", "", ""},
        {"..\\x", "", ""},
        {"/etc/passwd", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveName(c.name), c.inSave);
        EXPECT_EQ(BundleName(c.name), c.inBundle);
    }
    // Absolute names inside their own place stay as they are (not lower-cased),
    // but not inside the other place.
    std::string inSave = save + "Keep Me.txt", inBundle = bundle + "Keep Me.txt";
    EXPECT_EQ(SaveName(inSave.c_str()), inSave);
    EXPECT_EQ(BundleName(inBundle.c_str()), inBundle);
    EXPECT_EQ(SaveName(inBundle.c_str()), "");
    std::string lookalike = root.string() + "/data/velmora-other/x";
    EXPECT_EQ(SaveName(lookalike.c_str()), "");

    char out[4096] = "junk";
    EXPECT_EQ(LoadSave::_GetSaveFileName(out, sizeof out, nullptr), -1);
    EXPECT_STREQ(out, "");
    // A result that does not fit is refused whole, never cut short.
    char small[8] = "junk";
    EXPECT_EQ(LoadSave::_GetSaveFileName(small, sizeof small, "file.txt"), 0);
    EXPECT_STREQ(small, "");
}

TEST_F(LoadSaveTest, WriteReadRemoveRoundTrip) {
    const char bytes[] = {'a', '\0', 'b', '\n', 'c'};
    ASSERT_TRUE(LoadSave::WriteFile("Slot 1/sub/state.bin", bytes, sizeof bytes));
    EXPECT_TRUE(fs::exists(save + "Slot 1/sub/state.bin")); // spelling kept in the save area
    EXPECT_TRUE(LoadSave::SaveFileExists("Slot 1/sub/state.bin"));

    unsigned len = 99;
    EXPECT_EQ(ReadAll(LoadSave::ReadSaveFile("Slot 1/sub/state.bin", &len), len), std::string(bytes, 5));

    ASSERT_TRUE(LoadSave::WriteFile("Slot 1/sub/state.bin", "xy", 2)); // replaces, shorter
    EXPECT_EQ(ReadAll(LoadSave::ReadSaveFile("Slot 1/sub/state.bin", &len), len), "xy");
    ASSERT_TRUE(LoadSave::WriteFile("empty", "", 0));
    EXPECT_EQ(ReadAll(LoadSave::ReadSaveFile("empty", &len), len), "");
    // No stray sibling files are left behind by the replacing write.
    EXPECT_EQ(std::distance(fs::directory_iterator(save + "Slot 1/sub"), fs::directory_iterator()), 1);

    EXPECT_TRUE(LoadSave::RemoveSaveFile("Slot 1/sub/state.bin"));
    EXPECT_FALSE(LoadSave::SaveFileExists("Slot 1/sub/state.bin"));
    EXPECT_FALSE(LoadSave::RemoveSaveFile("Slot 1/sub/state.bin"));

    EXPECT_FALSE(LoadSave::WriteFile("../escaped.txt", "x", 1));
    EXPECT_FALSE(fs::exists(root / "data" / "escaped.txt"));
    EXPECT_FALSE(LoadSave::WriteFile(nullptr, "x", 1));
    EXPECT_FALSE(LoadSave::_WriteFile((root / "no" / "folder").c_str(), "x", 1));
    // A write that fails after the file opened is a failure, not a success.
    EXPECT_FALSE(LoadSave::_WriteFile("/dev/full", "x", 1));
}

TEST_F(LoadSaveTest, BundleReadsUseLowerCaseNamesAndStayInside) {
    std::ofstream(bundle + "my_save.dat") << "from bundle";
    std::ofstream(root / "secret.txt") << "outside";
    unsigned len = 0;
    EXPECT_TRUE(LoadSave::BundleFileExists("My Save.DAT"));
    EXPECT_EQ(ReadAll(LoadSave::ReadBundleFile("My Save.DAT", &len), len), "from bundle");
    EXPECT_EQ(LoadSave::ReadBundleFile("../secret.txt", &len), nullptr);
    EXPECT_EQ(LoadSave::ReadBundleFile((root / "secret.txt").c_str(), &len), nullptr);
    EXPECT_EQ(len, 0u);

    // A readable name as given wins when the rules accept it.
    std::string absolute = bundle + "my_save.dat";
    EXPECT_EQ(ReadAll(LoadSave::ReadBundleFile(absolute.c_str(), &len), len), "from bundle");
}

TEST_F(LoadSaveTest, ReadFailuresAreLoggedAndReturnNull) {
    s_lines.clear();
    g_pConsoleListener = Capture;
    std::string missing = (root / "missing.bin").string();
    unsigned len = 7;
    EXPECT_EQ(LoadSave::_ReadFile(missing.c_str(), &len), nullptr);
    EXPECT_EQ(LoadSave::_ReadFile(root.c_str(), &len), nullptr); // a folder
    g_pConsoleListener = nullptr;
    EXPECT_EQ(len, 0u);
    ASSERT_EQ(s_lines.size(), 4u);
    EXPECT_EQ(s_lines[0].rfind("_ReadFile : " + missing + " No such file", 0), 0u) << s_lines[0];
    EXPECT_EQ(s_lines[1], "filename is " + missing + "\n");
    EXPECT_NE(s_lines[2].find("Is a directory"), std::string::npos);
    EXPECT_EQ(LoadSave::ReadSaveFile(nullptr, &len), nullptr);
}

TEST_F(LoadSaveTest, DirectoryHelpers) {
    fs::create_directories(root / "tree" / "a" / "b");
    std::ofstream(root / "tree" / "a" / "b" / "f") << "x";
    EXPECT_TRUE(DirectoryExists((root / "tree").c_str()));
    EXPECT_FALSE(DirectoryExists((root / "tree" / "a" / "b" / "f").c_str()));
    EXPECT_TRUE(LoadSave::_FileExists((root / "tree" / "a" / "b" / "f").c_str()));
    iDeleteDirectory((root / "tree").c_str());
    EXPECT_FALSE(fs::exists(root / "tree"));
    iDeleteDirectory(nullptr);
    EXPECT_FALSE(DirectoryExists(nullptr));
    EXPECT_FALSE(LoadSave::_FileExists(nullptr));
}

TEST_F(LoadSaveTest, SymbolicLinksLeadingOutsideTheSaveAreaAreRefused) {
    fs::create_directories(save);
    fs::create_directories(root / "outside");
    std::ofstream(root / "outside" / "secret.txt") << "secret";
    fs::create_symlink(root / "outside" / "secret.txt", save + "file_out");
    fs::create_symlink(root / "outside", save + "dir_out");
    std::ofstream(save + "real.dat") << "old";
    fs::create_symlink(save + "real.dat", save + "file_in");
    fs::create_symlink(save + "missing.dat", save + "broken");
    auto secret = [&] {
        std::ifstream in(root / "outside" / "secret.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    unsigned len = 7;
    for (const char* name : {"file_out", "dir_out/secret.txt", "broken"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadSave::ReadSaveFile(name, &len), nullptr);
        EXPECT_EQ(len, 0u);
        EXPECT_FALSE(LoadSave::SaveFileExists(name));
        EXPECT_FALSE(LoadSave::WriteFile(name, "x", 1));
    }
    std::string absolute = save + "dir_out/secret.txt";
    EXPECT_EQ(LoadSave::ReadBundleFile(absolute.c_str(), &len), nullptr);
    EXPECT_FALSE(LoadSave::WriteFile("dir_out/new/deeper.dat", "x", 1)); // no folders made outside
    EXPECT_FALSE(LoadSave::RemoveSaveFile("dir_out/secret.txt"));
    EXPECT_EQ(secret(), "secret");
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "outside"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_symlink(save + "file_out"));
    EXPECT_TRUE(fs::is_symlink(save + "broken"));
    EXPECT_FALSE(fs::exists(save + "missing.dat"));

    // A link that stays inside works, and the write replaces the file it leads
    // to (through a temporary, leaving the link a link).
    ASSERT_TRUE(LoadSave::WriteFile("file_in", "new", 3));
    EXPECT_TRUE(fs::is_symlink(save + "file_in"));
    EXPECT_EQ(ReadAll(LoadSave::ReadSaveFile("file_in", &len), len), "new");
    EXPECT_EQ(ReadAll(LoadSave::ReadSaveFile("real.dat", &len), len), "new");
    // Removing a link removes the link only.
    EXPECT_TRUE(LoadSave::RemoveSaveFile("file_out"));
    EXPECT_FALSE(fs::is_symlink(save + "file_out"));
    EXPECT_EQ(secret(), "secret");
}

TEST_F(LoadSaveTest, SaveAreaReachedThroughALinkStillWorks) {
    // The save area's own path may run through links (a data folder on
    // another disk, say).
    fs::create_directories(root / "real_home");
    fs::create_symlink(root / "real_home", root / "linked_home");
    setenv("XDG_DATA_HOME", (root / "linked_home").c_str(), 1);
    LoadSave_ResetPrefixes();
    ASSERT_TRUE(LoadSave::WriteFile("Slot/a.dat", "abc", 3));
    unsigned len = 0;
    EXPECT_EQ(ReadAll(LoadSave::ReadSaveFile("Slot/a.dat", &len), len), "abc");
    EXPECT_TRUE(fs::exists(root / "real_home" / "velmora" / "Slot" / "a.dat"));
    EXPECT_TRUE(LoadSave::RemoveSaveFile("Slot/a.dat"));
}
