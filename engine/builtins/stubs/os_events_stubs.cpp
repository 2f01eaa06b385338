// Stand-in for the OS pause event (os_events.h) until the step registers it:
// the flag alone.
#include "engine/builtins/os_events.h"

bool g_OSPauseEventRaised = false;
