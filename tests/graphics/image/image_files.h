// Image files for the decoder tests: a temporary folder, ImageMagick's
// convert to make files in it and to say what pixels a file holds, raw
// reads and writes, and the console lines logged meanwhile.
//
// Header-only: shared by the tests of this folder.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

namespace imagetest {

using Bytes = std::vector<uint8_t>;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() /
                               ("image_test_" + std::to_string(::getpid()) + "_XXXXXX"))
                                  .string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// True when ImageMagick's convert can be run; otherwise the test fails with
// a message saying what to install.
inline bool HaveConvert() {
    if (std::system("command -v convert >/dev/null 2>&1") == 0) return true;
    ADD_FAILURE() << "ImageMagick's convert is needed to make the image fixtures (scripts/setup installs "
                     "the imagemagick package)";
    return false;
}

// Runs "convert <arguments>"; false (and a test failure naming the command)
// when it fails.
inline bool Convert(const std::string& arguments) {
    const std::string command = "convert " + arguments + " 2>/dev/null";
    if (std::system(command.c_str()) == 0) return true;
    ADD_FAILURE() << "failed: " << command;
    return false;
}

// The pixels ImageMagick reads from a file, as samples of the given depth (8
// or 16, most significant byte first) in the given raw format ("rgba",
// "rgb", "gray", "cmyk").
inline Bytes MagickPixels(const std::string& path, const std::string& format = "rgba", int depth = 8) {
    const std::string command =
        "convert " + path + " -depth " + std::to_string(depth) + " -endian MSB " + format + ":- 2>/dev/null";
    Bytes out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        unsigned char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.insert(out.end(), buffer, buffer + n);
        ::pclose(pipe);
    }
    return out;
}

// Raw RGBA bytes of width x height pixels, made by f(x, y, channel).
template <class F> Bytes MakePixels(int width, int height, F f) {
    Bytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                out.push_back(uint8_t(f(x, y, c)));
    return out;
}

// The readers that return a new buffer (JPEG, GIF, QOI).
using Reader = unsigned char* (*)(const void* data, unsigned size, int* width, int* height, bool flag);

// What a reader makes of a file: its pixels copied out (the buffer freed),
// or nothing.
inline Bytes DecodeWith(Reader read, const Bytes& file, int* width, int* height) {
    unsigned char* pixels = read(file.data(), unsigned(file.size()), width, height, false);
    if (pixels == nullptr) return {};
    Bytes out(pixels, pixels + size_t(*width) * size_t(*height) * 4);
    MemoryManager::Free(pixels);
    return out;
}

// A refused file: no pixels and -1, -1.
inline void ExpectRefused(Reader read, const Bytes& file) {
    int width = 0, height = 0;
    EXPECT_EQ(read(file.data(), unsigned(file.size()), &width, &height, false), nullptr);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
}

// Collects the console's lines while alive.
class ConsoleLines {
public:
    ConsoleLines() {
        Lines().clear();
        g_pConsoleListener = [](bool, const char* text) { Lines().emplace_back(text); };
    }
    ~ConsoleLines() { g_pConsoleListener = nullptr; }
    bool Has(const std::string& line) const {
        for (const std::string& l : Lines())
            if (l == line) return true;
        return false;
    }
    size_t Count() const { return Lines().size(); }

private:
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
};

} // namespace imagetest
