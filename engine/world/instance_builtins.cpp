// Instance builtins: create, copy, destroy, find, count, change.
#include "engine/world/world_builtins.h"

void RegisterInstanceBuiltins() {}
