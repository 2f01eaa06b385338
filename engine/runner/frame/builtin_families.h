// The runner's own builtin families. InitTimeFunctions, defined with the
// time-source builtins (runner/time/time_source_builtins.cpp), registers
// their 21 rows. The layer builtins register through
// CLayerManager::InitLayerFunctions (layer_manager.h), defined with the
// layer family's table (runner/layer_builtins/layer_registration.cpp). Main
// thread, once at start-up.
#pragma once

void InitTimeFunctions();
