// Text drawing and measuring builtins.
#include "engine/render/graphic_builtins.h"

void RegisterTextBuiltins() {}
