// Surface builtins.
#include "engine/render/graphic_builtins.h"

void RegisterSurfaceBuiltins() {}
