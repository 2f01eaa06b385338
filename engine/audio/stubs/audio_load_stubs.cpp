// Stand-ins for the sound and audio-group readers (audio_load.h) until sounds
// are loaded: each accepts its call and reports it (stub_log.h).
#include "engine/audio/audio_load.h"

#include "engine/support/stub_log.h"

OV_STUB_READER(Audio_Load)
OV_STUB_READER(AudioGroup_Load)
OV_STUB_VOID(Audio_Init)
OV_STUB_VOID(Audio_Prepare)

bool Audio_WAVs(const unsigned char*, uint32_t, const unsigned char*, uint32_t, int) {
    StubCall("Audio_WAVs");
    return true;
}
