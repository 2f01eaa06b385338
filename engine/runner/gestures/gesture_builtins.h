// The gesture builtins: setters and getters of the recogniser's thresholds
// (gestures.h). Registered only in the newer runner mode. Main thread.
#pragma once

// Registers the 22 builtins in their fixed order when g_isTarsel is set.
void AddGestureFunctions();
