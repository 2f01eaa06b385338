// Collision and placement query builtins.
#include "engine/world/world_builtins.h"

void RegisterCollisionQueryBuiltins() {}
