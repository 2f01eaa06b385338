// Video playback over a fake media back end: the status walk through open,
// ready, pause and resume, frames copied as RGBA, seeking, looping and the
// end, a second open, local files only, and the null back end the program
// runs with.
#include "engine/host/media/video_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/host/http/http_request.h"
#include "engine/host/media/video_backend.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/run_globals.h"
#include "engine/support/memory/memory_manager.h"

namespace {

struct FakePlayer;
std::vector<FakePlayer*> g_players; // live players

struct FakePlayer final : VideoPlayer {
    FakePlayer(std::string p, VideoPlayback* o) : path(std::move(p)), observer(o) {
        g_players.push_back(this);
    }
    ~FakePlayer() override { g_players.erase(std::find(g_players.begin(), g_players.end(), this)); }
    int status() const override { return currentStatus; }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    void setVolume(float v) override { volume = v; }
    void seekToTime(int64_t value, int32_t timescale) override { seeks.emplace_back(value, timescale); }
    double currentTimeSeconds() const override { return 2.5; }
    double durationSeconds() const override { return 10.125; }
    bool videoTrackSize(double* w, double* h) const override {
        *w = trackWidth;
        *h = trackHeight;
        return hasTrack;
    }
    bool hasOutput() const override { return outputWidth > 0; }
    void addOutput(int w, int h) override {
        outputWidth = w;
        outputHeight = h;
    }
    bool lockFrame(VideoFrame* frame) override {
        if (pixels.empty()) return false;
        *frame = {pixels.data(), frameWidth, frameHeight, frameWidth * 4 + 4};
        return true;
    }
    void unlockFrame() override {}

    // What the media framework would report.
    void BecomeReady() {
        currentStatus = kStatusReadyToPlay;
        observer->observeValueForKeyPath("status", this);
    }
    void ReachEnd() { observer->playerItemDidReachEndNoLoop(this); }

    std::string path;
    VideoPlayback* observer;
    int currentStatus = kStatusUnknown;
    bool playing = false;
    float volume = 1;
    std::vector<std::pair<int64_t, int32_t>> seeks;
    bool hasTrack = true;
    double trackWidth = 2.9, trackHeight = 2; // natural sizes are truncated
    int outputWidth = 0, outputHeight = 0;
    int frameWidth = 0, frameHeight = 0;
    std::vector<uint8_t> pixels; // ARGB rows with 4 bytes of padding
};

struct FakeBackend final : VideoBackend {
    VideoPlayer* createPlayer(const char* path, VideoPlayback* observer) override {
        opened.push_back(path);
        return new FakePlayer(path, observer);
    }
    std::vector<std::string> opened;
};

std::vector<std::string> g_lines;

class VideoPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Video_SetBackend(&backend);
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
        folder = std::filesystem::temp_directory_path() / ("video_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        for (const char* name : {"a.mp4", "b.mp4"})
            std::ofstream(folder / name) << "x";
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        Engine_ResetForTests();
        std::filesystem::remove_all(folder);
    }
    std::string File(const char* name) const { return (folder / name).string(); }
    bool Logged(const std::string& text) const {
        return std::find(g_lines.begin(), g_lines.end(), text) != g_lines.end();
    }
    // The "type" of every queued event 70, in order; the events are taken.
    static std::vector<std::string> TakeVideoEvents() {
        std::vector<std::string> types;
        {
            HttpRequestsLock lock;
            for (HTTP_REQ_CONTEXT* record = g_pHttpHead; record != nullptr; record = record->m_pNext) {
                int map = -1;
                EXPECT_EQ(record->m_pProcess(record, record->m_pData, &map), 70);
                CDS_Map* values = GetDsMap(map);
                for (RValue* key = values->FindFirst(); key != nullptr; key = values->FindNext(key))
                    if (strcmp(key->pRefString->get(), "type") == 0)
                        types.push_back(values->Find(key)->m_value.pRefString->get());
                DestroyDsMap(map);
            }
        }
        HttpRequests_Clear();
        return types;
    }
    FakeBackend backend;
    std::filesystem::path folder;
};

