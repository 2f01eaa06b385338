// The runner's own builtin families. InitTimeFunctions, defined with the
// time-source builtins (runner/time/time_source_builtins.cpp), registers
// their 21 rows. The layer builtins register through
// CLayerManager::InitLayerFunctions (layer_manager.h), which registers
// nothing until they are built (builtin_families.cpp). Main thread, once at
// start-up.
#pragma once

void InitTimeFunctions();
