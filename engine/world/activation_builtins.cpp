// Instance activation and deactivation builtins.
#include "engine/world/world_builtins.h"

void RegisterActivationBuiltins() {}
