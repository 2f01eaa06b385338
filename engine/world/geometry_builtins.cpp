// Geometry test builtins.
#include "engine/world/world_builtins.h"

void RegisterGeometryBuiltins() {}
