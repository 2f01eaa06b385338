// A fake program for tests of code that starts programs from PATH: a shell
// script of the given name in a fresh folder put first on PATH for the
// object's life. The script appends each argument it gets, one a line, to a
// record file, writes an "end" line, then runs the given shell body.
//
//   testsupport::FakeProgram zenity("zenity", "echo /tmp/chosen");
//   ... code under test runs zenity ...
//   zenity.WaitForCall() == std::vector<std::string>{"--file-selection", ...}
//
// Header-only: tests/common holds no sources of its own.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakeProgram {
public:
    FakeProgram(const std::string& name, const std::string& body) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("fake_" + name + "_XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
        m_folder = buffer.data();
        m_record = (m_folder / "calls").string();
        std::filesystem::path script = m_folder / name;
        std::ofstream(script) << "#!/bin/sh\n"
                              << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << m_record << "'; done\n"
                              << "echo end >> '" << m_record << "'\n"
                              << body << "\n";
        ::chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        m_oldPath = path != nullptr ? path : "";
        ::setenv("PATH", (m_folder.string() + ":" + m_oldPath).c_str(), 1);
    }
    ~FakeProgram() {
        ::setenv("PATH", m_oldPath.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    FakeProgram(const FakeProgram&) = delete;
    FakeProgram& operator=(const FakeProgram&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }

    // The arguments of every call so far, each call ended by "end".
    std::vector<std::string> Calls() const {
        std::ifstream in(m_record);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The arguments of the first call once it has ended (waits up to 10 s for
    // a program started without waiting); empty when none came.
    std::vector<std::string> WaitForCall() const {
        for (int i = 0; i < 1000; ++i) {
            std::vector<std::string> lines = Calls();
            for (size_t n = 0; n < lines.size(); ++n)
                if (lines[n] == "end")
                    return std::vector<std::string>(lines.begin(), lines.begin() + (long)n);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

private:
    std::filesystem::path m_folder;
    std::string m_record;
    std::string m_oldPath;
};

} // namespace testsupport
