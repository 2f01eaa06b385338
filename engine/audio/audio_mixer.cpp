// Audio mixer state read by the built-in variables.
#include "engine/audio/audio_mixer.h"

bool g_AudioEffectsFeatureEnabled = false;

namespace {
OvObjectBase* g_pMainBus = nullptr;
} // namespace

OvObjectBase* AudioMixer::GetMainBus() {
    return g_pMainBus;
}

void AudioMixer::SetMainBus(OvObjectBase* bus) {
    g_pMainBus = bus;
}
