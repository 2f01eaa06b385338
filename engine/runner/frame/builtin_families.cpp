// Registration routines of the runner's own builtin families.
#include "engine/runner/frame/builtin_families.h"

#include "engine/runner/layers/layer_manager.h"

// The layer builtins are not built yet: their family registers nothing.
void CLayerManager::InitLayerFunctions() {}
