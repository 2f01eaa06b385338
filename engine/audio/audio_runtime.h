// The sound system's per-frame tick and its shutdown, as the runner calls
// them. Least form until the sound implementation exists: no device, nothing
// to mix. Main thread only.
#pragma once

void Audio_Tick();
void Audio_Quit();
// Writes the sound system's state on the release console after the start.
void Sound_ReportSystemStatus();
