// The audio subsystem's installer and reset.
#include "engine/audio/audio_lifecycle.h"

#include "engine/audio/audio_mixer.h"

void Audio_InstallServices() {}

void Audio_Reset() {
    AudioMixer::SetMainBus(nullptr);
    g_AudioEffectsFeatureEnabled = false;
}
