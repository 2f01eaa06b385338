// The runner's own builtin families: the time-source builtins (the layer
// builtins register through CLayerManager::InitLayerFunctions, layer_manager.h).
// Registers nothing until they are built. Main thread, once at start-up.
#pragma once

void InitTimeFunctions();
