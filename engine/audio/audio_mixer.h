// The audio mixer as the script layer sees it: whether audio effects are on
// and the main bus object that scripts reach through audio_bus_main.
// Main thread only.
#pragma once

class OvObjectBase;

extern bool g_AudioEffectsFeatureEnabled;

namespace AudioMixer {
// The main bus object (a script object, kind 6 values hold it), or null
// before the mixer makes one.
OvObjectBase* GetMainBus();
// Installs the main bus (the mixer's start-up; tests).
void SetMainBus(OvObjectBase* bus);
} // namespace AudioMixer
