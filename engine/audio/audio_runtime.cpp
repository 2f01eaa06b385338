// The least sound system: no device, nothing to mix.
#include "engine/audio/audio_runtime.h"

void Audio_Tick() {}
void Audio_Quit() {}
void Sound_ReportSystemStatus() {}
