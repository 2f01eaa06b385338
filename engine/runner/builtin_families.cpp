// Registration routines of the runner's own builtin families.
#include "engine/runner/builtin_families.h"

#include "engine/runner/layer_manager.h"

// Families whose builtins are not built yet register nothing.
void CLayerManager::InitLayerFunctions() {}
