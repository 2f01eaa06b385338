// Display and window builtins.
#include "engine/render/graphic_builtins.h"

void RegisterDisplayWindowBuiltins() {}