TEST_F(VideoPlaybackTest, OpenReadyPauseResumeAndDraw) {
    EXPECT_EQ(OvVideoStatus(), -2);
    EXPECT_FALSE(OvVideoDraw(nullptr, 0, 0));
    EXPECT_EQ(OvVideoW(), 0);
    EXPECT_EQ(OvVideoGetDuration(), 0);

    OvVideoSetVolume(0.25);
    OvVideoOpen(File("a.mp4").c_str());
    ASSERT_EQ(g_players.size(), 1u);
    FakePlayer* player = g_players[0];
    EXPECT_EQ(player->path, File("a.mp4"));
    EXPECT_EQ(OvVideoGetStatus(), 1);
    EXPECT_EQ(OvVideoStatus(), -2) << "nothing to draw before it is ready";

    player->BecomeReady();
    EXPECT_EQ(OvVideoGetStatus(), 2);
    EXPECT_EQ(OvVideoStatus(), 0);
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(player->volume, 0.25f);
    EXPECT_EQ(player->outputWidth, 2);
    EXPECT_EQ(player->outputHeight, 2);
    EXPECT_TRUE(Logged("Ready to play, adding output to item\n"));
    EXPECT_EQ(TakeVideoEvents(), std::vector<std::string>{"video_start"});
    player->BecomeReady();
    EXPECT_TRUE(TakeVideoEvents().empty()) << "an item with an output is not started again";

    OvVideoPause();
    EXPECT_EQ(OvVideoGetStatus(), 3);
    EXPECT_FALSE(player->playing);
    OvVideoResume();
    EXPECT_EQ(OvVideoGetStatus(), 2);
    EXPECT_TRUE(player->playing);

    EXPECT_EQ(OvVideoW(), 2.9);
    EXPECT_EQ(OvVideoH(), 2);
    EXPECT_EQ(OvVideoGetDuration(), 10125);
    EXPECT_EQ(OvVideoGetPosition(), 2500);
    OvVideoSeekTo(1500);
    EXPECT_EQ(player->seeks, (std::vector<std::pair<int64_t, int32_t>>{{1500, 1000}}));

    // No frame yet: nothing copied.
    std::vector<uint8_t> buffer(2 * 2 * 4, 0xEE);
    EXPECT_FALSE(OvVideoDraw(reinterpret_cast<char*>(buffer.data()), 2, 2));
    // A frame wider and taller than the output: the copy keeps to the
    // output's 2 x 2 pixels (the caller's buffer), A,R,G,B to R,G,B,A.
    player->frameWidth = player->frameHeight = 3;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x)
            player->pixels.insert(player->pixels.end(), {(uint8_t)255, (uint8_t)(10 * y + x),
                                                         (uint8_t)(100 + x), (uint8_t)(200 + y)});
        player->pixels.insert(player->pixels.end(), 4, 0xAB); // row padding
    }
    ASSERT_TRUE(OvVideoDraw(reinterpret_cast<char*>(buffer.data()), 2, 2));
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0, 100, 200, 255, 1, 101, 200, 255, 10, 100, 201, 255, 11, 101,
                                            201, 255}));
    EXPECT_EQ(OvVideoGetFormat(), 0);
}

TEST_F(VideoPlaybackTest, EndStopsUnlessLooping) {
    EXPECT_EQ(OvVideoEnableLoop(0.5), 0.5);
    EXPECT_EQ(OvVideoIsLooping(), 1);
    OvVideoOpen(File("a.mp4").c_str());
    FakePlayer* player = g_players.at(0);
    player->BecomeReady();
    TakeVideoEvents();
    player->ReachEnd();
    EXPECT_EQ(player->seeks, (std::vector<std::pair<int64_t, int32_t>>{{0, 1}}));
    EXPECT_EQ(OvVideoStatus(), 0) << "a looping video keeps drawing";
    EXPECT_TRUE(TakeVideoEvents().empty());

    OvVideoEnableLoop(0.49);
    EXPECT_EQ(OvVideoIsLooping(), 0);
    player->ReachEnd();
    EXPECT_TRUE(g_players.empty()) << "the player is closed";
    EXPECT_EQ(OvVideoGetStatus(), 0);
    EXPECT_EQ(OvVideoStatus(), -2);
    EXPECT_FALSE(OvVideoDraw(nullptr, 0, 0));
    EXPECT_EQ(TakeVideoEvents(), std::vector<std::string>{"video_end"});

    // The next open makes a new video object and plays again.
    OvVideoOpen(File("b.mp4").c_str());
    EXPECT_EQ(g_players.size(), 1u);
    EXPECT_EQ(OvVideoGetStatus(), 1);
}

