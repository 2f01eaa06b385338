// Movement builtins of the calling instance.
#include "engine/world/world_builtins.h"

void RegisterMovementBuiltins() {}
