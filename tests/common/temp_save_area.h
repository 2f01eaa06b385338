// A temporary save area for tests: a fresh folder with XDG_DATA_HOME pointing
// at it (or at a subfolder of it), the save-area prefixes reset. Everything is
// undone when the object goes away: XDG_DATA_HOME is restored (or unset again),
// a game file set through it is cleared, the prefixes are reset once more and
// the folder is removed with all it holds.
//
//   testsupport::TempSaveArea area("stream_test");
//   ... GetSavePrePend() == area.SaveArea() ...
//
// Header-only: tests/common holds no sources of its own.
#pragma once

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "engine/support/files/load_save.h"

namespace testsupport {

class TempSaveArea {
public:
    // Makes <temp>/<tag>_<pid>_<test>_XXXXXX (unique per process and test) and
    // sets XDG_DATA_HOME to it, or to its subfolder dataSubfolder when given
    // (created too). Throws std::runtime_error when the folder cannot be made.
    explicit TempSaveArea(const std::string& tag, const std::string& dataSubfolder = {}) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            m_hadXdg = true;
            m_oldXdg = old;
        }
        std::string pattern = (std::filesystem::temp_directory_path() /
                               (tag + "_" + std::to_string(::getpid()) + "_" + CurrentTestName() + "_XXXXXX"))
                                  .string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr)
            throw std::runtime_error("cannot make the temporary folder " + pattern);
        m_folder = buffer.data();
        m_dataHome = dataSubfolder.empty() ? m_folder : m_folder / dataSubfolder;
        std::filesystem::create_directories(m_dataHome);
        ::setenv("XDG_DATA_HOME", m_dataHome.c_str(), 1);
        LoadSave_ResetPrefixes();
    }

    ~TempSaveArea() {
        if (m_hadXdg)
            ::setenv("XDG_DATA_HOME", m_oldXdg.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        if (m_gameFileSet) LoadSave_SetGameFile(nullptr);
        LoadSave_ResetPrefixes();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    TempSaveArea(const TempSaveArea&) = delete;
    TempSaveArea& operator=(const TempSaveArea&) = delete;

    // The temporary folder (removed on destruction).
    const std::filesystem::path& Folder() const { return m_folder; }
    // What XDG_DATA_HOME points at: Folder() or its data subfolder.
    const std::filesystem::path& DataHome() const { return m_dataHome; }
    // The save area the engine uses: XDG_DATA_HOME + "/velmora/".
    std::string SaveArea() const { return m_dataHome.string() + "/velmora/"; }

    // Makes the bundle folder of relativeGameFile (below Folder()) and sets the
    // game file there; it is cleared again on destruction. Returns its path.
    std::filesystem::path SetGameFile(const std::string& relativeGameFile) {
        std::filesystem::path gameFile = m_folder / relativeGameFile;
        std::filesystem::create_directories(gameFile.parent_path());
        LoadSave_SetGameFile(gameFile.c_str());
        m_gameFileSet = true;
        return gameFile;
    }

private:
    // The running test's name ("Suite_Test"), or the suite's name while a
    // suite is being set up; only letters, digits, '-' and '_' are kept.
    static std::string CurrentTestName() {
        std::string name;
        const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
        if (const ::testing::TestInfo* info = unit->current_test_info())
            name = std::string(info->test_suite_name()) + "_" + info->name();
        else if (const ::testing::TestSuite* suite = unit->current_test_suite())
            name = suite->name();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
        if (name.size() > 120) name.resize(120);
        return name;
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_dataHome;
    std::string m_oldXdg;
    bool m_hadXdg = false;
    bool m_gameFileSet = false;
};

} // namespace testsupport
