// The save-area and bundle file layer over real folders: prefixes, name
// mapping, whitelists, and whole-file reads and writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/support/console.h"
#include "engine/support/files/file_whitelist.h"
#include "engine/support/files/load_save.h"
#include "engine/support/files/ov_file.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/run_globals.h"
#include "tests/support/files/file_layer_fixture.h"

namespace fs = std::filesystem;

namespace {

class LoadSaveTest : public FileLayerTest {
protected:
    static std::string SaveName(const char* name) {
        char out[kLoadSavePathSize];
        LoadSave::_GetSaveFileName(out, sizeof out, name);
        return out;
    }
    static std::string BundleName(const char* name) {
        char out[kLoadSavePathSize];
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
};

std::vector<std::string> s_lines;
void Capture(bool, const char* text) {
    s_lines.push_back(text);
}

} // namespace

TEST_F(LoadSaveTest, PrefixesFollowTheEnvironmentAndTheGameFile) {
    EXPECT_EQ(pathForDataFile() + "/", save);
    EXPECT_TRUE(fs::is_directory(save)); // created by the call
    EXPECT_EQ(std::string(GetSavePrePend()), save);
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
    // An absolute save-area name stays as it is. An absolute bundle name is
    // lower-cased below the prefix unless it exists as spelled; in the save
    // area it takes the same place as the relative name.
    std::string inSave = save + "Keep Me.txt", inBundle = bundle + "Keep Me.txt";
    EXPECT_EQ(SaveName(inSave.c_str()), inSave);
    EXPECT_EQ(BundleName(inBundle.c_str()), bundle + "keep_me.txt");
    std::ofstream(inBundle) << "x";
    EXPECT_EQ(BundleName(inBundle.c_str()), inBundle);
    EXPECT_EQ(SaveName(inBundle.c_str()), inSave);
    // Prefixes end at a separator: a sibling folder that starts with the same
    // letters is outside.
    for (const std::string& lookalike : {root.string() + "/data/velmora-other/x",
                                         root.string() + "/data/velmora2", root.string() + "/game2/x"}) {
        SCOPED_TRACE(lookalike);
        EXPECT_EQ(SaveName(lookalike.c_str()), "");
        EXPECT_EQ(BundleName(lookalike.c_str()), "");
    }

    char out[4096] = "junk";
    EXPECT_EQ(LoadSave::_GetSaveFileName(out, sizeof out, nullptr), -1);
    EXPECT_STREQ(out, "");
    // A result that does not fit is refused whole, never cut short; the
    // buffer's length is honoured to the byte.
    std::vector<char> fits(save.size() + 9, 'j'), short1(save.size() + 8, 'j');
    EXPECT_EQ(LoadSave::_GetSaveFileName(fits.data(), (int)fits.size(), "file.txt"), 0);
    EXPECT_EQ(std::string(fits.data()), save + "file.txt");
    EXPECT_EQ(LoadSave::_GetSaveFileName(short1.data(), (int)short1.size(), "file.txt"), 0);
    EXPECT_STREQ(short1.data(), "");
    EXPECT_EQ(short1[1], 'j');
    char small[8] = "junk";
    EXPECT_EQ(LoadSave::_GetBundleFileName(small, sizeof small, "file.txt"), 0);
    EXPECT_STREQ(small, "");
    std::string longName(kLoadSavePathSize, 'n');
    EXPECT_EQ(SaveName(longName.c_str()), "");

    // Full paths are cut to the buffer and always terminated.
    char full[kLoadSavePathSize];
    GetFullPathName("a/../B c", full, sizeof full);
    EXPECT_EQ(std::string(full), bundle + "B c");
    GetFullPathName("x", full, 5);
    EXPECT_EQ(std::string(full), bundle.substr(0, 4));
    GetFullPathName(nullptr, full, sizeof full);
    EXPECT_STREQ(full, "");
}

TEST_F(LoadSaveTest, WorkingDirectoryIsTheBaseOfRelativeNames) {
    fs::create_directories(root / "work");
    std::string work = (root / "work").string() + "/";
    g_pWorkingDirectory =
        static_cast<char*>(MemoryManager::Alloc(work.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(g_pWorkingDirectory, work.c_str(), work.size() + 1);
    EXPECT_EQ(SaveName("Sub/A.txt"), save + "Sub/A.txt");
    EXPECT_EQ(SaveName((work + "Sub/A.txt").c_str()), save + "Sub/A.txt");
    EXPECT_EQ(BundleName("Sub/A B.txt"), bundle + "sub/a_b.txt");
    EXPECT_EQ(BundleName((work + "Sub/A B.txt").c_str()), bundle + "sub/a_b.txt");
    EXPECT_EQ(SaveName("../x"), "");
    char full[kLoadSavePathSize];
    GetFullPathName("./f", full, sizeof full);
    EXPECT_EQ(std::string(full), work + "f");
    Engine_ResetForTests();
    EXPECT_EQ(g_pWorkingDirectory, nullptr);
}

// A name outside both places passes only with the sandbox off or on the
// matching whitelist, and is then used as it stands.
TEST_F(LoadSaveTest, SandboxSwitchAndWhitelistsLetOutsideNamesThrough) {
    fs::create_directories(root / "extra");
    const std::string extra = (root / "extra").string();
    EXPECT_EQ(SaveName("/etc/passwd"), "");
    EXPECT_EQ(BundleName("/etc/passwd"), "");

    AddToWhiteList(&g_pSaveWhitelist, extra.c_str(), true);
    AddToWhiteList(&g_pLoadWhitelist, (root / "Notes.TXT").c_str(), false);
    EXPECT_EQ(SaveName((extra + "/a b.txt").c_str()), extra + "/a b.txt");
    EXPECT_EQ(BundleName((extra + "/a b.txt").c_str()), ""); // the other list
    EXPECT_EQ(SaveName((extra + "2/a.txt").c_str()), "");
    EXPECT_EQ(BundleName((root / "notes.txt").c_str()), (root / "notes.txt").string());
    EXPECT_EQ(SaveName((root / "notes.txt").c_str()), "");

    // Whole-file operations follow the mapping, outside the save area too.
    ASSERT_TRUE(LoadSave::WriteFile((extra + "/deep/s.dat").c_str(), "xyz", 3));
    unsigned len = 0;
    EXPECT_EQ(ReadAll(LoadSave::ReadSaveFile((extra + "/deep/s.dat").c_str(), &len), len), "xyz");
    EXPECT_TRUE(LoadSave::SaveFileExists((extra + "/deep/s.dat").c_str()));
    EXPECT_TRUE(LoadSave::RemoveSaveFile((extra + "/deep/s.dat").c_str()));
    EXPECT_FALSE(fs::exists(extra + "/deep/s.dat"));

    option_disablesandbox = true;
    EXPECT_EQ(SaveName("/etc/passwd"), "/etc/passwd");
    EXPECT_EQ(BundleName("/etc/passwd"), "/etc/passwd");
    EXPECT_EQ(SaveName("../up.txt"), root.string() + "/up.txt");
    Engine_ResetForTests();
    EXPECT_EQ(SaveName("/etc/passwd"), "");
    EXPECT_EQ(SaveName((extra + "/a.txt").c_str()), "");
}

TEST(FileWhitelist, FoldersMatchAtSeparatorsAndFilesIgnoreCase) {
    OvWhitelistFilename* list = nullptr;
    AddToWhiteList(&list, "/save/velmora", true);
    AddToWhiteList(&list, "/x/y/", true);
    AddToWhiteList(&list, "/a/File.TXT", false);
    AddToWhiteList(&list, nullptr, true);
    struct Case {
        const char* path;
        bool any, folder;
    };
    const Case cases[] = {
        {"/save/velmora", true, true},  {"/save/velmora/f", true, true}, {"/save/velmora2", false, false},
        {"/save/velmor", false, false}, {"/x/y/z", true, true},          {"/x/y", false, false},
        {"/a/file.txt", true, false},   {"/a/File.TXT/b", false, false}, {nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "null");
        EXPECT_EQ(IsFilenameInWhiteList(list, c.path), c.any);
        EXPECT_EQ(IsDirectoryInWhitelist(list, c.path), c.folder);
    }
    EXPECT_STREQ(list->m_pFilename, "/a/File.TXT"); // newest first
    while (OvWhitelistFilename* e = list) {
        list = e->m_pNext;
        MemoryManager::Free(e->m_pFilename);
        MemoryManager::Free(e);
    }
}

// The current folder is a place to read from too (unless it is "/"): below it
// names are lower-cased, and moved into the bundle when the bundle lies elsewhere.
TEST_F(LoadSaveTest, CurrentFolderNamesMapIntoTheBundle) {
    const fs::path previous = fs::current_path();
    fs::create_directories(root / "cwd");
    fs::current_path(root / "cwd");
    EXPECT_EQ(BundleName((root / "cwd" / "Sub" / "A B.txt").c_str()), bundle + "sub/a_b.txt");

    // A bundle below the current folder keeps its own spelling.
    area->SetGameFile("Game Dir/game.ios");
    const std::string gameDir = root.string() + "/Game Dir/";
    fs::current_path(root);
    EXPECT_EQ(BundleName("Level 1.TXT"), gameDir + "level_1.txt");
    EXPECT_EQ(BundleName((root / "Other" / "X.txt").c_str()), root.string() + "/other/x.txt");
    EXPECT_EQ(BundleName("../Up.txt"), root.string() + "/up.txt");
    EXPECT_EQ(SaveName("../Up.txt"), "");          // the save side has no such rule
    std::ofstream(gameDir + "My Game.IOS") << "x"; // an existing name as spelled
    EXPECT_EQ(BundleName((gameDir + "My Game.IOS").c_str()), gameDir + "My Game.IOS");

    fs::current_path("/");
    EXPECT_EQ(BundleName("/etc/passwd"), "");
    fs::current_path(previous);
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

TEST_F(LoadSaveTest, ReadBundleFileAsyncHandsTheBytesOver) {
    std::ofstream(bundle + "page.bin") << "png";
    static std::string s_got;
    static long s_arg;
    auto take = [](unsigned char* data, unsigned len, long arg) {
        s_got = data ? std::string(reinterpret_cast<char*>(data), len) : "<null>";
        s_arg = arg;
        MemoryManager::Free(data);
    };
    EXPECT_TRUE(LoadSave::ReadBundleFileAsync("Page.bin", take, 42));
    EXPECT_EQ(s_got, "png");
    EXPECT_EQ(s_arg, 42);
    g_pConsoleListener = [](bool, const char*) {};
    EXPECT_TRUE(LoadSave::ReadBundleFileAsync("none.bin", take, 7));
    g_pConsoleListener = nullptr;
    EXPECT_EQ(s_got, "<null>");
    s_got.clear();
    EXPECT_FALSE(LoadSave::ReadBundleFileAsync(nullptr, take, 1));
    EXPECT_FALSE(LoadSave::ReadBundleFileAsync("page.bin", nullptr, 1));
    EXPECT_EQ(s_got, "");
}

// A file larger than the limit is refused before anything is allocated for
// it (the file is sparse: it takes no disk space).
TEST_F(LoadSaveTest, ReadsStopAtTheSizeLimit) {
    std::string big = save + "big.bin";
    fs::create_directories(save);
    { std::ofstream(big) << ""; }
    fs::resize_file(big, (uintmax_t)kReadFileLimit + 1);
    s_lines.clear();
    g_pConsoleListener = Capture;
    unsigned len = 5;
    EXPECT_EQ(LoadSave::ReadSaveFile("big.bin", &len), nullptr);
    EXPECT_EQ(LoadSave::fopen("big.bin", "r"), nullptr);
    g_pConsoleListener = nullptr;
    EXPECT_EQ(len, 0u);
    ASSERT_GE(s_lines.size(), 2u);
    EXPECT_EQ(s_lines[0],
              "_ReadFile : " + big + " is too large (1073741825 bytes, at most 1073741824 are read)\n");
    EXPECT_EQ(s_lines[1], "filename is " + big + "\n");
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
