// The host's music player and its eight-voice sound records.
#include "engine/host/media/host_music.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/host/media/host_sound.h"
#include "engine/host/os/bundle_resources.h"
#include "engine/runner/load/command_line.h"
#include "engine/support/console.h"

HostSound* g_MP3Player = nullptr;
char* g_MP3FileName = nullptr;
float g_MP3Volume = 1.0f;
bool g_MP3Playing = false;
float g_MasterVolume = 1.0f;
int32_t g_ID = 0;

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The lower-cased name in the resource folder, else beside the game file.
std::string MusicPath(const char* name) {
    std::string lower = name;
    for (char& c : lower)
        c = (char)tolower((unsigned char)c);
    std::string path = BundleResourcePath(lower.c_str());
    if (Exists(path)) return path;
    std::string game = g_pGameName != nullptr ? g_pGameName : "";
    size_t slash = game.rfind('/');
    return slash == std::string::npos ? lower : game.substr(0, slash + 1) + lower;
}

void ReleasePlayer() {
    delete g_MP3Player;
    g_MP3Player = nullptr;
}

void KeepFileName(const char* path) {
    free(g_MP3FileName);
    g_MP3FileName = path != nullptr ? strdup(path) : nullptr;
}

} // namespace

HostSoundRecord::~HostSoundRecord() {
    for (HostSound*& voice : voiceSlots) {
        delete voice;
        voice = nullptr;
    }
}

void Mac_InitAudio() {
    ReleasePlayer();
}

void Mac_QuitAudio() {}
void Mac_Tick() {}
void Mac_CloseAudio() {}
void OpenAL_Setup(IniFile*) {}

void Mac_PlayMP3(const char* name, bool loop) {
    if (name == nullptr) return;
    std::string path = MusicPath(name);
    if (g_MP3FileName == nullptr || strcasecmp(path.c_str(), g_MP3FileName) != 0) {
        ReleasePlayer();
        g_MP3Player = HostSound_Backend()->initWithContentsOfFile(path.c_str());
        KeepFileName(path.c_str());
        if (g_MP3Player == nullptr) dbg_csol.Output("MP3 error - %s\n", path.c_str());
    }
    if (g_MP3Player == nullptr) {
        dbg_csol.Output("MP3 error - %s\n", path.c_str());
        KeepFileName(nullptr);
        return;
    }
    g_MP3Player->setVolume(g_MP3Volume);
    g_MP3Player->setCurrentTime(0);
    g_MP3Player->setVolume(g_MP3Volume);
    g_MP3Player->play();
    g_MP3Player->setLoops(loop);
    g_MP3Playing = true;
}

void Mac_MP3_SetVolume(float v) {
    g_MP3Volume = v;
    if (g_MP3Player != nullptr) g_MP3Player->setVolume(v * g_MasterVolume);
}

void Mac_StopMP3() {
    if (g_MP3Player != nullptr) g_MP3Player->stop();
}

void Mac_PauseMP3() {
    if (g_MP3Player != nullptr) g_MP3Player->pause();
}

void Mac_ResumeMP3() {
    if (g_MP3Player != nullptr) g_MP3Player->resume();
}

bool Mac_PlayingMP3() {
    return g_MP3Player != nullptr && g_MP3Player->isPlaying();
}

void Mac_SetMasterVolume(float v) {
    g_MasterVolume = v;
}

HostSoundRecord* Mac_InitWAV(void* bytes, int length) {
    auto* record = new HostSoundRecord();
    for (HostSound*& voice : record->voiceSlots) {
        voice = HostSound_Backend()->initWithData(bytes, length);
        if (voice == nullptr) {
            delete record;
            return nullptr;
        }
        voice->setLoops(false);
    }
    record->id = g_ID++;
    return record;
}

void Mac_Play(HostSoundRecord* record, bool loop) {
    if (record == nullptr) return;
    HostSound* voice = record->voices[record->nextVoice];
    if (voice != nullptr) voice->setLoops(loop);
    record->nextVoice = (record->nextVoice + 1) % kHostSoundVoices;
    if (voice == nullptr) {
        dbg_csol.Output("Mac_Play() - something went wrong - debugger time!\n");
        return;
    }
    voice->setVolume(record->volume);
    voice->setVolume(record->volume * g_MasterVolume);
    voice->stop();
    voice->play();
}

void Mac_Stop(HostSoundRecord* record) {
    if (record == nullptr) return;
    for (HostSound* voice : record->voiceSlots)
        if (voice != nullptr) voice->stop();
    record->nextVoice = 0;
}

void Mac_WAV_SetVolume(HostSoundRecord* record, float v) {
    if (record == nullptr) return;
    if (v > 1.0f) v = 1.0f;
    record->volume = v;
    for (HostSound* voice : record->voiceSlots)
        if (voice != nullptr && voice->isPlaying()) voice->setVolume(v * g_MasterVolume);
    record->nextVoice = 0;
}

bool Mac_Playing(HostSoundRecord* record) {
    if (record == nullptr) return false;
    for (HostSound* voice : record->voiceSlots)
        if (voice != nullptr) return voice->isPlaying();
    return false;
}

void HostMusic_Reset() {
    ReleasePlayer();
    KeepFileName(nullptr);
    g_MP3Volume = 1.0f;
    g_MP3Playing = false;
    g_MasterVolume = 1.0f;
    g_ID = 0;
}
