// Gamepad builtins and mappings.
#include "engine/world/world_builtins.h"

void RegisterGamepadBuiltins() {}
