// Registration routines of the runner's own builtin families.
#include "engine/runner/frame/builtin_families.h"

#include "engine/runner/layers/layer_manager.h"

// Families whose builtins are not built yet register nothing.
void CLayerManager::InitLayerFunctions() {}
