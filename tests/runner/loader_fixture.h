// Shared fixture of the loader tests: a clean engine, captured console
// lines, chunk dispatches and assertions, and images built by the writer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "engine/graphics/graphics_start.h"
#include "engine/host/engine_services.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/stub_log.h"
#include "engine/runner/load/code_chunks.h"
#include "engine/runner/load/command_line.h"
#include "engine/support/console.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/load/options_file.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/runner/load/texture_pages.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "tools/datafile/writer.h"

namespace loader_test {

struct Captured {
    std::vector<std::string> lines;
    std::vector<std::tuple<int, std::string, std::string>> dispatches;
    std::vector<std::tuple<std::string, std::string, int>> asserts;
    std::vector<std::string> stubs;
};
inline Captured& Cap() {
    static Captured c;
    return c;
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Cap() = Captured{};
        ResetLoader();
    }
    void TearDown() override { Engine_ResetForTests(); }
    // A clean engine that goes on capturing into Cap().
    static void ResetLoader() {
        Engine_ResetForTests();
        g_pConsoleListener = [](bool, const char* text) { Cap().lines.emplace_back(text); };
        g_pChunkDispatchListener = [](int pass, const char* tag, const char* reader) {
            Cap().dispatches.emplace_back(pass, tag, reader);
        };
        g_pAssertHook = [](const char* cond, const char* file, int line) {
            Cap().asserts.emplace_back(cond, file, line);
        };
        g_pStubCallListener = [](const char* fn, const char* detail) {
            Cap().stubs.emplace_back(detail != nullptr ? std::string(fn) + ":" + detail : std::string(fn));
        };
    }

    // Copies the built file into an engine block the loader may patch; kept as the loaded image.
    unsigned char* Load(const std::vector<uint8_t>& bytes) {
        g_pGameFileBuffer =
            static_cast<unsigned char*>(MemoryManager::Alloc(bytes.size() + 1, __FILE__, __LINE__, true));
        if (!bytes.empty()) memcpy(g_pGameFileBuffer, bytes.data(), bytes.size());
        g_GameFileLength = (unsigned)bytes.size();
        return g_pGameFileBuffer;
    }
    bool BothWalks(const std::vector<uint8_t>& bytes) {
        unsigned char* image = Load(bytes);
        bool first = GetResolution(image, g_GameFileLength);
        bool full = LoadGameData(image, g_GameFileLength);
        return first && full;
    }

    static bool HasLine(const std::string& line) {
        for (const std::string& l : Cap().lines)
            if (l == line) return true;
        return false;
    }
    static int CountLines(const std::string& line) {
        int n = 0;
        for (const std::string& l : Cap().lines)
            n += l == line;
        return n;
    }
    // Reader names the given pass handed chunks to, in order.
    static std::vector<std::string> Readers(int pass) {
        std::vector<std::string> out;
        for (auto& [p, tag, reader] : Cap().dispatches)
            if (p == pass) out.push_back(tag + ">" + reader);
        return out;
    }
};

// File offset of the first chunk with that tag (its head), or 0.
inline uint32_t FindChunk(const std::vector<uint8_t>& f, const char* tag) {
    for (uint32_t o = 8; o + 8 <= f.size();) {
        uint32_t len;
        memcpy(&len, &f[o + 4], 4);
        if (memcmp(&f[o], tag, 4) == 0) return o;
        o += 8 + ((len + 3) & ~3u);
    }
    return 0;
}

inline datafile::Header SmallHeader(int version = 15) {
    datafile::Header h;
    h.version = (uint8_t)version;
    return h;
}

} // namespace loader_test
