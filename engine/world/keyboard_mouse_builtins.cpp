// Keyboard and mouse query builtins.
#include "engine/world/world_builtins.h"

void RegisterKeyboardMouseBuiltins() {}
