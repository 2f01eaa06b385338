// Texture and asset-texture query builtins.
#include "engine/render/graphic_builtins.h"

void RegisterTextureQueryBuiltins() {}
