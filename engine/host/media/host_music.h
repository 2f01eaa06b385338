// The host's simple player for music files and short sounds, beside the
// engine's own mixer, over the sound objects of host_sound.h. The engine's
// sound-hardware layer calls the music functions (Mac_InitAudio at its start,
// Mac_QuitAudio at its end, pause and resume with the engine's music, the
// per-step tick and the set-up hook). Main thread only.
#pragma once

#include <cstdint>

class HostSound;
class IniFile;

// Music state: the one music sound or null, the path it was loaded from (a
// malloc copy, or null), the music volume and the master volume (1.0 at
// start), and whether music was started.
extern HostSound* g_MP3Player;
extern char* g_MP3FileName;
extern float g_MP3Volume;
extern bool g_MP3Playing;
extern float g_MasterVolume;
// The id the next sound record takes (0 at start).
extern int32_t g_ID;

constexpr uint32_t kHostSoundMagic = 0x12345678;
constexpr int kHostSoundVoices = 8;

// One loaded sound: the same sound made eight times, so that up to eight
// plays overlap. Deleting it deletes its voices.
struct HostSoundRecord {
    ~HostSoundRecord();
    uint32_t magic = kHostSoundMagic;
    int32_t id = 0;
    int32_t nextVoice = 0; // the voice the next play uses
    float volume = 1.0f;
    HostSound** voices = voiceSlots; // the eight slots below
    HostSound* voiceSlots[kHostSoundVoices] = {};
};

// No music player yet (g_MP3Player = null; an earlier one is released).
void Mac_InitAudio();
// Nothing.
void Mac_QuitAudio();
void Mac_Tick();
void Mac_CloseAudio();
void OpenAL_Setup(IniFile* ini);

// Plays a music file: the lower-cased name in the resource folder
// (bundle_resources.h), else beside the game file (g_pGameName). A path that
// differs (ignoring case) from g_MP3FileName replaces the player; volume
// g_MP3Volume, from the start, looping as asked. "MP3 error - <path>" on
// dbg_csol when no sound could be made (g_MP3FileName is then cleared).
void Mac_PlayMP3(const char* name, bool loop);
// g_MP3Volume = v; the player's volume becomes v * g_MasterVolume.
void Mac_MP3_SetVolume(float v);
// Act on the player when there is one.
void Mac_StopMP3();
void Mac_PauseMP3();
void Mac_ResumeMP3();
// There is a player and it plays.
bool Mac_PlayingMP3();
// Stores g_MasterVolume; sounds that play keep their volume until set again.
void Mac_SetMasterVolume(float v);

// A new record of eight voices over the bytes (not copied: they must outlive
// the record; MIDI data, which begins with "MThd", is handed over as it is,
// never through a file), or null when a voice cannot be made. Each voice
// does not loop; id from g_ID, next voice 0, volume 1.
HostSoundRecord* Mac_InitWAV(void* bytes, int length);
// Plays the next voice from the start with the record's volume times the
// master volume and the given looping; the next voice goes round 0..7.
void Mac_Play(HostSoundRecord* record, bool loop);
// Stops all eight voices; next voice 0. Null: nothing.
void Mac_Stop(HostSoundRecord* record);
// The volume (at most 1) becomes the record's; voices that play take it
// times the master volume; next voice 0. Null: nothing.
void Mac_WAV_SetVolume(HostSoundRecord* record, float v);
// The first voice slot that holds a sound plays (false for null).
bool Mac_Playing(HostSoundRecord* record);

// Releases the player and forgets the music state and g_ID (tests, a new start).
void HostMusic_Reset();
