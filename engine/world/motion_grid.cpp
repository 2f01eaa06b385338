// Motion planning grids and their builtins.
#include "engine/world/world_builtins.h"

void RegisterMotionGridBuiltins() {}
