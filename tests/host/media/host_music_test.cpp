// The host's music and sound player over a fake sound back end: the voices
// a record's plays use, volumes, the music file's lookup and reuse, failed
// loads, and the null back end the program runs with.
#include "engine/host/media/host_music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/host/media/host_sound.h"
#include "engine/runner/load/command_line.h"
#include "engine/support/console.h"
#include "tests/common/temp_save_area.h"

namespace {

struct FakeSound;

// Every call on every fake sound, as "<sound number>:<call>".
std::vector<std::string> g_calls;

struct FakeSound final : HostSound {
    explicit FakeSound(int n) : number(n) {}
    void Log(const std::string& call) { g_calls.push_back(std::to_string(number) + ":" + call); }
    void play() override {
        playing = true;
        Log("play");
    }
    void stop() override {
        playing = false;
        Log("stop");
    }
    void pause() override { Log("pause"); }
    void resume() override { Log("resume"); }
    bool isPlaying() const override { return playing; }
    void setVolume(float v) override {
        volume = v;
        Log("volume " + std::to_string(v).substr(0, 4));
    }
    void setLoops(bool loops) override { Log(loops ? "loop" : "once"); }
    void setCurrentTime(double seconds) override { Log("time " + std::to_string((int)seconds)); }
    int number;
    bool playing = false;
    float volume = 1;
};

struct FakeBackend final : HostSoundBackend {
    HostSound* initWithContentsOfFile(const char* path) override {
        files.push_back(path);
        return std::filesystem::exists(path) ? new FakeSound(made++) : nullptr;
    }
    HostSound* initWithData(const void* bytes, int) override {
        data.push_back(bytes);
        return failAt == (int)data.size() ? nullptr : new FakeSound(made++);
    }
    std::vector<std::string> files;
    std::vector<const void*> data;
    int made = 0;
    int failAt = -1; // the data load (1-based) that fails
};

std::vector<std::string> g_lines;

// A game file in a temporary folder with "theme.ogg" beside it, named by
// g_pGameName for the object's life.
class GameWithMusic {
public:
    GameWithMusic() : m_area("host_music") {
        m_game = m_area.SetGameFile("game/game.win").string();
        std::ofstream(Folder() + "/theme.ogg") << "x";
        m_old = g_pGameName;
        g_pGameName = m_game.data();
    }
    ~GameWithMusic() { g_pGameName = m_old; }
    std::string Folder() const { return m_game.substr(0, m_game.rfind('/')); }

private:
    testsupport::TempSaveArea m_area;
    std::string m_game;
    char* m_old;
};

class HostMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        HostSound_SetBackend(&backend);
        g_calls.clear();
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        Engine_ResetForTests();
    }
    // The calls made on sound n, in order.
    static std::vector<std::string> CallsOn(int n) {
        std::vector<std::string> calls;
        std::string prefix = std::to_string(n) + ":";
        for (const std::string& call : g_calls)
            if (call.compare(0, prefix.size(), prefix) == 0) calls.push_back(call.substr(prefix.size()));
        return calls;
    }
    FakeBackend backend;
};

TEST_F(HostMusicTest, NinePlaysUseVoicesZeroToSevenThenZero) {
    const char midi[] = "MThd\0\0\0\6";
    HostSoundRecord* record = Mac_InitWAV((void*)midi, sizeof midi);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->magic, 0x12345678u);
    EXPECT_EQ(record->id, 0);
    EXPECT_EQ(backend.data, std::vector<const void*>(8, midi))
        << "MIDI bytes are handed over, no file between";

    Mac_SetMasterVolume(0.5f);
    g_calls.clear();
    std::vector<int> used;
    for (int i = 0; i < 9; ++i) {
        Mac_Play(record, i == 8);
        used.push_back(std::stoi(g_calls.front()));
        g_calls.clear();
    }
    EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));

    // The ninth play restarts voice 0 looping, at the record's volume times the master volume.
    Mac_Play(record, false); // voice 1 again
    g_calls.clear();
    for (int i = 0; i < 6; ++i)
        Mac_Play(record, false);
    Mac_Play(record, true); // voice 0
    EXPECT_EQ(CallsOn(0), (std::vector<std::string>{"loop", "volume 1.00", "volume 0.50", "stop", "play"}));
    EXPECT_TRUE(Mac_Playing(record));

    Mac_Stop(record);
    EXPECT_FALSE(Mac_Playing(record));
    EXPECT_EQ(record->nextVoice, 0);
    delete record;
}

