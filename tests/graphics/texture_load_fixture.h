// A headless device with the load manager and one job worker, for the texture
// load manager, texture group and lazy slot tests: groups come from a "TGIN"
// chunk made by the writer and read by the reader; page files are written
// into the save area and removed afterwards; the worker can be held so that
// decodes stay in progress. Each test has a save area of its own, so tests
// running at the same time do not see each other's page files.
#pragma once

#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/texture/texture_groups.h"
#include "engine/graphics/texture/texture_load_manager.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/threads/job_manager.h"
#include "engine/support/threads/timing.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/graphics/texture_files.h"
#include "tools/datafile/writer.h"

namespace texload {

class TextureLoadTest : public gltest::DeviceTest {
protected:
    void SetUp() override {
        char folder[] = "/tmp/farolt-texload-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        saveArea_ = folder;
        const char* xdg = getenv("XDG_DATA_HOME");
        oldXdg_ = xdg != nullptr ? xdg : "";
        setenv("XDG_DATA_HOME", saveArea_.c_str(), 1);
        LoadSave_ResetPrefixes();
        DeviceTest::SetUp();
        jobs_ = new JobManager();
        jobs_->Init(3); // one worker
        jobs_->Start();
        g_pJobMan = jobs_;
        g_pTexLoadMan = new TextureLoadManager();
        g_pTexLoadMan->Init();
        lines_.clear();
        g_pConsoleListener = [](bool, const char* text) { lines_.emplace_back(text); };
    }
    void TearDown() override {
        ReleaseWorker();
        jobs_->Terminate(); // every decode has called back
        delete jobs_;
        g_pJobMan = nullptr;
        g_pConsoleListener = nullptr;
        DeviceTest::TearDown();
        delete g_pTexLoadMan;
        std::error_code ignored;
        std::filesystem::remove_all(saveArea_, ignored);
        if (oldXdg_.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1);
        LoadSave_ResetPrefixes();
    }

    // Reads the groups from a "TGIN" chunk (page lists hold texture ids) and
    // stamps the slots they list.
    void LoadGroups(const std::vector<datafile::TextureGroup>& groups) {
        datafile::GameDataFile f;
        f.Add(datafile::TextureGroupsChunk(groups));
        image_ = f.Build();
        const uint32_t body = Chunk("TGIN") + 8;
        uint32_t length;
        memcpy(&length, &image_[body - 4], 4);
        ASSERT_TRUE(TextureGroupInfo_Load(&image_[body], length, image_.data(), (uint32_t)image_.size()));
        TextureGroupInfo_UpdateTextureGroupIDs();
    }
    uint32_t Chunk(const char* tag) const {
        for (uint32_t at = 8; at + 8 <= image_.size();) {
            uint32_t length;
            memcpy(&length, &image_[at + 4], 4);
            if (memcmp(&image_[at], tag, 4) == 0) return at;
            at += 8 + length;
        }
        ADD_FAILURE() << "no chunk " << tag;
        return 0;
    }
    // A slot for a page of the game data that lives in a file: no texture yet.
    static int PageSlot(int dataIndex, int fileIndex) {
        const int id = GR_Texture_Create(nullptr, 0, false, false);
        RTexture* r = GR_Texture_Get_NoLoad(id);
        r->dataIndex = dataIndex;
        r->groupFileIndex = (uint32_t)fileIndex;
        return id;
    }
    static void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(LoadSave::WriteFile(name.c_str(), bytes.data(), (int)bytes.size()));
    }
    // Frames of the manager until done() holds (at most limit); the count.
    static int FramesUntil(const std::function<bool()>& done, int limit = 2000) {
        int frames = 0;
        while (!done() && frames < limit) {
            g_pTexLoadMan->Process();
            ++frames;
            if (!done()) Timing_Sleep(200, false);
        }
        return frames;
    }
    static int PendingTextureRequests() { return g_pTexLoadMan->m_textureRequests.m_Count; }
    static int PendingGroupRequests() { return g_pTexLoadMan->m_groupRequests.m_Count; }
    static bool Present(int id) {
        const RTexture* r = GR_Texture_Get_NoLoad(id);
        return r != nullptr && r->texture != nullptr && !r->borrowed;
    }

    // Holds the only worker until ReleaseWorker: jobs queue behind it.
    void HoldWorker() {
        held_ = true;
        running_ = false;
        jobs_->AddNewJob(
            [](int64_t) {
                running_ = true;
                while (held_)
                    Timing_Sleep(100, false);
            },
            nullptr, 0);
        while (!running_)
            Timing_Sleep(100, false);
    }
    static void ReleaseWorker() { held_ = false; }

    static bool Logged(const std::string& text) {
        for (const std::string& l : lines_)
            if (l == text) return true;
        return false;
    }

    static inline std::vector<std::string> lines_;
    static inline std::atomic<bool> held_{false};
    static inline std::atomic<bool> running_{false};
    JobManager* jobs_ = nullptr;
    std::vector<uint8_t> image_;
    std::string saveArea_, oldXdg_;
};

} // namespace texload
