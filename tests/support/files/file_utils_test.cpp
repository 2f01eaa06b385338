// Path splitting, directory creation, existence across the save area and the
// bundle, the temporary folder and the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/support/files/load_save.h"
#include "engine/support/files/file_utils.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "tests/common/temp_save_area.h"

namespace fs = std::filesystem;

namespace {

// Takes ownership of an engine-allocated text and gives it back as a string.
std::string Take(char* text) {
    std::string out = text ? text : "<null>";
    MemoryManager::Free(text);
    return out;
}

// A fresh folder under the system temporary folder, removed afterwards.
class TempFolder : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/farolt-fu-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

std::vector<std::string> s_asserts;
void RecordAssert(const char* condition, const char*, int) {
    s_asserts.push_back(condition);
}

} // namespace

TEST(FileUtils, PathSplitting) {
    struct Case {
        const char* path;
        const char* name;
        const char* ext;
        const char* dir;
        const char* dirWithDelimiter;
    };
    const Case cases[] = {
        {"a/b\\c.txt", "c.txt", ".txt", "a/b", "a/b\\"},
        {"dir/file", "file", "", "dir", "dir/"},
        {"/file", "file", "", "", "/"},
        {"archive.tar.gz", "archive.tar.gz", ".gz", "", ""},
        {"dir.d/file", "file", "", "dir.d", "dir.d/"},
        {"caf\xC3\xA9/n\xC3\xA9.png", "n\xC3\xA9.png", ".png", "caf\xC3\xA9", "caf\xC3\xA9/"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Take(ExtractFileName(c.path)), c.name);
        EXPECT_EQ(Take(ExtractFileExt(c.path)), c.ext);
        EXPECT_EQ(Take(ExtractFilePath(c.path, false)), c.dir);
        EXPECT_EQ(Take(ExtractFilePath(c.path, true)), c.dirWithDelimiter);
        EXPECT_EQ(Take(ExtractFileDrive(c.path)), c.path);
    }
    EXPECT_EQ(Take(ExtractFileName(nullptr)), "");
}

TEST(FileUtils, DelimiterTests) {
    EXPECT_FALSE(IsPathDelimiter("/abc", 0));
    EXPECT_TRUE(IsPathDelimiter("a/b", 1));
    EXPECT_TRUE(IsPathDelimiter("a\\b", 1));
    EXPECT_FALSE(IsPathDelimiter("a/", 2)); // the terminator
    EXPECT_FALSE(IsPathDelimiter("a/", 99));
    EXPECT_FALSE(IsPathDelimiter(nullptr, 1));

    char dir[] = "dir/";
    EXPECT_STREQ(ExcludeTrailingPathDelimiter(dir), "dir");
    char root[] = "/";
    EXPECT_STREQ(ExcludeTrailingPathDelimiter(root), "/");
}

TEST_F(TempFolder, ForceDirectoriesCreatesNestedFolders) {
    std::string deep = (root / "a" / "b" / "c").string() + "/";
    EXPECT_TRUE(ForceDirectories(deep.c_str()));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
    EXPECT_EQ(deep.back(), '/');                 // the caller's text is left alone
    EXPECT_TRUE(ForceDirectories(deep.c_str())); // already there

    std::string mixed = root.string() + "\\x\\y";
    EXPECT_TRUE(ForceDirectories(mixed.c_str()));
    EXPECT_TRUE(fs::is_directory(root / "x" / "y"));

    // Short relative paths are created too, not just reported as done.
    fs::path cwd = fs::current_path();
    fs::current_path(root);
    EXPECT_TRUE(ForceDirectories("ab"));
    EXPECT_TRUE(fs::is_directory(root / "ab"));
    fs::current_path(cwd);

    EXPECT_FALSE(ForceDirectories(nullptr));
    EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(TempFolder, ForceDirectoriesFailsWhenAParentCannotBeMade) {
    std::ofstream(root / "file") << "x";
    std::string below = (root / "file" / "sub" / "deeper").string();
    EXPECT_FALSE(ForceDirectories(below.c_str()));
    EXPECT_FALSE(fs::exists(root / "file" / "sub"));
}

TEST_F(TempFolder, DestroyDirRemovesATree) {
    fs::create_directories(root / "t" / "u");
    std::ofstream(root / "t" / "u" / "f") << "x";
    DestroyDir((root / "t").c_str());
    EXPECT_FALSE(fs::exists(root / "t"));
    DestroyDir(nullptr);
}

TEST_F(TempFolder, FileExistsLooksInTheSaveAreaThenTheBundle) {
    testsupport::TempSaveArea area("farolt-fu", "data");
    fs::create_directories(root / "game");
    LoadSave_SetGameFile((root / "game" / "game.ios").c_str());

    std::string saveArea = GetSavePrePend(); // created on first use
    std::ofstream(saveArea + "saved.txt") << "s";
    std::ofstream(root / "game" / "shipped.txt") << "b";
    std::ofstream(root / "outside.txt") << "o";
    EXPECT_TRUE(FileExists("saved.txt"));
    EXPECT_TRUE(FileExists("shipped.txt"));
    EXPECT_TRUE(FileExists("Shipped.TXT")); // bundle names are looked up in lower case
    EXPECT_FALSE(FileExists("missing.txt"));
    EXPECT_FALSE(FileExists("../outside.txt"));

    LoadSave_SetGameFile(nullptr);
}

TEST(FileUtils, TempFilesAreUniqueNamesInsideTheTempFolder) {
    std::string dir = Take(File_TempDir());
    ASSERT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(Take(File_TempDir()), dir); // one folder per process

    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        std::string name = Take(File_TempFile(".tmp"));
        ASSERT_EQ(name.compare(0, dir.size() + 1, dir + "/"), 0) << name;
        ASSERT_EQ(name.substr(name.size() - 4), ".tmp");
        ASSERT_FALSE(fs::exists(name));
        std::ofstream(name) << "x"; // taken names must not come back
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 50u);

    s_asserts.clear();
    g_pAssertHook = RecordAssert;
    std::string bare = Take(File_TempFile(nullptr));
    g_pAssertHook = OvAssertDefault;
    ASSERT_EQ(s_asserts.size(), 1u);
    EXPECT_EQ(s_asserts[0], "ext != NULL");
    EXPECT_EQ(bare.find('.', dir.size()), std::string::npos);

    DestroyTempDir();
    EXPECT_FALSE(fs::exists(dir));
    std::string again = Take(File_TempDir());
    EXPECT_TRUE(fs::is_directory(again));
    FINALIZE_Support_File();
    EXPECT_FALSE(fs::exists(again));
}

TEST(FileUtils, EnvironmentVariables) {
    setenv("FAROLT_TEST_VAR", "value here", 1);
    EXPECT_EQ(Take(EnvironmentGetVariable("FAROLT_TEST_VAR")), "value here");
    unsetenv("FAROLT_TEST_VAR");
    EXPECT_EQ(EnvironmentGetVariable("FAROLT_TEST_VAR"), nullptr);
    EXPECT_EQ(EnvironmentGetVariable(nullptr), nullptr);
}