TEST_F(HostMusicTest, RecordVolumeIsCappedAndReachesPlayingVoices) {
    HostSoundRecord* record = Mac_InitWAV((void*)"RIFF", 4);
    ASSERT_NE(record, nullptr);
    Mac_Play(record, false);
    Mac_Play(record, false);
    Mac_Stop(record);
    Mac_Play(record, false); // only voice 0 plays
    Mac_SetMasterVolume(0.5f);
    Mac_WAV_SetVolume(record, 2.0f);
    EXPECT_EQ(record->volume, 1.0f);
    EXPECT_EQ(record->nextVoice, 0);
    EXPECT_EQ(static_cast<FakeSound*>(record->voices[0])->volume, 0.5f);
    EXPECT_EQ(static_cast<FakeSound*>(record->voices[1])->volume, 1.0f)
        << "a voice that does not play keeps its volume";
    delete record;

    HostSoundRecord* second = Mac_InitWAV((void*)"RIFF", 4);
    EXPECT_EQ(second->id, 1);
    delete second;
}

TEST_F(HostMusicTest, AVoiceThatCannotBeMadeFailsTheRecord) {
    backend.failAt = 4;
    EXPECT_EQ(Mac_InitWAV((void*)"RIFF", 4), nullptr);
    EXPECT_EQ(g_ID, 0) << "no id taken";
    EXPECT_EQ(Mac_Playing(nullptr), false);
    Mac_Play(nullptr, false);
    Mac_Stop(nullptr);
    Mac_WAV_SetVolume(nullptr, 1);
}

TEST_F(HostMusicTest, MusicBesideTheGameIsLoadedOnceWhateverTheCase) {
    GameWithMusic game;

    Mac_MP3_SetVolume(0.25f);
    Mac_PlayMP3("Theme.OGG", true);
    ASSERT_EQ(backend.files.size(), 1u);
    EXPECT_EQ(backend.files[0], game.Folder() + "/theme.ogg");
    EXPECT_TRUE(Mac_PlayingMP3());
    EXPECT_TRUE(g_MP3Playing);
    EXPECT_EQ(CallsOn(0), (std::vector<std::string>{"volume 0.25", "time 0", "volume 0.25", "play", "loop"}));

    Mac_PauseMP3();
    Mac_PlayMP3("THEME.ogg", false);
    EXPECT_EQ(backend.files.size(), 1u) << "the same file is not loaded again";
    Mac_SetMasterVolume(0.5f);
    Mac_MP3_SetVolume(0.5f);
    EXPECT_EQ(static_cast<FakeSound*>(g_MP3Player)->volume, 0.25f);

    // A missing file: two errors, no player, the kept name cleared.
    Mac_PlayMP3("missing.ogg", false);
    std::string missing = game.Folder() + "/missing.ogg";
    EXPECT_EQ(std::count(g_lines.begin(), g_lines.end(), "MP3 error - " + missing + "\n"), 2);
    EXPECT_EQ(g_MP3Player, nullptr);
    EXPECT_EQ(g_MP3FileName, nullptr);
    EXPECT_FALSE(Mac_PlayingMP3());
    Mac_StopMP3();
}

TEST_F(HostMusicTest, NullBackEndLoadsSilently) {
    HostSound_SetBackend(nullptr);
    GameWithMusic game;

    Mac_PlayMP3("theme.ogg", false);
    EXPECT_NE(g_MP3Player, nullptr);
    EXPECT_FALSE(Mac_PlayingMP3()) << "nothing is heard, so nothing plays";
    Mac_PlayMP3("missing.ogg", false);
    EXPECT_EQ(g_MP3Player, nullptr);

    HostSoundRecord* record = Mac_InitWAV((void*)"RIFF", 4);
    ASSERT_NE(record, nullptr);
    Mac_Play(record, false);
    EXPECT_FALSE(Mac_Playing(record));
    delete record;
    EXPECT_EQ(Mac_InitWAV(nullptr, 0), nullptr);
}

} // namespace