TEST_F(VideoPlaybackTest, SecondOpenClosesTheFirst) {
    OvVideoOpen(File("a.mp4").c_str());
    FakePlayer* first = g_players.at(0);
    first->BecomeReady();
    OvVideoOpen(File("b.mp4").c_str());
    ASSERT_EQ(g_players.size(), 1u);
    FakePlayer* second = g_players[0];
    EXPECT_EQ(second->path, File("b.mp4"));
    EXPECT_EQ(OvVideoStatus(), -2);
    EXPECT_EQ(OvVideoGetStatus(), 1);
    second->BecomeReady();
    EXPECT_EQ(OvVideoStatus(), 0);
    EXPECT_EQ(OvVideoGetStatus(), 2);
    EXPECT_EQ(TakeVideoEvents(), (std::vector<std::string>{"video_start", "video_start"}));

    OvVideoClose();
    EXPECT_TRUE(g_players.empty());
    EXPECT_EQ(OvVideoGetStatus(), 0);
    EXPECT_EQ(OvVideoStatus(), -2);
}

TEST_F(VideoPlaybackTest, FailuresLeaveNothingToDraw) {
    // Media that fails.
    OvVideoOpen(File("a.mp4").c_str());
    FakePlayer* player = g_players.at(0);
    player->currentStatus = VideoPlayer::kStatusFailed;
    player->observer->observeValueForKeyPath("status", player);
    EXPECT_TRUE(Logged("Error attempting to play media\n"));
    EXPECT_EQ(OvVideoGetStatus(), 1);
    EXPECT_EQ(OvVideoStatus(), -2);

    // Media without a video track never becomes drawable.
    OvVideoOpen(File("b.mp4").c_str());
    g_players.at(0)->hasTrack = false;
    g_players.at(0)->BecomeReady();
    EXPECT_EQ(OvVideoStatus(), -2);
    EXPECT_TRUE(TakeVideoEvents().empty());
    EXPECT_EQ(OvVideoW(), 0);

    // Network URLs and missing files are not opened.
    g_lines.clear();
    for (const char* name : {"http://example.com/v.mp4", "https://example.com/v.mp4", "missing.mp4"}) {
        OvVideoOpen(name);
        EXPECT_EQ(OvVideoGetStatus(), 1) << name;
        EXPECT_EQ(OvVideoStatus(), -2) << name;
    }
    EXPECT_EQ(backend.opened.size(), 2u);
    EXPECT_EQ(std::count(g_lines.begin(), g_lines.end(), "Error attempting to play media\n"), 3);
}

TEST_F(VideoPlaybackTest, LocalFilesByWorkingDirectoryPathAndFileUrl) {
    std::string working = folder.string() + "/";
    char* oldWorking = g_pWorkingDirectory;
    g_pWorkingDirectory = working.data();
    EXPECT_EQ(VideoPlayback_LocalPath("a.mp4"), File("a.mp4"));
    g_pWorkingDirectory = oldWorking;
    EXPECT_EQ(VideoPlayback_LocalPath(File("b.mp4").c_str()), File("b.mp4"));
    EXPECT_EQ(VideoPlayback_LocalPath(("file://" + File("b.mp4")).c_str()), File("b.mp4"));
    EXPECT_EQ(VideoPlayback_LocalPath(folder.c_str()), "") << "a folder is not media";
    EXPECT_EQ(VideoPlayback_LocalPath("file://host/x.mp4"), "");
}

TEST_F(VideoPlaybackTest, NullBackEndSupportsNoVideo) {
    Video_SetBackend(nullptr);
    OvVideoOpen(File("a.mp4").c_str());
    EXPECT_TRUE(Logged("Error attempting to play media\n"));
    EXPECT_EQ(OvVideoGetStatus(), 1);
    EXPECT_EQ(OvVideoStatus(), -2);
    EXPECT_FALSE(OvVideoDraw(nullptr, 0, 0));
    EXPECT_EQ(OvVideoW(), 0);
    OvVideoPause();
    EXPECT_EQ(OvVideoGetStatus(), 3);
    OvVideoClose();
    EXPECT_EQ(OvVideoGetStatus(), 0);
}

} // namespace
