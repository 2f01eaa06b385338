// The operating system's pause flag: set by the host while the game window
// is not the key window, cleared when it is again. Main thread only.
#pragma once

extern bool g_OSPauseEventRaised;
